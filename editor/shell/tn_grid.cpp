// The thumbnail browser's grid (CTnList): its layout and scrolling, the tool
// tips, and the cells painted into a back buffer. The cells' pictures:
// tn_grid_pictures.cpp; a press on a cell and the drag of photos:
// tn_grid_drag.cpp.
#include "editor/shell/tn_dlg.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "bookmodel/book.h"
#include "editor/shell/child_view.h"
#include "editor/shell/tn_cell_loader.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"

namespace {

constexpr COLORREF kSelectedCell = RGB(255, 170, 174);
constexpr COLORREF kNumberColour = RGB(255, 192, 192);
// Wheel messages closer than this to the last one taken are dropped, see OnWheel.
constexpr DWORD kWheelGapMs = 10;
// Thumbnails are read from their cache files for at most this long a paint;
// the rest follow on the next timer tick.
constexpr DWORD kPaintLoadBudgetMs = 20;
// Drawing the cells whose pictures have come keeps to this.
constexpr DWORD kRetryBudgetMs = 8;
constexpr UINT_PTR kPendingTimer = 1;
constexpr UINT kPendingTimerMs = 100;
// Between scroll steps the rows next to the visible ones are read ahead.
constexpr UINT_PTR kReadAheadTimer = 2;
constexpr UINT kReadAheadTimerMs = 15;
constexpr UINT_PTR kScrollBarTimer = 3;
constexpr UINT kScrollBarTimerMs = 100;

}  // namespace

// An opaque text call with no characters paints just the rectangle in the background colour, so no
// brush has to be made and deleted for each cell.
void CTnList::FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// The selection and the click numbers are sized to the photo count of this moment; a later change
// of the count has to go through SyncCount. Negative font heights ask for that character height in
// pixels, without the internal leading.
CTnList::CTnList(CTnDlg& dialog, CBook& book, int mode, int first)
    : m_dialog(dialog), m_book(book), m_nMode(mode), m_nFirst(first), m_clicks(book.GetImageCount()) {
  m_selected.assign(size_t(Count()), 0);
  m_numbers = m_clicks.Numbers();
  m_numberFont = CreateFontW(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  const bool japanese = IsJapaneseSystem();
  m_nameFont = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET, 0, 0, 0,
                           0, japanese ? L"ＭＳ ゴシック" : L"Arial");
}

// The loader goes first, while the window it reports to still exists. Destroy is called here,
// while the object is still a CTnList, so messages sent during it reach this class with its
// members alive. The fonts go last: DrawCell has put the old font back, so no device context holds
// them.
CTnList::~CTnList() {
  m_loader.reset();
  Destroy();
  ReleaseBackBuffer();
  ForgetCellPictures();
  if (m_numberFont) DeleteObject(m_numberFont);
  if (m_nameFont) DeleteObject(m_nameFont);
}

WindowClassSpec CTnList::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwTnList";
  spec.background = nullptr;  // every pixel is painted
  return spec;
}

// Read from the book at each call, so it changes at once when photos are deleted, before
// m_selected and m_numbers follow.
int CTnList::Count() const { return m_book.GetImageCount(); }

// Before the window is created the width counts as 0.
int CTnList::Columns() const {
  RECT client = {};
  if (hwnd()) GetClientRect(hwnd(), &client);
  return GridColumns(client.right, m_grid);
}

// Moves with the scroll position, so the rectangle of a photo out of view lies outside the client
// area.
RECT CTnList::CellRect(int index) const { return GridCell(index, Columns(), m_nScroll, m_grid); }

// Walking the flags by index gives ascending positions: flags 0, 1, 0, 1 become {1, 3}.
std::vector<int32_t> CTnList::SelectedPositions() const {
  std::vector<int32_t> positions;
  for (int i = 0; i < int(m_selected.size()); ++i)
    if (m_selected[i]) positions.push_back(i);
  return positions;
}

