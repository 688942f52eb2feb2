#include "editor/viewers/portable/photo_slideshow_step.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A book of `count` photos of 800 x 600; the ones in `broken` do not load.
struct FakeBook {
  int count;
  std::set<int> broken;
  std::vector<int> asked;
  int pending = 0;  // answers "still on its way" this many times first
  SlideLoadFunction Loader() {
    return [this](int index, PixelSize& size) {
      asked.push_back(index);
      if (pending-- > 0) return SlideLoad::kPending;
      if (broken.count(index)) return SlideLoad::kFailed;
      size = {800, 600};
      return SlideLoad::kLoaded;
    };
  }
};

struct SlideRun {
  PhotoSlideshowState s;
  FakeBook book;
  int slider = 10;
  SlideRun(int start, int count, std::set<int> broken = {}) : book{count, std::move(broken), {}} { s.Reset(start, count); }
  // The first two frames: the first only marks the start, the second (a
  // moment later) shows the first photo.
  void Begin() {
    Step(0);
    Step(1e-6);
  }
  // Two steady frames: the first reaches full opacity, the second loads ahead.
  void Steady(double t) {
    Step(t);
    Step(t + 0.01);
  }
  void Step(double t) { StepPhotoSlideshow(s, t, slider, 1280, 1024, false, book.Loader()); }
  std::string Position() const { return std::string(s.positionText.begin(), s.positionText.end()); }
  std::string Countdown() const { return std::string(s.countdownText.begin(), s.countdownText.end()); }
};

TEST(PhotoSlideshowStep, FadesInStaysAndFadesOutOverEachInterval) {
  SlideRun r(0, 3);
  r.Begin();
  ASSERT_TRUE(r.s.hasCurrent);
  EXPECT_EQ(r.s.alpha, 0);
  struct Case {
    double t;
    int alpha;
    std::string countdown;
  };
  const Case cases[] = {
      {0.1, 102, ""},   // fade-in: trunc(0.1 x 1024)
      {0.2, 204, ""},
      {0.3, 255, ""},   // steady: full opacity first,
      {0.4, 255, "9"},  // then the next photo is loaded and the countdown runs
      {5.5, 255, "4"},
      {9.8, 204, ""},   // fade-out: 255 - trunc(0.05 x 1024)
      {9.9, 102, ""},
      {10.0, 0, ""},
  };
  for (const Case& c : cases) {
    r.Step(c.t);
    EXPECT_EQ(r.s.alpha, c.alpha) << c.t;
    EXPECT_EQ(r.Countdown(), c.countdown) << c.t;
  }
  r.Step(10.01);  // the switch: the photo loaded ahead shows, from black
  EXPECT_EQ(r.s.alpha, 0);
  EXPECT_EQ(r.s.lastSwitch, 10.01);
  EXPECT_EQ(r.Position(), "2/3");
}

TEST(PhotoSlideshowStep, PositionWrapsAndStartingOnTheLastContinuesWithTheFirst) {
  SlideRun r(2, 3);
  r.Begin();
  EXPECT_EQ(r.Position(), "3/3");  // the last photo, nothing ahead yet
  r.Steady(1);                     // photo 0 is loaded ahead: the last still shows N/N
  EXPECT_TRUE(r.s.hasNext);
  EXPECT_EQ(r.s.nextIndex, 0);
  EXPECT_EQ(r.Position(), "3/3");
  r.Step(10.5);
  r.Steady(11);
  EXPECT_EQ(r.Position(), "1/3");  // photo 1 showing with photo 2 ahead
  EXPECT_EQ(r.s.nextIndex, 1);
  EXPECT_EQ(r.book.asked, (std::vector<int>{2, 0, 1}));
}

TEST(PhotoSlideshowStep, PreviousOnTheFirstPhotoShowsTheLast) {
  SlideRun r(0, 4);
  r.Begin();
  r.Steady(1);
  PhotoSlideshowPrevious(r.s);
  r.Step(1.1);  // the switch comes at once and loads the photo before
  ASSERT_TRUE(r.s.hasCurrent);
  EXPECT_EQ(r.s.index, 3);
  EXPECT_EQ(r.Position(), "4/4");
}

