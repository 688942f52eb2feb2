// The HTTP client against a server inside the test process on 127.0.0.1.
#include "foundation/http.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/testing/local_http_server.h"
#include "foundation/testing/test_support.h"

namespace {

using bwtest::LocalHttpServer;
using Response = LocalHttpServer::Response;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Header text goes into the response as given, so a caller ends each header line with \r\n itself,
// as in "Location: nowhere\r\n".
Response Reply(int status, std::string body, std::string headers = {}) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

// Cuts each character to one byte, so only ASCII text comes through unchanged. That is enough for
// the URLs, failure labels and English message text it is used on here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A reply block handed out by the client, freed with the test.
struct ReplyBlock {
  // A block serves one request: a second request writing to data would lose the pointer to the
  // first reply. It stays null when the client hands out nothing, and free accepts that. Copying
  // the struct would free the same block twice.
  unsigned char* data = nullptr;
  size_t size = 0;
  ~ReplyBlock() { free(data); }
  // Built from size, not from the first zero byte, so a reply containing zeros is compared whole.
  std::string text() const { return data ? std::string(reinterpret_cast<char*>(data), size) : std::string(); }
};

// What the message of a form request that ended in a WinINet error says
// about the error, in the system's language.
std::wstring FormErrorMark(DWORD error) {
  // For error 12002 this gives "Error: Exiting with CInternetException(12002)" on a system that is
  // not Japanese, and a full-width equals sign followed by "12002: " on a Japanese one. The
  // character after the number keeps a longer number from matching.
  return IsJapaneseSystem() ? FormatText(L"\uFF1D%lu: ", error) : FormatText(L"Error: Exiting with CInternetException(%lu)", error);
}

// A port nothing listens on.
int ClosedPort() {
  // The number is read while probe still holds the port, and probe is destroyed on return. Callers
  // then connect to a port that was valid a moment ago but has lost its listener, which gives a
  // quick connection error.
  LocalHttpServer probe;
  return probe.port();
}

// A TLS server with a fresh self-signed certificate, run by the host's python3
// (Wine starts Unix programs); it ends when told to or after 20 s.
class SelfSignedTlsServer {
 public:
  // Starts the server and waits for it to write its port number to a file. On any failure port_
  // stays 0, which the test must check before it builds a URL.
  SelfSignedTlsServer() {
    portFile_ = dir_ / L"port";
    std::wstring command = L"Z:\\usr\\bin\\python3 \"" + bwtest::Utf8ToWide(BW_TEST_SOURCE_DIR "/tls_server.py") +
                           L"\" \"" + UnixPath(portFile_) + L"\" 20";
    // The first member, cb, must hold the structure's size; the remaining members become zero.
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return;
    // Closing the handles does not end the process. From here on the two sides talk only through
    // files in dir_.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Waits at most 200 x 50 ms = 10 s. atoi gives 0 for text without a number, so an empty port
    // file just means another round.
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      Sleep(50);
      port_ = atoi(bwtest::ReadBytes(portFile_).c_str());
    }
  }
  // With port_ at 0 no server ever reported in, so there is nothing to stop. Otherwise the ".stop"
  // file beside the port file is the signal to end, and the port file's disappearance is the
  // answer, awaited for at most 100 x 50 ms = 5 s.
  ~SelfSignedTlsServer() {
    if (port_ == 0) return;
    bwtest::WriteBytes(portFile_ + L".stop", "");
    // The folder goes with this object: wait until the server has left it.
    for (int i = 0; i < 100 && PathExists(portFile_) != kPathMissing; ++i) Sleep(50);
  }
  int port() const { return port_; }

 private:
  // Turns a Windows path into the host's path for the python3 command line. The function is
  // exported by Wine's kernel32 only; where the lookup finds nothing the result is an empty
  // string.
  static std::wstring UnixPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    FARPROC entry = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(entry));
    char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
    std::wstring result = unix ? bwtest::Utf8ToWide(unix) : std::wstring();
    // The name was allocated on the process heap, so it goes back with HeapFree and not with free.
    if (unix) HeapFree(GetProcessHeap(), 0, unix);
    return result;
  }

  // Destroyed only after the destructor's body has run, so the wait there comes before the folder
  // is deleted.
  bwtest::TempDir dir_;
  std::wstring portFile_;
  int port_ = 0;
};

