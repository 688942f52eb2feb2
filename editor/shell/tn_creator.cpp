#include "editor/shell/tn_creator.h"

#include <algorithm>

#include "bookmodel/thumbnail_cache.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/ui/delayed_progress.h"
#include "framework/thread.h"
#include "framework/trace.h"

namespace {

constexpr DWORD kPausedStepMs = 50;
// After every entry a worker yields this long, so that the user-interface
// thread keeps its share of the processors.
constexpr DWORD kYieldMs = 10;
// Pictures of wanted photos kept for the window's thread: a screen's worth.
constexpr size_t kMadeKept = 32;

std::wstring LowerName(const std::wstring& path) {
  std::wstring name;
  GetPathFileName(path, name);
  CharLowerBuffW(name.data(), DWORD(name.size()));
  return name;
}

}  // namespace

CTnCreator::CTnCreator(const std::wstring& folder, int workerCount)
    : m_strFolder(folder),
      m_strCacheFolder(JoinPath(folder, L"cache")),
      m_nWorkers(std::clamp(workerCount, 1, kMaxWorkers)),
      m_hStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_finished(new std::atomic<int>[size_t(m_nWorkers)]),
      m_hWantedEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  for (int i = 0; i < m_nWorkers; ++i) m_finished[i] = 0;
}

CTnCreator::~CTnCreator() {
  Stop();
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
  if (m_hWantedEvent) CloseHandle(m_hWantedEvent);
}

bool CTnCreator::Start() {
  if (IsRunning()) return true;
  if (!m_hStopEvent || !m_hWantedEvent) return false;
  if (PathExists(m_strCacheFolder) != kPathFolder) {
    std::lock_guard<std::mutex> hold(ThumbnailCacheLock());
    if (!CreateDirectoryW(m_strCacheFolder.c_str(), nullptr) && PathExists(m_strCacheFolder) != kPathFolder)
      return false;
  }
  m_extensions.clear();
  GetImageExtensions(m_extensions);
  {
    std::lock_guard<std::mutex> hold(m_walkLock);
    CloseWalk();
    m_hFind = FindFirstFileW(JoinPath(m_strFolder, L"*.*").c_str(), &m_found);
    m_bHaveFound = m_hFind != INVALID_HANDLE_VALUE;
  }
  for (int i = 0; i < m_nWorkers; ++i) {
    m_finished[i] = 0;
    auto thread = std::make_unique<CThread>();
    if (!thread->Create([this, i] { return Work(i); })) break;
    m_handles.push_back(thread->handle());
    m_threads.push_back(std::move(thread));
  }
  if (m_threads.empty()) {
    std::lock_guard<std::mutex> hold(m_walkLock);
    CloseWalk();
    return false;
  }
  for (auto& thread : m_threads) thread->Resume();
  return true;
}

void CTnCreator::Resume() {
  if (!IsRunning() && !Start()) return;
  m_bPaused = 0;
}

void CTnCreator::Pause() {
  if (IsRunning()) m_bPaused = 1;
}

void CTnCreator::Stop(DelayedProgress* progress) {
  if (!IsRunning()) return;
  SetEvent(m_hStopEvent);
  if (progress)
    progress->WaitAll(m_handles.data(), DWORD(m_handles.size()));
  else
    WaitForMultipleObjects(DWORD(m_handles.size()), m_handles.data(), TRUE, INFINITE);
  m_handles.clear();
  m_threads.clear();
  for (int i = 0; i < m_nWorkers; ++i) m_finished[i] = 0;
  {
    std::lock_guard<std::mutex> hold(m_walkLock);
    CloseWalk();
  }
  m_bPaused = 0;
  ResetEvent(m_hStopEvent);
}

void CTnCreator::RequestStop() {
  if (IsRunning()) SetEvent(m_hStopEvent);
}

bool CTnCreator::IsFinished() const {
  if (!IsRunning()) return false;
  for (size_t i = 0; i < m_threads.size(); ++i)
    if (!m_finished[i]) return false;
  return true;
}

bool CTnCreator::StopSignalled(DWORD waitMilliseconds) const {
  return WaitForSingleObject(m_hStopEvent, waitMilliseconds) == WAIT_OBJECT_0;
}

bool CTnCreator::StopOrWanted(DWORD waitMilliseconds) const {
  const HANDLE events[2] = {m_hStopEvent, m_hWantedEvent};
  return WaitForMultipleObjects(2, events, FALSE, waitMilliseconds) == WAIT_OBJECT_0;
}

bool CTnCreator::Want(const std::wstring& photo) {
  std::wstring folder, name;
  GetPathFolder(photo, folder);
  GetPathFileName(photo, name);
  // Not running (before an import, which stops them): the caller decodes.
  if (!IsRunning() || name.empty() || _wcsicmp(folder.c_str(), m_strFolder.c_str()) != 0 || !IsPhoto(name))
    return false;
  std::wstring lower = name;
  CharLowerBuffW(lower.data(), DWORD(lower.size()));
  std::lock_guard<std::mutex> hold(m_wantLock);
  if (m_wantedFailed.count(lower)) return false;
  if (std::none_of(m_wanted.begin(), m_wanted.end(),
                   [&](const std::wstring& queued) { return _wcsicmp(queued.c_str(), name.c_str()) == 0; }))
    m_wanted.push_back(name);
  SetEvent(m_hWantedEvent);
  return true;
}

