// Blocking HTTP requests over WinINet on the user-interface thread: fetch a
// URL, send a form request whose parameters are in the URL's query, upload a
// file. Each call makes and closes its own session.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/internet.h"

// The session every request of the programs uses.
class CMyHttpSession : public CInternetSession {
 public:
  using CInternetSession::CInternetSession;
};

// A failure of the client itself (a reply too large for memory); carries an
// error number of its own.
class CMyHttpException : public std::exception {
 public:
  explicit CMyHttpException(int32_t code) : code_(code) {}
  int32_t code() const { return code_; }
  const char* what() const noexcept override { return "HTTP client error"; }

 private:
  int32_t code_;
};

// Where a request reports the kilobytes moved so far; false asks to stop
// (honoured by the form requests only). A progress window plugs in as
// [&](int kb) { return dlg.SetPos(kb) != 0; }.
using HttpProgress = std::function<bool(int kilobytes)>;

// Percent-encoding of the text's ANSI form for a URL query; the result is the
// length of `out`.
int UrlEncode(const std::wstring& text, std::wstring& out);

// GET: 1 with whatever body the server sent (any status), 0 after a message.
// `data` comes from malloc (the caller frees it) and is zero-terminated
// beyond `size`; null when the body was empty.
int HttpGetToMemory(const std::wstring& url, unsigned char*& data, size_t& size);

// POST with an empty body: 1 with the reply, or 0 after a message. A cancel
// from `progress` gives 1 with no data. `finalStatus`, when given, receives
// the HTTP status of the reply read (0 when none was).
int PostFormRequest(const std::wstring& url, unsigned char*& data, size_t& size, int timeoutSeconds,
                    const HttpProgress& progress = nullptr, DWORD* finalStatus = nullptr);
// The same without a word to the user, for threads that have no window: 0
// on any failure, and a server that asks for a password is refused.
int PostFormRequestQuiet(const std::wstring& url, unsigned char*& data, size_t& size, int timeoutSeconds);
// PostFormRequest; an "https" request that could not reach the server is sent once
// more over "http" (never after a certificate error).
int PostFormRequestRetry(const std::wstring& url, unsigned char*& data, size_t& size, int timeoutSeconds,
                         const HttpProgress& progress = nullptr, DWORD* finalStatus = nullptr);
// For replies that are saved or run: PostFormRequestRetry that keeps the
// reply only when the status is 200 and exactly `expectedLength` bytes (> 0)
// arrived. 1 with the data, else 0 with no data (and no further message).
int PostFormDownload(const std::wstring& url, unsigned char*& data, size_t& size, int timeoutSeconds,
                     const HttpProgress& progress, uint64_t expectedLength);

// PostFormRequest's failures before a reply, shown as the message's number.
enum FormRequestFailure : int {
  kFormBadUrl = 1,
  kFormNoConnection = -1,
  kFormAuthRefused = -2,
  kFormRedirectWithoutLocation = -3,
  kFormRedirectNotUrl = -4,
  kFormRedirectNotHttp = -5,
};

// UploadFileRequest's results.
enum UploadResult : int {
  kUploadOk = 0,
  kUploadBadUrl = 1,
  kUploadNoConnection = -1,
  kUploadUnreadableFile = -2,
  kUploadAuthRefused = -3,
  kUploadRedirectWithoutLocation = -4,
  kUploadRedirectNotUrl = -5,
  kUploadRedirectNotHttp = -6,
  kUploadBadStatus = -7,
  kUploadInternetError = -8,
  kUploadClientError = -9,
};
constexpr size_t kUploadReplySize = 65536;
// POSTs the whole file as the body. On 200 the reply (at most
// kUploadReplySize - 1 bytes, zero-terminated) goes into `reply`, which must
// hold kUploadReplySize bytes.
int UploadFileRequest(const std::wstring& url, const std::wstring& path, char* reply, const HttpProgress& progress);

// Test seam: the answer to a 401 (default: the system's password dialog).
// ERROR_INTERNET_FORCE_RETRY sends the request again.
using HttpAuthPrompt = DWORD (*)(HINTERNET request);
void SetHttpAuthPromptForTesting(HttpAuthPrompt prompt);  // nullptr restores the dialog
