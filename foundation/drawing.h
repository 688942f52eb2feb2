// Drawing shared by the renderer, the book window and the dialogs: memory
// DCs, borders, outlined shapes with callout arrows, hit tests for shapes and
// selection handles, gradients, colour-keyed bitmaps, the drop shadow, text
// on its side and window translucency. Coordinates are device pixels; the
// geometry itself lives in foundation/portable/geometry.h.
#pragma once

#include <windows.h>

#include <string>

// -1 as a colour: no fill (CreateMemDC), inverting (DrawFrameBorder).
constexpr COLORREF kNoColour = COLORREF(-1);

// Off-screen drawing: a memory DC compatible with `reference` (the screen
// when null) holding a new compatible bitmap of cx x cy, filled with `fill`
// unless it is kNoColour. Returns 1, or 0 with both outputs null.
int CreateMemDC(HDC& dc, HDC reference, HBITMAP& bitmap, int cx, int cy, COLORREF fill);
void DeleteMemDC(HDC dc, HBITMAP bitmap);

// Borders.
void Draw3dBorder(COLORREF topLeft, const RECT& rect, HDC dc, COLORREF bottomRight);
// A border `width` pixels wide inside the rectangle; kNoColour inverts it, so
// that drawing the same frame twice restores the picture.
void DrawFrameBorder(const RECT& rect, int width, HDC dc, COLORREF colour);

// Shapes: solid pens, no fill; nothing for an empty rectangle or for
// coinciding points. A callout tip of (-1, -1) means no arrow.
void DrawEllipse(HDC dc, const RECT& rect, int width, COLORREF colour);
void DrawRectangle(HDC dc, const RECT& rect, int width, COLORREF colour);
void DrawArrowLine(POINT tip, int width, HDC dc, POINT start, int headSize, COLORREF colour);
void DrawEllipseCallout(const RECT& box, HDC dc, POINT tip, int width, int headSize, COLORREF colour);
void DrawRectCallout(const RECT& box, HDC dc, POINT tip, int width, int headSize, COLORREF colour);

// Geometry and hit tests.
bool PtNearSegment(POINT a, POINT b, POINT p, int tolerance);
void GetEllipseEdgePoint(const RECT& box, POINT toward, POINT& out);
void GetRectEdgePoint(const RECT& rect, POINT p, POINT& out);
bool PtOnEllipseEdge(const RECT& box, POINT p, int width);
bool PtOnRectEdge(const RECT& rect, POINT p, int width);
bool HitTestEllipseCallout(const RECT& box, int width, POINT p, POINT tip);
bool HitTestRectCallout(POINT p, int width, const RECT& rect, POINT tip);
// Handle codes: 0 none, 1 top-left, 2 top-right, 3 bottom-left, 4
// bottom-right, 5 left, 6 top, 7 right, 8 bottom edge, 9 inside (only when
// `inside` is set).
int HitTestHandle(int handleSize, const RECT& rect, POINT p, int edgeWidth, bool inside);
// The cursor of a handle code; null for codes without one.
HCURSOR LoadHandleCursor(int code);

// Effects.
struct GradientColours {
  COLORREF from;
  COLORREF to;
  int mode;  // 0 horizontal, 2 forward diagonal, anything else backward diagonal
};
void FillGradientRect(const GradientColours& gradient, const RECT& rect, HDC dc);
// A soft shadow dx pixels right of and dy pixels below the picture in `rect`;
// darkness is the strongest darkening as a fraction.
void DrawDropShadow(const RECT& rect, int dy, HDC dc, int dx, double darkness);
// The source rectangle of the bitmap into the destination rectangle, smoothly
// scaled, with pure white transparent.
void DrawTransparentBitmap(HDC dc, const RECT& dst, HBITMAP bitmap, const RECT& src);
// Text running downwards from the top of the rectangle, centred across it,
// in the largest size (from 9/10 of the width down in steps of 9/10) that
// fits; the vertical form of the face on Japanese systems.
void DrawVerticalText(const LOGFONTW& logfont, HDC dc, const RECT& rect, const std::wstring& text);

// Window translucency: makes the window layered and sets its alpha to
// percent of opaque (clamped to 0..100). 0 when the system cannot.
BOOL SetWindowAlpha(HWND window, int percent);
// The manager's form: percent clamped to 0..100; at 100 the window stops
// being layered instead.
BOOL SetWindowOpacity(HWND window, int percent);

// The primary mouse button (the right one when the buttons are swapped).
bool IsPrimaryButtonDown();
