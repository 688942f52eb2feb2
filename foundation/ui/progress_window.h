// The progress window behind the storage's progress seam: every long
// storage operation of the program shows a `CProgressDlg`, and a click
// cancels the cancellable ones.
#pragma once

#include <windows.h>

#include <memory>

#include "foundation/storage_env.h"
#include "foundation/ui/progress_dlg.h"

class WindowProgress : public StorageProgress {
 public:
  // A null owner puts the window over the focus window.
  WindowProgress(HWND owner, int total, bool cancellable) : dlg_(owner, total, cancellable) {}
  bool SetPos(int done) override { return dlg_.SetPos(done) != 0; }
  HWND hwnd() const { return dlg_.hwnd(); }

 private:
  CProgressDlg dlg_;
};

// A progress window of `total` steps over `owner` (null: over the focus
// window), as the programs hand it to the storage and to the book model.
std::unique_ptr<StorageProgress> OpenProgressWindow(HWND owner, int total, bool cancellable);

// From now on storage operations show their progress in a window over
// `owner` (null: over the focus window at the time).
void UseProgressWindows(HWND owner);
