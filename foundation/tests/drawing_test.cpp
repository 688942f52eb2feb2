/*
 * Drives the drawing helpers against small memory canvases and real window handles, then compares
 * what comes back with values worked out by hand. A drawing test paints through a canvas's device
 * context, then reads single pixels back or takes the bounding box of the ink, so an untouched
 * canvas must give an empty box. Geometry, cursor and window opacity tests need no canvas and look
 * at return values or window state. Rectangles are half-open as in Windows: right and bottom lie
 * one past the last painted pixel, which many of the expected numbers rest on.
 */
#include "foundation/drawing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/tests/test_canvas.h"

namespace {

using bwtest::Canvas;

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGrey = RGB(200, 200, 200);

bool IsEmpty(const RECT& r) { return IsRectEmpty(&r) != FALSE; }

// Within `tolerance` of `expected` in every channel.
::testing::AssertionResult Near(COLORREF actual, COLORREF expected, int tolerance) {
  // A COLORREF keeps red in the low byte, then green, then blue. Each channel becomes an int
  // before the subtraction, because the unsigned difference of 100 and 108 would wrap instead of
  // giving -8.
  for (int shift : {0, 8, 16}) {
    if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST(Drawing, CreateMemDCMakesAFilledBitmap) {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(CreateMemDC(dc, nullptr, bitmap, 30, 20, RGB(1, 2, 3)), 1);
  BITMAP info = {};
  ASSERT_TRUE(GetObjectW(bitmap, sizeof(info), &info));
  EXPECT_EQ(info.bmWidth, 30);
  EXPECT_EQ(info.bmHeight, 20);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 29, 19), RGB(1, 2, 3));
  // Both handles are released before the next call overwrites the variables; otherwise the bitmap
  // and its context would leak.
  DeleteMemDC(dc, bitmap);

  // With kNoColour there is no fill to rely on, so only success is checked here and no pixel is
  // read.
  Canvas reference(4, 4);
  ASSERT_EQ(CreateMemDC(dc, reference.dc(), bitmap, 8, 8, kNoColour), 1);
  DeleteMemDC(dc, bitmap);

  // A zero width must fail and leave both outputs null, so a caller cannot go on with a handle
  // from an earlier call.
  EXPECT_EQ(CreateMemDC(dc, nullptr, bitmap, 0, 20, RGB(1, 2, 3)), 0);
  EXPECT_EQ(dc, nullptr);
  EXPECT_EQ(bitmap, nullptr);
}

TEST(Drawing, Draw3dBorder) {
  Canvas canvas(16, 12);
  const COLORREF light = RGB(10, 20, 30), dark = RGB(90, 80, 70);
  // The rectangle covers columns 2 to 11 and rows 2 to 9. The light colour takes the top and left
  // edges including the corners (11,2) and (2,9), so the dark edges begin at (11,3) and (3,9).
  Draw3dBorder(light, RECT{2, 2, 12, 10}, canvas.dc(), dark);
  struct Case {
    int x, y;
    COLORREF colour;
  } cases[] = {
      {2, 2, light},  {11, 2, light}, {2, 9, light},  {2, 5, light},  {6, 2, light},
      {11, 3, dark},  {3, 9, dark},   {11, 9, dark},  {11, 6, dark},  {6, 9, dark},
      {5, 5, kWhite}, {12, 5, kWhite}, {6, 10, kWhite}, {1, 1, kWhite},
  };
  for (const Case& c : cases) EXPECT_EQ(canvas.At(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(Drawing, DrawFrameBorder) {
  const RECT rect = {5, 4, 35, 26};
  const int width = 3;
  // True for the frame's own pixels: inside columns 5 to 34 and rows 4 to 25, but outside the hole
  // of columns 8 to 31 and rows 7 to 22.
  auto inBand = [&](int x, int y) {
    bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    bool inner = x >= rect.left + width && x < rect.right - width && y >= rect.top + width && y < rect.bottom - width;
    return inside && !inner;
  };
  // A background that changes from pixel to pixel shows that inversion works on what lies beneath.
  // Products above 255 wrap in RGB, which does no harm since the expected value comes from the
  // same function.
  auto pattern = [](int x, int y) { return RGB(x * 7, y * 13, (x + y) * 5); };

  Canvas solid(40, 30);
  DrawFrameBorder(rect, width, solid.dc(), RGB(255, 0, 0));
  Canvas inverted(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) inverted.Set(x, y, pattern(x, y));
  DrawFrameBorder(rect, width, inverted.dc(), kNoColour);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      EXPECT_EQ(solid.At(x, y), inBand(x, y) ? RGB(255, 0, 0) : kWhite) << x << "," << y;
      // Every pixel of the frame is inverted exactly once.
      EXPECT_EQ(inverted.At(x, y), inBand(x, y) ? pattern(x, y) ^ 0xFFFFFF : pattern(x, y)) << x << "," << y;
    }
  }
  // Inverting again must restore the background, as p ^ 0xFFFFFF ^ 0xFFFFFF is p. This alone would
  // not notice corners inverted twice in one call; the loop above does.
  DrawFrameBorder(rect, width, inverted.dc(), kNoColour);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(inverted.At(x, y), pattern(x, y)) << x << "," << y;
}

// Each block has a canvas of its own, so its ink bounds hold nothing from the shapes before.
TEST(Drawing, ShapesAndArrows) {
  const COLORREF ink = RGB(0, 0, 0);
  {
    Canvas canvas(40, 40);
    DrawRectangle(canvas.dc(), RECT{5, 5, 15, 12}, 1, ink);
    EXPECT_EQ(canvas.At(5, 5), ink);
    EXPECT_EQ(canvas.At(14, 11), ink);
    EXPECT_EQ(canvas.At(10, 8), kWhite);  // no fill
    RECT bounds = canvas.Ink();
    EXPECT_EQ(bounds.left, 5);
    EXPECT_EQ(bounds.bottom, 12);
  }
  {
    Canvas canvas(40, 40);
    DrawEllipse(canvas.dc(), RECT{5, 5, 35, 25}, 1, ink);
    RECT bounds = canvas.Ink();
    EXPECT_GE(bounds.left, 5);
    EXPECT_LE(bounds.right, 35);
    EXPECT_EQ(canvas.At(20, 15), kWhite);
  }
  {
    Canvas canvas(40, 40);
    // Shapes without extent must leave no pixel at all: a zero width, a left edge beyond the right
    // one, an arrow whose ends coincide, and a callout with an empty box even though its tip is
    // given.
    DrawEllipse(canvas.dc(), RECT{5, 5, 5, 25}, 2, ink);
    DrawRectangle(canvas.dc(), RECT{15, 5, 10, 25}, 2, ink);
    DrawArrowLine(POINT{20, 20}, 1, canvas.dc(), POINT{20, 20}, 5, ink);
    DrawEllipseCallout(RECT{5, 5, 5, 5}, canvas.dc(), POINT{30, 30}, 1, 5, ink);
    EXPECT_TRUE(IsEmpty(canvas.Ink()));
  }
  {
    Canvas canvas(60, 40);
    // The first point is the tip and the second the tail, as the head strokes at x 46 show. A head
    // size of 8 counts along each axis: the strokes aim at rows 12 and 28, and without their end
    // points the ink covers rows 13 to 27.
    DrawArrowLine(POINT{50, 20}, 1, canvas.dc(), POINT{10, 20}, 8, ink);
    EXPECT_EQ(canvas.At(30, 20), ink);
    EXPECT_EQ(canvas.At(50, 20), ink);
    EXPECT_EQ(canvas.At(46, 16), ink);  // the head strokes go 45 degrees back
    EXPECT_EQ(canvas.At(46, 24), ink);
    RECT bounds = canvas.Ink();
    EXPECT_EQ(bounds.top, 13);  // lines end before their end point
    EXPECT_EQ(bounds.bottom, 28);
  }
}

TEST(Drawing, CalloutsDrawTheirArrowOnlyWithATip) {
  const RECT box = {10, 10, 50, 30};
  for (bool ellipse : {false, true}) {
    Canvas plain(100, 40), withTip(100, 40);
    // The conditional needs both callout functions to have the same signature; changing one alone
    // stops this from compiling.
    auto draw = ellipse ? DrawEllipseCallout : DrawRectCallout;
    // A tip of (-1,-1) means no arrow, so the ink must stay within the box.
    draw(box, plain.dc(), POINT{-1, -1}, 1, 6, RGB(0, 0, 0));
    draw(box, withTip.dc(), POINT{90, 20}, 1, 6, RGB(0, 0, 0));
    RECT bounds = plain.Ink();
    EXPECT_GE(bounds.left, box.left) << ellipse;
    EXPECT_LE(bounds.right, box.right) << ellipse;
    // The tip at x 90 is painted itself, which puts the exclusive right bound at 91. The pixel at
    // x 70 lies between box and tip, so it proves the line is there.
    EXPECT_EQ(withTip.Ink().right, 91) << ellipse;
    EXPECT_EQ(withTip.At(70, 20), RGB(0, 0, 0)) << ellipse;
  }
}

TEST(Drawing, GeometryTakesWindowsRectanglesAndPoints) {
  const RECT r = {10, 10, 110, 60};
  // Both points sit at half height, (10 + 60) / 2 = 35, on the left edge for handle 5 and on the
  // right edge for handle 7.
  EXPECT_EQ(HitTestHandle(4, r, POINT{10, 35}, 2, false), 5);
  EXPECT_EQ(HitTestHandle(4, r, POINT{110, 35}, 2, true), 7);
  POINT out = {};
  // The point keeps its row and moves to the left edge. A line towards the centre (60,35) would
  // cross that edge at y 22.5 instead.
  GetRectEdgePoint(r, POINT{0, 20}, out);
  EXPECT_EQ(out.x, 10);
  EXPECT_EQ(out.y, 20);
  GetEllipseEdgePoint(RECT{0, 0, 100, 50}, POINT{200, 25}, out);
  EXPECT_EQ(out.x, 100);
  EXPECT_EQ(out.y, 25);
  // A hit on the arrow counts although (150,35) is outside the box. The next check shows that the
  // centre of an ellipse without an arrow does not count, so the inside is no hit.
  EXPECT_TRUE(HitTestRectCallout(POINT{150, 35}, 2, r, POINT{200, 35}));
  EXPECT_FALSE(HitTestEllipseCallout(RECT{0, 0, 100, 50}, 2, POINT{50, 25}, POINT{-1, -1}));
  EXPECT_TRUE(PtNearSegment(POINT{0, 0}, POINT{10, 0}, POINT{5, 0}, 1));
  EXPECT_TRUE(PtOnRectEdge(r, POINT{10, 10}, 2));
  EXPECT_TRUE(PtOnEllipseEdge(RECT{0, 0, 100, 100}, POINT{100, 50}, 2));
}

// Predefined system cursors are shared, so loading one again gives the same handle and handles can
// be compared. Opposite handles share a cursor, and numbers outside 1 to 9 give null.
TEST(Drawing, HandleCursors) {
  EXPECT_EQ(LoadHandleCursor(1), LoadCursorW(nullptr, IDC_SIZENWSE));
  EXPECT_EQ(LoadHandleCursor(4), LoadCursorW(nullptr, IDC_SIZENWSE));
  EXPECT_EQ(LoadHandleCursor(2), LoadCursorW(nullptr, IDC_SIZENESW));
  EXPECT_EQ(LoadHandleCursor(3), LoadCursorW(nullptr, IDC_SIZENESW));
  EXPECT_EQ(LoadHandleCursor(5), LoadCursorW(nullptr, IDC_SIZEWE));
  EXPECT_EQ(LoadHandleCursor(7), LoadCursorW(nullptr, IDC_SIZEWE));
  EXPECT_EQ(LoadHandleCursor(6), LoadCursorW(nullptr, IDC_SIZENS));
  EXPECT_EQ(LoadHandleCursor(8), LoadCursorW(nullptr, IDC_SIZENS));
  EXPECT_NE(LoadHandleCursor(9), nullptr);  // the program's own move cursor
  EXPECT_EQ(LoadHandleCursor(0), nullptr);
  EXPECT_EQ(LoadHandleCursor(10), nullptr);
}

TEST(Drawing, FillGradientRect) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  Canvas horizontal(100, 20);
  // The last member picks the direction: 0 runs left to right, 2 from top left to bottom right, 1
  // from top right to bottom left. The tolerance of 8 allows for rounding and for end pixels just
  // short of the pure colour.
  FillGradientRect({red, blue, 0}, RECT{0, 0, 100, 20}, horizontal.dc());
  EXPECT_TRUE(Near(horizontal.At(0, 10), red, 8));
  EXPECT_TRUE(Near(horizontal.At(99, 10), blue, 8));
  EXPECT_TRUE(Near(horizontal.At(50, 10), RGB(128, 0, 128), 8));
  EXPECT_EQ(horizontal.At(50, 0), horizontal.At(50, 19));

  Canvas forward(100, 100);
  FillGradientRect({red, blue, 2}, RECT{0, 0, 100, 100}, forward.dc());
  EXPECT_TRUE(Near(forward.At(0, 0), red, 8));
  EXPECT_TRUE(Near(forward.At(99, 99), blue, 8));

  Canvas backward(100, 100);
  FillGradientRect({red, blue, 1}, RECT{0, 0, 100, 100}, backward.dc());
  EXPECT_TRUE(Near(backward.At(99, 0), red, 8));
  EXPECT_TRUE(Near(backward.At(0, 99), blue, 8));
}

TEST(Drawing, DropShadowDarkensByTheShadowFormulas) {
  // Grey 200 under the picture (10, 10, 50, 40), dx 4, dy 3, darkness 0.5;
  // each value is trunc(200 * (1 - factor) + 0.5).
  Canvas canvas(60, 50, kGrey);
  // The vertical offset comes before the context and the horizontal one after it. The shadow shows
  // in columns 50 to 53 and rows 40 to 42; the last cases in the table lie just outside it.
  DrawDropShadow(RECT{10, 10, 50, 40}, 3, canvas.dc(), 4, 0.5);
  struct Case {
    int x, y, value;
  } cases[] = {
      {20, 40, 133},  // bottom band, top row: 0.5 * 2/3
      {20, 41, 167},  // 0.5 * 1/3
      {20, 42, 200},  // its last row: 0
      {50, 20, 100},  // right band, left column: 0.5
      {51, 20, 125},  // 0.5 * 3/4
      {53, 20, 175},  // 0.5 * 1/4
      {50, 40, 133},  // bottom-right corner: d = 1/3
      {51, 41, 171},  // d = sqrt(1/16 + 4/9)
      {53, 42, 200},  // beyond the quarter ellipse all along its row
      {10, 40, 200},  // bottom-left corner, beyond its ellipse at the start of the row
      {13, 40, 142},  // d = sqrt(1/16 + 1/9)
      {12, 41, 183},  // d = sqrt(4/16 + 4/9)
      {50, 10, 167},  // top-right corner: d = 2/3
      {50, 12, 100},  // d = 0
      {30, 20, 200},  // the picture itself
      {54, 20, 200},  {9, 41, 200}, {30, 43, 200}, {30, 9, 200},
  };
  // In the corners the factor is 0.5 * (1 - d), and 0 once d reaches 1. At (51,41) d is about
  // 0.712 and the factor 0.144, so 200 * 0.856 + 0.5 is cut to 171.
  for (const Case& c : cases)
    EXPECT_EQ(canvas.At(c.x, c.y), RGB(c.value, c.value, c.value)) << c.x << "," << c.y;
}

TEST(Drawing, DrawTransparentBitmapLeavesWhiteOut) {
  Canvas source(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) source.Set(x, y, RGB(0, 128, 0));
  // The bitmap still belongs to the source canvas and stays selected in its context, so it must
  // not be deleted here.
  HBITMAP bitmap = HBITMAP(GetCurrentObject(source.dc(), OBJ_BITMAP));
  Canvas target(40, 20, RGB(0, 0, 255));
  // The picture is drawn at twice its size: target (5,10) falls in the white left half and keeps
  // the blue, (35,10) falls in the green half.
  DrawTransparentBitmap(target.dc(), RECT{0, 0, 40, 20}, bitmap, RECT{0, 0, 20, 10});
  EXPECT_EQ(target.At(5, 10), RGB(0, 0, 255));
  EXPECT_TRUE(Near(target.At(35, 10), RGB(0, 128, 0), 4));
}

TEST(Drawing, DrawVerticalText) {
  // The height stays 0, leaving the choice of size to DrawVerticalText.
  LOGFONTW font = {};
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(font.lfFaceName, L"Arial");

  Canvas canvas(60, 200);
  const RECT rect = {10, 10, 50, 190};
  DrawVerticalText(font, canvas.dc(), rect, L"Spine title");
  RECT ink = canvas.Ink();
  ASSERT_FALSE(IsEmpty(ink));
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));  // runs downwards
  EXPECT_GE(ink.left, rect.left);
  EXPECT_LE(ink.right, rect.right);
  EXPECT_LT(ink.top - rect.top, 10);
  EXPECT_LE(ink.bottom, rect.bottom);

  // Too long for the height at first: the size shrinks until it fits.
  Canvas shrunk(60, 200);
  DrawVerticalText(font, shrunk.dc(), RECT{10, 10, 50, 70}, L"A rather long spine title");
  ink = shrunk.Ink();
  ASSERT_FALSE(IsEmpty(ink));
  EXPECT_LE(ink.bottom, 70);

  Canvas empty(60, 200);
  // Without width or without height nothing may be painted, and both calls must return.
  DrawVerticalText(font, empty.dc(), RECT{10, 10, 10, 190}, L"Spine title");
  DrawVerticalText(font, empty.dc(), RECT{10, 10, 50, 10}, L"Spine title");
  EXPECT_TRUE(IsEmpty(empty.Ink()));
}

