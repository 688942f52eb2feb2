// The local link between managers on one network: a server that keeps the
// list of client managers, a client that says hello, ticks once a second and
// says goodbye, and the server mode's watcher. No program starts them yet;
// everything that uses them does nothing while they are absent.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "manager/storage/portable/link_request.h"

struct LinkClient {
  std::wstring id;
  DWORD lastTick = 0;  // tick count of the last tick
  uint32_t ticks = 0;
};

class CAppSvr {
 public:
  using Clock = std::function<DWORD()>;
  static constexpr int kMaxConnections = 16;
  static constexpr DWORD kExpiryMs = 10000;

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
  // How long a connection may stay silent (tests shorten it).
  DWORD m_dwReceiveTimeoutMs = 5000;
  // The address listened on (tests: the loopback only); port 0 takes a free one.
  uint32_t m_bindAddress = INADDR_ANY;

 private:
  void AcceptLoop();
  void Serve(SOCKET s);
  bool Answer(const LinkRequest& request);

  int m_nPort;
  Clock m_clock;
  HANDLE m_hMutex = nullptr;
  bool m_bWinsock = false;
  SOCKET m_listen = INVALID_SOCKET;
  std::thread m_accept;
  std::atomic<bool> m_bStopping{false};

  mutable std::mutex m_lock;  // clients, connections and their count
  std::condition_variable m_idle;
  std::vector<LinkClient> m_clients;
  std::set<SOCKET> m_open;
  int m_nActive = 0;
};

// The process's server: StartAppServer makes and starts it; the manager's
// exit stops it.
CAppSvr* TheAppServer();
int StartAppServer();
void StopAppServer();

class CAppCli {
 public:
  enum State { kNew = 0, kAnswered = 1, kLost = 2, kTicking = 3 };
  CAppCli(const std::wstring& id, const std::wstring& host, int port = kAppLinkPort);
  virtual ~CAppCli();
  CAppCli(const CAppCli&) = delete;
  CAppCli& operator=(const CAppCli&) = delete;

  bool Hello();
  void StartTicking(int64_t value);
  bool SendBye();
  bool IsServerUrl(const std::wstring& path) const;
  State GetState() const { return m_state; }
  // What a lost link does (by default message 11729); tests replace it.
  std::function<void()> m_onLost;

 private:
  bool Post(const wchar_t* what);
  void StopTicking();

  std::wstring m_strId, m_strHost;
  int m_nPort;
  std::atomic<State> m_state{kNew};
  int64_t m_nValue = 0;
  std::thread m_tick;
  HANDLE m_hStop;
};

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
