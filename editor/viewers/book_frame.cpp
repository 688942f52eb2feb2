/*
 * Hosts the book window, found through TheBookWnd, and paints the area around it. Creating the
 * frame creates the book window inside it, resizing refits and redraws it, and destroying the
 * frame destroys it. Left clicks and wheel turns that reach the frame are passed on while the book
 * window exists.
 */
#include "editor/viewers/book_frame.h"

#include "editor/viewers/book_wnd.h"
#include "foundation/drawing.h"

// Destroyed here, while this class's OnMessage still applies; from the base destructor WM_DESTROY
// would no longer reach it.
CBookFrame::~CBookFrame() { Destroy(); }

WindowClassSpec CBookFrame::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwBookFrame";
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  return spec;
}

bool CBookFrame::OnMessage(Msg& m) {
  CBookWnd* book = TheBookWnd();
  bool bookWindow = book && book->hwnd();
  switch (m.id) {
    case WM_CREATE:
      // A result of -1 from WM_CREATE makes the creation of the frame itself fail.
      if (!book || !book->CreateIn(hwnd(), 0)) m.result = -1;
      return true;
    case WM_SIZE:
      if (bookWindow) {
        book->FitToParent();
        book->Refresh(TRUE);
      }
      return true;
    case WM_ERASEBKGND:
      // Reports the background as erased, so the single copy in WM_PAINT fills it without flicker.
      m.result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      RECT client;
      GetClientRect(hwnd(), &client);
      COLORREF colour = book && book->m_crBackground != kNoColour ? book->m_crBackground : RGB(96, 96, 96);
      HDC mem;
      HBITMAP bitmap;
      if (CreateMemDC(mem, dc, bitmap, client.right, client.bottom, colour)) {
        BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
        DeleteMemDC(mem, bitmap);
      }
      EndPaint(hwnd(), &ps);
      return true;
    }
    case WM_MOUSEMOVE:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A click beside the spread can still turn pages (over the stacks).
      if (bookWindow) {
        POINT p = m.Point();
        MapWindowPoints(hwnd(), book->hwnd(), &p, 1);
        book->OnLButtonDown(UINT(m.wParam), p);
      }
      return true;
    case WM_MOUSEWHEEL:
      if (bookWindow) book->OnMouseWheel(m.wParam, m.lParam);
      return true;
    case WM_DESTROY:
      if (bookWindow) book->Destroy();
      return false;
  }
  return false;
}