// Kept pictures are made for one cell size, so they are dropped when the size really changes. May
// be called before the window exists: Layout then returns at once and the WM_SIZE of the creation
// lays the grid out.
void CTnList::SetThumbSize(int size) {
  if (GridForSize(size).size != m_grid.size) ForgetCellPictures();
  m_grid = GridForSize(size);
  Layout();
}

// Runs after TakeLoaded. Draws the arrived cells straight into the back buffer and invalidates
// just their rectangles, so that the next paint is a plain copy.
void CTnList::DrawArrived() {
  if (m_pending.empty()) return;
  // The cells are placed for the current scroll position; a buffer that is invalid or still at
  // another position would get them in the wrong place, so everything is drawn again instead.
  if (!m_backDC || !m_bBackValid || m_nBackScroll != m_nScroll) {
    Redraw();
    return;
  }
  RECT client;
  GetClientRect(hwnd(), &client);
  const int columns = GridColumns(client.right, m_grid);
  std::vector<int> waiting;
  // DrawCell appends to m_pending whatever is still missing, so the old list is taken out before
  // the loop walks it.
  waiting.swap(m_pending);
  // A photo can be listed twice: a row cut by the window's edge is drawn again when a scroll step
  // uncovers the rest of it, and each drawing appends its index.
  std::sort(waiting.begin(), waiting.end());
  waiting.erase(std::unique(waiting.begin(), waiting.end()), waiting.end());
  // Cells drawn again ask for what is still missing (a photo found without
  // a file goes to the workers).
  const DWORD deadline = GetTickCount() + kRetryBudgetMs;
  for (int index : waiting) {
    CFrame* frame = m_book.GetImageFrame(index);
    if (!frame) continue;
    // Without a picture, a cell goes on waiting while the loader has it in hand or no one has yet
    // found its cache file missing. Drawing it now would only paint the same empty cell.
    if (!m_cellIndex.count(frame->m_strPhotoPath) && (m_asked.count(frame->m_strPhotoPath) || !m_noFile.count(frame->m_strPhotoPath))) {
      m_pending.push_back(index);
      continue;
    }
    const RECT cell = GridCell(index, columns, m_nScroll, m_grid);
    DrawCell(index, cell, deadline);
    const RECT changed = {cell.left, cell.top, cell.left + m_grid.cellWidth, cell.top + m_grid.cellHeight};
    InvalidateRect(hwnd(), &changed, FALSE);
  }
  if (!m_pending.empty()) StartTimer(kPendingTimer, kPendingTimerMs);
}

// Deleting shifts the positions of the photos behind, so old flags and click numbers would point
// at other photos; both start afresh with the new count.
void CTnList::SyncCount() {
  m_selected.assign(size_t(Count()), 0);
  if (m_nMode == kTnClickOrder) {
    m_clicks = ClickOrder(Count());
    m_numbers = m_clicks.Numbers();
  }
}

// Recomputes all that depends on the window's size, the cell size or the photo count. Call it
// after any of them changes.
void CTnList::Layout() {
  if (!hwnd()) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  const int columns = GridColumns(client.right, m_grid);
  m_nRange = GridScrollRange(Count(), columns, client.bottom, m_grid);
  // Once only, and not before the window has a height: the row of the first photo is scrolled to
  // the top and the photo selected. With photo 7 in 3 columns that is row 2, so two cell heights,
  // or the end of the range if that comes sooner.
  if (m_bFirstLayout && m_nFirst >= 0 && m_nFirst < Count() && client.bottom > 0) {
    m_bFirstLayout = false;
    m_nScroll = std::min(m_nRange, m_grid.cellHeight * (m_nFirst / columns));
    m_selected[m_nFirst] = 1;
  }
  // The range may have shrunk through a deletion, smaller cells or a larger window.
  m_nScroll = std::clamp(m_nScroll, 0, m_nRange);
  // SIF_DISABLENOSCROLL greys the bar instead of hiding it when all fits, so the client width, and
  // with it the column count, does not jump.
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
  si.nMin = 0;
  // Windows lets the thumb go no further than nMax - nPage + 1. With a range of 500 and a height
  // of 300, nMax is 799 and the last position 799 - 300 + 1 = 500, the range itself.
  si.nMax = m_nRange + client.bottom - 1;
  si.nPage = UINT(std::max<LONG>(client.bottom, 0));
  si.nPos = m_nScroll;
  SetScrollInfo(hwnd(), SB_VERT, &si, TRUE);
  SyncToolTips();
  Redraw();
  // The pictures come while the dialog goes on opening.
  AskVisible();
}

