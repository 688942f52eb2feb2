/*
 * Paints single rows of the plain shelf and book lists straight into the list box's DC. Both row
 * functions first fill the background with FillRow, then look the entry up in the store by the row
 * number and write its columns with Text. The store is read afresh on each paint, so the list box
 * need hold no data of its own.
 */
#include "manager/shell/plain_lists.h"

#include <string>

#include "foundation/img.h"
#include "foundation/messages.h"
#include "manager/storage/shelf_store.h"

namespace {

constexpr COLORREF kRowBackground = RGB(229, 234, 238), kRowSelected = RGB(190, 210, 240), kRowText = RGB(40, 60, 110);

void FillRow(const DRAWITEMSTRUCT& item) {
  HBRUSH brush = CreateSolidBrush((item.itemState & ODS_SELECTED) ? kRowSelected : kRowBackground);
  FillRect(item.hDC, &item.rcItem, brush);
  DeleteObject(brush);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(207, 211, 215));
  HGDIOBJ old = SelectObject(item.hDC, pen);
  MoveToEx(item.hDC, item.rcItem.left, item.rcItem.bottom - 1, nullptr);
  LineTo(item.hDC, item.rcItem.right, item.rcItem.bottom - 1);
  // The pen has to leave the DC before it can be deleted.
  SelectObject(item.hDC, old);
  DeleteObject(pen);
}

void Text(HDC dc, RECT r, const std::wstring& text, UINT format) {
  // Without DT_NOPREFIX an ampersand in a title would vanish and underline the next letter.
  DrawTextW(dc, text.c_str(), int(text.size()), &r, format | DT_NOPREFIX);
}

}  // namespace

void DrawPlainShelfRow(const DRAWITEMSTRUCT& item, CShelfStore& store, HFONT font) {
  // An empty list box asks for item -1 to draw its focus; there is no row to paint then.
  if (int(item.itemID) < 0) return;
  FillRow(item);
  const auto& shelves = store.shelves();
  // A row past the end of the store, when the list box and the store differ for a moment, stays an
  // empty background.
  if (item.itemID >= shelves.size()) return;
  HGDIOBJ old = SelectObject(item.hDC, font);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, kRowText);
  const RECT& r = item.rcItem;
  std::wstring title;
  shelves[item.itemID]->GetTitle(title);
  Text(item.hDC, {r.left + 2, r.top, r.left + 38, r.bottom}, std::to_wstring(item.itemID + 1),
       DT_SINGLELINE | DT_VCENTER);
  // The title ends 4 pixels before the count column: in a row 300 wide it runs from 40 to 256 and
  // the count from 260 to 296.
  Text(item.hDC, {r.left + 40, r.top, r.right - 44, r.bottom}, title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  Text(item.hDC, {r.right - 40, r.top, r.right - 4, r.bottom}, std::to_wstring(shelves[item.itemID]->m_nBookCount),
       DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  SelectObject(item.hDC, old);
}

void DrawPlainBookRow(const DRAWITEMSTRUCT& item, CShelfStore& store, HFONT font) {
  if (int(item.itemID) < 0) return;
  FillRow(item);
  const auto& books = store.books();
  if (item.itemID >= books.size()) return;
  CBok& entry = *books[item.itemID];
  HGDIOBJ old = SelectObject(item.hDC, font);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, kRowText);
  const RECT& r = item.rcItem;
  Text(item.hDC, {r.left + 2, r.top + 4, r.left + 34, r.bottom}, std::to_wstring(item.itemID + 1), DT_SINGLELINE);
  RECT cover = {r.left + 36, r.top + 3, r.left + 36 + kCoverSide, r.top + 3 + kCoverSide};
  if (CImg* image = entry.GetCover()) {
    const int w = image->GetWidth(), h = image->GetHeight();
    // Centres the cover unscaled; one larger than the square would stick out evenly on both sides.
    const int x = cover.left + (kCoverSide - w) / 2, y = cover.top + (kCoverSide - h) / 2;
    image->BitBlt(item.hDC, x, y);
  } else {
    FrameRect(item.hDC, &cover, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
  std::wstring lines;
  // The book is touched only for a readable entry that has one; others show a short marker
  // instead.
  if (entry.m_state == BookEntryState::kReadable && entry.m_pBook) {
    std::u16string title = entry.m_pBook->m_profile.Title();
    const bool ja = IsJapaneseSystem();
    lines = (ja ? L"タイトル: " : L"Title: ") + std::wstring(title.begin(), title.end()) + L"\n" +
            FormatText(ja ? L"画像: %d / 見開き: %d" : L"Images: %d / Spreads: %d", entry.m_pBook->GetImageCount(),
                       entry.m_pBook->GetSpreadCount());
  } else {
    lines = entry.m_state == BookEntryState::kOldStorage ? L"(book.dat)" : L"?";
  }
  Text(item.hDC, {r.left + 140, r.top + 6, r.right - 4, r.bottom - 4}, lines, DT_WORDBREAK);
  SelectObject(item.hDC, old);
}
