// The frameless main window moved and resized from the view, and the view
// as the editor's frame sees it.
#include "manager/shell/child_view.h"

#include <algorithm>

#include "foundation/drawing.h"
#include "framework/mouse_loop.h"
#include "manager/shell/main_frame.h"
#include "manager/shell/shelfwright_app.h"

// EditorFrame.

RECT CChildView::WindowRect() {
  // The rectangle is in screen coordinates, the same ones MoveTo hands back to MoveWindow. It
  // stays all zero if the call fails.
  RECT r = {0, 0, 0, 0};
  GetWindowRect(FrameHwnd(), &r);
  return r;
}

void CChildView::Hide() { ShowWindow(FrameHwnd(), SW_HIDE); }

void CChildView::Show() {
  ShowWindow(FrameHwnd(), SW_SHOW);
  SetForegroundWindow(FrameHwnd());
}

void CChildView::MoveTo(const RECT& rect) {
  MoveWindow(FrameHwnd(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// Frameless move and resize.

void CChildView::OnMouseMove(POINT pt) {
  RECT client;
  GetClientRect(hwnd(), &client);
  // A code of 0 means that the point is on no handle, so the plain arrow is shown. OnLButtonDown
  // makes the same test, so the cursor foretells what a press will do.
  const int code = HitTestHandle(16, client, pt, 8, false);
  SetCursor(code ? LoadHandleCursor(code) : LoadCursorW(nullptr, IDC_ARROW));
}

void CChildView::OnLButtonDown(POINT pt) {
  RECT client;
  GetClientRect(hwnd(), &client);
  const int code = HitTestHandle(16, client, pt, 8, false);
  // Codes 1 to 8 are the edges and corners; a press elsewhere in the view drags the whole window,
  // which has no title bar for that.
  if (code >= 1 && code <= 8)
    ResizeLoop(code);
  else
    MoveLoop();
}

void CChildView::MoveLoop() {
  HWND frame = FrameHwnd();
  POINT start;
  // Screen coordinates are needed here, because client ones would shift with the window as it
  // moves. Each step is measured from the start, so rounding or skipped messages add up to no
  // drift: left 100, pressed at 300, now at 350 gives 150.
  GetCursorPos(&start);
  RECT r;
  GetWindowRect(frame, &r);
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    if (msg.message == WM_MOUSEMOVE) {
      POINT now;
      GetCursorPos(&now);
      SetWindowPos(frame, nullptr, r.left + now.x - start.x, r.top + now.y - start.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
  });
}

void CChildView::ResizeLoop(int code) {
  HWND frame = FrameHwnd();
  POINT start;
  GetCursorPos(&start);
  RECT r0;
  GetWindowRect(frame, &r0);
  // The lists stop redrawing during the drag; the loop at the end must turn this on again for
  // both.
  for (HWND list : {m_lstShelves, m_lstBooks}) SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  // Codes 1 to 4 are corners and set two flags, 5 to 8 are single edges: 3 is bottom left, 7 is
  // right alone.
  const bool left = code == 1 || code == 3 || code == 5, right = code == 2 || code == 4 || code == 7;
  const bool top = code == 1 || code == 2 || code == 6, bottom = code == 3 || code == 4 || code == 8;
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE) return true;
    SetCursor(LoadHandleCursor(code));
    POINT now;
    GetCursorPos(&now);
    RECT r = r0;
    const int dx = now.x - start.x, dy = now.y - start.y;
    // The limit is taken from the opposite edge, which stays put. With a minimum width of 600, a
    // frame from 100 to 900 dragged by 400 gets its left at min(500, 300) = 300.
    if (left) r.left = std::min<LONG>(r0.left + dx, r0.right - kMinFrameWidth);
    if (right) r.right = std::max<LONG>(r0.right + dx, r0.left + kMinFrameWidth);
    if (top) r.top = std::min<LONG>(r0.top + dy, r0.bottom - kMinFrameHeight);
    if (bottom) r.bottom = std::max<LONG>(r0.bottom + dy, r0.top + kMinFrameHeight);
    MoveWindow(frame, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    return true;
  });
  for (HWND list : {m_lstShelves, m_lstBooks}) {
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // Turning redraw on repaints nothing by itself, so what the lists missed is invalidated.
    InvalidateRect(list, nullptr, TRUE);
  }
  Invalidate(false);
}
