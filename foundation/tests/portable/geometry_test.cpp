/*
 * Checks integer geometry for drawing and picking shapes: which handle or outline a point hits,
 * where a line meets a rectangle or ellipse, and how arrow heads and drop shadows are laid out.
 * Expected values are worked out by hand for small shapes, so rounding, ties and half-open edges
 * are fixed to the pixel. Rectangles without area, or with swapped sides, have rows of their own.
 */
#include "foundation/portable/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace geometry;

namespace {

TEST(Geometry, HitTestHandle) {
  const Rect r{10, 10, 110, 60};
  // Codes 1 to 4 are the corners top-left, top-right, bottom-left and bottom-right, 5 to 8 the
  // left, top, right and bottom bands, 9 the interior and 0 a miss. With `inside` false an
  // interior point gives 0 instead of 9.
  struct Case {
    Point p;
    bool inside;
    int code;
  } cases[] = {
      {{10, 10}, false, 1},   {{10, 60}, false, 3},  {{110, 10}, false, 2}, {{110, 60}, false, 4},
      {{13, 13}, false, 1},   {{6, 6}, false, 1},    {{5, 6}, false, 0},    {{10, 35}, false, 5},
      {{60, 60}, false, 8},   {{60, 10}, false, 6},  {{60, 8}, false, 6},   {{60, 7}, false, 0},
      // The right edge is outside the rectangle: it is the right band, never inside.
      {{110, 35}, true, 7},   {{109, 35}, false, 7}, {{111, 35}, false, 7}, {{112, 35}, true, 0},
      {{60, 35}, false, 0},   {{60, 35}, true, 9},   {{14, 14}, true, 9},   {{12, 35}, true, 9},
      {{11, 15}, false, 5},   {{60, 59}, true, 8},   {{107, 12}, true, 2},
  };
  // Corners reach 4 and edge bands 2 to both sides of the line, the far end excluded: for the
  // corner at 10 that is 6 to 13, for the left edge 8 to 11. A corner wins where it overlaps a
  // band.
  for (const Case& c : cases)
    EXPECT_EQ(HitTestHandle(4, r, c.p, 2, c.inside), c.code) << c.p.x << "," << c.p.y;
  EXPECT_EQ(HitTestHandle(4, Rect{10, 10, 10, 60}, {10, 10}, 2, true), 0);
  EXPECT_EQ(HitTestHandle(4, Rect{50, 10, 10, 60}, {30, 30}, 2, true), 0);
}

TEST(Geometry, RectEdgePoint) {
  const Rect r{10, 10, 50, 30};
  // A point level with the rectangle goes sideways to the nearer of left and right, even when the
  // top is closer: (25, 15) gives (10, 15), not (25, 10). In the corner ties the larger of the two
  // axis distances is 1 for both corners; by straight-line distance (1, -1) would be nearer to (1,
  // 0).
  struct Case {
    Rect rect;
    Point p, edge;
  } cases[] = {
      {r, {0, 20}, {10, 20}},   {r, {100, 20}, {50, 20}}, {r, {30, 20}, {10, 20}},  // tie: left
      {r, {20, 0}, {20, 10}},   {r, {20, 100}, {20, 30}}, {r, {30, 21}, {10, 21}},
      {r, {25, 15}, {10, 15}},  {r, {45, 15}, {50, 15}},  {r, {0, 30}, {10, 30}},   // bottom is outside
      {r, {60, 40}, {50, 30}},  {r, {-5, -5}, {10, 10}},  {r, {60, 0}, {50, 10}},
      {{10, 10, 50, 31}, {30, 20}, {10, 20}},
      {{0, 0, 1, 1}, {1, -1}, {0, 0}},  // corner tie: top-left before top-right
      {{0, 0, 1, 1}, {1, 2}, {1, 1}},   // corner tie: bottom-right before bottom-left
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetRectEdgePoint(c.rect, c.p), c.edge) << c.p.x << "," << c.p.y;
  }
}

TEST(Geometry, EllipseEdgePoint) {
  const Rect box{0, 0, 100, 50};
  // Results round to the nearest pixel. Toward (150, 125) the direction is diagonal, and the
  // ellipse with semi-axes 50 and 25 is met 22.36 from the centre on both axes: (72.36, 47.36)
  // gives (72, 47).
  struct Case {
    Rect box;
    Point toward, edge;
  } cases[] = {
      {box, {200, 25}, {100, 25}}, {box, {-100, 25}, {0, 25}}, {box, {50, 100}, {50, 50}},
      {box, {50, -100}, {50, 0}},  {box, {150, 125}, {72, 47}}, {box, {-50, -75}, {28, 3}},
      {box, {50, 25}, {50, 50}},  // the centre itself: straight down
      // Boxes without area give their centre.
      {{10, 10, 10, 40}, {100, 100}, {10, 25}},
      {{10, 10, 40, 10}, {100, 100}, {25, 10}},
      {{40, 40, 10, 10}, {100, 100}, {25, 25}},
      {{10, 10, 11, 40}, {100, 25}, {11, 25}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetEllipseEdgePoint(c.box, c.toward), c.edge) << c.toward.x << "," << c.toward.y;
  }
  // This box is wider than int32_t can hold, so 32-bit subtraction would wrap to -2. The signs
  // alone are checked.
  const int32_t big = std::numeric_limits<int32_t>::max();
  Point far = GetEllipseEdgePoint({-big, -big, big, big}, {big, big});
  EXPECT_GT(far.x, 0);
  EXPECT_GT(far.y, 0);
}

