/*
 * Runs GETs, form POSTs and file uploads over WinINet and brings the replies back in memory. The
 * form functions all go through SendFormRequest, whose FormAttempt says how it ended, while the
 * reply collects in a ReplyBuffer that is handed to the caller only on success. Forms and uploads
 * alike answer one password demand and follow one redirect, sending the whole request again each
 * time. Exceptions from the session classes are turned into return codes here, mostly with a
 * message box. Reply blocks come from malloc, and the caller frees them.
 */
#include "foundation/http.h"
#include "foundation/wait_cursor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "resources/http_ids.h"

namespace {

constexpr wchar_t kAgent[] = L"Brambleworx HttpSession";
constexpr DWORD_PTR kContext = 1;
constexpr DWORD kGetPiece = 4096;
constexpr DWORD kFormPiece = 65536;
constexpr DWORD kUploadPiece = 65536;
// Five minutes in milliseconds; form requests take their timeout from the caller in seconds.
constexpr DWORD kUploadTimeoutMs = 300000;
constexpr wchar_t kFormHeader[] = L"Content-type: application/x-www-form-urlencoded\r\n";

// Shared by all requests; while it is null, WinINet's own dialog asks.
HttpAuthPrompt g_authPrompt = nullptr;

// ERROR_INTERNET_FORCE_RETRY means the same request should be sent again on the same handle, which
// now holds the credentials. Callers take any other value as a refusal.
DWORD AskForPassword(HINTERNET request) {
  if (g_authPrompt) return g_authPrompt(request);
  return InternetErrorDlg(GetDesktopWindow(), request, ERROR_INTERNET_INCORRECT_PASSWORD,
                          FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA |
                              FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS,
                          nullptr);
}

// Covers 301, 302 and 303; a 307 or 308 is passed on like any other status.
bool IsRedirect(DWORD status) {
  return status == HTTP_STATUS_MOVED || status == HTTP_STATUS_REDIRECT || status == HTTP_STATUS_REDIRECT_METHOD;
}

// Errors that mean the server was never reached; a certificate error is not
// one of them, so a request is never sent again in clear text because of it.
bool IsConnectionError(DWORD error) {
  switch (error) {
    case ERROR_INTERNET_TIMEOUT:
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
      return true;
    default:
      return false;
  }
}

// Rounds down, so 1023 bytes count as 0, and stops at INT_MAX because progress is an int.
int KilobytesOf(size_t bytes) { return int(std::min<size_t>(bytes / 1024, INT_MAX)); }

// A reply growing in a malloc block, always followed by a zero byte so the
// caller may read it as text.
class ReplyBuffer {
 public:
  ReplyBuffer() = default;
  ~ReplyBuffer() { free(data_); }
  ReplyBuffer(const ReplyBuffer&) = delete;
  ReplyBuffer& operator=(const ReplyBuffer&) = delete;

