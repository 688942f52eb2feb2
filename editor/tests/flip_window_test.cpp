// Page turns in the viewer under Xvfb: the turn window during and after a
// turn, input during the turn, drags, and turns that cannot be animated.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "editor/tests/book_fixture.h"
#include "editor/viewers/flip_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "framework/callback_guard.h"

using booktest::ViewerBook;

namespace {

// Observes every frame of the turns it lives through.
struct FrameWatch {
  // The observer is one slot for the whole program, so a second watch takes the frames over and
  // the first one's counts stand still. The registered lambda holds this object's address, so the
  // destructor has to take it out before the watch goes.
  explicit FrameWatch(CBookWnd* watched, std::function<void(CFlipAnimation&)> onFrame = nullptr) : book(watched) {
    CFlipAnimation::SetFrameObserver([this, onFrame](CFlipAnimation& a) {
      ++frames;
      HWND flip = book->FlipWnd()->hwnd();
      if (IsWindowVisible(flip)) ++shown;
      // GetWindowRgn copies into a region that must exist already, so an empty one is made for
      // each frame and deleted after. COMPLEXREGION means more than one rectangle; a plain
      // rectangular region or none is not counted.
      HRGN r = CreateRectRgn(0, 0, 0, 0);
      if (GetWindowRgn(flip, r) == COMPLEXREGION) ++shaped;
      DeleteObject(r);
      if (GetCapture() == flip) ++captured;
      // Runs after the counts, so a callback that reads `frames` sees the current frame included,
      // and one that throws or destroys the window leaves the counts complete.
      if (onFrame) onFrame(a);
    });
  }
  // Clears the screen capturer too, which the constructor does not set: a test may set it while
  // the watch lives, and it must not reach the next case.
  ~FrameWatch() {
    CFlipAnimation::SetFrameObserver(nullptr);
    CFlipAnimation::SetScreenCapturer(nullptr);
  }
  // Not owned. The watch is declared after the viewer in each test, so it is destroyed first and
  // no frame reaches a dead book.
  CBookWnd* book;
  int frames = 0, shown = 0, shaped = 0, captured = 0;
};

// Also true before a turn has begun, so a wait after a key press pairs it with `frames > 0`; alone
// it would succeed at once.
bool Idle(const ViewerBook& v) {
  HWND flip = v.book->FlipWnd()->hwnd();
  return v.book->m_nTurnState == bookview::kTurnIdle && !IsWindowVisible(flip) && GetCapture() != flip;
}

}  // namespace

TEST(FlipWindow, KeyTurnShowsTheTurnWindowAndLands) {
  ViewerBook v;
  // Small enough that the lift band above the book stays on the screen.
  v.hostWidth = 800;
  v.hostHeight = 600;
  ASSERT_TRUE(v.Open(5));
  // Placed before the watch exists, so the frames of this turn are not counted.
  v.book->GoToSpread(1, FALSE);
  bool savedLeaving = false, savedArriving = false;
  FrameWatch watch(v.book.get(), [&](CFlipAnimation& a) {
    if (a.Entries().empty()) return;
    double p = a.Entries()[0].progress;
    RECT r;
    GetWindowRect(v.book->FlipWnd()->hwnd(), &r);
    // One picture per frame at most. With progress 0.2, 0.3, 0.72 the first frame saves nothing,
    // the second the leaving page, the third the arriving one. A save that fails leaves its flag
    // false and the next frame tries again.
    if (!savedLeaving && p >= 0.25) {
      savedLeaving = bwtest::SaveScreenPng(r, JoinPath(bwtest::ScreenshotDir(), L"page_turn_leaving.png"));
    } else if (!savedArriving && p >= 0.7) {
      savedArriving = bwtest::SaveScreenPng(r, JoinPath(bwtest::ScreenshotDir(), L"page_turn_arriving.png"));
    }
  });
  bwtest::PressKey(VK_NEXT);
  ASSERT_TRUE(bwtest::PumpUntil([&] { return watch.frames > 0 && Idle(v); }, 5000));
  EXPECT_EQ(v.book->m_nCurSpread, 2);
  EXPECT_FALSE(v.book->m_bFrontCover || v.book->m_bBackCover);
  EXPECT_TRUE(v.book->FlipAnimation()->Stats().animated);
  EXPECT_GE(watch.frames, 9) << "a page takes at least the least frame count";
  EXPECT_EQ(watch.shown, watch.frames) << "shown in every frame";
  // Frames with the page all but flat leave the book's rectangle alone.
  EXPECT_GE(watch.shaped, watch.frames * 3 / 4) << "shaped to the book and the lifted page";
  EXPECT_EQ(watch.captured, watch.frames) << "holds the mouse during the turn";
  EXPECT_TRUE(savedLeaving && savedArriving);

  // End from spread 2 of 5: three pages, the back cover last, bunched.
  bool savedBlock = false;
  // Takes the observer over from `watch`, whose counts were checked above. The picture waits for
  // the third entry to reach 0.15, so that the last page has begun to lift as well.
  FrameWatch many(v.book.get(), [&](CFlipAnimation& a) {
    if (savedBlock || a.Entries().size() != 3 || a.Entries()[2].progress < 0.15) return;
    RECT r;
    GetWindowRect(v.book->FlipWnd()->hwnd(), &r);
    savedBlock = bwtest::SaveScreenPng(r, JoinPath(bwtest::ScreenshotDir(), L"page_turn_three_pages.png"));
  });
  bwtest::PressKey(VK_END);
  ASSERT_TRUE(bwtest::PumpUntil([&] { return many.frames > 0 && Idle(v); }, 5000));
  EXPECT_EQ(v.book->m_bBackCover, 1);
  EXPECT_TRUE(savedBlock);
}

