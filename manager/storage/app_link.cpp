// WinSock before the windows.h that the header brings.
#include <winsock2.h>

#include "manager/storage/app_link.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include <ws2tcpip.h>

static_assert(std::is_same_v<LinkSocket, SOCKET>);

namespace {

std::unique_ptr<CAppSvr> g_server;
std::unique_ptr<CAppCli> g_client;

std::wstring FromAnsi(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

// One recv that waits at most `silentMs` and never past `deadline`
// (GetTickCount64); 0 when the peer closed, the wait ran out or it failed.
int ReceiveBefore(SOCKET s, char* buffer, int size, ULONGLONG deadline, DWORD silentMs) {
  const ULONGLONG now = GetTickCount64();
  if (now >= deadline) return 0;
  // A time-out of 0 would mean no time-out at all.
  DWORD wait = DWORD(std::max<ULONGLONG>(1, std::min<ULONGLONG>(silentMs, deadline - now)));
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
  const int n = recv(s, buffer, size, 0);
  return n > 0 ? n : 0;
}

// Reads up to kLinkReceiveLimit bytes: until the request's header ends, the
// peer stops sending, the limit is reached, the connection stays silent too
// long or its time is up.
std::string Receive(SOCKET s, ULONGLONG deadline, DWORD silentMs) {
  std::string data;
  char piece[4096];
  while (data.size() < kLinkReceiveLimit) {
    int want = int(std::min(sizeof piece, kLinkReceiveLimit - data.size()));
    int n = ReceiveBefore(s, piece, want, deadline, silentMs);
    if (n == 0) break;
    data.append(piece, size_t(n));
    if (data.find("\r\n\r\n") != std::string::npos || data.find("\n\n") != std::string::npos) break;
  }
  return data;
}

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Waits until the socket can be read or written, in short slices so that a
// set `stop` event ends the wait too. False when the deadline passed, the
// stop came or the wait failed.
bool WaitReady(SOCKET s, bool write, ULONGLONG deadline, HANDLE stop) {
  for (;;) {
    if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return false;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    const ULONGLONG slice = std::min<ULONGLONG>(deadline - now, 50);
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval wait = {0, long(slice * 1000)};
    const int n = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
    if (n == SOCKET_ERROR || FD_ISSET(s, &failed)) return false;
    if (n > 0) return true;
  }
}

// One request to the link's server and its whole reply (until the server
// closes the connection): at most kLinkReplyLimit bytes and never past the
// deadline, however slowly the server sends. Ends early when `stop` is set.
bool Exchange(const std::wstring& host, int port, const std::string& request, ULONGLONG deadline, HANDLE stop,
              std::string& reply) {
  ADDRINFOW hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(host.c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0 || !found) return false;
  SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  bool ok = false;
  u_long nonBlocking = 1;
  if (s != INVALID_SOCKET && ioctlsocket(s, FIONBIO, &nonBlocking) == 0 &&
      (connect(s, found->ai_addr, int(found->ai_addrlen)) == 0 || WSAGetLastError() == WSAEWOULDBLOCK)) {
    ok = true;
    for (size_t sent = 0; ok && sent < request.size();) {
      ok = WaitReady(s, true, deadline, stop);
      const int n = ok ? send(s, request.data() + sent, int(request.size() - sent), 0) : 0;
      if (n > 0) sent += size_t(n);
      else if (ok && WSAGetLastError() != WSAEWOULDBLOCK) ok = false;
    }
    char piece[512];
    while (ok) {
      ok = WaitReady(s, false, deadline, stop);
      const int n = ok ? recv(s, piece, sizeof piece, 0) : 0;
      if (n == 0) break;  // the server closed: the reply is whole
      if (n > 0) reply.append(piece, size_t(n));
      else if (WSAGetLastError() != WSAEWOULDBLOCK) ok = false;
      if (reply.size() > kLinkReplyLimit) ok = false;
    }
  }
  if (s != INVALID_SOCKET) closesocket(s);
  FreeAddrInfoW(found);
  return ok;
}

}  // namespace

CAppSvr::CAppSvr(int port, Clock clock)
    : m_spawn([](std::function<void()> f) { std::thread(std::move(f)).detach(); }),
      m_nPort(port),
      m_clock(clock ? std::move(clock) : Clock(GetTickCount)) {}

CAppSvr::~CAppSvr() { Stop(); }

int CAppSvr::Start() {
  m_hMutex = CreateMutexW(nullptr, FALSE, (L"Q7AplSvr" + std::to_wstring(m_nPort)).c_str());
  if (!m_hMutex) return -1;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return -2;
  m_bWinsock = true;
  if (wsa.wVersion != MAKEWORD(2, 2)) {
    Stop();
    return -3;
  }
  m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(m_bindAddress);
  address.sin_port = htons(u_short(m_nPort));
  if (m_listen == INVALID_SOCKET || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listen, SOMAXCONN) != 0) {
    Stop();
    return -4;
  }
  int length = sizeof address;
  if (m_nPort == 0 && getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    m_nPort = ntohs(address.sin_port);
  m_bStopping = false;
  try {
    m_accept = std::thread([this] {
      try {
        AcceptLoop();
      } catch (...) {
        // The server stops taking connections; Stop still ends the rest.
      }
    });
  } catch (...) {
    Stop();
    return -4;
  }
  return 0;
}

void CAppSvr::AcceptLoop() {
  for (;;) {
    SOCKET s = accept(m_listen, nullptr, nullptr);
    if (s == INVALID_SOCKET) {
      if (m_bStopping) return;  // the listening socket was closed
      Sleep(50);                // out of sockets or memory for a moment
      continue;
    }
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_bStopping || m_nActive >= kMaxConnections) {
        closesocket(s);
        continue;
      }
      ++m_nActive;
      m_open.insert(s);
    }
    // Each connection's thread gets its own socket; Stop waits for the count.
    // A thread that cannot be made refuses its connection.
    try {
      m_spawn([this, s] { Serve(s); });
    } catch (...) {
      EndConnection(s);
    }
  }
}