// Clearing the flag makes the next paint draw all visible rows; without it the paint would copy
// the old buffer.
void CTnList::Redraw() {
  m_bBackValid = false;
  if (hwnd()) InvalidateRect(hwnd(), nullptr, FALSE);
}

void CTnList::ScrollTo(int pos) {
  pos = std::clamp(pos, 0, m_nRange);
  if (pos == m_nScroll) return;
  m_nScroll = pos;
  // The paint moves the back buffer and draws the rows that come into view
  // (the window's own pixels are not scrolled: under Wine that costs more
  // than copying the whole back buffer); the scroll bar, whose drawing costs
  // as much again there, is drawn once the steps pause.
  SetScrollPos(hwnd(), SB_VERT, pos, FALSE);
  // Set before UpdateWindow paints: Paint lets the workers go again unless a scroll is under way.
  m_bScrolling = true;
  m_dialog.HoldWorkers(true);
  SyncToolTips();
  InvalidateRect(hwnd(), nullptr, FALSE);
  // Paints now, so that each step shows before the next scroll message is handled.
  UpdateWindow(hwnd());
  StartTimer(kScrollBarTimer, kScrollBarTimerMs);
}

// The thumb position is asked of the scroll bar because the message itself carries just 16 bits of
// it. The page codes move by one row, like the line codes.
void CTnList::OnVScroll(int code) {
  SCROLLINFO si = {sizeof si, SIF_TRACKPOS};
  GetScrollInfo(hwnd(), SB_VERT, &si);
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP: ScrollTo(m_nScroll - m_grid.cellHeight); break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: ScrollTo(m_nScroll + m_grid.cellHeight); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(si.nTrackPos); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(m_nRange); break;
  }
}

// The gap is counted from the last message taken: of messages at 1000, 1006 and 1012 ms the second
// is dropped and the third taken. The unsigned difference stays right when the tick count wraps; 0
// means no message yet.
void CTnList::OnWheel(int delta) {
  const DWORD now = GetTickCount();
  if (m_dwLastWheel && now - m_dwLastWheel < kWheelGapMs) return;
  m_dwLastWheel = now;
  const int steps = TakeWheelSteps(m_nWheelSum, delta);
  // Positive steps go towards the first photo, hence the minus.
  if (steps) ScrollTo(m_nScroll - steps * m_grid.cellHeight);
}

bool CTnList::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_PAINT: Paint(); return true;
    // Reports the background as erased, which avoids a flash before the paint.
    case WM_ERASEBKGND: m.result = 1; return true;
    case WM_SIZE: Layout(); return true;
    case kCellsLoaded:
      // The pictures must be in the grid's memory first, since DrawArrived looks them up there.
      TakeLoaded();
      DrawArrived();
      return true;
    case WM_VSCROLL: OnVScroll(LOWORD(m.wParam)); return true;
    case WM_MOUSEWHEEL: OnWheel(GET_WHEEL_DELTA_WPARAM(m.wParam)); return true;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd());
      OnPress(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)}, m.wParam);
      return true;
    case WM_LBUTTONDBLCLK: {
      RECT client;
      GetClientRect(hwnd(), &client);
      const int index = GridHit(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)}, Count(), Columns(), m_nScroll,
                                m_grid, client.right);
      std::wstring path;
      if (index >= 0 && m_book.GetImageInfo(index, &path, nullptr, nullptr)) ViewFile(path, true);
      return true;
    }
    case WM_TIMER:
      // The scroll steps have paused: the bar is drawn at its real position and the workers go on.
      if (m.wParam == kScrollBarTimer) {
        StopTimer(kScrollBarTimer);
        SetScrollPos(hwnd(), SB_VERT, m_nScroll, TRUE);
        m_bScrolling = false;
        m_dialog.HoldWorkers(false);
        return true;
      }
      if (m.wParam == kReadAheadTimer) {
        if (!ReadAhead()) StopTimer(kReadAheadTimer);
        return true;
      }
      if (m.wParam != kPendingTimer) return false;
      if (!RetryPending()) StopTimer(kPendingTimer);
      return true;
  }
  return false;
}

