// A memory DC over a 32-bit top-down DIB section whose pixels the drawing
// tests read back.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace bwtest {

// Gives tests a GDI surface whose pixels they can also read and write directly. Drawing goes
// through dc(), while Fill, Set and At work on the shared memory behind bits_, each calling
// GdiFlush first because GDI may still hold batched drawing. Coordinates must lie inside the width
// and height. Ink and Has scan the surface through At, so they compare COLORREF values.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF background = RGB(255, 255, 255)) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts row 0 at the top, so y * width_ + x finds a pixel; 32-bit rows need
    // no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
    Fill(background);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas() {
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Fill(COLORREF colour) {
    GdiFlush();
    // The DIB keeps blue in the low byte, a COLORREF red: RGB(255, 0, 0) is 0x0000FF as a COLORREF
    // and is stored as 0xFF0000.
    for (int i = 0; i < width_ * height_; ++i)
      bits_[i] = GetBValue(colour) | GetGValue(colour) << 8 | GetRValue(colour) << 16;
  }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void Set(int x, int y, COLORREF colour) {
    GdiFlush();
    bits_[y * width_ + x] = GetBValue(colour) | GetGValue(colour) << 8 | GetRValue(colour) << 16;
  }
  COLORREF At(int x, int y) const {
    GdiFlush();
    uint32_t v = bits_[y * width_ + x];
    return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
  }
  // Bounds of the pixels that are not `background`; empty when there are none.
  RECT Ink(COLORREF background = RGB(255, 255, 255)) const {
    // Starts inside out so that the first hit sets all four sides. Right and bottom are exclusive:
    // a lone pixel at (3, 5) gives {3, 5, 4, 6}.
    RECT r = {width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) != background) {
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    // Any hit makes right at least 1, so 0 means that nothing was found.
    if (r.right == 0) r = {};
    return r;
  }
  bool Has(COLORREF colour) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) == colour) return true;
    return false;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
  uint32_t* bits_ = nullptr;
};

}  // namespace bwtest
