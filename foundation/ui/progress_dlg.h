// The progress window of every long operation: a topmost bar that repaints
// while the caller's loop keeps the user-interface thread busy.
//
//   CProgressDlg progress(hwnd, files.size(), true);
//   for (size_t i = 0; i < files.size(); ++i) {
//     Copy(files[i]);
//     if (!progress.SetPos(int(i + 1))) break;  // the user clicked: cancel
//   }
#pragma once

#include "framework/dialog.h"

class CProgressDlg : public CDialog {
 public:
  // A bar of 0..100 over `total` steps. A total below 1 counts as 1.
  CProgressDlg(HWND parent, int total, bool cancellable);
  // The launcher's form: positions are percentages; not cancellable.
  explicit CProgressDlg(HWND parent);
  // The disc writer's form: over the focus window, range 0..0 until
  // SetRangeAndPos sets it; not cancellable.
  CProgressDlg();
  ~CProgressDlg() override;

  // 1 to go on, 0 when the user clicked to cancel (cancellable windows only:
  // the waiting click is taken, whatever window it was meant for).
  int SetPos(int done);
  int SetRangeAndPos(int done, int total);

  // How many progress windows are open in the program; only the first one
  // opened while none was open is shown.
  static int OpenCount();

 private:
  void Open(HWND parent);
  bool TakeCancelClick();
  int ShowPosition(int done);
  void SetScale(int total);
  bool OnInitDialog() override;
  bool OnMessage(Msg& m) override;

  HWND bar_ = nullptr;
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  double scale_ = 1.0;
  bool cancellable_ = false;
  bool counted_ = false;
};
