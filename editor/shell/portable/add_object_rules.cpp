/*
 * Pure functions over integers that keep no state, so they can be called in any order. Placement
 * answers in the units of the spread size passed in, while dragged areas are scaled to
 * ten-thousandths of the viewer. Sizes of zero or less are caught before they can be divided by.
 */
#include "editor/shell/portable/add_object_rules.h"

#include <algorithm>

namespace addobject {

SpreadRect PlaceImage(int64_t imageW, int64_t imageH, int spreadW, int spreadH) {
  if (imageW <= 0 || imageH <= 0 || spreadW <= 0 || spreadH <= 0) return PlaceMiddleFifth(spreadW, spreadH);
  int64_t w, h;
  // Cross-multiplied, so the shapes compare without a division. A 4000 x 3000 picture on a 1000 x
  // 1000 spread fills the width: w 1000, h 750, a third is 333 x 250, giving {333, 375, 666, 625}.
  if (imageW * spreadH >= imageH * spreadW) {
    w = spreadW;
    h = std::max<int64_t>(1, imageH * spreadW / imageW);
  } else {
    h = spreadH;
    w = std::max<int64_t>(1, imageW * spreadH / imageH);
  }
  const int32_t tw = int32_t(w / 3), th = int32_t(h / 3);
  return {(spreadW - tw) / 2, (spreadH - th) / 2, (spreadW + tw) / 2, (spreadH + th) / 2};
}

SpreadRect PlaceMiddleFifth(int spreadW, int spreadH) {
  return {int32_t(0.4 * spreadW), int32_t(0.4 * spreadH), int32_t(0.6 * spreadW), int32_t(0.6 * spreadH)};
}

SpreadRect ViewerRectToSpreadUnits(const SpreadRect& viewer, int viewerW, int viewerH, bool rightToLeft) {
  if (viewerW <= 0 || viewerH <= 0) return {};
  SpreadRect r = {int32_t(int64_t(viewer.left) * 10000 / viewerW), int32_t(int64_t(viewer.top) * 10000 / viewerH),
                  int32_t(int64_t(viewer.right) * 10000 / viewerW), int32_t(int64_t(viewer.bottom) * 10000 / viewerH)};
  if (rightToLeft) {
    // Saved because the next line overwrites it: 1000..3000 mirrors to 7000..9000.
    const int32_t left = r.left;
    r.left = 10000 - r.right;
    r.right = 10000 - left;
  }
  return r;
}

int32_t ViewerToNatural(int32_t v, int naturalHeight, int viewerHeight) {
  if (viewerHeight <= 0) return v;
  return int32_t(0.5 + double(v) * naturalHeight / viewerHeight);
}

int32_t NaturalToViewer(int32_t v, int naturalHeight, int viewerHeight) {
  if (naturalHeight <= 0) return v;
  return int32_t(0.5 + double(v) * viewerHeight / naturalHeight);
}

SpreadRect Normalised(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

SpreadSteps EnabledSteps(int current, int count) {
  const bool down = current > 0, up = current < count - 1;
  return {down, down, up, up};
}

}  // namespace addobject
