/*
 * Runs the book slideshow from a black full-screen window whose bottom bar holds buttons, a slider
 * and three texts. A short timer polls the countdown; when the interval ends, the timer stops, the
 * book window is turned, and countdown and timer start afresh. The buttons turn through the same
 * Turn method, which refuses a second turn while one is running. m_nTimer is both the timer's id
 * and the sign that the show is running, so whatever kills the timer also sets it to 0.
 */
#include "editor/viewers/slideshow_frame.h"

#include <commctrl.h>

#include <cwchar>

#include "editor/viewers/book_wnd.h"
#include "foundation/messages.h"

namespace {

constexpr UINT_PTR kCountdownTimer = 1;
// The tick just sets how often the clock is looked at; the time itself comes from GetTickCount.
constexpr UINT kTickMs = 5;
constexpr int kBand = 20;  // the bar's height

struct BarButton {
  UINT id;
  int from, to;  // x from the centre of the screen
  const wchar_t* japanese;
  const wchar_t* english;
};
// Four buttons 68 pixels wide with gaps of 20, symmetric about the centre: -166 to -98 mirrors 98
// to 166.
constexpr BarButton kButtons[] = {
    {IDC_SLIDESHOW_PREV, -166, -98, L"前へ", L"Prev"},
    {IDC_SLIDESHOW_PAUSE, -78, -10, L"一時停止", L"Pause"},
    {IDC_SLIDESHOW_NEXT, 10, 78, L"次へ", L"Next"},
    {IDC_SLIDESHOW_EXIT, 98, 166, L"終了", L"Exit"},
};

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace

// Destroyed here, while the object is still a CSlideshowFrame: in the base destructor virtual
// calls no longer reach this class's OnMessage, which frees the timer and the font.
CSlideshowFrame::~CSlideshowFrame() { Destroy(); }

WindowClassSpec CSlideshowFrame::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"PagewrightSlideshow";
  spec.style = 0;
  // With no class cursor, the WM_MOUSEMOVE case sets the arrow itself.
  spec.cursor = nullptr;
  spec.background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  return spec;
}

bool CSlideshowFrame::CreateFrame() {
  RECT screen = {0, 0, ScreenWidth(), ScreenHeight()};
  return Create(nullptr, L"", WS_POPUP, 0, screen);
}

bool CSlideshowFrame::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_CREATE:
      // A result of -1 makes the window's creation fail.
      m.result = OnCreate() ? 0 : -1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      DrawPosition(dc);
      DrawCountdown(dc);
      DrawInterval(dc);
      EndPaint(hwnd(), &ps);
      return true;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam);
      // The four button ids are consecutive, from Exit (482) to Prev (485); the slider's 481 falls
      // outside.
      if (item->CtlID < IDC_SLIDESHOW_EXIT || item->CtlID > IDC_SLIDESHOW_PREV) return false;
      DrawButton(*item);
      m.result = TRUE;
      return true;
    }
    case WM_TIMER:
      // KillTimer does not remove a WM_TIMER already queued; with m_nTimer at 0 such a late one is
      // ignored.
      if (m.wParam == m_nTimer && m_nTimer) OnTimer();
      return true;
    case WM_HSCROLL:
      // Covers the line, page and thumb codes. The position is read from the slider because the
      // message carries it for the thumb codes alone.
      if (LOWORD(m.wParam) <= TB_THUMBTRACK && m_slider) {
        m_countdown.SetIntervalSeconds(int(SendMessageW(m_slider, TBM_GETPOS, 0, 0)));
        DrawInterval(nullptr);
      }
      return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (reinterpret_cast<HWND>(m.lParam) == m_slider) SetBkColor(reinterpret_cast<HDC>(m.wParam), RGB(0, 0, 0));
      m.result = reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
      return true;
    case WM_WINDOWPOSCHANGING:
      // Once made, the window keeps its place and size.
      reinterpret_cast<WINDOWPOS*>(m.lParam)->flags |= SWP_NOSIZE | SWP_NOMOVE;
      return false;
    case WM_MOUSEMOVE:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return false;
    case kSlideshowTurnsQuery:
      m.result = m_nTurns;
      return true;
    case WM_DESTROY:
      if (m_nTimer) KillTimer(hwnd(), m_nTimer);
      m_nTimer = 0;
      if (m_font) DeleteObject(m_font);
      m_font = nullptr;
      return false;
  }
  return false;
}

