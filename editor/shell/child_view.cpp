#include "editor/shell/child_view.h"

#include "bookmodel/book_data.h"
#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/paths.h"

namespace {

constexpr COLORREF kBandColour = RGB(229, 234, 238);
constexpr int kBandHeight = 40, kMargin = 20;

std::wstring DefaultBookFolder() {
  std::wstring folder;
  GetModuleFolder(folder);
  return folder + kBookDataFileName;
}

// Where the book is kept: its own folder, or the default book beside the program.
std::wstring BookFolder() {
  CBookWnd* book = TheBookWnd();
  return TheApp()->HasOwnFolder() ? book->m_strBookDir : DefaultBookFolder();
}

}  // namespace

bool CChildView::CreateView(HWND frame) {
  if (!Create(frame, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, 0, RECT{0, 0, 0, 0}, kViewId))
    return false;
  PostMessageW(hwnd(), WM_VIEW_LOAD_BOOK, 0, 0);
  return true;
}

WindowClassSpec CChildView::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"PagewrightView";
  spec.background = nullptr;
  return spec;
}

void CChildView::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style &= ~DWORD(WS_BORDER);
  cs.dwExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
}

bool CChildView::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_VIEW_LOAD_BOOK:
      LoadBook();
      return true;
    case WM_PAINT:
      Paint();
      return true;
    case WM_ERASEBKGND:
      m.result = 1;
      return true;
    case WM_DESTROY:
      SaveBook();
      return false;
  }
  return false;
}

void CChildView::LoadBook() {
  CBookWnd* book = TheBookWnd();
  if (!book) return;
  m_loadStatus = BookLoadStatus::kMissing;
  LoadBookData(book, BookFolder(), nullptr, FALSE, &m_loadStatus);
  // A refused or unreadable file stays as it is; the first save keeps it aside.
  m_bLoaded = true;
  // The book frame makes the book window as its child.
  if (!m_wndBookFrame.hwnd() &&
      !m_wndBookFrame.Create(hwnd(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, RECT{0, 0, 0, 0}))
    return;
  RECT client;
  GetClientRect(hwnd(), &client);
  Layout(client.right, client.bottom);
  book->GoToSpread(book->m_profile.ShownSpread(), FALSE);
  Invalidate(true);
}

void CChildView::SaveBook() {
  CBookWnd* book = TheBookWnd();
  if (!book || !m_bLoaded) return;
  m_bLoaded = false;
  std::wstring folder = BookFolder();
  if (PathExists(folder) != kPathFolder) CreateFolderPath(folder);
  // The file could not be read at start: what the book shows is not what the
  // file holds, so the file is kept whole, whatever it reads as now.
  if (m_loadStatus != BookLoadStatus::kUnreadable || KeepBookDataAside(folder)) SaveBookData(folder, book);
  m_wndBookFrame.Destroy();  // and with it the book window
}

void CChildView::Layout(int cx, int cy) {
  // The book frame refits the book window when it is resized.
  if (!m_wndBookFrame.hwnd()) return;
  MoveWindow(m_wndBookFrame.hwnd(), kMargin, kBandHeight, cx - 2 * kMargin, cy - kBandHeight - kMargin, TRUE);
}

void CChildView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  RECT client;
  GetClientRect(hwnd(), &client);
  HBRUSH band = CreateSolidBrush(kBandColour);
  FillRect(dc, &client, band);
  DeleteObject(band);
  CPagewrightApp* app = TheApp();
  std::wstring title = app->Title();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TheApp()->m_bActive ? RGB(20, 30, 60) : RGB(120, 120, 130));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT text = {26, 0, client.right - 26, kBandHeight};
  DrawTextW(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(hwnd(), &ps);
}
