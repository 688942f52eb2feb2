/*
 * Runs the top-level window in two modes. In edit mode the main view is made while the frame
 * handles WM_CREATE; in viewer mode a timer started there makes the book window later. Keys and
 * mouse messages pass through PreTranslateMessage, which handles them, sends them to the view or
 * book window, or lets them go on. Closing goes from OnClose, which can refuse or put it off, to
 * OnDestroy, which releases the windows and images. The book object belongs to the application, so
 * it is fetched through TheBookWnd and tested for null.
 */
#include "editor/shell/main_frame.h"

#include <windowsx.h>

#include "editor/shell/pagewright_app.h"
#include "editor/shell/tn_creator.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/step_times.h"
#include "resources/editor_ids.h"

namespace {

// The upper bound is WM_XBUTTONDBLCLK, so the horizontal wheel message just above it does not
// count as mouse input here.
bool IsMouseMessage(UINT id) { return id >= WM_MOUSEFIRST && id <= 0x020D; }

}  // namespace

RECT EditFrameRect(const RECT& stored, const RECT& workArea) {
  if (!IsRectEmpty(&stored)) return stored;
  const int w = 1024, h = 768;
  // In a work area of 1920 x 1040 at the origin this gives left 448 and top 136. The default size
  // is not shrunk, so a smaller work area gives a start outside its edge.
  const int left = workArea.left + (workArea.right - workArea.left - w) / 2;
  const int top = workArea.top + (workArea.bottom - workArea.top - h) / 2;
  return {left, top, left + w, top + h};
}

RECT ViewerFrameRect(int pageWidth, int pageHeight, const RECT& workArea) {
  const int workWidth = workArea.right - workArea.left, workHeight = workArea.bottom - workArea.top;
  // 64-bit steps: page sizes come from the book file.
  long long w = 2LL * pageWidth + 40, h = pageHeight + 20LL;
  // Each step computes the dependent side before overwriting the one it divides by. A 1000 x 1400
  // page wants 2040 x 1420; in a 1920 x 1040 work area the width step gives 1920 x 1336, then the
  // height step 1494 x 1040, placed 213 from the left.
  if (workWidth < w) {
    h = workWidth * h / w;
    w = workWidth;
  }
  if (workHeight < h && h > 0) {
    w = w * workHeight / h;
    h = workHeight;
  }
  const int left = workArea.left + int((workWidth - w) / 2), top = workArea.top + int((workHeight - h) / 2);
  return {left, top, left + int(w), top + int(h)};
}

bool CMainFrame::LoadFrame(const std::wstring& title) {
  constexpr DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
  // The empty rectangle is a placeholder: OnCreate sizes the frame in edit mode, OnViewerStart in
  // viewer mode.
  if (!Create(nullptr, title, style, 0, RECT{0, 0, 0, 0})) return false;
  HINSTANCE module = GetModuleHandleW(nullptr);
  auto icon = [&](int size) {
    // LR_SHARED leaves the icons to the system, so nothing here destroys them.
    return reinterpret_cast<LPARAM>(
        LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, LR_SHARED));
  };
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, icon(GetSystemMetrics(SM_CXICON)));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, icon(GetSystemMetrics(SM_CXSMICON)));
  PrimeImageCodecs();
  return true;
}

WindowClassSpec CMainFrame::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"PagewrightFrame";
  spec.cursor = nullptr;
  spec.background = nullptr;
  spec.icon = nullptr;
  return spec;
}

void CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle &= ~DWORD(WS_EX_CLIENTEDGE); }