TEST(PhotoSlideshowStep, PauseDuringAFadeShowsFullyAndFreezesTheTime) {
  SlideRun r(0, 3);
  r.Begin();
  r.Step(0.1);
  PhotoSlideshowPlayPause(r.s);
  r.Step(5);
  EXPECT_EQ(r.s.alpha, 255);
  EXPECT_FALSE(r.s.pauseLabel);
  r.Step(50);  // time passes; the elapsed time stands
  EXPECT_NEAR(50 - r.s.lastSwitch, 0.1, 1e-5);
  EXPECT_EQ(r.Countdown(), "");
  PhotoSlideshowPlayPause(r.s);
  r.Step(50.2);  // resumed: 0.3 s into the interval, steady
  EXPECT_EQ(r.s.alpha, 255);
  EXPECT_TRUE(r.s.pauseLabel);
}

TEST(PhotoSlideshowStep, TheSliderChangesTheRunningInterval) {
  SlideRun r(0, 3);
  r.Begin();
  r.Steady(1);
  r.slider = 5;
  r.Step(4);
  EXPECT_EQ(r.Countdown(), "1");
  EXPECT_EQ(std::string(r.s.intervalText.begin(), r.s.intervalText.end()), "5");
  r.Step(5.01);
  EXPECT_EQ(r.s.lastSwitch, 5.01);  // switched at the new interval
}

TEST(PhotoSlideshowStep, MissingOrUndecodablePhotosArePassedOver) {
  SlideRun r(0, 4, {1, 2});
  r.Begin();
  r.Steady(1);
  EXPECT_EQ(r.s.nextIndex, 3);
  EXPECT_EQ(r.book.asked, (std::vector<int>{0, 1, 2, 3}));
  // Nothing loads: no photo, and each photo is asked once at the switch and
  // once more in the interval, not on every frame.
  SlideRun none(0, 2, {0, 1});
  none.Begin();
  EXPECT_FALSE(none.s.hasCurrent);
  EXPECT_EQ(none.book.asked.size(), 2u);
  for (double t = 0.3; t < 9; t += 0.016) none.Step(t);
  EXPECT_EQ(none.book.asked.size(), 4u);
}

TEST(PhotoSlideshowStep, APhotoStillOnItsWayIsAskedAgainAndShownWhenItArrives) {
  SlideRun r(1, 3);
  r.book.pending = 2;
  r.Begin();  // the switch finds the first photo not ready: nothing shows yet
  EXPECT_FALSE(r.s.hasCurrent);
  r.Step(0.1);  // asked again every frame, also in the first quarter second
  EXPECT_FALSE(r.s.hasCurrent);
  r.Step(0.12);  // ready now: shown at once, from black
  ASSERT_TRUE(r.s.hasCurrent);
  EXPECT_EQ(r.s.alpha, 0);
  EXPECT_EQ(r.s.lastSwitch, 0.12);
  EXPECT_EQ(r.book.asked, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(r.Position(), "2/3");
}

TEST(PhotoSlideshowStep, NextWhilePlayingShowsTheLoadedPhotoAtOnce) {
  SlideRun r(0, 3);
  r.Begin();
  r.Steady(1);
  PhotoSlideshowNext(r.s);
  r.Step(1.05);
  EXPECT_EQ(r.s.lastSwitch, 1.05);
  EXPECT_EQ(r.Position(), "2/3");
}

TEST(PhotoSlideshowStep, NextBeforeTheFollowingPhotoIsLoadedShowsItTheFrameItArrives) {
  SlideRun r(0, 3);
  r.Begin();
  r.book.pending = 1;  // the following photo is still on its way
  PhotoSlideshowNext(r.s);
  r.Step(0.05);  // the switch: nothing to show yet, the screen goes black
  EXPECT_FALSE(r.s.hasCurrent);
  r.Step(0.07);  // it arrives: no waiting for the quarter second of the fade
  ASSERT_TRUE(r.s.hasCurrent);
  EXPECT_EQ(r.s.lastSwitch, 0.07);
  EXPECT_EQ(r.Position(), "2/3");
}

TEST(PhotoSlideshowStep, PlacesAreFittedIntoTheBoxAndCentred) {
  SlideQuad q = PlaceSlide({400, 300}, 1280, 1024);  // enlarged into 1220 x 964
  EXPECT_FLOAT_EQ(q.left, (1280 - 1220) / 2.0f);
  EXPECT_FLOAT_EQ(q.right - q.left, 1220);
  EXPECT_FLOAT_EQ(q.bottom - q.top, 915);
  q = PlaceSlide({6000, 4000}, 1920, 1200);  // the box is at most 1280 x 1024
  EXPECT_FLOAT_EQ(q.right - q.left, 1280);
  EXPECT_FLOAT_EQ(q.bottom - q.top, 853);
}

}  // namespace