bool CSlideshowFrame::OnCreate() {
  RECT client;
  GetClientRect(hwnd(), &client);
  const int w = client.right, h = client.bottom;
  m_countdown.interval = 10000;
  LOGFONTW lf = {};
  lf.lfHeight = 12;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
  m_font = CreateFontIndirectW(&lf);
  // The slider spans w - 240 to w - 40. The countdown's box of 40 pixels ends where it begins, and
  // the interval's box starts where it ends.
  m_slider = CreateWindowExW(0, TRACKBAR_CLASSW, L"", WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS, w - 240,
                             h - kBand, 200, kBand, hwnd(), reinterpret_cast<HMENU>(UINT_PTR(IDC_SLIDESHOW_SLIDER)),
                             GetModuleHandleW(nullptr), nullptr);
  if (!m_slider) return false;
  // The slider counts whole seconds, 3 to 60, while the countdown keeps milliseconds, hence the
  // division by 1000 below.
  SendMessageW(m_slider, TBM_SETRANGE, TRUE, MAKELPARAM(3, 60));
  SendMessageW(m_slider, TBM_SETPOS, TRUE, m_countdown.interval / 1000);
  for (const BarButton& b : kButtons) {
    HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, w / 2 + b.from, h - kBand,
                                  b.to - b.from, kBand, hwnd(), reinterpret_cast<HMENU>(UINT_PTR(b.id)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (!button) return false;
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  }
  m_countdown.Start(GetTickCount());
  m_nTimer = SetTimer(hwnd(), kCountdownTimer, kTickMs, nullptr);
  return true;
}

BookPlace CSlideshowFrame::Place() const {
  BookPlace place;
  // Without a book window the place keeps its default values.
  if (CBookWnd* book = TheBookWnd()) {
    place.frontCover = book->m_bFrontCover != 0;
    place.backCover = book->m_bBackCover != 0;
    place.current = book->m_nCurSpread;
    place.count = book->GetSpreadCount();
  }
  return place;
}

void CSlideshowFrame::Turn(int position) {
  CBookWnd* book = TheBookWnd();
  if (!book || !book->hwnd() || m_bTurning) return;
  // The turn animates inside GoToSpread; a click on the bar meanwhile must
  // not start a second one.
  m_bTurning = true;
  book->GoToSpread(position, FALSE);
  m_bTurning = false;
  ++m_nTurns;
  DrawPosition(nullptr);
}

void CSlideshowFrame::OnTimer() {
  bool secondChanged = false;
  if (!m_countdown.Tick(GetTickCount(), &secondChanged)) {
    // Redrawn when the shown second changes, not on every tick.
    if (secondChanged) DrawCountdown(nullptr);
    return;
  }
  // Stopped before the turn, so that the time the animation takes is not counted against the next
  // interval.
  KillTimer(hwnd(), m_nTimer);
  m_nTimer = 0;
  Turn(SlideshowNextPosition(Place()));
  // The window may have been destroyed while the turn ran; a timer must not be set for it then.
  if (!hwnd()) return;
  // The next interval starts once the turn has ended.
  m_countdown.Start(GetTickCount());
  DrawCountdown(nullptr);
  m_nTimer = SetTimer(hwnd(), kCountdownTimer, kTickMs, nullptr);
}

bool CSlideshowFrame::OnCommand(UINT id, UINT code, HWND control) {
  switch (id) {
    // The buttons leave the countdown alone, so a turn by hand does not lengthen the current
    // interval. They work while paused too.
    case IDC_SLIDESHOW_PREV: Turn(SlideshowPrevButtonPosition(Place())); return true;
    case IDC_SLIDESHOW_NEXT: Turn(SlideshowNextButtonPosition(Place())); return true;
    case IDC_SLIDESHOW_PAUSE:
      // A running timer means the show is playing, so the same button pauses and resumes.
      if (m_nTimer) {
        KillTimer(hwnd(), m_nTimer);
        m_nTimer = 0;
        m_countdown.Pause();
      } else {
        m_countdown.Resume(GetTickCount());
        m_nTimer = SetTimer(hwnd(), kCountdownTimer, kTickMs, nullptr);
      }
      return true;
    // Ends the message loop; the window itself is not destroyed here.
    case IDC_SLIDESHOW_EXIT: PostQuitMessage(0); return true;
  }
  return false;
}

void CSlideshowFrame::DrawButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // Our own face: a vertical grey gradient with a light edge, darker pressed.
  const int top = pressed ? 40 : 110, bottom = pressed ? 80 : 50;
  // Each colour channel is 16 bits wide, so the 8-bit greys are shifted into the high byte: 110
  // becomes 28160.
  TRIVERTEX v[2] = {{r.left, r.top, COLOR16(top << 8), COLOR16(top << 8), COLOR16(top << 8), 0},
                    {r.right, r.bottom, COLOR16(bottom << 8), COLOR16(bottom << 8), COLOR16(bottom << 8), 0}};
  GRADIENT_RECT g = {0, 1};
  GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
  HBRUSH edge = CreateSolidBrush(RGB(150, 150, 150));
  FrameRect(dc, &r, edge);
  DeleteObject(edge);
  const wchar_t* label = L"";
  for (const BarButton& b : kButtons)
    if (b.id == item.CtlID) label = IsJapaneseSystem() ? b.japanese : b.english;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, m_font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, label, int(wcslen(label)), &size);
  const int x = r.left + (r.right - r.left - size.cx) / 2, y = r.top + (r.bottom - r.top - size.cy) / 2;
  // A dark copy one pixel down and right gives the white label its shadow.
  SetTextColor(dc, RGB(32, 32, 32));
  TextOutW(dc, x + 1, y + 1, label, int(wcslen(label)));
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutW(dc, x, y, label, int(wcslen(label)));
  SelectObject(dc, old);
}