// Each turn goes from spread 2 to 3 with one input waiting. Right adds a spread and lands on 4,
// Left returns to 2, and the other two land on 3. A frame range of 1 to 1 means the turn was cut
// short after its first frame; 1000 is only a loose upper bound.
TEST(FlipWindow, InputDuringTheTurn) {
  struct Case {
    const char* what;
    WPARAM key;
    int landsOn;
    int minFrames, maxFrames;
  } cases[] = {{"Right queues the next spread", VK_RIGHT, 4, 9, 1000},
               {"Left turns the page back", VK_LEFT, 2, 2, 1000},
               {"another key ends the turn at its destination", 'A', 3, 1, 1},
               {"the right button over the book ends the turn", 0, 3, 1, 1}};
  for (const Case& c : cases) {
    ViewerBook v;
    ASSERT_TRUE(v.Open(6));
    v.book->GoToSpread(2, FALSE);
    FrameWatch watch(v.book.get());
    bwtest::MouseMoveTo(v.ScreenPoint(500, 300));
    // Waiting when the turn starts: the loop reads it on its first pass.
    if (c.key)
      PostMessageW(v.book->hwnd(), WM_KEYDOWN, c.key, 0);
    else
      PostMessageW(v.book->hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(500, 300));
    // Returns only when the turn is over, so the results can be checked without pumping messages.
    v.book->GoToSpread(3, FALSE);
    if (!c.key) {
      MSG msg;
      // The click ends the turn but has to stay in the queue. The peek proves that it is there and
      // takes it out, so no later pumping delivers it.
      EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_RBUTTONDOWN, WM_RBUTTONDOWN, PM_REMOVE)) << "left for the menu";
    }
    EXPECT_EQ(v.book->m_nCurSpread, c.landsOn) << c.what;
    EXPECT_TRUE(Idle(v)) << c.what;
    EXPECT_GE(watch.frames, c.minFrames) << c.what;
    EXPECT_LE(watch.frames, c.maxFrames) << c.what;
  }
}

// Each drag starts at x 960, in the right half, and so pulls the page towards spread 3. Letting go
// at 640 is still in that half and falls back to 2; 150 is across the middle and completes the
// turn.
TEST(FlipWindow, DragTurnsOrGoesBackByWhereItIsLetGo) {
  struct Case {
    const char* what;
    int kind;
    int releaseX;
    int landsOn;
  } cases[] = {{"let go over the half it came from", 0, 640, 2},
               {"let go over the other half", 0, 150, 3},
               {"second kind, let go over the half it came from", 1, 640, 2},
               {"second kind, let go over the other half", 1, 150, 3}};
  for (const Case& c : cases) {
    ViewerBook v;
    ASSERT_TRUE(v.Open(5));
    v.book->SetFlipType(c.kind);
    v.book->GoToSpread(2, FALSE);
    FrameWatch watch(v.book.get());
    // Outside the middle band that moves the viewer window.
    bwtest::DragAndPump(v.ScreenPoint(960, 300), v.ScreenPoint(c.releaseX, 280), 10, 30);
    ASSERT_TRUE(bwtest::PumpUntil([&] { return Idle(v); }, 5000)) << c.what;
    // Gives messages still queued after the release time to act, so a late second turn would show
    // in the spread number.
    bwtest::PumpMessagesFor(100);
    EXPECT_EQ(v.book->m_nCurSpread, c.landsOn) << c.what;
    EXPECT_FALSE(v.book->m_bFrontCover || v.book->m_bBackCover) << c.what;
    EXPECT_GT(watch.frames, 0) << c.what;
  }
}

