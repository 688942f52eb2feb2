/*
 * Paints the button strips and the banner with GDI into memory bitmaps. CreateSpriteStrip finds
 * the id in kStrips, makes a bitmap of two rows, and for each cell draws a Face and then a text
 * label or a Glyph on top. A cell's number is its index in the label table or its case in Glyph,
 * and ViewButtons in view_layout.cpp refers to cells by these numbers. The helpers leave the
 * device context's pens, brushes and fonts as they found them, which is what allows their objects
 * to be deleted.
 */
#include "editor/shell/view_sprites.h"

#include <string>

#include "foundation/drawing.h"

namespace {

// Also the colour outside a face's rounded corners and the one the banner fades into.
constexpr COLORREF kBackground = RGB(245, 250, 254);
constexpr COLORREF kInk = RGB(52, 72, 120);

struct StripKind {
  UINT id;
  int cells, width, height;
  // Must hold at least `cells` entries, because the drawing loop indexes it without a check.
  const wchar_t* const* labels;  // null: glyphs
};

// ViewButtons uses cells 0, 1, 3 and 4, so removing an entry would give later buttons the wrong
// face.
const wchar_t* const kBottomTextsJ[] = {L"追加", L"削除", L"", L"並べ替え", L"開く"};
const wchar_t* const kBottomTextsE[] = {L"Add", L"Delete", L"", L"Sort", L"Open"};
const wchar_t* const kRowTextsJ[] = {L"写真帳の設定", L"ブックの設定", L"実際のサイズで表示", L"管理ウィンドウに戻る"};
// The first label is repeated because Japanese needs two wordings, and both languages share one
// cell number per button.
const wchar_t* const kRowTextsE[] = {L"Book Settings", L"Book Settings", L"Actual Size", L"Manager"};
const wchar_t* const kLargeTextsJ[] = {L"スライドショー", L"Webブック",         L"印刷",
                                  L"ブックCD(DVD)",  L"写真帳CD(DVD)",     L"電子納品CD(DVD)",
                                  L"ブックファイル", L"写真帳ファイル",   L"出版する"};
// Repeated labels keep the positions equal to the Japanese table's: cells 6 and 7 read alike here
// but differ there.
const wchar_t* const kLargeTextsE[] = {L"Slideshow",     L"Web Book",  L"Print",     L"Book CD(DVD)", L"Book CD(DVD)",
                                  L"Book CD(DVD)",  L"Book File", L"Book File", L"Publish"};

// Cell sizes equal the button sizes in ComputeViewLayout, 160 x 24, 70 x 18, 17 x 17 and 18 x 18.
// Strips for the window buttons and the left column carry glyphs and serve both languages.
const StripKind kStrips[] = {
    {612, 9, 160, 24, kLargeTextsJ}, {622, 9, 160, 24, kLargeTextsE}, {613, 5, 70, 18, kBottomTextsJ},
    {621, 5, 70, 18, kBottomTextsE}, {614, 6, 17, 17, nullptr},  {615, 16, 18, 18, nullptr},
    {631, 4, 160, 24, kRowTextsJ},   {632, 4, 160, 24, kRowTextsE},
};

HFONT MakeFont(int height, int weight) {
  LOGFONTW lf = {};
  // A negative height asks for the character height without the internal leading. The caller
  // deletes the font.
  lf.lfHeight = -height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, L"Arial");
  return CreateFontIndirectW(&lf);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Hides the GDI function of the same name within this namespace, hence the :: on the inner call;
// without it the name would resolve to this helper. Pen and brush share the ink colour, so the
// border belongs to the filled shape.
void Polygon(HDC dc, std::initializer_list<POINT> points) {
  HBRUSH brush = CreateSolidBrush(kInk);
  HPEN pen = CreatePen(PS_SOLID, 1, kInk);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  ::Polygon(dc, points.begin(), int(points.size()));
  // GDI objects must not be deleted while selected, so the old ones go back first.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, int width) {
  HPEN pen = CreatePen(PS_SOLID, width, kInk);
  HGDIOBJ old = SelectObject(dc, pen);
  // LineTo stops just before its end point with a one-pixel pen, so thin lines end one pixel short
  // of x1, y1.
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Strokes a shape that `draw` makes with a hollow brush and the ink pen.
template <typename Draw>
void Stroke(HDC dc, int style, int width, Draw draw) {
  HPEN pen = CreatePen(style, width, kInk);
  // The hollow brush keeps the face visible inside the shape. It is a stock object, so only the
  // pen is deleted below.
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  draw();
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
}

// A rectangle's one-pixel outline (right and bottom exclusive).
void Outline(HDC dc, int left, int top, int right, int bottom) {
  Stroke(dc, PS_SOLID, 1, [&] { Rectangle(dc, left, top, right, bottom); });
}

// A circle's two-pixel outline inside the box.
void Ring(HDC dc, int left, int top, int right, int bottom) {
  // PS_INSIDEFRAME draws the whole pen width within the box; a solid pen would straddle the edge
  // and spill outside.
  Stroke(dc, PS_INSIDEFRAME, 2, [&] { Ellipse(dc, left, top, right, bottom); });
}

// A rotation arrow: three quarters of a circle with a head at its end.
void RotationGlyph(HDC dc, int x, int y, bool clockwise) {
  // Arc runs counter-clockwise by default, here from the top centre over the left and bottom to
  // the middle of the right side, leaving the upper right quarter open.
  Stroke(dc, PS_SOLID, 2, [&] { Arc(dc, x + 4, y + 4, x + 14, y + 14, x + 9, y + 4, x + 14, y + 9); });
  if (clockwise)
    Polygon(dc, {{x + 11, y + 1}, {x + 11, y + 8}, {x + 7, y + 4}});
  else
    Polygon(dc, {{x + 7, y + 1}, {x + 7, y + 8}, {x + 11, y + 4}});
}

void Text(HDC dc, const RECT& r, const wchar_t* text, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kInk);
  RECT box = r;
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in a
  // label from turning into an underline.
  DrawTextW(dc, text, -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
}

// The face of one cell: a light rounded button, darker and shifted when pressed.
void Face(HDC dc, const RECT& r, bool pressed) {
  // The order matters: the background shows outside the rounded corners, the gradient is inset by
  // one pixel, and the frame goes over both last.
  Fill(dc, r, kBackground);
  GradientColours g = {pressed ? RGB(196, 208, 226) : RGB(255, 255, 255),
                       pressed ? RGB(222, 230, 242) : RGB(214, 224, 238), 1};
  RECT inner = r;
  InflateRect(&inner, -1, -1);
  FillGradientRect(g, inner, dc);
  HPEN pen = CreatePen(PS_SOLID, 1, pressed ? RGB(96, 116, 160) : RGB(150, 166, 196));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, r.left, r.top, r.right, r.bottom, 4, 4);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
}

// Coordinates are offsets from the cell's top left corner, which CreateSpriteStrip has already
// shifted for the pressed row. Any id but 614 is drawn as the left column; 615 is the only other
// strip without labels.
void Glyph(HDC dc, UINT id, int cell, int x, int y, HFONT small) {
  if (id == 614) {
    switch (cell) {
      case 1:  // home
        Polygon(dc, {{x + 8, y + 3}, {x + 14, y + 9}, {x + 12, y + 9}, {x + 12, y + 14}, {x + 5, y + 14},
                     {x + 5, y + 9}, {x + 2, y + 9}});
        return;
      case 3: Text(dc, {x, y, x + 17, y + 17}, L"?", small); return;
      case 4: Line(dc, x + 4, y + 12, x + 13, y + 12, 2); return;
      case 5:
        Line(dc, x + 4, y + 4, x + 13, y + 13, 2);
        Line(dc, x + 12, y + 4, x + 4, y + 12, 2);
        return;
    }
    // Cells of this strip without a case keep a bare face.
    return;
  }
  // The left column (18 x 18).
  switch (cell) {
    case 0:
      Line(dc, x + 4, y + 4, x + 14, y + 4, 2);
      Polygon(dc, {{x + 9, y + 6}, {x + 14, y + 13}, {x + 4, y + 13}});
      return;
    case 1: Polygon(dc, {{x + 9, y + 4}, {x + 14, y + 12}, {x + 4, y + 12}}); return;
    case 2: Polygon(dc, {{x + 4, y + 6}, {x + 14, y + 6}, {x + 9, y + 14}}); return;
    case 3:
      Polygon(dc, {{x + 4, y + 5}, {x + 14, y + 5}, {x + 9, y + 12}});
      Line(dc, x + 4, y + 14, x + 14, y + 14, 2);
      return;
    case 4: RotationGlyph(dc, x, y, true); return;
    case 5: RotationGlyph(dc, x, y, false); return;
  }
  // Cells 0 to 5 have returned by now.
  switch (cell) {
    case 6:  // insert a blank: an empty page with a plus
      Outline(dc, x + 3, y + 2, x + 12, y + 15);
      Line(dc, x + 11, y + 11, x + 17, y + 11, 2);
      Line(dc, x + 14, y + 8, x + 14, y + 14, 2);
      return;
    case 7:  // the cover's picture: a book with a landscape on its front
      Fill(dc, {x + 3, y + 2, x + 5, y + 16}, kInk);
      Outline(dc, x + 5, y + 2, x + 15, y + 16);
      Polygon(dc, {{x + 7, y + 12}, {x + 10, y + 7}, {x + 13, y + 12}});
      return;
    case 8:  // search: a magnifying glass
    case 9:  // search off: the glass crossed out
      Ring(dc, x + 2, y + 2, x + 11, y + 11);
      Line(dc, x + 10, y + 10, x + 15, y + 15, 3);
      // Cells 8 and 9 share the glass, so ViewButtons can switch the search button between them by
      // changing the cell alone.
      if (cell == 9) Line(dc, x + 2, y + 15, x + 15, y + 2, 2);
      return;
    case 10:  // the photo's information: "i" in a ring
      Ring(dc, x + 2, y + 2, x + 16, y + 16);
      Fill(dc, {x + 8, y + 5, x + 10, y + 7}, kInk);
      Fill(dc, {x + 8, y + 8, x + 10, y + 13}, kInk);
      return;
    case 11:  // the clipboard: a board with its clip
      Outline(dc, x + 3, y + 3, x + 15, y + 17);
      Fill(dc, {x + 6, y + 1, x + 12, y + 5}, kInk);
      Line(dc, x + 6, y + 8, x + 12, y + 8, 1);
      Line(dc, x + 6, y + 11, x + 12, y + 11, 1);
      Line(dc, x + 6, y + 14, x + 10, y + 14, 1);
      return;
    case 12:  // to the selected photo's page: an arrow into a page
      Outline(dc, x + 9, y + 2, x + 17, y + 16);
      Line(dc, x + 1, y + 9, x + 8, y + 9, 2);
      Polygon(dc, {{x + 7, y + 5}, {x + 11, y + 9}, {x + 7, y + 13}});
      return;
    case 13:  // to the photos of the open page: an arrow out of a page
      Outline(dc, x + 1, y + 2, x + 9, y + 16);
      Line(dc, x + 10, y + 9, x + 17, y + 9, 2);
      Polygon(dc, {{x + 11, y + 5}, {x + 7, y + 9}, {x + 11, y + 13}});
      return;
    case 14:  // the thumbnails' size: a small picture and a large one
      Fill(dc, {x + 2, y + 10, x + 7, y + 15}, kInk);
      Outline(dc, x + 7, y + 2, x + 17, y + 12);
      Line(dc, x + 5, y + 12, x + 11, y + 6, 1);
      return;
    case 15:  // save: a diskette
      Polygon(dc, {{x + 2, y + 2}, {x + 13, y + 2}, {x + 16, y + 5}, {x + 16, y + 16}, {x + 2, y + 16}});
      // The shutter and label are cut out of the solid body, so they must be painted after it.
      Fill(dc, {x + 5, y + 3, x + 12, y + 7}, kBackground);
      Fill(dc, {x + 5, y + 10, x + 13, y + 16}, kBackground);
      return;
  }
}

SpriteStrip Banner(bool active) {
  SpriteStrip s;
  s.cellWidth = 2048;
  s.cellHeight = 27;
  HDC mem;
  // Failure returns a strip with a null bitmap, as CreateSpriteStrip does.
  if (!CreateMemDC(mem, nullptr, s.bitmap, s.cellWidth, s.cellHeight, kBackground)) return {};
  GradientColours g = {active ? RGB(188, 206, 232) : RGB(214, 216, 220), kBackground, 1};
  FillGradientRect(g, RECT{0, 0, s.cellWidth, s.cellHeight}, mem);
  DeleteDC(mem);  // the bitmap stays
  return s;
}

}  // namespace