TEST(Geometry, PtNearSegment) {
  // The rows fit a detour measure, not a distance: the way from a over p to b, less the length of
  // ab, must be below the tolerance. (12, 0) costs 12 + 2 - 10 = 4, which passes with 5 and fails
  // with 4.
  struct Case {
    Point a, b, p;
    int tolerance;
    bool near;
  } cases[] = {
      {{0, 0}, {10, 0}, {5, 0}, 1, true},   {{0, 0}, {10, 0}, {5, 3}, 1, false},
      {{0, 0}, {10, 0}, {5, 3}, 3, true},   {{0, 0}, {10, 0}, {12, 0}, 5, true},
      {{0, 0}, {10, 0}, {12, 0}, 4, false}, {{0, 0}, {10, 0}, {5, 0}, 0, false},
      {{3, 3}, {3, 3}, {3, 3}, 100, false},  // coinciding ends: no segment
  };
  for (const Case& c : cases) EXPECT_EQ(PtNearSegment(c.a, c.b, c.p, c.tolerance), c.near);
}

TEST(Geometry, PtOnEllipseEdge) {
  const Rect box{0, 0, 100, 100};  // centre (50, 50), semi-axes 50: band 44..54 for width 2
  // The band reaches two widths outwards and three inwards, both limits included. For the box of
  // side 10 the inner semi-axis would be 5 - 6, below zero, so even the centre is on the edge.
  struct Case {
    Rect box;
    Point p;
    bool on;
  } cases[] = {
      {box, {50, 50}, false}, {box, {100, 50}, true}, {box, {50, -4}, true},
      {box, {50, -5}, false}, {box, {50, 6}, true},   {box, {50, 7}, false},
      {box, {104, 50}, true}, {box, {105, 50}, false},
      // Too small for an inner ellipse: the band covers it all.
      {{0, 0, 10, 10}, {5, 5}, true}, {{0, 0, 10, 10}, {5, -3}, true},
      {{0, 0, 10, 10}, {5, -5}, false},
      {{0, 0, 0, 10}, {0, 5}, false},  // no area
  };
  for (const Case& c : cases) EXPECT_EQ(PtOnEllipseEdge(c.box, c.p, 2), c.on) << c.p.x << "," << c.p.y;
}

TEST(Geometry, PtOnRectEdge) {
  const Rect r{10, 10, 50, 30};  // grown (6, 6, 54, 34), shrunk (16, 16, 44, 24)
  // A hit is in the grown rectangle but not in the shrunk one, both without their right and bottom
  // edges. So 53 is still in and 54 out, while 44 has already left the shrunk one and hits.
  struct Case {
    Point p;
    int width;
    bool on;
  } cases[] = {
      {{6, 6}, 2, true},    {{5, 6}, 2, false},   {{53, 33}, 2, true}, {{54, 20}, 2, false},
      {{16, 16}, 2, false}, {{15, 16}, 2, true},  {{20, 20}, 2, false}, {{43, 23}, 2, false},
      {{44, 23}, 2, true},  {{30, 20}, 20, true},  // the band covers it all
  };
  for (const Case& c : cases) EXPECT_EQ(PtOnRectEdge(r, c.p, c.width), c.on) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(PtOnRectEdge({10, 10, 10, 30}, {10, 20}, 2));
}

