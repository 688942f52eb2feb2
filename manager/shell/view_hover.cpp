// The main view's hover preview: the 250 ms timer watches the cursor over
// the book list's covers and shows the cycler's current picture beside it.
#include <algorithm>

#include "manager/shell/child_view.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/storage/book_entry.h"

namespace {

constexpr UINT_PTR kHoverTimerId = 101;
constexpr UINT kHoverTimerMs = 250;

void SetOpacity(HWND window, int percent) {
  SetLayeredWindowAttributes(window, 0, BYTE(percent * 255 / 100), LWA_ALPHA);
  UpdateWindow(window);
  Sleep(10);
}

}  // namespace

void CChildView::StartHoverPreview() {
  m_cycler.Start();
  StartTimer(kHoverTimerId, kHoverTimerMs);
  m_nPreviewTimer = kHoverTimerId;
}

void CChildView::StopHoverPreview() {
  if (m_nPreviewTimer) StopTimer(m_nPreviewTimer);
  m_nPreviewTimer = 0;
  m_cycler.Stop();
  m_cycler.SetBook(nullptr);
}

void CChildView::FadePreview(bool in) {
  HWND w = m_wndPreview.hwnd();
  for (int step = 1; step <= 10; ++step) SetOpacity(w, in ? step * 10 : 100 - step * 10);
}

// The first book, from the top of the list, whose cover (as the list draws
// it) holds the cursor; rows without a cover are passed over.
CBok* CChildView::BookUnderCover(POINT screen) {
  if (!m_lstBooks) return nullptr;
  RECT listRect;
  GetWindowRect(m_lstBooks, &listRect);
  if (!PtInRect(&listRect, screen)) return nullptr;
  POINT client = screen;
  ScreenToClient(m_lstBooks, &client);
  RECT clientRect;
  GetClientRect(m_lstBooks, &clientRect);
  const int count = m_wndBookList.Count();
  for (int i = std::max(0, int(SendMessageW(m_lstBooks, LB_GETTOPINDEX, 0, 0))); i < count; ++i) {
    RECT item;
    if (SendMessageW(m_lstBooks, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&item)) == LB_ERR) break;
    if (item.top >= clientRect.bottom) break;
    CBok* book = m_wndBookList.Book(i);
    CImg* cover = book ? book->GetCover() : nullptr;
    if (!cover || cover->IsNull()) continue;
    SIZE size = {cover->GetWidth(), cover->GetHeight()};
    ScaleToFit(&size, kCoverSide, kCoverSide, true);
    const int x = item.left + 37 + (kCoverSide - size.cx) / 2, y = item.top + 3 + (kCoverSide - size.cy) / 2;
    const RECT coverRect = {x, y, x + size.cx, y + size.cy};
    if (PtInRect(&coverRect, client)) return book;
  }
  return nullptr;
}

void CChildView::ResetHover() {
  if (m_wndPreview.hwnd() && IsWindowVisible(m_wndPreview.hwnd())) ShowWindow(m_wndPreview.hwnd(), SW_HIDE);
  m_wndPreview.ShowImage(nullptr);
  m_pPreviewImage.reset();
  m_cycler.SetBook(nullptr);
  m_ptHoverCursor = {-1, -1};
}

void CChildView::OnPreviewTimer() {
  StopTimer(kHoverTimerId);
  if (!m_bHoverFocused) {
    m_bHoverFocused = true;
    if (m_lstShelves) SetFocus(m_lstShelves);
  }
  POINT pt;
  GetCursorPos(&pt);
  CShelfwrightApp* app = TheApp();
  const HWND frame = FrameHwnd();
  const bool may = app && app->m_bAppActive && IsWindowEnabled(hwnd()) && IsWindowVisible(hwnd()) &&
                   !IsIconic(frame) && GetActiveWindow() == frame && m_wndPreview.hwnd();
  CBok* hovered = may ? BookUnderCover(pt) : nullptr;
  const HWND preview = m_wndPreview.hwnd();
  if (hovered && pt.x == m_ptHoverCursor.x && pt.y == m_ptHoverCursor.y &&
      hovered->m_state != BookEntryState::kOldStorage) {
    std::shared_ptr<const CImg> p = m_cycler.Current();
    // While the cycler is still on its first photo there is nothing new to
    // show; a book without a readable photo leaves the cycler resting.
    if (p && p != m_pPreviewImage) {
      if (IsWindowVisible(preview)) {
        FadePreview(false);
        ShowWindow(preview, SW_HIDE);
      }
      m_pPreviewImage = p;
      m_wndPreview.ShowImage(p.get());
      SIZE size = {p->GetWidth(), p->GetHeight()};
      ScaleToFit(&size, kPreviewSide, kPreviewSide, false);
      SetWindowPos(preview, HWND_TOPMOST, pt.x + 16, pt.y - size.cy / 2, size.cx, size.cy, SWP_NOACTIVATE);
      SetLayeredWindowAttributes(preview, 0, 0, LWA_ALPHA);
      if (!IsWindowVisible(preview)) ShowWindow(preview, SW_SHOWNA);
      FadePreview(true);
    }
  } else {
    if (preview && IsWindowVisible(preview)) ShowWindow(preview, SW_HIDE);
    m_pPreviewImage.reset();
    if (preview) m_wndPreview.ShowImage(nullptr);
    m_ptHoverCursor = pt;
    // The cursor rests on a cover but moved since the last tick: follow it.
    CBook* book = hovered && hovered->m_state != BookEntryState::kOldStorage ? hovered->m_pBook.get() : nullptr;
    m_cycler.SetBook(book);
  }
  if (hwnd()) StartTimer(kHoverTimerId, kHoverTimerMs);
}
