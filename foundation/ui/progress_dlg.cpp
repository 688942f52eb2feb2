/*
 * Keeps a progress bar alive on a thread that is busy with the work it reports. Each position call
 * first looks for a cancelling click, then scales the step count to the bar's range and lets
 * pending paint messages through. The scale must be set before Open, which sends the range to the
 * bar. A program-wide count of open windows decides whether a new one is shown.
 */
#include "foundation/ui/progress_dlg.h"

#include <commctrl.h>

#include <algorithm>

#include "foundation/paths.h"
#include "resources/foundation_ids.h"

namespace {
int g_openProgressWindows = 0;
constexpr UINT_PTR kSurfaceTimer = 1;
}  // namespace

CProgressDlg::CProgressDlg(HWND parent, int total, bool cancellable)
    : CDialog(DialogTemplate(IDD_PROGRESS)), cancellable_(cancellable) {
  SetScale(total);
  Open(parent);
}

CProgressDlg::CProgressDlg(HWND parent) : CDialog(DialogTemplate(IDD_PROGRESS)) { Open(parent); }

CProgressDlg::CProgressDlg() : CDialog(DialogTemplate(IDD_PROGRESS)), maximum_(0) { Open(nullptr); }

CProgressDlg::~CProgressDlg() { Destroy(); }

int CProgressDlg::OpenCount() { return g_openProgressWindows; }

// Empty copies and packages under one unit really happen: a total below 1
// counts as 1 rather than dividing by zero.
void CProgressDlg::SetScale(int total) {
  // With a total of 4 the scale is 25, so step 3 lands on 75. With 3 the scale is 33.33 and the
  // maximum still rounds to 100.
  scale_ = 100.0 / std::max(total, 1);
  minimum_ = 0;
  maximum_ = int(std::max(total, 1) * scale_ + 0.5);
}

void CProgressDlg::Open(HWND parent) {
  if (!parent) parent = GetFocus();
  if (!CreateModeless(parent)) return;
  bar_ = Item(IDC_PROGRESS_BAR);
  SendMessageW(bar_, PBM_SETRANGE, 0, MAKELPARAM(minimum_, maximum_));
}

bool CProgressDlg::OnInitDialog() {
  SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & ~WS_EX_APPWINDOW);
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  RECT self, area;
  GetWindowRect(hwnd(), &self);
  HWND parent = GetParent(hwnd());
  GetWindowRect(parent ? parent : GetDesktopWindow(), &area);
  // Centres vertically only and keeps the horizontal position: a window 200 high over an area from
  // 100 to 700 gets top 100 + (600 - 200) / 2 = 300.
  int top = area.top + ((area.bottom - area.top) - (self.bottom - self.top)) / 2;
  SetWindowPos(hwnd(), nullptr, self.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  if (g_openProgressWindows == 0) {
    ShowWindow(hwnd(), SW_SHOW);
    UpdateWindow(hwnd());
    SetActiveWindow(hwnd());
  }
  ++g_openProgressWindows;
  // Remembers that this window was counted, so that WM_DESTROY takes it off the count exactly
  // once.
  counted_ = true;
  StartTimer(kSurfaceTimer, 1000);
  return true;
}

bool CProgressDlg::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_TIMER:
      if (m.wParam != kSurfaceTimer) return false;
      BringWindowToTop(hwnd());
      Invalidate(false);
      return true;
    case WM_DESTROY:
      if (counted_) --g_openProgressWindows;
      counted_ = false;
      StopTimer(kSurfaceTimer);
      return false;
  }
  return false;
}

bool CProgressDlg::TakeCancelClick() {
  MSG msg;
  // The null window accepts clicks meant for any window of this thread. When not cancellable, the
  // test stops before the queue is touched.
  return cancellable_ && (PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE) ||
                          PeekMessageW(&msg, nullptr, WM_RBUTTONDOWN, WM_RBUTTONDOWN, PM_REMOVE));
}

int CProgressDlg::SetPos(int done) { return TakeCancelClick() ? 0 : ShowPosition(done); }

int CProgressDlg::ShowPosition(int done) {
  // Clamped before the conversion: a large count times the scale does not
  // fit an int.
  double scaled = std::clamp(done * scale_ + 0.5, double(minimum_), double(maximum_));
  int p = int(scaled);
  // Steps that round to the same position skip the repaint: with a total of 1000, steps 5 to 14
  // all give 1.
  if (p == position_) return 1;
  position_ = p;
  SendMessageW(bar_, PBM_SETPOS, WPARAM(p), 0);
  BringWindowToTop(hwnd());
  Invalidate(false);
  FlushPaintMessages();
  return 1;
}

int CProgressDlg::SetRangeAndPos(int done, int total) {
  // A cancel returns before the scale or the range changes.
  if (TakeCancelClick()) return 0;
  SetScale(total);
  SendMessageW(bar_, PBM_SETRANGE, 0, MAKELPARAM(minimum_, maximum_));
  return ShowPosition(done);
}
