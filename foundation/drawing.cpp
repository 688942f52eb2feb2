/*
 * Draws with GDI into a device context the caller supplies, and turns to GDI+ for gradients and
 * colour-keyed bitmaps. Each routine puts back the pens, brushes, fonts and background colour it
 * selects, so calls can follow one another on one DC. Callouts are built from the plain shape and
 * arrow routines, and edge points, arrow heads, hit tests and shadow falloff come from the
 * geometry namespace after conversion of the Windows types. Two results are worked out once and
 * kept for the process: whether GDI+ started, and the address of the layered window function.
 */
#include "foundation/drawing.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/messages.h"
#include "foundation/portable/geometry.h"
#include "resources/foundation_ids.h"

namespace {

// LONG and int32_t are both 32 bits wide on Windows, so these conversions lose nothing in either
// direction.
geometry::Point ToPoint(POINT p) { return {int32_t(p.x), int32_t(p.y)}; }
geometry::Rect ToRect(const RECT& r) { return {int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom)}; }
POINT FromPoint(geometry::Point p) { return {p.x, p.y}; }

bool StartGdiplus() {
  // Runs on the first call and keeps the outcome, so a failed start is not retried. The token is
  // not kept, which leaves GDI+ running until the process ends.
  static const bool started = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

void FillSolid(HDC dc, int x, int y, int cx, int cy, COLORREF colour) {
  RECT r = {x, y, x + cx, y + cy};
  COLORREF previous = SetBkColor(dc, colour);
  // With ETO_OPAQUE and no text, GDI paints just the rectangle in the background colour, so there
  // is no brush to create or delete. The right and bottom edges are excluded, so exactly cx by cy
  // pixels change.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, previous);
}

// A solid pen and no brush selected while it lives.
class OutlinePen {
 public:
  OutlinePen(HDC dc, int width, COLORREF colour)
      : dc_(dc),
        pen_(CreatePen(PS_SOLID, width, colour)),
        previousPen_(SelectObject(dc, pen_)),
        previousBrush_(SelectObject(dc, GetStockObject(NULL_BRUSH))) {}
  ~OutlinePen() {
    // The DC must let go of the pen before DeleteObject, since GDI does not delete an object
    // properly while it is selected.
    SelectObject(dc_, previousBrush_);
    SelectObject(dc_, previousPen_);
    DeleteObject(pen_);
  }
  OutlinePen(const OutlinePen&) = delete;
  OutlinePen& operator=(const OutlinePen&) = delete;

 private:
  // Members are initialised in this order: dc_ and pen_ have to come before the two that select
  // objects and keep what was there.
  HDC dc_;
  HPEN pen_;
  HGDIOBJ previousPen_;
  HGDIOBJ previousBrush_;
};


// The arrow of a callout from its outline's edge point; none without a tip.
void DrawCalloutArrow(HDC dc, POINT tip, geometry::Point edge, int width, int headSize, COLORREF colour) {
  // Tested here rather than in DrawArrowLine, for which (-1, -1) is an ordinary point.
  if (ToPoint(tip) == geometry::kNoTip) return;
  DrawArrowLine(tip, width, dc, FromPoint(edge), headSize, colour);
}

// COLORREF keeps red in the low byte while a GDI+ colour is ARGB, so the channels are taken apart:
// 0x000000FF, pure red, becomes 0xFFFF0000.
Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(0xFF, GetRValue(c), GetGValue(c), GetBValue(c)); }

