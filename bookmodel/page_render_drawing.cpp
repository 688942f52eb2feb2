// The drawing the page renderer's layers share: the program's bitmaps,
// fonts of the page's scale and pictures scaled into the page image.
#include <cmath>
#include <cstring>
#include <map>

#include "bookmodel/page_render_layers.h"
#include "framework/system.h"

HBITMAP ResourceBitmap(int id) {
  static std::map<int, HBITMAP> loaded;
  auto it = loaded.find(id);
  if (it != loaded.end()) return it->second;
  HBITMAP bitmap = HBITMAP(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION));
  loaded[id] = bitmap;
  return bitmap;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, std::abs(info.bmHeight)};
}

namespace page_render {

namespace {

const wchar_t* DefaultFace() { return IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial"; }

// The 24-bit DIB section selected into `dc` as pixels, when the DC maps
// logical to device pixels one to one: writing `area` there gives what a
// SRCCOPY copy of the same pixels gives, without a bitmap of their own.
bool DirectPixels(HDC dc, const RECT& area, BgrPixels* out) {
  POINT viewport = {}, window = {};
  if (GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) != GM_COMPATIBLE || !GetViewportOrgEx(dc, &viewport) ||
      !GetWindowOrgEx(dc, &window) || viewport.x || viewport.y || window.x || window.y)
    return false;
  DIBSECTION dib = {};
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  if (!bitmap || GetObjectW(bitmap, sizeof dib, &dib) != int(sizeof dib) || !dib.dsBm.bmBits ||
      dib.dsBm.bmBitsPixel != 24 || dib.dsBmih.biCompression != BI_RGB)
    return false;
  const int width = dib.dsBm.bmWidth, height = dib.dsBm.bmHeight;
  if (area.left < 0 || area.top < 0 || area.right > width || area.bottom > height) return false;
  const ptrdiff_t stride = dib.dsBm.bmWidthBytes;
  auto* bits = static_cast<uint8_t*>(dib.dsBm.bmBits);
  // Rows run upwards in memory when the header's height is positive.
  const bool bottomUp = dib.dsBmih.biHeight > 0;
  uint8_t* top = bottomUp ? bits + stride * (height - 1 - area.top) : bits + stride * area.top;
  *out = BgrPixels{top + ptrdiff_t(area.left) * 3, bottomUp ? -stride : stride, area.right - area.left,
                   area.bottom - area.top};
  return true;
}

}  // namespace

LOGFONTW FromPortable(const PortableLogFont& f) {
  static_assert(sizeof(LOGFONTW) == PortableLogFont::kSize);
  uint8_t bytes[PortableLogFont::kSize];
  f.Write(bytes);
  LOGFONTW lf;
  memcpy(&lf, bytes, sizeof lf);
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return lf;
}

LOGFONTW DefaultFont(int height) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, DefaultFace(), LF_FACESIZE - 1);
  return lf;
}

SIZE TextSize(HDC dc, const std::wstring& text) {
  SIZE s = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(std::min<size_t>(text.size(), 4096)), &s);
  return s;
}

void DrawPicture(HDC dc, const CImg& picture, const RECT& dst, const RECT& clip, bool plainStretch) {
  const int w = dst.right - dst.left, h = dst.bottom - dst.top;
  RECT visible, dcClip;
  const int clipKind = GetClipBox(dc, &dcClip);
  if (clipKind == ERROR) dcClip = clip;
  if (picture.IsNull() || w <= 0 || h <= 0 || !IntersectRect(&visible, &dst, &clip) ||
      !IntersectRect(&visible, &visible, &dcClip))
    return;
  HDC src = picture.GetDC();
  if (!src) return;
  if (w == picture.GetWidth() && h == picture.GetHeight()) {
    BitBlt(dc, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top, src,
           visible.left - dst.left, visible.top - dst.top, SRCCOPY);
  } else if (plainStretch || int64_t(w) * h > kMaxDrawPixels || picture.GetBPP() != 24 || !picture.IsDIBSection()) {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, dst.left, dst.top, w, h, src, 0, 0, picture.GetWidth(), picture.GetHeight(), SRCCOPY);
    RestoreDC(dc, saved);
  } else if (BgrPixels direct; clipKind == SIMPLEREGION && EqualRect(&visible, &dst) && DirectPixels(dc, dst, &direct)) {
    // Wholly visible: resampled straight into the page image, sparing a
    // bitmap of fresh memory (costly to touch) and the copy.
    GdiFlush();
    ResamplePixelsPart(picture.Pixels(), direct, ResampleFilter::kBicubic, PixelRect{0, 0, w, h},
                       ResampleBands(int64_t(w) * h));
  } else {
    CImg scaled;
    if (scaled.Create(w, h, 24) && ResamplePixelsPart(picture.Pixels(), scaled.Pixels(), ResampleFilter::kBicubic,
                                                      PixelRect{0, 0, w, h}, ResampleBands(int64_t(w) * h))) {
      HDC from = scaled.GetDC();
      BitBlt(dc, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top, from,
             visible.left - dst.left, visible.top - dst.top, SRCCOPY);
      scaled.ReleaseDC();
    }
  }
  picture.ReleaseDC();
}

}  // namespace page_render
