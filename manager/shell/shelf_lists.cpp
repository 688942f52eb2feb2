/*
 * Draws the shelf list and the book list and lets their rows be dragged. COwnerDrawList handles
 * the list box itself: reflected draw messages reach DrawItem, which has DrawRow of the derived
 * class paint into a memory DC. A press goes through OnLButtonDown to Drag; DragShelf and DragBook
 * use RunDrag, which follows the mouse and asks the parent with wParam 0 what lies under it. The
 * drop is then posted to the parent under the same message with wParam 1 or 2. Rows hold plain
 * pointers as item data, so the shelves and books must outlive them.
 */
#include "manager/shell/shelf_lists.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "bookmodel/portable/byte_io.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "foundation/ui/mov_wnd.h"
#include "foundation/wide_text.h"
#include "framework/mouse_loop.h"
#include "manager/storage/book_entry.h"
#include "manager/storage/shelf.h"
#include "resources/foundation_ids.h"

namespace {

constexpr COLORREF kRowColour = RGB(229, 234, 238);
constexpr COLORREF kSelectedRowColour = RGB(255, 234, 238);
constexpr COLORREF kNumberColour = RGB(88, 123, 194);
constexpr COLORREF kTextColour = RGB(96, 96, 96);
constexpr COLORREF kEmptyTitleColour = RGB(165, 170, 174);
constexpr COLORREF kInfoColour = RGB(128, 128, 160);

constexpr int kDragThreshold = 6;        // pixels before a press becomes a drag
constexpr DWORD kScrollDelay = 250;      // milliseconds in a scroll zone per step
constexpr int kDragPictureOpacity = 75;  // percent
constexpr size_t kMaxTipChars = 2048;

// Editions whose shelf lists show their books as ledger rows.
bool HasLedgerRows(int edition) { return edition == 2 || edition == 9; }

std::wstring ByLanguage(const wchar_t* japanese, const wchar_t* english) {
  return IsJapaneseSystem() ? japanese : english;
}

// The shelf icons, one above the other: the upper for a row that is not
// selected, the lower for the selected row. Drawn once per process.
constexpr int kShelfIconWidth = 18, kShelfIconHeight = 20;

// Draws one icon into the strip, starting at the height top. The background is painted in the
// row's own colour because the icon is later copied whole, without transparency.
void DrawShelfIcon(HDC dc, int top, COLORREF background, bool selected) {
  RECT all = {0, top, kShelfIconWidth, top + kShelfIconHeight};
  HBRUSH back = CreateSolidBrush(background);
  FillRect(dc, &all, back);
  DeleteObject(back);
  const COLORREF wood = selected ? RGB(170, 80, 60) : RGB(140, 100, 60);
  HBRUSH frame = CreateSolidBrush(wood);
  RECT sides[] = {{1, top + 2, 3, top + 19}, {15, top + 2, 17, top + 19}, {1, top + 1, 17, top + 3},
                  {1, top + 9, 17, top + 11}, {1, top + 17, 17, top + 19}};
  for (const RECT& r : sides) FillRect(dc, &r, frame);
  DeleteObject(frame);
  // Book spines on both boards.
  const COLORREF spines[] = {RGB(88, 123, 194), RGB(214, 90, 80), RGB(90, 160, 100), RGB(230, 180, 60)};
  for (int board = 0; board < 2; ++board) {
    int bottom = top + (board == 0 ? 9 : 17);
    for (int i = 0; i < 4; ++i) {
      // Heights alternate between 5 and 4 pixels, and the second board starts one step later, so
      // the two boards differ in height pattern and colour order.
      int height = 5 - ((i + board) % 2);
      RECT spine = {3 + i * 3, bottom - height, 5 + i * 3, bottom};
      HBRUSH b = CreateSolidBrush(spines[(i + board) % 4]);
      FillRect(dc, &spine, b);
      DeleteObject(b);
    }
  }
}

HBITMAP ShelfIcons() {
  // The strip is made on first use and kept for the life of the process. If the DC cannot be made
  // the null result is kept too, and DrawRow leaves the icon out.
  static HBITMAP icons = [] {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    if (!CreateMemDC(dc, nullptr, bitmap, kShelfIconWidth, kShelfIconHeight * 2, kRowColour)) return HBITMAP();
    DrawShelfIcon(dc, 0, kRowColour, false);
    DrawShelfIcon(dc, kShelfIconHeight, kSelectedRowColour, true);
    // Keep the bitmap; only the DC goes.
    HBITMAP stock = CreateCompatibleBitmap(dc, 1, 1);
    SelectObject(dc, stock);
    DeleteDC(dc);
    DeleteObject(stock);
    return bitmap;
  }();
  return icons;
}

SIZE TextSize(HDC dc, const std::wstring& text) {
  SIZE size = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size;
}

void DrawTextAt(HDC dc, int x, int y, const std::wstring& text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOutW(dc, x, y, text.c_str(), int(text.size()));
}


// Line breaks in a one-line value become blanks.
std::wstring OneLine(std::wstring text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps over the first half of a CR LF pair so that the pair gives one blank: "a\r\nb" becomes
    // "a b", while two separate line feeds give two blanks.
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    out += (text[i] == L'\r' || text[i] == L'\n') ? L' ' : text[i];
  }
  return out;
}