// Gives every test its own server with an empty log, a recorder that collects the messages the
// client shows, and one reply block. Tests register their handlers by path; a query string does
// not take part in the match, so "/form?a=1" reaches the handler of "/form".
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here keeps the test body from running, so no test waits on a server that
    // never started.
    ASSERT_TRUE(server.listening());
    server.Handle("/target", [](const LocalHttpServer::Request&) { return Reply(200, "target reached"); });
  }
  // The prompt hook lives outside the fixture. Resetting it here also covers tests that leave
  // early through a failed ASSERT, which would otherwise pass their hook on to the next test.
  void TearDown() override { SetHttpAuthPromptForTesting(nullptr); }

  // A 302 whose Location value is padded with blanks.
  LocalHttpServer::Handler RedirectTo(const std::wstring& url) {
    // The url is captured by value because the handler runs long after this call has returned. The
    // header has two blanks before the address and one after it.
    return [url](const LocalHttpServer::Request&) { return Reply(302, "moved", "Location:  " + Narrow(url) + " \r\n"); };
  }

  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> texts;
    for (const auto& m : messages.messages()) texts.push_back(m.text);
    return texts;
  }

  LocalHttpServer server;
  bwtest::MessageRecorder messages;
  ReplyBlock reply;
};

TEST(UrlEncodeTest, KeepsUnreservedAndEscapesTheAnsiBytes) {
  struct Case {
    std::wstring text;
    std::wstring encoded;
  };
  // A blank becomes '+', so a real plus sign has to become %2B to stay distinguishable. '~' is
  // escaped too, and hex digits are upper case.
  std::vector<Case> cases = {
      {L"a b&c", L"a+b%26c"},
      {L"AZaz09-._", L"AZaz09-._"},
      {L"~/?=%+", L"%7E%2F%3F%3D%25%2B"},
  };
  // Japanese systems send the Shift-JIS bytes, others their own code page.
  if (GetACP() == 932) cases.push_back({L"\u65E5\u672C", L"%93%FA%96%7B"});
  // Here U+00E9 is the single byte E9. In the Japanese case above two characters give four bytes
  // and so twelve characters of output, the last byte, 7B, being escaped although it is ASCII.
  if (GetACP() == 1252) cases.push_back({L"\u00E9", L"%E9"});
  for (const Case& c : cases) {
    // The old text must be replaced, not appended to. The return value is the encoded length: 7
    // for "a+b%26c".
    std::wstring out = L"stale";
    EXPECT_EQ(UrlEncode(c.text, out), int(c.encoded.size())) << Narrow(c.text);
    EXPECT_EQ(out, c.encoded);
  }
  std::wstring out = L"stale";
  EXPECT_EQ(UrlEncode(L"", out), 0);
  EXPECT_EQ(out, L"");
}

