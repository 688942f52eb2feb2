// The main view's pictures, drawn once at run time: the button sprite strips
// (cells side by side, the pressed look in a second row) and the banner.
#pragma once

#include <windows.h>

constexpr UINT kBannerActive = 640, kBannerInactive = 642;

struct SpriteStrip {
  HBITMAP bitmap = nullptr;  // owned by the caller (DeleteObject)
  int cellWidth = 0, cellHeight = 0;
};

// The strip of a sprite bitmap id (612/622, 613/621, 614, 615, 631/632), or
// the banner (640/642: one row, cellWidth its width). An unknown id gives an
// empty strip.
SpriteStrip CreateSpriteStrip(UINT id);
