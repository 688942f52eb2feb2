/*
 * Wraps WinINet sessions, connections and requests in objects that own their handles, and turns
 * failures of opening a session, URL or request, and of sending and reading, into
 * CInternetException; a refused connection comes back empty instead. A session opens a URL
 * directly or makes a connection, which opens requests. A request is sent whole by SendRequest, or
 * by SendRequestEx, Write and EndRequest in that order, before its reply is read. The time-out is
 * copied into a connection when it is made, so SetTimeouts has to come before Connect. The web
 * host, network check and address opener are process-wide settings that tests can replace.
 */
#include "foundation/internet.h"

#include <shellapi.h>

#include <vector>

namespace {

// WinINet's error texts are in the message table of wininet.dll, so that module is asked first and
// the system's table second. An error known to neither gives an empty string.
std::wstring InternetErrorText(DWORD error) {
  wchar_t* text = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = FormatMessageW(flags | FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleW(L"wininet.dll"), error, 0,
                           reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n == 0) n = FormatMessageW(flags | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring result = n && text ? std::wstring(text, n) : std::wstring();
  // FormatMessageW allocated the text with LocalAlloc; LocalFree accepts the null left when both
  // lookups failed.
  LocalFree(text);
  while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' ')) result.pop_back();
  return result;
}

// The error number is read before the exception is built, because its constructor calls
// FormatMessageW, which can overwrite the thread's last error.
[[noreturn]] void ThrowLastError() { throw CInternetException(GetLastError()); }

std::wstring g_makerWebHost;
NetworkAliveCheck g_networkCheck = nullptr;

// The function-local static is built at first use, so it is ready even for a caller that runs
// during static initialisation.
std::function<void(const std::wstring&)>& WebAddressOpener() {
  static std::function<void(const std::wstring&)> open;
  return open;
}

using IsNetworkAliveFunction = BOOL(WINAPI*)(LPDWORD);

// sensapi has no MinGW import library; a system without it is taken as online
// and the request itself reports a missing connection.
bool SystemNetworkAlive() {
  HMODULE sensapi = LoadLibraryW(L"sensapi.dll");
  if (!sensapi) return true;
  auto isAlive = reinterpret_cast<IsNetworkAliveFunction>(
      reinterpret_cast<void*>(GetProcAddress(sensapi, "IsNetworkAlive")));
  // A library without the export counts as online, like a missing library.
  bool alive = true;
  if (isAlive) {
    DWORD flags = 0;
    alive = isAlive(&flags) != FALSE;
  }
  // The function pointer is valid only while the library is loaded, so the answer is taken before
  // this call.
  FreeLibrary(sensapi);
  return alive;
}

}  // namespace

CInternetException::CInternetException(DWORD error) : error_(error), text_(InternetErrorText(error)) {}

InternetHandle& InternetHandle::operator=(InternetHandle&& other) noexcept {
  // Without this test, a move onto itself would close the handle it is meant to keep.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

void InternetHandle::Close() {
  if (handle_) InternetCloseHandle(handle_);
  // The null makes a second Close harmless, as when the destructor runs after an explicit Close.
  handle_ = nullptr;
}

void SetInternetTimeouts(HINTERNET handle, DWORD milliseconds) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
    InternetSetOptionW(handle, option, &milliseconds, sizeof milliseconds);
  }
}

bool CHttpFile::AddRequestHeaders(const std::wstring& headers, DWORD modifiers) {
  return HttpAddRequestHeadersW(handle(), headers.c_str(), DWORD(headers.size()), modifiers);
}

void CHttpFile::SendRequest() {
  if (!HttpSendRequestW(handle(), nullptr, 0, nullptr, 0)) ThrowLastError();
}

void CHttpFile::SendRequestEx(DWORD totalLength) {
  INTERNET_BUFFERSW buffers = {};
  buffers.dwStructSize = sizeof buffers;
  // Announces the size of the whole body in advance; the lengths passed to Write have to add up to
  // it.
  buffers.dwBufferTotal = totalLength;
  if (!HttpSendRequestExW(handle(), &buffers, nullptr, HSR_INITIATE, 0)) ThrowLastError();
}

void CHttpFile::Write(const void* data, DWORD length) {
  DWORD written = 0;
  if (!InternetWriteFile(handle(), data, length, &written)) ThrowLastError();
  // A call that succeeds but takes fewer bytes is raised as a broken connection; the rest is not
  // sent again.
  if (written != length) throw CInternetException(ERROR_INTERNET_CONNECTION_ABORTED);
}

void CHttpFile::EndRequest() {
  if (!HttpEndRequestW(handle(), nullptr, 0, 0)) ThrowLastError();
}

