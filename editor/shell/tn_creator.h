// Fills a book folder's thumbnail cache in the background, so that the photo
// list and the book window find the cache files ready instead of decoding
// full photos on the user-interface thread.
//
// Worker threads (one per processor, at most 64) share one walk over the
// book folder: each entry is taken by exactly one worker. For every photo
// without a cache file the photo is decoded scaled to fit 512 x 512 and saved
// as "cache\<name>.jpg" (whole or not at all). The main view's timer drives
// the creator: Resume starts the workers or lets them go on, Pause holds them
// between photos, Stop ends them (before an import, at the end).
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CThread;

class CTnCreator {
 public:
  // A wait on several handles takes at most this many.
  static constexpr int kMaxWorkers = MAXIMUM_WAIT_OBJECTS;

  // `workerCount` is clamped to 1..64. Nothing runs before Start or Resume.
  CTnCreator(const std::wstring& folder, int workerCount);
  // The owner stops the workers first; a creator still running is stopped.
  virtual ~CTnCreator();
  CTnCreator(const CTnCreator&) = delete;
  CTnCreator& operator=(const CTnCreator&) = delete;

  // Starts a fresh walk when not running: creates the cache folder when it
  // is missing (false, and nothing started, when that fails).
  bool Start();
  // Start when not running, then lets the workers go on.
  void Resume();
  // Holds the workers between photos (only while running).
  void Pause();
  // Holds the workers between photos while set, whatever Pause and Resume
  // say meanwhile: the thumbnail browser takes the processors for its
  // opening and its scroll steps.
  void Hold(bool hold) { m_bHeld = hold ? 1 : 0; }
  // Ends the workers (each finishes the photo in hand) and waits for them;
  // the next Resume walks the folder again from its first entry.
  void Stop();

  // Running from Start until Stop, also after the walk has ended.
  bool IsRunning() const { return !m_handles.empty(); }
  bool IsPaused() const { return m_bPaused.load() != 0; }
  // Every worker has found the walk at its end.
  bool IsFinished() const;
  int WorkerCount() const { return m_nWorkers; }
  const std::wstring& Folder() const { return m_strFolder; }
  const std::wstring& CacheFolder() const { return m_strCacheFolder; }
  // Photos decoded since construction (cache files found are not counted);
  // a photo counts once its cache file is in place.
  long PhotosDecoded() const { return m_nDecoded.load(); }
  // Called on a worker thread just before each photo is decoded (tests and
  // benchmarks watch the workers through it). Set it while not running.
  void SetDecodeHook(std::function<void(const std::wstring& photo)> hook) { m_decodeHook = std::move(hook); }

 private:
  struct Entry {
    std::wstring name;
    bool folder = false;
  };
  DWORD Work(int index);
  // The next entry of the shared walk; false at its end.
  bool NextEntry(Entry& entry);
  void CloseWalk();
  bool IsPhoto(const std::wstring& name) const;
  void CachePhoto(const std::wstring& name);
  bool StopSignalled(DWORD waitMilliseconds) const;

  std::wstring m_strFolder;
  std::wstring m_strCacheFolder;
  int m_nWorkers;
  HANDLE m_hStopEvent;  // manual reset
  std::vector<std::unique_ptr<CThread>> m_threads;
  std::vector<HANDLE> m_handles;  // not owned: the thread objects close them
  std::unique_ptr<std::atomic<int>[]> m_finished;
  std::atomic<int> m_bPaused{0};
  std::atomic<int> m_bHeld{0};
  std::atomic<long> m_nDecoded{0};
  std::vector<std::wstring> m_extensions;  // read once per start, before the workers run
  std::function<void(const std::wstring&)> m_decodeHook;

  std::mutex m_walkLock;
  HANDLE m_hFind = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW m_found = {};
  bool m_bHaveFound = false;  // m_found holds the next entry
};