TEST_F(HttpTest, FormRedirectIsFollowedOnceToItsTarget) {
  // A request to /chain meets two redirects in a row, /chain to /form and /form to /target, while
  // a request to /form meets one.
  server.Handle("/form", RedirectTo(server.Url("/target")));
  server.Handle("/chain", RedirectTo(server.Url("/form")));

  // The last argument is the time-out in seconds. A result of 1 means a reply was received.
  ASSERT_EQ(PostFormRequest(server.Url("/form?a=1"), reply.data, reply.size, 5), 1);
  EXPECT_EQ(reply.text(), "target reached");
  // The zero is not counted in size: "target reached" has 14 bytes and the zero is at index 14, so
  // the block is at least one byte larger than size says.
  EXPECT_EQ(reply.data[reply.size], 0) << "the reply is zero-terminated";
  // The target is requested exactly as named: no CR or blank from the header.
  EXPECT_THAT(server.Log(), ElementsAre("POST /form?a=1", "POST /target"));
  // Index 1 is the request made after the redirect. It is still a POST and still carries the
  // form's content type.
  EXPECT_THAT(server.Requests()[1].headers, HasSubstr("Content-type: application/x-www-form-urlencoded"));

  ReplyBlock second;
  // The second 302 is handed back as an ordinary reply, so the result is 1 and the body is that of
  // the redirect page.
  ASSERT_EQ(PostFormRequest(server.Url("/chain"), second.data, second.size, 5), 1);
  EXPECT_EQ(second.text(), "moved") << "a second redirect is not followed";
  EXPECT_THAT(server.Log(), ElementsAre("POST /form?a=1", "POST /target", "POST /chain", "POST /form"));
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HttpTest, FormFailuresShowTheirNumber) {
  server.Handle("/to-https", RedirectTo(server.Url("/target", L"https")));
  server.Handle("/no-location", [](const LocalHttpServer::Request&) { return Reply(302, "moved"); });
  server.Handle("/bad-location", [](const LocalHttpServer::Request&) { return Reply(302, "", "Location: nowhere\r\n"); });
  struct Case {
    std::wstring url;
    std::wstring message;
  };
  // The message is the bare number as text: -3 for a 302 without a Location, -4 for a Location
  // that is no URL, -5 for a redirect to https and 1 for a request address that cannot be parsed.
  const Case cases[] = {
      {server.Url("/to-https"), L"-5"},
      {server.Url("/no-location"), L"-3"},
      {server.Url("/bad-location"), L"-4"},
      {L"no url", L"1"},
  };
  for (const Case& c : cases) {
    ReplyBlock r;
    size_t before = messages.messages().size();
    // Starts at a value no case returns, so the check below shows that status is set to 0 on
    // failure, even where the server did answer with a 302.
    DWORD status = 123;
    EXPECT_EQ(PostFormRequest(c.url, r.data, r.size, 5, nullptr, &status), 0) << Narrow(c.url);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(messages.messages().size(), before + 1);
    EXPECT_EQ(messages.messages().back().text, c.message);
    EXPECT_EQ(messages.messages().back().type, UINT(MB_OK));
  }
  // The https address has the same path as the working target, so a client that followed it over
  // http after all would show up in the log.
  for (const std::string& line : server.Log()) EXPECT_THAT(line, ::testing::Not(HasSubstr("/target")));
}

// The prompt lambdas capture nothing, so their answer and call count are kept here. A test sets
// both before each request, as values from an earlier one remain.
DWORD g_promptAnswer;
int g_prompts;

TEST_F(HttpTest, AuthenticationIsAskedForAndTheRequestSentAgain) {
  // The server refuses until the prompt has run once, as if the user had typed the right password.
  // With g_prompts left above 0 the first request would already succeed.
  server.Handle("/private", [](const LocalHttpServer::Request&) {
    return g_prompts ? Reply(200, "welcome") : Reply(401, "who are you", "WWW-Authenticate: Basic realm=\"t\"\r\n");
  });
  // The comma expression counts the call first and then returns the prepared answer.
  SetHttpAuthPromptForTesting([](HINTERNET) { return ++g_prompts, g_promptAnswer; });
  g_prompts = 0;
  // Cancelling ends the request after one POST, with result 0 and the message "-2".
  g_promptAnswer = ERROR_CANCELLED;
  EXPECT_EQ(PostFormRequest(server.Url("/private"), reply.data, reply.size, 5), 0);
  EXPECT_THAT(Texts(), ElementsAre(L"-2"));

  g_prompts = 0;
  g_promptAnswer = ERROR_INTERNET_FORCE_RETRY;
  ReplyBlock second;
  EXPECT_EQ(PostFormRequest(server.Url("/private"), second.data, second.size, 5), 1);
  EXPECT_EQ(second.text(), "welcome");
  EXPECT_EQ(g_prompts, 1);
  // One POST from the cancelled attempt, then two from the retried one: the refused request and
  // its repetition.
  EXPECT_THAT(server.Log(), ElementsAre("POST /private", "POST /private", "POST /private"));
}

