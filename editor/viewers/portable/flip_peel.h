// The second page-turn kind's drawing: a flat page peeled from its outer
// bottom corner. The corner is carried along a low arc to the other side; the
// page folds along the line halfway between the corner's rest position and
// where it is now, and the folded flap shows the back of the page mirrored.
// Free of windows.h: drawn into plain pixel rows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/viewers/portable/flip_turn.h"
#include "foundation/portable/bgr_pixels.h"
#include "foundation/portable/geometry.h"

namespace flippeel {

// Coordinates: origin at the spine on the spread's bottom edge, x to the
// right, y upwards.
struct Vec {
  double x = 0, y = 0;
};

// The corner's position for a progress, relative to the middle of a flip
// window W wide: from one outer end to the other along a tent whose top, at
// progress 0.5, stands W/8 above the bottom. `screenDirection` +1: pages
// travel right to left.
void FoldPosition(double progress, int W, int screenDirection, int32_t out[2]);

using flipturn::Sheet;

struct Scene : flipturn::FrameGeometry {
  int dragState = 0;       // 1 dragging, -1 just let go, 0 otherwise
  geometry::Point cursor;  // flip-window client coordinates, while dragging
  std::function<int(int pageId)> rectLeft;  // spread rectangle's left edge in the flip window
};

// Where the corner of every queued page stands this frame (clamped into the
// page's reach), and the progress a page gets when its corner has reached the
// bottom at either end (1 landed, 0 gone back; unchanged otherwise).
std::vector<Vec> FoldPoints(const Scene& scene, std::vector<double>* progress);
// The cursor as the drag leaves it: while dragging it follows the mouse;
// once let go it snaps to the nearer bottom corner of the spread.
geometry::Point SnapCursor(const Scene& scene, geometry::Point cursor);

// Draws every page into `capture` (Row(r): row r counted from the bottom of
// the flip window) and adds each page's flat part and flap as polygons
// (flip-window coordinates, top down) to `outline`. `progress` returns the
// entries' progress after landing.
using Polygon = std::vector<geometry::Point>;
void DrawFrame(const Scene& scene, const BgrPixels& capture, std::vector<Polygon>* outline,
               std::vector<double>* progress);

}  // namespace flippeel