// The grid has been laid out before there was a tip window, so the visible cells get their tools
// here. Does nothing when the tips exist or cannot be made.
void CTnList::EnableToolTips() {
  if (m_tip.hwnd() || !hwnd() || !m_tip.Create(hwnd())) return;
  SendMessageW(m_tip.hwnd(), TTM_SETMAXTIPWIDTH, 0, 1024);
  SyncToolTips();
}

void CTnList::SyncToolTips() {
  if (!m_tip.hwnd()) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  const int columns = GridColumns(client.right, m_grid), count = Count();
  int first = 0, end = 0;
  // Rows touched by the view, as photo positions from first up to but not including end. Scrolled
  // to 250 with cells 100 high, a height of 300 and 4 columns: first is 2 * 4 = 8, and the last
  // pixel row, 549, lies in row 5, so end is 6 * 4 = 24.
  if (client.bottom > 0 && count > 0) {
    first = std::min(count, m_nScroll / m_grid.cellHeight * columns);
    end = std::min(count, int((m_nScroll + client.bottom - 1) / m_grid.cellHeight + 1) * columns);
  }
  // m_tipTools is ascending, so kept is too and one index k can follow it through the loop below.
  // Going from photos 8..19 to 12..23 removes 8..11, moves 12..19 and adds 20..23.
  std::vector<int> kept;
  for (int index : m_tipTools) {
    if (index >= first && index < end) kept.push_back(index);
    else m_tip.RemoveTool(UINT(index));
  }
  // Only the tools that stay are moved; the others are new.
  size_t k = 0;
  for (int index = first; index < end; ++index) {
    const RECT cell = GridCell(index, columns, m_nScroll, m_grid);
    if (k < kept.size() && kept[k] == index) {
      m_tip.SetToolRect(UINT(index), cell);
      ++k;
    } else {
      m_tip.AddTool(UINT(index), cell, L"");
    }
  }
  m_tipTools.clear();
  for (int index = first; index < end; ++index) m_tipTools.push_back(index);
}

bool CTnList::OnNotify(NMHDR& header, LRESULT& result) {
  if (header.hwndFrom != m_tip.hwnd() || header.code != TTN_GETDISPINFOW) return false;
  SendMessageW(m_tip.hwnd(), TTM_SETMAXTIPWIDTH, 0, 1024);
  auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
  info.szText[0] = 0;
  info.lpszText = info.szText;
  // With no module given, lpszText is taken as a pointer to text, not as a resource.
  info.hinst = nullptr;
  result = 0;
  return true;
}

