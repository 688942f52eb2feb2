// The local link: the server against a raw TCP client on 127.0.0.1, the
// client against the server, expiry on an injected clock, the watcher.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <atomic>
#include <string>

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
    ASSERT_EQ(server.Start(), 0);
  }
  void TearDown() override {
    server.Stop();
    WSACleanup();
  }
  SOCKET Connect() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(u_short(server.Port()));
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
  std::string Ask(const std::string& request) {
    SOCKET s = Connect();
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
  client.m_onLost = [&] { lost = true; };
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

TEST(ClientWatch, WakesUntilStopped) {
  CClientWatch watch;
  ASSERT_TRUE(watch.Start());
  for (int i = 0; i < 300 && watch.m_nWakes == 0; ++i) Sleep(10);
  EXPECT_GE(watch.m_nWakes, 1);
  watch.Stop();
  EXPECT_FALSE(watch.IsRunning());
}

}  // namespace