// The quiet form tells the user nothing and never asks for a password: it
// runs on threads without a window.
TEST_F(HttpTest, AQuietFormSaysNothingAndAsksNothing) {
  server.Handle("/private", [](const LocalHttpServer::Request&) {
    return Reply(401, "who are you", "WWW-Authenticate: Basic realm=\"t\"\r\n");
  });
  server.Handle("/open", [](const LocalHttpServer::Request&) { return Reply(200, "OK"); });
  // This prompt would ask for a retry, so a quiet request that wrongly called it would be noticed
  // by the count.
  SetHttpAuthPromptForTesting([](HINTERNET) { return ++g_prompts, DWORD(ERROR_INTERNET_FORCE_RETRY); });
  g_prompts = 0;
  // Both kinds of failure, a refused login and an unusable address, give 0 without a message; the
  // last entry shows that a good reply still arrives.
  const std::pair<std::wstring, int> cases[] = {{server.Url("/private"), 0}, {L"no url", 0}, {server.Url("/open"), 1}};
  for (const auto& [url, result] : cases) {
    ReplyBlock r;
    EXPECT_EQ(PostFormRequestQuiet(url, r.data, r.size, 5), result) << Narrow(url);
    EXPECT_EQ(r.text(), result ? "OK" : "");
  }
  EXPECT_EQ(g_prompts, 0);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HttpTest, FormTimeOutEndsTheWaitAndShowsTheError) {
  server.Handle("/slow", [](const LocalHttpServer::Request&) {
    Response r = Reply(200, "late");
    r.delayMs = 3000;
    return r;
  });
  // steady_clock does not jump when the system time is set, so the measured wait stays valid.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PostFormRequest(server.Url("/slow"), reply.data, reply.size, 1), 0);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // A 1 s time-out against a 3 s delay: the request must give up well before the reply.
  EXPECT_LT(elapsed.count(), 2500);
  EXPECT_EQ(reply.data, nullptr);
  ASSERT_EQ(messages.messages().size(), 1u);
  // Wine reports a receive time-out as an aborted connection.
  EXPECT_THAT(messages.messages()[0].text,
              ::testing::AnyOf(HasSubstr(FormErrorMark(ERROR_INTERNET_TIMEOUT)),
                               HasSubstr(FormErrorMark(ERROR_INTERNET_CONNECTION_ABORTED))));
}

TEST_F(HttpTest, FormProgressReportsKilobytesAndCancelDropsTheReply) {
  const std::string big(300 * 1024, 'x');
  // Capturing by reference avoids a copy of 300 KB. It holds because big lives until the end of
  // the test, after the last request.
  server.Handle("/big", [&big](const LocalHttpServer::Request&) { return Reply(200, big); });
  std::vector<int> positions;
  DWORD status = 0;
  // The callback receives the kilobytes read so far and returns true to go on. 307200 bytes / 1024
  // gives 300 as its last value.
  ASSERT_EQ(PostFormRequest(server.Url("/big"), reply.data, reply.size, 5,
                            [&](int kb) { return positions.push_back(kb), true; }, &status),
            1);
  EXPECT_EQ(reply.size, big.size());
  EXPECT_EQ(status, 200u);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), 300);

  ReplyBlock cancelled;
  // Cancelling still counts as result 1 and shows no message. A caller therefore has to look at
  // data, which is null, and cannot tell from the result alone.
  ASSERT_EQ(PostFormRequest(server.Url("/big"), cancelled.data, cancelled.size, 5, [](int) { return false; }), 1);
  EXPECT_EQ(cancelled.data, nullptr);
  EXPECT_EQ(cancelled.size, 0u);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HttpTest, HttpsThatCannotConnectIsRetriedOverHttp) {
  server.Handle("/form", [](const LocalHttpServer::Request&) { return Reply(200, "plain"); });
  // The server speaks no TLS, so the https request fails before any reply.
  ASSERT_EQ(PostFormRequestRetry(server.Url("/form?x=1", L"https"), reply.data, reply.size, 5), 1);
  EXPECT_EQ(reply.text(), "plain");
  // Only the http request reaches the log. The retry keeps host, port, path and query and changes
  // just the scheme, which is why it finds the same server.
  EXPECT_THAT(server.Log(), ElementsAre("POST /form?x=1"));
  EXPECT_EQ(messages.messages().size(), 1u) << "the first failure is reported";
}

