#include "editor/viewers/book_wnd.h"

#include <string>

#include "foundation/messages.h"

namespace {
CBookWnd* g_bookWnd = nullptr;
}  // namespace

CBookWnd* TheBookWnd() { return g_bookWnd; }
void SetTheBookWnd(CBookWnd* book) { g_bookWnd = book; }

CBookWnd::CBookWnd() = default;

CBookWnd::~CBookWnd() {
  Destroy();
  if (m_hRgn) DeleteObject(m_hRgn);
  if (g_bookWnd == this) g_bookWnd = nullptr;
}

WindowClassSpec CBookWnd::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"PagewrightBookWnd";
  spec.background = nullptr;
  return spec;
}

bool CBookWnd::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_PAINT:
      Paint();
      return true;
    case WM_ERASEBKGND:
      m.result = 1;
      return true;
  }
  return false;
}

void CBookWnd::FitToParent() {
  HWND parent = hwnd() ? GetParent(hwnd()) : nullptr;
  if (!parent) return;
  RECT client;
  GetClientRect(parent, &client);
  MoveWindow(hwnd(), 0, 0, client.right, client.bottom, TRUE);
  const int pageWidth = m_profile.PageWidthForUse();
  if (client.right > 40) m_dZoom = double(client.right - 40) / (2.0 * pageWidth);
}

void CBookWnd::Refresh(BOOL) {
  if (!hwnd()) return;
  UpdateWindowRgn(nullptr);
  Invalidate(false);
}

void CBookWnd::GoToSpread(int target, BOOL) {
  const int spreads = GetSpreadCount();
  if (spreads == 0) return;
  m_bFrontCover = target == -2;
  m_bBackCover = target == -1;
  if (target == -2) m_nCurSpread = 0;
  else if (target == -1) m_nCurSpread = spreads - 1;
  else m_nCurSpread = target < 0 ? 0 : target >= spreads ? spreads - 1 : target;
  Refresh(TRUE);
}

void CBookWnd::UpdateWindowRgn(HRGN add) {
  if (!hwnd()) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  HRGN region = CreateRoundRectRgn(0, 0, client.right + 1, client.bottom + 1, 16, 16);
  if (!region) return;
  if (add) {
    CombineRgn(add, add, region, RGN_OR);
    DeleteObject(region);
    return;
  }
  if (m_hRgn) DeleteObject(m_hRgn);
  m_hRgn = region;
  if (m_nViewMode != 0) {
    SendMessageW(GetParent(hwnd()), WM_APPLY_BOOK_REGION, 0, reinterpret_cast<LPARAM>(m_hRgn));
  } else {
    // The window owns a region it is given: it gets its own copy.
    HRGN own = CreateRectRgn(0, 0, 0, 0);
    if (own && CombineRgn(own, m_hRgn, nullptr, RGN_COPY) != ERROR) {
      if (!SetWindowRgn(hwnd(), own, TRUE)) DeleteObject(own);
    } else if (own) {
      DeleteObject(own);
    }
  }
}

bool CBookWnd::IsMouseOver() const {
  if (!hwnd() || !IsWindowEnabled(hwnd()) || !IsWindowVisible(hwnd())) return false;
  POINT pt;
  RECT r;
  GetCursorPos(&pt);
  GetWindowRect(hwnd(), &r);
  return PtInRect(&r, pt) && !IsOverNavBar();
}

void CBookWnd::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  RECT client;
  GetClientRect(hwnd(), &client);
  HBRUSH back = CreateSolidBrush(RGB(96, 96, 104));
  FillRect(dc, &client, back);
  DeleteObject(back);
  RECT page = {client.left + 20, client.top + 10, client.right - 20, client.bottom - 10};
  FillRect(dc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  std::u16string stored = m_profile.Title();
  std::wstring title(stored.begin(), stored.end());
  if (title.empty()) title = IsJapaneseSystem() ? L"題名未設定" : L"no title";
  std::wstring where = m_bFrontCover   ? std::wstring(IsJapaneseSystem() ? L"表紙" : L"front cover")
                       : m_bBackCover ? std::wstring(IsJapaneseSystem() ? L"裏表紙" : L"back cover")
                                      : FormatText(L"%d / %d", m_nCurSpread + 1, GetSpreadCount());
  std::wstring text = title + L"\n" + where;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT measure = page;
  DrawTextW(dc, text.c_str(), -1, &measure, DT_CENTER | DT_CALCRECT | DT_WORDBREAK);
  int height = measure.bottom - measure.top;
  RECT box = page;
  box.top = page.top + (page.bottom - page.top - height) / 2;
  DrawTextW(dc, text.c_str(), -1, &box, DT_CENTER | DT_WORDBREAK);
  SelectObject(dc, old);
  EndPaint(hwnd(), &ps);
}
