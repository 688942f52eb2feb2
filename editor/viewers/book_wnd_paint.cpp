// The book window's painting: the page stacks and the surround around the
// spread (the spread itself is the page viewer's), and the caption.
#include "editor/viewers/book_wnd.h"

#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "foundation/wide_text.h"


namespace {

constexpr COLORREF kShadowColour = RGB(160, 160, 160);
constexpr COLORREF kDefaultSurround = RGB(96, 96, 96);

}  // namespace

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
  bookview::Layout l = GetLayout();
  if (bookview::CanDraw(l)) {
    HDC own = dc ? nullptr : GetDC(hwnd());
    HDC target = dc ? dc : own;
    COLORREF surround = m_crBackground == kNoColour ? kDefaultSurround : m_crBackground;
    HDC mem;
    HBITMAP bitmap;
    if (CreateMemDC(mem, target, bitmap, l.clientWidth, l.clientHeight, surround)) {
      HGDIOBJ brush = SelectObject(mem, GetStockObject(DC_BRUSH));
      for (const bookview::StackPiece& piece :
           bookview::StackPieces(l, GetPosition(), {m_nLeftStack, m_nRightStack, m_nPagesInFlight}, m_nShadow)) {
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
