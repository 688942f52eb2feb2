/*
 * Runs the manager's main window: places it, fades the banner, then passes input, commands and
 * files on to the view that fills it. LoadFrame creates the window, and during that call WM_CREATE
 * has OnCreate place the frame, post the banner message and build the view. The frame is created
 * hidden, and SplashFadeOut shows it once the posted message is handled. A handed-over file
 * arrives as an atom and goes through OnOpenFileMessage to ImportHandedOverFile. m_pView is null
 * before OnCreate and after OnDestroy, so handlers test it first.
 */
#include "manager/shell/main_frame.h"

#include <algorithm>

#include "foundation/drawing.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "manager/shell/child_view.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/shell/shell_art.h"

RECT MainFrameRect(const RECT& stored, const RECT& workArea, bool dataBeside) {
  RECT r = stored, overlap;
  const bool usable = !dataBeside && !IsRectEmpty(&stored) && IntersectRect(&overlap, &stored, &workArea) &&
                      stored.right - stored.left >= kMinFrameWidth && stored.bottom - stored.top >= kMinFrameHeight;
  if (!usable) {
    // In a work area of 1920 x 1040 at the origin the height is held to 768, which gives left 448
    // and top 136. In one 800 wide, left comes out as -112 and is shifted to 0 below.
    const int h = std::clamp(int(workArea.bottom - workArea.top), 480, 768);
    const int w = 1024;
    r.left = workArea.left + (workArea.right - workArea.left - w) / 2;
    r.top = workArea.top + (workArea.bottom - workArea.top - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
  }
  if (r.left < 0) OffsetRect(&r, -r.left, 0);
  if (r.top < 0) OffsetRect(&r, 0, -r.top);
  return r;
}

CMainFrame::CMainFrame() {
  if (CShelfwrightApp* app = TheApp()) app->m_bBannerShowing = 1;
}

CMainFrame::~CMainFrame() {
  // Destroying the window here, not in the base destructor, lets WM_DESTROY still reach this
  // class's OnMessage. The icons go afterwards because the window refers to them.
  Destroy();
  if (m_hBigIcon) DestroyIcon(m_hBigIcon);
  if (m_hSmallIcon) DestroyIcon(m_hSmallIcon);
}

bool CMainFrame::LoadFrame(const std::wstring& title) {
  constexpr DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
  if (!Create(nullptr, title, style, 0, RECT{0, 0, 0, 0})) return false;
  m_hBigIcon = MakeShelfIcon(GetSystemMetrics(SM_CXICON));
  m_hSmallIcon = MakeShelfIcon(GetSystemMetrics(SM_CXSMICON));
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hBigIcon));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  return true;
}

WindowClassSpec CMainFrame::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"ShelfwrightFrame";
  spec.cursor = LoadCursorW(nullptr, IDC_ARROW);
  spec.background = nullptr;
  return spec;
}

void CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle &= ~DWORD(WS_EX_CLIENTEDGE); }

bool CMainFrame::OnMessage(Msg& m) {
  CShelfwrightApp* app = TheApp();
  switch (m.id) {
    case WM_CREATE:
      if (!OnCreate()) m.result = -1;
      return true;
    case WM_MANAGER_BANNER:
      SplashFadeOut();
      return true;
    case WM_MANAGER_OPEN_FILE:
      OnOpenFileMessage(ATOM(m.wParam));
      m.result = 0;
      return true;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(m.lParam)->ptMinTrackSize = {kMinFrameWidth, kMinFrameHeight};
      return true;
    case WM_SIZE:
      m.result = Default(m);
      OnSize(UINT(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam));
      return true;
    case WM_MOVE:
      m.result = Default(m);
      if (!IsIconic(hwnd()) && m_pView && m_pView->hwnd()) m_pView->UpdateControls();
      return true;
    case WM_CLOSE:
      // Taken while the window still exists; OnCreate reads m_rcWindow back through MainFrameRect.
      if (app) GetWindowRect(hwnd(), &app->m_rcWindow);
      return false;  // the default handling destroys the frame
    case WM_SETFOCUS:
      if (m_pView && m_pView->hwnd()) SetFocus(m_pView->hwnd());
      return true;
    case WM_ACTIVATE:
      // Another window in front: a pick of a partner would keep the cursor
      // over the book list, out of that window's reach.
      if (LOWORD(m.wParam) == WA_INACTIVE && m_pView && m_pView->hwnd()) m_pView->EndPartnerPick();
      return false;
    case WM_ACTIVATEAPP:
      m.result = Default(m);
      if (app) app->m_bAppActive = int(m.wParam);
      if (m_pView && m_pView->hwnd()) m_pView->Invalidate(false);
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
  }
  return false;
}

