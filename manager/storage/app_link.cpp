#include "manager/storage/app_link.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/http.h"
#include "foundation/messages.h"
#include "resources/manager_notices_ids.h"

namespace {

std::unique_ptr<CAppSvr> g_server;

std::wstring FromAnsi(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

// Reads up to kLinkReceiveLimit bytes: until the request's header ends, the
// peer stops sending, the limit is reached or the connection stays silent
// longer than the socket's time-out.
std::string Receive(SOCKET s) {
  std::string data;
  char piece[4096];
  while (data.size() < kLinkReceiveLimit) {
    int want = int(std::min(sizeof piece, kLinkReceiveLimit - data.size()));
    int n = recv(s, piece, want, 0);
    if (n <= 0) break;
    data.append(piece, size_t(n));
    if (data.find("\r\n\r\n") != std::string::npos || data.find("\n\n") != std::string::npos) break;
  }
  return data;
}

}  // namespace

CAppSvr::CAppSvr(int port, Clock clock) : m_nPort(port), m_clock(clock ? std::move(clock) : Clock(GetTickCount)) {}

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
  m_accept = std::thread([this] { AcceptLoop(); });
  return 0;
}

void CAppSvr::AcceptLoop() {
  for (;;) {
    SOCKET s = accept(m_listen, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;  // the listening socket was closed
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_bStopping || m_nActive >= kMaxConnections) {
      closesocket(s);
      continue;
    }
    ++m_nActive;
    m_open.insert(s);
    // Each connection's thread gets its own socket; Stop waits for the count.
    std::thread([this, s] { Serve(s); }).detach();
  }
}

void CAppSvr::Serve(SOCKET s) {
  DWORD timeout = m_dwReceiveTimeoutMs;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  try {
    const std::string data = Receive(s);
    const LinkRequest request = ParseLinkRequest(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (request.action != LinkAction::kRefused && request.action != LinkAction::kGet) {
      const std::string reply = LinkReply(Answer(request));
      send(s, reply.data(), int(reply.size()), 0);
      // Bytes past the limit are read and dropped, so that closing does not
      // reset the connection before the reply is read.
      shutdown(s, SD_SEND);
      char rest[4096];
      while (recv(s, rest, sizeof rest, 0) > 0) {
      }
    }
  } catch (...) {
    // A request that cannot be answered ends without a reply.
  }
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_open.erase(s)) closesocket(s);
  if (--m_nActive == 0) m_idle.notify_all();
}

bool CAppSvr::Answer(const LinkRequest& request) {
  std::lock_guard<std::mutex> hold(m_lock);
  const std::wstring id = FromAnsi(request.id);
  auto client = std::find_if(m_clients.begin(), m_clients.end(), [&](const LinkClient& c) { return c.id == id; });
  switch (request.action) {
    case LinkAction::kHello:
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

int StartAppServer() {
  if (g_server) return 0;
  auto server = std::make_unique<CAppSvr>();
  int result = server->Start();
  if (result == 0) g_server = std::move(server);
  return result;
}

void StopAppServer() { g_server.reset(); }

// ---------------------------------------------------------------------------

CAppCli::CAppCli(const std::wstring& id, const std::wstring& host, int port)
    : m_strId(id), m_strHost(host), m_nPort(port), m_hStop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  m_onLost = [] {
    ShowMessageBox(nullptr, LoadResourceString(IDS_LINK_LOST), MB_ICONINFORMATION);
  };
}

CAppCli::~CAppCli() {
  StopTicking();
  if (m_hStop) CloseHandle(m_hStop);
}

bool CAppCli::Post(const wchar_t* what) {
  const std::wstring url =
      L"http://" + m_strHost + L":" + std::to_wstring(m_nPort) + L"/" + what + L"=" + m_strId;
  unsigned char* data = nullptr;
  size_t size = 0;
  const bool ok = PostFormRequest(url, data, size, 5) && data && size == 2 && data[0] == 'O' && data[1] == 'K';
  free(data);
  return ok;
}

bool CAppCli::Hello() { return Post(L"hello"); }

void CAppCli::StartTicking(int64_t value) {
  m_nValue = value;
  if (m_tick.joinable() || !m_hStop) return;
  ResetEvent(m_hStop);
  m_tick = std::thread([this] {
    while (WaitForSingleObject(m_hStop, 0) != WAIT_OBJECT_0) {
      m_state = kTicking;
      if (!Post(L"tick")) {
        m_state = kLost;
        if (m_onLost) m_onLost();
        return;
      }
      m_state = kAnswered;
      if (WaitForSingleObject(m_hStop, 1000) == WAIT_OBJECT_0) return;
    }
  });
}

void CAppCli::StopTicking() {
  if (m_hStop) SetEvent(m_hStop);
  if (m_tick.joinable()) m_tick.join();
  if (m_hStop) ResetEvent(m_hStop);
}

bool CAppCli::SendBye() {
  StopTicking();
  return m_state != kLost && Post(L"bye");
}

bool CAppCli::IsServerUrl(const std::wstring& path) const {
  const std::wstring prefix = L"http://" + m_strHost + L":" + std::to_wstring(m_nPort) + L"/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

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
