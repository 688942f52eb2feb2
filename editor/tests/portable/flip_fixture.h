// Shared by the page-turn drawing tests: a 200 x 140 spread in a 240-wide
// flip window (lift 32, H 172), and pixel rows to draw into.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/viewers/portable/flip_turn.h"

namespace fliptest {

constexpr int kW = 200, kH = 140, kLift = 32, kWndW = 240, kWndH = 172, kLeft = 20;

inline void SetSmallFrame(flipturn::FrameGeometry& f, int direction) {
  f.w = kW;
  f.h = kH;
  f.lift = kLift;
  f.W = kWndW;
  f.H = kWndH;
  f.screenDirection = direction;
}

}  // namespace fliptest
