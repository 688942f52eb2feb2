/*
 * Finds where callout arrows meet their shapes, tells which outline, arrow or handle a point hits,
 * and computes arrow heads and soft shadows. The two callout tests first try the shape's outline,
 * then the segment from the tip to the edge point that faces it. The shadow is made in two steps
 * tied by index: DropShadowPieces gives the rectangles and DropShadowFactors the darkening of one
 * of them, which ShadeChannel applies to a colour value. Much of the arithmetic is done in 64-bit
 * integers or doubles, so that coordinates near the 32-bit limits do not overflow.
 */
#include "foundation/portable/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace geometry {

namespace {

// Converting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and other
// values are clamped before the cast.
int32_t ToInt32(double v) {
  if (std::isnan(v)) return 0;
  return int32_t(std::clamp<double>(std::trunc(v), std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max()));
}

// Euclidean distance made an integer by adding 0.5 and truncating.
int64_t RoundedDistance(Point a, Point b) {
  double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return int64_t(std::sqrt(dx * dx + dy * dy) + 0.5);
}

bool ContainsWide(int64_t left, int64_t top, int64_t right, int64_t bottom, Point p) {
  return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

bool ContainsGrown(const Rect& r, int64_t by, Point p) {
  return ContainsWide(int64_t(r.left) - by, int64_t(r.top) - by, int64_t(r.right) + by,
                      int64_t(r.bottom) + by, p);
}

// Inside or on the ellipse with these semi-axes; an axis that is not positive
// leaves no ellipse at all.
double EllipseMeasure(double dx, double dy, double rx, double ry) {
  return dx * dx / (rx * rx) + dy * dy / (ry * ry);
}

}  // namespace

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool PtNearSegment(Point a, Point b, Point p, int tolerance) {
  if (a == b) return false;
  // The detour through p may exceed the direct length by less than the tolerance, which accepts a
  // thin ellipse around the segment. For (0,0)-(10,0) and p (5,3) both distances round to 6: 12 <
  // 3 + 10 hits with tolerance 3, but tolerance 2 misses. With tolerance 0 even a point on the
  // segment can miss.
  return RoundedDistance(p, b) + RoundedDistance(p, a) < int64_t(tolerance) + RoundedDistance(a, b);
}

Point GetEllipseEdgePoint(const Rect& box, Point toward) {
  const int64_t centreX = (int64_t(box.left) + box.right) / 2;
  const int64_t centreY = (int64_t(box.top) + box.bottom) / 2;
  if (IsEmpty(box)) return {ToInt32(double(centreX)), ToInt32(double(centreY))};
  const double rx = (double(box.right) - box.left) / 2, ry = (double(box.bottom) - box.top) / 2;
  const double e = toward.x - (double(box.left) + box.right) / 2;
  const double g = toward.y - (double(box.top) + box.bottom) / 2;
  double x = 0, y = ry;
  if (e != 0) {
    // Puts y = x * g / e into the ellipse equation and solves for x. Box (0,0,100,50) towards
    // (200,25) has rx 50, e 150 and g 0, so x is 50, y is 0 and the edge point is (100,25). A
    // vertical line (e = 0) would divide by zero and keeps the preset (0, ry).
    x = std::sqrt(1 / (g * g / (e * e * ry * ry) + 1 / (rx * rx)));
    y = x * g / e;
  }
  // Of the two crossings (x, y) and (-x, -y), the one nearer to the target.
  if ((e + x) * (e + x) + (g + y) * (g + y) < (e - x) * (e - x) + (g - y) * (g - y)) x = -x, y = -y;
  return {ToInt32(x + double(centreX) + 0.5), ToInt32(y + double(centreY) + 0.5)};
}

Point GetRectEdgePoint(const Rect& rect, Point p) {
  auto nearer = [](int32_t v, int32_t first, int32_t second) {
    return std::abs(int64_t(v) - first) <= std::abs(int64_t(v) - second) ? first : second;
  };
  // A point level with the rectangle, even one inside it, goes straight across to the nearer of
  // left and right; one above or below goes to top or bottom. Just the diagonal regions reach the
  // corners.
  if (p.y >= rect.top && p.y < rect.bottom) return {nearer(p.x, rect.left, rect.right), p.y};
  if (p.x >= rect.left && p.x < rect.right) return {p.x, nearer(p.y, rect.top, rect.bottom)};
  // Corners in the order that decides ties.
  const Point corners[] = {{rect.left, rect.top},
                           {rect.right, rect.bottom},
                           {rect.right, rect.top},
                           {rect.left, rect.bottom}};
  Point best = corners[0];
  int64_t bestDistance = RoundedDistance(p, best);
  for (const Point& c : corners) {
    int64_t d = RoundedDistance(p, c);
    if (d < bestDistance) best = c, bestDistance = d;
  }
  return best;
}

bool PtOnEllipseEdge(const Rect& box, Point p, int width) {
  if (IsEmpty(box)) return false;
  const double centreX = double((int64_t(box.left) + box.right) / 2);
  const double centreY = double((int64_t(box.top) + box.bottom) / 2);
  const double rx = double((int64_t(box.right) - box.left) / 2);
  const double ry = double((int64_t(box.bottom) - box.top) / 2);
  const double dx = p.x - centreX, dy = p.y - centreY;
  if (EllipseMeasure(dx, dy, rx + 4, ry + 4) > 1) return false;
  const double innerX = rx - width - 4, innerY = ry - width - 4;
  // Must come before the measure below, which squares the semi-axes: a negative one would act as
  // positive and zero would divide by zero.
  if (innerX <= 0 || innerY <= 0) return true;  // the band covers the whole ellipse
  return EllipseMeasure(dx, dy, innerX, innerY) >= 1;
}

bool PtOnRectEdge(const Rect& rect, Point p, int width) {
  if (IsEmpty(rect)) return false;
  // The band runs from 4 pixels outside to width + 4 inside: for sides 0 to 100 and width 2, x = 5
  // at mid-height hits and x = 6 does not. When the inner rectangle turns inside out it contains
  // nothing, so the whole shape hits.
  return ContainsGrown(rect, 4, p) && !ContainsGrown(rect, -(int64_t(width) + 4), p);
}

bool HitTestEllipseCallout(const Rect& box, int width, Point p, Point tip) {
  if (PtOnEllipseEdge(box, p, width)) return true;
  return tip != kNoTip && PtNearSegment(tip, GetEllipseEdgePoint(box, tip), p, width);
}

bool HitTestRectCallout(Point p, int width, const Rect& rect, Point tip) {
  if (PtOnRectEdge(rect, p, width)) return true;
  return tip != kNoTip && PtNearSegment(tip, GetRectEdgePoint(rect, tip), p, width);
}

int HitTestHandle(int handleSize, const Rect& rect, Point p, int edgeWidth, bool inside) {
  if (IsEmpty(rect)) return kHandleNone;
  const int64_t h = handleSize, e = edgeWidth;
  const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  struct Area {
    int64_t left, top, right, bottom;
    int code;
  } const areas[] = {
      {l - h, t - h, l + h, t + h, kHandleTopLeft},
      {l - h, b - h, l + h, b + h, kHandleBottomLeft},
      {r - h, t - h, r + h, t + h, kHandleTopRight},
      {r - h, b - h, r + h, b + h, kHandleBottomRight},
      {l - e, t + e, l + e, b - e, kHandleLeft},
      {l + e, b - e, r - e, b + e, kHandleBottom},
      {l + e, t - e, r - e, t + e, kHandleTop},
      {r - e, t + e, r + e, b - e, kHandleRight},
  };
  // The first match wins, so corners take precedence over edges, and on a rectangle smaller than
  // its handles the top-left corner wins where all four overlap.
  for (const Area& a : areas)
    if (ContainsWide(a.left, a.top, a.right, a.bottom, p)) return a.code;
  return inside && Contains(rect, p) ? kHandleInside : kHandleNone;
}

ArrowHead GetArrowHead(Point start, Point tip, int headSize) {
  const double a = std::atan2(double(tip.y) - start.y, double(tip.x) - start.x);
  const double c = std::cos(a), s = std::sin(a);
  auto turned = [&](double x, double y) {
    // Turns an offset given for an arrow pointing right into the real direction. From (0,0) to
    // (100,0) with head size 5 the ends are (95,-5) and (95,5).
    return Point{ToInt32(tip.x + std::trunc(x * c - y * s)), ToInt32(tip.y + std::trunc(x * s + y * c))};
  };
  return {turned(-headSize, -headSize), turned(-headSize, headSize)};
}

std::vector<Rect> DropShadowPieces(const Rect& r, int dx, int dy) {
  return {
      {r.left + dx, r.bottom, r.right, r.bottom + dy},
      {r.right, r.top + dy, r.right + dx, r.bottom},
      {r.right, r.bottom, r.right + dx, r.bottom + dy},
      {r.left, r.bottom, r.left + dx, r.bottom + dy},
      {r.right, r.top, r.right + dx, r.top + dy},
  };
}

std::vector<double> DropShadowFactors(int index, int width, int height, double darkness) {
  if (width <= 0 || height <= 0) return {};
  const double w = width, h = height;
  std::vector<double> factors(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    double previous = 0;  // a corner pixel beyond the quarter ellipse repeats it
    for (int x = 0; x < width; ++x) {
      double f = 0;
      if (index == 0) {
        // Fades downwards to 0 in the last row: height 4 and darkness 0.8 give 0.6, 0.4, 0.2, 0.
        // The right band below starts at full darkness instead: 0.8, 0.6, 0.4, 0.2 for width 4.
        f = darkness * (h - 1 - y) / h;
      } else if (index == 1) {
        f = darkness * (w - x) / w;
      } else {
        // u and v are distances from the corner of the piece that touches the rectangle: its right
        // side for index 3, its bottom for index 4, otherwise left and top.
        double u = index == 3 ? w - x : x;
        double v = index == 4 ? h - 1 - y : y + 1;
        double d = std::sqrt(u * u / (w * w) + v * v / (h * h));
        f = d <= 1 ? darkness * (1 - d) : previous;
      }
      factors[size_t(y) * size_t(width) + size_t(x)] = previous = f;
    }
  }
  return factors;
}

uint8_t ShadeChannel(uint8_t value, double factor) {
  return uint8_t(std::clamp(std::trunc(value * (1 - factor) + 0.5), 0.0, 255.0));
}

}  // namespace geometry
