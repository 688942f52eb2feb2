// The main view's painting: the banner with the title and version, the list
// header band and the owner-drawn buttons.
#include "editor/shell/child_view.h"

#include "editor/shell/child_view_style.h"
#include "editor/shell/pagewright_app.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "framework/system.h"
#include "resources/editor_ids.h"

// Draws the view and its buttons into memory bitmaps and copies each to the screen in one step,
// which avoids flicker. Paint builds the banner, title, version and list header from the
// application's state and the view's level and edition; DrawButton picks a cell from a button's
// sprite strip by its state. Both get their pictures through Strip, which loads a strip on first
// use and keeps it.
void CChildView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  RECT client;
  GetClientRect(hwnd(), &client);
  HDC mem;
  HBITMAP bitmap;
  if (IsRectEmpty(&client) || !CreateMemDC(mem, dc, bitmap, client.right, client.bottom, viewstyle::kViewColour)) {
    EndPaint(hwnd(), &ps);
    return;
  }
  CPagewrightApp* app = TheApp();
  const bool active = app->m_bActive != 0;
  // Banner.
  const SpriteStrip& banner = Strip(active ? kBannerActive : kBannerInactive);
  if (banner.bitmap) {
    HDC src = CreateCompatibleDC(mem);
    HGDIOBJ old = SelectObject(src, banner.bitmap);
    BitBlt(mem, 0, 0, banner.cellWidth, banner.cellHeight, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  }
  // Title with its shadow, then the version.
  SetBkMode(mem, TRANSPARENT);
  HFONT titleFont = viewstyle::MakeFont(14, FW_BOLD), versionFont = viewstyle::MakeFont(12, FW_NORMAL);
  HGDIOBJ oldFont = SelectObject(mem, titleFont);
  const std::wstring& title = app->Title();
  SIZE titleSize = {0, 0};
  // Measured while the title font is selected, since the version text starts where the title ends:
  // a 120 pixel title puts it at x = 139.
  GetTextExtentPoint32W(mem, title.c_str(), int(title.size()), &titleSize);
  if (active) {
    SetTextColor(mem, RGB(192, 192, 192));
    TextOutW(mem, 20, 9, title.c_str(), int(title.size()));
    SetTextColor(mem, RGB(32, 32, 32));
    TextOutW(mem, 19, 8, title.c_str(), int(title.size()));
  } else {
    SetTextColor(mem, RGB(192, 192, 192));
    TextOutW(mem, 19, 8, title.c_str(), int(title.size()));
  }
  SelectObject(mem, versionFont);
  std::wstring version = FormatText(L" Ver.%d.%d.%d.%d", HIWORD(app->m_dwVersionMS), LOWORD(app->m_dwVersionMS),
                                    HIWORD(app->m_dwVersionLS), LOWORD(app->m_dwVersionLS));
  TextOutW(mem, titleSize.cx + 19, 10, version.c_str(), int(version.size()));
  // The list header band.
  const int L = m_nLevel;
  // The band widens by 20 pixels a level: level 3 ends at 26 + 60 + 315 = 401.
  RECT band = {26, 43, 26 + 20 * L + 315, 63};
  HBRUSH bandBrush = CreateSolidBrush(viewstyle::kHeaderBand);
  FillRect(mem, &band, bandBrush);
  DeleteObject(bandBrush);
  SelectObject(mem, m_font ? m_font : versionFont);
  SetTextColor(mem, viewstyle::kHeaderText);
  const bool japanese = IsJapaneseSystem();
  // These editions show the Japanese heading even on a system in another language.
  const bool photo = m_nEdition == 2 || m_nEdition == 7 || m_nEdition == 9;
  std::wstring column = photo ? L"写真" : japanese ? L"画像" : L"Image";
  std::wstring properties = japanese ? L"プロパティ" : L"Properties";
  SIZE columnSize = {0, 0};
  GetTextExtentPoint32W(mem, column.c_str(), int(column.size()), &columnSize);
  TextOutW(mem, 28, 47, L"No.", 3);
  // Centres the heading between x = 60 and the properties column at 20 * L + 160. At level 3 a 40
  // pixel heading starts at 120, its middle at 140, halfway from 60 to 220.
  TextOutW(mem, (20 * L - columnSize.cx + 100) / 2 + 60, 47, column.c_str(), int(column.size()));
  TextOutW(mem, 20 * L + 160, 47, properties.c_str(), int(properties.size()));
  // The fonts made here must leave the DC before they are deleted. m_font is not deleted, as it
  // outlives the call.
  SelectObject(mem, oldFont);
  DeleteObject(titleFont);
  DeleteObject(versionFont);
  BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
  DeleteMemDC(mem, bitmap);
  EndPaint(hwnd(), &ps);
}

const SpriteStrip& CChildView::Strip(UINT id) {
  auto it = m_strips.find(id);
  // The result is stored even if it holds no bitmap, so a failed load is not repeated at every
  // paint; callers test bitmap.
  if (it == m_strips.end()) it = m_strips.emplace(id, CreateSpriteStrip(id)).first;
  return it->second;
}

void CChildView::DrawButton(const DRAWITEMSTRUCT& item) {
  const ViewButton* b = nullptr;
  for (const ViewButton& candidate : m_buttons)
    if (candidate.id == item.CtlID) b = &candidate;
  const RECT& r = item.rcItem;
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC mem;
  HBITMAP bitmap;
  // The order matters: the memory DC is created last, so an unknown button or an empty rectangle
  // returns with nothing to release.
  if (!b || w <= 0 || h <= 0 || !CreateMemDC(mem, item.hDC, bitmap, w, h, viewstyle::kViewColour)) return;
  const SpriteStrip& strip = Strip(b->bitmap);
  if (strip.bitmap) {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0, disabled = (item.itemState & ODS_DISABLED) != 0;
    HDC src = CreateCompatibleDC(mem);
    HGDIOBJ old = SelectObject(src, strip.bitmap);
    // Cells run across the strip and the pressed pictures form the second row: cell 9 of width 24
    // starts at x = 216.
    const int sx = b->cell * strip.cellWidth, sy = pressed ? strip.cellHeight : 0;
    // Keeps the copy inside one cell; a larger button shows the view colour in the rest.
    const int cw = std::min(w, strip.cellWidth), ch = std::min(h, strip.cellHeight);
    if (disabled) {
      // A constant alpha of 50 out of 255 leaves about a fifth of the picture over the view
      // colour, which dims it.
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, 50, 0};
      AlphaBlend(mem, 0, 0, cw, ch, src, sx, sy, cw, ch, blend);
    } else {
      BitBlt(mem, 0, 0, cw, ch, src, sx, sy, SRCCOPY);
    }
    // The strip's bitmap stays in the cache for later draws, so only the DC is deleted.
    SelectObject(src, old);
    DeleteDC(src);
  }
  BitBlt(item.hDC, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
  DeleteMemDC(mem, bitmap);
}
