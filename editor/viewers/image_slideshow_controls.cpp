// The photo slideshow's bar: its buttons, texts and slider placed on the
// back buffer, and the mouse and keys that work them.
#include <windows.h>

#include <algorithm>
#include <cmath>

#include "editor/viewers/image_slideshow_window.h"
#include "foundation/messages.h"
#include "framework/callback_guard.h"

namespace imageslideshow {

const wchar_t* ButtonLabel(int id, bool pause) {
  const bool japanese = IsJapaneseSystem();
  switch (id) {
    case kPrev: return japanese ? L"前へ" : L"Prev";
    case kPlay: return pause ? (japanese ? L"一時停止" : L"Pause") : (japanese ? L"再生" : L"Play");
    case kNext: return japanese ? L"次へ" : L"Next";
    case kClose: return japanese ? L"終了" : L"Close";
  }
  return L"";
}

void ImageSlideshow::Layout() {
  const int w = int(params_.BackBufferWidth), y = int(params_.BackBufferHeight) - kBarHeight + 4;
  auto at = [&](int id, int x, int width) { controls_.push_back({id, RECT{x, y, x + width, y + 22}}); };
  controls_.clear();
  at(kPrev, w / 2 - 270, 125);
  at(kPlay, w / 2 - 135, 125);
  at(kNext, w / 2, 125);
  at(kClose, w / 2 + 165, 125);
  at(kPosition, 0, 75);
  // The interval's value stands left of the slider with a gap: two digits
  // are wider than the 16 pixels the slider leaves beside it.
  at(kInterval, w - 205, 34);
  at(kSlider, w - 165, 125);
  at(kCountdown, w - 40, 40);
  // The photo on screen keeps its place in the new size.
  if (state_.hasCurrent) state_.quad = PlaceSlide(state_.currentSize, w, int(params_.BackBufferHeight));
}

const Control* ImageSlideshow::Find(int id) const {
  for (const Control& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

int ImageSlideshow::HitTest(POINT p) const {
  for (const Control& c : controls_)
    if ((c.id <= kNext || c.id == kSlider) && PtInRect(&c.rect, p)) return c.id;
  return -1;
}

void ImageSlideshow::OnClick(int id) {
  switch (id) {
    case kClose: PostMessageW(hwnd_, WM_CLOSE, 0, 0); break;
    case kPrev: PhotoSlideshowPrevious(state_); break;
    case kPlay: PhotoSlideshowPlayPause(state_); break;
    case kNext: PhotoSlideshowNext(state_); break;
  }
  if (!state_.hasCurrent) Recycle(current_);
  if (!state_.hasNext) Recycle(next_);
}

LRESULT CALLBACK ImageSlideshow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_NCCREATE) {
    auto* created = static_cast<ImageSlideshow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<ImageSlideshow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return GuardCallback("window procedure", LRESULT(0), [&] { return self->OnMessage(msg, wParam, lParam); });
}

LRESULT ImageSlideshow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
  auto setSlider = [&] {
    if (const Control* c = Find(kSlider))
      slider_ = std::clamp(5 + int(std::lround(double(p.x - c->rect.left) * 15 / std::max<LONG>(c->rect.right - c->rect.left, 1))), 5, 20);
  };
  switch (msg) {
    case WM_LBUTTONDOWN:
      pressed_ = HitTest(p);
      if (pressed_ == kSlider) {
        dragging_ = true;
        setSlider();
      }
      SetCapture(hwnd_);
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) setSlider();
      return 0;
    case WM_LBUTTONUP: {
      const int id = HitTest(p);
      ReleaseCapture();
      if (id == pressed_ && id >= 0 && id <= kNext) OnClick(id);
      pressed_ = -1;
      dragging_ = false;
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_RETURN) {
        toggle_ = true;
        return 0;
      }
      break;
    case WM_SIZE:
      resize_ = true;
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return TRUE;
    case WM_CLOSE:
      // Every way out (Close, Escape, Alt+F4) ends the loop, which leaves
      // full screen before the window and the device go.
      closing_ = true;
      return 0;
    case WM_DESTROY:
      // Destroyed from outside while full screen: windowed first, while the
      // window still exists.
      if (device_ && !params_.Windowed) {
        ending_ = true;
        ToggleFullScreen();
      }
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace imageslideshow
