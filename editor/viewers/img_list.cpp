/*
 * Shows a book's images as rows of an owner-drawn list box and lets a photo be dragged from it.
 * The row index is the only link to the book: painting looks up texts, thumbnail and search mark
 * under that index each time, and never uses the strings stored in the list box. The size level
 * sets both the row height and the geometry inside the row, so the two must change together. A
 * left press first selects, then may run a drag in a mouse loop of its own, and last tells the
 * parent about the selection. After the book or its images change, FillFromBook has to run so that
 * rows and images match again.
 */
#include "editor/viewers/img_list.h"

#include <windowsx.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bookmodel/book.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/ui/mov_wnd.h"
#include "framework/mouse_loop.h"
#include "framework/trace.h"
#include "resources/foundation_ids.h"

namespace {

// Row backgrounds. DrawRow tests for a selected search hit first, then for either state alone, so
// a selected hit stays recognisable as a hit.
constexpr COLORREF kSelectedMarkedColour = RGB(255, 192, 255);
constexpr COLORREF kSelectedColour = RGB(255, 234, 238);
constexpr COLORREF kMarkedColour = RGB(255, 255, 128);
constexpr COLORREF kRowColour = RGB(229, 234, 238);
constexpr COLORREF kTextColour = RGB(96, 96, 96);
constexpr COLORREF kNameColour = RGB(88, 123, 194);

constexpr int kSlotX = 34;
constexpr int kBoxInset = 3;
// In pixels, and the distance must be greater: a move by (4, 4) is 5.7 and still a click, one by
// (5, 4) is 6.4 and starts the drag.
constexpr int kListDragThreshold = 6;
// Milliseconds between two scroll steps of one row, so a drag scrolls at most four rows a second.
constexpr DWORD kScrollInterval = 250;
constexpr int kDragAlphaPercent = 75;

// A line without a value carries this one blank.
const wchar_t kNoValue[] = L" ";

bool IsLevel(int level) { return level >= 0 && level <= CImgList::kMaxSizeLevel; }

bool UsesJapaneseWords(int edition) { return edition == 2 || edition == 7 || edition == 9; }

// The picture box of a row: inside the slot at x = 34, 3 pixels in.
RECT PictureBox(int level) {
  // Level 0 gives a box of 94 x 70 from (37, 3) to (131, 73). With the row height of 76 this
  // leaves 3 pixels below as well, and since both grow by 20 per level the margin holds at every
  // level.
  return {kSlotX + kBoxInset, kBoxInset, kSlotX + kBoxInset + 20 * level + 94, kBoxInset + 20 * level + 70};
}

// Five pixels right of the picture box: at level 0 the box ends at 131 and the text starts at 136.
int TextColumn(int level) { return 20 * level + 136; }

struct InfoLine {
  std::wstring label;
  std::wstring value;
  // Compares the text, not the origin of the string. An empty value still counts as a value, so a
  // photo without a date keeps its coloured label.
  bool HasValue() const { return value != kNoValue; }
};

// Builds the text lines of one row, two to four of them: a placeholder line or the photo's
// details, then the page number in either case.
std::vector<InfoLine> RowLines(CBook& book, int index) {
  const bool ja = IsJapaneseSystem();
  std::vector<InfoLine> lines;
  std::wstring path;
  SIZE size = {0, 0};
  book.GetImageInfo(index, &path, nullptr, &size);
  std::wstring name;
  GetPathFileName(path, name);
  // Tested before the disk, so an entry whose file name starts with these four letters, in upper
  // or lower case, is shown as a blank and not as a missing file.
  if (_wcsnicmp(name.c_str(), L"null", 4) == 0) {
    lines.push_back({ja ? L"空白" : L"space", kNoValue});
  } else if (PathExists(path) != kPathFile) {
    lines.push_back({ja ? L"ファイルが見つかりません" : L"Image is not found", kNoValue});
  } else {
    const bool japaneseWords = UsesJapaneseWords(book.m_nEdition);
    lines.push_back({ja ? L"名前:" : L"Name:", name});
    // Left out when either dimension is unknown. The line break at the end of the text is cut off
    // by FitValue before drawing.
    if (size.cx > 0 && size.cy > 0)
      lines.push_back({japaneseWords || ja ? L"ｻｲｽﾞ:" : L"Size:", FormatText(L"%d x %d px\n", size.cx, size.cy)});
    std::wstring date;
    // For the editions with Japanese words the date is not read, and the line below shows its
    // label with an empty value.
    if (!japaneseWords) book.GetImageShootingDate(index, date);
    lines.push_back({ja ? L"日付:" : L"Time:", date});
  }
  const int page = book.GetImagePageNumber(index);
  lines.push_back({FormatText(ja ? L"%d ページ" : L"page %d", page), kNoValue});
  return lines;
}

int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size.cx;
}

