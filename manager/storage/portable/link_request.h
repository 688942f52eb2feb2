// The local link's requests: what a connection to the server asks, read from
// the bytes it sent, and the reply bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kAppLinkPort = 15882;
constexpr size_t kLinkReceiveLimit = 65535;  // bytes read of one request
constexpr size_t kLinkPathLimit = 1023;      // characters of the request path
constexpr size_t kLinkIdLimit = 255;         // a client id; its record field holds 256 with the end

enum class LinkAction {
  kRefused,  // not a request the server takes: no reply
  kGet,      // a GET: no reply either
  kHello,
  kTick,
  kBye,
  kOther,    // another POST path: "NG"
};

struct LinkRequest {
  LinkAction action = LinkAction::kRefused;
  std::string id;  // hello, tick and bye: the client id as sent
};

// The request is the text before the first NUL. Refused: ".." anywhere, a
// first token (blank and line feed delimit) other than GET or POST, a POST
// without a path, a path longer than kLinkPathLimit or an id longer than
// kLinkIdLimit.
LinkRequest ParseLinkRequest(const uint8_t* data, size_t size);

// "HTTP/1.0 200 OK", the length, then "OK" or "NG".
std::string LinkReply(bool ok);

// The client's side. A reply is at most this long; a longer one is no answer.
constexpr size_t kLinkReplyLimit = 1024;

// The client's request for `what` ("hello", "tick", "bye") with its id in
// the thread's ANSI code page, as the server reads it. Bytes that would end
// the request's first line (blanks and control characters) go as %XX.
std::string LinkClientRequest(const std::string& what, const std::string& id, const std::string& host, int port);

// True when the reply's body is "OK": after the header when it begins with
// a status line, else the whole reply (a server that sends the two bytes
// alone).
bool LinkReplySaysOk(const std::string& reply);