// True means the message is done, with m.result as its answer; false passes it on to the default
// handling, which OnClose needs for the window to be destroyed.
bool CMainFrame::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_CREATE:
      // A result of -1 from WM_CREATE makes the window creation fail, and LoadFrame then reports
      // false.
      if (!OnCreate()) m.result = -1;
      return true;
    case WM_SETFOCUS: {
      CBookWnd* book = TheBookWnd();
      if (!TheApp()->IsViewerMode() && m_wndView.hwnd()) SetFocus(m_wndView.hwnd());
      else if (TheApp()->IsViewerMode() && book && book->hwnd()) SetFocus(book->hwnd());
      return true;
    }
    case WM_GETMINMAXINFO:
      // The viewer frame follows the page size and may be smaller than the edit mode minimum.
      if (TheApp()->IsViewerMode()) return false;
      reinterpret_cast<MINMAXINFO*>(m.lParam)->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
      return true;
    case WM_MOVE:
      // The main view's drop hint is a popup: it follows the frame.
      if (!IsIconic(hwnd()) && !TheApp()->IsViewerMode() && m_wndView.hwnd()) m_wndView.PlaceHelpWnd();
      return true;
    case WM_SIZE:
      OnSize(UINT(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam));
      return true;
    case WM_APPLY_BOOK_REGION:
      ApplyBookRegion(reinterpret_cast<HRGN>(m.lParam));
      return true;
    case WM_CLOSE:
      return OnClose();
    case WM_TIMER:
      // OnViewerStart zeroes m_nTimer, so a tick still in the queue after that no longer matches.
      if (m.wParam == m_nTimer && m_nTimer) {
        OnViewerStart();
        return true;
      }
      return false;
    case WM_ACTIVATEAPP:
      // The default handling runs first and its result is kept, since returning true keeps it from
      // running again.
      m.result = Default(m);
      TheApp()->m_bActive = int(m.wParam);
      if (m_wndView.hwnd()) m_wndView.Invalidate(true);
      return true;
    // A wParam of zero means the session is not ending after all, and nothing is saved.
    case WM_ENDSESSION:
      // The session ends without destroying the windows: the book is saved now.
      if (m.wParam && m_wndView.hwnd()) m_wndView.SaveBook();
      m.result = 0;
      return true;
    case WM_DESTROY:
      // The system sends WM_DESTROY to a parent before its children are destroyed, so the view and
      // book window can still be taken down in a chosen order.
      OnDestroy();
      return false;
  }
  return false;
}