// Darkens one piece of the shadow: out through a 32-bit DIB and back 1:1.
void ShadePiece(HDC dc, const geometry::Rect& piece, const std::vector<double>& factors) {
  // The factors run row by row from the top left, one per pixel, so there may be no more than
  // width * height of them.
  const int width = piece.right - piece.left, height = piece.bottom - piece.top;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top, as the factors
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return;
  HDC memory = CreateCompatibleDC(dc);
  if (memory) {
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, dc, piece.left, piece.top, SRCCOPY);
    // GDI may batch the BitBlt. It has to be finished before the loop touches the section's memory
    // directly.
    GdiFlush();
    auto* pixels = static_cast<uint8_t*>(bits);
    // Rows of 32-bit pixels carry no padding, so pixel i starts at byte i * 4 even across rows: in
    // a piece 10 wide, the second row starts at byte 40. The three colour bytes are shaded and the
    // fourth is left as it was.
    for (size_t i = 0; i < factors.size(); ++i) {
      for (int channel = 0; channel < 3; ++channel)
        pixels[i * 4 + channel] = geometry::ShadeChannel(pixels[i * 4 + channel], factors[i]);
    }
    StretchDIBits(dc, piece.left, piece.top, width, height, 0, 0, width, height, bits, &info, DIB_RGB_COLORS,
                  SRCCOPY);
    // The section is deselected before it is deleted, and deleted last because `bits` points into
    // it.
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  DeleteObject(section);
}

using SetLayeredWindowAttributesFunction = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

SetLayeredWindowAttributesFunction LayeredAttributesFunction() {
  // Looked up by name at run time and kept, so a system whose USER32 lacks the export gives null
  // here instead of failing to load the program.
  static const auto function = [] {
    HMODULE user32 = GetModuleHandleW(L"USER32.DLL");
    return user32 ? reinterpret_cast<SetLayeredWindowAttributesFunction>(
                        reinterpret_cast<void*>(GetProcAddress(user32, "SetLayeredWindowAttributes")))
                  : nullptr;
  }();
  return function;
}

}  // namespace

int CreateMemDC(HDC& dc, HDC reference, HBITMAP& bitmap, int cx, int cy, COLORREF fill) {
  dc = nullptr;
  bitmap = nullptr;
  // The screen DC is borrowed just when there is no reference, and it is released after the bitmap
  // has been made from it.
  HDC screen = reference ? nullptr : GetDC(nullptr);
  HDC compatible = reference ? reference : screen;
  HDC memory = CreateCompatibleDC(compatible);
  // Made from the reference and not from the new memory DC, which starts with a 1x1 monochrome
  // bitmap and would give a monochrome result. A zero or negative size takes the failure path
  // below.
  HBITMAP created = memory && cx > 0 && cy > 0 ? CreateCompatibleBitmap(compatible, cx, cy) : nullptr;
  if (screen) ReleaseDC(nullptr, screen);
  if (!memory || !created) {
    if (created) DeleteObject(created);
    if (memory) DeleteDC(memory);
    return 0;
  }
  // The DC's original bitmap is not kept, so the pair should be released together through
  // DeleteMemDC.
  SelectObject(memory, created);
  if (fill != kNoColour) FillSolid(memory, 0, 0, cx, cy, fill);
  dc = memory;
  bitmap = created;
  return 1;
}

void DeleteMemDC(HDC dc, HBITMAP bitmap) {
  // The DC goes first: that frees the bitmap from its selection, so that it can then be deleted.
  // Either handle may be null.
  if (dc) DeleteDC(dc);
  if (bitmap) DeleteObject(bitmap);
}

void Draw3dBorder(COLORREF topLeft, const RECT& rect, HDC dc, COLORREF bottomRight) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  FillSolid(dc, rect.left, rect.top, 1, height, topLeft);
  FillSolid(dc, rect.left, rect.top, width, 1, topLeft);
  // Starting one pixel down leaves the top right corner to topLeft, and the bottom line likewise
  // spares the bottom left one. In a 10x10 rectangle at 0,0 this line covers x 9, y 1 to 9.
  FillSolid(dc, rect.right - 1, rect.top + 1, 1, height - 1, bottomRight);
  FillSolid(dc, rect.left + 1, rect.bottom - 1, width - 1, 1, bottomRight);
}

