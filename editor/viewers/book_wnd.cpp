// The book window: creation and messages, its geometry (the spread's place,
// the page stacks, the window's region, the navigation bar's place) and the
// music. Painting, turning, rendering ahead and input: book_wnd_*.cpp.
#include "editor/viewers/book_wnd.h"

#include <commctrl.h>

#include "editor/viewers/flip_wnd.h"
#include "editor/viewers/navigation_bar.h"
#include "editor/viewers/page_wnd.h"
#include "editor/viewers/paint_scope.h"
#include "foundation/img.h"

using namespace bookview;

namespace {

CBookWnd* g_bookWnd = nullptr;
bool g_slideshow = false;

constexpr UINT kFirstPaneId = 0xE900;

RECT ToRect(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

CBookWnd::CBookWnd() : m_pPageWnd(new CPageWnd(this)), m_pControl(new CControl(this)), m_pFlipWnd(new CFlipWnd) {
  if (!g_bookWnd) g_bookWnd = this;
  m_cfObjects = RegisterClipboardFormatW(L"Q7CBDATA");
}

CBookWnd::~CBookWnd() {
  Destroy();
  delete m_pFlipWnd;
  m_pFlipWnd = nullptr;  // the animation's clean-up asks for it
  delete m_pControl;
  delete m_pPageWnd;
  delete m_pFlipAnim;
  if (m_hRgn) DeleteObject(m_hRgn);
  if (g_bookWnd == this) g_bookWnd = nullptr;
}


CBookWnd* TheBookWnd() { return g_bookWnd; }
void SetTheBookWnd(CBookWnd* book) { g_bookWnd = book; }
void CBookWnd::SetSlideshowMode(bool on) { g_slideshow = on; }
bool CBookWnd::IsSlideshowMode() { return g_slideshow; }

WindowClassSpec CBookWnd::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwBookWnd";
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  spec.cursor = nullptr;  // WM_SETCURSOR picks it by position
  return spec;
}

void CBookWnd::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle &= ~WS_EX_CLIENTEDGE; }

bool CBookWnd::CreateIn(HWND parent, UINT id) {
  return Create(parent, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, RECT{0, 0, 0, 0}, id);
}

bool CBookWnd::OnCreate() {
  PrimeImageCodecs();
  if (!m_pPageWnd->Create(hwnd(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, RECT{0, 0, 0, 0}, kFirstPaneId))
    return false;
  m_hToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                               0, 0, hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!m_hToolTip) return false;
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = hwnd();
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd());
  tool.lpszText = const_cast<wchar_t*>(L"BookWnd");
  SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  RECT margin = {2, 2, 2, 2};
  SendMessageW(m_hToolTip, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
  SendMessageW(m_hToolTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 3000);
  SendMessageW(m_hToolTip, TTM_SETDELAYTIME, TTDT_INITIAL, 50);
  SendMessageW(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, 300);
  m_strTip = L"BookWnd";
  // Without the page-turn window pages turn without animation.
  m_pFlipWnd->CreateHidden();
  if (!g_slideshow) m_pControl->CreateBar(hwnd(), IsViewerMode());
  return true;
}

void CBookWnd::OnDestroy() {
  StopRenderAhead();
  if (m_hToolTip) DestroyWindow(m_hToolTip);
  m_hToolTip = nullptr;
  // A turn running in a loop below sees the window gone and ends.
  m_pFlipWnd->Destroy();
  m_pControl->Destroy();
  m_pPageWnd->Destroy();
  StopBgm();
}

bool CBookWnd::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_CREATE:
      if (!OnCreate()) m.result = -1;
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
    case WM_PAINT: {
      PaintScope paint(hwnd());
      Redraw(paint.dc);
      return true;
    }
    case WM_SETCURSOR:
      if (LOWORD(m.lParam) != HTCLIENT) return false;
      {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd(), &p);
        SetCursor(CursorAt(p));
      }
      m.result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      if (g_slideshow) return false;
      RelayToToolTip(m.id, m.wParam, m.Point());
      OnMouseMove(m.Point());
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // quick clicks turn page after page
      if (g_slideshow) return false;
      RelayToToolTip(m.id, m.wParam, m.Point());
      return OnLButtonDown(UINT(m.wParam), m.Point());
    case WM_RBUTTONDOWN:
      if (g_slideshow) return false;
      OnRButtonDown(m.Point());
      return false;
    case WM_LBUTTONUP:
      if (g_slideshow) return false;
      RelayToToolTip(m.id, m.wParam, m.Point());
      return false;
    case WM_MOUSEWHEEL:
      return OnMouseWheel(m.wParam, m.lParam);
    case WM_KEYDOWN:
      return OnKeyDown(UINT(m.wParam));
    case WM_GETDLGCODE:
      m.result = DLGC_WANTARROWS;
      return true;
    case WM_BOOK_GRAPH_EVENT:
      OnGraphEvent();
      return true;
    case WM_BOOK_REFRESH:
      Refresh(TRUE);
      return true;
    case WM_BOOK_CLOSE_MEDIA:
      m_pPageWnd->DestroyControls();
      return true;
    case WM_BOOK_GO_TO:
      GoToSpread(int(m.wParam), FALSE);
      return true;
    case WM_BOOK_PLACE_BAR:
      OnPlaceControl();
      return true;
    case WM_TIMER:
      if (m.wParam != kRenderAheadTimer) return false;
      OnRenderAheadTimer();
      return true;
  }
  return false;
}