// The value cut character by character and ended with ".." until it fits.
std::wstring FitValue(HDC dc, std::wstring value, int width) {
  while (!value.empty() && (value.back() == L'\n' || value.back() == L'\r')) value.pop_back();
  // A value that fits comes back without dots. If not even the dots fit, as with a negative width,
  // the loop below uses up the whole value and ".." alone is returned.
  if (TextWidth(dc, value) <= width) return value;
  while (!value.empty() && TextWidth(dc, value + L"..") > width) value.pop_back();
  return value + L"..";
}

void DrawTextAt(HDC dc, int x, int y, const std::wstring& text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOutW(dc, x, y, text.c_str(), int(text.size()));
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// The drag picture: the thumbnail (a white square without one) fitted into
// the picture box, enlarging allowed.
std::unique_ptr<CImg> DragPicture(CImg* thumbnail, int level) {
  std::unique_ptr<CImg> picture;
  // A copy, because Resample below changes the picture in place and the book's thumbnail must keep
  // its size.
  if (thumbnail && !thumbnail->IsNull()) picture.reset(DuplicateImage(thumbnail));
  if (!picture) {
    picture = std::make_unique<CImg>();
    if (!picture->Create(100, 100, 24) || !FillImage(picture.get(), 100, 100, RGB(255, 255, 255))) return nullptr;
  }
  const RECT box = PictureBox(level);
  SIZE size = {picture->GetWidth(), picture->GetHeight()};
  ScaleToFit(&size, box.right - box.left, box.bottom - box.top, true);
  if (size.cx > 0 && size.cy > 0) picture->Resample(size, 0);
  return picture;
}

// Both cursors are loaded once, on the first call. The "no" cursor also stands in when the
// program's own one cannot be loaded.
HCURSOR TargetCursor(bool overTarget) {
  static HCURSOR target = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_MOVE_HANDLE));
  static HCURSOR no = LoadCursorW(nullptr, IDC_NO);
  return overTarget && target ? target : no;
}

}  // namespace

CImgList::CImgList() = default;

// The window goes first, while the font its rows are drawn with still exists.
CImgList::~CImgList() {
  Destroy();
  if (m_hFont) DeleteObject(m_hFont);
}