void CSlideshowFrame::DrawBarText(HDC given, int boxX, const wchar_t* text, bool centred) {
  // Turn draws the position after the animation, when the window may already be gone.
  if (!hwnd()) return;
  HDC dc = given ? given : GetDC(hwnd());
  RECT client;
  GetClientRect(hwnd(), &client);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, m_font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text, int(wcslen(text)), &size);
  // Centres the text in the band: with a height of 12 and a client bottom of 1080, y is 4 + 1060 =
  // 1064.
  const int y = (kBand - size.cy) / 2 + client.bottom - kBand;
  // The box is cleared first: the text before it may have been wider.
  BitBlt(dc, boxX, y, 40, size.cy, nullptr, 0, 0, BLACKNESS);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutW(dc, centred ? boxX + (40 - size.cx) / 2 : boxX, y, text, int(wcslen(text)));
  SelectObject(dc, old);
  // A DC passed in belongs to the caller, such as the one from BeginPaint; just the one fetched
  // here is released.
  if (!given) ReleaseDC(hwnd(), dc);
}

void CSlideshowFrame::DrawPosition(HDC dc) {
  const BookPlace place = Place();
  DrawBarText(dc, 20, FormatText(L"%d/%d", SlideshowShownNumber(place), place.count).c_str(), false);
}

void CSlideshowFrame::DrawCountdown(HDC dc) {
  RECT client;
  GetClientRect(hwnd(), &client);
  // Whole seconds, rounded down: 9999 ms left shows 9.
  DrawBarText(dc, client.right - 280, FormatText(L"%d", int(m_countdown.remaining / 1000)).c_str(), true);
}

void CSlideshowFrame::DrawInterval(HDC dc) {
  RECT client;
  GetClientRect(hwnd(), &client);
  DrawBarText(dc, client.right - 40, FormatText(L"%d", int(m_countdown.interval / 1000)).c_str(), true);
}