SpriteStrip CreateSpriteStrip(UINT id) {
  // The banners have no entry in kStrips, so they must be handled before the lookup, which would
  // return an empty strip for them.
  if (id == kBannerActive || id == kBannerInactive) return Banner(id == kBannerActive);
  const StripKind* kind = nullptr;
  for (const StripKind& k : kStrips)
    if (k.id == id) kind = &k;
  if (!kind) return {};
  SpriteStrip s;
  s.cellWidth = kind->width;
  s.cellHeight = kind->height;
  HDC mem;
  // Fonts are created only after this succeeds, so the early return leaves none behind.
  if (!CreateMemDC(mem, nullptr, s.bitmap, kind->cells * kind->width, 2 * kind->height, kBackground)) return {};
  HFONT label = MakeFont(kind->height >= 24 ? 13 : 11, FW_BOLD), small = MakeFont(10, FW_BOLD);
  for (int pressed = 0; pressed < 2; ++pressed)
    for (int c = 0; c < kind->cells; ++c) {
      // Unpressed cells fill the upper row and pressed ones the lower. For strip 614, cell 3
      // pressed is {51, 17, 68, 34}.
      RECT r = {c * kind->width, pressed * kind->height, (c + 1) * kind->width, (pressed + 1) * kind->height};
      Face(mem, r, pressed != 0);
      // Done after Face, so only the label or glyph moves by a pixel and the button's edge stays
      // within its cell.
      if (pressed) OffsetRect(&r, 1, 1);
      if (kind->labels)
        Text(mem, r, kind->labels[c], label);
      else
        Glyph(mem, id, c, r.left, r.top, small);
    }
  DeleteObject(label);
  DeleteObject(small);
  DeleteDC(mem);  // the bitmap stays
  return s;
}