// Whatever stops the animation, the book must still arrive at the spread asked for, with the mouse
// released, the turn window hidden or gone and no entries left.
TEST(FlipWindow, TurnsWithoutAnimationAndCleansUp) {
  enum Kind { kCaptureFails, kTooSmall, kThrows, kDestroyed };
  struct Case {
    const char* what;
    Kind kind;
  } cases[] = {{"the screen capture fails", kCaptureFails},
               {"the window is too small", kTooSmall},
               {"an exception in the loop", kThrows},
               {"the window is destroyed during the turn", kDestroyed}};
  for (const Case& c : cases) {
    ViewerBook v;
    // The size has to be set before Open, which creates the windows.
    if (c.kind == kTooSmall) {
      v.hostWidth = 44;
      v.hostHeight = 22;
    }
    ASSERT_TRUE(v.Open(5));
    // The counter runs on through the whole program, so only its growth during this case is
    // compared.
    long exceptionsBefore = CallbackExceptionCount();
    FrameWatch watch(v.book.get(), [&](CFlipAnimation&) {
      // The third frame is well inside the turn: the window is up and the mouse captured, so there
      // is something to clean up.
      if (watch.frames != 3) return;
      if (c.kind == kThrows) throw std::runtime_error("drawing failed");
      if (c.kind == kDestroyed) DestroyWindow(v.host.hwnd());
    });
      if (c.kind == kCaptureFails) CFlipAnimation::SetScreenCapturer([](CImg*, const RECT&) { return false; });
    // Read before the turn, since the last case destroys the window during it; the checks below
    // then work with a handle that may be dead.
    HWND flip = v.book->FlipWnd()->hwnd();
    v.book->GoToSpread(2, FALSE);
    EXPECT_EQ(v.book->m_nCurSpread, 2) << c.what;
    EXPECT_NE(GetCapture(), flip) << c.what;
    EXPECT_FALSE(IsWindow(flip) && IsWindowVisible(flip)) << c.what;
    EXPECT_EQ(v.book->m_nTurnState, bookview::kTurnIdle) << c.what;
    EXPECT_EQ(v.book->FlipAnimation()->GetCount(), 0) << c.what;
    // These two fail before the first frame. The other two break off a turn that is already
    // running, so they are not held to zero frames.
    if (c.kind == kCaptureFails || c.kind == kTooSmall) {
      EXPECT_EQ(watch.frames, 0) << c.what;
      EXPECT_FALSE(v.book->FlipAnimation()->Stats().animated) << c.what;
    }
    if (c.kind == kThrows) {
      EXPECT_EQ(CallbackExceptionCount(), exceptionsBefore + 1) << c.what;
      // The book turns again: nothing stayed busy.
      CFlipAnimation::SetFrameObserver(nullptr);
      v.book->GoToSpread(3, FALSE);
      EXPECT_EQ(v.book->m_nCurSpread, 3) << c.what;
    }
  }
}

TEST(FlipWindow, TheBookChoosesTheKind) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5));
  // An unknown kind turns without animation.
  struct Case {
    int kind;
    bool animated;
  } cases[] = {{1, true}, {0, true}, {7, false}};
  // Runs 0, 1, 2, so each case asks for a spread other than the one the case before it landed on.
  int target = 0;
  for (const Case& c : cases) {
    v.book->SetFlipType(c.kind);
    EXPECT_EQ(v.book->m_profile.PageTurnType(), c.kind);
    // The unknown kind is still stored in the profile, but there is no animation object: the
    // pointer is null for 7.
    EXPECT_EQ(v.book->FlipAnimation() != nullptr, c.animated) << c.kind;
    FrameWatch watch(v.book.get());
    v.book->GoToSpread(target, FALSE);
    EXPECT_EQ(v.book->m_nCurSpread, target) << c.kind;
    EXPECT_EQ(watch.frames > 0, c.animated) << c.kind;
    EXPECT_TRUE(Idle(v)) << c.kind;
    ++target;
  }
}

TEST(FlipWindow, SecondKindPeelsTheCornerAndHasNoReverse) {
  ViewerBook v;
  v.hostWidth = 800;
  v.hostHeight = 600;
  ASSERT_TRUE(v.Open(5));
  v.book->SetFlipType(1);
  v.book->GoToSpread(1, FALSE);
  bool saved = false;
  FrameWatch watch(v.book.get(), [&](CFlipAnimation& a) {
    if (saved || a.Entries().empty() || a.Entries()[0].progress < 0.35) return;
    RECT r;
    GetWindowRect(v.book->FlipWnd()->hwnd(), &r);
    saved = bwtest::SaveScreenPng(r, JoinPath(bwtest::ScreenshotDir(), L"page_turn_second_kind.png"));
  });
  // A key the other way changes nothing with this kind.
  PostMessageW(v.book->hwnd(), WM_KEYDOWN, VK_LEFT, 0);
  // The first kind would go back to spread 1 on the waiting Left key; here the turn must run
  // through to 2.
  v.book->GoToSpread(2, FALSE);
  EXPECT_EQ(v.book->m_nCurSpread, 2);
  EXPECT_GT(watch.frames, 8);
  EXPECT_EQ(watch.shown, watch.frames);
  EXPECT_TRUE(Idle(v));
  EXPECT_TRUE(saved);
}

