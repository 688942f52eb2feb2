/*
 * Draws a page turn as a corner peeled along a straight fold. FoldPoints places the lifted corner
 * of each queued sheet, either from its progress or from the drag cursor, and DrawFrame makes a
 * fold from each point. It clips the page into a flat part and a mirrored flap for the outline,
 * then decides pixel by pixel whether the uncovered spread, the flap or the flat page shows. Page
 * coordinates start at the spine's foot, with x to the right and y upwards.
 */
#include "editor/viewers/portable/flip_peel.h"

#include <algorithm>
#include <cmath>

namespace flippeel {

namespace {

int Round(double v) { return int(std::trunc(v + 0.5)); }

struct Bgr {
  uint8_t b = 255, g = 255, r = 255;
};

// Takes x from the spine, so w / 2 is added before scaling: for w 800 and an image 400 wide, x = 0
// reads column 200. A missing or empty image gives white.
Bgr SourcePixel(const BgrPixels* image, int x, int y, int w, int h) {
  if (!image || !image->row0 || image->width <= 0 || image->height <= 0) return {};
  int sx = std::clamp(int(int64_t(x + w / 2) * image->width / w), 0, image->width - 1);
  int sy = std::clamp(int(int64_t(h - 1 - y) * image->height / h), 0, image->height - 1);
  const uint8_t* p = image->Row(sy) + 3 * sx;
  return {p[0], p[1], p[2]};
}

Bgr Darken(Bgr c, int percent) {
  return {uint8_t(c.b * percent / 100), uint8_t(c.g * percent / 100), uint8_t(c.r * percent / 100)};
}

// The page lying on its half: x between the spine and the outer edge.
struct Page {
  double lo, hi, h;
  bool Contains(double x, double y) const { return x >= lo && x < hi && y >= 0 && y < h; }
};

// The fold: the perpendicular bisector of the rest corner O and the corner P.
// side(p) < 0 on the corner's side, > 0 on the spine's; |side| is the
// distance from the line.
struct Fold {
  Vec mid, unit;
  double Side(double x, double y) const { return (x - mid.x) * unit.x + (y - mid.y) * unit.y; }
  Vec Mirror(double x, double y) const {
    double s = Side(x, y);
    return {x - 2 * s * unit.x, y - 2 * s * unit.y};
  }
};

Fold FoldOf(Vec o, Vec p) {
  double dx = p.x - o.x, dy = p.y - o.y;
  // The lower limit avoids a division by zero when both points coincide.
  double len = std::max(std::hypot(dx, dy), 1e-9);
  return {{(o.x + p.x) / 2, (o.y + p.y) / 2}, {dx / len, dy / len}};
}

// The part of a convex polygon on one side of the fold.
std::vector<Vec> Clip(const std::vector<Vec>& poly, const Fold& fold, bool cornerSide) {
  std::vector<Vec> out;
  auto inside = [&](const Vec& v) { return cornerSide ? fold.Side(v.x, v.y) <= 0 : fold.Side(v.x, v.y) >= 0; };
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vec& a = poly[i];
    const Vec& b = poly[(i + 1) % poly.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) {
      // The ends lie on different sides, so sa - sb cannot be zero. With sa -30 and sb 10, t is
      // 0.75 and the crossing lies three quarters of the way from a to b.
      double sa = fold.Side(a.x, a.y), sb = fold.Side(b.x, b.y);
      double t = sa / (sa - sb);
      out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
  }
  return out;
}

}  // namespace

// Moves the corner from one outer edge to the other on two straight slopes, highest at the spine
// with W / 8. For W 800 and n 1, a = 0 gives (400, 0), a = 0.25 gives (200, 50) and a = 0.5 gives
// (0, 100).
void FoldPosition(double a, int W, int n, int32_t out[2]) {
  double half = W / 2.0;
  int x, c;
  if (n >= 0) {
    if (a < 0.5) {
      x = Round((1 - 2 * a) * half);
      c = -2 * x;
    } else {
      x = -Round((a - 0.5) * 2 * half);
      c = 2 * x;
    }
  } else {
    if (a < 0.5) {
      x = Round((2 * a - 1) * half);
      c = 2 * x;
    } else {
      x = Round((a - 0.5) * 2 * half);
      c = -2 * x;
    }
  }
  out[0] = x;
  out[1] = Round((W + c) / 8.0);
}

// FoldPoints recognises a snapped cursor by exactly these coordinates, x of 0 or s.w and y of s.H,
// so the two must change together.
geometry::Point SnapCursor(const Scene& s, geometry::Point cursor) {
  return {cursor.x < s.W / 2.0 ? 0 : s.w, s.H};
}

std::vector<Vec> FoldPoints(const Scene& s, std::vector<double>* progress) {
  std::vector<Vec> points;
  int n = int(s.entries.size());
  double half = s.w / 2.0;
  bool snapped = (s.cursor.x == 0 || s.cursor.x == s.w) && s.cursor.y == s.H;
  if (progress) progress->clear();
  for (int i = 0; i < n; ++i) {
    Vec p;
    if (s.dragState == 0) {
      int32_t at[2];
      FoldPosition(s.entries[i].progress, s.W, s.screenDirection, at);
      p = {double(at[0]), double(at[1])};
    } else if (snapped) {
      p = {s.cursor.x - half, 0};
    } else {
      double dx = std::clamp(double(s.cursor.x), 0.0, double(s.W)) - s.W / 2.0;
      // The cursor's y runs downwards, so it is turned into a height above the bottom, at most H -
      // lift.
      double dy = s.H - std::clamp(double(s.cursor.y), double(s.lift), double(s.H));
      // Pages earlier in the queue run ahead.
      p = {dx - 32.0 * s.screenDirection * (n - 1 - i), dy};
      double r = std::hypot(p.x, p.y);
      // The corner cannot be further from the spine's foot than the page is wide, so it is pulled
      // back along its ray: with half 400, (600, 800) becomes (240, 320).
      if (r > half && r > 0) p = {p.x * half / r, p.y * half / r};
    }
    p.x = std::clamp(p.x, -half, half);
    // A small height keeps the corner off its rest point, so the fold has a direction even for a
    // page lying flat.
    p.y = std::max(p.y, 0.1);
    points.push_back(p);
    double landed = s.entries[i].progress;
    bool down = p.y <= 1;
    // A corner within a pixel of an outer edge and of the bottom counts as lying flat, and its
    // progress becomes exactly 0 or 1; elsewhere the entry's own value is kept.
    if (down && p.x <= 1 - half) landed = s.screenDirection > 0 ? 1.0 : 0.0;
    if (down && p.x >= half - 1) landed = s.screenDirection > 0 ? 0.0 : 1.0;
    if (progress) progress->push_back(landed);
  }
  return points;
}

void DrawFrame(const Scene& s, const BgrPixels& capture, std::vector<Polygon>* outline,
               std::vector<double>* progress) {
  // Runs before the drawing checks, so progress is filled in even when nothing can be drawn.
  std::vector<Vec> points = FoldPoints(s, progress);
  if (!s.baseImage || s.w <= 0 || s.h <= 0 || !capture.row0 || !s.rectLeft) return;
  int n = int(s.entries.size());
  double half = s.w / 2.0;
  int dir = s.screenDirection >= 0 ? 1 : -1;
  Vec rest = {dir * half, 0};
  Page page = {dir > 0 ? 0 : -half, dir > 0 ? half : 0, double(s.h)};
  std::vector<Vec> sheet = {{page.lo, 0}, {page.hi, 0}, {page.hi, page.h}, {page.lo, page.h}};
  std::vector<Fold> folds;
  for (const Vec& p : points) folds.push_back(FoldOf(rest, p));
  for (int i = 0; i < n; ++i) {
    const Fold& fold = folds[i];
    int left = s.rectLeft(s.entries[i].pageId);
    std::vector<Vec> flat = Clip(sheet, fold, false);
    std::vector<Vec> flap = Clip(sheet, fold, true);
    for (Vec& v : flap) v = fold.Mirror(v.x, v.y);
    double top = 0;
    for (const std::vector<Vec>* poly : {&flat, &flap}) {
      for (const Vec& v : *poly) top = std::max(top, v.y);
      if (outline && poly->size() >= 3) {
        Polygon out;
        for (const Vec& v : *poly) out.push_back({Round(v.x + half + left), Round(s.H - v.y)});
        outline->push_back(out);
      }
    }
    const BgrPixels* own = s.entries[i].image;
    bool paintFlat = i == 0 && s.entries[i].progress <= 1;
    const Fold* next = i + 1 < n ? &folds[i + 1] : nullptr;
    // Rows above the highest point of either polygon are skipped.
    int rows = std::min(s.h, int(std::ceil(top)) + 1);
    // These bounds give exactly w columns for odd widths too: w = 5 runs from -2 to 2.
    for (int x = -s.w / 2; x < s.w - s.w / 2; ++x) {
      int cx = left + s.w / 2 + x;
      if (cx < 0 || cx >= capture.width) continue;
      for (int y = 0; y < rows && y < capture.height; ++y) {
        double side = fold.Side(x, y);
        double d2 = side * side;
        Bgr c;
        if (page.Contains(x, y) && side < 0) {
          // Uncovered by the lifted corner: the spread it reveals, darker
          // near the fold; not where the next page still lies flat.
          if (next && next->Side(x, y) > 0) continue;
          c = SourcePixel(own, x, y, s.w, s.h);
          // Brightness rises from 40 percent on the fold to 100 at a squared distance of 3000,
          // about 55 pixels; at 750 it is 70.
          if (d2 <= 3000) c = Darken(c, Round(40 + 60 * std::sqrt(d2 / 3000)));
        } else if (Vec m = fold.Mirror(x, y); side >= 0 && page.Contains(m.x, m.y)) {
          // The flap: the back of the page, mirrored.
          c = SourcePixel(own, Round(m.x), Round(m.y), s.w, s.h);
          if (d2 <= 4600) c = Darken(c, Round(40 + 60 * std::sqrt(std::min(1.0, d2 / 4600 + 0.05))));
        } else if (paintFlat && page.Contains(x, y)) {
          c = SourcePixel(s.baseImage, x, y, s.w, s.h);
        } else {
          continue;
        }
        uint8_t* px = capture.Row(y) + 3 * cx;
        px[0] = c.b;
        px[1] = c.g;
        px[2] = c.r;
      }
    }
  }
}

}  // namespace flippeel
