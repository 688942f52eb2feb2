// The movie control's place and scales over its object's rectangle.
#include "editor/viewers/portable/movie_fit.h"

#include <gtest/gtest.h>

using bookview::FitMovie;
using bookview::MovieFit;
using geometry::Rect;

TEST(MovieFit, NaturalSizeFittedAndCentred) {
  struct Case {
    int32_t w, h;
    Rect area;
    Rect place;
    float scaleX, scaleY;
  } cases[] = {
      // Narrower than the rectangle: full height, centred across; each
      // direction's scale from its own rounded side.
      {320, 240, {10, 20, 410, 220}, {76, 20, 343, 220}, 267.0f / 320, 200.0f / 240},
      // Smaller: enlarged to the full width, centred down.
      {100, 50, {0, 0, 400, 400}, {0, 100, 400, 300}, 4.0f, 4.0f},
      // Already the rectangle's size.
      {640, 480, {5, 5, 645, 485}, {5, 5, 645, 485}, 1.0f, 1.0f},
      // Taller than the rectangle, partly off the spread's left and top.
      {200, 400, {-100, -50, 100, 50}, {-25, -50, 25, 50}, 0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    const auto fit = FitMovie(c.w, c.h, c.area);
    ASSERT_TRUE(fit) << c.w << "x" << c.h;
    EXPECT_EQ(fit->rect, c.place) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(fit->scaleX, c.scaleX) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(fit->scaleY, c.scaleY) << c.w << "x" << c.h;
  }
}

TEST(MovieFit, NothingWithoutAnArea) {
  EXPECT_FALSE(FitMovie(0, 240, {0, 0, 100, 100}));
  EXPECT_FALSE(FitMovie(320, -1, {0, 0, 100, 100}));
  EXPECT_FALSE(FitMovie(320, 240, {0, 0, 0, 100}));
  EXPECT_FALSE(FitMovie(320, 240, {100, 100, 50, 50}));
  EXPECT_FALSE(FitMovie(320, 240, {INT32_MIN, 0, INT32_MAX, 100}));
}
