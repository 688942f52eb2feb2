/*
 * Loads a list of photos in turn on a worker thread and keeps the newest picture for the view to
 * fetch. SetBook reduces a book to its photo paths, and SetPhotos swaps them in under lock_ and
 * wakes the thread. Run then waits as long as NextWait says, loads one photo and publishes it as
 * current_, which Current hands out. generation_ ties a load to the list it came from, so a late
 * result is dropped.
 */
#include "manager/shell/image_cycler.h"

#include "bookmodel/book.h"

namespace {

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  ~Lock() { LeaveCriticalSection(&cs_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

}  // namespace

std::unique_ptr<CImg> LoadPreviewPhoto(const std::wstring& path) {
  auto img = std::make_unique<CImg>();
  // Small photos keep their size; the preview never enlarges.
  SIZE want = {kPreviewSide, kPreviewSide};
  SIZE full = {0, 0};
  if (GetImageSize(path, &full) && full.cx > 0 && full.cy > 0) {
    want = full;
    ScaleToFit(&want, kPreviewSide, kPreviewSide, false);
  }
  if (!img->LoadScaled(path, &want, true, 1, nullptr) || img->IsNull()) return nullptr;
  return img;
}

CImageCycler::CImageCycler() : loader_(LoadPreviewPhoto), lastStep_(GetTickCount()) {
  InitializeCriticalSection(&lock_);
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CImageCycler::~CImageCycler() {
  // The thread uses both events and the lock, so it has to be gone before they are.
  Stop();
  if (stop_) CloseHandle(stop_);
  if (wake_) CloseHandle(wake_);
  DeleteCriticalSection(&lock_);
}

bool CImageCycler::Start() {
  if (thread_) return true;
  if (!stop_ || !wake_) return false;
  ResetEvent(stop_);
  auto thread = std::make_unique<CThread>();
  if (!thread->Create([this] { return Run(); })) return false;
  thread_ = std::move(thread);
  thread_->Resume();
  return true;
}

void CImageCycler::Stop() {
  if (!thread_) return;
  SetEvent(stop_);
  // Joined, never terminated: a thread killed inside the decoder could leave
  // the heap locked for the whole process.
  thread_->Wait(INFINITE);
  thread_.reset();
  ResetEvent(stop_);
}

void CImageCycler::SetBook(CBook* book) {
  std::vector<std::wstring> paths;
  if (book) {
    const int n = book->GetImageCount();
    for (int i = 0; i < n; ++i) {
      std::wstring path;
      if (book->GetImageInfo(i, &path, nullptr, nullptr) && !path.empty()) paths.push_back(std::move(path));
    }
  }
  SetPhotos(std::move(paths));
}

void CImageCycler::SetPhotos(std::vector<std::wstring> paths) {
  {
    Lock lock(lock_);
    paths_ = std::move(paths);
    // A load already under way finds the number changed and throws its picture away.
    ++generation_;
    index_ = 0;
    failures_ = 0;
    current_.reset();
  }
  if (wake_) SetEvent(wake_);
}

std::shared_ptr<const CImg> CImageCycler::Current() const {
  Lock lock(lock_);
  return current_;
}

bool CImageCycler::Waiting() const {
  Lock lock(lock_);
  return !paths_.empty() && !current_ && failures_ < int(paths_.size());
}

DWORD CImageCycler::NextWait() const {
  Lock lock(lock_);
  // Every photo failed in a row: nothing to show, so the thread rests until
  // the book changes instead of retrying.
  if (paths_.empty() || failures_ >= int(paths_.size())) return INFINITE;
  // Until the first picture is there nothing paces the loop: unreadable photos are passed over
  // without a pause.
  if (!current_) return 0;
  // The unsigned difference stays right when the tick count wraps. With a step of 1000 and 300 ms
  // gone, the wait is 700.
  const DWORD since = GetTickCount() - lastStep_;
  return since >= step_ ? 0 : step_ - since;
}

DWORD CImageCycler::Run() {
  // stop_ stands first because the wait reports the lowest signalled index: with both events set,
  // stopping wins.
  const HANDLE events[2] = {stop_, wake_};
  for (;;) {
    const DWORD wait = NextWait();
    const DWORD r = WaitForMultipleObjects(2, events, FALSE, wait);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
    if (r == WAIT_OBJECT_0 + 1) continue;  // the book changed: look again
    std::wstring path;
    unsigned generation = 0;
    {
      Lock lock(lock_);
      if (paths_.empty() || failures_ >= int(paths_.size())) continue;
      if (index_ >= paths_.size()) index_ = 0;
      path = paths_[index_];
      generation = generation_;
    }
    std::unique_ptr<CImg> img;
    // Loading runs without lock_, so Current and SetPhotos need not wait for a slow photo.
    try {
      img = loader_(path);
    } catch (...) {
      img.reset();  // a photo that throws counts as unreadable
    }
    Lock lock(lock_);
    if (generation != generation_) continue;  // another book meanwhile
    // An equal generation means paths_ is still the list checked above, so its size is not zero.
    // With three photos index_ runs 0, 1, 2, 0.
    index_ = (index_ + 1) % paths_.size();
    if (img) {
      failures_ = 0;
      current_ = std::shared_ptr<const CImg>(std::move(img));
      lastStep_ = GetTickCount();
    } else {
      ++failures_;
    }
  }
  return 0;
}
