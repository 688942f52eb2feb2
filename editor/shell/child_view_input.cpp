// The main view's input: keys and the wheel on the photo list, the list's
// drag, and moving and resizing the frameless frame from the view.
#include "editor/shell/child_view.h"

#include <windowsx.h>

#include <algorithm>

#include "editor/shell/child_view_style.h"
#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "framework/mouse_loop.h"
#include "resources/book_window_ids.h"
#include "resources/editor_ids.h"

namespace {

// Turns keys, the wheel and mouse presses into selection changes, list reorders and frame
// movement. Keys and wheel work out an entry index within the list's range and hand it to
// SelectEntry. A left press hit-tests the view's edge and runs either the resize or the move loop;
// OnMouseMove makes the same test, so the cursor shown matches what a press would do. Both loops
// derive the frame's place from its rectangle and the pointer position at the press.
constexpr int kMinWidth = 975, kMinHeight = 480;

HWND FrameOf(HWND view) { return GetParent(view); }

}  // namespace

void CChildView::OnKeyDown(UINT key) {
  HWND list = List();
  const int count = list ? int(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0, sel = Selection();
  switch (key) {
    case VK_RETURN:
      if (sel >= 0) OnOpenImage();
      break;
    case VK_UP:
    case VK_DOWN:
      if (count > 0) {
        // No selection is -1, so Down gives 0 and Up gives -2, clamped to 0. On the last of 5
        // entries Down gives 5, clamped to 4.
        int next = sel + (key == VK_UP ? -1 : 1);
        SelectEntry(std::clamp(next, 0, count - 1));
        SetFocus(list);
      }
      break;
    case VK_DELETE:
      if (GetFocus() == list) OnDelete();
      break;
  }
}

void CChildView::OnMouseWheel(WPARAM wParam) {
  HWND list = List();
  const int count = list ? int(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
  int sel = Selection();
  if (!list || GetFocus() != list || sel < 0 || count == 0) return;
  DWORD now = GetTickCount();
  // Zero means no wheel message was taken yet. The unsigned difference survives the tick counter's
  // wrap: 0xFFFFFFFE to 3 is still 5 ms.
  if (m_dwLastWheel && now - m_dwLastWheel < 10) return;
  m_dwLastWheel = now;
  int steps = TakeWheelSteps(m_nWheelSum, GET_WHEEL_DELTA_WPARAM(wParam));
  // The local sel moves along with the list, so several steps in one message walk successive
  // entries.
  for (; steps > 0; --steps) {
    if (sel > 0) SelectEntry(--sel);
    SetFocus(list);
  }
  for (; steps < 0; ++steps) {
    if (sel < count - 1) SelectEntry(++sel);
    SetFocus(list);
  }
}

void CChildView::OnMouseMove(POINT client) {
  RECT rect;
  GetClientRect(hwnd(), &rect);
  int code = HitTestHandle(16, rect, client, 8, false);
  HCURSOR cursor = code ? LoadHandleCursor(code) : nullptr;
  SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
}

void CChildView::OnLButtonDown(POINT client) {
  RECT rect;
  GetClientRect(hwnd(), &rect);
  int code = HitTestHandle(16, rect, client, 8, false);
  // Code 0, a press away from the handles, falls through to MoveLoop: the view's body drags the
  // frame.
  if (code >= 1 && code <= 8)
    ResizeLoop(code);
  else
    MoveLoop();
}

void CChildView::ResizeLoop(int code) {
  HWND frame = FrameOf(hwnd()), list = List();
  RECT start;
  GetWindowRect(frame, &start);
  POINT origin;
  GetCursorPos(&origin);
  // Redraw stays off until the loop ends; it must be turned on again below, and the list
  // invalidated, or its contents stay stale.
  if (list) SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  // Only mouse and key messages are taken: posted work (an import, a
  // refresh) waits for the end of the drag instead of being lost.
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE) return true;
    SetCursor(LoadHandleCursor(code));
    POINT p;
    GetCursorPos(&p);
    RECT r = ResizeFrameRect(start, code, p.x - origin.x, p.y - origin.y, kMinWidth, kMinHeight);
    MoveWindow(frame, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    return true;
  });
  if (list) {
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  Invalidate(true);
}

void CChildView::MoveLoop() {
  HWND frame = FrameOf(hwnd());
  RECT start;
  GetWindowRect(frame, &start);
  POINT origin;
  GetCursorPos(&origin);
  HCURSOR move = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_BOOK_MOVE_RES));
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE) return true;
    if (move) SetCursor(move);
    POINT p;
    // Screen coordinates are needed because the view moves with its frame, which would shift
    // client coordinates. Pressed at (500,300) with the frame at (100,50), a pointer at (530,290)
    // gives (130,40).
    GetCursorPos(&p);
    SetWindowPos(frame, nullptr, start.left + p.x - origin.x, start.top + p.y - origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  });
}

LRESULT CChildView::OnListDrag(WPARAM wParam, LPARAM lParam) {
  HWND list = List();
  CBookWnd* book = TheBookWnd();
  if (!list || !book) return -1;
  // wParam 0 only asks for the drop index under the pointer, -1 for none; other values carry out
  // the move packed in lParam.
  if (wParam == 0) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(list, &p);
    RECT client;
    GetClientRect(list, &client);
    if (!PtInRect(&client, p)) return -1;
    LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
    if (HIWORD(hit)) return -1;
    int index = LOWORD(hit);
    return index == Selection() ? -1 : index;
  }
  int from = LOWORD(lParam), to = HIWORD(lParam);
  const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  if (from >= count || to >= count || from == to) return 0;
  book->MoveImage(from, to);
  std::wstring path(size_t(SendMessageW(list, LB_GETTEXTLEN, from, 0)) + 1, L'\0');
  // The buffer had one extra place for the terminator; this trims it to the copied length.
  path.resize(size_t(SendMessageW(list, LB_GETTEXT, from, reinterpret_cast<LPARAM>(path.data()))));
  SendMessageW(list, LB_DELETESTRING, from, 0);
  // After the deletion, index to is already the final place: moving 0 to 2 in A B C D leaves B C
  // D, then B C A D.
  SendMessageW(list, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(path.c_str()));
  SelectEntry(to);
  RefreshBook();
  return 0;
}
