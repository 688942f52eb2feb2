/*
 * Checks the corner-peel page turn from the path of the corner up to the drawn pixels.
 * FoldPosition gives the corner for a progress value, and FoldPoints gives one per page, following
 * the cursor instead while a page is dragged. DrawFrame then paints the fold and reports outlines
 * and progress. Fold points count from the foot of the spine with y upwards, whereas the cursor
 * counts from the window's top left.
 */
#include "editor/viewers/portable/flip_peel.h"

#include "editor/tests/portable/flip_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace flippeel;
using namespace fliptest;

namespace {

Scene MakeScene(int direction, std::vector<double> progress) {
  Scene s;
  SetSmallFrame(s, direction);
  for (double p : progress) s.entries.push_back({p, 1, nullptr});
  s.rectLeft = [](int) { return kLeft; };
  return s;
}

struct Pixels {
  std::vector<uint8_t> bytes;
  BgrPixels view;
  Pixels(int w, int h, uint8_t v) : bytes(size_t(w) * h * 3, v) { view = {bytes.data(), ptrdiff_t(w) * 3, w, h}; }
  // One channel is enough, since all three bytes of a pixel are filled alike.
  int At(int x, int y) const { return view.Row(y)[3 * x]; }
};

}  // namespace

TEST(FlipPeel, CornerRunsAlongATent) {
  struct Case {
    double progress;
    int direction;
    int x, y;
  } cases[] = {{0, 1, 500, 0},   {0.25, 1, 250, 63}, {0.5, 1, 0, 125},  {1, 1, -500, 0},
               {0, -1, -499, 0}, {0.75, -1, 250, 63}, {0.5, -1, 0, 125}, {1, -1, 500, 0}};
  // With a width of 1000 the corner travels from 500 to -500 and climbs to 125 halfway. A quarter
  // of the way the height is 62.5, rounded to 63. Right to left starts at -499, not -500.
  for (const Case& c : cases) {
    int32_t at[2];
    FoldPosition(c.progress, 1000, c.direction, at);
    EXPECT_EQ(at[0], c.x) << c.progress << " " << c.direction;
    EXPECT_EQ(at[1], c.y) << c.progress << " " << c.direction;
  }
}

TEST(FlipPeel, DraggedCornerStaysInReachAndLandsWhereLetGo) {
  Scene s = MakeScene(1, {0.2, 0.1});
  s.dragState = 1;
  // In fold coordinates this is (30, 20): 150 - 120 across and 172 - 152 up.
  s.cursor = {kWndW / 2 + 30, kWndH - 20};
  std::vector<Vec> p = FoldPoints(s, nullptr);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_DOUBLE_EQ(p[1].x, 30) << "the last page under the cursor";
  EXPECT_DOUBLE_EQ(p[0].x, -2) << "the one before runs 32 pixels ahead";
  EXPECT_DOUBLE_EQ(p[0].y, 20);
  // Far above: pulled in onto the half circle around the spine's foot.
  s.cursor = {kWndW / 2, 0};
  p = FoldPoints(s, nullptr);
  // The cursor is 172 above the spine's foot, but a page is only 100 wide, so the corner cannot
  // get further away than that without tearing.
  EXPECT_NEAR(std::hypot(p[1].x, p[1].y), kW / 2.0, 1e-9);
  // Let go: the corner snaps to the nearer bottom corner.
  struct Case {
    int x;
    double progress;
  } cases[] = {{10, 1.0}, {kWndW - 10, 0.0}};
  for (const Case& c : cases) {
    Scene after = MakeScene(1, {0.4});
    after.dragState = -1;
    // Left to right, the left corner is the end of the turn (1.0) and the right one its start
    // (0.0). The cursor must be snapped first, as FoldPoints derives the progress from it.
    after.cursor = SnapCursor(after, {c.x, 50});
    std::vector<double> progress;
    FoldPoints(after, &progress);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_DOUBLE_EQ(progress[0], c.progress) << c.x;
  }
}

TEST(FlipPeel, FlapUncoveredCornerAndFlatPart) {
  Pixels capture(kWndW, kWndH, 1);
  // The fills 1, 100 and 200 differ so that a pixel's value tells whether it came from the window,
  // the base picture or the page's own picture.
  Pixels base(kW, kH, 100), own(kW, kH, 200);
  Scene s = MakeScene(1, {0.5});
  s.baseImage = &base.view;
  s.entries[0].image = &own.view;
  std::vector<Polygon> outline;
  std::vector<double> progress;
  DrawFrame(s, capture.view, &outline, &progress);
  EXPECT_EQ(outline.size(), 2u) << "flat part and flap";
  EXPECT_DOUBLE_EQ(progress[0], 0.5) << "still on its way";
  // Corner at (0, 30) above the spine: the fold runs between it and (100, 0).
  int spine = kLeft + kW / 2;
  int uncovered = capture.At(spine + 99, 1);
  EXPECT_GT(uncovered, 150) << "uncovered corner: the spread it reveals";
  EXPECT_LT(uncovered, 200) << "a little darker near the fold";
  EXPECT_EQ(capture.At(spine + 20, 120), 100) << "flat part: the page being left";
  EXPECT_EQ(capture.At(spine - 20, 120), 1) << "the other half is not the page's";
  int flap = capture.At(spine + 5, 30);
  EXPECT_GT(flap, 80) << "flap: the page's own image, shaded near the fold";
  EXPECT_LT(flap, 200);
  // No base image: nothing drawn.
  Pixels untouched(kWndW, kWndH, 1);
  s.baseImage = nullptr;
  DrawFrame(s, untouched.view, &outline, &progress);
  EXPECT_EQ(untouched.At(spine + 99, 1), 1);
  // Zero sizes never divide.
  Scene empty = MakeScene(1, {0.3});
  empty.w = 0;
  empty.baseImage = &base.view;
  DrawFrame(empty, untouched.view, &outline, &progress);
}
