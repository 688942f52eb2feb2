// One page image being drawn, and what the files that draw its layers share:
// page_render.cpp (the pipeline and the spread cache), page_render_frames.cpp,
// page_render_objects.cpp, page_render_covers.cpp and the drawing helpers of
// page_render_drawing.cpp. Not for use outside them.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "bookmodel/book.h"
#include "bookmodel/page_render.h"
#include "bookmodel/portable/book_profile.h"
#include "foundation/img.h"

namespace page_render {

constexpr int kViewerMode = 101;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Pictures are never scaled beyond this many pixels (a damaged size would
// otherwise ask for gigabytes).
constexpr int64_t kMaxDrawPixels = int64_t(64) << 20;

inline bool OnSpread(int32_t recordSpread, int index) { return recordSpread == index || recordSpread < 0; }
inline RECT ToRect(const SpreadRect& r) { return {r.left, r.top, r.right, r.bottom}; }
inline RECT Moved(RECT r, int dx, int dy) {
  OffsetRect(&r, dx, dy);
  return r;
}

LOGFONTW FromPortable(const PortableLogFont& f);

// A font of the page's scale: a stored height beyond the page is cut to it.
class ScopedFont {
 public:
  ScopedFont(HDC dc, LOGFONTW lf, int maxHeight) : dc_(dc) {
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    maxHeight = std::max(maxHeight, 1);
    if (lf.lfHeight < -maxHeight || lf.lfHeight > maxHeight) lf.lfHeight = lf.lfHeight < 0 ? -maxHeight : maxHeight;
    if (lf.lfWidth < 0 || lf.lfWidth > maxHeight) lf.lfWidth = 0;
    font_ = CreateFontIndirectW(&lf);
    if (font_) old_ = SelectObject(dc, font_);
  }
  ~ScopedFont() {
    if (font_) {
      SelectObject(dc_, old_);
      DeleteObject(font_);
    }
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A font of the default face (by the system's language) `height` high.
LOGFONTW DefaultFont(int height);
SIZE TextSize(HDC dc, const std::wstring& text);

// Draws `picture` stretched into `dst`, showing only what lies inside `clip`
// (a filled frame is cut to its area): a plain stretch for printers, else our
// own resampler (area averaging down, bicubic up), which looks the same on
// every system and costs a fraction of GDI+'s high-quality mode.
void DrawPicture(HDC dc, const CImg& picture, const RECT& dst, const RECT& clip, bool plainStretch);

// One rendering: the request, the DC and where the page image lies in it.
struct Renderer {
  HDC dc;
  POINT origin;
  SIZE size;
  _RENDERINFO* info;
  CBook* book;
  _BOOKPROFILE& profile;

  bool Printing() const { return info->printJob != nullptr; }
  bool Rtl() const { return profile.RightToLeft(); }
  bool EditMode() const { return book->m_nViewMode != kViewerMode; }
  bool OnePage() const { return info->onePage == 1 || info->onePage == 2; }
  // The pixel size of the whole spread the frames are placed in.
  int SpreadWidth() const { return OnePage() ? 2 * size.cx : size.cx; }
  // Page 2 of a left-to-right book and page 1 of a right-to-left one are
  // the right half of the spread.
  bool RightHalf() const { return OnePage() && ((info->onePage == 2) != Rtl()); }
  int ShiftX() const { return origin.x - (RightHalf() ? size.cx : 0); }
  RECT ToDc(const RECT& r) const { return Moved(r, ShiftX(), origin.y); }
  RECT ImageRect() const { return {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}; }

  void SpreadLayer();
  bool DrawPrerendered();
  // The spread layer in two passes: the frames (photos and their texts),
  // then everything drawn over them. Each pass starts from the same DC state,
  // so the second drawn over a kept copy of the first gives the same pixels.
  void FrameLayer();
  void TopLayer();
  void DrawFrame(CFrame& frame);
  void DrawFrameText(CFrame& frame, const RECT& area, bool photoExists);
  void ObjectLayer();
  void DrawShape(const _SPSHAPE& shape, const RECT& box, POINT p1, POINT p2);
  void LinkOutlines();
  void PageNumbers();

  void CoverLayer();
  bool DrawCoverBackground(const RECT& area, bool spine);
  void DrawLedgerCover(const RECT& area);
  void DrawCoverTexts(const RECT& area);
};

// The page image's clip and stretch mode for one pass; the DC as it was after.
class PassState {
 public:
  explicit PassState(const Renderer& r) : dc_(r.dc), saved_(SaveDC(r.dc)) {
    IntersectClipRect(dc_, r.origin.x, r.origin.y, r.origin.x + r.size.cx, r.origin.y + r.size.cy);
    SetStretchBltMode(dc_, COLORONCOLOR);
  }
  ~PassState() { RestoreDC(dc_, saved_); }
  PassState(const PassState&) = delete;
  PassState& operator=(const PassState&) = delete;

 private:
  HDC dc_;
  int saved_;
};

}  // namespace page_render
