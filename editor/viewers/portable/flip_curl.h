// The first page-turn kind's drawing: each turning page is a sheet hinged at
// the spine and seen from in front and above. As it lifts, its free edge runs
// on an ellipse (half-axes w/2 and the lift band) towards the spine, its
// bottom edge rises in a curve that is steep at the spine and flat at the tip,
// and the page is mapped onto the curve by arc length, lit on the right half
// and shaded on the left. Free of windows.h: drawn into plain pixel rows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/viewers/portable/flip_turn.h"
#include "foundation/portable/bgr_pixels.h"
#include "foundation/portable/geometry.h"

namespace flipcurl {

struct Bgr {
  uint8_t b = 255, g = 255, r = 255;
  bool operator==(const Bgr&) const = default;
};

constexpr double kPi = 3.14159265359;

// Angle of a page with the given progress (clamped into 0..1): 0 lies flat on
// the right half, pi on the left. `screenDirection` +1: pages travel right
// to left.
double PageAngle(double progress, int screenDirection);

// The columns of one page at angle theta (not pi/2), counted from the spine
// outwards: column j (1..n) lies at x = w/2 + sigma j.
struct Curl {
  int sigma = 1;  // +1 over the right half, -1 over the left
  int n = 0;
  std::vector<int> rise;           // D(j): the bottom edge above the spread's bottom
  std::vector<int> ellipse;        // E(j): the tip's ellipse at that column
  std::vector<double> slope;       // of the bottom edge; drives the shading
  std::vector<double> arcFraction;  // arc length up to j over the whole arc
};
// Index 0 of the vectors is column 1. w: spread width, lift: band height (at
// least 1 is used).
Curl ComputeCurl(int w, int lift, double theta);

// Source column of page column j (0-based index into the curl) in an image
// `srcWidth` wide.
int SourceColumn(const Curl& curl, int index, int srcWidth);
// The column's pixel colour after lighting (right half) or shading (left).
Bgr Shade(const Curl& curl, int index, Bgr c);

using flipturn::Sheet;

struct Scene : flipturn::FrameGeometry {
  int basePageId = 0;
  std::function<int(int pageId)> rectLeft;   // spread rectangle's left edge in the flip window
  std::function<Bgr(int pageId)> pageColour;  // page edge colour
};

// Draws the static halves and every page into `capture`, whose Row(r) is row
// r counted from the bottom of the flip window, and adds the lifted pages'
// outline (flip-window coordinates, top down) to `outline`: one list of
// rectangles per page, the rectangles of one page never overlapping.
using Outline = std::vector<std::vector<geometry::Rect>>;
void DrawFrame(const Scene& scene, const BgrPixels& capture, Outline* outline);

}  // namespace flipcurl