void DrawFrameBorder(const RECT& rect, int width, HDC dc, COLORREF colour) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (colour != kNoColour) {
    // These strips overlap at the corners, which does no harm when one colour is painted twice.
    FillSolid(dc, rect.left, rect.top, width, h, colour);
    FillSolid(dc, rect.right - width, rect.top, width, h, colour);
    FillSolid(dc, rect.left, rect.top, w, width, colour);
    FillSolid(dc, rect.left, rect.bottom - width, w, width, colour);
    return;
  }
  // Strips that do not overlap, so every pixel is inverted once.
  PatBlt(dc, rect.left, rect.top, w - width, width, DSTINVERT);
  // For a 10x10 frame 2 wide, the top strip takes x 0-7, y 0-1, this one x 0-1, y 2-7, the bottom
  // x 0-9, y 8-9 and the right x 8-9, y 0-7. A corner inverted twice would show the old picture
  // again.
  PatBlt(dc, rect.left, rect.top + width, width, h - 2 * width, DSTINVERT);
  PatBlt(dc, rect.left, rect.bottom - width, w, width, DSTINVERT);
  PatBlt(dc, rect.right - width, rect.top, width, h - width, DSTINVERT);
}

void DrawEllipse(HDC dc, const RECT& rect, int width, COLORREF colour) {
  if (IsRectEmpty(&rect)) return;
  OutlinePen pen(dc, width, colour);
  // GDI leaves the right and bottom coordinates out of the figure. A pen wider than one pixel is
  // centred on the outline, so part of it falls outside `rect`.
  Ellipse(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void DrawRectangle(HDC dc, const RECT& rect, int width, COLORREF colour) {
  if (IsRectEmpty(&rect)) return;
  OutlinePen pen(dc, width, colour);
  Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void DrawArrowLine(POINT tip, int width, HDC dc, POINT start, int headSize, COLORREF colour) {
  // Without a distance between the points the head would have no direction.
  if (tip.x == start.x && tip.y == start.y) return;
  const geometry::ArrowHead head = geometry::GetArrowHead(ToPoint(start), ToPoint(tip), headSize);
  OutlinePen pen(dc, width, colour);
  MoveToEx(dc, start.x, start.y, nullptr);
  LineTo(dc, tip.x, tip.y);
  for (geometry::Point end : {head.left, head.right}) {
    // Both head strokes start from the tip. LineTo leaves out its end pixel, so with a thin pen
    // these strokes are what sets the tip itself.
    MoveToEx(dc, tip.x, tip.y, nullptr);
    LineTo(dc, end.x, end.y);
  }
}

void DrawEllipseCallout(const RECT& box, HDC dc, POINT tip, int width, int headSize, COLORREF colour) {
  // DrawEllipse would skip an empty box by itself, but the arrow would still be drawn without this
  // test.
  if (IsRectEmpty(&box)) return;
  DrawEllipse(dc, box, width, colour);
  DrawCalloutArrow(dc, tip, geometry::GetEllipseEdgePoint(ToRect(box), ToPoint(tip)), width, headSize, colour);
}

void DrawRectCallout(const RECT& box, HDC dc, POINT tip, int width, int headSize, COLORREF colour) {
  if (IsRectEmpty(&box)) return;
  DrawRectangle(dc, box, width, colour);
  DrawCalloutArrow(dc, tip, geometry::GetRectEdgePoint(ToRect(box), ToPoint(tip)), width, headSize, colour);
}

bool PtNearSegment(POINT a, POINT b, POINT p, int tolerance) {
  return geometry::PtNearSegment(ToPoint(a), ToPoint(b), ToPoint(p), tolerance);
}

void GetEllipseEdgePoint(const RECT& box, POINT toward, POINT& out) {
  out = FromPoint(geometry::GetEllipseEdgePoint(ToRect(box), ToPoint(toward)));
}

void GetRectEdgePoint(const RECT& rect, POINT p, POINT& out) {
  out = FromPoint(geometry::GetRectEdgePoint(ToRect(rect), ToPoint(p)));
}

bool PtOnEllipseEdge(const RECT& box, POINT p, int width) {
  return geometry::PtOnEllipseEdge(ToRect(box), ToPoint(p), width);
}

bool PtOnRectEdge(const RECT& rect, POINT p, int width) {
  return geometry::PtOnRectEdge(ToRect(rect), ToPoint(p), width);
}

bool HitTestEllipseCallout(const RECT& box, int width, POINT p, POINT tip) {
  return geometry::HitTestEllipseCallout(ToRect(box), width, ToPoint(p), ToPoint(tip));
}

bool HitTestRectCallout(POINT p, int width, const RECT& rect, POINT tip) {
  return geometry::HitTestRectCallout(ToPoint(p), width, ToRect(rect), ToPoint(tip));
}

int HitTestHandle(int handleSize, const RECT& rect, POINT p, int edgeWidth, bool inside) {
  return geometry::HitTestHandle(handleSize, ToRect(rect), ToPoint(p), edgeWidth, inside);
}

// Opposite handles share a cursor because they resize along the same line. The arrows are system
// cursors, hence the null instance, while the inside cursor comes from the program's own
// resources. All are shared cursors, so the caller must not destroy them.
HCURSOR LoadHandleCursor(int code) {
  switch (code) {
    case geometry::kHandleTopLeft:
    case geometry::kHandleBottomRight: return LoadCursorW(nullptr, IDC_SIZENWSE);
    case geometry::kHandleTopRight:
    case geometry::kHandleBottomLeft: return LoadCursorW(nullptr, IDC_SIZENESW);
    case geometry::kHandleLeft:
    case geometry::kHandleRight: return LoadCursorW(nullptr, IDC_SIZEWE);
    case geometry::kHandleTop:
    case geometry::kHandleBottom: return LoadCursorW(nullptr, IDC_SIZENS);
    case geometry::kHandleInside: return LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_MOVE_HANDLE));
    default: return nullptr;
  }
}

void FillGradientRect(const GradientColours& gradient, const RECT& rect, HDC dc) {
  if (IsRectEmpty(&rect) || !StartGdiplus()) return;
  const Gdiplus::Rect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // Just 0 and 2 are tested, so a mode of 1 also ends up as backward diagonal.
  const Gdiplus::LinearGradientMode mode = gradient.mode == 0   ? Gdiplus::LinearGradientModeHorizontal
                                           : gradient.mode == 2 ? Gdiplus::LinearGradientModeForwardDiagonal
                                                                : Gdiplus::LinearGradientModeBackwardDiagonal;
  // The brush spans the same area that is filled, so the colours run from one end to the other
  // exactly once.
  Gdiplus::LinearGradientBrush brush(area, Opaque(gradient.from), Opaque(gradient.to), mode);
  brush.SetWrapMode(Gdiplus::WrapModeTile);
  Gdiplus::Graphics graphics(dc);
  graphics.FillRectangle(&brush, area);
}

// Darkens what the DC already holds, so the background must be painted first, and a second call
// darkens it again. The index of a piece selects its falloff, which ties the order of
// DropShadowPieces to DropShadowFactors.
void DrawDropShadow(const RECT& rect, int dy, HDC dc, int dx, double darkness) {
  const std::vector<geometry::Rect> pieces = geometry::DropShadowPieces(ToRect(rect), dx, dy);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const geometry::Rect& piece = pieces[i];
    std::vector<double> factors =
        geometry::DropShadowFactors(int(i), piece.right - piece.left, piece.bottom - piece.top, darkness);
    if (!factors.empty()) ShadePiece(dc, piece, factors);
  }
}

