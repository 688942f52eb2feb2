/*
 * Draws a picture scaled to the client area and lets the user drag the surrounding window by it. A
 * button press enters DragOwner, which runs a nested mouse loop and hands each movement to
 * MoveWindowBy. Setting a new picture or text repaints only once the window exists.
 */
#include "foundation/ui/logo_wnd.h"

#include "foundation/ui/small_windows.h"
#include "framework/mouse_loop.h"
#include "resources/foundation_ids.h"

namespace {

HCURSOR MoveCursor() { return LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_MOVE_HANDLE)); }

// Keeps the size; a child moves within its parent's client area.
void MoveWindowBy(HWND window, int dx, int dy) {
  RECT r;
  GetWindowRect(window, &r);
  POINT topLeft = {r.left + dx, r.top + dy};
  // GetWindowRect gives screen coordinates, but SetWindowPos places a child relative to its
  // parent's client area.
  if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(window), &topLeft);
  SetWindowPos(window, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CLogoWnd::~CLogoWnd() { Destroy(); }

void CLogoWnd::SetImage(std::unique_ptr<CImg> image) {
  image_ = std::move(image);
  if (hwnd()) Invalidate(false);
}

void CLogoWnd::SetText(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  if (hwnd()) Invalidate(true);
}

WindowClassSpec CLogoWnd::WindowClass() const { return SelfPaintedClass(L"BwLogoWnd"); }

void CLogoWnd::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle |= WS_EX_TOOLWINDOW; }

bool CLogoWnd::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_PAINT: return OnPaint();
    case WM_SETFOCUS: return true;
    case WM_LBUTTONDOWN: DragOwner(m); return false;  // then the default handling
    // The window class has no cursor, so the move cursor is set again on each mouse move.
    case WM_MOUSEMOVE: SetCursor(MoveCursor()); return true;
  }
  return false;
}

bool CLogoWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  if (image_ && !image_->IsNull()) {
    RECT client;
    GetClientRect(hwnd(), &client);
    RECT whole = {0, 0, image_->GetWidth(), image_->GetHeight()};
    image_->DrawPartHighQuality(dc, whole, 0, 0, client.right, client.bottom);
  }
  EndPaint(hwnd(), &ps);
  return true;
}

// Moves the owner (the parent when there is none) with the mouse until the
// primary button is released, wherever that happens.
void CLogoWnd::DragOwner(Msg& m) {
  // A child window has no owner, in which case its parent is the one dragged.
  HWND target = GetWindow(hwnd(), GW_OWNER);
  if (!target) target = GetParent(hwnd());
  POINT last;
  // Screen coordinates are used because this window travels with its target, which would distort
  // positions measured relative to it.
  GetCursorPos(&last);
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE) return true;
    SetCursor(MoveCursor());
    POINT now = msg.pt;
    if (target && (now.x != last.x || now.y != last.y)) MoveWindowBy(target, now.x - last.x, now.y - last.y);
    // Each step counts from the previous one: a cursor going from 100 to 105 to 112 moves the
    // target by 5 and then by 7.
    last = now;
    return true;
  });
  if (target) SetFocus(target);
}