bool CMainFrame::OnCreate() {
  DWORD classStyle = DWORD(GetClassLongPtrW(hwnd(), GCL_STYLE));
  // The shadow is a style of the window class, not of one window, so it is added to the class and
  // left alone when already there.
  if (!(classStyle & CS_DROPSHADOW)) SetClassLongPtrW(hwnd(), GCL_STYLE, LONG_PTR(classStyle | CS_DROPSHADOW));
  if (TheApp()->IsViewerMode()) {
    // The book window is made once the frame is up.
    if (StartTimer(kViewerStartTimer, 0)) m_nTimer = kViewerStartTimer;
    return true;
  }
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // m_rcWindow must be filled by now: InitInstance calls LoadSettings before it makes the frame.
  RECT r = EditFrameRect(TheApp()->m_rcWindow, work);
  MoveWindow(hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  if (!m_wndView.CreateView(hwnd())) return false;
  RECT client;
  GetClientRect(hwnd(), &client);
  // The MoveWindow above came before the view existed, so the layout is done by hand once here.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  return true;
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  if (type != SIZE_RESTORED) return;
  if (!TheApp()->IsViewerMode()) {
    HRGN region = CreateRoundRectRgn(0, 0, cx + 1, cy + 1, 4, 4);
    // After a successful SetWindowRgn the system owns the region; it may be deleted here only when
    // the call failed.
    if (region && !SetWindowRgn(hwnd(), region, TRUE)) DeleteObject(region);
    if (m_wndView.hwnd()) {
      MoveWindow(m_wndView.hwnd(), 0, 0, cx, cy, TRUE);
      m_wndView.LayoutControls();
    }
    return;
  }
  CBookWnd* book = TheBookWnd();
  if (book && book->hwnd()) {
    book->FitToParent();
    book->Refresh(TRUE);
  }
}

void CMainFrame::ApplyBookRegion(HRGN region) {
  CBookWnd* book = TheBookWnd();
  if (!region || !book || !book->hwnd()) return;
  // The frame owns the region it sets; the book window keeps its own.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  if (!copy) return;
  if (CombineRgn(copy, region, nullptr, RGN_COPY) == ERROR) {
    DeleteObject(copy);
    return;
  }
  RECT frame, inner;
  GetWindowRect(hwnd(), &frame);
  GetWindowRect(book->hwnd(), &inner);
  // The region is relative to the book window, while a window region counts from the frame's
  // corner. With the frame at (100, 200) and the book at (110, 220), it moves by (10, 20).
  OffsetRgn(copy, inner.left - frame.left, inner.top - frame.top);
  if (!SetWindowRgn(hwnd(), copy, TRUE)) DeleteObject(copy);
}

void CMainFrame::OnViewerStart() {
  // Stopped before anything else, so that a further tick cannot create the book window a second
  // time.
  StopTimer(m_nTimer);
  m_nTimer = 0;
  CBookWnd* book = TheBookWnd();
  if (!book || !book->Create(hwnd(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, RECT{0, 0, 0, 0}, 0)) {
    // Destroying the frame directly bypasses OnClose: no position is recorded and BeginClosing is
    // not called.
    DestroyWindow(hwnd());
    return;
  }
  // A start of -2 means the front cover and -1 the back cover; other values are clamped. With 10
  // spreads, -1 and 12 both give spread 9, and -5 gives 0.
  const int start = TheApp()->m_nStartSpread, spreads = book->GetSpreadCount();
  book->m_bFrontCover = start == -2;
  book->m_bBackCover = start == -1;
  if (start == -2) book->m_nCurSpread = 0;
  else if (start == -1) book->m_nCurSpread = spreads > 0 ? spreads - 1 : 0;
  else book->m_nCurSpread = start >= spreads ? spreads - 1 : start < 0 ? 0 : start;
  // A book without spreads turns a start of 0 or more into -1 above; this brings it back to 0.
  if (book->m_nCurSpread < 0) book->m_nCurSpread = 0;

  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT r = ViewerFrameRect(book->m_profile.PageWidthForUse(), book->m_profile.PageHeightForUse(), work);
  // The book window must exist before this move: the resulting WM_SIZE reaches OnSize, which fits
  // the book to the frame.
  MoveWindow(hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  SetForegroundWindow(book->hwnd());
  BringWindowToTop(book->hwnd());
  SetActiveWindow(book->hwnd());
}

bool CMainFrame::OnClose() {
  NoteStep("close");
  CPagewrightApp* app = TheApp();
  // While an import runs, the close is handed to the view and this message is swallowed, so the
  // frame stays up.
  if (m_wndView.hwnd() && m_wndView.IsImporting()) {
    m_wndView.CloseAfterImport();
    return true;
  }
  if (!app->IsViewerMode() && !app->HasOwnFolder()) {
    int answer = ShowMessageBox(hwnd(), LoadStringPair(IDS_ASK_EXIT_JA, IDS_ASK_EXIT_EN), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return true;
  }
  if (app->HasOwnFolder()) {
    // The rectangle must be read while the window still exists. SaveSettings writes it later, and
    // the exit code carries its corner to the caller. Without an own folder, m_rcWindow is left as
    // it was.
    GetWindowRect(hwnd(), &app->m_rcWindow);
    app->m_nExitCode = PackWindowPosition(app->m_rcWindow.left, app->m_rcWindow.top);
  }
  // Comes before the frame is destroyed, so the thumbnail workers are already asked to stop while
  // the view is taken down.
  app->BeginClosing();
  return false;  // the default handling destroys the frame
}

void CMainFrame::OnDestroy() {
  if (m_nTimer) StopTimer(m_nTimer);
  m_nTimer = 0;
  m_wndView.Destroy();
  NoteStep("view destroyed");
  CBookWnd* book = TheBookWnd();
  if (book) {
    if (TheApp()->IsViewerMode()) book->Destroy();
    // Only the images go here; the book object itself lives until ExitInstance releases it.
    book->RemoveAllImages(FALSE);
  }
  NoteStep("images released");
  TheApp()->ClosingStep(CPagewrightApp::kWindowsGone);
}

// The window of the current mode is offered the command first, and the frame's own OnCommand gets
// what it declines.
bool CMainFrame::RouteCommand(UINT id, UINT code, HWND control) {
  CBookWnd* book = TheBookWnd();
  if (TheApp()->IsViewerMode()) {
    if (book && book->hwnd() && book->RouteCommand(id, code, control)) return true;
  } else if (m_wndView.hwnd() && m_wndView.RouteCommand(id, code, control)) {
    return true;
  }
  return OnCommand(id, code, control);
}

bool CMainFrame::IsOwnWindow(HWND h) const {
  if (!h) return false;
  if (h == hwnd() || IsChild(hwnd(), h)) return true;
  CBookWnd* book = TheBookWnd();
  // Accepts popups owned directly by the book window. A control inside such a popup has no owner
  // of its own and is not matched.
  return book && book->hwnd() && GetWindow(h, GW_OWNER) == book->hwnd();
}

bool CMainFrame::PreTranslateMessage(MSG& msg) {
  CPagewrightApp* app = TheApp();
  const bool key = msg.message == WM_KEYDOWN, mouse = IsMouseMessage(msg.message);
  if (!key && !mouse) return false;
  // Every key and mouse message counts as input for the thumbnail workers,
  // but a move where the pointer already was: the system sends one when a
  // window is shown or moved under a pointer at rest (the book window as a
  // book opens), and the workers would wait for nothing.
  if (m_lastPointer.x == LONG_MIN) GetCursorPos(&m_lastPointer);
  const bool still = msg.message == WM_MOUSEMOVE && msg.pt.x == m_lastPointer.x && msg.pt.y == m_lastPointer.y;
  // Updated on moves alone, so a click or key leaves the remembered place as it is.
  if (msg.message == WM_MOUSEMOVE) m_lastPointer = msg.pt;
  if (!still) {
    app->m_dwLastInputTick = GetTickCount();
    if (CTnCreator* creator = app->ThumbnailCreator(); creator && !app->m_bThumbnailBrowserOpen) creator->Pause();
  }
  CBookWnd* book = TheBookWnd();
  if (key) {
    if (msg.wParam == VK_ESCAPE) {
      // Posted, not sent, so OnClose and its question run from the message loop after this call
      // has returned.
      PostMessageW(hwnd(), WM_CLOSE, 0, 0);
      return true;
    }
    if (msg.wParam == VK_F1) {
      m_wndView.OnManual();
      return true;
    }
    if (app->IsViewerMode() && book && book->hwnd()) {
      // In viewer mode the book gets the keys whichever window has the focus.
      SendMessageW(book->hwnd(), msg.message, msg.wParam, msg.lParam);
      return true;
    }
    // Keys of the photo list are the view's (Enter, Up, Down, Delete).
    if (!app->IsViewerMode() && m_wndView.hwnd() && GetFocus() && GetFocus() == m_wndView.List()) {
      SendMessageW(m_wndView.hwnd(), msg.message, msg.wParam, msg.lParam);
      return true;
    }
    return false;
  }
  bool eaten = RouteMouse(msg);
  // The drop hint shows exactly while the book has no photos.
  if (eaten && !app->IsViewerMode() && m_wndView.hwnd()) m_wndView.UpdateHelpWnd();
  return eaten;
}

// The book window comes first, if the pointer is over it and not on its navigation bar, and no
// window has the mouse captured. Over a control only a right button press goes to the book. A
// wheel message the book does not get falls to the main view.
bool CMainFrame::RouteMouse(MSG& msg) {
  CBookWnd* book = TheBookWnd();
  // Only input aimed at our own windows may reach the book window: a dialog
  // or menu lying over the book keeps its clicks.
  bool toBook = book && book->hwnd() && IsOwnWindow(msg.hwnd) && book->IsMouseOver() &&
                !(book->IsOverControl() && msg.message != WM_RBUTTONDOWN) && !book->IsOverNavBar() &&
                !GetCapture() && !book->m_bModalOpen;
  if (toBook) {
    // Wheel messages carry screen coordinates and pass unchanged; the others are converted. A
    // click at (30, 40) in a child placed at (200, 100) in the book arrives as (230, 140).
    LPARAM lParam = msg.lParam;
    if (msg.message != WM_MOUSEWHEEL && msg.hwnd != book->hwnd()) {
      // Client coordinates of the window the message was aimed at.
      POINT pt = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      MapWindowPoints(msg.hwnd, book->hwnd(), &pt, 1);
      lParam = MAKELPARAM(pt.x, pt.y);
    }
    SendMessageW(book->hwnd(), msg.message, msg.wParam, lParam);
    return true;
  }
  if (msg.message == WM_MOUSEWHEEL && m_wndView.hwnd() && IsOwnWindow(msg.hwnd)) {
    SendMessageW(m_wndView.hwnd(), msg.message, msg.wParam, msg.lParam);
    return true;
  }
  return false;
}