// The shelf information block: a 16-bit code, then a wide text.
uint16_t InfoCode(const CBks& shelf) { return shelf.m_info.size() >= 2 ? GetLE16(shelf.m_info.data()) : 0; }
std::wstring InfoText(const CBks& shelf) {
  // Fewer than 4 bytes leave no room for a single text unit after the code. A block of 10 bytes
  // holds (10 - 2) / 2 = 4 units.
  if (shelf.m_info.size() < 4) return {};
  return ToWide(GetUtf16Field(shelf.m_info.data() + 2, (shelf.m_info.size() - 2) / 2));
}

// Selects a font into a DC for the lifetime of the object.
class FontScope {
 public:
  // Takes ownership of the font: the destructor puts the old one back first and then deletes this
  // one. Pass a font made for the purpose, as ListFont does, not a shared one.
  FontScope(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {}
  ~FontScope() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

bool PointInRow(HWND list, int index, POINT client) {
  RECT item, area;
  if (SendMessageW(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item)) == LB_ERR) return false;
  GetClientRect(list, &area);
  // A row cut off at the list's edge has a rectangle reaching past the client area, so the point
  // must lie in both.
  return PtInRect(&item, client) && PtInRect(&area, client);
}

// Tests the rows one by one, so the blank space below the last row gives -1 and not the nearest
// row.
int ItemAtClientPoint(HWND list, POINT client) {
  if (!list) return -1;
  int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (PointInRow(list, i, client)) return i;
  }
  return -1;
}

}  // namespace

// The taller row makes room for the second line, which CBksList::DrawRow writes at height 22.
int ShelfRowHeight(int edition) { return HasLedgerRows(edition) ? 40 : 20; }

// Drops characters from the end until the rest plus two dots fits. If not even the dots fit, the
// result is still "..", so the text can be wider than asked for.
std::wstring FitWithDots(HDC dc, const std::wstring& text, int width, bool* shortened) {
  if (shortened) *shortened = false;
  if (TextSize(dc, text).cx <= width) return text;
  if (shortened) *shortened = true;
  std::wstring cut = text;
  while (!cut.empty()) {
    cut.pop_back();
    if (TextSize(dc, cut + L"..").cx <= width) break;
  }
  return cut + L"..";
}

// Goes by rectangles, not by the window under the pointer, so a drag picture lying there does not
// hide the row.
int ListItemAtCursor(HWND list) {
  POINT point;
  if (!list || !GetCursorPos(&point) || !ScreenToClient(list, &point)) return -1;
  return ItemAtClientPoint(list, point);
}

// Packs the target into one value: the book in the low word, the shelf in the high word, 0xFFFF
// for the part not hit. Book 3 gives 0xFFFF0003 and shelf 2 gives 0x0002FFFF. The selected book
// and the current shelf are no targets, as a drop there would change nothing.
LRESULT BookDragHitTest(HWND bookList, HWND shelfList, int currentShelf) {
  int book = ListItemAtCursor(bookList);
  // A book target has its top bit set and so is negative as a LONG; only -1 itself means no
  // target.
  if (book >= 0 && book != int(SendMessageW(bookList, LB_GETCURSEL, 0, 0))) return LRESULT(MAKELONG(book, 0xFFFF));
  int shelf = ListItemAtCursor(shelfList);
  if (shelf >= 0 && shelf != currentShelf) return LRESULT(MAKELONG(0xFFFF, shelf));
  return -1;
}

