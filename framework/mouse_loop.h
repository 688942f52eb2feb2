// The one modal mouse loop behind every drag, resize and drawing loop.
//
//   RunMouseLoop(hwnd, {}, [&](const MSG& msg) {
//     if (msg.message == WM_MOUSEMOVE) MoveTo(msg.pt);
//     return true;  // false stops the loop
//   });
//
// The window holds the capture while the loop runs; only mouse and key
// messages are taken from the queue (everything else waits); waiting paint
// messages are flushed on every pass. The loop ends after WM_LBUTTONUP (the
// handler sees it), as soon as the primary button (the right one when the
// buttons are swapped) is no longer down, when the capture is lost, or when
// the handler returns false. Capture and cursor confinement are released on
// every way out, exceptions included.
#pragma once

#include <windows.h>

#include <functional>

struct MouseLoopOptions {
  const RECT* confine = nullptr;  // screen rectangle the cursor must stay in
  // Called whenever the queue holds no input (about every 20 ms), for work
  // that runs on time rather than on input, such as auto-scrolling.
  std::function<void()> idle;
  // The loop starts before the press (drawing something new): until a
  // WM_LBUTTONDOWN has come, a released button does not end it.
  bool waitForPress = false;
};

enum class MouseLoopEnd { kReleased, kStopped, kCaptureLost };

MouseLoopEnd RunMouseLoop(HWND capture, const MouseLoopOptions& options,
                          const std::function<bool(const MSG& msg)>& onMessage);
