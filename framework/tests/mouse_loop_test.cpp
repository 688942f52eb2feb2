// The modal mouse loop driven by real input.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/testing/gui_support.h"
#include "framework/mouse_loop.h"
#include "framework/window.h"

namespace {

// Starts the modal loop from its button-down handler and records what the loop reports, for the
// tests to read afterwards.
class DragWindow : public CWindow {
 public:
  const RECT* confine = nullptr;
  // Negative lets the loop run to its natural end. With 2, the first recorded move gives 1 < 2 and
  // goes on, the second gives 2 < 2 and stops.
  int stopAfterMoves = -1;
  std::vector<POINT> moves;
  bool ended = false;
  // Starts at a value that none of the tests expects, so a pass needs a value returned by the
  // loop.
  MouseLoopEnd end = MouseLoopEnd::kCaptureLost;
  bool captureDuringLoop = false;

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestDragWindow";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    if (m.id != WM_LBUTTONDOWN) return false;
    // The handler does not return until the drag is over; meanwhile the messages of the drag reach
    // the lambda.
    end = RunMouseLoop(hwnd(), {confine}, [&](const MSG& msg) {
      captureDuringLoop = GetCapture() == hwnd();
      if (msg.message == WM_MOUSEMOVE) {
        POINT p;
        // Screen coordinates, the same as the points given to Drag. Client coordinates would be
        // off by the window's position at (100, 100).
        GetCursorPos(&p);
        moves.push_back(p);
      }
      return stopAfterMoves < 0 || int(moves.size()) < stopAfterMoves;
    });
    // Set only after the loop has returned, so Drag can wait for it.
    ended = true;
    return true;
  }
};

struct MouseLoopTest : ::testing::Test {
  DragWindow w;
  void SetUp() override {
    ASSERT_TRUE(w.Create(nullptr, L"drag", WS_POPUP | WS_VISIBLE, 0, {100, 100, 500, 500}));
    SetForegroundWindow(w.hwnd());
    bwtest::PumpMessagesFor(50);
  }
  // Plays the drag from another thread, since this one is busy inside the modal loop while the
  // button is down.
  void Drag(POINT from, POINT to) {
    // Pumped to the last step: moves after a stopped loop still go to the window.
    std::atomic<bool> played{false};
    std::thread input = bwtest::DragOnThread(from, to, 8, 20, &played);
    bwtest::PumpUntil([&] { return w.ended && played; }, 10000);
    // The input thread writes to `played` on this stack frame, so it must finish before the
    // function returns.
    input.join();
    bwtest::PumpMessagesFor(30);
  }
};

TEST_F(MouseLoopTest, FollowsTheMouseAndEndsOnRelease) {
  Drag({150, 150}, {350, 250});
  ASSERT_TRUE(w.ended);
  EXPECT_EQ(w.end, MouseLoopEnd::kReleased);
  EXPECT_TRUE(w.captureDuringLoop);
  ASSERT_FALSE(w.moves.empty());
  EXPECT_NEAR(w.moves.back().x, 350, 1);
  EXPECT_NEAR(w.moves.back().y, 250, 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MouseLoopTest, ConfinesTheCursorAndFreesItAfterwards) {
  // The right and bottom edges of a RECT lie outside it, so the largest coordinate the cursor can
  // reach is 199.
  RECT box = {120, 120, 200, 200};
  w.confine = &box;
  // The drag aims at (450, 450), well outside the box; without confinement the recorded points
  // would pass 200.
  Drag({150, 150}, {450, 450});
  ASSERT_TRUE(w.ended);
  ASSERT_FALSE(w.moves.empty());
  for (POINT p : w.moves) {
    EXPECT_LT(p.x, 200);
    EXPECT_LT(p.y, 200);
  }
  RECT clip;
  GetClipCursor(&clip);
  // A clip rectangle still in force would end at 200; once freed, it spans the screen again.
  EXPECT_GT(clip.right, 200);
}

TEST_F(MouseLoopTest, HandlerCanStopTheLoop) {
  w.stopAfterMoves = 2;
  Drag({150, 150}, {350, 350});
  EXPECT_EQ(w.end, MouseLoopEnd::kStopped);
  // Exactly 2: moves arriving after the stop go to OnMessage, which takes nothing but the button
  // press.
  EXPECT_EQ(w.moves.size(), 2u);
  EXPECT_EQ(GetCapture(), nullptr);
}

// A loop that draws something new starts with the button up and waits for
// the press; it ends at the release that follows.
TEST(MouseLoopWaitingForPress, RunsFromBeforeThePressToItsRelease) {
  CWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"draw", WS_POPUP | WS_VISIBLE, 0, {100, 100, 500, 500}));
  SetForegroundWindow(w.hwnd());
  bwtest::PumpMessagesFor(50);
  const DWORD start = GetTickCount();
  // The loop runs with the button up for a while before the press.
  std::vector<bwtest::InputStep> steps = {
      {bwtest::InputStep::kWait, {}, [start] { return GetTickCount() - start >= 300; }},
      {bwtest::InputStep::kMove, {150, 150}},
      {bwtest::InputStep::kDown, {150, 150}}};
  // Eight even steps from 150 to 300; in integer arithmetic i = 1 gives 150 + 18 = 168 and i = 8
  // gives 300.
  for (int i = 1; i <= 8; ++i) steps.push_back({bwtest::InputStep::kMove, {150 + 150 * i / 8, 150 + 150 * i / 8}});
  steps.push_back({bwtest::InputStep::kUp, {300, 300}});
  std::thread input = bwtest::PlayOnThread(steps);
  MouseLoopOptions options;
  options.waitForPress = true;
  int presses = 0, movesAfterPress = 0;
  MouseLoopEnd end = RunMouseLoop(w.hwnd(), options, [&](const MSG& msg) {
    if (msg.message == WM_LBUTTONDOWN) ++presses;
    // The move that places the cursor before the press is not counted, because `presses` is still
    // 0.
    if (msg.message == WM_MOUSEMOVE && presses) ++movesAfterPress;
    return true;
  });
  input.join();
  EXPECT_EQ(end, MouseLoopEnd::kReleased);
  EXPECT_EQ(presses, 1);
  EXPECT_GT(movesAfterPress, 0);
  // The script holds the press back for 300 ms, so a loop that ended early would fail here. The
  // margin of 50 ms allows for the coarse tick count.
  EXPECT_GE(GetTickCount() - start, 250u);
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