// Unlike the book version this returns the bare row index, so any negative value means no target.
LRESULT ShelfDragHitTest(HWND shelfList) {
  int shelf = ListItemAtCursor(shelfList);
  if (shelf >= 0 && shelf != int(SendMessageW(shelfList, LB_GETCURSEL, 0, 0))) return shelf;
  return -1;
}

std::vector<std::pair<std::wstring, std::wstring>> BookRowLines(CBook& book, int edition) {
  const _BOOKPROFILE& profile = book.m_profile;
  std::vector<std::pair<std::wstring, std::wstring>> lines;
  // These editions take their labels from the book's profile as well as the values; the others use
  // fixed labels in the system's language.
  if (edition == 2 || edition == 7 || edition == 9) {
    auto ledger = [&](size_t label, size_t value) {
      std::wstring text = OneLine(ToWide(profile.Text(value, kProfileTextUnits)));
      lines.emplace_back(ToWide(profile.Text(label, kLedgerLabelUnits)) + L":",
                         text.empty() ? L"設定されていません" : text);
    };
    ledger(profile_offset::kLedgerLabelRow1, profile_offset::kLedgerRow1Value);
    ledger(profile_offset::kLedgerLabelRow2, profile_offset::kTitle);
    ledger(profile_offset::kLedgerLabelRow3, profile_offset::kLedgerRow3Value);
    ledger(profile_offset::kLedgerLabelRow4, profile_offset::kLedgerRow4Value);
    ledger(profile_offset::kLedgerLabelRow5, profile_offset::kAuthor);
    lines.emplace_back(L"写真数:", FormatText(L"%d 枚", book.GetImageCount()));
    lines.emplace_back(L"データ量:",
                       FormatText(L"%.1f MB", double(book.GetFolderSize()) / 1048576.0));
  } else {
    const std::wstring notDefined = ByLanguage(L"設定されていません", L"not defined");
    auto value = [&](const std::u16string& text) {
      std::wstring v = OneLine(ToWide(text));
      return v.empty() ? notDefined : v;
    };
    lines.emplace_back(ByLanguage(L"タイトル:", L"Title:"), value(profile.Title()));
    lines.emplace_back(ByLanguage(L"作者:", L"Author:"), value(profile.Author()));
    lines.emplace_back(ByLanguage(L"サイズ:", L"Size:"),
                       FormatText(L"%d x %d (pixel)", 2 * int(profile.PageWidth()), int(profile.PageHeight())));
    lines.emplace_back(ByLanguage(L"画像数:", L"Images:"), FormatText(L"%d", book.GetImageCount()));
  }

  return lines;
}

// ---------------------------------------------------------------------------
// COwnerDrawList

bool COwnerDrawList::Create(HWND parent, const RECT& rect, UINT id) {
  // One object holds one list box; a second call is refused while the first window exists.
  if (hwnd()) return false;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | LBS_NOINTEGRALHEIGHT |
                      LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY;
  HWND made = CreateBound(
      [&] {
        return CreateWindowExW(0, WC_LISTBOXW, L"", style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
      },
      true);
  if (!made || made != hwnd()) return false;
  // A parent that does not reflect WM_MEASUREITEM still gets the right rows.
  SendMessageW(hwnd(), LB_SETITEMHEIGHT, 0, RowHeight());
  return true;
}

int COwnerDrawList::AddItem(const void* data) {
  int index = int(SendMessageW(hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"")));
  // With LBS_HASSTRINGS the added value is a text, so the pointer has to be stored separately.
  // Until then the row's data is null, and DrawItem skips such a row. A negative index means the
  // row could not be added.
  if (index >= 0) SendMessageW(hwnd(), LB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(data));
  return index;
}

void COwnerDrawList::ResetContent() { SendMessageW(hwnd(), LB_RESETCONTENT, 0, 0); }

int COwnerDrawList::Count() const { return int(SendMessageW(hwnd(), LB_GETCOUNT, 0, 0)); }

int COwnerDrawList::Selection() const { return int(SendMessageW(hwnd(), LB_GETCURSEL, 0, 0)); }