void CAppSvr::EndConnection(SOCKET s) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_open.erase(s)) closesocket(s);
  if (--m_nActive == 0) m_idle.notify_all();
}

void CAppSvr::Serve(SOCKET s) {
  const ULONGLONG deadline = GetTickCount64() + m_dwConnectionLimitMs;
  try {
    const std::string data = Receive(s, deadline, m_dwReceiveTimeoutMs);
    const LinkRequest request = ParseLinkRequest(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (request.action != LinkAction::kRefused && request.action != LinkAction::kGet && GetTickCount64() < deadline) {
      const std::string reply = LinkReply(Answer(request));
      send(s, reply.data(), int(reply.size()), 0);
      // Bytes past the limit are read and dropped, so that closing does not
      // reset the connection before the reply is read.
      shutdown(s, SD_SEND);
      char rest[4096];
      while (ReceiveBefore(s, rest, sizeof rest, deadline, m_dwReceiveTimeoutMs) > 0) {
      }
    }
  } catch (...) {
    // A request that cannot be answered ends without a reply.
  }
  EndConnection(s);
}

bool CAppSvr::Answer(const LinkRequest& request) {
  std::lock_guard<std::mutex> hold(m_lock);
  const std::wstring id = FromAnsi(request.id);
  auto client = std::find_if(m_clients.begin(), m_clients.end(), [&](const LinkClient& c) { return c.id == id; });
  switch (request.action) {
    case LinkAction::kHello:
      // A client saying hello again keeps its one record.
      if (client != m_clients.end()) return true;
      if (m_clients.size() >= kMaxClients) return false;
      m_clients.push_back({id, 0, 0});
      return true;
    case LinkAction::kBye:
      if (client != m_clients.end()) m_clients.erase(client);
      return true;
    case LinkAction::kTick:
      if (client != m_clients.end()) {
        client->lastTick = m_clock();
        ++client->ticks;
      }
      return true;
    default:
      return false;
  }
}

void CAppSvr::Stop() {
  m_bStopping = true;
  if (m_listen != INVALID_SOCKET) closesocket(m_listen);
  m_listen = INVALID_SOCKET;
  if (m_accept.joinable()) m_accept.join();
  {
    std::unique_lock<std::mutex> hold(m_lock);
    // Closing a connection's socket ends its wait at once.
    for (SOCKET s : m_open) closesocket(s);
    m_open.clear();
    m_idle.wait(hold, [this] { return m_nActive == 0; });
  }
  if (m_bWinsock) WSACleanup();
  m_bWinsock = false;
  if (m_hMutex) CloseHandle(m_hMutex);
  m_hMutex = nullptr;
}

void CAppSvr::ExpireClients() {
  std::lock_guard<std::mutex> hold(m_lock);
  const DWORD now = m_clock();
  std::erase_if(m_clients, [now](const LinkClient& c) { return c.ticks > 0 && now - c.lastTick > kExpiryMs; });
}

std::vector<LinkClient> CAppSvr::Clients() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_clients;
}

int CAppSvr::ActiveConnections() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_nActive;
}

CAppSvr* TheAppServer() { return g_server.get(); }

int StartAppServer(int port, uint32_t bindAddress, CAppSvr::Clock clock) {
  if (g_server) return 0;
  auto server = std::make_unique<CAppSvr>(port, std::move(clock));
  server->m_bindAddress = bindAddress;
  int result = server->Start();
  if (result == 0) g_server = std::move(server);
  return result;
}

