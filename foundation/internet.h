// Small owners of WinINet handles: a session, a connection to one server, one
// HTTP request, the error a WinINet call raises, and URL splitting. Only what
// the HTTP client needs; every failing call throws CInternetException.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

// A failed WinINet call: its error number and the system's text for it.
class CInternetException : public std::exception {
 public:
  explicit CInternetException(DWORD error);
  DWORD error() const { return error_; }
  const std::wstring& text() const { return text_; }
  const char* what() const noexcept override { return "WinINet error"; }

 private:
  DWORD error_;
  std::wstring text_;
};

// One open WinINet handle; closed with the object.
class InternetHandle {
 public:
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() { Close(); }
  InternetHandle(InternetHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  InternetHandle& operator=(InternetHandle&& other) noexcept;
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }
  void Close();

 private:
  HINTERNET handle_ = nullptr;
};

// One HTTP request (or a URL opened by the session).
class CHttpFile {
 public:
  explicit CHttpFile(InternetHandle handle) : handle_(std::move(handle)) {}
  HINTERNET handle() const { return handle_.get(); }
  // False when WinINet did not add them (with HTTP_ADDREQ_FLAG_ADD_IF_NEW:
  // already there), which is no error.
  bool AddRequestHeaders(const std::wstring& headers, DWORD modifiers);
  void SendRequest();
  // Starts a request whose body follows through Write; EndRequest finishes it.
  void SendRequestEx(DWORD totalLength);
  void Write(const void* data, DWORD length);
  void EndRequest();
  DWORD QueryStatusCode();
  // The value of the reply's Location header; false when there is none.
  bool QueryLocation(std::wstring& out);
  // Reads up to `length` bytes; 0 at the end of the reply.
  DWORD Read(void* buffer, DWORD length);
  void Close() { handle_.Close(); }

 private:
  InternetHandle handle_;
};

// A connection to one server, made by CInternetSession::Connect.
class CHttpConnection {
 public:
  CHttpConnection() = default;
  CHttpConnection(InternetHandle handle, DWORD timeoutMs) : handle_(std::move(handle)), timeoutMs_(timeoutMs) {}
  bool IsOpen() const { return handle_.get() != nullptr; }
  // A request for `object` (path and query); the session's time-outs apply to it.
  CHttpFile OpenRequest(const wchar_t* verb, const std::wstring& object, DWORD flags);
  void Close() { handle_.Close(); }

 private:
  InternetHandle handle_;
  DWORD timeoutMs_ = 0;
};

class CInternetSession {
 public:
  // Uses the system's proxy settings.
  CInternetSession(const wchar_t* agent, DWORD_PTR context, DWORD flags);
  virtual ~CInternetSession() = default;
  // The connect, send, receive, data-send and data-receive time-outs. They are
  // also set on every connection and request made afterwards, because some
  // WinINet implementations ignore them on the session.
  void SetTimeouts(DWORD milliseconds);
  // Opens the URL with the session's defaults (a GET for http).
  CHttpFile OpenUrl(const std::wstring& url, DWORD flags);
  // An empty connection when WinINet refuses one.
  CHttpConnection Connect(const std::wstring& server, INTERNET_PORT port);

 protected:
  InternetHandle handle_;
  DWORD_PTR context_;
  DWORD timeoutMs_ = 0;
};

struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  std::wstring server;
  std::wstring object;  // path and query; "/" when the URL has none
  INTERNET_PORT port = 0;
};
bool SplitUrl(const std::wstring& url, UrlParts& parts);

// Applies the five time-outs to one handle (no error when WinINet refuses).
void SetInternetTimeouts(HINTERNET handle, DWORD milliseconds);

// The maker's web service, the one peer of the web pages the programs open and
// of their requests. The host may carry ":port".
constexpr wchar_t kMakerWebHost[] = L"www.brambleworx.com";
// kMakerWebHost, or the host a test set (its local server).
std::wstring MakerWebHost();
void SetMakerWebHostForTesting(const std::wstring& host);  // empty restores kMakerWebHost
// "http://<host>/<path>" on the maker's host.
std::wstring MakerWebUrl(const std::wstring& path);

// Whether the system reports a network connection (IsNetworkAlive of sensapi).
bool NetworkAlive();
using NetworkAliveCheck = bool (*)();
void SetNetworkCheckForTesting(NetworkAliveCheck check);  // nullptr restores the system's

// Opens a web address in the user's browser (ShellExecute "open").
void OpenWebAddress(HWND owner, const std::wstring& url);
// Tests receive the address instead of a browser; an empty function restores it.
void SetWebAddressOpenerForTesting(std::function<void(const std::wstring&)> open);