void CTnList::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  RECT client;
  GetClientRect(hwnd(), &client);
  // The buffer has exactly the client's size, so a resize makes a new one. ReleaseBackBuffer marks
  // it invalid, which leads to a full drawing below.
  if (client.right > 0 && client.bottom > 0 &&
      (!m_backDC || m_backSize.cx != client.right || m_backSize.cy != client.bottom)) {
    ReleaseBackBuffer();
    m_backDC = CreateCompatibleDC(dc);
    m_cellDC = CreateCompatibleDC(dc);
    m_backBitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    // All three objects or none: a partly made set is released and this paint just fills white;
    // the next one tries again.
    if (m_backDC && m_cellDC && m_backBitmap) {
      m_backOld = SelectObject(m_backDC, m_backBitmap);
      m_backSize = {client.right, client.bottom};
    } else {
      ReleaseBackBuffer();
    }
  }
  const RECT& area = ps.rcPaint;
  if (m_backDC) {
    UpdateBackBuffer(client);
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, m_backDC, area.left, area.top,
           SRCCOPY);
  } else {
    FillSolid(dc, area, RGB(255, 255, 255));  // no GDI memory left for the grid
  }
  EndPaint(hwnd(), &ps);
  // The first paint thus ends the hold that SetWorkers began for the opening.
  if (!m_bScrolling) m_dialog.HoldWorkers(false);
  if (!m_pending.empty()) StartTimer(kPendingTimer, kPendingTimerMs);
  StartTimer(kReadAheadTimer, kReadAheadTimerMs);
}

// Copes with a partly made set. The old bitmap is selected back first, as a bitmap still selected
// into a device context cannot be deleted. The waiting list is emptied because the full drawing
// that follows collects it again.
void CTnList::ReleaseBackBuffer() {
  if (m_backDC && m_backOld) SelectObject(m_backDC, m_backOld);
  if (m_backDC) DeleteDC(m_backDC);
  if (m_cellDC) DeleteDC(m_cellDC);
  if (m_backBitmap) DeleteObject(m_backBitmap);
  m_backDC = m_cellDC = nullptr;
  m_backBitmap = nullptr;
  m_backOld = nullptr;
  m_backSize = {0, 0};
  m_bBackValid = false;
  m_pending.clear();
}

void CTnList::UpdateBackBuffer(const RECT& client) {
  // Pictures that have come meanwhile are used by this very drawing.
  TakeLoaded();
  const DWORD deadline = GetTickCount() + kPaintLoadBudgetMs;
  const int shift = m_nScroll - m_nBackScroll;
  m_nBackScroll = m_nScroll;
  if (m_bBackValid && shift == 0) return;
  // Nothing of the old view is left to move, or its contents are out of date.
  if (!m_bBackValid || std::abs(shift) >= client.bottom) {
    m_bBackValid = true;
    m_pending.clear();
    DrawRows(client, 0, client.bottom, deadline);
    return;
  }
  const int height = client.bottom - std::abs(shift);
  // Height 500, scrolled from 100 to 220: shift is 120, the lower 380 pixel rows move up to 0 and
  // the strip 380..500 is drawn. Scrolled back, the upper 380 move down to 120 and the strip
  // 0..120 is drawn.
  BitBlt(m_backDC, 0, std::max(0, -shift), client.right, height, m_backDC, 0, std::max(0, shift), SRCCOPY);
  // Photos scrolled out of view are no longer waited for.
  const int columns = GridColumns(client.right, m_grid);
  const int firstVisible = m_nScroll / m_grid.cellHeight * columns;
  const int endVisible = ((m_nScroll + client.bottom - 1) / m_grid.cellHeight + 1) * columns;
  m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                 [&](int index) { return index < firstVisible || index >= endVisible; }),
                  m_pending.end());
  if (shift > 0)
    DrawRows(client, height, client.bottom, deadline);
  else
    DrawRows(client, 0, -shift, deadline);
}

// Takes a strip in client coordinates, but draws each cell it touches whole, also the part outside
// the strip. The white fill covers what no cell does, such as the space after the last photo.
void CTnList::DrawRows(const RECT& client, int top, int bottom, DWORD deadline) {
  FillSolid(m_backDC, RECT{0, top, client.right, bottom}, RGB(255, 255, 255));
  const int columns = GridColumns(client.right, m_grid), count = Count();
  const int firstRow = std::max(0, (m_nScroll + top) / m_grid.cellHeight);
  const int lastRow = (m_nScroll + bottom - 1) / m_grid.cellHeight;
  for (int row = firstRow; row <= lastRow; ++row)
    for (int column = 0; column < columns; ++column) {
      const int index = row * columns + column;
      if (index >= count) break;
      DrawCell(index, GridCell(index, columns, m_nScroll, m_grid), deadline);
    }
}

