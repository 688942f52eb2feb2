/*
 * Runs a small popup bar with page buttons, a slider and a page label that steers a book window.
 * The bar keeps no position of its own: buttons and slider ask the book window to move, and
 * RecalcLayout, run on each refresh of the book, reads the position back into the button states,
 * the slider and the label. The viewer mode must be known before the window is made, because it
 * decides which buttons are created. The bar stays inactive when clicked.
 */
#include "editor/viewers/navigation_bar.h"

#include <commctrl.h>

#include "editor/viewers/book_wnd.h"
#include "editor/viewers/paint_scope.h"
#include "editor/viewers/portable/book_geometry.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"

using namespace bookview;

namespace {

constexpr COLORREF kLabelColour = RGB(32, 32, 32);

// A square button face in the button bitmap: x is its left edge and size its side. The pressed
// face lies directly below the normal one, at y = size.
struct Face {
  UINT id;
  int x, size;
};
// The offsets run on without gaps: five faces of 18 pixels reach 90, where the one of 8 begins.
// Widths and bitmap must be changed together.
constexpr Face kFaces[] = {{IDC_BAR_FIRST, 0, 18}, {IDC_BAR_PREVIOUS, 18, 18}, {IDC_BAR_NEXT, 36, 18},
                           {IDC_BAR_LAST, 54, 18},  {IDC_BAR_CLOSE, 72, 18},    {IDC_BAR_HIDE, 90, 8}};

}  // namespace

CControl::CControl(CBookWnd* book) : m_pBookWnd(book), m_pBrush(CreateSolidBrush(kBarColour)) {}

// The window goes first, since painting its children uses the brush and the bitmap. The font is
// freed with the window, in WM_DESTROY.
CControl::~CControl() {
  Destroy();
  if (m_pBrush) DeleteObject(m_pBrush);
  if (m_bitmap) DeleteObject(m_bitmap);
}

WindowClassSpec CControl::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwNavigationBar";
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  spec.cursor = LoadCursorW(nullptr, IDC_ARROW);
  return spec;
}

// A tool window stays out of the taskbar and the Alt+Tab list.
void CControl::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle |= WS_EX_TOOLWINDOW; }

bool CControl::CreateBar(HWND owner, bool viewerMode) {
  // Must come before Create, which leads to OnCreate, where the mode is read.
  m_bViewer = viewerMode;
  return Create(owner, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                RECT{0, 0, 400, 20});
}

bool CControl::OnCreate() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  m_bitmap = static_cast<HBITMAP>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDB_BAR_BUTTONS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  for (const Face& face : kFaces) {
    // Outside viewer mode these two are not made, and RecalcLayout skips them because it finds no
    // child window.
    if (!m_bViewer && (face.id == IDC_BAR_HIDE || face.id == IDC_BAR_CLOSE)) continue;
    // All children start at (0, 0); RecalcLayout at the end of this method puts them in place.
    CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, face.size, face.size, hwnd(),
                    reinterpret_cast<HMENU>(UINT_PTR(face.id)), instance, nullptr);
  }
  CreateWindowExW(0, TRACKBAR_CLASSW, L"", WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS, 0, 0, 170, 20, hwnd(),
                  reinterpret_cast<HMENU>(UINT_PTR(IDC_BAR_SLIDER)), instance, nullptr);
  LOGFONTW lf = {};
  lf.lfHeight = 12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
  m_font = CreateFontIndirectW(&lf);
  RecalcLayout();
  return true;
}

void CControl::UpdateButtons() {
  BookPosition p = m_pBookWnd->GetPosition();
  bool left = AtLeftEnd(p), right = AtRightEnd(p);
  EnableWindow(Item(IDC_BAR_FIRST), !left);
  EnableWindow(Item(IDC_BAR_PREVIOUS), !left);
  EnableWindow(Item(IDC_BAR_NEXT), !right);
  EnableWindow(Item(IDC_BAR_LAST), !right);
}

void CControl::RecalcLayout() {
  if (!hwnd()) return;
  // A bar the user has hidden stays hidden through later refreshes, and a book without images
  // shows none.
  bool show = !m_bHiddenByUser && m_pBookWnd->GetImageCount() >= 1;
  ShowWindow(hwnd(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
  UpdateButtons();
  BarLayout layout = LayoutBar(m_bViewer);
  struct Placed {
    UINT id;
    Rect rect;
  } placed[] = {{IDC_BAR_HIDE, layout.hide}, {IDC_BAR_FIRST, layout.first}, {IDC_BAR_PREVIOUS, layout.previous},
                {IDC_BAR_NEXT, layout.next}, {IDC_BAR_LAST, layout.last},   {IDC_BAR_CLOSE, layout.close},
                {IDC_BAR_SLIDER, layout.slider}};
  // Every refresh of the book comes here: only a control that moves or
  // changes is redrawn (each redraw is a paint of its own, at once).
  for (const Placed& p : placed) {
    HWND child = Item(int(p.id));
    if (!child) continue;
    RECT now;
    GetWindowRect(child, &now);
    // Turns the screen rectangle into the bar's own coordinates, the ones the layout uses;
    // otherwise the comparison below would hardly ever match.
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&now), 2);
    if (p.rect == Rect{now.left, now.top, now.right, now.bottom}) continue;
    MoveWindow(child, p.rect.left, p.rect.top, p.rect.right - p.rect.left, p.rect.bottom - p.rect.top, FALSE);
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  m_nLabelX = layout.labelX;
  BookPosition p = m_pBookWnd->GetPosition();
  m_nRangeMin = 0;
  // Ten spreads give a range of 0 to 11. The range is set before the position because a trackbar
  // forces a position outside its range back into it.
  m_nRangeMax = p.spreads + 1;
  HWND slider = Item(IDC_BAR_SLIDER);
  if (SendMessageW(slider, TBM_GETRANGEMIN, 0, 0) != m_nRangeMin ||
      SendMessageW(slider, TBM_GETRANGEMAX, 0, 0) != m_nRangeMax)
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(m_nRangeMin, m_nRangeMax));
  // Sent only on a difference, so a refresh does not repaint a slider that is already right.
  if (SendMessageW(slider, TBM_GETPOS, 0, 0) != SliderPosition(p)) SendMessageW(slider, TBM_SETPOS, TRUE, SliderPosition(p));
  InvalidateRect(hwnd(), nullptr, FALSE);
}

