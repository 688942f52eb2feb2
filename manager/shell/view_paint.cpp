// The main view's painting: the banner and the texts around the lists.
#include "manager/shell/child_view.h"

#include <algorithm>
#include <string>

#include "bookmodel/recycle_folder.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/shell/shell_art.h"
#include "manager/shell/view_metrics.h"
#include "resources/manager_ids.h"
#include "resources/manager_shell_ids.h"

// Paints the view in one pass into a memory bitmap and copies the finished picture to the screen,
// so that no half-drawn state shows. The banner with title and version comes first, then the texts
// and header bars around the two lists. Both painters place things in client pixels, and the texts
// take the split between the lists from MetricsOf. They read the application's and the store's
// state afresh on each paint, so a change shows only after the view is invalidated. If the bitmap
// cannot be made nothing is drawn, but EndPaint still runs, as otherwise Windows would keep asking
// for a paint.
void CChildView::Paint() {
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(hwnd(), &ps);
  RECT client;
  GetClientRect(hwnd(), &client);
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  if (CreateMemDC(dc, screen, bitmap, client.right, client.bottom, kViewBackground)) {
    DrawBanner(dc, client.right);
    DrawTexts(dc);
    BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    DeleteMemDC(dc, bitmap);
  }
  EndPaint(hwnd(), &ps);
}

void CChildView::DrawBanner(HDC dc, int width) {
  CShelfwrightApp* app = TheApp();
  const bool active = app->m_bAppActive != 0;
  HBITMAP strip = ShellStripBitmap(active ? kStripBannerActive : kStripBannerInactive);
  if (strip) {
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, strip);
    SIZE cell = ShellStripCell(kStripBannerActive);
    // The copy is no wider than the picture, so a wider view keeps its background colour to the
    // right of it.
    BitBlt(dc, 0, 0, std::min<int>(width, cell.cx), cell.cy, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  }
  const wchar_t* face = IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial";
  HFONT bold = CreateFontW(14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  HFONT plain = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, bold);
  const std::wstring& title = app->Title();
  if (active) {
    SetTextColor(dc, RGB(192, 192, 192));
    // An active window's title is drawn twice: light first, then dark one pixel up and to the
    // left, which leaves the light copy as an edge. An inactive one gets the light text alone.
    TextOutW(dc, 20, 9, title.c_str(), int(title.size()));
    SetTextColor(dc, RGB(32, 32, 32));
  } else {
    SetTextColor(dc, RGB(192, 192, 192));
  }
  TextOutW(dc, 19, 8, title.c_str(), int(title.size()));
  SIZE extent = {0, 0};
  // The width must be measured while the bold font is still selected, since the version text
  // starts where the title ends.
  GetTextExtentPoint32W(dc, title.c_str(), int(title.size()), &extent);
  SelectObject(dc, plain);
  wchar_t version[64];
  const int e = app->m_nEdition;
  swprintf(version, 64, (e == 1 || e == 4) ? L" %d.%d.%d.%d" : L" Ver.%d.%d.%d.%d", HIWORD(app->m_dwVersionMS),
           LOWORD(app->m_dwVersionMS), HIWORD(app->m_dwVersionLS), LOWORD(app->m_dwVersionLS));
  TextOutW(dc, extent.cx + 19, 10, version, int(wcslen(version)));
  // A font must not be deleted while a DC holds it, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bold);
  DeleteObject(plain);
}

void CChildView::DrawTexts(HDC dc) {
  [[maybe_unused]] const auto [W, H, A, d] = MetricsOf(hwnd());
  const bool ja = IsJapaneseSystem();
  CShelfwrightApp* app = TheApp();
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kViewText);
  HBRUSH bar = CreateSolidBrush(kHeaderBar);
  // At W = 1024, A is 440: the shelf bar runs from 26 to 466 and the book bar from 478 to 998.
  RECT shelfBar = {26, 43, 26 + A, 63}, bookBar = {A + 38, 43, W - 26, 63};
  FillRect(dc, &shelfBar, bar);
  FillRect(dc, &bookBar, bar);
  DeleteObject(bar);
  auto out = [dc](int x, int y, const std::wstring& text) { TextOutW(dc, x, y, text.c_str(), int(text.size())); };

  const int e = app->m_nEdition;
  if (!m_store->shelves().empty() && SelectedShelf() >= 0) {
    const int n = int(m_store->books().size());
    if (!ja)
      out(A + 38, 29, FormatText(L"There are %d Books in the selected Bookshelf", n));
    else if (e == 2 || e == 9)
      out(A + 38, 29, FormatText(L"選択された本棚には %d 冊の工事写真台帳があります", n));
    else if (e == 7)
      out(A + 38, 29, FormatText(L"選択された本棚には %d 冊の写真帳があります", n));
    else
      out(A + 38, 29, FormatText(L"選択された本棚には %d 冊のブックがあります", n));
  }
  const std::wstring& root = app->m_strDataRoot;
  const int shelves = int(m_store->shelves().size());
  // Free space is shown only for a root that starts with a drive letter, such as D:\data; a
  // network path gets the shelf count alone.
  if (root.size() >= 2 && iswalpha(root[0]) && root[1] == L':') {
    ULARGE_INTEGER freeBytes = {};
    std::wstring drive = root.substr(0, 2);
    std::wstring space = L"0 MB";
    if (GetDiskFreeSpaceExW(drive.c_str(), &freeBytes, nullptr, nullptr)) {
      // Whole megabytes, rounded down: 1023 stays "1023 MB", 1536 becomes "1.5 GB". A failed query
      // leaves "0 MB".
      const uint64_t mb = freeBytes.QuadPart >> 20;
      space = mb >= 1024 ? FormatText(L"%.1f GB", double(mb) / 1024.0) : FormatText(L"%d MB", int(mb));
    }
    out(26, 29, ja ? FormatText(L"現在 %d 個の本棚があります/ドライブの空き:%s", shelves, space.c_str())
                   : FormatText(L"There are %d Bookshelves/free space:%s", shelves, space.c_str()));
  } else {
    out(26, 29, ja ? FormatText(L"現在 %d 個の本棚があります", shelves) : FormatText(L"There are %d Bookshelves", shelves));
  }
  if (Item(IDC_TRASH_FOLDER) && app->m_pRecycle)
    out(39, H - 19, app->m_pRecycle->GetNotice() + L"左端のゴミ箱アイコンをクリックするとゴミ箱フォルダを整理できます。");

  out(28, 47, L"No.");
  out(66, 47, ja ? L"名前" : L"Name");
  out(A - 9, 47, ja ? L"冊数" : L"Books");
  out(A + 40, 47, L"No.");
  // The cover heading is centred in 80 pixels, 514 to 594 at A = 440, and the next heading starts
  // where that column ends.
  RECT cover = {A + 74, 47, A + 154, 63};
  DrawTextW(dc, ja ? L"表紙" : L"Cover", -1, &cover, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  out(A + 154, 47, ja ? L"プロパティ" : L"Properties");
  SelectObject(dc, oldFont);
}
