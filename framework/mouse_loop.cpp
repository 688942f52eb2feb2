#include "framework/mouse_loop.h"

#include "framework/system.h"

namespace {

// The state as of the last message taken counts too: Wine keeps answering
// "up" from a cached asynchronous state for a moment after the press.
bool PrimaryButtonDown() {
  int key = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(key) & 0x8000) != 0 || (GetKeyState(key) & 0x8000) != 0;
}

class CaptureScope {
 public:
  CaptureScope(HWND hwnd, const RECT* confine) : confined_(confine != nullptr) {
    SetCapture(hwnd);
    if (confine) ClipCursor(confine);
  }
  ~CaptureScope() {
    if (confined_) ClipCursor(nullptr);
    ReleaseCapture();
  }
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;

 private:
  bool confined_;
};

bool TakeInputMessage(MSG& msg) {
  return PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
         PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
}

}  // namespace

MouseLoopEnd RunMouseLoop(HWND capture, const MouseLoopOptions& options,
                          const std::function<bool(const MSG& msg)>& onMessage) {
  CaptureScope scope(capture, options.confine);
  bool pressed = !options.waitForPress;
  for (;;) {
    if (GetCapture() != capture) return MouseLoopEnd::kCaptureLost;
    MSG msg;
    if (TakeInputMessage(msg)) {
      if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) pressed = true;
      if (!onMessage(msg)) return MouseLoopEnd::kStopped;
      if (msg.message == WM_LBUTTONUP && pressed) return MouseLoopEnd::kReleased;
    } else {
      if (pressed && !PrimaryButtonDown()) return MouseLoopEnd::kReleased;
      if (options.idle) options.idle();
      // A short wait: a release outside every window of ours only shows in
      // the button state.
      MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_MOUSE | QS_KEY | QS_PAINT, MWMO_INPUTAVAILABLE);
    }
    FlushPaintMessages();
  }
}
