/*
 * Answers HTTP requests on a loopback socket with one acceptor thread and a worker thread for each
 * connection. AcceptLoop passes a client to Serve, which reads head and body, logs the request,
 * picks the handler and sends the reply. The mutex guards the handlers, the log and the worker
 * list, which these threads share with the test. The stop event ends the waits for sockets and for
 * delayed answers.
 */
#include <winsock2.h>

#include "foundation/testing/local_http_server.h"

#include <cstdlib>
#include <cstring>

namespace bwtest {

namespace {

// Checked before each read, so a head can pass this limit by at most one buffer of 8192 bytes.
constexpr size_t kMaxHead = 65536;

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The value of a header (case-insensitive name), or empty.
std::string HeaderValue(const std::string& headers, const char* name) {
  size_t nameLength = strlen(name);
  size_t pos = 0;
  while (pos < headers.size()) {
    size_t end = headers.find("\r\n", pos);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(pos, end - pos);
    // The colon must stand right after the name, so a line "Content-Length-X: 5" does not match
    // "Content-Length".
    if (line.size() > nameLength && line[nameLength] == ':' && _strnicmp(line.c_str(), name, nameLength) == 0) {
      size_t v = line.find_first_not_of(' ', nameLength + 1);
      return v == std::string::npos ? std::string() : line.substr(v);
    }
    pos = end + 2;
  }
  return {};
}

bool SendAll(SOCKET s, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // One call may take only part of the bytes, so the loop goes on from where it stopped.
    int n = send(s, bytes.data() + sent, int(bytes.size() - sent), 0);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

}  // namespace

// When any socket step fails, `port_` stays 0, so listening() is false and no acceptor thread
// starts.
LocalHttpServer::LocalHttpServer() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  // Manual reset: once set, the event stays set and is seen by all threads that wait on it.
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname then writes the chosen port into `address`.
  address.sin_port = 0;
  int length = sizeof address;
  if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The order matters: the acceptor is joined first because it adds workers. The workers are joined
// outside the lock because Serve takes the same mutex, and joining under it could wait for ever.
LocalHttpServer::~LocalHttpServer() {
  SetEvent(stop_);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  CloseHandle(stop_);
  WSACleanup();
}

std::wstring LocalHttpServer::Url(const std::string& target, const wchar_t* scheme) const {
  return std::wstring(scheme) + L"://127.0.0.1:" + std::to_wstring(port_) + std::wstring(target.begin(), target.end());
}

// A second call for the same path replaces its handler, also while the server runs.
void LocalHttpServer::Handle(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[path] = std::move(handler);
}

std::vector<LocalHttpServer::Request> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> LocalHttpServer::Log() const {
  std::vector<std::string> log;
  for (const Request& r : Requests()) log.push_back(r.method + " " + r.target);
  return log;
}

// Polls so that the server notices its end within a tenth of a second.
bool LocalHttpServer::WaitReadable(UINT_PTR s) {
  while (WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait = {0, 100000};
    int n = select(0, &set, nullptr, nullptr, &wait);
    // A connection closed by the client counts as readable too; recv then returns 0 and Serve
    // gives up.
    if (n > 0) return true;
    if (n < 0) return false;
  }
  return false;
}

void LocalHttpServer::AcceptLoop() {
  while (WaitReadable(listener_)) {
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Threads that have finished stay in the list until the destructor joins them.
    workers_.emplace_back([this, client] {
      Serve(client);
      closesocket(client);
    });
  }
}

void LocalHttpServer::Serve(UINT_PTR client) {
  std::string received;
  size_t headEnd = std::string::npos;
  char buffer[8192];
  while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
    if (received.size() > kMaxHead || !WaitReadable(client)) return;
    int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    received.append(buffer, size_t(n));
    // Not HTTP (for example a TLS handshake): hang up at once.
    if (static_cast<unsigned char>(received[0]) < 'A' || static_cast<unsigned char>(received[0]) > 'Z') return;
  }
  Request request;
  std::string head = received.substr(0, headEnd);
  size_t lineEnd = head.find("\r\n");
  std::string requestLine = head.substr(0, lineEnd);
  request.headers = lineEnd == std::string::npos ? std::string() : head.substr(lineEnd + 2);
  size_t space1 = requestLine.find(' ');
  // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // 4. Without any space, `space1 + 1` wraps to 0 and this search fails as well.
  size_t space2 = requestLine.find(' ', space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) return;
  request.method = requestLine.substr(0, space1);
  request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  // A missing header reads as an empty string and so as length 0: no body is waited for.
  size_t contentLength = size_t(strtoull(HeaderValue(request.headers, "Content-Length").c_str(), nullptr, 10));
  // The last read may have brought the start of the body along with the head.
  request.body = received.substr(headEnd + 4);
  while (request.body.size() < contentLength) {
    if (!WaitReadable(client)) return;
    int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.body.append(buffer, size_t(n));
  }

  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before the handler runs, so requests that end in 404 are listed too.
    requests_.push_back(request);
    auto it = handlers_.find(request.target.substr(0, request.target.find('?')));
    // The handler is copied and called after the lock is released, so it may itself call
    // Requests() or Handle().
    if (it != handlers_.end()) handler = it->second;
  }
  Response response;
  if (handler) {
    response = handler(request);
  } else {
    response.status = 404;
    response.body = "no such page";
  }
  // Waits on the stop event instead of sleeping, so the destructor need not sit out a long delay;
  // the client then gets no answer.
  if (response.delayMs && WaitForSingleObject(stop_, response.delayMs) == WAIT_OBJECT_0) return;
  std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonOf(response.status) + "\r\n" +
                      "Content-Length: " + std::to_string(response.body.size()) + "\r\n" +
                      "Connection: close\r\n" + response.headers + "\r\n" + response.body;
  SendAll(client, reply);
  shutdown(client, SD_SEND);
}

}  // namespace bwtest
