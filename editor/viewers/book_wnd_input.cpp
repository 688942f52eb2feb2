// The book window's input: the cursor and the tool tip over the book, clicks
// (a page turn, the publisher's link, an object, the viewer's window moved or
// sized), the wheel and keys; and how a clicked address is opened.
#include "editor/viewers/book_wnd.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "editor/viewers/navigation_bar.h"
#include "editor/viewers/page_wnd.h"
#include "editor/viewers/portable/link_address.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "foundation/portable/geometry.h"
#include "foundation/wide_text.h"
#include "framework/mouse_loop.h"

using namespace bookview;

namespace {

// The cursor, the tool tip and the drag all pass this same value to HitTestHandle, so they agree
// on where a corner handle is.
constexpr int kHandleHalfSize = 16;

void ShellOpen(HWND owner, const std::wstring& address) {
  ShellExecuteW(owner, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// A function-local static is made on first use, so it is ready whichever caller comes first. It
// starts as ShellOpen.
AddressOpener& Opener() {
  static AddressOpener opener = ShellOpen;
  return opener;
}

bool Contains(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// The page-turn cursors: an arrow towards the side a click turns to. Made
// once at run time (cursor resources of several scripts collide at link time).
HCURSOR TurnCursor(bool left) {
  // One slot per direction, filled on the first request and then kept: callers share the handle
  // and must not destroy it.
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
  // AND 1 with XOR 0 leaves the screen as it is, so the masks start fully transparent and only the
  // shape's pixels are changed below.
  memset(andBits, 0xFF, sizeof andBits);
  memset(xorBits, 0, sizeof xorBits);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool outline = false;
      // A pixel without ink becomes outline if one of its eight neighbours has ink. The test on
      // ink in the outer loop keeps the shape's own pixels out of the outline.
      for (int a = -1; a <= 1 && !ink[y][x]; ++a)
        for (int b = -1; b <= 1; ++b)
          if (y + a >= 0 && y + a < kSize && x + b >= 0 && x + b < kSize && ink[y + a][x + b]) outline = true;
      if (!ink[y][x] && !outline) continue;
      // One bit a pixel, leftmost in the top bit, four bytes a row: x = 10 is byte 1 of its row,
      // bit 0x80 >> 2 = 0x20.
      BYTE bit = BYTE(0x80 >> (x % 8));
      andBits[y * 4 + x / 8] &= BYTE(~bit);
      if (outline) xorBits[y * 4 + x / 8] |= bit;
    }
  cursor = CreateCursor(GetModuleHandleW(nullptr), left ? 6 : 25, kMid, kSize, kSize, andBits, xorBits);
  return cursor;
}

}  // namespace

void OpenBookAddress(HWND owner, const std::wstring& address) { Opener()(owner, address); }

// An empty opener puts ShellOpen back, so callers of Opener() can call it without testing it
// first.
void SetAddressOpener(AddressOpener opener) { Opener() = opener ? std::move(opener) : AddressOpener(ShellOpen); }

// The navigation bar is tested at the live cursor position, not at the point passed in, so the
// answer is meant for a point the cursor is on now.
ClickTarget CBookWnd::SpreadAt(POINT client) const {
  BookPosition p = GetPosition();
  StackCounts counts = CurrentStackCounts();
  return SpreadAtPoint(GetLayout(), p, counts, {client.x, client.y}, IsOverNavBar());
}

// Without a hit it returns 0 and leaves both outputs untouched. Either pointer may be null: the
// running turn's HitTestClick asks for the target alone.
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

// The running turn takes wheel and click messages only while this holds. It tests the window's
// full rectangle, not its region, and a disabled window counts as not under the mouse.
bool CBookWnd::IsMouseOver() const {
  if (!hwnd() || !IsWindowEnabled(hwnd())) return false;
  POINT p;
  GetCursorPos(&p);
  RECT r;
  GetWindowRect(hwnd(), &r);
  return Contains(r, p) && !IsOverNavBar();
}

// The rectangle is relative to the top left of PageRect, so callers subtract that corner from the
// client point first. On false the output is not written.
bool CBookWnd::PublisherLinkRect(RECT* inPageWnd) const {
  // An address a click may not open is no link at all: the page turns.
  if (!m_bFrontCover || !IsOpenableAddress(m_profile.PublisherAddress())) return false;
  constexpr size_t off = profile_offset::kPublisherRect;
  RECT stored = {m_profile.I32(off), m_profile.I32(off + 4), m_profile.I32(off + 8), m_profile.I32(off + 12)};
  if (IsRectEmpty(&stored)) return false;
  RECT page = PageRect();
  // One factor, taken from the heights, serves both axes. With 600 pixels on show for a page
  // height of 800 it is 0.75, and a stored 101 becomes LONG(0.5 + 75.75) = 76.
  double scale = double(page.bottom - page.top) / m_profile.PageHeightForUse();
  auto scaled = [scale](LONG v) { return LONG(0.5 + v * scale); };
  *inPageWnd = {scaled(stored.left), scaled(stored.top), scaled(stored.right), scaled(stored.bottom)};
  return true;
}

// The tests run from the most specific to the most general, and the first match wins. Keep them in
// step with OnLButtonDown and ViewerWindowDrag, or the cursor promises something a click does not
// do.
HCURSOR CBookWnd::CursorAt(POINT client) const {
  // The slideshow's bar is its only control: nothing on the book hints at a click.
  if (IsSlideshowMode()) return LoadCursorW(nullptr, IDC_ARROW);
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
    // The middle four sixths of the page move the window: for a width of 600, offsets 100 to 499.
    // ViewerWindowDrag uses the same limits.
    if (Contains(page, client) && client.x >= page.left + w / 6 && client.x < page.left + 5 * w / 6)
      return LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_BOOK_MOVE));
  }
  ClickTarget t = SpreadAt(client);
  if (t.hit) return TurnCursor(t.leftOfCentre);
  return LoadCursorW(nullptr, IDC_ARROW);
}

