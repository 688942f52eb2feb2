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
//
// Photos on show come first: the window's thread hands a photo whose cache
// file is missing to the workers (Want) instead of decoding it itself, and
// the next free worker makes it before going on with the walk, also while
// input pauses the walk. Workers that have walked the whole folder stay for
// such photos until Stop.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bookmodel/thumbnail_cache.h"

class CImg;
class CThread;
class DelayedProgress;

class CTnCreator : public ThumbnailMaker {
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
  // Ends the workers (each finishes the photo in hand) and waits for them,
  // behind `progress` when given; the next Resume walks the folder again
  // from its first entry.
  void Stop(DelayedProgress* progress = nullptr);
  // Tells the workers to end after the photo in hand without waiting for
  // them (the program's end: they finish while the book is saved); Stop
  // waits for them later.
  void RequestStop();
  // Takes a photo of the folder (by its full path) to be made before the
  // walk goes on. False when the workers cannot make it: not running, not a
  // photo of the folder, or tried before without a cache file coming of it.
  bool Want(const std::wstring& photo) override;
  // The picture made for a wanted photo, kept for the window's thread (the
  // newest few): it draws it without reading the cache file back.
  CImg* TakeMade(const std::wstring& photo, SIZE* full) override;
  // Photos taken by Want and done since construction (made, found made or
  // failed): a change says the pictures on show may have come.
  long WantedDone() const { return m_nWantedDone.load(); }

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
  // True when the cache file is in place afterwards; `made` and `full` get
  // the picture and the photo's size when it was made now.
  bool CachePhoto(const std::wstring& name, std::unique_ptr<CImg>* made = nullptr, SIZE* full = nullptr);
  bool StopSignalled(DWORD waitMilliseconds) const;
  // Waits for the stop event or a wanted photo; true on stop.
  bool StopOrWanted(DWORD waitMilliseconds) const;
  bool TakeWanted(std::wstring& name);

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

  std::mutex m_wantLock;
  HANDLE m_hWantedEvent;  // manual reset: set while m_wanted holds a photo
  std::deque<std::wstring> m_wanted;  // file names in the folder
  std::set<std::wstring> m_wantedFailed;  // lower case: no cache file came of them
  std::atomic<long> m_nWantedDone{0};
  struct Made {
    std::wstring name;  // lower case
    std::unique_ptr<CImg> picture;
    SIZE full;
  };
  std::deque<Made> m_made;  // under m_wantLock, oldest first
  // Photos a worker is making (lower case, under m_wantLock): a wanted photo
  // the walk has in hand is waited for, never decoded twice.
  std::set<std::wstring> m_inHand;

  std::mutex m_walkLock;
  HANDLE m_hFind = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW m_found = {};
  bool m_bHaveFound = false;  // m_found holds the next entry
};
