// The main view: where its children go and which of them show or take input.
#include "editor/shell/child_view.h"

#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "resources/editor_ids.h"

// Places the view's children for the current size, level and edition, and shows, hides or enables
// them according to the photos and the selection. LayoutControls computes the rectangles and ends
// in PlaceHelpWnd, which also tells the book window to place its bar. UpdateControls handles state
// only and moves nothing. Both return early while the view has no window.
void CChildView::LayoutControls() {
  if (!hwnd()) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  const int W = client.right, H = client.bottom;
  auto place = [&](HWND child, const RECT& r) {
    if (!child) return;
    SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  };
  for (const ChildPlace& c : ComputeViewLayout(W, H, m_nLevel, m_nEdition)) place(Item(int(c.id)), c.rect);
  if (m_wndBookFrame.hwnd()) {
    CBookWnd* book = TheBookWnd();
    // Without a book the frame is laid out for a 512 by 768 page.
    int pw = book ? book->m_profile.PageWidthForUse() : 512, ph = book ? book->m_profile.PageHeightForUse() : 768;
    place(m_wndBookFrame.hwnd(), BookFrameRect(W, H, m_nLevel, m_nEdition, pw, ph));
  }
  PlaceHelpWnd();
}

void CChildView::PlaceHelpWnd() {
  if (!hwnd()) return;
  if (m_wndHelp.hwnd()) {
    RECT client;
    GetClientRect(hwnd(), &client);
    RECT area = HelpArea(client.bottom, m_nLevel);
    // The help window is positioned in screen coordinates, so both corners of the area are mapped
    // from the view first.
    MapWindowPoints(hwnd(), nullptr, reinterpret_cast<POINT*>(&area), 2);
    const int w = 150, h = 80;
    // Centres the window: an area from 200 to 800 gives a left edge of (1000 - 150) / 2 = 425.
    SetWindowPos(m_wndHelp.hwnd(), nullptr, (area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2, w,
                 h, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(m_wndHelp.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  if (CBookWnd* book = TheBookWnd(); book && book->hwnd()) SendMessageW(book->hwnd(), WM_BOOK_PLACE_BAR, 0, 0);
}

void CChildView::UpdateHelpWnd() {
  if (!m_wndHelp.hwnd()) return;
  const bool show = !HasPhotos();
  if (bool(IsWindowVisible(m_wndHelp.hwnd())) != show) ShowWindow(m_wndHelp.hwnd(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool CChildView::HasPhotos() const {
  CBookWnd* book = TheBookWnd();
  return book && book->m_profile.ImageCount() != 0;
}

int CChildView::Selection() const {
  HWND list = List();
  // LB_GETCURSEL gives -1 when nothing is selected, the same value as for a missing list, so
  // callers need only test for >= 0.
  return list ? int(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
}

void CChildView::UpdateControls() {
  if (!hwnd()) return;
  const bool photos = HasPhotos(), selection = Selection() >= 0;
  if (m_wndBookFrame.hwnd()) ShowWindow(m_wndBookFrame.hwnd(), photos ? SW_SHOW : SW_HIDE);
  UpdateHelpWnd();
  // The search button shows whether the book has hits.
  CBookWnd* book = TheBookWnd();
  const bool hits = book && book->HasSearchHits();
  for (ViewButton& b : m_buttons) {
    if (b.id == ID_VIEW_SEARCH) {
      int cell = hits ? 9 : 8;
      // The cell doubles as the remembered state, so the tip and picture change only when hits
      // appear or vanish.
      if (cell != b.cell) {
        b.cell = cell;
        b.tip = hits ? L"検索解除" : L"検索";
        m_toolTip.SetToolText(Item(int(b.id)), b.tip);
        InvalidateRect(Item(int(b.id)), nullptr, FALSE);
      }
    }
    // This skip comes after the search update, so that button's picture follows the hits whatever
    // its rule.
    if (b.rule == EnableRule::kAlways) continue;
    HWND h = Item(int(b.id));
    bool enable = IsButtonEnabled(b.rule, photos, selection);
    if (h && bool(IsWindowEnabled(h)) != enable) EnableWindow(h, enable);
  }
  if (HWND list = List()) EnableWindow(list, photos);
}