bool CImgList::CreateList(HWND parent, const RECT& rect, UINT id, DWORD style) {
  if (hwnd()) return false;
  // Fixed owner drawing gives all rows one height, which SetSizeLevel relies on. Without
  // LBS_NOINTEGRALHEIGHT the list box would shrink itself to a whole number of rows.
  style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  HWND made = CreateBound(
      [&] {
        return CreateWindowExW(0, L"LISTBOX", L"", style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(UINT_PTR(id)),
                               GetModuleHandleW(nullptr), nullptr);
      },
      true);
  if (!made || made != hwnd()) return false;
  // The font outlives the window, so creating the list again after its window was destroyed uses
  // the same one.
  if (!m_hFont) {
    LOGFONTW lf = {};
    lf.lfHeight = 12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(lf.lfFaceName, IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
    m_hFont = CreateFontIndirectW(&lf);
  }
  // The measure message of a fixed owner-draw list comes during creation,
  // possibly to a parent that does not reflect it.
  SendMessageW(hwnd(), LB_SETITEMHEIGHT, 0, RowHeight(GetSizeLevel()));
  return true;
}

int CImgList::GetSizeLevel() {
  if (!IsLevel(m_nSizeLevel)) m_nSizeLevel = 0;
  return m_nSizeLevel;
}

// May be called before the window exists; CreateList then applies the stored level. The value is
// checked only on reading: SetSizeLevel(9) stores 9, GetSizeLevel turns it into 0, and the rows
// become 76 pixels high.
void CImgList::SetSizeLevel(int level) {
  m_nSizeLevel = level;
  if (hwnd()) {
    SendMessageW(hwnd(), LB_SETITEMHEIGHT, 0, RowHeight(GetSizeLevel()));
    Invalidate();
  }
}

void CImgList::FillFromBook() {
  if (!hwnd()) return;
  // Read before the entries go, since deleting them loses the selection.
  const int selected = GetCurSel();
  SendMessageW(hwnd(), WM_SETREDRAW, FALSE, 0);
  DeleteAllItems();
  const int count = m_pBook ? m_pBook->GetImageCount() : 0;
  // Only a reservation, in bytes: two per character and MAX_PATH characters per entry, so 10
  // images reserve 5200. Longer paths can still be added.
  SendMessageW(hwnd(), LB_INITSTORAGE, WPARAM(count), LPARAM(count) * 2 * MAX_PATH);
  for (int i = 0; i < count; ++i) {
    std::wstring path;
    m_pBook->GetImageInfo(i, &path, nullptr, nullptr);
    // Appends in book order as long as the list has no LBS_SORT style. With sorting, row i would
    // no longer stand for image i.
    SendMessageW(hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  }
  // If row 5 was selected and only 5 images are left, nothing is selected afterwards.
  if (selected >= 0 && selected < count) SetCurSel(selected);
  SendMessageW(hwnd(), WM_SETREDRAW, TRUE, 0);
  Invalidate();
}

void CImgList::DeleteAllItems() {
  if (!hwnd()) return;
  // Going backwards keeps the indexes still to be deleted from shifting.
  for (int i = GetCount() - 1; i >= 0; --i) SendMessageW(hwnd(), LB_DELETESTRING, WPARAM(i), 0);
}

int CImgList::GetCount() const { return hwnd() ? int(SendMessageW(hwnd(), LB_GETCOUNT, 0, 0)) : 0; }

// The list box answers -1 when nothing is selected, the same value as without a window, so callers
// need only test for >= 0.
int CImgList::GetCurSel() const { return hwnd() ? int(SendMessageW(hwnd(), LB_GETCURSEL, 0, 0)) : -1; }

// An index of -1 clears the selection. The list box sends no selection notice for this message, so
// the parent does not hear of it.
void CImgList::SetCurSel(int index) {
  if (hwnd()) SendMessageW(hwnd(), LB_SETCURSEL, WPARAM(index), 0);
}

bool CImgList::OnReflected(Msg& m) {
  switch (m.id) {
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam)->itemHeight = UINT(RowHeight(GetSizeLevel()));
      m.result = TRUE;
      return true;
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam));
      m.result = TRUE;
      return true;
  }
  return false;
}

// The press counts as handled because OnLButtonDown has already run the default processing itself.
bool CImgList::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_LBUTTONDOWN:
      OnLButtonDown(m);
      return true;
  }
  return false;
}

void CImgList::DrawItem(const DRAWITEMSTRUCT& item) {
  const RECT& r = item.rcItem;
  const int width = r.right - r.left, height = r.bottom - r.top;
  // An empty list that gets the focus asks for item -1. No row is drawn then, only the focus frame
  // below.
  if (int(item.itemID) >= 0 && width > 0 && height > 0) {
    HDC memDC = nullptr;
    HBITMAP bitmap = nullptr;
    // The row is composed off screen in coordinates starting at (0, 0) and copied in one step, so
    // the background is not seen flashing through.
    if (CreateMemDC(memDC, item.hDC, bitmap, width, height, kNoColour)) {
      DrawRow(memDC, int(item.itemID), width, height, (item.itemState & ODS_SELECTED) != 0);
      ::BitBlt(item.hDC, r.left, r.top, width, height, memDC, 0, 0, SRCCOPY);
      DeleteMemDC(memDC, bitmap);
    }
  }
  // Drawn after the copy, which would otherwise cover it.
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &r);
}

