// The progress window with real windows under Xvfb.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "foundation/ui/progress_dlg.h"
#include "framework/window.h"
#include "resources/foundation_ids.h"

namespace {

class Frame : public CWindow {
 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestProgressFrame";
    return spec;
  }
};

// Counts the position updates the bar receives.
class BarSpy : public CWindow {
 public:
  int setPosCount = 0;

 protected:
  bool OnMessage(Msg& m) override {
    // Only counts: false leaves the message unhandled, so the bar still gets it and moves.
    if (m.id == PBM_SETPOS) ++setPosCount;
    return false;
  }
};

// Asks the control itself, so the tests check what the bar shows and not what the dialog believes.
int BarPos(const CProgressDlg& dlg) { return int(SendMessageW(dlg.Item(IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0)); }

// PM_NOREMOVE leaves the message in the queue, so asking does not change what a later SetPos finds
// there.
bool ClickWaiting(UINT message) {
  MSG msg;
  return PeekMessageW(&msg, nullptr, message, message, PM_NOREMOVE) != FALSE;
}

// The range from WM_LBUTTONDOWN to WM_RBUTTONDOWN also takes in the left button's release and
// double click, which lie between the two.
void DropWaitingClicks() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_RBUTTONDOWN, PM_REMOVE)) {
  }
}

struct ProgressTest : ::testing::Test {
  Frame frame;
  void SetUp() override {
    ASSERT_TRUE(frame.Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 700, 500}));
  }
};

TEST_F(ProgressTest, ScalesTheTotalToAHundred) {
  CProgressDlg dlg(frame.hwnd(), 3, false);
  ASSERT_NE(dlg.hwnd(), nullptr);
  // Percentages rounded to the nearest: 1 of 3 is 33.3 and gives 33, 2 of 3 is 66.7 and gives 67.
  // The fourth step lies past the total and stays at 100.
  const int expected[] = {33, 67, 100, 100};
  for (int done = 1; done <= 4; ++done) {
    EXPECT_EQ(dlg.SetPos(done), 1);
    EXPECT_EQ(BarPos(dlg), expected[done - 1]) << done;
    if (done == 2) {
      bwtest::PumpMessagesFor(50);
      EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg.hwnd(), IsJapaneseSystem() ? L"progress_ja" : L"progress_en"));
    }
  }
}

TEST_F(ProgressTest, ARepeatedPositionSendsOneUpdate) {
  CProgressDlg dlg(frame.hwnd(), 1000, false);
  BarSpy spy;
  // The spy goes on after the dialog is built, so updates sent while building it are not counted.
  ASSERT_TRUE(spy.Subclass(dlg.Item(IDC_PROGRESS_BAR)));
  // 10 of 1000 is 1 percent and 11 is 1.1, which becomes 1.6 with the half added for rounding and
  // is cut to 1. The second call has nothing new to show.
  dlg.SetPos(10);  // 1
  dlg.SetPos(11);  // 1.6: still 1
  EXPECT_EQ(spy.setPosCount, 1);
}

