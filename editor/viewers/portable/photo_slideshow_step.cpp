/*
 * Works out from the time and the slideshow state what a frame shows: the photo, its place and
 * brightness, and the bar's texts. The step measures the seconds since the last switch and from
 * them fades, loads ahead or switches. The buttons just change the index, flags and switch time,
 * and the next step does any loading they call for. Reset comes first, as it sets the photo count
 * that loading and wrapping rely on.
 */
#include "editor/viewers/portable/photo_slideshow_step.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kFade = 0.25;
constexpr double kSkipAhead = 20;  // more than the longest interval

std::u16string Text(const char* format, int a, int b = 0) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

void ReleaseNext(PhotoSlideshowState& s) {
  s.hasNext = false;
  s.nextIndex = -1;
}

void Switch(PhotoSlideshowState& s, double t, int cw, int ch, bool windowed, const SlideLoadFunction& load) {
  // If a photo was showing and none is ahead, nothing loads here: the screen empties and later
  // steps ask for one.
  const bool hadCurrent = s.hasCurrent;
  s.hasCurrent = false;
  if (!hadCurrent && !s.hasNext) LoadNextSlide(s, windowed, load);
  if (s.hasNext) {
    s.hasCurrent = true;
    s.currentSize = s.nextSize;
    s.quad = PlaceSlide(s.currentSize, cw, ch);
  }
  ReleaseNext(s);
  ++s.switches;
  s.aheadFailed = false;
  s.alpha = s.playing ? 0 : 255;
  s.lastSwitch = t;
}

}  // namespace

void PhotoSlideshowState::Reset(int start, int photos) {
  *this = PhotoSlideshowState{};
  // One before the start, because loading begins at index + 1.
  index = start - 1;
  count = photos;
}

SlideQuad PlaceSlide(PixelSize image, int cw, int ch) {
  const int boxW = std::min(cw - 60, 1280), boxH = std::min(ch - 60, 1024);
  // A 1920 x 1080 window gives a box of 1280 x 1020. A side of 60 pixels or less leaves no box,
  // and the image keeps its size.
  PixelSize fit = boxW > 0 && boxH > 0 ? FitSize(image, boxW, boxH, true) : image;
  return SlideQuad{(cw - fit.cx) / 2.0f, (ch - fit.cy) / 2.0f, (cw + fit.cx) / 2.0f, (ch + fit.cy) / 2.0f};
}

SlideLoad LoadNextSlide(PhotoSlideshowState& s, bool windowed, const SlideLoadFunction& load) {
  if (windowed) s.wantFullScreen = true;
  ReleaseNext(s);
  int i = s.index + 1 < 0 ? 0 : s.index + 1;
  for (int attempt = 0; attempt < s.count; ++attempt, ++i) {
    if (i >= s.count) i = 0;
    PixelSize size;
    ++s.loads;
    const SlideLoad result = load ? load(i, size) : SlideLoad::kFailed;
    if (result == SlideLoad::kPending) return result;  // asked again from the same photo
    if (result == SlideLoad::kLoaded && size.cx > 0 && size.cy > 0) {
      s.index = i;
      s.hasNext = true;
      s.nextIndex = i;
      s.nextSize = size;
      return result;
    }
    // Failures advance the index too, so a call after kPending resumes at the pending photo, not
    // at the failed ones before it.
    s.index = i;
  }
  return SlideLoad::kFailed;
}