void DrawTransparentBitmap(HDC dc, const RECT& dst, HBITMAP bitmap, const RECT& src) {
  if (!bitmap || !StartGdiplus()) return;
  Gdiplus::Bitmap* image = Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr);
  if (!image) return;
  // FromHBITMAP can return an object that failed to load, so a non-null pointer is not enough. The
  // Graphics lives in this inner scope and is gone before the image is deleted.
  if (image->GetLastStatus() == Gdiplus::Ok) {
    Gdiplus::ImageAttributes attributes;
    const Gdiplus::Color white(0xFF, 0xFF, 0xFF, 0xFF);
    // The low and high ends of the key are equal, so just exact white drops out: a pixel of 254,
    // 255, 255 is still drawn.
    attributes.SetColorKey(white, white);
    Gdiplus::Graphics graphics(dc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.DrawImage(image, Gdiplus::Rect(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top),
                       src.left, src.top, src.right - src.left, src.bottom - src.top, Gdiplus::UnitPixel,
                       &attributes);
  }
  delete image;
}

void DrawVerticalText(const LOGFONTW& logfont, HDC dc, const RECT& rect, const std::wstring& text) {
  LOGFONTW lf = logfont;
  if (IsJapaneseSystem()) {
    // A leading @ asks GDI for the vertical form of a face. The name is read with a bound in case
    // it fills the array, then cut to 31 characters so that the zeros written below still end it.
    std::wstring face = L"@" + std::wstring(logfont.lfFaceName, wcsnlen(logfont.lfFaceName, LF_FACESIZE));
    face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), L'\0');
    std::copy(face.begin(), face.end(), lf.lfFaceName);
  }
  // Tenths of a degree anticlockwise: 270 degrees makes the line run downwards.
  lf.lfEscapement = 2700;
  const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
  const int textLength = int(std::min<size_t>(text.size(), INT_MAX));
  // A width of 100 tries 90, 81, 72, 64 and so on. Integer division makes each try smaller, and 1
  // becomes 0, so the loop ends even when nothing fits, and then draws nothing.
  int64_t fontHeight = width * 9 / 10;
  for (;;) {
    if (fontHeight <= 0) return;
    lf.lfHeight = LONG(fontHeight);
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return;
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text.c_str(), textLength, &extent);
    // The extent is measured as if the text were not turned, so its height is held against the
    // rectangle's width and its length against the height, each with a tenth to spare.
    if (width * 9 / 10 < extent.cy || height * 9 / 10 < extent.cx) {
      SelectObject(dc, previous);
      DeleteObject(font);
      fontHeight = fontHeight * 9 / 10;
      continue;
    }
    // The turned line extends leftwards from its starting point, so x is the right side of the
    // centred strip. With left 0, width 100 and a line height of 80, x is 10 + 80 = 90 and the
    // text covers 10 to 90.
    TextOutW(dc, int(rect.left + (width - extent.cy) / 2 + extent.cy), rect.top, text.c_str(), textLength);
    SelectObject(dc, previous);
    DeleteObject(font);
    return;
  }
}

BOOL SetWindowAlpha(HWND window, int percent) {
  SetLayeredWindowAttributesFunction setAttributes = LayeredAttributesFunction();
  if (!setAttributes) return FALSE;
  LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  // The style has to be set before the alpha, because the call below fails on a window that is not
  // layered.
  if (!(style & WS_EX_LAYERED)) SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
  // Rounds down: 50 percent gives 127, and 100 gives 255.
  const int alpha = std::min(std::max(percent, 0), 100) * 255 / 100;
  return setAttributes(window, 0, BYTE(alpha), LWA_ALPHA);
}

BOOL SetWindowOpacity(HWND window, int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent < 100) return SetWindowAlpha(window, percent);
  LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  // Dropping the style also drops the alpha set earlier. This path does not need the looked-up
  // function, so 100 percent gives TRUE even where SetWindowAlpha cannot work.
  if (style & WS_EX_LAYERED) SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~LONG_PTR(WS_EX_LAYERED));
  return TRUE;
}

bool IsPrimaryButtonDown() {
  // GetAsyncKeyState reports the physical buttons and ignores the swap setting, so the swap is
  // applied here. The high bit tested below means down at this moment.
  const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(button) & 0x8000) != 0;
}