  // Room for `count` more bytes at the end.
  unsigned char* Reserve(size_t count) {
    // The 1 is the byte kept for the closing zero; testing before adding keeps the sum below from
    // wrapping.
    if (count > SIZE_MAX - 1 - size_) throw CMyHttpException(ERROR_NOT_ENOUGH_MEMORY);
    size_t needed = size_ + count + 1;
    // With pieces of 65536 the first call allocates 65537 bytes; once that piece is full, 131073
    // are needed and doubling gives 131074.
    if (needed > capacity_) {
      // Doubling keeps a large package from being copied once per piece.
      size_t capacity = std::max(needed, capacity_ <= SIZE_MAX / 2 ? capacity_ * 2 : SIZE_MAX);
      void* grown = realloc(data_, capacity);
      // A failed realloc leaves the old block in place, and the destructor still frees it.
      if (!grown) throw CMyHttpException(ERROR_NOT_ENOUGH_MEMORY);
      data_ = static_cast<unsigned char*>(grown);
      capacity_ = capacity;
    }
    // Valid only until the next Reserve, which may move the block.
    return data_ + size_;
  }
  void Commit(size_t count) {
    // `count` must not exceed what the last Reserve was asked for, or the zero would land outside
    // the block.
    size_ += count;
    data_[size_] = 0;
  }
  // Keeps the block and its capacity, so a second attempt can fill it again.
  void Discard() { size_ = 0; }
  size_t size() const { return size_; }
  // Gives the block to the caller; an empty reply gives nothing.
  void HandOver(unsigned char*& data, size_t& size) {
    // The caller's variables stay untouched here, which is why the public functions clear them
    // first.
    if (size_ == 0) return;
    data = data_;
    size = size_;
    // Without this the destructor would free the block the caller now owns.
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Reads the reply to its end; false when `progress` asked to stop (the bytes
// read are dropped then).
bool ReadReply(CHttpFile& file, ReplyBuffer& reply, DWORD piece, const HttpProgress& progress) {
  WaitCursor wait;
  for (;;) {
    DWORD read = file.Read(reply.Reserve(piece), piece);
    // A read of zero bytes marks the end of the reply.
    if (read == 0) return true;
    reply.Commit(read);
    if (progress && !progress(KilobytesOf(reply.size()))) {
      reply.Discard();
      return false;
    }
  }
}

CHttpFile OpenPost(CHttpConnection& connection, const UrlParts& parts, DWORD flags) {
  // The redirect rules below must see a 30x; WinINet would otherwise follow
  // it itself, as a GET and to any service.
  flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
  if (parts.scheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  return connection.OpenRequest(L"POST", parts.object, flags);
}

// The values index the kFailures tables in SendFormRequest and Upload; a change of order here must
// be made in both.
enum RedirectStep { kRedirectOpened, kRedirectWithoutLocation, kRedirectNotUrl, kRedirectNotHttp, kRedirectNoConnection };

// Replaces the request by a POST to its reply's Location, on a new
// connection; only plain HTTP is followed.
RedirectStep OpenRedirect(CMyHttpSession& session, CHttpConnection& connection, CHttpFile& request) {
  std::wstring target;
  // The target has to be read before the request is closed, since it comes from that reply's
  // headers.
  if (!request.QueryLocation(target)) return kRedirectWithoutLocation;
  request.Close();
  connection.Close();
  UrlParts parts;
  if (!SplitUrl(target, parts)) return kRedirectNotUrl;
  if (parts.scheme != INTERNET_SCHEME_HTTP) return kRedirectNotHttp;
  connection = session.Connect(parts.server, parts.port);
  if (!connection.IsOpen()) return kRedirectNoConnection;
  // The new request is only opened; the caller must send its form or body again.
  request = OpenPost(connection, parts, INTERNET_FLAG_EXISTING_CONNECT);
  return kRedirectOpened;
}

DWORD SendForm(CHttpFile& request) {
  // The flag adds the header only where it is not yet present, which matters when the same request
  // is sent again after a password prompt.
  request.AddRequestHeaders(kFormHeader, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
  request.SendRequest();
  return request.QueryStatusCode();
}

// One form request. `message` is what the user is told when it failed.
struct FormAttempt {
  bool ok = false;
  DWORD status = 0;
  // Stays 0 when an exception ended the attempt; internetError in turn stays 0 when Fail did.
  int failure = 0;  // a FormRequestFailure
  DWORD internetError = 0;
  std::wstring message;

  FormAttempt& Fail(int code) {
    failure = code;
    // For these failures the user sees just the bare number.
    message = FormatText(L"%d", code);
    return *this;
  }
  // Decides whether PostFormRequestRetry may try plain HTTP; a failure to connect to a redirect's
  // target counts as well.
  bool CouldNotReachServer() const { return failure == kFormNoConnection || IsConnectionError(internetError); }
};

std::wstring FormInternetErrorText(const CInternetException& e) {
  if (!IsJapaneseSystem()) return FormatText(LoadResourceString(IDS_HTTP_FORM_NETWORK_EN).c_str(), int(e.error()), e.text().c_str());
  // Only on a Japanese system does an invalid certificate date get its own message, without code
  // or error text.
  if (e.error() == ERROR_INTERNET_SEC_CERT_DATE_INVALID) return LoadResourceString(IDS_HTTP_FORM_CLOCK_JA);
  return FormatText(LoadResourceString(IDS_HTTP_FORM_NETWORK_JA).c_str(), int(e.error()), e.text().c_str());
}

// quiet: a server that asks for a password is refused without asking the user.
FormAttempt SendFormRequest(const std::wstring& url, int timeoutSeconds, const HttpProgress& progress, ReplyBuffer& reply,
                            bool quiet = false) {
  FormAttempt attempt;
  try {
    CMyHttpSession session(kAgent, kContext, INTERNET_FLAG_NO_CACHE_WRITE);
    // A negative timeout counts as 0; 30 seconds become 30000 milliseconds.
    session.SetTimeouts(DWORD(std::max(timeoutSeconds, 0)) * 1000);
    UrlParts parts;
    if (!SplitUrl(url, parts)) return attempt.Fail(kFormBadUrl);
    CHttpConnection connection = session.Connect(parts.server, parts.port);
    if (!connection.IsOpen()) return attempt.Fail(kFormNoConnection);
    CHttpFile request = OpenPost(connection, parts, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE);
    DWORD status = SendForm(request);
    if (status == HTTP_STATUS_DENIED) {
      // Any answer but a retry ends the attempt before a reply is read.
      if (quiet || AskForPassword(request.handle()) != ERROR_INTERNET_FORCE_RETRY) return attempt.Fail(kFormAuthRefused);
      // Asked once only: a second denial goes on as an ordinary status, and its page is read as
      // the reply.
      status = SendForm(request);
    }
    if (IsRedirect(status)) {
      // Indexed by RedirectStep; the leading 0 fills the place of kRedirectOpened, which does not
      // reach the lookup.
      static constexpr int kFailures[] = {0, kFormRedirectWithoutLocation, kFormRedirectNotUrl, kFormRedirectNotHttp,
                                          kFormNoConnection};
      RedirectStep step = OpenRedirect(session, connection, request);
      if (step != kRedirectOpened) return attempt.Fail(kFailures[step]);
      // A further redirect is not followed; its status is reported as it stands.
      status = SendForm(request);
    }
    attempt.status = status;
    // The result is not used: when `progress` stops the reading, the attempt still counts as ok,
    // with an empty reply.
    ReadReply(request, reply, kFormPiece, progress);
    // Says that a reply came, not that the server was content: a 404 with its page is ok with
    // status 404.
    attempt.ok = true;
  } catch (const CInternetException& e) {
    attempt.internetError = e.error();
    attempt.message = FormInternetErrorText(e);
  } catch (const CMyHttpException& e) {
    attempt.message = FormatText(LoadResourceString(IDS_HTTP_FORM_CLIENT_FAILED).c_str(), int(e.code()));
  }
  // An exception during reading comes after the status was stored; clearing it makes 0 stand for
  // every failed attempt.
  if (!attempt.ok) attempt.status = 0;
  return attempt;
}

// On failure `data` and `size` keep the caller's values, and any partial reply is freed with the
// buffer.
int FinishForm(const FormAttempt& attempt, ReplyBuffer& reply, unsigned char*& data, size_t& size, DWORD* finalStatus) {
  if (finalStatus) *finalStatus = attempt.status;
  if (!attempt.ok) {
    ShowMessageBox(nullptr, attempt.message, MB_OK);
    return 0;
  }
  reply.HandOver(data, size);
  return 1;
}

// The whole body, in pieces, with the kilobytes written reported after each.
DWORD SendBody(CHttpFile& request, const unsigned char* body, size_t length, const HttpProgress& progress) {
  // The total is announced up front as a DWORD, hence the size limit in Upload.
  request.SendRequestEx(DWORD(length));
  // A body of 150000 bytes goes out as 65536, 65536 and 18928, reported as 64, 128 and 146
  // kilobytes.
  for (size_t done = 0; done < length;) {
    DWORD piece = DWORD(std::min<size_t>(length - done, kUploadPiece));
    request.Write(body + done, piece);
    done += piece;
    if (progress) progress(KilobytesOf(done));  // an upload is not cancelled halfway
  }
  request.EndRequest();
  return request.QueryStatusCode();
}

// `body` belongs to UploadFileRequest, which frees it even when an exception leaves this function.
// It stays loaded throughout because a password prompt or a redirect needs it again from the
// start.
int Upload(const std::wstring& url, const std::wstring& path, char* reply, const HttpProgress& progress,
           unsigned char*& body) {
  CMyHttpSession session(kAgent, kContext, INTERNET_FLAG_NO_CACHE_WRITE);
  session.SetTimeouts(kUploadTimeoutMs);
  UrlParts parts;
  if (!SplitUrl(url, parts)) return kUploadBadUrl;
  CHttpConnection connection = session.Connect(parts.server, parts.port);
  if (!connection.IsOpen()) return kUploadNoConnection;
  size_t length = 0;
  if (!LoadFileData(path, body, length)) return kUploadUnreadableFile;
  if (length > MAXDWORD) return kUploadUnreadableFile;

  CHttpFile request = OpenPost(connection, parts, 0);
  DWORD status = SendBody(request, body, length, progress);
  if (status == HTTP_STATUS_DENIED) {
    if (AskForPassword(request.handle()) != ERROR_INTERNET_FORCE_RETRY) return kUploadAuthRefused;
    status = SendBody(request, body, length, progress);
  }
  if (IsRedirect(status)) {
    static constexpr int kFailures[] = {0, kUploadRedirectWithoutLocation, kUploadRedirectNotUrl, kUploadRedirectNotHttp,
                                        kUploadNoConnection};
    RedirectStep step = OpenRedirect(session, connection, request);
    if (step != kRedirectOpened) return kFailures[step];
    status = SendBody(request, body, length, progress);
  }
  // Stricter than the forms: only 200 passes, so a second denial or a second redirect ends here
  // too.
  if (status != HTTP_STATUS_OK) return kUploadBadStatus;

  WaitCursor wait;
  // One byte stays free for the terminator.
  DWORD filled = 0;
  // `reply` must have room for kUploadReplySize bytes; a longer answer is cut off. The returns
  // above leave it unwritten.
  while (filled < kUploadReplySize - 1) {
    DWORD read = request.Read(reply + filled, DWORD(kUploadReplySize - 1 - filled));
    if (read == 0) break;
    filled += read;
  }
  reply[filled] = '\0';
  return kUploadOk;
}

}  // namespace

// Returns the length of `out`, or 0 for empty or unconvertible text. The bytes are those of the
// system's ANSI code page, so the escapes of non-ASCII text depend on the machine. "a b/" gives
// "a+b%2F" and 6.
int UrlEncode(const std::wstring& text, std::wstring& out) {
  out.clear();
  if (text.empty() || text.size() > INT_MAX) return 0;
  // This call only measures; as the length is passed explicitly, no terminator is counted.
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return 0;
  std::string bytes(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, nullptr);
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  for (unsigned char b : bytes) {
    bool kept = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_';
    if (kept) {
      out += wchar_t(b);
    } else if (b == ' ') {
      out += L'+';
    } else {
      out += L'%';
      // High half first: 0x2F gives '2', then 'F'.
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return int(out.size());
}

int HttpGetToMemory(const std::wstring& url, unsigned char*& data, size_t& size) {
  data = nullptr;
  size = 0;
  try {
    CMyHttpSession session(kAgent, kContext, 0);
    CHttpFile file = session.OpenUrl(url, INTERNET_FLAG_TRANSFER_ASCII);
    ReplyBuffer reply;
    // No status is asked for here, and an empty reply still returns 1, with `data` null.
    ReadReply(file, reply, kGetPiece, nullptr);
    reply.HandOver(data, size);
    return 1;
  } catch (const CInternetException& e) {
    std::wstring format = LoadResourceString(IDS_HTTP_GET_FAILED);
    ShowMessageBox(nullptr, FormatText(format.c_str(), int(e.error()), e.text().c_str()), MB_ICONEXCLAMATION);
  } catch (const CMyHttpException&) {
  }
  return 0;
}

// A return of 1 can come with an error status or with null `data`, so callers that care must look
// at `finalStatus` and `size`.
int PostFormRequest(const std::wstring& url, unsigned char*& data, size_t& size, int timeoutSeconds,
                    const HttpProgress& progress, DWORD* finalStatus) {
  data = nullptr;
  size = 0;
  ReplyBuffer reply;
  FormAttempt attempt = SendFormRequest(url, timeoutSeconds, progress, reply);
  return FinishForm(attempt, reply, data, size, finalStatus);
}

// Shows neither a message nor a password dialog. The status is not passed on, so 1 means only that
// some reply was received.
int PostFormRequestQuiet(const std::wstring& url, unsigned char*& data, size_t& size, int timeoutSeconds) {
  data = nullptr;
  size = 0;
  ReplyBuffer reply;
  FormAttempt attempt = SendFormRequest(url, timeoutSeconds, nullptr, reply, true);
  if (!attempt.ok) return 0;
  reply.HandOver(data, size);
  return 1;
}

int PostFormRequestRetry(const std::wstring& url, unsigned char*& data, size_t& size, int timeoutSeconds,
                         const HttpProgress& progress, DWORD* finalStatus) {
  data = nullptr;
  size = 0;
  ReplyBuffer reply;
  FormAttempt attempt = SendFormRequest(url, timeoutSeconds, progress, reply);
  // The scheme is matched in lower case only. A server that answered with an error status is not
  // tried again, as that attempt is ok.
  if (!attempt.ok && url.compare(0, 5, L"https") == 0 && attempt.CouldNotReachServer()) {
    ShowMessageBox(nullptr, attempt.message, MB_OK);
    // The first attempt may have broken off partway through its reply; without this the second
    // would be appended to those bytes.
    reply.Discard();
    attempt = SendFormRequest(L"http" + url.substr(5), timeoutSeconds, progress, reply);
  }
  return FinishForm(attempt, reply, data, size, finalStatus);
}

int PostFormDownload(const std::wstring& url, unsigned char*& data, size_t& size, int timeoutSeconds,
                     const HttpProgress& progress, uint64_t expectedLength) {
  DWORD status = 0;
  if (!PostFormRequestRetry(url, data, size, timeoutSeconds, progress, &status)) return 0;
  // The size must match exactly, which also rejects a reply that `progress` stopped. An expected
  // length of 0 always fails.
  if (status == HTTP_STATUS_OK && expectedLength > 0 && size == expectedLength) return 1;
  // The request itself succeeded, so the block is already the caller's and must be released before
  // reporting failure.
  free(data);
  data = nullptr;
  size = 0;
  return 0;
}

int UploadFileRequest(const std::wstring& url, const std::wstring& path, char* reply, const HttpProgress& progress) {
  unsigned char* body = nullptr;
  int result = kUploadClientError;
  try {
    result = Upload(url, path, reply, progress, body);
  } catch (const CInternetException& e) {
    std::wstring format = LoadResourceString(IDS_HTTP_UPLOAD_FAILED);
    ShowMessageBox(nullptr, FormatText(format.c_str(), int(e.error()), e.text().c_str()), MB_ICONINFORMATION);
    result = kUploadInternetError;
  } catch (const CMyHttpException& e) {
    std::wstring format = LoadResourceString(IDS_HTTP_UPLOAD_CLIENT_FAILED);
    ShowMessageBox(nullptr, FormatText(format.c_str(), int(e.code())), MB_ICONINFORMATION);
    result = kUploadClientError;
  }
  // Reached after every outcome caught above; `body` is still null if the file was not loaded,
  // which free accepts.
  free(body);
  return result;
}

// Passing null brings WinINet's dialog back.
void SetHttpAuthPromptForTesting(HttpAuthPrompt prompt) { g_authPrompt = prompt; }