void CTnList::DrawCell(int index, const RECT& cell, DWORD deadline) {
  const bool selected = size_t(index) < m_selected.size() && m_selected[index];
  FillSolid(m_backDC, {cell.left, cell.top, cell.left + m_grid.cellWidth, cell.top + m_grid.cellHeight},
            selected ? kSelectedCell : RGB(255, 255, 255));
  CFrame* frame = m_book.GetImageFrame(index);
  if (!frame) return;
  bool waiting = false;
  // Past the deadline the cell is still drawn with its number and name, but its picture may not be
  // loaded now.
  const bool inTime = GetTickCount() < deadline;
  const CImg* picture = CellPicture(*frame, inTime, &waiting);
  if (waiting) m_pending.push_back(index);
  // A cell left for lack of time is looked at again whatever the workers do.
  if (waiting && !inTime) m_bRetryCut = true;
  if (picture) {
    // Centred in the picture area behind a margin of 2: a picture 120 wide in a size of 160 starts
    // at (160 - 120) / 2 + 2 = 22.
    const int x = (m_grid.size - picture->GetWidth()) / 2 + 2, y = (m_grid.pictureHeight - picture->GetHeight()) / 2 + 2;
    HGDIOBJ old = SelectObject(m_cellDC, picture->GetBitmap());
    BitBlt(m_backDC, cell.left + x, cell.top + y, picture->GetWidth(), picture->GetHeight(), m_cellDC, 0, 0, SRCCOPY);
    // Deselected at once, so the grid can delete the picture later and m_cellDC is free for the
    // next.
    SelectObject(m_cellDC, old);
  }
  // Counted from 0 and shown from 1; outside click-order mode it is simply the position.
  const int number = m_nMode == kTnClickOrder && size_t(index) < m_numbers.size() ? m_numbers[index] : index;
  HGDIOBJ oldFont = SelectObject(m_backDC, m_numberFont);
  // The number stands on a black box to stay readable over the picture; the name below is drawn
  // transparent so that the selection colour shows through.
  SetBkMode(m_backDC, OPAQUE);
  SetBkColor(m_backDC, RGB(0, 0, 0));
  SetTextColor(m_backDC, kNumberColour);
  const std::wstring text = FormatText(L"%d", number + 1);
  TextOutW(m_backDC, cell.left + 2, cell.top + 2, text.c_str(), int(text.size()));
  SelectObject(m_backDC, m_nameFont);
  SetBkMode(m_backDC, TRANSPARENT);
  SetTextColor(m_backDC, RGB(0, 0, 0));
  std::wstring name;
  GetPathFileName(frame->m_strPhotoPath, name);
  RECT nameRect = {cell.left + 2, cell.top + m_grid.pictureHeight + 4, cell.left + m_grid.size + 2,
                   cell.top + m_grid.pictureHeight + 17};
  // DT_NOPREFIX keeps an ampersand in a file name as it is instead of underlining the next letter.
  DrawTextW(m_backDC, name.c_str(), int(name.size()), &nameRect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(m_backDC, oldFont);
}

void CTnList::DeleteSelected() {
  std::vector<int32_t> positions = SelectedPositions();
  if (positions.empty()) return;
  // Sent, not posted: the list lives on this stack frame, and the count has to be the new one when
  // SyncCount reads it.
  SendMessageW(m_dialog.View(), WM_VIEW_DELETE_LIST, 0, reinterpret_cast<LPARAM>(&positions));
  // Before Layout, so that the arrays match the count when the grid is laid out and painted.
  SyncCount();
  Layout();
}