CImg* CTnCreator::TakeMade(const std::wstring& photo, SIZE* full) {
  std::wstring folder;
  GetPathFolder(photo, folder);
  if (_wcsicmp(folder.c_str(), m_strFolder.c_str()) != 0) return nullptr;
  const std::wstring name = LowerName(photo);
  std::lock_guard<std::mutex> hold(m_wantLock);
  for (auto it = m_made.begin(); it != m_made.end(); ++it) {
    if (it->name != name) continue;
    if (full) *full = it->full;
    CImg* picture = it->picture.release();
    m_made.erase(it);
    return picture;
  }
  return nullptr;
}

bool CTnCreator::TakeWanted(std::wstring& name) {
  std::lock_guard<std::mutex> hold(m_wantLock);
  if (m_wanted.empty()) return false;
  name = std::move(m_wanted.front());
  m_wanted.pop_front();
  if (m_wanted.empty()) ResetEvent(m_hWantedEvent);
  return true;
}

DWORD CTnCreator::Work(int index) {
  // Below the window's thread: with a worker on every core, the user's
  // input and paints still come first.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  if (StopSignalled(0)) return 0;
  for (;;) {
    if (m_bHeld) {
      if (StopSignalled(kPausedStepMs)) return 0;
      continue;
    }
    // A photo on show first, also while input pauses the walk: the window's
    // thread would decode it otherwise.
    std::wstring wanted;
    if (TakeWanted(wanted)) {
      std::unique_ptr<CImg> made;
      SIZE full = {0, 0};
      const bool cached = CachePhoto(wanted, &made, &full);
      {
        CharLowerBuffW(wanted.data(), DWORD(wanted.size()));
        std::lock_guard<std::mutex> hold(m_wantLock);
        if (!cached) {
          m_wantedFailed.insert(wanted);
        } else if (made) {
          m_made.push_back({wanted, std::move(made), full});
          if (m_made.size() > kMadeKept) m_made.pop_front();
        }
      }
      // Counted once the picture is kept: whoever sees the count finds it.
      ++m_nWantedDone;
      if (StopSignalled(0)) return 0;
      continue;
    }
    if (m_bPaused || m_finished[index]) {
      if (StopOrWanted(m_finished[index] ? INFINITE : kPausedStepMs)) return 0;
      continue;
    }
    Entry entry;
    if (!NextEntry(entry)) {
      m_finished[index] = 1;
      continue;
    }
    if (!entry.folder && IsPhoto(entry.name)) CachePhoto(entry.name);
    if (StopSignalled(kYieldMs)) return 0;
  }
}

bool CTnCreator::NextEntry(Entry& entry) {
  std::lock_guard<std::mutex> hold(m_walkLock);
  if (!m_bHaveFound) return false;
  entry.name = m_found.cFileName;
  entry.folder = (m_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  m_bHaveFound = FindNextFileW(m_hFind, &m_found) != FALSE;
  return true;
}

void CTnCreator::CloseWalk() {
  if (m_hFind != INVALID_HANDLE_VALUE) FindClose(m_hFind);
  m_hFind = INVALID_HANDLE_VALUE;
  m_bHaveFound = false;
}

bool CTnCreator::IsPhoto(const std::wstring& name) const {
  std::wstring ext;
  GetPathExt(name, ext);
  if (ext.empty()) return false;
  return std::any_of(m_extensions.begin(), m_extensions.end(),
                     [&](const std::wstring& known) { return _wcsicmp(known.c_str(), ext.c_str()) == 0; });
}

bool CTnCreator::CachePhoto(const std::wstring& name, std::unique_ptr<CImg>* made, SIZE* fullSize) {
  std::wstring cacheName = name;
  ReplacePathExt(L".jpg", cacheName);
  // The blank placeholder shows as a plain white square and never has a
  // cache file (the frames' loader would take one for the photo).
  if (_wcsicmp(cacheName.c_str(), L"null.jpg") == 0) return false;
  const std::wstring cacheFile = JoinPath(m_strCacheFolder, cacheName);
  const std::wstring lower = LowerName(name);
  {
    std::unique_lock<std::mutex> hold(m_wantLock);
    while (m_inHand.count(lower)) {
      hold.unlock();
      if (StopSignalled(5)) return false;
      hold.lock();
    }
    m_inHand.insert(lower);
  }
  struct Release {
    CTnCreator& self;
    const std::wstring& name;
    ~Release() {
      std::lock_guard<std::mutex> hold(self.m_wantLock);
      self.m_inHand.erase(name);
    }
  } release{*this, lower};
  if (PathExists(cacheFile) != kPathMissing) return true;
  const std::wstring photo = JoinPath(m_strFolder, name);
  const TraceStep step(made ? "workers: wanted photo made" : "workers: photo made");
  if (m_decodeHook) m_decodeHook(photo);
  auto picture = std::make_unique<CImg>();
  // The box fitted to the photo's shape first: the decoder then reduces as
  // far as that size allows (a 3:2 photo of 6000 x 4000 by 8, not by 4).
  SIZE want = {kThumbnailSide, kThumbnailSide}, full = {0, 0};
  if (GetImageSize(photo, &full) && full.cx > 0 && full.cy > 0) {
    want = full;
    ScaleToFit(&want, kThumbnailSide, kThumbnailSide, true);
  }
  const bool loaded = picture->LoadScaled(photo, &want, true, 0, nullptr);
  // A photo that does not load is left to the frames' loader, which shows
  // a white square for it.
  const bool saved =
      loaded && picture->GetWidth() > 0 && picture->GetHeight() > 0 && SaveThumbnailCacheFile(*picture, cacheFile);
  if (saved && made) {
    *made = std::move(picture);
    if (fullSize) *fullSize = full;
  }
  // Counted once its file is in place: whoever sees the count finds the file.
  ++m_nDecoded;
  return saved;
}
