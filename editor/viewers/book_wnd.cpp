#include "editor/viewers/book_wnd.h"

#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor/viewers/flip_wnd.h"
#include "editor/viewers/navigation_bar.h"
#include "editor/viewers/page_wnd.h"
#include "editor/viewers/paint_scope.h"
#include "editor/viewers/portable/flip_turn.h"
#include "editor/viewers/portable/link_address.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/portable/geometry.h"
#include "foundation/wide_text.h"
#include "framework/callback_guard.h"
#include "framework/mouse_loop.h"

using namespace bookview;

namespace {

CBookWnd* g_bookWnd = nullptr;
bool g_slideshow = false;

constexpr UINT kFirstPaneId = 0xE900;
constexpr COLORREF kShadowColour = RGB(160, 160, 160);
constexpr COLORREF kDefaultSurround = RGB(96, 96, 96);
constexpr int kHandleHalfSize = 16;
constexpr UINT_PTR kRenderAheadTimer = 0x4252;
constexpr UINT kRenderAheadDelayMs = 20;

void ShellOpen(HWND owner, const std::wstring& address) {
  ShellExecuteW(owner, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

AddressOpener& Opener() {
  static AddressOpener opener = ShellOpen;
  return opener;
}


RECT ToRect(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

bool Contains(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// The page-turn cursors: an arrow towards the side a click turns to. Made
// once at run time (cursor resources of several scripts collide at link time).
HCURSOR TurnCursor(bool left) {
  static HCURSOR cursors[2] = {};
  HCURSOR& cursor = cursors[left ? 1 : 0];
  if (cursor) return cursor;
  constexpr int kSize = 32, kMid = 16;
  bool ink[kSize][kSize] = {};
  for (int dy = -8; dy <= 8; ++dy)
    for (int dx = 0; dx <= 8 - std::abs(dy); ++dx) ink[kMid + dy][left ? 6 + dx : 25 - dx] = true;
  for (int y = kMid - 3; y <= kMid + 3; ++y)
    for (int x = left ? 14 : 5; x <= (left ? 26 : 17); ++x) ink[y][x] = true;
  // Black arrow with a white outline: AND 0 everywhere on the shape and
  // its outline, XOR 1 on the outline.
  BYTE andBits[kSize * kSize / 8], xorBits[kSize * kSize / 8];
  memset(andBits, 0xFF, sizeof andBits);
  memset(xorBits, 0, sizeof xorBits);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool outline = false;
      for (int a = -1; a <= 1 && !ink[y][x]; ++a)
        for (int b = -1; b <= 1; ++b)
          if (y + a >= 0 && y + a < kSize && x + b >= 0 && x + b < kSize && ink[y + a][x + b]) outline = true;
      if (!ink[y][x] && !outline) continue;
      BYTE bit = BYTE(0x80 >> (x % 8));
      andBits[y * 4 + x / 8] &= BYTE(~bit);
      if (outline) xorBits[y * 4 + x / 8] |= bit;
    }
  cursor = CreateCursor(GetModuleHandleW(nullptr), left ? 6 : 25, kMid, kSize, kSize, andBits, xorBits);
  return cursor;
}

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

void OpenBookAddress(HWND owner, const std::wstring& address) { Opener()(owner, address); }

void SetAddressOpener(AddressOpener opener) { Opener() = opener ? std::move(opener) : AddressOpener(ShellOpen); }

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

// Painting.

void CBookWnd::Redraw(HDC dc) {
  if (m_bPainting || !hwnd()) return;
  if (GetSpreadCount() == 0) {
    // No book to show: the surround only, so nothing stale stays on screen.
    HDC own = dc ? nullptr : GetDC(hwnd());
    RECT client;
    GetClientRect(hwnd(), &client);
    SetDCBrushColor(dc ? dc : own, m_crBackground == kNoColour ? kDefaultSurround : m_crBackground);
    FillRect(dc ? dc : own, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    if (own) ReleaseDC(hwnd(), own);
    return;
  }
  m_bPainting = true;
  if (IsViewerMode() && m_bStartMusic) {
    m_bStartMusic = false;
    PlayBgm();
  }
  UpdateStackCounts();
  Layout l = GetLayout();
  if (CanDraw(l)) {
    HDC own = dc ? nullptr : GetDC(hwnd());
    HDC target = dc ? dc : own;
    COLORREF surround = m_crBackground == kNoColour ? kDefaultSurround : m_crBackground;
    HDC mem;
    HBITMAP bitmap;
    if (CreateMemDC(mem, target, bitmap, l.clientWidth, l.clientHeight, surround)) {
      HGDIOBJ brush = SelectObject(mem, GetStockObject(DC_BRUSH));
      for (const StackPiece& piece :
           StackPieces(l, GetPosition(), {m_nLeftStack, m_nRightStack, m_nPagesInFlight}, m_nShadow)) {
        SetDCBrushColor(mem, piece.shadow ? kShadowColour : GetSpreadColor(piece.spread));
        PatBlt(mem, piece.rect.left, piece.rect.top, piece.rect.right - piece.rect.left,
               piece.rect.bottom - piece.rect.top, PATCOPY);
      }
      SelectObject(mem, brush);
      // Left of, below and right of the spread: the spread is the viewer's.
      RECT s = PageRect();
      BitBlt(target, 0, 0, s.left, l.clientHeight, mem, 0, 0, SRCCOPY);
      BitBlt(target, s.left, s.bottom, s.right - s.left, l.clientHeight - s.bottom, mem, s.left, s.bottom, SRCCOPY);
      BitBlt(target, s.right, 0, l.clientWidth - s.right, l.clientHeight, mem, s.right, 0, SRCCOPY);
      DeleteMemDC(mem, bitmap);
    }
    if (own) ReleaseDC(hwnd(), own);
  }
  UpdateCaption();
  m_bPainting = false;
}

void CBookWnd::UpdateCaption() {
  std::wstring title = ToWide(m_profile.Title());
  if (title.empty()) title = IsJapaneseSystem() ? L"題名未設定" : L"no title";
  HWND target = nullptr;
  if (IsViewerMode()) {
    target = GetParent(hwnd());
  } else {
    HWND frame = GetParent(hwnd());
    for (int i = 0; i < 2 && frame; ++i) frame = GetParent(frame);
    target = frame;
    if (!m_strShelfTitle.empty()) title += L" / " + m_strShelfTitle;
  }
  // Only on change: the caption is redrawn by the system on every set.
  if (!target || title == m_strCaption) return;
  m_strCaption = title;
  SetWindowTextW(target, title.c_str());
}

// Turning.

void CBookWnd::MakeFlipAnimation(int type) {
  delete m_pFlipAnim;
  m_pFlipAnim = nullptr;
  m_nFlipKind = type;
  if (type == 0) m_pFlipAnim = new CFlipType1(this);
  if (type == 1) m_pFlipAnim = new CFlipType2(this);
}

void CBookWnd::SetFlipType(int type) {
  m_profile.SetPageTurnType(uint8_t(type));
  // A running turn keeps its animation; the next turn makes the new one.
  if (!m_bBusy) MakeFlipAnimation(type);
}

void CBookWnd::GoToSpread(int target, BOOL byMouse) {
  if (GetSpreadCount() == 0 || m_bBusy) return;
  m_bBusy = true;
  int kind = m_profile.PageTurnType();
  if (!m_pFlipAnim || m_nFlipKind != kind) MakeFlipAnimation(kind);
  BookPosition before = GetPosition();
  m_pPageWnd->DestroyControls();
  if (m_pFlipAnim) m_pFlipAnim->TakeReversed();
  TurnPlan plan = PlanTurn(before, target);
  if (!plan.turn) {
    m_bBusy = false;
    return;
  }
  SetPosition(plan.after);
  m_nTurnState = kTurnRunning;
  bool cancelled = false;
  if (m_pFlipAnim) {
    // On an exception the animation has cleaned up after itself; the book
    // shows its destination as if it had turned without one.
    GuardCallback("page turn", false, [&] {
      m_pFlipAnim->Run(plan.carry, plan.forward ? 1 : -1, before.Shown(), byMouse);
      return true;
    });
    cancelled = m_pFlipAnim->TakeReversed() != FALSE;
  }
  // Kept until now: the turn starts from the spread as the viewer painted it.
  m_pPageWnd->DiscardShownImage();
  if (m_profile.PageTurnSound())
    PlaySoundW(L"FLIPSOUND", GetModuleHandleW(nullptr), SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
  m_nTurnState = kTurnFinished;
  // The user let the dragged page go back: the book shows what it showed.
  if (cancelled) SetPosition(before);
  Refresh(cancelled || GetPosition().CoverShows());
  m_nTurnState = kTurnIdle;
  if (!GetPosition().CoverShows() && m_pPageWnd->hwnd()) PostMessageW(m_pPageWnd->hwnd(), WM_PAGE_CREATE_CONTROLS, 0, 0);
  m_bBusy = false;
  m_pPageWnd->Reposition();
  // Hidden only now that the new spread is painted under it; the book is
  // painted again at once so that a turn straight after this one finds it on
  // the screen, not the last frame (the system may not have redrawn yet).
  if (m_pFlipWnd->hwnd() && IsWindowVisible(m_pFlipWnd->hwnd())) {
    ShowWindow(m_pFlipWnd->hwnd(), SW_HIDE);
    if (hwnd()) RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  if (HWND parent = hwnd() ? GetParent(hwnd()) : nullptr) InvalidateRect(parent, nullptr, FALSE);
}

void CBookWnd::Refresh(BOOL discardImage) {
  if (!hwnd()) return;
  m_pPageWnd->DestroyControls();
  if (discardImage) m_pPageWnd->DiscardImage();
  UpdateWindowRgn(nullptr);
  m_pPageWnd->Reposition();
  OnPlaceControl();
  if (m_pControl->hwnd()) m_pControl->RecalcLayout();
  Redraw(nullptr);
  ScheduleRenderAhead();
}

// Rendering ahead.

void CBookWnd::ScheduleRenderAhead() {
  // Only a book that cannot change under the cache: the editor changes
  // spreads other than the one on show.
  if (!hwnd() || !IsViewerMode() || !m_pFlipWnd->hwnd()) return;
  m_bRenderingAhead = SetTimer(hwnd(), kRenderAheadTimer, kRenderAheadDelayMs, nullptr) != 0;
}

void CBookWnd::StopRenderAhead() {
  if (m_bRenderingAhead && hwnd()) KillTimer(hwnd(), kRenderAheadTimer);
  m_bRenderingAhead = false;
}

std::vector<int> CBookWnd::TurnPagesAhead() const {
  std::vector<int> ids;
  int kind = m_profile.PageTurnType();
  if (GetSpreadCount() == 0 || (kind != 0 && kind != 1)) return ids;
  BookPosition p = GetPosition();
  for (NavKey key : {NavKey::kPageDown, NavKey::kPageUp}) {
    TurnPlan plan = PlanTurn(p, KeyTarget(p, key));
    if (!plan.turn) continue;
    std::vector<int> pages = flipturn::TurnPageIds(plan.after, plan.carry, plan.forward ? 1 : -1);
    for (int i = 0; i < int(pages.size()); ++i)
      if (flipturn::RendersImage(i, int(pages.size()))) ids.push_back(pages[i]);
  }
  return ids;
}

void CBookWnd::OnRenderAheadTimer() {
  // A page a tick: a timer comes only when no input waits, and a key waits
  // for one page's rendering at most. A turn under way schedules it again
  // when it ends.
  if (m_bBusy || m_nTurnState != kTurnIdle || !m_pPageWnd->RenderTurnPageAhead(TurnPagesAhead())) StopRenderAhead();
}

// Input.

ClickTarget CBookWnd::SpreadAt(POINT client) const {
  BookPosition p = GetPosition();
  StackCounts counts = CurrentStackCounts();
  return SpreadAtPoint(GetLayout(), p, counts, {client.x, client.y}, IsOverNavBar());
}

int CBookWnd::GetSpreadAtCursor(int* target, HCURSOR* cursor) {
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd(), &p);
  ClickTarget t = SpreadAt(p);
  if (!t.hit) return 0;
  if (target) *target = t.target;
  if (cursor) *cursor = TurnCursor(t.leftOfCentre);
  return 1;
}

bool CBookWnd::IsOverNavBar() const {
  HWND bar = m_pControl->hwnd();
  if (!bar || !IsWindowVisible(bar)) return false;
  POINT p;
  GetCursorPos(&p);
  RECT r;
  GetWindowRect(bar, &r);
  return Contains(r, p);
}

bool CBookWnd::IsOverControl() const { return m_pPageWnd->IsOverControl(); }

bool CBookWnd::IsMouseOver() const {
  if (!hwnd() || !IsWindowEnabled(hwnd())) return false;
  POINT p;
  GetCursorPos(&p);
  RECT r;
  GetWindowRect(hwnd(), &r);
  return Contains(r, p) && !IsOverNavBar();
}

bool CBookWnd::PublisherLinkRect(RECT* inPageWnd) const {
  // An address a click may not open is no link at all: the page turns.
  if (!m_bFrontCover || !IsOpenableAddress(m_profile.PublisherAddress())) return false;
  constexpr size_t off = profile_offset::kPublisherRect;
  RECT stored = {m_profile.I32(off), m_profile.I32(off + 4), m_profile.I32(off + 8), m_profile.I32(off + 12)};
  if (IsRectEmpty(&stored)) return false;
  RECT page = PageRect();
  double scale = double(page.bottom - page.top) / m_profile.PageHeightForUse();
  auto scaled = [scale](LONG v) { return LONG(0.5 + v * scale); };
  *inPageWnd = {scaled(stored.left), scaled(stored.top), scaled(stored.right), scaled(stored.bottom)};
  return true;
}

HCURSOR CBookWnd::CursorAt(POINT client) const {
  // The slideshow's bar is its only control: nothing on the book hints at a click.
  if (g_slideshow) return LoadCursorW(nullptr, IDC_ARROW);
  RECT visible = VisiblePageRect();
  if (IsViewerMode() && !IsRectEmpty(&visible)) {
    int handle = HitTestHandle(kHandleHalfSize, visible, client, 0, false);
    if (handle == geometry::kHandleTopLeft || handle == geometry::kHandleBottomRight)
      return LoadCursorW(nullptr, IDC_SIZENWSE);
    if (handle == geometry::kHandleTopRight || handle == geometry::kHandleBottomLeft)
      return LoadCursorW(nullptr, IDC_SIZENESW);
  }
  RECT page = PageRect();
  RECT link;
  POINT inPage = {client.x - page.left, client.y - page.top};
  if (PublisherLinkRect(&link) && Contains(link, inPage)) return LoadCursorW(nullptr, IDC_HAND);
  if (HCURSOR object = ObjectCursorAt(client)) return object;
  if (IsViewerMode()) {
    int w = page.right - page.left;
    if (Contains(page, client) && client.x >= page.left + w / 6 && client.x < page.left + 5 * w / 6)
      return LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_BOOK_MOVE));
  }
  ClickTarget t = SpreadAt(client);
  if (t.hit) return TurnCursor(t.leftOfCentre);
  return LoadCursorW(nullptr, IDC_ARROW);
}

void CBookWnd::RelayToToolTip(UINT message, WPARAM wParam, POINT client) {
  if (!m_hToolTip) return;
  MSG msg = {};
  msg.hwnd = hwnd();
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = MAKELPARAM(client.x, client.y);
  msg.time = GetMessageTime();
  GetCursorPos(&msg.pt);
  SendMessageW(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void CBookWnd::UpdateToolTip(POINT client) {
  std::wstring text;
  RECT visible = VisiblePageRect();
  bool onHandle = IsViewerMode() && HitTestHandle(kHandleHalfSize, visible, client, 0, false) != 0;
  if (!onHandle) {
    ClickTarget t = SpreadAt(client);
    bool ja = IsJapaneseSystem();
    if (t.hit && t.target == kFrontCover)
      text = ja ? L"表紙" : L"front cover";
    else if (t.hit && t.target == kBackCover)
      text = ja ? L"裏表紙" : L"back cover";
    else if (t.hit)
      text = FormatText(L"%d page", TooltipPage(t));
  }
  if (text == m_strTip || !m_hToolTip) return;
  m_strTip = text;
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.hwnd = hwnd();
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd());
  tool.lpszText = const_cast<wchar_t*>(m_strTip.c_str());
  SendMessageW(m_hToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CBookWnd::OnMouseMove(POINT client) { UpdateToolTip(client); }

bool CBookWnd::ViewerWindowDrag(POINT client) {
  HWND parent = GetParent(hwnd());
  RECT visible = VisiblePageRect();
  RECT page = PageRect();
  int handle = HitTestHandle(kHandleHalfSize, visible, client, 0, false);
  POINT start;
  GetCursorPos(&start);
  RECT startRect;
  GetWindowRect(parent, &startRect);
  if (handle >= geometry::kHandleTopLeft && handle <= geometry::kHandleBottomRight) {
    m_pPageWnd->DestroyControls();
    bool left = handle == geometry::kHandleTopLeft || handle == geometry::kHandleBottomLeft;
    bool top = handle == geometry::kHandleTopLeft || handle == geometry::kHandleTopRight;
    bool cover = GetPosition().CoverShows();
    RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
      if (msg.message != WM_MOUSEMOVE) return true;
      int dx = msg.pt.x - start.x, dy = msg.pt.y - start.y;
      RECT r = startRect;
      (left ? r.left : r.right) += dx;
      (top ? r.top : r.bottom) += dy;
      // One page on show stays centred: the other edge moves the other way.
      if (cover) (left ? r.right : r.left) -= dx;
      if (r.right - r.left < 80 || r.bottom - r.top < 60) return true;
      SetWindowPos(parent, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      FitToParent();
      Refresh(FALSE);
      return true;
    });
    Refresh(TRUE);
    InvalidateRect(hwnd(), nullptr, FALSE);
    return true;
  }
  int w = page.right - page.left;
  if (!Contains(page, client) || client.x < page.left + w / 6 || client.x >= page.left + 5 * w / 6) return false;
  bool moved = false;
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE) return true;
    int dx = msg.pt.x - start.x, dy = msg.pt.y - start.y;
    if (!moved && std::hypot(dx, dy) <= 3.0) return true;
    moved = true;
    SetWindowPos(parent, nullptr, startRect.left + dx, startRect.top + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    OnPlaceControl();
    return true;
  });
  return moved;
}

bool CBookWnd::OnLButtonDown(UINT flags, POINT client) {
  if (g_slideshow) return true;
  if (hwnd() && GetFocus() != hwnd()) SetFocus(hwnd());
  if (IsViewerMode() && ViewerWindowDrag(client)) return true;
  RECT link;
  RECT page = PageRect();
  POINT inPage = {client.x - page.left, client.y - page.top};
  if (PublisherLinkRect(&link) && Contains(link, inPage)) {
    Opener()(hwnd(), ToWide(m_profile.PublisherAddress()));
    return true;
  }
  POINT press = client;
  ClientToScreen(hwnd(), &press);
  if (ClickObject(press)) return true;
  ClickTarget t = SpreadAt(client);
  if (!t.hit) return false;
  GoToSpread(t.target, TRUE);
  return true;
}

bool CBookWnd::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  if (g_slideshow || GetSpreadCount() == 0) return true;
  // The message's own time: a burst is judged by when the turns were made,
  // not by when a slow paint let us see them.
  int steps = m_wheel.Feed(uint32_t(GetMessageTime()), GET_WHEEL_DELTA_WPARAM(wParam));
  for (; steps != 0; steps += steps > 0 ? -1 : 1) {
    std::optional<int> target = WheelTarget(GetPosition(), steps > 0);
    if (target) GoToSpread(*target, FALSE);
  }
  return true;
}

bool CBookWnd::OnKeyDown(UINT key) {
  if (g_slideshow) return false;
  NavKey nav;
  switch (key) {
    case VK_PRIOR: nav = NavKey::kPageUp; break;
    case VK_NEXT: nav = NavKey::kPageDown; break;
    case VK_END: nav = NavKey::kEnd; break;
    case VK_HOME: nav = NavKey::kHome; break;
    case VK_LEFT: nav = NavKey::kLeft; break;
    case VK_RIGHT: nav = NavKey::kRight; break;
    default: return false;
  }
  if (GetSpreadCount() == 0) return true;
  GoToSpread(KeyTarget(GetPosition(), nav), FALSE);
  return true;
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