bool CControl::OnCommand(UINT id, UINT code, HWND control) {
  BookPosition p = m_pBookWnd->GetPosition();
  switch (id) {
    case IDC_BAR_HIDE:
      // Remembered so that the next RecalcLayout does not show the bar again.
      m_bHiddenByUser = 1;
      ShowWindow(hwnd(), SW_HIDE);
      return true;
    case IDC_BAR_FIRST:
      m_pBookWnd->GoToSpread(EndTarget(p, false), FALSE);
      return true;
    case IDC_BAR_LAST:
      m_pBookWnd->GoToSpread(EndTarget(p, true), FALSE);
      return true;
    case IDC_BAR_PREVIOUS:
    case IDC_BAR_NEXT:
      // There may be no spread to step to, and then the click does nothing.
      if (auto target = StepTarget(p, id == IDC_BAR_NEXT)) m_pBookWnd->GoToSpread(*target, FALSE);
      return true;
    case IDC_BAR_CLOSE:
      // Posted, not sent, so that this click is finished before the window starts to close.
      PostMessageW(GetParent(m_pBookWnd->hwnd()), WM_CLOSE, 0, 0);
      return true;
  }
  return false;
}

void CControl::OnSlider() {
  HWND slider = Item(IDC_BAR_SLIDER);
  int pos = int(SendMessageW(slider, TBM_GETPOS, 0, 0));
  BookPosition after = SliderJump(m_pBookWnd->GetPosition(), pos);
  // Dragging reports the thumb many times over; without this test each report would refresh the
  // book even when the position is the same.
  if (after == m_pBookWnd->GetPosition()) return;
  // A jump, not a turn: no animation and no sound.
  m_pBookWnd->SetPosition(after);
  m_pBookWnd->Refresh(TRUE);
}

void CControl::DrawButton(const DRAWITEMSTRUCT& item) {
  const Face* face = nullptr;
  for (const Face& f : kFaces)
    if (f.id == item.CtlID) face = &f;
  if (!face) return;
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  HBRUSH brush = m_pBrush;
  // Filled first because a disabled face is blended over this colour.
  FillRect(dc, &r, brush);
  if (!m_bitmap) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, m_bitmap);
  int y = (item.itemState & ODS_SELECTED) ? face->size : 0;
  if (item.itemState & ODS_DISABLED) {
    // A constant opacity of 50 out of 255 lets about a fifth of the face show, which makes the
    // button look faded.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 50, 0};
    GdiAlphaBlend(dc, 0, 0, face->size, face->size, mem, face->x, y, face->size, face->size, blend);
  } else {
    BitBlt(dc, 0, 0, face->size, face->size, mem, face->x, y, SRCCOPY);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
}

void CControl::Paint(HDC dc) {
  RECT client;
  GetClientRect(hwnd(), &client);
  HDC mem;
  HBITMAP bitmap;
  if (!CreateMemDC(mem, dc, bitmap, client.right, client.bottom, kBarColour)) return;
  // A negative value means that the layout has no room for a label. Otherwise the label is centred
  // between this x and the right edge.
  if (m_nLabelX >= 0) {
    std::wstring label;
    m_pBookWnd->FormatPageLabel(label);
    HGDIOBJ old = SelectObject(mem, m_font);
    SetTextColor(mem, kLabelColour);
    SetBkMode(mem, TRANSPARENT);
    RECT area = {m_nLabelX, 0, client.right, client.bottom};
    DrawTextW(mem, label.c_str(), int(label.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(mem, old);
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
  DeleteMemDC(mem, bitmap);
}

bool CControl::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_CREATE:
      // An answer of -1 makes the creation of the window fail.
      if (!OnCreate()) m.result = -1;
      return true;
    case WM_PAINT: {
      PaintScope paint(hwnd());
      Paint(paint.dc);
      return true;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased: Paint covers the whole client area, and erasing before it
      // would flicker.
      m.result = 1;
      return true;
    case WM_MOUSEACTIVATE:
      m.result = MA_NOACTIVATE;
      return true;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(m.lParam) == Item(IDC_BAR_SLIDER)) {
        // Clicks beside the thumb, dragging it and letting it go all end in OnSlider, which reads
        // the position from the slider itself.
        switch (LOWORD(m.wParam)) {
          case TB_PAGEUP:
          case TB_PAGEDOWN:
          case TB_THUMBPOSITION:
          case TB_THUMBTRACK:
            OnSlider();
            return true;
        }
      }
      return false;
    // The trackbar asks for its background with this message. It gets the bar's own brush, which
    // stays owned by the bar.
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(m.lParam) == Item(IDC_BAR_SLIDER)) {
        SetBkColor(reinterpret_cast<HDC>(m.wParam), kBarColour);
        m.result = reinterpret_cast<LRESULT>(m_pBrush);
      } else {
        m.result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      }
      return true;
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam));
      m.result = TRUE;
      return true;
    case WM_DESTROY:
      if (m_font) DeleteObject(m_font);
      // Cleared because a later WM_CREATE makes a new font. Returning false lets the usual
      // handling of the message go on.
      m_font = nullptr;
      return false;
  }
  return false;
}
