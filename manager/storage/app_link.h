// The local link between managers on one network: a server that keeps the
// list of client managers, a client that says hello, ticks once a second and
// says goodbye, and the server mode's watcher. Both ends are process-wide
// objects; everything that uses them does nothing while they are absent.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "manager/storage/portable/link_request.h"

// A WinSock SOCKET, named here without the WinSock header (which would have
// to come before every windows.h of the files that include this one).
using LinkSocket = UINT_PTR;
constexpr uint32_t kLinkAnyAddress = 0;
constexpr uint32_t kLinkLoopback = 0x7F000001;  // 127.0.0.1

struct LinkClient {
  std::wstring id;
  DWORD lastTick = 0;  // tick count of the last tick
  uint32_t ticks = 0;
};

class CAppSvr {
 public:
  using Clock = std::function<DWORD()>;
  static constexpr int kMaxConnections = 16;
  // Clients kept at most: a hello beyond them is answered "NG", so that no
  // host on the network can grow the list without end.
  static constexpr size_t kMaxClients = 256;
  static constexpr DWORD kExpiryMs = 10000;
  using Spawn = std::function<void(std::function<void()>)>;

  explicit CAppSvr(int port = kAppLinkPort, Clock clock = nullptr);
  virtual ~CAppSvr();
  CAppSvr(const CAppSvr&) = delete;
  CAppSvr& operator=(const CAppSvr&) = delete;

  // 0 running, -1 mutex failed, -2 WSAStartup failed, -3 not WinSock 2.2,
  // -4 socket, bind or listen failed.
  int Start();
  // Closes the listening socket and every open connection and waits for
  // their threads.
  void Stop();
  // Drops clients that ticked but not within the last 10000 ms.
  void ExpireClients();

  std::vector<LinkClient> Clients() const;
  int ActiveConnections() const;
  int Port() const { return m_nPort; }
  // How long a connection may stay silent, and how long it may last in all
  // from its accept, however slowly its peer keeps sending (tests shorten them).
  DWORD m_dwReceiveTimeoutMs = 5000;
  DWORD m_dwConnectionLimitMs = 10000;
  // Starts a connection's thread; it may throw (tests make it fail).
  Spawn m_spawn;
  // The address listened on (tests: the loopback only); port 0 takes a free one.
  uint32_t m_bindAddress = kLinkAnyAddress;

 private:
  void AcceptLoop();
  void Serve(LinkSocket s);
  void EndConnection(LinkSocket s);
  bool Answer(const LinkRequest& request);

  int m_nPort;
  Clock m_clock;
  HANDLE m_hMutex = nullptr;
  bool m_bWinsock = false;
  LinkSocket m_listen = ~LinkSocket(0);  // INVALID_SOCKET
  std::thread m_accept;
  std::atomic<bool> m_bStopping{false};

  mutable std::mutex m_lock;  // clients, connections and their count
  std::condition_variable m_idle;
  std::vector<LinkClient> m_clients;
  std::set<LinkSocket> m_open;
  int m_nActive = 0;
};

// The process's server: StartAppServer makes and starts it; the manager's
// exit stops it.
CAppSvr* TheAppServer();
int StartAppServer(int port = kAppLinkPort, uint32_t bindAddress = kLinkAnyAddress, CAppSvr::Clock clock = nullptr);
void StopAppServer();

// Posted once to the client's window when the link is lost; the window shows
// the notice (message 11729) on its own thread.
constexpr UINT WM_APP_LINK_LOST = WM_APP + 110;

class CAppCli {
 public:
  enum State { kNew = 0, kAnswered = 1, kLost = 2, kTicking = 3 };
  static constexpr DWORD kStopWaitMs = 2000;
  // A request's whole time, from the connection to the reply's last byte.
  static constexpr DWORD kRequestMs = 5000;
  // Goodbye's whole time, the tick's stop included.
  static constexpr DWORD kByeLimitMs = 1500;
  // notify: the window told of a lost link (may be null).
  CAppCli(const std::wstring& id, const std::wstring& host, int port = kAppLinkPort, HWND notify = nullptr);
  virtual ~CAppCli();
  CAppCli(const CAppCli&) = delete;
  CAppCli& operator=(const CAppCli&) = delete;

  bool Hello();
  void StartTicking(int64_t value);
  // Stops ticking (a tick under way is cut short) and says goodbye unless
  // the link was lost; within kByeLimitMs.
  bool SendBye();
  bool IsServerUrl(const std::wstring& path) const;
  State GetState() const { return m_shared->state; }

  // What the tick thread shares with the client: a tick under way may
  // outlive the client by its request's time-out.
  struct Shared {
    std::wstring host, id;
    int port = kAppLinkPort;
    std::atomic<State> state{kNew};
    HWND notify = nullptr;
    std::function<void()> onLost;  // tests replace the post to the window
    HANDLE stop = nullptr, done = nullptr;
    ~Shared();
    // "OK" to the request before the deadline; a set `stopping` event ends it.
    bool Post(const char* what, ULONGLONG deadline, HANDLE stopping = nullptr) const;
  };
  // Set before StartTicking.
  void OnLost(std::function<void()> f) { m_shared->onLost = std::move(f); }

 private:
  void StopTicking(DWORD waitMs = kStopWaitMs);

  std::shared_ptr<Shared> m_shared;
  int64_t m_nValue = 0;
  bool m_bTicking = false;
};

// The process's client: StartAppClient says hello and starts ticking;
// StopAppClient says goodbye (the manager's exit).
CAppCli* TheAppClient();
bool StartAppClient(const std::wstring& id, const std::wstring& host, int port = kAppLinkPort, HWND notify = nullptr);
void StopAppClient();
// A path held by the server of the process's client: never opened as a local file.
bool IsAppServerPath(const std::wstring& path);

// The server mode's watcher: wakes once a second until stopped.
class CClientWatch {
 public:
  CClientWatch();
  ~CClientWatch();
  bool Start();
  void Stop();
  bool IsRunning() const { return m_thread.joinable(); }
  std::atomic<int> m_nWakes{0};

 private:
  std::thread m_thread;
  HANDLE m_hStop;
};