void StepPhotoSlideshow(PhotoSlideshowState& s, double t, int slider, int cw, int ch, bool windowed,
                        const SlideLoadFunction& load) {
  s.pauseLabel = s.playing;
  s.interval = slider;
  s.countdownText.clear();
  // True on the first step after Reset with the slider at 10: -11 becomes -10, so a step at t = 3
  // counts 13 seconds and switches.
  if (s.lastSwitch == -s.interval - 1) {
    s.lastSwitch = -s.interval;
    return;
  }
  if (!s.playing) {
    if (s.hasCurrent) {
      // Moves along with the clock to hold the elapsed time: paused 4 s in, at t = 100 this is 96,
      // and playing resumes from 4.
      s.lastSwitch = t - s.frozenElapsed;
      s.alpha = 255;
    } else {
      Switch(s, t, cw, ch, windowed, load);
      s.alpha = 255;
      s.lastSwitch = t - s.frozenElapsed;
    }
  } else {
    const double elapsed = t - s.lastSwitch;
    s.frozenElapsed = elapsed;
    // Nothing on screen (the first photo, or one skipped to before it was
    // loaded): the photo is asked for every frame and shown the frame it
    // arrives, the first quarter second included.
    if (!s.hasCurrent && elapsed <= s.interval && !s.aheadFailed) {
      if (!s.hasNext) s.aheadFailed = LoadNextSlide(s, windowed, load) == SlideLoad::kFailed;
      if (s.hasNext) {
        Switch(s, t, cw, ch, windowed, load);
        return StepPhotoSlideshow(s, t, int(s.interval), cw, ch, windowed, load);
      }
    }
    if (elapsed > s.interval - kFade && elapsed <= s.interval) {
      // At 9.9 s of 10 this gives 255 - 153 = 102.
      const int a = std::max(0, 255 - int((elapsed - s.interval + kFade) * 1024));
      if (a < s.alpha) s.alpha = a;
    } else if (elapsed > s.interval) {
      Switch(s, t, cw, ch, windowed, load);
    } else if (elapsed < kFade) {
      const int a = int(elapsed * 1024);
      if (a > s.alpha) s.alpha = std::min(a, 255);
    } else {
      // A book without a loadable photo is tried once an interval, not every frame.
      if (s.alpha == 255 && !s.hasNext && !s.aheadFailed)
        s.aheadFailed = LoadNextSlide(s, windowed, load) == SlideLoad::kFailed;
      // A photo that arrived while nothing shows is shown at once.
      if (!s.hasCurrent && s.hasNext) {
        Switch(s, t, cw, ch, windowed, load);
        return StepPhotoSlideshow(s, t, int(s.interval), cw, ch, windowed, load);
      }
      if (s.hasNext) s.countdownText = Text("%d", int(s.interval - (t - s.lastSwitch)));
      s.alpha = 255;
    }
  }
  // The index is that of the photo ahead, if there is one. Showing index 2 of 8 with 3 ahead gives
  // 3/8, as does index 2 with none ahead.
  int number = s.hasNext ? s.index : s.index + 1;
  if (s.hasNext && s.nextIndex == 0) number = s.count;
  s.positionText = Text("%d/%d", number, s.count);
  s.intervalText = Text("%d", int(s.interval));
}

void PhotoSlideshowPrevious(PhotoSlideshowState& s) {
  // Back to the photo shown, then two more, since loading adds one: showing 4 with 5 ahead goes 5,
  // 4, 2, and 3 is loaded.
  if (s.hasNext) s.index -= 1;
  s.index -= 2;
  if (s.index < 0) s.index += s.count;
  if (s.index < -1) s.index = -1;
  ReleaseNext(s);
  s.hasCurrent = false;
  if (s.playing) s.lastSwitch -= kSkipAhead;
}

void PhotoSlideshowPlayPause(PhotoSlideshowState& s) { s.playing = !s.playing; }

void PhotoSlideshowNext(PhotoSlideshowState& s) {
  if (!s.playing) {
    // The photo ahead is dropped and loaded again by the paused step, so the index steps back or
    // that photo would be passed over.
    if (s.hasNext) {
      s.index -= 1;
      if (s.index < 0) s.index += s.count;
    }
    ReleaseNext(s);
    s.hasCurrent = false;
    return;
  }
  // Clearing the current photo makes Switch load one at once.
  if (!s.hasNext) s.hasCurrent = false;
  s.lastSwitch -= kSkipAhead;
}