TEST(Drawing, WindowAlpha) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Gives the alpha byte, -1 when the window is not layered, or -2 when its attributes cannot be
  // read or hold more than plain alpha.
  auto alpha = [&]() -> int {
    if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return -1;
    BYTE value = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(window, nullptr, &value, &flags) || flags != LWA_ALPHA) return -2;
    return value;
  };
  struct Case {
    BOOL (*set)(HWND, int);
    int percent, alpha;
  } cases[] = {
      {SetWindowAlpha, 100, 255}, {SetWindowAlpha, 50, 127},    {SetWindowAlpha, -20, 0},
      {SetWindowAlpha, 250, 255}, {SetWindowOpacity, 40, 102},  {SetWindowOpacity, 100, -1},
      {SetWindowOpacity, -3, 0},  {SetWindowOpacity, 150, -1},
  };
  // The cases share one window, so their order matters. Percentages are clamped and truncated: 50
  // gives 127 from 127.5. From 100 up SetWindowOpacity removes the layered style, where
  // SetWindowAlpha keeps it at 255, so the -3 case also proves that the style is put back.
  for (const Case& c : cases) {
    EXPECT_TRUE(c.set(window, c.percent)) << c.percent;
    EXPECT_EQ(alpha(), c.alpha) << c.percent;
  }
  DestroyWindow(window);
  // Holds only while nobody presses the mouse button during the run.
  EXPECT_FALSE(IsPrimaryButtonDown());
}

}  // namespace
