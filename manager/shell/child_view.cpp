/*
 * Sets up the view around its shelf store, routes window messages to their handlers and takes
 * everything down again. The constructor makes the store before there is a window; CreateView then
 * leads through WM_CREATE to OnCreate, which shapes the frame, makes the controls and posts the
 * start-up message. From there OnMessage drives painting, input, drags and the preview timer. The
 * list windows and the store hold the selection side by side, and OnDestroy empties the lists
 * before the store drops the records behind them.
 */
#include "manager/shell/child_view.h"

#include <string>

#include "foundation/messages.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/shell/view_metrics.h"
#include "manager/storage/app_link.h"
#include "resources/manager_notices_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

constexpr UINT_PTR kPreviewTimerId = 101;

}  // namespace

CChildView::CChildView() {
  CShelfwrightApp* app = TheApp();
  const int e = app->m_nEdition;
  if (e == 2 || e == 9)
    m_wndEmptyShelfHint.SetHelpText(LoadResourceString(IDS_HINT_ADD_LEDGER));
  else if (e == 4)
    m_wndEmptyShelfHint.SetHelpText(LoadStringPair(IDS_HINT_DROP_BOOK_FILE_JA, IDS_HINT_DROP_BOOK_FILE_EN));
  else if (e == 7)
    m_wndEmptyShelfHint.SetHelpText(LoadResourceString(IDS_HINT_ADD_ALBUM));
  else
    m_wndEmptyShelfHint.SetHelpText(LoadStringPair(IDS_HINT_ADD_BOOK_JA, IDS_HINT_ADD_BOOK_EN));
  m_wndNoShelfHint.SetHelpText(LoadStringPair(IDS_HINT_ADD_SHELF_JA, IDS_HINT_ADD_SHELF_EN));
  m_wndPreview.SetHelpText(std::wstring());

  ShelfStoreSettings settings;
  settings.dataRoot = app->m_strDataRoot;
  settings.programFolder = app->ProgramFolder();
  settings.edition = e;
  settings.useRegIni = app->m_bUseRegIni != 0;
  settings.recycle = app->m_pRecycle;
  // The store keeps a callback that captures this view; the view owns the store through m_store.
  settings.runEditor = [this](CShelfStore& store, bool edit) { return RunEditorForBook(store, this, edit); };
  m_store = std::make_unique<CShelfStore>(settings);
  m_store->SetUpdateFlag(app->m_bUpdateFlag != 0);
}

// Destroyed here, while the members and this class's overrides still exist, so that WM_DESTROY can
// still reach OnDestroy.
CChildView::~CChildView() { Destroy(); }

WindowClassSpec CChildView::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"ShelfwrightView";
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  spec.cursor = LoadCursorW(nullptr, IDC_ARROW);
  return spec;
}

void CChildView::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle &= ~DWORD(WS_EX_CLIENTEDGE); }

bool CChildView::CreateView(HWND frame) {
  // The empty rectangle is only a start: OnCreate stretches the view over the frame's client area.
  return Create(frame, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, 0, RECT{0, 0, 0, 0},
                kManagerViewId);
}

bool CChildView::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_CREATE:
      // A result of -1 makes Windows abandon the creation of the window.
      if (!OnCreate()) m.result = -1;
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
    case WM_ERASEBKGND:
      // Reports the background as erased, so nothing is filled before Paint draws and the view
      // does not flicker.
      m.result = 1;
      return true;
    case WM_PAINT:
      Paint();
      return true;
    case WM_CTLCOLORLISTBOX:
      // Only the two lists get the solid brush; another list box keeps the hollow one, which
      // leaves what lies behind it.
      m.result = reinterpret_cast<LRESULT>(HWND(m.lParam) == m_lstBooks || HWND(m.lParam) == m_lstShelves
                                               ? m_pBkBrush
                                               : GetStockObject(NULL_BRUSH));
      return true;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      m.result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return true;
    case WM_DRAWITEM:
      // The lists draw themselves (reflected); the buttons are drawn here.
      if (DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam))) {
        m.result = TRUE;
        return true;
      }
      return false;
    case WM_KEYDOWN:
      return OnKeyDown(UINT(m.wParam));
    case WM_MOUSEWHEEL:
      OnMouseWheel(GET_WHEEL_DELTA_WPARAM(m.wParam));
      return true;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(m.wParam));
      return true;
    case WM_LBUTTONDOWN:
      OnLButtonDown(m.Point());
      return true;
    case WM_MOUSEMOVE:
      OnMouseMove(m.Point());
      return false;
    case WM_VIEW_STARTUP:
      OnStartup();
      return true;
    case WM_TIMER:
      if (m.wParam != kPreviewTimerId) return false;
      // Clients that stopped ticking leave the link's list.
      if (CAppSvr* server = TheAppServer()) server->ExpireClients();
      OnPreviewTimer();
      return true;
    case WM_APP_LINK_LOST:
      OnLinkLost();
      return true;
    case WM_BOOK_DRAG:
      m.result = OnBookDragMessage(m.wParam, m.lParam);
      return true;
    case WM_SHELF_DRAG:
      m.result = OnShelfDragMessage(m.wParam, m.lParam);
      return true;
  }
  return false;
}