void CImgList::DrawRow(HDC dc, int index, int width, int height, bool selected) {
  const int level = GetSizeLevel();
  const bool marked = m_pBook && m_pBook->GetSearchHit(index);
  const COLORREF background = selected && marked ? kSelectedMarkedColour
                              : selected         ? kSelectedColour
                              : marked           ? kMarkedColour
                                                 : kRowColour;
  FillSolid(dc, {0, 0, width, height}, background);
  HGDIOBJ oldFont = SelectObject(dc, m_hFont ? m_hFont : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTextColour);

  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  const int lineHeight = tm.tmHeight > 0 ? int(tm.tmHeight) : 12;
  DrawTextAt(dc, 4, (height - lineHeight) / 2, FormatText(L"%d", index + 1), kNameColour);

  const RECT box = PictureBox(level);
  const TraceStep step("list: row drawn");
  CImg* thumbnail = m_pBook ? m_pBook->GetImageThumbnail(index) : nullptr;
  // The size test keeps an empty picture away from the scaling; such a row gets a white box
  // instead.
  if (thumbnail && !thumbnail->IsNull() && thumbnail->GetWidth() > 0 && thumbnail->GetHeight() > 0) {
    SIZE size = {thumbnail->GetWidth(), thumbnail->GetHeight()};
    ScaleToFit(&size, box.right - box.left, box.bottom - box.top, false);
    // Centred in the box: a picture 40 x 30 after fitting goes to x = 37 + 27 = 64 and y = 3 + 20
    // = 23 at level 0.
    const int x = box.left + (box.right - box.left - size.cx) / 2;
    const int y = box.top + (box.bottom - box.top - size.cy) / 2;
    const RECT picture = {x, y, x + size.cx, y + size.cy};
    DrawDropShadow(picture, 3, dc, 3, 0.5);
    thumbnail->DrawHighQuality(dc, picture);
  } else {
    FillSolid(dc, box, RGB(255, 255, 255));
  }

  // Entries can outnumber the images until the list is filled again. Such a row gets no text
  // lines.
  if (m_pBook && index < m_pBook->GetImageCount()) {
    const TraceStep info("list: row information");
    const std::vector<InfoLine> lines = RowLines(*m_pBook, index);
    // The widest label sets a common column for the values. Lines without a value are left out, so
    // a long message does not push the values to the right.
    int labelWidth = 0;
    for (const InfoLine& line : lines)
      if (line.HasValue()) labelWidth = std::max(labelWidth, TextWidth(dc, line.label));
    RECT client = {};
    GetClientRect(hwnd(), &client);
    // What remains right of the label: a client width of 400 at level 1 with labels 40 wide leaves
    // 400 - 20 - 40 - 136 = 204 pixels.
    const int valueSpace = client.right - 20 * level - labelWidth - 136;
    const int column = TextColumn(level);
    // Centres the lines as a block: four lines of 12 pixels in a row of 76 start at y = 14.
    int y = (height - lineHeight * int(lines.size())) / 2;
    for (const InfoLine& line : lines) {
      DrawTextAt(dc, column, y, line.label, line.HasValue() ? kNameColour : kTextColour);
      if (line.HasValue()) DrawTextAt(dc, column + labelWidth, y, FitValue(dc, line.value, valueSpace), kTextColour);
      y += lineHeight;
    }
  }
  SelectObject(dc, oldFont);
}

void CImgList::OnLButtonDown(const Msg& m) {
  Default(m);  // the list box selects first
  const bool modifier = (m.wParam & (MK_SHIFT | MK_CONTROL)) != 0;
  if (!modifier && GetCount() > 0 && GetCurSel() >= 0) {
    // In screen coordinates, because DragImage compares it with the screen position in each mouse
    // message.
    POINT start = m.Point();
    ClientToScreen(hwnd(), &start);
    DragImage(start);
  }
  // Sent after every press, even on the row already selected, and only when a drag, if there was
  // one, has ended.
  if (HWND parent = GetParent(hwnd()))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd()), LBN_SELCHANGE), reinterpret_cast<LPARAM>(hwnd()));
}

