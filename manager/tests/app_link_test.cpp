// The local link: the server against a raw TCP client on 127.0.0.1, the
// client against the server, expiry on an injected clock, the watcher.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "manager/storage/app_link.h"

namespace {

constexpr char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK";
constexpr char kNg[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nNG";

class AppLink : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    server.m_bindAddress = INADDR_LOOPBACK;
    server.m_dwReceiveTimeoutMs = 400;
    server.m_dwConnectionLimitMs = 3000;
    ASSERT_EQ(server.Start(), 0);
  }
  void TearDown() override {
    server.Stop();
    WSACleanup();
  }
  SOCKET Connect(int port = 0) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(u_short(port ? port : server.Port()));
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    return s;
  }
  // Everything the server answers until it closes the connection.
  static std::string ReadAll(SOCKET s) {
    std::string out;
    char buffer[1024];
    for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, size_t(n));
    return out;
  }
  std::string Ask(const std::string& request, int port = 0) {
    SOCKET s = Connect(port);
    size_t sent = 0;
    while (sent < request.size()) {
      int n = send(s, request.data() + sent, int(request.size() - sent), 0);
      if (n <= 0) break;
      sent += size_t(n);
    }
    shutdown(s, SD_SEND);
    std::string reply = ReadAll(s);
    closesocket(s);
    return reply;
  }
  DWORD now = 50000;
  CAppSvr server{0, [this] { return now; }};
};