void StopAppServer() { g_server.reset(); }

// ---------------------------------------------------------------------------

CAppCli::Shared::~Shared() {
  for (HANDLE h : {stop, done})
    if (h) CloseHandle(h);
}

bool CAppCli::Shared::Post(const char* what, ULONGLONG deadline, HANDLE stopping) const {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  std::string reply;
  const bool ok = Exchange(host, port, LinkClientRequest(what, ToAnsi(id), ToAnsi(host), port), deadline, stopping, reply) &&
                  LinkReplySaysOk(reply);
  WSACleanup();
  return ok;
}

CAppCli::CAppCli(const std::wstring& id, const std::wstring& host, int port, HWND notify)
    : m_shared(std::make_shared<Shared>()) {
  m_shared->id = id;
  m_shared->host = host;
  m_shared->port = port;
  m_shared->notify = notify;
  m_shared->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_shared->done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

CAppCli::~CAppCli() { StopTicking(); }

bool CAppCli::Hello() { return m_shared->Post("hello", GetTickCount64() + kRequestMs); }

void CAppCli::StartTicking(int64_t value) {
  m_nValue = value;
  // Ticking starts once in a client's life: a tick that outlived a stop
  // must not see its stop event reset.
  if (m_bTicking || !m_shared->stop || !m_shared->done || GetState() != kNew) return;
  ResetEvent(m_shared->done);
  std::shared_ptr<Shared> shared = m_shared;
  try {
    std::thread([shared] {
      try {
        while (WaitForSingleObject(shared->stop, 0) != WAIT_OBJECT_0) {
          shared->state = kTicking;
          if (!shared->Post("tick", GetTickCount64() + kRequestMs, shared->stop)) {
            // A tick cut short by the stop is no lost link: goodbye follows.
            if (WaitForSingleObject(shared->stop, 0) == WAIT_OBJECT_0) break;
            shared->state = kLost;
            // Told once. The window shows the notice: this thread never
            // waits for a user.
            if (shared->onLost) shared->onLost();
            else if (shared->notify) PostMessageW(shared->notify, WM_APP_LINK_LOST, 0, 0);
            break;
          }
          shared->state = kAnswered;
          if (WaitForSingleObject(shared->stop, 1000) == WAIT_OBJECT_0) break;
        }
      } catch (...) {
      }
      SetEvent(shared->done);
    }).detach();
    m_bTicking = true;
  } catch (...) {
    SetEvent(m_shared->done);  // no thread: the client does not tick
  }
}

void CAppCli::StopTicking(DWORD waitMs) {
  if (!m_bTicking) return;
  SetEvent(m_shared->stop);
  // The stop ends a tick under way within a moment; the wait is a bound.
  WaitForSingleObject(m_shared->done, waitMs);
  m_bTicking = false;
}

bool CAppCli::SendBye() {
  // The manager's exit waits for this: the whole goodbye has a bound.
  const ULONGLONG deadline = GetTickCount64() + kByeLimitMs;
  StopTicking(kByeLimitMs);
  return GetState() != kLost && m_shared->Post("bye", deadline);
}

bool CAppCli::IsServerUrl(const std::wstring& path) const {
  const std::wstring prefix = L"http://" + m_shared->host + L":" + std::to_wstring(m_shared->port) + L"/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

CAppCli* TheAppClient() { return g_client.get(); }

bool StartAppClient(const std::wstring& id, const std::wstring& host, int port, HWND notify) {
  if (g_client) return true;
  auto client = std::make_unique<CAppCli>(id, host, port, notify);
  if (!client->Hello()) return false;
  client->StartTicking(0);
  g_client = std::move(client);
  return true;
}

void StopAppClient() {
  if (!g_client) return;
  g_client->SendBye();
  g_client.reset();
}

bool IsAppServerPath(const std::wstring& path) { return g_client && g_client->IsServerUrl(path); }

// ---------------------------------------------------------------------------

CClientWatch::CClientWatch() : m_hStop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CClientWatch::~CClientWatch() {
  Stop();
  if (m_hStop) CloseHandle(m_hStop);
}

bool CClientWatch::Start() {
  if (m_thread.joinable()) return true;
  if (!m_hStop) return false;
  ResetEvent(m_hStop);
  m_thread = std::thread([this] {
    // The clients the server knows would be compared with the known ones
    // here; nothing keeps such a list yet.
    while (WaitForSingleObject(m_hStop, 1000) == WAIT_TIMEOUT) ++m_nWakes;
  });
  return true;
}

void CClientWatch::Stop() {
  if (m_hStop) SetEvent(m_hStop);
  if (m_thread.joinable()) m_thread.join();
  if (m_hStop) ResetEvent(m_hStop);
}
