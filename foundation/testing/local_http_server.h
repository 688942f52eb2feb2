// A small HTTP server inside the test process, on 127.0.0.1 and a port the
// system picks, for tests of code that talks to a web service. Each path gets
// a handler; every request is logged. One request per connection.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bwtest {

class LocalHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;  // path and query
    std::string headers;
    std::string body;
  };
  struct Response {
    int status = 200;
    std::string body;
    std::string headers;  // extra header lines, each ending in "\r\n"
    DWORD delayMs = 0;    // waited before answering
  };
  using Handler = std::function<Response(const Request&)>;

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  bool listening() const { return port_ != 0; }
  int port() const { return port_; }
  // "<scheme>://127.0.0.1:<port><target>".
  std::wstring Url(const std::string& target, const wchar_t* scheme = L"http") const;
  // Serves `path` (the target without its query); other paths get 404.
  void Handle(const std::string& path, Handler handler);
  std::vector<Request> Requests() const;
  // The targets requested, in order, as "METHOD target".
  std::vector<std::string> Log() const;

 private:
  void AcceptLoop();
  // Sockets are UINT_PTR handles; winsock2.h stays out of this header
  // because it must come before windows.h.
  void Serve(UINT_PTR client);
  bool WaitReadable(UINT_PTR s);

  UINT_PTR listener_ = ~UINT_PTR(0);
  int port_ = 0;
  HANDLE stop_ = nullptr;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
};

}  // namespace bwtest