TEST_F(AppLink, RequestsAndTheirReplies) {
  EXPECT_EQ(Ask("POST /hello=alpha HTTP/1.1\r\n\r\n"), kOk);
  EXPECT_EQ(Ask("POST /tick=alpha HTTP/1.1\r\n\r\n"), kOk);
  EXPECT_EQ(Ask("POST /tick=nobody HTTP/1.1\r\n\r\n"), kOk);  // unknown id: nothing changes
  ASSERT_EQ(server.Clients().size(), 1u);
  EXPECT_EQ(server.Clients()[0].id, L"alpha");
  EXPECT_EQ(server.Clients()[0].ticks, 1u);
  EXPECT_EQ(server.Clients()[0].lastTick, now);
  EXPECT_EQ(Ask("POST /hello=a..b HTTP/1.1\r\n\r\n"), "");  // refused: closed without a reply
  EXPECT_EQ(Ask("GET /hello=beta HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(Ask("POST /shelf HTTP/1.1\r\n\r\n"), kNg);
  EXPECT_EQ(Ask("POST /hello=" + std::string(kLinkIdLimit + 1, 'x') + " HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(Ask("POST /bye=alpha HTTP/1.1\r\n\r\n"), kOk);
  EXPECT_TRUE(server.Clients().empty());
}

// At most 65535 bytes of a request are read: ".." as the 65535th and 65536th
// bytes is seen, one byte later it is not.
TEST_F(AppLink, OnlyTheFirst65535BytesAreRead) {
  const std::string head = "POST /tick=alpha ";
  for (size_t total : {size_t{65535}, size_t{65536}}) {
    std::string request = head + std::string(total - head.size() - 2, 'a') + "..";
    EXPECT_EQ(Ask(request), total == 65535 ? "" : kOk) << total;
  }
}

TEST_F(AppLink, ASilentConnectionTimesOutAndConnectionsAreCapped) {
  std::vector<SOCKET> silent;
  for (int i = 0; i < CAppSvr::kMaxConnections; ++i) silent.push_back(Connect());
  for (int i = 0; i < 200 && server.ActiveConnections() < CAppSvr::kMaxConnections; ++i) Sleep(10);
  EXPECT_EQ(server.ActiveConnections(), CAppSvr::kMaxConnections);
  // One more is closed at once, without a reply.
  EXPECT_EQ(Ask("POST /hello=late HTTP/1.1\r\n\r\n"), "");
  // The silent ones end after the time-out with no reply.
  for (SOCKET s : silent) {
    EXPECT_EQ(ReadAll(s), "");
    closesocket(s);
  }
  for (int i = 0; i < 200 && server.ActiveConnections() > 0; ++i) Sleep(10);
  EXPECT_EQ(server.ActiveConnections(), 0);
  EXPECT_EQ(Ask("POST /hello=again HTTP/1.1\r\n\r\n"), kOk);
}

TEST_F(AppLink, ClientsThatStopTickingExpire) {
  Ask("POST /hello=quiet HTTP/1.1\r\n\r\n");
  Ask("POST /hello=ticking HTTP/1.1\r\n\r\n");
  Ask("POST /tick=ticking HTTP/1.1\r\n\r\n");
  now += CAppSvr::kExpiryMs;
  server.ExpireClients();
  EXPECT_EQ(server.Clients().size(), 2u);  // exactly 10000 ms: kept
  now += 1;
  server.ExpireClients();
  ASSERT_EQ(server.Clients().size(), 1u);
  EXPECT_EQ(server.Clients()[0].id, L"quiet");  // never ticked: stays
}

TEST_F(AppLink, TheClientSaysHelloTicksAndSaysGoodbye) {
  CAppCli client(L"client7", L"127.0.0.1", server.Port());
  std::atomic<bool> lost{false};
  client.OnLost([&] { lost = true; });
  EXPECT_TRUE(client.IsServerUrl(L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/book"));
  EXPECT_FALSE(client.IsServerUrl(L"http://127.0.0.2:" + std::to_wstring(server.Port()) + L"/book"));
  ASSERT_TRUE(client.Hello());
  client.StartTicking(0);
  for (int i = 0; i < 500 && (server.Clients().empty() || server.Clients()[0].ticks < 2); ++i) Sleep(10);
  ASSERT_EQ(server.Clients().size(), 1u);
  EXPECT_GE(server.Clients()[0].ticks, 2u);
  EXPECT_TRUE(client.SendBye());
  EXPECT_TRUE(server.Clients().empty());
  EXPECT_FALSE(lost);
}

// A peer that keeps sending a byte now and then, never silent for long
// enough to time out, is cut off when the connection's time is up, and its
// request is not answered.
TEST_F(AppLink, ASlowSenderIsCutAtTheConnectionsTimeLimit) {
  SOCKET s = Connect();
  const std::string request = "POST /hello=slow" + std::string(100, 'w');
  size_t sent = 0;
  bool closed = false;
  while (sent < request.size() && !closed) {
    if (send(s, request.data() + sent, 1, 0) != 1) break;
    ++sent;
    // The server's close shows as a readable socket with nothing to read.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait = {0, 200 * 1000};  // well inside the 400 ms of silence allowed
    if (select(0, &readable, nullptr, nullptr, &wait) == 1) {
      char byte;
      closed = recv(s, &byte, 1, 0) <= 0;
    }
  }
  closesocket(s);
  EXPECT_TRUE(closed) << sent << " bytes sent and the connection still open";
  EXPECT_LT(sent, request.size());
  EXPECT_TRUE(server.Clients().empty());
  for (int i = 0; i < 200 && server.ActiveConnections() > 0; ++i) Sleep(10);
  EXPECT_EQ(server.ActiveConnections(), 0);
}

// Every hello adds a record until the list is full; beyond it the reply is
// "NG" and nothing grows. A client saying hello again keeps its one record.
TEST_F(AppLink, TenThousandHellosKeepTheListAtItsCap) {
  constexpr int kHellos = 10000, kSenders = 4;
  // Served on the accept thread: ten thousand threads would only slow the test.
  server.m_spawn = [](std::function<void()> serve) { serve(); };
  std::atomic<int> ok{0}, ng{0}, other{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      for (int i = t; i < kHellos; i += kSenders) {
        const std::string reply = Ask("POST /hello=host" + std::to_string(i) + " HTTP/1.1\r\n\r\n");
        (reply == kOk ? ok : reply == kNg ? ng : other) += 1;
      }
    });
  }
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(ok, int(CAppSvr::kMaxClients));
  EXPECT_EQ(ng, kHellos - int(CAppSvr::kMaxClients));
  EXPECT_EQ(other, 0);
  EXPECT_EQ(server.Clients().size(), CAppSvr::kMaxClients);
  EXPECT_EQ(Ask("POST /hello=host0 HTTP/1.1\r\n\r\n"), kOk);  // known: still one record
  EXPECT_EQ(server.Clients().size(), CAppSvr::kMaxClients);
  // A client that leaves makes room for one more.
  EXPECT_EQ(Ask("POST /bye=host0 HTTP/1.1\r\n\r\n"), kOk);
  EXPECT_EQ(Ask("POST /hello=newcomer HTTP/1.1\r\n\r\n"), kOk);
  EXPECT_EQ(Ask("POST /hello=one-too-many HTTP/1.1\r\n\r\n"), kNg);
}

// A connection whose thread cannot be made is closed without a reply, the
// count stays right and the server goes on serving.
TEST_F(AppLink, AConnectionWithoutAThreadIsRefusedAndTheServerGoesOn) {
  CAppSvr other(0);
  other.m_bindAddress = INADDR_LOOPBACK;
  std::atomic<int> spawns{0};
  other.m_spawn = [&](std::function<void()> f) {
    if (spawns++ == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::thread(std::move(f)).detach();
  };
  ASSERT_EQ(other.Start(), 0);
  EXPECT_EQ(Ask("POST /hello=first HTTP/1.1\r\n\r\n", other.Port()), "");
  EXPECT_EQ(other.ActiveConnections(), 0);
  EXPECT_EQ(Ask("POST /hello=second HTTP/1.1\r\n\r\n", other.Port()), kOk);
  ASSERT_EQ(other.Clients().size(), 1u);
  EXPECT_EQ(other.Clients()[0].id, L"second");
  other.Stop();
}

// The server goes away: the next tick fails, the state becomes 2 and the
// window hears of it once; goodbye then sends nothing.
TEST_F(AppLink, ALostLinkIsToldToTheWindowOnce) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  auto client = std::make_unique<CAppCli>(L"leaving", L"127.0.0.1", server.Port(), window);
  ASSERT_TRUE(client->Hello());
  client->StartTicking(0);
  for (int i = 0; i < 500 && (server.Clients().empty() || server.Clients()[0].ticks < 1); ++i) Sleep(10);
  server.Stop();
  for (int i = 0; i < 1500 && client->GetState() != CAppCli::kLost; ++i) Sleep(10);
  EXPECT_EQ(client->GetState(), CAppCli::kLost);
  Sleep(1500);  // time for more ticks, were the thread still ticking
  int notices = 0;
  for (MSG msg; PeekMessageW(&msg, window, WM_APP_LINK_LOST, WM_APP_LINK_LOST, PM_REMOVE);) ++notices;
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(client->SendBye());
  client.reset();
  DestroyWindow(window);
}

// A server on 127.0.0.1 that reads each request and then answers badly:
// a byte every 300 ms, never silent long enough for a read's time-out, or
// bytes as fast as they go. Each connection ends when the client closes it,
// at the test's end or after 15 s.
class BadServer {
 public:
  enum Kind { kDribble, kFlood };
  explicit BadServer(Kind kind) : kind_(kind) {
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(listen_, 4), 0);
    int length = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] {
      for (int served = 0; served < 8 && !stop_;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listen_, &readable);
        timeval wait = {0, 50 * 1000};
        if (select(0, &readable, nullptr, nullptr, &wait) != 1) continue;
        SOCKET s = accept(listen_, nullptr, nullptr);
        if (s == INVALID_SOCKET) break;
        ++served;
        connections_.emplace_back([this, s] { Serve(s); });
      }
    });
  }
  ~BadServer() {
    stop_ = true;
    accepter_.join();
    for (std::thread& t : connections_) t.join();
    closesocket(listen_);
  }
  int Port() const { return port_; }
  std::atomic<int> bytesSent{0};

 private:
  void Serve(SOCKET s) {
    char request[4096];
    recv(s, request, sizeof request, 0);
    const std::string flood = "HTTP/1.0 200 OK\r\n\r\n" + std::string(4096, 'O');
    const ULONGLONG end = GetTickCount64() + 15000;
    while (!stop_ && GetTickCount64() < end) {
      const bool drip = kind_ == kDribble;
      const int n = send(s, drip ? "O" : flood.data(), drip ? 1 : int(flood.size()), 0);
      if (n <= 0) break;  // the client went away
      bytesSent += n;
      if (drip) Sleep(300);
    }
    closesocket(s);
  }
  Kind kind_;
  SOCKET listen_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread accepter_;
  std::vector<std::thread> connections_;
};