void COwnerDrawList::SetSelection(int index) { SendMessageW(hwnd(), LB_SETCURSEL, WPARAM(index), 0); }

void* COwnerDrawList::ItemData(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  LRESULT data = SendMessageW(hwnd(), LB_GETITEMDATA, WPARAM(index), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<void*>(data);
}

// Prefers a cursor set for this list, then the program's own resource, then the system's move
// cursor.
HCURSOR COwnerDrawList::DragCursor() const {
  if (dragCursor_) return dragCursor_;
  HCURSOR own = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_MOVE_HANDLE));
  return own ? own : LoadCursorW(nullptr, IDC_SIZEALL);
}

// Creates a new font on each call, and the caller must delete it; the row painters leave that to
// FontScope.
HFONT COwnerDrawList::ListFont(int height) const {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
}

bool COwnerDrawList::OnMessage(Msg& m) {
  if (m.id == WM_LBUTTONDOWN) return OnLButtonDown(m);
  return false;
}

bool COwnerDrawList::OnReflected(Msg& m) {
  switch (m.id) {
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam));
      m.result = TRUE;
      return true;
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam)->itemHeight = UINT(RowHeight());
      m.result = TRUE;
      return true;
  }
  return false;
}

void COwnerDrawList::DrawItem(const DRAWITEMSTRUCT& item) {
  // Item -1 comes from an empty list that has the focus.
  if (item.itemID == UINT(-1) || int(item.itemID) >= Count()) return;
  void* data = reinterpret_cast<void*>(item.itemData);
  if (!data) return;
  const RECT& rc = item.rcItem;
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The row is built off screen and copied in one go, which avoids flicker. If the memory DC
  // cannot be made the row is left unpainted.
  if (CreateMemDC(dc, item.hDC, bitmap, width, height, selected ? kSelectedRowColour : kRowColour)) {
    SetBkMode(dc, TRANSPARENT);
    RECT row = {0, 0, width, height};
    DrawRow(dc, int(item.itemID), data, row, selected);
    BitBlt(item.hDC, rc.left, rc.top, width, height, dc, 0, 0, SRCCOPY);
    DeleteMemDC(dc, bitmap);
  }
  // Drawn last and directly on the list, since the copied row would cover it.
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &rc);
}

bool COwnerDrawList::OnLButtonDown(Msg& m) {
  // The list box selects the row first.
  Default(m);
  m.result = 0;
  POINT client = m.Point();
  // A press below the last row only gets the default handling.
  if (ItemAtClientPoint(hwnd(), client) < 0) return true;
  POINT screen = client;
  ClientToScreen(hwnd(), &screen);
  Drag(screen);
  // The drag loop took the release: the list box must still end its own
  // press tracking, or it would follow the mouse with the button up.
  Msg up{WM_LBUTTONUP, 0, m.lParam};
  Default(up);
  // Posted for a press on a row whether or not it became a drag. A message that Drag posted to the
  // parent is already ahead of it in the queue.
  PostMessageW(GetParent(hwnd()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd()), LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(hwnd()));
  return true;
}