void CImgList::DragImage(POINT start) {
  HWND view = GetParent(hwnd());
  const int index = GetCurSel();
  const int level = GetSizeLevel();
  std::unique_ptr<CImg> picture;
  // Declared after the picture so that it is destroyed before it: the window gets only a plain
  // pointer to the picture.
  std::unique_ptr<CMovWnd> dragWnd;
  bool dragging = false, leftView = false;
  int target = -1;
  DWORD lastScroll = 0;

  // Scrolls by one row while the cursor is in the top or bottom twentieth of the list. It runs on
  // idle and on each move of a drag, so holding the mouse still keeps scrolling.
  auto autoScroll = [&] {
    if (!dragging) return;
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(hwnd(), &p);
    RECT client;
    GetClientRect(hwnd(), &client);
    const int band = client.bottom / 20;
    // In a list 400 pixels high the bands are y < 20 and y >= 380. Positions above or below the
    // list count too, those beside it do not.
    int step = p.y < band ? -1 : p.y >= client.bottom - band ? 1 : 0;
    if (p.x < 0 || p.x >= client.right) step = 0;
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps around to zero.
    if (step == 0 || now - lastScroll < kScrollInterval) return;
    lastScroll = now;
    const int top = int(SendMessageW(hwnd(), LB_GETTOPINDEX, 0, 0)) + step;
    if (top >= 0 && top < GetCount()) SendMessageW(hwnd(), LB_SETTOPINDEX, WPARAM(top), 0);
  };

  auto startDrag = [&] {
    // Set before the picture is made: without one the drag still goes on, shown by the cursor
    // alone.
    dragging = true;
    picture = DragPicture(m_pBook ? m_pBook->GetImageThumbnail(index) : nullptr, level);
    if (!picture) return;
    dragWnd = std::make_unique<CMovWnd>(picture.get());
    const int cx = picture->GetWidth(), cy = picture->GetHeight();
    // The far edges are the near ones plus the full size, so an odd width such as 93 is not cut by
    // the halving.
    const RECT rect = {start.x - cx / 2, start.y - cy / 2, start.x - cx / 2 + cx, start.y - cy / 2 + cy};
    // Clicks and hit tests go through the picture to what lies under it.
    if (dragWnd->Create(view, L"", WS_POPUP, WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, rect)) {
      SetWindowAlpha(dragWnd->hwnd(), kDragAlphaPercent);
      ShowWindow(dragWnd->hwnd(), SW_SHOWNOACTIVATE);
      UpdateWindow(dragWnd->hwnd());
    }
  };

  MouseLoopOptions options;
  options.idle = autoScroll;
  RunMouseLoop(hwnd(), options, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE) return true;
    POINT p = msg.pt;
    if (!dragging) {
      const double distance = std::hypot(double(p.x - start.x), double(p.y - start.y));
      if (distance <= kListDragThreshold) return true;
      startDrag();
    }
    RECT viewRect = {};
    if (view) GetWindowRect(view, &viewRect);
    // Ends the loop as soon as the cursor leaves the view, with no drop target asked for; the file
    // drag below then takes over.
    if (view && !PtInRect(&viewRect, p)) {
      leftView = true;
      return false;
    }
    // Asked anew on each move, and the last answer decides the drop.
    target = view ? int(SendMessageW(view, WM_IMGLIST_DRAG, kImgListAskTarget, 0)) : -1;
    SetCursor(TargetCursor(target >= 0));
    if (dragWnd && dragWnd->hwnd()) {
      RECT r;
      GetWindowRect(dragWnd->hwnd(), &r);
      SetWindowPos(dragWnd->hwnd(), nullptr, p.x - (r.right - r.left) / 2, p.y - (r.bottom - r.top) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    autoScroll();
    return true;
  });
  dragWnd.reset();
  // The mouse never passed the threshold, so the press remains a plain click.
  if (!dragging) return;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  if (leftView) {
    std::wstring path;
    if (m_pBook && m_pBook->GetImageInfo(index, &path, nullptr, nullptr) && !path.empty()) DoDragDropFiles({path});
  } else if (target >= 0 && view) {
    // Target 2 and image 5 travel as 0x00020005. Posting lets the press be finished before the
    // view acts on the drop.
    PostMessageW(view, WM_IMGLIST_DRAG, kImgListDrop, LPARAM((DWORD(target) << 16) | (DWORD(index) & 0xFFFF)));
  }
}