// Goodbye against a server that answers a byte at a time: the tick under
// way and the goodbye itself end at the goodbye's bound (1.5 s, inside the
// two seconds the manager's exit may wait), where the server would hold
// them for 15 s. The check leaves room for a busy machine's delays.
TEST_F(AppLink, GoodbyeEndsAtItsBoundAgainstADribblingServer) {
  BadServer dribbler(BadServer::kDribble);
  auto client = std::make_unique<CAppCli>(L"patient", L"127.0.0.1", dribbler.Port());
  client->StartTicking(0);
  for (int i = 0; i < 300 && dribbler.bytesSent < 3; ++i) Sleep(10);
  ASSERT_GE(dribbler.bytesSent, 3);  // the tick is reading its endless reply
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(client->SendBye());
  EXPECT_LT(GetTickCount64() - start, CAppCli::kByeLimitMs + 2500u);
  EXPECT_NE(client->GetState(), CAppCli::kLost);  // stopped, not lost
}

// A reply far longer than an answer ends the request at once.
TEST_F(AppLink, AnEndlessReplyIsNoAnswer) {
  BadServer flood(BadServer::kFlood);
  CAppCli client(L"flooded", L"127.0.0.1", flood.Port());
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(client.Hello());
  EXPECT_LT(GetTickCount64() - start, 2000u);
}

// A tick that waits on a server that never answers holds a stop for at most
// two seconds, however long the request's own time-out.
TEST_F(AppLink, StoppingWaitsAtMostTwoSecondsForATickUnderWay) {
  SOCKET mute = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(mute, 4), 0);  // connections wait in the backlog, unanswered
  int length = sizeof a;
  getsockname(mute, reinterpret_cast<sockaddr*>(&a), &length);
  auto client = std::make_unique<CAppCli>(L"waiting", L"127.0.0.1", ntohs(a.sin_port));
  client->StartTicking(0);
  for (int i = 0; i < 300 && client->GetState() != CAppCli::kTicking; ++i) Sleep(10);
  Sleep(200);  // the tick's request is on its way
  const ULONGLONG start = GetTickCount64();
  client.reset();
  EXPECT_LT(GetTickCount64() - start, 2000u);
  closesocket(mute);
}

TEST(ClientWatch, WakesUntilStopped) {
  CClientWatch watch;
  ASSERT_TRUE(watch.Start());
  for (int i = 0; i < 300 && watch.m_nWakes == 0; ++i) Sleep(10);
  EXPECT_GE(watch.m_nWakes, 1);
  watch.Stop();
  EXPECT_FALSE(watch.IsRunning());
}

}  // namespace