bool CChildView::OnCreate() {
  HWND frame = FrameHwnd();
  RECT r;
  GetWindowRect(frame, &r);
  // The region leaves out its right and bottom edges, hence the extra pixel: a frame 800 wide
  // needs 801 to keep its last column.
  HRGN region = CreateRoundRectRgn(0, 0, r.right - r.left + 1, r.bottom - r.top + 1, 4, 4);
  // Once SetWindowRgn succeeds the system owns the region, so it is deleted only after a failure.
  if (region && !SetWindowRgn(frame, region, TRUE)) DeleteObject(region);
  RECT client;
  GetClientRect(frame, &client);
  MoveWindow(hwnd(), 0, 0, client.right, client.bottom, FALSE);
  DragAcceptFiles(hwnd(), TRUE);
  CreateControls();
  if (TheApp()->m_nMode == 1 || TheAppServer()) {
    m_pClientWatch = std::make_unique<CClientWatch>();
    if (!m_pClientWatch->Start()) m_pClientWatch.reset();
  }
  // Posted rather than called, so that start-up runs from the message loop after WM_CREATE has
  // returned.
  PostMessageW(hwnd(), WM_VIEW_STARTUP, 0, 0);
  return true;
}

void CChildView::OnLinkLost() {
  // Shown here, on the window's thread, so that nothing else waits for the
  // user to close it; once, however often the link reports it.
  if (m_bLinkLostShown) return;
  // Set before the box opens: its modal loop goes on dispatching messages, and a second report
  // would otherwise open another box.
  m_bLinkLostShown = true;
  ShowMessageBox(hwnd(), LoadResourceString(IDS_LINK_LOST), MB_ICONINFORMATION);
}

int CChildView::SelectedShelf() const {
  if (!m_lstShelves) return -1;
  // With nothing selected LB_GETCURSEL gives LB_ERR, which is -1, the same answer as for a missing
  // list.
  return int(SendMessageW(m_lstShelves, LB_GETCURSEL, 0, 0));
}

int CChildView::SelectedBook() const {
  if (!m_lstBooks) return -1;
  return int(SendMessageW(m_lstBooks, LB_GETCURSEL, 0, 0));
}

// Changes the list and the store together; the store is told even when the list window does not
// exist.
void CChildView::SetSelectedBook(int book) {
  if (m_lstBooks) SendMessageW(m_lstBooks, LB_SETCURSEL, WPARAM(book), 0);
  m_store->SelectBook(book);
}

void CChildView::PlaceHintWindows() {
  if (!m_lstShelves) return;
  const auto [W, H, A, d] = MetricsOf(hwnd());
  POINT origin = {0, 0};
  ClientToScreen(hwnd(), &origin);
  auto centre = [&](CHelpWnd& hint, RECT area) {
    if (!hint.hwnd()) return;
    // Centres the 150 by 80 hint in the area, then shifts it to screen coordinates. An area from
    // 26 to 226 across gives (26 + 226 - 150) / 2 = 51, plus the view's left edge on the screen.
    const int x = (area.left + area.right - 150) / 2 + origin.x, y = (area.top + area.bottom - 80) / 2 + origin.y;
    SetWindowPos(hint.hwnd(), nullptr, x, y, 150, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const bool shelf = !m_store->shelves().empty() && SelectedShelf() >= 0;
  if (shelf && m_store->books().empty()) centre(m_wndEmptyShelfHint, {A + 38, 63, W - 26, H - 50 + d});
  if (m_store->shelves().empty()) centre(m_wndNoShelfHint, {26, 63, A + 26, H - 50 + d});
}

void CChildView::OnDestroy() {
  if (m_pClientWatch) m_pClientWatch->Stop();
  m_pClientWatch.reset();
  StopHoverPreview();
  DetachLists();
  m_store->ClearBooks();
  // Saving has to come before ClearShelves, which would leave no shelves to write.
  m_store->SaveShelves();
  m_store->ClearShelves();
  for (CHelpWnd* w : {&m_wndEmptyShelfHint, &m_wndNoShelfHint, &m_wndPreview})
    if (w->hwnd()) w->Destroy();
  for (HWND button : m_buttons) DestroyWindow(button);
  m_buttons.clear();
  m_wndShelfList.Destroy();
  m_wndBookList.Destroy();
  // From here SelectedShelf and SelectedBook answer -1 instead of sending to destroyed windows.
  m_lstShelves = m_lstBooks = nullptr;
  if (m_font) DeleteObject(m_font);
  m_font = nullptr;
  // The brush goes after the lists, since WM_CTLCOLORLISTBOX hands it to them as long as they
  // paint.
  if (m_pBkBrush) DeleteObject(m_pBkBrush);
  m_pBkBrush = nullptr;
}