// Follows the mouse from a press to its release and returns the parent's last answer. The result
// is -1 when the pointer never passed the threshold, when the drag was cancelled, or when the loop
// ended other than by release.
LONG COwnerDrawList::RunDrag(POINT press, const DragSpec& spec) {
  HWND parent = GetParent(hwnd());
  RECT parentRect = {}, listRect = {};
  GetWindowRect(parent, &parentRect);
  GetWindowRect(hwnd(), &listRect);
  // Each scroll zone is a twentieth of the list's height: 30 pixels at both ends of a list 600
  // high.
  const int zone = (listRect.bottom - listRect.top) / 20;
  RECT topZone = {listRect.left, listRect.top, listRect.right, listRect.top + zone};
  RECT bottomZone = {listRect.left, listRect.bottom - zone, listRect.right, listRect.bottom};

  bool dragging = false, cancelled = false;
  LONG hit = -1;
  POINT last = press;
  int scrollDirection = 0;  // -1 top zone, 1 bottom zone, 0 none
  DWORD zoneTime = 0;
  std::unique_ptr<CMovWnd> picture;

  MouseLoopOptions options;
  options.idle = [&] {
    // Moves can stop coming while the button is held (under Wine, once
    // another window has the foreground, captured moves go elsewhere): the
    // pointer's place ends the drag all the same.
    POINT cursor;
    if (dragging && spec.cancelOnLeavingParent && GetCursorPos(&cursor) && !PtInRect(&parentRect, cursor)) {
      cancelled = true;
      ReleaseCapture();  // the loop ends: its capture is gone
      return;
    }
    // Every move inside a zone restarts zoneTime, so scrolling begins once the pointer has rested
    // there for more than 250 ms, and then goes on one row per delay.
    if (!dragging || scrollDirection == 0 || GetTickCount() - zoneTime <= kScrollDelay) return;
    int top = int(SendMessageW(hwnd(), LB_GETTOPINDEX, 0, 0));
    int next = top + scrollDirection;
    // Only a top index inside the list is set, so scrolling stops at both ends.
    if (next >= 0 && next < Count()) SendMessageW(hwnd(), LB_SETTOPINDEX, WPARAM(next), 0);
    zoneTime = GetTickCount();
  };
  MouseLoopEnd end = RunMouseLoop(hwnd(), options, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE) return true;
    POINT pt = msg.pt;
    if (!dragging) {
      // The straight distance counts: 4 across and 4 down is 5.7 and still a click, 5 and 5 is 7.1
      // and starts the drag. Once started, a drag does not turn back into a click.
      if (std::hypot(double(pt.x - press.x), double(pt.y - press.y)) <= kDragThreshold) return true;
      dragging = true;
      if (spec.image && !spec.image->IsNull()) {
        const int w = spec.image->GetWidth(), h = spec.image->GetHeight();
        // The right and bottom edges are counted from the left and top so that odd sizes keep
        // their full width: 75 pixels run from x - 37 to x + 38.
        RECT r = {pt.x - w / 2, pt.y - h / 2, pt.x - w / 2 + w, pt.y - h / 2 + h};
        picture = std::make_unique<CMovWnd>(spec.image);
        // The picture must not become active, as a change of activation could end the capture the
        // loop depends on. If it cannot be created the drag goes on without it.
        if (picture->Create(GetDesktopWindow(), L"", WS_POPUP, WS_EX_TOPMOST | WS_EX_NOACTIVATE, r)) {
          SetWindowAlpha(picture->hwnd(), kDragPictureOpacity);
          ShowWindow(picture->hwnd(), SW_SHOWNOACTIVATE);
          UpdateWindow(picture->hwnd());
        } else {
          picture.reset();
        }
      }
    }
    if (spec.cancelOnLeavingParent && !PtInRect(&parentRect, pt)) {
      cancelled = true;
      return false;
    }
    // wParam 0 only asks the parent what a drop here would hit; nothing is moved yet.
    hit = LONG(SendMessageW(parent, spec.message, 0, 0));
    SetCursor(hit == -1 ? LoadCursorW(nullptr, IDC_NO) : spec.cursor);
    if (PtInRect(&topZone, pt)) {
      scrollDirection = -1;
      zoneTime = GetTickCount();
    } else if (PtInRect(&bottomZone, pt)) {
      scrollDirection = 1;
      zoneTime = GetTickCount();
    } else {
      scrollDirection = 0;
    }
    if (picture) {
      RECT r;
      GetWindowRect(picture->hwnd(), &r);
      SetWindowPos(picture->hwnd(), nullptr, r.left + pt.x - last.x, r.top + pt.y - last.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      UpdateWindow(picture->hwnd());
    }
    last = pt;
    return true;
  });
  // The picture goes before the result is returned, so the image in spec is needed only for the
  // length of this call.
  picture.reset();
  if (!dragging || cancelled || end != MouseLoopEnd::kReleased) return -1;
  return hit;
}

// ---------------------------------------------------------------------------
// CBksList

bool CBksList::Create(HWND parent, const RECT& rect, UINT id) {
  if (!COwnerDrawList::Create(parent, rect, id)) return false;
  // The list works without its tooltip, so a failure here does not fail the call.
  if (HasLedgerRows(options().edition) && tooltip_.Create(hwnd())) {
    // A tooltip breaks lines only once a maximum width is set, and ToolTipText puts a line feed
    // between its two lines. The same number limits the width in pixels here and the characters
    // there.
    SendMessageW(tooltip_.hwnd(), TTM_SETMAXTIPWIDTH, 0, LPARAM(kMaxTipChars));
  }
  return true;
}

