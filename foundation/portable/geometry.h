// Pixel geometry of shapes, callouts and selection handles, and the shading
// of the soft drop shadow. Rectangles follow the Windows convention: left and
// top inside, right and bottom outside.
#pragma once

#include <cstdint>
#include <vector>

namespace geometry {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

bool IsEmpty(const Rect& r);
bool Contains(const Rect& r, Point p);  // as PtInRect

// Handle codes of HitTestHandle.
enum Handle : int {
  kHandleNone = 0,
  kHandleTopLeft = 1,
  kHandleTopRight = 2,
  kHandleBottomLeft = 3,
  kHandleBottomRight = 4,
  kHandleLeft = 5,
  kHandleTop = 6,
  kHandleRight = 7,
  kHandleBottom = 8,
  kHandleInside = 9,
};

// The point (-1, -1) as a callout's tip means the callout has no arrow.
constexpr Point kNoTip{-1, -1};

bool PtNearSegment(Point a, Point b, Point p, int tolerance);
// Where the line from the centre towards `toward` leaves the ellipse; the
// centre itself for a box without area.
Point GetEllipseEdgePoint(const Rect& box, Point toward);
Point GetRectEdgePoint(const Rect& rect, Point p);
bool PtOnEllipseEdge(const Rect& box, Point p, int width);
bool PtOnRectEdge(const Rect& rect, Point p, int width);
bool HitTestEllipseCallout(const Rect& box, int width, Point p, Point tip);
bool HitTestRectCallout(Point p, int width, const Rect& rect, Point tip);
int HitTestHandle(int handleSize, const Rect& rect, Point p, int edgeWidth, bool inside);

// The ends of the two head strokes of an arrow from `start` to `tip`.
struct ArrowHead {
  Point left;
  Point right;
};
ArrowHead GetArrowHead(Point start, Point tip, int headSize);

// The five pieces of the drop shadow in the order they are darkened: bottom
// band, right band, bottom-right, bottom-left and top-right corners.
std::vector<Rect> DropShadowPieces(const Rect& rect, int dx, int dy);
// Darkening factor of every pixel of piece `index` (of DropShadowPieces),
// row by row from the top.
std::vector<double> DropShadowFactors(int index, int width, int height, double darkness);
uint8_t ShadeChannel(uint8_t value, double factor);

}  // namespace geometry