TEST(Geometry, CalloutHitTests) {
  const Rect r{10, 10, 50, 30};
  // The rectangle form takes the point first, the ellipse form below takes the box first.
  EXPECT_TRUE(HitTestRectCallout({75, 20}, 2, r, {100, 20}));   // on the arrow
  EXPECT_TRUE(HitTestRectCallout({30, 8}, 2, r, {100, 20}));    // on the outline
  EXPECT_FALSE(HitTestRectCallout({75, 40}, 2, r, {100, 20}));
  EXPECT_FALSE(HitTestRectCallout({75, 20}, 2, r, kNoTip));
  // Without a tip there is no arrow to hit on the way to (-1, -1).
  EXPECT_FALSE(HitTestRectCallout({3, 3}, 2, r, kNoTip));
  EXPECT_TRUE(HitTestRectCallout({3, 3}, 2, r, {-2, -2}));

  const Rect box{0, 0, 100, 50};
  EXPECT_TRUE(HitTestEllipseCallout(box, 2, {150, 25}, {200, 25}));
  EXPECT_TRUE(HitTestEllipseCallout(box, 2, {50, 1}, {200, 25}));
  EXPECT_FALSE(HitTestEllipseCallout(box, 2, {150, 40}, {200, 25}));
  EXPECT_FALSE(HitTestEllipseCallout(box, 2, {25, -20}, kNoTip));
  EXPECT_FALSE(HitTestEllipseCallout({5, 5, 5, 5}, 2, {5, 5}, {5, 5}));
}

TEST(Geometry, ArrowHeadStrokesGoBackAt45Degrees) {
  // The size 10 is measured back along the shaft and again sideways, so a stroke is about 14.14
  // long. On the diagonal a stroke runs along one axis: 100 - 14.14 gives 86.
  ArrowHead right = GetArrowHead({0, 0}, {100, 0}, 10);
  EXPECT_EQ(right.left, (Point{90, -10}));
  EXPECT_EQ(right.right, (Point{90, 10}));
  ArrowHead diagonal = GetArrowHead({0, 0}, {100, 100}, 10);
  EXPECT_EQ(diagonal.left, (Point{100, 86}));
  EXPECT_EQ(diagonal.right, (Point{86, 100}));
}

TEST(Geometry, DropShadowPiecesAndFactors) {
  const std::vector<Rect> pieces = DropShadowPieces({10, 20, 110, 220}, 4, 3);
  // The order matters, because DropShadowFactors takes the piece by this index: bottom, right,
  // then the corners bottom-right, bottom-left and top-right. The pieces meet without overlap, so
  // no pixel is darkened twice.
  const std::vector<Rect> expected = {
      {14, 220, 110, 223}, {110, 23, 114, 220}, {110, 220, 114, 223}, {10, 220, 14, 223}, {110, 20, 114, 23}};
  EXPECT_EQ(pieces, expected);

  auto at = [](const std::vector<double>& f, int width, int x, int y) { return f[size_t(y * width + x)]; };
  // A factor is 0.5 * (1 - d). Going down, d starts one step in, so row 0 of 4 gives 0.5 * 3/4 =
  // 0.375 and row 3 gives 0. Going right, d starts at 0, so column 3 gives 0.125.
  std::vector<double> bottom = DropShadowFactors(0, 5, 4, 0.5);
  EXPECT_DOUBLE_EQ(at(bottom, 5, 2, 0), 0.375);
  EXPECT_DOUBLE_EQ(at(bottom, 5, 2, 3), 0.0);
  std::vector<double> right = DropShadowFactors(1, 4, 5, 0.5);
  EXPECT_DOUBLE_EQ(at(right, 4, 0, 1), 0.5);
  EXPECT_DOUBLE_EQ(at(right, 4, 3, 1), 0.125);
  std::vector<double> corner = DropShadowFactors(2, 4, 4, 0.5);
  EXPECT_DOUBLE_EQ(at(corner, 4, 0, 0), 0.375);  // d = 1/4
  EXPECT_DOUBLE_EQ(at(corner, 4, 0, 2), 0.125);  // d = 3/4
  // Beyond the quarter ellipse a pixel repeats the one before it in its row.
  EXPECT_GT(at(corner, 4, 2, 2), 0.0);
  EXPECT_DOUBLE_EQ(at(corner, 4, 3, 2), at(corner, 4, 2, 2));
  EXPECT_DOUBLE_EQ(at(corner, 4, 3, 3), 0.0);
  std::vector<double> bottomLeft = DropShadowFactors(3, 4, 4, 0.5);
  EXPECT_DOUBLE_EQ(at(bottomLeft, 4, 3, 0), 0.5 * (1 - std::sqrt(1.0 / 16 + 1.0 / 16)));
  std::vector<double> topRight = DropShadowFactors(4, 4, 4, 0.5);
  EXPECT_DOUBLE_EQ(at(topRight, 4, 0, 3), 0.5);  // d = 0 at its bottom-left corner
  EXPECT_TRUE(DropShadowFactors(0, 0, 4, 0.5).empty());

  // The channel is scaled by 1 - factor and rounded: 200 * 0.625 = 125 and 127.5 gives 128. A
  // factor above 1 stops at black.
  EXPECT_EQ(ShadeChannel(200, 0.375), 125);
  EXPECT_EQ(ShadeChannel(255, 0.5), 128);
  EXPECT_EQ(ShadeChannel(255, 2.0), 0);
}

}  // namespace
