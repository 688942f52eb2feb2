// The progress window of work that is mostly over in a moment (a program's
// end): nothing shows until the work has run longer than that, then a
// CProgressDlg over the desktop, not cancellable, advanced by steps. Waits
// keep it painted; like CProgressDlg it lets only paint messages through, so
// the caller's thread takes no other message meanwhile.
//
//   DelayedProgress progress(3);
//   progress.WaitAll(workers.data(), DWORD(workers.size()));
//   progress.SetPos(1);
//   Save();
//   progress.SetPos(2);
#pragma once

#include <windows.h>

#include <memory>

class CProgressDlg;

class DelayedProgress {
 public:
  // Long enough that a quick end shows nothing; short enough that a user
  // never waits on a window that seems to hang.
  static constexpr DWORD kMomentMs = 400;

  explicit DelayedProgress(int total, DWORD momentMs = kMomentMs);
  ~DelayedProgress();
  DelayedProgress(const DelayedProgress&) = delete;
  DelayedProgress& operator=(const DelayedProgress&) = delete;

  // `done` of the total steps; the window comes once the moment has passed.
  void SetPos(int done);
  // Waits until every handle (at most MAXIMUM_WAIT_OBJECTS) is signalled,
  // showing the window once the moment has passed and keeping it painted.
  void WaitAll(const HANDLE* handles, DWORD count);
  bool IsShown() const { return dlg_ != nullptr; }

 private:
  // Shows the window when the moment has passed and repaints it.
  void Surface();

  const DWORD start_;
  const DWORD moment_;
  const int total_;
  int done_ = 0;
  std::unique_ptr<CProgressDlg> dlg_;
};
