/*
 * Checks a small text protocol from both ends: the parser that turns request bytes into an action
 * and an id, the client's request builder, and the reply writer with its reader. The builder's
 * output is fed to the parser and the writer's output to the reader, so the two sides have to
 * change together.
 */
#include <gtest/gtest.h>

#include <string>

#include "manager/storage/portable/link_request.h"

namespace {

LinkRequest Parse(const std::string& s) { return ParseLinkRequest(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

}  // namespace

// An id of exactly kLinkIdLimit characters is kept, while one more refuses the request instead of
// shortening the id. Two dots before any NUL refuse it too, even in a later header line. A refused
// request reports an empty id.
TEST(LinkRequest, Table) {
  const struct {
    std::string bytes;
    LinkAction action;
    std::string id;
  } cases[] = {
      {"POST /hello=abc HTTP/1.1\r\n", LinkAction::kHello, "abc"},
      {"\n  POST\n/tick=x", LinkAction::kTick, "x"},
      {"POST /bye= HTTP/1.1", LinkAction::kBye, ""},
      {"POST /other", LinkAction::kOther, ""},
      {"POST /", LinkAction::kOther, ""},
      {"POST", LinkAction::kRefused, ""},
      {"GET /hello=abc", LinkAction::kGet, ""},
      {"PUT /hello=abc", LinkAction::kRefused, ""},
      {"POST /hello=a..b", LinkAction::kRefused, ""},
      {"POST /hello=ab HTTP/1.1\r\nX: ..", LinkAction::kRefused, ""},
      {std::string("POST /hello=ab\0..", 17), LinkAction::kHello, "ab"},  // text ends at the NUL
      {"POST /hello=" + std::string(kLinkIdLimit, 'i'), LinkAction::kHello, std::string(kLinkIdLimit, 'i')},
      {"POST /hello=" + std::string(kLinkIdLimit + 1, 'i'), LinkAction::kRefused, ""},
      {"POST /" + std::string(kLinkPathLimit + 1, 'p'), LinkAction::kRefused, ""},
      {"", LinkAction::kRefused, ""},
  };
  for (const auto& c : cases) {
    LinkRequest r = Parse(c.bytes);
    EXPECT_EQ(r.action, c.action) << c.bytes.substr(0, 40);
    EXPECT_EQ(r.id, c.id) << c.bytes.substr(0, 40);
  }
  EXPECT_EQ(LinkReply(false), "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nNG");
}

TEST(LinkRequest, TheClientsRequestReadsBackAsSent) {
  const std::string request = LinkClientRequest("tick", "pc 7\t", "server", 15882);
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /tick=pc%207%09 HTTP/1.0");
  const LinkRequest parsed = Parse(request);
  EXPECT_EQ(parsed.action, LinkAction::kTick);
  // The parser does not undo the escapes, so an id has to be compared in its encoded form.
  EXPECT_EQ(parsed.id, "pc%207%09");
  EXPECT_EQ(Parse(LinkClientRequest("hello", "\x83\x5e", "h", 1)).id, "\x83\x5e");  // ANSI bytes as they are
}

// The whole body must equal OK: a Content-Length of 2 does not cut OKAY down to a match. Without a
// blank line after it, the OK of a status line does not count.
TEST(LinkRequest, OnlyAnOkBodyIsAnAnswer) {
  const struct {
    std::string reply;
    bool ok;
  } cases[] = {
      {LinkReply(true), true},
      {LinkReply(false), false},
      {"OK", true},
      {"HTTP/1.1 200 OK\nContent-Length: 2\n\nOK", true},
      {"HTTP/1.0 500 Error\r\n\r\nOK", true},  // the body decides, as it always has
      {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOKAY", false},
      {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n", false},
      {"HTTP/1.0 200 OK", false},
      {"OK\r\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkReplySaysOk(c.reply), c.ok) << c.reply;
}