DWORD CHttpFile::QueryStatusCode() {
  DWORD status = 0, size = sizeof status;
  if (!HttpQueryInfoW(handle(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) ThrowLastError();
  return status;
}

bool CHttpFile::QueryLocation(std::wstring& out) {
  DWORD size = 0;
  // Asks for the size only. With no buffer, a header that exists fails with
  // ERROR_INSUFFICIENT_BUFFER and leaves the bytes needed in `size`; another error means there is
  // no value to fetch.
  HttpQueryInfoW(handle(), HTTP_QUERY_LOCATION, nullptr, &size, nullptr);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return false;
  // `size` counts bytes: 40 bytes make 20 characters, plus one zero that ends the string whatever
  // WinINet writes.
  std::vector<wchar_t> value(size / sizeof(wchar_t) + 1, L'\0');
  if (!HttpQueryInfoW(handle(), HTTP_QUERY_LOCATION, value.data(), &size, nullptr)) return false;
  out.assign(value.data());
  // A value that still carries the line end or blanks would become part of the path.
  size_t first = out.find_first_not_of(L" \t\r\n");
  size_t last = out.find_last_not_of(L" \t\r\n");
  // A value of blanks alone has no first character, and substr would throw on npos; it becomes
  // empty and is reported as no location.
  out = first == std::wstring::npos ? std::wstring() : out.substr(first, last - first + 1);
  return !out.empty();
}

DWORD CHttpFile::Read(void* buffer, DWORD length) {
  DWORD read = 0;
  if (!InternetReadFile(handle(), buffer, length, &read)) ThrowLastError();
  return read;
}

CHttpFile CHttpConnection::OpenRequest(const wchar_t* verb, const std::wstring& object, DWORD flags) {
  HINTERNET request = HttpOpenRequestW(handle_.get(), verb, object.c_str(), nullptr, nullptr, nullptr, flags, 1);
  if (!request) ThrowLastError();
  // The handle gets its owner before anything else is done with it, so it is closed on every way
  // out.
  CHttpFile file{InternetHandle(request)};
  if (timeoutMs_) SetInternetTimeouts(request, timeoutMs_);
  return file;
}

CInternetSession::CInternetSession(const wchar_t* agent, DWORD_PTR context, DWORD flags) : context_(context) {
  handle_ = InternetHandle(InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, flags));
  if (!handle_.get()) ThrowLastError();
}

void CInternetSession::SetTimeouts(DWORD milliseconds) {
  timeoutMs_ = milliseconds;
  SetInternetTimeouts(handle_.get(), milliseconds);
}

CHttpFile CInternetSession::OpenUrl(const std::wstring& url, DWORD flags) {
  HINTERNET file = InternetOpenUrlW(handle_.get(), url.c_str(), nullptr, 0, flags, context_);
  if (!file) ThrowLastError();
  return CHttpFile{InternetHandle(file)};
}

CHttpConnection CInternetSession::Connect(const std::wstring& server, INTERNET_PORT port) {
  HINTERNET connection =
      InternetConnectW(handle_.get(), server.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, context_);
  // No exception here: the caller has to test IsOpen before it opens a request.
  if (!connection) return CHttpConnection();
  if (timeoutMs_) SetInternetTimeouts(connection, timeoutMs_);
  return CHttpConnection(InternetHandle(connection), timeoutMs_);
}

bool SplitUrl(const std::wstring& url, UrlParts& parts) {
  URL_COMPONENTSW c = {};
  c.dwStructSize = sizeof c;
  c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = 1;  // ask for pointers
  if (url.empty() || !InternetCrackUrlW(url.c_str(), DWORD(url.size()), 0, &c)) return false;
  if (!c.lpszHostName || c.dwHostNameLength == 0) return false;
  parts.scheme = c.nScheme;
  parts.server.assign(c.lpszHostName, c.dwHostNameLength);
  parts.object.clear();
  if (c.lpszUrlPath) parts.object.assign(c.lpszUrlPath, c.dwUrlPathLength);
  if (c.lpszExtraInfo) parts.object.append(c.lpszExtraInfo, c.dwExtraInfoLength);
  // A request path has to start with a slash: an object of "?x=1" becomes "/?x=1", and an empty
  // one "/".
  if (parts.object.empty() || parts.object[0] != L'/') parts.object.insert(0, L"/");
  parts.port = c.nPort;
  return true;
}

std::wstring MakerWebHost() { return g_makerWebHost.empty() ? std::wstring(kMakerWebHost) : g_makerWebHost; }
void SetMakerWebHostForTesting(const std::wstring& host) { g_makerWebHost = host; }
std::wstring MakerWebUrl(const std::wstring& path) { return L"http://" + MakerWebHost() + L"/" + path; }

bool NetworkAlive() { return g_networkCheck ? g_networkCheck() : SystemNetworkAlive(); }
void SetNetworkCheckForTesting(NetworkAliveCheck check) { g_networkCheck = check; }

void OpenWebAddress(HWND owner, const std::wstring& url) {
  if (WebAddressOpener()) {
    WebAddressOpener()(url);
    return;
  }
  ShellExecuteW(owner, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SetWebAddressOpenerForTesting(std::function<void(const std::wstring&)> open) {
  WebAddressOpener() = std::move(open);
}
