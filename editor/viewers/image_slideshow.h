// What the photo slideshow shows after each frame, for the window tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

struct SlideshowFrameInfo {
  HWND window = nullptr;
  bool hasPhoto = false;
  int alpha = 0;
  bool windowed = true;
  SIZE backBuffer = {};
  uint32_t centrePixel = 0;  // 0xRRGGBB read back from the back buffer
  RECT closeButton = {};     // client coordinates
};
using SlideshowFrameHook = std::function<void(const SlideshowFrameInfo&)>;
void SetSlideshowFrameHookForTesting(SlideshowFrameHook hook);
