// The hover preview's worker: loads the photos of the book under the cursor
// one after the other, one a step (a second), so the main view's timer can
// show whichever picture is current. The thread works on a copy of the
// photo paths taken when the book is set, never on the book itself, so a
// book deleted or a shelf changed meanwhile cannot reach it. Pictures are
// handed over as shared pointers: the view keeps the one it shows alive
// while the preview paints it, whatever the thread does next.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/img.h"
#include "framework/thread.h"

class CBook;

// The largest preview side; photos are decoded scaled to fit it.
constexpr int kPreviewSide = 128;

class CImageCycler {
 public:
  // Loads one photo for the preview; null when it cannot be read.
  using PhotoLoader = std::function<std::unique_ptr<CImg>(const std::wstring& path)>;

  CImageCycler();
  ~CImageCycler();
  CImageCycler(const CImageCycler&) = delete;
  CImageCycler& operator=(const CImageCycler&) = delete;

  // Starts the thread; false when it cannot be made. Stop ends it and waits
  // for it: a load in progress finishes first (photos are decoded scaled,
  // so that is short).
  bool Start();
  void Stop();
  bool IsRunning() const { return thread_ != nullptr; }

  // Cycles the photos of `book` (in book order) from the first; null stops
  // cycling. The current picture is dropped either way.
  void SetBook(CBook* book);
  void SetPhotos(std::vector<std::wstring> paths);
  // The picture loaded last, or null.
  std::shared_ptr<const CImg> Current() const;
  // True while a book is set and the thread has not yet found a readable photo.
  bool Waiting() const;

  // Test seams.
  void SetLoader(PhotoLoader loader) { loader_ = std::move(loader); }
  void SetStepInterval(DWORD milliseconds) { step_ = milliseconds; }

 private:
  DWORD Run();
  // The wait before the next step; INFINITE when there is nothing to load.
  DWORD NextWait() const;

  std::unique_ptr<CThread> thread_;
  HANDLE stop_ = nullptr;  // manual reset
  HANDLE wake_ = nullptr;  // auto reset: the book changed
  mutable CRITICAL_SECTION lock_;
  PhotoLoader loader_;
  DWORD step_ = 1000;
  // Under the lock:
  std::vector<std::wstring> paths_;
  unsigned generation_ = 0;  // raised by every SetPhotos
  size_t index_ = 0;         // the next photo to load
  int failures_ = 0;         // unreadable photos in a row
  std::shared_ptr<const CImg> current_;
  DWORD lastStep_ = 0;
};

// The default loader: the photo fitted into 128 x 128 (never enlarged), JPEG decoded at a
// reduced scale; null for an unreadable or corrupt file.
std::unique_ptr<CImg> LoadPreviewPhoto(const std::wstring& path);