// A connection that fails over the certificate must not fall back to http, since the form's fields
// would then travel unencrypted.
TEST_F(HttpTest, HttpsWithAnUntrustedCertificateIsNotRetriedOverHttp) {
  SelfSignedTlsServer tls;
  ASSERT_NE(tls.port(), 0) << "python3 and openssl are needed for this test";
  std::wstring url = L"https://127.0.0.1:" + std::to_wstring(tls.port()) + L"/form?mail=x";
  EXPECT_EQ(PostFormRequestRetry(url, reply.data, reply.size, 5), 0);
  // A retry would report the first failure and then a second one.
  ASSERT_EQ(messages.messages().size(), 1u);
  // The message must name the unknown certificate authority; a server that merely failed to answer
  // would give another error number.
  EXPECT_THAT(messages.messages()[0].text, HasSubstr(FormErrorMark(ERROR_INTERNET_INVALID_CA)));
}

TEST_F(HttpTest, DownloadKeepsOnlyACompleteOkReply) {
  // target includes the query, so one handler can serve both the package and its error page.
  server.Handle("/package", [](const LocalHttpServer::Request& r) {
    return r.target.find("missing") != std::string::npos ? Reply(404, "error page") : Reply(200, "PACKAGE!");
  });
  struct Case {
    std::string target;
    uint64_t expected;
    bool kept;
  };
  // The error page is exactly 10 bytes long, so only its status can reject it. "PACKAGE!" is 8
  // bytes, so 9 fails on length, and an expected length of 0 is not taken to mean "unknown".
  const Case cases[] = {
      {"/package", 8, true},
      {"/package?missing", 10, false},  // an error page of the announced length
      {"/package", 9, false},           // shorter than announced
      {"/package", 0, false},
  };
  for (const Case& c : cases) {
    ReplyBlock r;
    EXPECT_EQ(PostFormDownload(server.Url(c.target), r.data, r.size, 5, nullptr, c.expected), c.kept ? 1 : 0) << c.target;
    EXPECT_EQ(r.text(), c.kept ? "PACKAGE!" : "");
  }
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HttpTest, GetReturnsAnyBodyAndReportsConnectionErrors) {
  // No handler is registered for this path, so the server's own page comes back. For a GET that is
  // a success with a body.
  ASSERT_EQ(HttpGetToMemory(server.Url("/missing-page"), reply.data, reply.size), 1);
  EXPECT_EQ(reply.text(), "no such page");
  EXPECT_THAT(server.Log(), ElementsAre("GET /missing-page"));

  ReplyBlock failed;
  std::wstring closed = L"http://127.0.0.1:" + std::to_wstring(ClosedPort()) + L"/x";
  EXPECT_EQ(HttpGetToMemory(closed, failed.data, failed.size), 0);
  ASSERT_EQ(messages.messages().size(), 1u);
  // The text is Japanese whatever the system's language, unlike that of a form request. 12029 is
  // WinINet's "cannot connect".
  EXPECT_THAT(messages.messages()[0].text, StartsWith(L"\u4F8B\u5916\u304C\u767A\u751F\u3057\u307E\u3057\u305F\u3002\r\n"
                                                      L"\u30A8\u30E9\u30FC: 12029\r\n"));
  EXPECT_EQ(messages.messages()[0].type, UINT(MB_ICONEXCLAMATION));
}