TEST(FlipWindow, TurnToTheFrontCoverShapesToItsHalf) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5));
  v.book->GoToSpread(0, FALSE);
  int checked = 0;
  bool leftOut = true, rightIn = true;
  FrameWatch watch(v.book.get(), [&](CFlipAnimation& a) {
    // Once the page is over the right half, the left half is not the book's.
    if (a.Entries().empty() || a.Entries()[0].progress < 0.7) return;
    HWND flip = v.book->FlipWnd()->hwnd();
    RECT r;
    GetClientRect(flip, &r);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(flip, region);
    // Both flags can only fall, so a single wrong frame past 0.7 fails the test. The points lie
    // near the bottom edge, x 100 in the left half and 900 in the right.
    leftOut = leftOut && !PtInRegion(region, 100, r.bottom - 10);
    rightIn = rightIn && PtInRegion(region, 900, r.bottom - 10);
    DeleteObject(region);
    ++checked;
  });
  v.book->GoToSpread(bookview::kFrontCover, FALSE);
  EXPECT_EQ(v.book->m_bFrontCover, 1);
  // Without this the flags, which start true, would pass even if no frame had been looked at.
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(leftOut);
  EXPECT_TRUE(rightIn);
}

TEST(FlipWindow, TurnStartsFromWhatTheViewerPaintedAndPagesRenderedAhead) {
  // Static because the renderer below is a lambda without captures. Its value may carry over from
  // an earlier run, so the checks compare it with a count taken just before.
  static int renders = 0;
  ViewerBook v;
  v.hostWidth = 800;
  v.hostHeight = 600;
  ASSERT_TRUE(v.Open(5));
  SetSpreadRenderer([](CBook& book, int index) {
    ++renders;
    return booktest::RenderTestSpread(book, index);
  });
  v.book->Refresh(TRUE);
  v.book->GoToSpread(1, FALSE);
  // Waits for the rendering ahead as well; otherwise the count could still rise while the key's
  // turn is being measured.
  ASSERT_TRUE(bwtest::PumpUntil([&] { return Idle(v) && !v.book->IsRenderingAhead(); }));

  // The viewer's bitmap is what the screen shows of the spread.
  HWND viewer = v.book->PageWnd()->hwnd();
  const CImg* painted = v.book->PageWnd()->PaintedImage();
  ASSERT_NE(painted, nullptr);
  RECT spread;
  GetWindowRect(viewer, &spread);
  CImg screen;
  ASSERT_TRUE(CaptureScreenRect(&screen, spread));
  // The sizes must match before the rows are compared, or the comparison could read past the
  // smaller image.
  ASSERT_EQ(screen.GetWidth(), painted->GetWidth());
  ASSERT_EQ(screen.GetHeight(), painted->GetHeight());
  int differ = 0;
  for (int y = 0; y < screen.GetHeight(); ++y)
    differ += std::memcmp(screen.GetPixelAddress(0, y), painted->GetPixelAddress(0, y), size_t(screen.GetWidth()) * 3) != 0;
  // Each row that differs anywhere counts once. Only width times 3 bytes are compared, 2400 for
  // 800 pixels, so padding at the end of a row does not matter.
  EXPECT_EQ(differ, 0) << "rows that differ";

  // Both ways the pages were rendered in idle time: the key renders none
  // before the first frame.
  struct Case {
    WPARAM key;
    int landsOn;
  } cases[] = {{VK_NEXT, 2}, {VK_PRIOR, 1}};
  for (const Case& c : cases) {
    // The -1 stands for no frame yet. Only the first frame replaces it, so renders later in the
    // turn, for the next pages ahead, do not count against the key.
    int before = renders, atFirstFrame = -1;
    FrameWatch watch(v.book.get(), [&](CFlipAnimation&) {
      if (atFirstFrame < 0) atFirstFrame = renders;
    });
    bwtest::PressKey(c.key);
    ASSERT_TRUE(bwtest::PumpUntil([&] { return watch.frames > 0 && Idle(v) && !v.book->IsRenderingAhead(); }));
    EXPECT_EQ(v.book->m_nCurSpread, c.landsOn);
    EXPECT_EQ(atFirstFrame, before) << c.key;
  }
  // The renderer is shared by the whole program, so the usual test one is put back for the tests
  // that follow.
  booktest::UseTestRenderer();
}
