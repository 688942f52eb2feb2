/*
 * Walks the slideshow from the front cover through the spreads to the back cover and round again,
 * and runs its countdown on unsigned tick differences.
 */
#include "editor/viewers/portable/book_slideshow_steps.h"

int SlideshowNextPosition(const BookPlace& place) {
  if (place.frontCover) return 0;
  if (place.backCover) return -2;
  return place.current >= place.count - 1 ? -1 : place.current + 1;
}

int SlideshowNextButtonPosition(const BookPlace& place) {
  if (place.backCover) return -1;
  return SlideshowNextPosition(place);
}

int SlideshowPrevButtonPosition(const BookPlace& place) {
  if (place.backCover) return place.count - 1;
  if (place.frontCover || place.current <= 0) return -2;
  return place.current - 1;
}

int SlideshowShownNumber(const BookPlace& place) {
  if (place.frontCover) return 1;
  if (place.backCover) return place.count;
  return place.current + 1;
}

void SlideshowCountdown::Start(uint32_t now) {
  start = now;
  remaining = interval;
  running = true;
}

bool SlideshowCountdown::Tick(uint32_t now, bool* secondChanged) {
  if (secondChanged) *secondChanged = false;
  if (!running) return false;
  // The unsigned difference stays right when the tick wraps: start 0xFFFFFF00 and now 0x100 are
  // 512 ms apart.
  if (uint32_t(now - start) < interval) {
    const uint32_t before = remaining / 1000;
    remaining = start + interval - now;
    if (secondChanged) *secondChanged = remaining / 1000 != before;
    return false;
  }
  running = false;
  return true;
}

void SlideshowCountdown::Pause() { running = false; }

void SlideshowCountdown::Resume(uint32_t now) {
  // Sets start back by the time already used: with 4000 of 10000 ms left, it lies 6000 ms before
  // now.
  start = now - (interval - remaining);
  running = true;
}
