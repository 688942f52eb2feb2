// Pictures and pixel probes shared by the thumbnail and rendering tests.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

#include "foundation/img.h"
#include "foundation/paths.h"

namespace pixeltest {

// A solid picture saved as JPEG (".jpg") or by its extension (lossless PNG).
inline bool WriteSolid(const std::wstring& path, int w, int h, COLORREF colour) {
  CImg img;
  if (!img.Create(w, h, 24) || !FillImage(&img, w, h, colour)) return false;
  std::wstring ext;
  GetPathExt(path, ext);
  return ext == L".jpg" ? img.SaveAsJpeg(path) : img.Save(path);
}

inline COLORREF Pixel(const CImg& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) return CLR_INVALID;
  auto* p = static_cast<const uint8_t*>(img.GetPixelAddress(x, y));
  return RGB(p[2], p[1], p[0]);
}

inline bool Near(COLORREF a, COLORREF b, int tolerance = 12) {
  if (a == CLR_INVALID || b == CLR_INVALID) return false;
  return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

}  // namespace pixeltest
