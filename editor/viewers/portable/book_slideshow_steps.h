// The book slideshow's arithmetic: which position comes next or before, the
// number the bar shows, and the countdown on the system's 32-bit tick clock.
#pragma once

#include <cstdint>

// A position as the book window takes it: -2 the front cover, -1 the back
// cover, 0 .. count - 1 a spread.
struct BookPlace {
  bool frontCover = true;
  bool backCover = false;
  int current = 0;
  int count = 0;
};

// When the interval ends: front cover, spreads, back cover, front cover again.
int SlideshowNextPosition(const BookPlace& place);
// The Next button: as above, but the back cover stays (-1 again).
int SlideshowNextButtonPosition(const BookPlace& place);
// The Prev button: the back cover goes to the last spread; the front cover
// and the first spread to the front cover.
int SlideshowPrevButtonPosition(const BookPlace& place);
// The number of "%d/%d": 1 on the front cover, count on the back cover.
int SlideshowShownNumber(const BookPlace& place);

// The countdown; all arithmetic is unsigned 32-bit, so the tick count may wrap.
struct SlideshowCountdown {
  uint32_t interval = 10000;  // ms
  uint32_t remaining = 10000;
  uint32_t start = 0;
  bool running = false;

  void Start(uint32_t now);
  // One tick of a running countdown: true when the interval is over (the
  // caller turns, then calls Start again). `secondChanged` tells whether the
  // shown whole seconds changed.
  bool Tick(uint32_t now, bool* secondChanged);
  // Pausing keeps what was left; resuming continues from there.
  void Pause();
  void Resume(uint32_t now);
  // The slider: whole seconds.
  void SetIntervalSeconds(int seconds) { interval = uint32_t(seconds) * 1000; }
};
