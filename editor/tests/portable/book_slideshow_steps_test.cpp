/*
 * Holds the slideshow's stepping rules to a table of book places and drives its countdown with
 * made-up tick values, so no real time passes. The stepping functions answer from the place alone,
 * while the countdown keeps state from call to call, so its checks depend on their order.
 */
#include "editor/viewers/portable/book_slideshow_steps.h"

#include <gtest/gtest.h>

namespace {

BookPlace Front(int n) { return {true, false, 0, n}; }
BookPlace Back(int n) { return {false, true, n - 1, n}; }
BookPlace Spread(int i, int n) { return {false, false, i, n}; }

TEST(BookSlideshowSteps, PositionsCycleThroughCoversAndSpreads) {
  struct Case {
    const char* what;
    BookPlace place;
    int next, nextButton, prevButton, shown;
  };
  // In the results -2 means the front cover and -1 the back cover. Only the automatic step wraps
  // around: from the back cover it gives -2, where the next button stays at -1.
  const Case cases[] = {
      {"front cover", Front(3), 0, 0, -2, 1},
      {"first spread", Spread(0, 3), 1, 1, -2, 1},
      {"middle spread", Spread(1, 3), 2, 2, 0, 2},
      {"last spread", Spread(2, 3), -1, -1, 1, 3},
      {"back cover", Back(3), -2, -1, 2, 3},
      {"one spread: front", Front(1), 0, 0, -2, 1},
      {"one spread: the spread", Spread(0, 1), -1, -1, -2, 1},
      {"one spread: back", Back(1), -2, -1, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SlideshowNextPosition(c.place), c.next) << c.what;
    EXPECT_EQ(SlideshowNextButtonPosition(c.place), c.nextButton) << c.what;
    EXPECT_EQ(SlideshowPrevButtonPosition(c.place), c.prevButton) << c.what;
    EXPECT_EQ(SlideshowShownNumber(c.place), c.shown) << c.what;
  }
}

TEST(BookSlideshowSteps, CountdownPausesKeepsTheRestAndWrapsWithTheTickCount) {
  SlideshowCountdown c;
  // This is 4096 ms before the wrap, so the resume at t0 + 60000 reads 55904 and elapsed time has
  // to come from unsigned subtraction.
  const uint32_t t0 = 0xFFFFF000u;  // the tick count wraps during the interval
  c.Start(t0);
  bool changed = false;
  EXPECT_FALSE(c.Tick(t0 + 999, &changed));
  EXPECT_TRUE(changed);  // 10 -> 9 seconds
  EXPECT_FALSE(c.Tick(t0 + 3000, &changed));
  EXPECT_EQ(c.remaining, 7000u);
  c.Pause();
  EXPECT_FALSE(c.Tick(t0 + 50000, &changed));  // paused: nothing moves
  EXPECT_EQ(c.remaining, 7000u);
  c.Resume(t0 + 60000);
  EXPECT_FALSE(c.Tick(t0 + 60001, &changed));
  EXPECT_EQ(c.remaining / 1000, 6u);
  EXPECT_TRUE(c.Tick(t0 + 67000, &changed));  // over: 7 s after the resume
  EXPECT_FALSE(c.running);
  // The slider shortens a running interval at once.
  c.Start(100);
  // The interval was started at tick 100, so three seconds end exactly at 3100.
  c.SetIntervalSeconds(3);
  EXPECT_TRUE(c.Tick(3100, &changed));
}

}  // namespace
