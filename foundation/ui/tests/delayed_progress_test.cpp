// The progress window of work that is mostly quick, with real windows under
// Xvfb: nothing within the moment, the window once it has passed, and waits
// that end with the work.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "foundation/ui/delayed_progress.h"
#include "foundation/ui/progress_dlg.h"

namespace {

// An event that a thread sets after `ms`.
struct LaterEvent {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread setter;
  explicit LaterEvent(DWORD ms) : setter([this, ms] { Sleep(ms); SetEvent(event); }) {}
  ~LaterEvent() {
    setter.join();
    CloseHandle(event);
  }
};

TEST(DelayedProgress, ShowsNothingWithinTheMomentAndAWindowAfterIt) {
  struct Case {
    DWORD moment, work;
    bool shown;
  } cases[] = {{60000, 300, false}, {100, 600, true}};
  for (const Case& c : cases) {
    const int before = CProgressDlg::OpenCount();
    {
      DelayedProgress progress(2, c.moment);
      LaterEvent work(c.work);
      const DWORD start = GetTickCount();
      progress.WaitAll(&work.event, 1);
      EXPECT_GE(GetTickCount() - start + 20, c.work) << "the wait ended with the work";
      progress.SetPos(1);
      EXPECT_EQ(progress.IsShown(), c.shown) << c.moment;
      EXPECT_EQ(CProgressDlg::OpenCount(), before + (c.shown ? 1 : 0));
      progress.SetPos(2);
    }
    EXPECT_EQ(CProgressDlg::OpenCount(), before) << "gone with the object";
  }
}

TEST(DelayedProgress, AStepAfterTheMomentShowsItWithoutAWait) {
  DelayedProgress progress(4, 50);
  progress.SetPos(1);
  EXPECT_FALSE(progress.IsShown());
  Sleep(100);
  progress.SetPos(2);
  ASSERT_TRUE(progress.IsShown());
}

}  // namespace