bool CMainFrame::OnCreate() {
  CShelfwrightApp* app = TheApp();
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT r = MainFrameRect(app->m_rcWindow, work, app->m_bDataBeside != 0);
  // The WM_SIZE and WM_MOVE this raises find no view yet, so their handlers leave the layout
  // alone.
  MoveWindow(hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  // Posted, not sent: the fade takes about three seconds and must not start inside window
  // creation.
  PostMessageW(hwnd(), WM_MANAGER_BANNER, 0, 0);
  m_pView = std::make_unique<CChildView>();
  if (!m_pView->CreateView(hwnd())) {
    m_pView.reset();
    return false;
  }
  return true;
}

void CMainFrame::SplashFadeOut() {
  CShelfwrightApp* app = TheApp();
  HWND banner = app->m_wndBanner.hwnd();
  if (banner) {
    RedrawWindow(banner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // 21 steps of 50 ms fade the banner in, in about a second.
    for (int percent = 0; percent <= 100; percent += 5) {
      SetWindowAlpha(banner, percent);
      FlushPaintMessages();
      Sleep(50);
    }
    FlushPaintMessages();
    Sleep(1500);
    FlushPaintMessages();
    for (int i = 0; i <= 20; ++i) {
      // Runs from 100 down to 50 percent, adding 0.5 to round: step 1 gives 97.5 and so 98. The
      // banner is destroyed at half strength.
      SetWindowAlpha(banner, int(100 - 2.5 * i + 0.5));
      FlushPaintMessages();
      Sleep(25);
    }
    app->m_wndBanner.Destroy();
  }
  app->m_bBannerShowing = 0;
  DWORD classStyle = DWORD(GetClassLongPtrW(hwnd(), GCL_STYLE));
  if (!(classStyle & CS_DROPSHADOW)) SetClassLongPtrW(hwnd(), GCL_STYLE, LONG_PTR(classStyle | CS_DROPSHADOW));
  ShowWindow(hwnd(), SW_SHOW);
  UpdateWindow(hwnd());
}

void CMainFrame::OnOpenFileMessage(ATOM atom) {
  wchar_t name[257] = {};
  UINT n = GlobalGetAtomNameW(atom, name, 257);
  // The atom is given back whether or not its name could be read, so it does not stay in the
  // global table.
  GlobalDeleteAtom(atom);
  if (n == 0) return;
  wchar_t longPath[MAX_PATH] = {};
  DWORD m = GetLongPathNameW(name, longPath, MAX_PATH);
  // Zero means the path could not be resolved, for instance because the file is gone; MAX_PATH or
  // more means the buffer was too small.
  if (m == 0 || m >= MAX_PATH) return;
  ImportHandedOverFile(longPath);
}

void CMainFrame::ImportHandedOverFile(const std::wstring& path) {
  if (!m_pView || !m_pView->hwnd()) return;
  if (m_pView->IsBookshelfFile(path)) {
    m_pView->ImportShelfFile(path);
    return;
  }
  m_pView->ImportIfBookFile(path);
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
  if (!m_pView || !m_pView->hwnd()) return;
  if (type == SIZE_MINIMIZED) {
    m_pView->UpdateControls();
    return;
  }
  // The region leaves out its right and bottom edges, hence the extra pixel.
  HRGN region = CreateRoundRectRgn(0, 0, cx + 1, cy + 1, 4, 4);
  // On success the system owns the region, so it is deleted only when setting it fails.
  if (region && !SetWindowRgn(hwnd(), region, TRUE)) DeleteObject(region);
  MoveWindow(m_pView->hwnd(), 0, 0, cx, cy, TRUE);
  m_pView->LayoutControls();
}

void CMainFrame::OnDestroy() {
  if (m_pView) {
    m_pView->Destroy();
    m_pView.reset();
  }
}

bool CMainFrame::RouteCommand(UINT id, UINT code, HWND control) {
  if (m_pView && m_pView->hwnd() && m_pView->RouteCommand(id, code, control)) return true;
  return OnCommand(id, code, control);
}

bool CMainFrame::PreTranslateMessage(MSG& msg) {
  if (!m_pView || !m_pView->hwnd()) return false;
  // Messages already meant for the view take their normal way; the rest are sent to it and
  // reported as handled.
  if ((msg.message == WM_KEYDOWN || msg.message == WM_MOUSEWHEEL) && msg.hwnd != m_pView->hwnd()) {
    // Only the frame's own windows: a message box or dialog keeps its keys.
    if (msg.hwnd != hwnd() && !IsChild(hwnd(), msg.hwnd)) return false;
    SendMessageW(m_pView->hwnd(), msg.message, msg.wParam, msg.lParam);
    return true;
  }
  return false;
}
