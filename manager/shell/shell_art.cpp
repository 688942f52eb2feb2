/*
 * Paints the manager's pictures with GDI instead of loading them from resources. A strip request
 * goes through ShellStripBitmap, which keeps finished bitmaps by id and calls BuildStrip on a
 * miss; BuildStrip takes the geometry from SpecOf and paints either a one-row banner gradient or
 * two rows of faces with a label or symbol on top. The icons take another path: IconFromDrawing
 * runs a drawing function on a black ground and derives the transparency mask from what stayed
 * black. Strips belong to the cache and must not be deleted by callers, while icons pass to the
 * caller.
 */
#include "manager/shell/shell_art.h"

#include <map>
#include <string>
#include <vector>

#include "foundation/messages.h"

namespace {

// kFace is both the ground under the button cells and the colour the banner fades to, so the two
// stay matched.
constexpr COLORREF kFace = RGB(245, 250, 254), kInk = RGB(88, 123, 194), kPressedInk = RGB(40, 70, 140);

// cells counts the columns of one row; the second, pressed row is added by BuildStrip and is not
// part of the count.
struct StripSpec {
  int cellWidth, cellHeight, cells;
};

// The column counts here bound the cell numbers used in drawing and in the view's button table:
// six command cells means cells 0 to 5. The Japanese and English strips of a pair share one size,
// which DrawButton relies on.
StripSpec SpecOf(int id) {
  switch (id) {
    case kStripTopIcons: return {17, 17, 7};
    case kStripTrash: return {17, 17, 1};
    case kStripArrows: return {18, 18, 4};
    case kStripCommandsJa:
    case kStripCommandsEn: return {70, 18, 6};
    case kStripShelfFileJa:
    case kStripShelfFileEn:
    case kStripShelfDiscJa:
    case kStripShelfDiscEn: return {126, 18, 1};
    case kStripImportXml:
    case kStripLoadBook:
    case kStripLoadShelf: return {18, 18, 1};
    case kStripBannerActive:
    case kStripBannerInactive: return {1600, 28, 1};
  }
  // Zero cells marks an unknown id: BuildStrip then returns null and ShellStripCell a 0 x 0 size.
  return {0, 0, 0};
}

// The negative height asks for the character height without internal leading. The caller owns the
// font and deletes it.
HFONT SmallFont(int height, int weight) {
  const wchar_t* face = IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial";
  return CreateFontW(-height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, face);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Polygon closes the figure itself, outlines it with the selected pen and fills it with the
// selected brush, so callers choose solid or hollow by what they select first.
void FillPolygon(HDC dc, std::vector<POINT> points) { Polygon(dc, points.data(), int(points.size())); }

// A rounded button face with a border; the pressed face is darker.
void DrawFace(HDC dc, const RECT& r, bool pressed, bool round) {
  HBRUSH brush = CreateSolidBrush(pressed ? RGB(214, 226, 244) : RGB(236, 242, 250));
  HPEN pen = CreatePen(PS_SOLID, 1, kInk);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  if (round)
    RoundRect(dc, r.left, r.top, r.right, r.bottom, 6, 6);
  else
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // GDI objects have to be out of the DC before they are deleted, hence the old ones go back
  // first.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// DT_NOPREFIX prints an ampersand as it is instead of underlining the next letter. The rectangle
// is copied because DrawTextW takes a writable one.
void DrawLabel(HDC dc, const RECT& r, const wchar_t* text, COLORREF colour) {
  HFONT font = SmallFont(11, FW_BOLD);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT t = r;
  DrawTextW(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
}

// One small symbol in a cell; `pressed` shifts it by a pixel.
void DrawSymbol(HDC dc, int id, int cell, RECT r, bool pressed) {
  if (pressed) OffsetRect(&r, 1, 1);
  // Symbols are placed relative to the cell, so the same code serves each column and row. In a
  // 17-pixel cell starting at 85, cx is (85 + 102) / 2 = 93, the middle pixel.
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  COLORREF ink = pressed ? kPressedInk : kInk;
  HPEN pen = CreatePen(PS_SOLID, 2, ink);
  HBRUSH brush = CreateSolidBrush(ink);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  // Cell 0 has no case here and keeps just its blank face.
  if (id == kStripTopIcons) {
    switch (cell) {
      case 1:  // home: a house
        FillPolygon(dc, {{cx, r.top + 3}, {r.right - 3, cy}, {r.left + 3, cy}});
        Rectangle(dc, cx - 3, cy, cx + 4, r.bottom - 3);
        break;
      case 2:  // update: a down arrow onto a bar
        Line(dc, cx, r.top + 3, cx, cy + 2);
        FillPolygon(dc, {{cx - 4, cy}, {cx + 4, cy}, {cx, cy + 4}});
        Line(dc, r.left + 4, r.bottom - 4, r.right - 4, r.bottom - 4);
        break;
      case 3: {  // help: a question mark
        SelectObject(dc, oldBrush);
        RECT t = r;
        DrawLabel(dc, t, L"?", ink);
        break;
      }
      case 4:  // minimise: a bar
        Line(dc, r.left + 4, r.bottom - 5, r.right - 4, r.bottom - 5);
        break;
      case 5:  // exit: a cross
        Line(dc, r.left + 5, r.top + 5, r.right - 5, r.bottom - 5);
        Line(dc, r.right - 5, r.top + 5, r.left + 5, r.bottom - 5);
        break;
      case 6:  // settings: a gear as a ring with teeth
        // The hollow stock brush leaves the ring open. Stock objects need no deletion, and the
        // solid brush made above is still deleted at the end.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, cx - 4, cy - 4, cx + 5, cy + 5);
        Line(dc, cx, r.top + 2, cx, r.top + 5);
        Line(dc, cx, r.bottom - 5, cx, r.bottom - 2);
        Line(dc, r.left + 2, cy, r.left + 5, cy);
        Line(dc, r.right - 5, cy, r.right - 2, cy);
        break;
    }
  } else if (id == kStripTrash) {  // a bin
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    FillPolygon(dc, {{r.left + 4, r.top + 5}, {r.right - 4, r.top + 5}, {r.right - 5, r.bottom - 3}, {r.left + 5, r.bottom - 3}});
    Line(dc, r.left + 3, r.top + 4, r.right - 3, r.top + 4);
    Line(dc, cx - 2, r.top + 2, cx + 3, r.top + 2);
  } else if (id == kStripArrows) {
    // Cells 0 and 1 point up, 2 and 3 down; the outer two get an extra bar for "to the very end".
    // For cell 1 in the normal row (0 to 18) the tip is at 4, the base at 11, and the shaft runs
    // on to 14.
    const bool up = cell <= 1;
    const int tip = up ? r.top + 4 : r.bottom - 4, base = up ? cy + 2 : cy - 2;
    FillPolygon(dc, {{cx, tip}, {cx - 5, base}, {cx + 5, base}});
    if (cell == 0) Line(dc, r.left + 4, r.top + 3, r.right - 4, r.top + 3);
    if (cell == 3) Line(dc, r.left + 4, r.bottom - 4, r.right - 4, r.bottom - 4);
    Line(dc, cx, base, cx, up ? r.bottom - 4 : r.top + 4);
  } else if (id == kStripLoadBook || id == kStripLoadShelf || id == kStripImportXml) {
    // A page or shelf with an arrow into it.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left + 4, r.top + 3, r.right - 4, r.bottom - 3);
    if (id == kStripLoadShelf) Line(dc, r.left + 4, cy, r.right - 4, cy);
    // The solid brush returns after the hollow outline so that the arrow head is filled.
    SelectObject(dc, brush);
    FillPolygon(dc, {{cx - 3, cy - 2}, {cx + 3, cy - 2}, {cx, cy + 3}});
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// The order must match the cell numbers in the view's button table. The index is not checked;
// BuildStrip keeps it within 0 to 5.
const wchar_t* CommandLabel(int id, int cell) {
  static const wchar_t* ja[] = {L"編集", L"追加", L"削除", L"開く", L"複製", L"操作"};
  static const wchar_t* en[] = {L"Edit", L"Add", L"Delete", L"Open", L"Copy", L"More"};
  return (id == kStripCommandsJa ? ja : en)[cell];
}

const wchar_t* WideLabel(int id) {
  switch (id) {
    case kStripShelfFileJa: return L"本棚をバックアップ";
    case kStripShelfFileEn: return L"Save Bookshelf File";
    case kStripShelfDiscJa: return L"本棚CD(DVD)作成";
    case kStripShelfDiscEn: return L"Bookshelf CD(DVD)";
  }
  return L"";
}

void DrawBanner(HDC dc, const RECT& r, bool active) {
  // A band fading from the text blue to the view's background.
  const COLORREF from = active ? RGB(178, 198, 232) : RGB(210, 214, 220), to = kFace;
  const int h = r.bottom - r.top;
  for (int y = 0; y < h; ++y) {
    const int t = y * 255 / (h > 1 ? h - 1 : 1);
    auto mix = [t](int a, int b) { return (a * (255 - t) + b * t) / 255; };
    HBRUSH brush = CreateSolidBrush(RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                                        mix(GetBValue(from), GetBValue(to))));
    RECT line = {r.left, r.top + y, r.right, r.top + y + 1};
    FillRect(dc, &line, brush);
    DeleteObject(brush);
  }
}

HBITMAP BuildStrip(int id) {
  const StripSpec spec = SpecOf(id);
  if (!spec.cells) return nullptr;
  const int width = spec.cellWidth * spec.cells;
  // Banners have no pressed state and so one row; a command strip becomes 420 x 36.
  const int height = (id == kStripBannerActive || id == kStripBannerInactive) ? spec.cellHeight : spec.cellHeight * 2;
  HDC screen = GetDC(nullptr);
  // Made from the screen DC, since a new memory DC holds a monochrome bitmap and a bitmap
  // compatible with it would have no colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!bitmap || !dc) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, width, height};
  HBRUSH face = CreateSolidBrush(kFace);
  FillRect(dc, &all, face);
  DeleteObject(face);
  if (id == kStripBannerActive || id == kStripBannerInactive) {
    DrawBanner(dc, all, id == kStripBannerActive);
  } else {
    for (int row = 0; row < 2; ++row) {
      for (int cell = 0; cell < spec.cells; ++cell) {
        RECT r = {cell * spec.cellWidth, row * spec.cellHeight, (cell + 1) * spec.cellWidth,
                  (row + 1) * spec.cellHeight};
        const bool pressed = row == 1;
        // The width 126 stands for the four shelf file and disc strips; giving another strip that
        // width would send it to WideLabel.
        const bool text = id == kStripCommandsJa || id == kStripCommandsEn || spec.cellWidth == 126;
        DrawFace(dc, r, pressed, text);
        if (id == kStripCommandsJa || id == kStripCommandsEn) {
          DrawLabel(dc, r, CommandLabel(id, cell), pressed ? kPressedInk : kInk);
        } else if (spec.cellWidth == 126) {
          DrawLabel(dc, r, WideLabel(id), pressed ? kPressedInk : kInk);
        } else {
          DrawSymbol(dc, id, cell, r, pressed);
        }
      }
    }
  }
  // A bitmap can be selected into one DC at a time, so it must be released here before DrawButton
  // can select it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

HICON IconFromDrawing(int size, void (*draw)(HDC dc, int size)) {
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, size, size);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(screen), maskDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldColour = SelectObject(dc, colour), oldMask = SelectObject(maskDc, mask);
  RECT all = {0, 0, size, size};
  // Black doubles as the transparent colour, so a drawing function must not use pure black for
  // anything that should show.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  draw(dc, size);
  // Transparent wherever nothing was drawn (black).
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) SetPixel(maskDc, x, y, GetPixel(dc, x, y) == RGB(0, 0, 0) ? RGB(255, 255, 255) : 0);
  // CreateIconIndirect needs both bitmaps out of any DC. It copies them, which is why they are
  // deleted afterwards.
  SelectObject(dc, oldColour);
  SelectObject(maskDc, oldMask);
  DeleteDC(dc);
  DeleteDC(maskDc);
  ICONINFO info = {TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

void DrawShelf(HDC dc, int size) {
  // Three book spines on a board.
  const COLORREF spines[] = {RGB(200, 70, 60), RGB(70, 120, 200), RGB(80, 160, 90)};
  // At size 32 the board lies at 26 and the spines are 6 wide, starting at 4, 12 and 20; the
  // middle one begins 3 pixels lower.
  const int board = size * 13 / 16, w = size / 5;
  for (int i = 0; i < 3; ++i) {
    HBRUSH b = CreateSolidBrush(spines[i]);
    RECT r = {size / 8 + i * (w + size / 16), size / 8 + (i == 1 ? size / 10 : 0), 0, board};
    r.right = r.left + w;
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  HBRUSH wood = CreateSolidBrush(RGB(150, 100, 50));
  RECT shelf = {1, board, size - 1, board + (size > 16 ? 3 : 2)};
  FillRect(dc, &shelf, wood);
  DeleteObject(wood);
}

void DrawMoveArrows(HDC dc, int size) {
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  // The coordinates are fixed for the 32 x 32 drawing that MakeMoveIcon asks for, with 16 as the
  // centre.
  const int c = 16;
  Line(dc, c, 4, c, 28);
  Line(dc, 4, c, 28, c);
  FillPolygon(dc, {{c, 2}, {c - 4, 7}, {c + 4, 7}});
  FillPolygon(dc, {{c, 30}, {c - 4, 25}, {c + 4, 25}});
  FillPolygon(dc, {{2, c}, {7, c - 4}, {7, c + 4}});
  FillPolygon(dc, {{30, c}, {25, c - 4}, {25, c + 4}});
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

}  // namespace

HBITMAP ShellStripBitmap(int id) {
  static std::map<int, HBITMAP> strips;
  auto it = strips.find(id);
  if (it != strips.end()) return it->second;
  HBITMAP bitmap = BuildStrip(id);
  // A failed build is not stored, so the next request tries again.
  if (bitmap) strips[id] = bitmap;
  return bitmap;
}

SIZE ShellStripCell(int id) {
  StripSpec spec = SpecOf(id);
  return {spec.cellWidth, spec.cellHeight};
}

// A zero or negative size falls back to 32.
HICON MakeShelfIcon(int size) { return IconFromDrawing(size > 0 ? size : 32, DrawShelf); }
HICON MakeMoveIcon() { return IconFromDrawing(32, DrawMoveArrows); }