TEST_F(HttpTest, UploadSendsTheWholeFile) {
  bwtest::TempDir dir;
  // 204805 bytes are 5 more than 200 KB, so the size is no multiple of 1024 and the progress value
  // must be rounded down to 200.
  std::string content(200 * 1024 + 5, '\0');
  // 7 is odd, so the pattern runs through all 256 byte values, zeros and line ends included. Any
  // text handling on the way would change the body.
  for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7);
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"book.bin", content));
  server.Handle("/upload", RedirectTo(server.Url("/store")));
  server.Handle("/store", [](const LocalHttpServer::Request& r) { return Reply(200, "stored " + std::to_string(r.body.size())); });

  // The caller owns this buffer, which must have room for kUploadReplySize characters; uploads do
  // not hand out a block as form requests do.
  std::unique_ptr<char[]> buffer(new char[kUploadReplySize]);
  std::vector<int> positions;
  EXPECT_EQ(UploadFileRequest(server.Url("/upload?action=upload"), dir / L"book.bin", buffer.get(),
                              [&](int kb) { return positions.push_back(kb), false; }),
            kUploadOk);
  EXPECT_STREQ(buffer.get(), "stored 204805");
  EXPECT_THAT(server.Log(), ElementsAre("POST /upload?action=upload", "POST /store"));
  EXPECT_EQ(server.Requests()[1].body, content) << "the body is sent again to the new address";
  // Progress in kilobytes for both sends; a cancel answer does not stop an upload.
  EXPECT_EQ(positions.back(), 200);
  // One final 200 for the send to /upload and one for the repeated send to /store.
  EXPECT_EQ(std::count(positions.begin(), positions.end(), 200), 2);

  // A long reply is cut to the buffer and still ends in a zero.
  server.Handle("/chatty", [](const LocalHttpServer::Request&) { return Reply(200, std::string(70000, 'r')); });
  // 70000 bytes do not fit the buffer. The null progress callback is allowed and simply reports
  // nothing.
  EXPECT_EQ(UploadFileRequest(server.Url("/chatty"), dir / L"book.bin", buffer.get(), nullptr), kUploadOk);
  EXPECT_EQ(strlen(buffer.get()), kUploadReplySize - 1);
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HttpTest, UploadFailuresReturnTheirCode) {
  bwtest::TempDir dir;
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"book.bin", "data"));
  server.Handle("/broken", [](const LocalHttpServer::Request&) { return Reply(500, "server error"); });
  server.Handle("/to-https", RedirectTo(server.Url("/store", L"https")));
  server.Handle("/no-location", [](const LocalHttpServer::Request&) { return Reply(302, ""); });
  struct Case {
    std::wstring url;
    std::wstring path;
    int result;
  };
  // The second entry pairs the failing address with a missing file: the file's error wins over the
  // server's status 500.
  const Case cases[] = {
      {server.Url("/broken"), dir / L"book.bin", kUploadBadStatus},
      {server.Url("/broken"), dir / L"absent.bin", kUploadUnreadableFile},
      {server.Url("/to-https"), dir / L"book.bin", kUploadRedirectNotHttp},
      {server.Url("/no-location"), dir / L"book.bin", kUploadRedirectWithoutLocation},
      {L"no url", dir / L"book.bin", kUploadBadUrl},
  };
  std::unique_ptr<char[]> buffer(new char[kUploadReplySize]);
  for (const Case& c : cases) EXPECT_EQ(UploadFileRequest(c.url, c.path, buffer.get(), nullptr), c.result) << Narrow(c.url);
  EXPECT_TRUE(messages.messages().empty()) << "only exceptions are reported to the user";

  std::wstring closed = L"http://127.0.0.1:" + std::to_wstring(ClosedPort()) + L"/x";
  // A failed connection is the one upload failure in this test that shows a message as well as
  // returning a code.
  EXPECT_EQ(UploadFileRequest(closed, dir / L"book.bin", buffer.get(), nullptr), kUploadInternetError);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_THAT(Narrow(messages.messages()[0].text), StartsWith("Error: (12029) "));
  EXPECT_EQ(messages.messages()[0].type, UINT(MB_ICONINFORMATION));
}

TEST_F(HttpTest, UrlShortcutOnAWebServerIsRead) {
  server.Handle("/link.url", [](const LocalHttpServer::Request&) {
    return Reply(200, "[InternetShortcut]\r\nURL=http://example.com/page?a=1\r\n");
  });
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  // The folder's contents are compared before and after. It is shared with the whole system, so
  // another program adding or removing a file in between would also make the lists differ.
  const std::vector<std::wstring> tempFiles = bwtest::FilesIn(temp);
  std::wstring url;
  ReadUrlShortcut(server.Url("/link.url"), url);
  EXPECT_EQ(url, L"http://example.com/page?a=1");
  EXPECT_EQ(bwtest::FilesIn(temp), tempFiles) << "the local copy is deleted";

  // An unreachable server leaves the url as it was.
  std::wstring kept = L"unchanged";
  ReadUrlShortcut(L"http://127.0.0.1:" + std::to_wstring(ClosedPort()) + L"/link.url", kept);
  EXPECT_EQ(kept, L"unchanged");
}

}  // namespace
