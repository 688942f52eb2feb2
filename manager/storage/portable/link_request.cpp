/*
 * Holds both ends of a small HTTP-like exchange. For the server it turns received bytes into an
 * action with an id and builds the two-byte answer; for the client it builds the POST line and
 * judges what came back. Parsing starts from a refused request and fills in the result only after
 * the checks, so an early return means refusal, GET excepted.
 */
#include "manager/storage/portable/link_request.h"

#include <cstring>

namespace {

bool IsDelimiter(char c) { return c == ' ' || c == '\n'; }

// The next token after `at`, as strtok with blank and line feed takes it.
std::string NextToken(const std::string& text, size_t& at) {
  while (at < text.size() && IsDelimiter(text[at])) ++at;
  size_t start = at;
  while (at < text.size() && !IsDelimiter(text[at])) ++at;
  return text.substr(start, at - start);
}

bool TakePrefix(const std::string& path, const char* prefix, std::string& rest) {
  const size_t n = strlen(prefix);
  // A path shorter than the prefix compares unequal, so no length test is needed first.
  if (path.compare(0, n, prefix) != 0) return false;
  rest = path.substr(n);
  return true;
}

}  // namespace

LinkRequest ParseLinkRequest(const uint8_t* data, size_t size) {
  LinkRequest request;
  if (!data) return request;
  // The search is bounded by size: without a NUL the whole buffer is the text.
  const void* nul = memchr(data, 0, size);
  const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - data) : size;
  const std::string text(reinterpret_cast<const char*>(data), length);
  // Looks through the whole text before any token is taken, so two dots in a header line or a body
  // refuse the request too.
  if (text.find("..") != std::string::npos) return request;
  size_t at = 0;
  const std::string method = NextToken(text, at);
  if (method == "GET") {
    request.action = LinkAction::kGet;
    return request;
  }
  if (method != "POST") return request;
  const std::string target = NextToken(text, at);
  // The empty test must come first: size() - 1 on an empty target would wrap to a huge number. The
  // limit leaves out the first character, which is dropped below.
  if (target.empty() || target.size() - 1 > kLinkPathLimit) return request;
  const std::string path = target.substr(1);  // without the leading "/"
  std::string id;
  LinkAction action = LinkAction::kOther;
  if (TakePrefix(path, "hello=", id)) action = LinkAction::kHello;
  else if (TakePrefix(path, "tick=", id)) action = LinkAction::kTick;
  else if (TakePrefix(path, "bye=", id)) action = LinkAction::kBye;
  // The id is measured as sent, so a blank that arrives as %20 counts as three characters.
  if (action != LinkAction::kOther && id.size() > kLinkIdLimit) return request;
  request.action = action;
  request.id = id;
  return request;
}

std::string LinkReply(bool ok) { return std::string("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n") + (ok ? "OK" : "NG"); }

std::string LinkClientRequest(const std::string& what, const std::string& id, const std::string& host, int port) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string path = "/" + what + "=";
  for (char c : id) {
    // Where char is signed, a byte such as 0xE3 would be negative and pass the test for control
    // characters; unsigned, it goes out unchanged. A line feed, 0x0A, becomes %0A.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) {
      path += '%';
      path += kHex[b >> 4];
      path += kHex[b & 15];
    } else {
      path += c;
    }
  }
  return "POST " + path + " HTTP/1.0\r\nHost: " + host + ":" + std::to_string(port) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n\r\n";
}

bool LinkReplySaysOk(const std::string& reply) {
  if (reply.compare(0, 5, "HTTP/") != 0) return reply == "OK";
  size_t end = reply.find("\r\n\r\n");
  // Compares everything after the blank line, so even one byte following "OK" makes the answer
  // false.
  if (end != std::string::npos) return reply.compare(end + 4, std::string::npos, "OK") == 0;
  end = reply.find("\n\n");
  return end != std::string::npos && reply.compare(end + 2, std::string::npos, "OK") == 0;
}