// The tip control expects the message as it was queued, so a MSG is rebuilt here with its time and
// the cursor in screen coordinates.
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

// The text stays empty over a viewer handle and where a click turns to nothing, which also clears
// an earlier tip.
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
  // Mouse moves come in floods, so the control is told only when the text changes. Without a
  // control nothing is recorded, and m_strTip stays the text last sent.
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

// True means the press is used up. A handle takes it even if the mouse never moves; the middle of
// the page takes it only once the window has moved, so a plain click there goes on to the link,
// objects and page turn.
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
      // Worked out from the rectangle at the press, not from the last step, so refused or rounded
      // steps do not add up. With a cover on show, dragging the right edge by 20 also moves the
      // left edge by -20: 40 wider, same centre.
      RECT r = startRect;
      (left ? r.left : r.right) += dx;
      (top ? r.top : r.bottom) += dy;
      // One page on show stays centred: the other edge moves the other way.
      if (cover) (left ? r.right : r.left) -= dx;
      // A step that would make the window too small, or turn it inside out, is skipped whole: the
      // window keeps the last size accepted.
      if (r.right - r.left < 80 || r.bottom - r.top < 60) return true;
      SetWindowPos(parent, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      FitToParent();
      Refresh(FALSE);
      return true;
    });
    // The steps above refresh without discarding the page image; it is discarded once, at the
    // final size.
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
    // A shaky click must not count as a drag: (2, 2) is 2.8 pixels and is ignored, (3, 1) is 3.2
    // and starts the move. After that the limit is off, so the window can be brought back to its
    // start.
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
  if (IsSlideshowMode()) return true;
  if (hwnd() && GetFocus() != hwnd()) SetFocus(hwnd());
  if (IsViewerMode() && ViewerWindowDrag(client)) return true;
  RECT link;
  RECT page = PageRect();
  POINT inPage = {client.x - page.left, client.y - page.top};
  if (PublisherLinkRect(&link) && Contains(link, inPage)) {
    Opener()(hwnd(), ToWide(m_profile.PublisherAddress()));
    return true;
  }
  // ClickObject is given screen coordinates, unlike the other tests here.
  POINT press = client;
  ClientToScreen(hwnd(), &press);
  if (ClickObject(press)) return true;
  ClickTarget t = SpreadAt(client);
  if (!t.hit) return false;
  // TRUE lets the turn become a drag if the button is still down when its animation starts.
  GoToSpread(t.target, TRUE);
  return true;
}

bool CBookWnd::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  if (IsSlideshowMode() || GetSpreadCount() == 0) return true;
  // The message's own time: a burst is judged by when the turns were made,
  // not by when a slow paint let us see them.
  int steps = m_wheel.Feed(uint32_t(GetMessageTime()), GET_WHEEL_DELTA_WPARAM(wParam));
  // The sign of steps is the direction, its size the number of turns. The position is read anew on
  // each pass because the turn before has changed it.
  for (; steps != 0; steps += steps > 0 ? -1 : 1) {
    std::optional<int> target = WheelTarget(GetPosition(), steps > 0);
    if (target) GoToSpread(*target, FALSE);
  }
  return true;
}

// False leaves the key to the caller: in a slideshow and for keys not listed. A listed key in an
// empty book is used up without effect.
bool CBookWnd::OnKeyDown(UINT key) {
  if (IsSlideshowMode()) return false;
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
