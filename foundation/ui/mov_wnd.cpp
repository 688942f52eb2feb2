/*
 * Stretches the borrowed picture over the client area on WM_PAINT; without a picture it draws
 * nothing, yet still completes the paint cycle so that Windows stops asking for it.
 */
#include "foundation/ui/mov_wnd.h"

WindowClassSpec CMovWnd::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwMovWnd";
  spec.cursor = nullptr;
  spec.background = nullptr;
  return spec;
}

void CMovWnd::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle |= WS_EX_TOOLWINDOW; }

bool CMovWnd::OnMessage(Msg& m) {
  if (m.id != WM_PAINT) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  if (image_ && !image_->IsNull()) {
    RECT client;
    GetClientRect(hwnd(), &client);
    image_->DrawHighQuality(dc, client);
  }
  EndPaint(hwnd(), &ps);
  return true;
}