TEST_F(ProgressTest, AClickCancelsOnlyACancellableWindow) {
  // A click left in the thread's queue by an earlier test would otherwise cancel the cancellable
  // window below.
  DropWaitingClicks();
  CProgressDlg plain(frame.hwnd(), 10, false);
  // Posted and not sent, so that it waits in the queue, where SetPos looks for it.
  PostMessageW(frame.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(plain.SetPos(1), 1);
  EXPECT_TRUE(ClickWaiting(WM_LBUTTONDOWN));  // left for its window

  CProgressDlg cancellable(frame.hwnd(), 10, true);
  // No new click is needed: the one that the plain window left in the queue cancels here, and is
  // taken out by it.
  EXPECT_EQ(cancellable.SetPos(2), 0);
  EXPECT_FALSE(ClickWaiting(WM_LBUTTONDOWN));
  PostMessageW(frame.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, 0);
  EXPECT_EQ(cancellable.SetPos(3), 0);
  // One click gives one 0. The cancel is not remembered, so a caller has to act on the first 0 it
  // gets.
  EXPECT_EQ(cancellable.SetPos(3), 1);
}

TEST_F(ProgressTest, ATotalBelowOneCountsAsOne) {
  // With the total taken as 1, position 0 is 0 percent and 1 is already 100. INT_MAX must be held
  // at 100 too, although a hundred times it does not fit an int.
  for (int total : {0, -5}) {
    CProgressDlg dlg(frame.hwnd(), total, false);
    EXPECT_EQ(dlg.SetPos(0), 1);
    EXPECT_EQ(BarPos(dlg), 0);
    EXPECT_EQ(dlg.SetPos(1), 1);
    EXPECT_EQ(BarPos(dlg), 100);
    EXPECT_EQ(dlg.SetPos(INT_MAX), 1);
    EXPECT_EQ(BarPos(dlg), 100);
  }
}

TEST_F(ProgressTest, IsTopmostCentredVerticallyAndOnlyTheFirstIsShown) {
  int before = CProgressDlg::OpenCount();
  // The count spans all progress windows of the process; one left open would make the first window
  // here a hidden second one.
  ASSERT_EQ(before, 0);
  // Held by pointer so that it can be closed while the second is still open.
  auto first = std::make_unique<CProgressDlg>(frame.hwnd(), 5, false);
  CProgressDlg second(frame.hwnd(), 5, true);
  EXPECT_EQ(CProgressDlg::OpenCount(), 2);
  EXPECT_TRUE(IsWindowVisible(first->hwnd()));
  EXPECT_FALSE(IsWindowVisible(second.hwnd()));
  EXPECT_TRUE(GetWindowLongW(first->hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT f, d;
  GetWindowRect(frame.hwnd(), &f);
  GetWindowRect(first->hwnd(), &d);
  // One pixel of tolerance, since halving an odd sum drops the half.
  EXPECT_NEAR((d.top + d.bottom) / 2, (f.top + f.bottom) / 2, 1);
  // The hidden one still works and still reports clicks.
  EXPECT_EQ(second.SetPos(5), 1);
  EXPECT_EQ(BarPos(second), 100);
  PostMessageW(frame.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // The position is the same as before, yet the click is still noticed: a call that has no update
  // to send looks at the queue all the same.
  EXPECT_EQ(second.SetPos(5), 0);
  first.reset();
  EXPECT_EQ(CProgressDlg::OpenCount(), 1);
}

TEST_F(ProgressTest, LauncherAndDiscWriterForms) {
  // With an owner alone the total acts as 100, so 42 shows as 42, and a click does not cancel.
  CProgressDlg launcher(frame.hwnd());
  launcher.SetPos(42);
  EXPECT_EQ(BarPos(launcher), 42);
  PostMessageW(frame.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(launcher.SetPos(43), 1);
  // The launcher's window left its click in the queue; it must not reach the window tested next.
  DropWaitingClicks();

  SetFocus(frame.hwnd());
  CProgressDlg writer;
  EXPECT_EQ(GetParent(writer.hwnd()), frame.hwnd());  // over the focus window
  // With FALSE, PBM_GETRANGE returns the upper limit. It is 0 until SetRangeAndPos gives the bar
  // its range of 100, on which 5 of 10 is 50.
  EXPECT_EQ(SendMessageW(writer.Item(IDC_PROGRESS_BAR), PBM_GETRANGE, FALSE, 0), 0);
  EXPECT_EQ(writer.SetRangeAndPos(5, 10), 1);
  EXPECT_EQ(BarPos(writer), 50);
  EXPECT_EQ(SendMessageW(writer.Item(IDC_PROGRESS_BAR), PBM_GETRANGE, FALSE, 0), 100);
}

}  // namespace
