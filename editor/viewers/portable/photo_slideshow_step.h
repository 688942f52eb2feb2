// The photo slideshow's state and its step per frame, free of Direct3D: the
// clock and the loading of photos are given to it, so the fades, the switch,
// the countdown and the position text follow from the time alone.
//
// Each photo fades in from black over the first 0.25 s of its interval,
// stays, and fades out over the last 0.25 s; the following photo is loaded
// during the steady part, so the switch needs no loading.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/portable/image_fit.h"

// Loads photo `index` for showing next: loaded (`size` is the size of what
// was loaded), failed (missing or undecodable: passed over), or still on its
// way (asked again on a later frame; the loop never waits for it).
enum class SlideLoad { kLoaded, kFailed, kPending };
using SlideLoadFunction = std::function<SlideLoad(int index, PixelSize& size)>;

struct SlideQuad {
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct PhotoSlideshowState {
  double interval = 10;     // seconds, from the slider
  double lastSwitch = -11;  // -(interval + 1): nothing shown yet
  int index = -1;           // the photo loaded last
  int count = 0;            // photos in the book
  bool hasCurrent = false;  // a photo on screen
  PixelSize currentSize;
  bool hasNext = false;     // the following photo, loaded ahead
  int nextIndex = -1;
  PixelSize nextSize;
  bool playing = true;
  int alpha = 0;            // 0..255
  double frozenElapsed = 0;
  SlideQuad quad;
  // The bar's texts after each step.
  std::u16string countdownText, positionText, intervalText;
  bool pauseLabel = true;   // the play button reads "Pause" (else "Play")
  bool wantFullScreen = false;  // set when a photo is loaded from a window
  int loads = 0;            // photos asked of the loader (for the tests)
  int switches = 0;         // the one loaded ahead became the one shown
  bool aheadFailed = false; // no photo loaded ahead this interval: not tried again until the next

  // Starts at book-order index `start` of `photos`.
  void Reset(int start, int photos);
};

// One frame at time `t` (seconds). `slider` is the interval the user set;
// cw x ch the window's client size; `windowed` whether the window is not full
// screen (the first photo loaded asks for full screen).
void StepPhotoSlideshow(PhotoSlideshowState& s, double t, int slider, int cw, int ch, bool windowed,
                        const SlideLoadFunction& load);

// The buttons: previous, play/pause, next.
void PhotoSlideshowPrevious(PhotoSlideshowState& s);
void PhotoSlideshowPlayPause(PhotoSlideshowState& s);
void PhotoSlideshowNext(PhotoSlideshowState& s);

// Loads the photo after the last one loaded, wrapping, passing over the ones
// that fail: kLoaded, kPending (that photo is still on its way) or kFailed
// when none of the book's photos loads.
SlideLoad LoadNextSlide(PhotoSlideshowState& s, bool windowed, const SlideLoadFunction& load);

// The photo's place: fitted (enlarging) into the window less 60 pixels, at
// most 1280 x 1024, centred.
SlideQuad PlaceSlide(PixelSize image, int cw, int ch);