bool CBksList::OnMessage(Msg& m) {
  if (m.id == WM_MOUSEMOVE && tooltip_.hwnd()) TrackToolItem(m.Point());
  return COwnerDrawList::OnMessage(m);
}

// The row under the mouse is the one tool: its rectangle, its index as the
// id, its text asked for when the tip shows.
void CBksList::TrackToolItem(POINT client) {
  int index = ItemAtClientPoint(hwnd(), client);
  // The tool changes only when the pointer enters another row, so moves within one row do not
  // restart the tip.
  if (index == toolItem_) return;
  if (toolItem_ >= 0) {
    TTTOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = hwnd();
    info.uId = UINT_PTR(toolItem_);
    SendMessageW(tooltip_.hwnd(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  toolItem_ = index;
  if (index < 0) return;
  RECT rect;
  SendMessageW(hwnd(), LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect));
  tooltip_.AddTool(UINT(index), rect, L"");
}

bool CBksList::OnNotify(NMHDR& header, LRESULT& result) {
  if (header.hwndFrom != tooltip_.hwnd() || header.code != TTN_GETDISPINFOW) return false;
  auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
  // Kept in a member because the tooltip reads the text after this handler has returned; a local
  // string would be gone by then. The tool's id is the row index that TrackToolItem gave it.
  toolText_ = ToolTipText(int(header.idFrom));
  info.lpszText = toolText_.data();
  info.hinst = nullptr;
  result = 0;
  return true;
}

// An empty text means that no tip appears. That is the case for a row without a shelf, for
// editions without ledger rows, and in edition 9 for a shelf whose information code is 1000.
std::wstring CBksList::ToolTipText(int index) const {
  const int edition = options().edition;
  const CBks* shelf = Shelf(index);
  if (!shelf || !HasLedgerRows(edition)) return {};
  if (edition == 9 && InfoCode(*shelf) == 1000) return {};
  std::wstring title;
  shelf->GetTitle(title);
  std::wstring text = ByLanguage(L"本棚の名前　：　", L"Shelf name: ") + title + L"\n" +
                     ByLanguage(L"適用要領基準　：　", L"Standard: ") + InfoText(*shelf);
  if (text.size() > kMaxTipChars) text.resize(kMaxTipChars);
  return text;
}

void CBksList::DrawRow(HDC dc, int index, void* data, const RECT& row, bool selected) {
  CBks& shelf = *static_cast<CBks*>(data);
  const int width = row.right - row.left;
  {
    FontScope font(dc, ListFont(12));
    DrawTextAt(dc, 4, 2, FormatText(L"%d", index + 1), kNumberColour);

    if (HBITMAP icons = ShelfIcons()) {
      HDC iconDc = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(iconDc, icons);
      BitBlt(dc, 38, 0, kShelfIconWidth, kShelfIconHeight, iconDc, 0, selected ? kShelfIconHeight : 0, SRCCOPY);
      SelectObject(iconDc, old);
      DeleteDC(iconDc);
    }

    std::wstring title;
    shelf.GetTitle(title);
    COLORREF colour = kTextColour;
    // The placeholder replaces only the local copy; the shelf's own title stays empty.
    if (title.empty()) {
      colour = kEmptyTitleColour;
      title = options().bookshelfDisc ? ByLanguage(L"名前が付いていない本棚", L"no name")
                                      : ByLanguage(L"名前を付けてください", L"no name");
    }
    bool shortened = false;
    // The title starts at 58 and gets the width less 96, which leaves 38 pixels for the count: in
    // a row 300 wide it ends by 262, and the count ends at 296.
    title = FitWithDots(dc, title, width - 96, &shortened);
    // Painting records on the shelf itself whether its title was cut, so the value is as fresh as
    // the last time the row was drawn.
    shelf.m_bTitleShortened = shortened ? 1 : 0;
    DrawTextAt(dc, 58, 2, title, colour);

    std::wstring count = FormatText(L"%d", shelf.m_nBookCount);
    DrawTextAt(dc, width - 4 - TextSize(dc, count).cx, 2, count, kTextColour);
  }
  if (HasLedgerRows(options().edition)) {
    FontScope font(dc, ListFont(10));
    DrawTextAt(dc, 38, 22, OneLine(InfoText(shelf)), kInfoColour);
  }
}

bool CBksList::DragShelf(POINT press) {
  if (options().bookshelfDisc) return false;
  const int selected = Selection();
  if (Count() <= 0 || selected < 0) return false;
  // No picture is carried, and leaving the parent does not cancel; the pointer may come back and
  // still drop.
  LONG hit = RunDrag(press, {WM_SHELF_DRAG, nullptr, false, DragCursor()});
  if (hit < 0) return false;
  // Carries the dragged shelf in the low word and the target in the high word. It is posted so
  // that the parent acts after the press has been dealt with.
  PostMessageW(GetParent(hwnd()), WM_SHELF_DRAG, 1, MAKELPARAM(selected, hit));
  return true;
}

// ---------------------------------------------------------------------------
// CBookList

bool CBookList::Create(HWND parent, const RECT& rect, UINT id) { return COwnerDrawList::Create(parent, rect, id); }

void CBookList::DrawRow(HDC dc, int index, void* data, const RECT& row, bool selected) {
  CBok& entry = *static_cast<CBok*>(data);
  const int width = row.right - row.left, height = row.bottom - row.top;
  FontScope font(dc, ListFont(12));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  const int lineHeight = metrics.tmHeight;

  std::wstring number = FormatText(L"%d", index + 1);
  DrawTextAt(dc, 4, (height - lineHeight) / 2, number, kNumberColour);

  if (CImg* cover = entry.GetCover()) {
    SIZE size = {cover->GetWidth(), cover->GetHeight()};
    ScaleToFit(&size, 80, 94, true);
    // Centres the scaled cover in a column 80 wide that starts at 34: one 60 wide begins at 44.
    RECT place = {34 + (80 - size.cx) / 2, (height - size.cy) / 2, 0, 0};
    place.right = place.left + size.cx;
    place.bottom = place.top + size.cy;
    DrawDropShadow(place, 3, dc, 3, 0.5);
    cover->DrawHighQuality(dc, place);
  }
  // An entry without a book still shows its number and whatever cover it has.
  if (!entry.m_pBook) return;

  const auto lines = BookRowLines(*entry.m_pBook, options().edition);

  // The values start one space after the widest label.
  const int gap = int(TextSize(dc, L" ").cx);
  int labelWidth = 0;
  for (const auto& line : lines) labelWidth = std::max(labelWidth, int(TextSize(dc, line.first).cx));
  const int valueSpace = width - labelWidth - gap - 114;
  // Centres the lines as a block: four lines of 12 pixels in a row 100 high start at 26.
  int y = (height - int(lines.size()) * lineHeight) / 2;
  for (const auto& line : lines) {
    DrawTextAt(dc, 116, y, line.first, kNumberColour);
    DrawTextAt(dc, labelWidth + gap + 116, y, FitWithDots(dc, line.second, valueSpace), kTextColour);
    y += lineHeight;
  }
}

bool CBookList::DragBook(POINT press) {
  if (options().bookshelfDisc) return false;
  const int selected = Selection();
  if (Count() <= 0 || selected < 0) return false;
  CBok* book = Book(selected);
  CImg* cover = book ? book->GetCover() : nullptr;
  // The cover is the picture that is dragged, so a book without one cannot be dragged.
  if (!cover) return false;
  // Leaving the view cancels, except in edition 4.
  LONG hit = RunDrag(press, {WM_BOOK_DRAG, cover, options().edition != 4, DragCursor()});
  // Compared with -1 and not with "less than 0", because a packed book target is negative too.
  if (hit == -1) return false;
  const WORD target = LOWORD(DWORD(hit)), shelf = HIWORD(DWORD(hit));
  HWND parent = GetParent(hwnd());
  if (target != 0xFFFF) {
    // wParam 1 names another book of this list as the target, 2 below names a shelf. In both the
    // dragged book is in the low word.
    PostMessageW(parent, WM_BOOK_DRAG, 1, MAKELPARAM(selected, target));
    return true;
  }
  if (shelf != 0xFFFF) {
    PostMessageW(parent, WM_BOOK_DRAG, 2, MAKELPARAM(selected, shelf));
    return true;
  }
  return false;
}
