// The photo slideshow, and what it shows after each frame for the window tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

// The photo slideshow in this process from book-order index `start`; 1 after
// its window closed, 0 when it cannot run here (no Direct3D 9).
int RunImageSlideshow(int start);

struct SlideshowFrameInfo {
  HWND window = nullptr;
  bool hasPhoto = false;
  int alpha = 0;
  bool windowed = true;
  int switches = 0;          // photos shown so far
  bool nextDecoded = false;  // the following photo is decoded and waits
  bool nextUploaded = false; // ... and its texture is wholly uploaded
  bool loadedAhead = false;  // ... and the show has taken it, ready for the switch
  int resets = 0;            // device resets that succeeded so far
  SIZE backBuffer = {};
  uint32_t centrePixel = 0;  // 0xRRGGBB read back from the back buffer
  RECT closeButton = {};     // client coordinates
  RECT nextButton = {};
  RECT slider = {};          // client coordinates
  RECT intervalText = {};    // where the interval's value was drawn
};
using SlideshowFrameHook = std::function<void(const SlideshowFrameInfo&)>;
// `readBack`: fill centrePixel (a copy of the whole back buffer each frame).
void SetSlideshowFrameHookForTesting(SlideshowFrameHook hook, bool readBack = true);
// What the show left behind as its device goes, read from the device, the
// display and the window after the way back from full screen.
struct SlideshowEndInfo {
  bool deviceWindowed = false;  // the device presents windowed
  int resets = 0;               // device resets that succeeded, the way back's included
  bool framed = false;          // the window has its caption and frame again
};
void SetSlideshowEndHookForTesting(std::function<void(const SlideshowEndInfo&)> hook);