// Geometry.

Layout CBookWnd::GetLayout() const {
  Layout l;
  if (hwnd()) {
    RECT client;
    GetClientRect(hwnd(), &client);
    l.clientWidth = client.right;
    l.clientHeight = client.bottom;
  }
  // A page size of 0 in a damaged profile reads as the default size.
  l.pageWidth = m_profile.PageWidthForUse();
  l.pageHeight = m_profile.PageHeightForUse();
  l.edge = l.clientHeight > 20 ? GetEdgeWidth(l.clientHeight - 20) : 0;
  l.spreads = GetSpreadCount();
  l.rightToLeft = m_profile.RightToLeft();
  return l;
}

BookPosition CBookWnd::GetPosition() const {
  return {GetSpreadCount(), m_bFrontCover != 0, m_bBackCover != 0, m_nCurSpread, m_profile.RightToLeft()};
}

void CBookWnd::SetPosition(const BookPosition& p) {
  m_bFrontCover = p.frontCover ? 1 : 0;
  m_bBackCover = p.backCover ? 1 : 0;
  m_nCurSpread = p.current;
}

RECT CBookWnd::PageRect() const { return ToRect(bookview::SpreadRect(GetLayout(), GetPosition().Shown())); }
RECT CBookWnd::VisiblePageRect() const { return ToRect(bookview::VisibleRect(GetLayout(), GetPosition())); }

void CBookWnd::FitToParent() {
  if (!hwnd()) return;
  RECT client;
  GetClientRect(GetParent(hwnd()), &client);
  Fit fit = FitBookWindow(client.right, client.bottom, m_profile.PageWidthForUse(), m_profile.PageHeightForUse(),
                          IsViewerMode(), g_slideshow, m_nViewMode == 0);
  if (!fit.ok) return;
  MoveWindow(hwnd(), fit.window.left, fit.window.top, fit.window.right - fit.window.left,
             fit.window.bottom - fit.window.top, TRUE);
  m_dZoom = fit.zoom;
}

StackCounts CBookWnd::CurrentStackCounts() const {
  bool animated = m_pFlipAnim != nullptr;
  int carried = animated ? m_pFlipAnim->GetCount() : 0;
  bool forward = animated && m_pFlipAnim->GetDirection() > 0;
  return ComputeStackCounts(GetPosition(), animated, m_nTurnState, carried, forward);
}

void CBookWnd::UpdateStackCounts() {
  StackCounts c = CurrentStackCounts();
  m_nLeftStack = c.left;
  m_nRightStack = c.right;
  m_nPagesInFlight = c.inFlight;
}

void CBookWnd::UpdateWindowRgn(HRGN add) {
  UpdateStackCounts();
  Layout l = GetLayout();
  if (!hwnd() || !CanDraw(l)) {
    if (add) DeleteObject(add);
    return;
  }
  BookPosition p = GetPosition();
  HRGN region;
  if (add) {
    // The turn's shape already holds the book where it lies; the rest of the
    // spread is left to what lies behind, as the page viewer paints nothing
    // while pages turn (a closed book covers only its cover's half).
    region = add;
  } else {
    RECT visible = VisiblePageRect();
    region = CreateRectRgnIndirect(&visible);
  }
  // A few hundred rectangles at most (D <= 40 columns a side).
  std::vector<RECT> rects;
  for (const StackPiece& piece : StackPieces(l, p, {m_nLeftStack, m_nRightStack, m_nPagesInFlight}, m_nShadow))
    rects.push_back(ToRect(piece.rect));
  for (const RECT& r : rects) {
    HRGN piece = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, piece, RGN_OR);
    DeleteObject(piece);
  }
  // The book window keeps its region: the frame (viewer mode) and the system
  // (edit mode) get copies.
  if (m_hRgn) DeleteObject(m_hRgn);
  m_hRgn = region;
  if (IsViewerMode()) {
    SendMessageW(GetParent(hwnd()), WM_APPLY_BOOK_REGION, 0, reinterpret_cast<LPARAM>(region));
    return;
  }
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  if (copy && CombineRgn(copy, region, nullptr, RGN_COPY) != ERROR && SetWindowRgn(hwnd(), copy, TRUE)) return;
  if (copy) DeleteObject(copy);
}

void CBookWnd::OnPlaceControl() {
  HWND bar = m_pControl->hwnd();
  if (!bar || !hwnd()) return;
  RECT book;
  GetWindowRect(hwnd(), &book);
  int x = (book.left + book.right) / 2 - 200;
  int y = book.bottom;
  RECT work;
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && y + 20 > work.bottom) y = work.bottom - 20;
  MoveWindow(bar, x, y, 400, 20, TRUE);
}

// Music.

int CBookWnd::PlayBgm() {
  std::wstring path;
  GetBgmPath(path);
  if (!m_music.Play(hwnd(), path)) return 0;
  ++m_nMusicStarts;
  return 1;
}

void CBookWnd::StopBgm() { m_music.Stop(); }

void CBookWnd::OnGraphEvent() {
  // Every event is freed before the graph is rebuilt; a restart that fails
  // (the file is gone) leaves the music stopped.
  if (m_music.TakeEvents()) PlayBgm();
}
