#include "foundation/ui/delayed_progress.h"

#include <algorithm>

#include "foundation/ui/progress_dlg.h"
#include "framework/system.h"

namespace {
// How long a wait goes between two looks at the window.
constexpr DWORD kWaitSliceMs = 50;
}  // namespace

DelayedProgress::DelayedProgress(int total, DWORD momentMs)
    : start_(GetTickCount()), moment_(momentMs), total_(std::max(total, 1)) {}

DelayedProgress::~DelayedProgress() = default;

void DelayedProgress::Surface() {
  if (!dlg_ && GetTickCount() - start_ >= moment_) {
    // Over the desktop: the window it would stand over may be going away.
    dlg_ = std::make_unique<CProgressDlg>(GetDesktopWindow(), total_, false);
    dlg_->SetPos(done_);
  }
  if (dlg_) FlushPaintMessages();
}

void DelayedProgress::SetPos(int done) {
  done_ = done;
  if (dlg_) dlg_->SetPos(done);
  Surface();
}

void DelayedProgress::WaitAll(const HANDLE* handles, DWORD count) {
  if (count == 0) return;
  count = std::min<DWORD>(count, MAXIMUM_WAIT_OBJECTS);
  for (;;) {
    const DWORD result = WaitForMultipleObjects(count, handles, TRUE, kWaitSliceMs);
    if (result != WAIT_TIMEOUT) return;  // all signalled, or a handle that cannot be waited for
    Surface();
  }
}
