#include "manager/shell/child_view.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "bookmodel/recycle_folder.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "framework/clipboard.h"
#include "framework/mouse_loop.h"
#include "manager/shell/main_frame.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/shell/shell_art.h"
#include "manager/storage/app_link.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/file_streams.h"
#include "manager/storage/portable/bookshelf_file.h"
#include "resources/manager_ids.h"
#include "resources/manager_notices_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

constexpr UINT_PTR kPreviewTimerId = 101;
constexpr size_t kMaxDroppedFiles = 10000;

bool Japanese() { return IsJapaneseSystem(); }

// a * b / c to the nearest integer.
int MulDivRound(int a, int b, int c) { return int(std::lround(double(a) * b / c)); }

// The client size and the two numbers every placement starts from: the
// shelf list's width A, and d, the 16 pixels the lists grow by when there is
// no trash-folder button under them.
struct ViewMetrics {
  int W, H, A, d;
};

ViewMetrics MetricsOf(HWND view) {
  RECT client;
  GetClientRect(view, &client);
  const int W = client.right, H = client.bottom;
  return {W, H, MulDivRound(W, 440, 1024), GetDlgItem(view, IDC_TRASH_FOLDER) ? 0 : 16};
}

}  // namespace

// Which button exists, what it shows and where its picture is.
struct CChildView::ButtonSpec {
  int id;
  int stripJa, stripEn, cell;
  int cx, cy;
};

const CChildView::ButtonSpec* CChildView::FindButton(int id) {
  static const ButtonSpec specs[] = {
      {IDC_EXIT, kStripTopIcons, kStripTopIcons, 5, 17, 17},
      {IDC_SETTINGS, kStripTopIcons, kStripTopIcons, 6, 17, 17},
      {IDC_MINIMIZE, kStripTopIcons, kStripTopIcons, 4, 17, 17},
      {IDC_MANUAL, kStripTopIcons, kStripTopIcons, 3, 17, 17},
      {IDC_HOMEPAGE, kStripTopIcons, kStripTopIcons, 1, 17, 17},
      {IDC_UPDATE, kStripTopIcons, kStripTopIcons, 2, 17, 17},
      {IDC_BOOK_UP, kStripArrows, kStripArrows, 1, 18, 18},
      {IDC_BOOK_DOWN, kStripArrows, kStripArrows, 2, 18, 18},
      {IDC_BOOK_TOP, kStripArrows, kStripArrows, 0, 18, 18},
      {IDC_BOOK_BOTTOM, kStripArrows, kStripArrows, 3, 18, 18},
      {IDC_LOAD_BOOK_FILE, kStripLoadBook, kStripLoadBook, 0, 18, 18},
      {IDC_EDIT_BOOK, kStripCommandsJa, kStripCommandsEn, 0, 70, 18},
      {IDC_ADD_BOOK, kStripCommandsJa, kStripCommandsEn, 1, 70, 18},
      {IDC_DELETE_BOOK, kStripCommandsJa, kStripCommandsEn, 2, 70, 18},
      {IDC_OPEN_BOOK, kStripCommandsJa, kStripCommandsEn, 3, 70, 18},
      {IDC_BOOK_OPERATIONS, kStripCommandsJa, kStripCommandsEn, 5, 70, 18},
      {IDC_SHELF_UP, kStripArrows, kStripArrows, 1, 18, 18},
      {IDC_SHELF_DOWN, kStripArrows, kStripArrows, 2, 18, 18},
      {IDC_SHELF_TOP, kStripArrows, kStripArrows, 0, 18, 18},
      {IDC_SHELF_BOTTOM, kStripArrows, kStripArrows, 3, 18, 18},
      {IDC_IMPORT_XML, kStripImportXml, kStripImportXml, 0, 18, 18},
      {IDC_SHELF_DISC, kStripShelfDiscJa, kStripShelfDiscEn, 0, 126, 18},
      {IDC_SAVE_SHELF_FILE, kStripShelfFileJa, kStripShelfFileEn, 0, 126, 18},
      {IDC_LOAD_SHELF_FILE, kStripLoadShelf, kStripLoadShelf, 0, 18, 18},
      {IDC_RENAME_SHELF, kStripCommandsJa, kStripCommandsEn, 0, 70, 18},
      {IDC_ADD_SHELF, kStripCommandsJa, kStripCommandsEn, 1, 70, 18},
      {IDC_DELETE_SHELF, kStripCommandsJa, kStripCommandsEn, 2, 70, 18},
      {IDC_DUPLICATE_SHELF, kStripCommandsJa, kStripCommandsEn, 4, 70, 18},
      {IDC_TRASH_FOLDER, kStripTrash, kStripTrash, 0, 17, 17},
  };
  for (const ButtonSpec& spec : specs)
    if (spec.id == id) return &spec;
  return nullptr;
}

namespace {

// Whether the button exists in this edition and case.
bool ButtonExists(int id) {
  const CShelfwrightApp* app = TheApp();
  const bool disc = app->m_bDataBeside != 0, ja = Japanese();
  const int e = app->m_nEdition;
  switch (id) {
    case IDC_EXIT:
    case IDC_MINIMIZE:
    case IDC_MANUAL:
    case IDC_HOMEPAGE:
    case IDC_OPEN_BOOK: return true;
    case IDC_SETTINGS: return !disc && e != 4;
    case IDC_UPDATE: return !disc && ja;
    case IDC_LOAD_BOOK_FILE: return !disc && e != 1 && e != 4;
    case IDC_EDIT_BOOK:
    case IDC_ADD_BOOK:
    case IDC_BOOK_OPERATIONS: return !disc && e != 4;
    case IDC_IMPORT_XML: return !disc && (e == 2 || e == 7 || e == 9);
    case IDC_SHELF_DISC: return !disc && (e == 2 || e == 3 || e == 7);
    case IDC_SAVE_SHELF_FILE:
    case IDC_LOAD_SHELF_FILE: return !disc && (e == 2 || e == 3 || e == 7 || e == 9);
    case IDC_TRASH_FOLDER: return !disc && ja && e != 4;
    default: return !disc;  // the arrows and the other shelf and book commands
  }
}

// The tooltip of a button by the system language and edition.
std::wstring ButtonTip(int id) {
  const int e = TheApp()->m_nEdition;
  const bool ja = Japanese();
  auto bookTip = [&](const wchar_t* verbJa, const wchar_t* en) -> std::wstring {
    if (!ja) return en;
    std::wstring word = (e == 2 || e == 9) ? L"工事写真台帳" : e == 7 ? L"写真帳" : L"本";
    return word + verbJa;
  };
  switch (id) {
    case IDC_EXIT: return ja ? L"プログラムを終了" : L"exit program";
    case IDC_SETTINGS: return ja ? L"設定" : L"settings";
    case IDC_MINIMIZE: return ja ? L"最小化" : L"minimize";
    case IDC_MANUAL: return ja ? L"ヘルプ" : L"help";
    case IDC_HOMEPAGE: return ja ? L"ブランブルワークスのホームページへ" : L"Brambleworx's Web page";
    case IDC_UPDATE: return ja ? L"自動更新" : L"online update";
    case IDC_BOOK_UP:
    case IDC_SHELF_UP: return ja ? L"１つ上に移動" : L"up";
    case IDC_BOOK_DOWN:
    case IDC_SHELF_DOWN: return ja ? L"１つ下に移動" : L"down";
    case IDC_BOOK_TOP:
    case IDC_SHELF_TOP: return ja ? L"一番上に移動" : L"to top";
    case IDC_BOOK_BOTTOM:
    case IDC_SHELF_BOTTOM: return ja ? L"一番下に移動" : L"to down";
    case IDC_LOAD_BOOK_FILE:
      if (!ja) return L"Load Book File";
      return e == 3 ? L"ブックファイルを読み込み" : L"写真帳ファイルを読み込み";
    case IDC_EDIT_BOOK: return bookTip(L"を編集", L"edit Book");
    case IDC_ADD_BOOK: return bookTip(L"を追加", L"add Book");
    case IDC_DELETE_BOOK: return bookTip(L"を削除", L"delete Book");
    case IDC_OPEN_BOOK: return bookTip(L"を開く", L"open Book");
    case IDC_BOOK_OPERATIONS: return bookTip(L"の操作", L"Book Operations");
    case IDC_IMPORT_XML: return e == 7 ? L"XMLファイルを取り込み" : L"電子納品イメージを取り込み";
    case IDC_SHELF_DISC: return ja ? L"本棚CD(DVD)を作成" : L"create Bookshelf CD(DVD)";
    case IDC_SAVE_SHELF_FILE: return ja ? L"本棚をバックアップ" : L"save Bookshelf File";
    case IDC_LOAD_SHELF_FILE: return ja ? L"本棚ファイルを読み込み" : L"load Bookshelf File";
    case IDC_RENAME_SHELF: return ja ? L"本棚の編集" : L"edit Bookshelf";
    case IDC_ADD_SHELF: return ja ? L"本棚を追加" : L"add Bookshelf";
    case IDC_DELETE_SHELF: return ja ? L"本棚を削除" : L"delete Bookshelf";
    case IDC_DUPLICATE_SHELF: return ja ? L"本棚を複製" : L"duplicate Bookshelf";
    case IDC_TRASH_FOLDER: return ja ? L"ゴミ箱フォルダを開く" : L"open TrashBox Folder";
  }
  return L"";
}

}  // namespace

CChildView::CChildView() {
  CShelfwrightApp* app = TheApp();
  const int e = app->m_nEdition;
  if (e == 2 || e == 9)
    m_wndEmptyShelfHint.SetHelpText(LoadResourceString(IDS_HINT_ADD_LEDGER));
  else if (e == 4)
    m_wndEmptyShelfHint.SetHelpText(LoadStringPair(IDS_HINT_DROP_BOOK_FILE_JA, IDS_HINT_DROP_BOOK_FILE_EN));
  else if (e == 7)
    m_wndEmptyShelfHint.SetHelpText(LoadResourceString(IDS_HINT_ADD_ALBUM));
  else
    m_wndEmptyShelfHint.SetHelpText(LoadStringPair(IDS_HINT_ADD_BOOK_JA, IDS_HINT_ADD_BOOK_EN));
  m_wndNoShelfHint.SetHelpText(LoadStringPair(IDS_HINT_ADD_SHELF_JA, IDS_HINT_ADD_SHELF_EN));
  m_wndPreview.SetHelpText(std::wstring());

  ShelfStoreSettings settings;
  settings.dataRoot = app->m_strDataRoot;
  settings.programFolder = app->ProgramFolder();
  settings.edition = e;
  settings.useRegIni = app->m_bUseRegIni != 0;
  settings.recycle = app->m_pRecycle;
  settings.frame = this;
  m_store = std::make_unique<CShelfStore>(settings);
  m_store->SetUpdateFlag(app->m_bUpdateFlag != 0);
}

CChildView::~CChildView() { Destroy(); }

WindowClassSpec CChildView::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"ShelfwrightView";
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  spec.cursor = LoadCursorW(nullptr, IDC_ARROW);
  return spec;
}

void CChildView::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle &= ~DWORD(WS_EX_CLIENTEDGE); }

bool CChildView::CreateView(HWND frame) {
  return Create(frame, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, 0, RECT{0, 0, 0, 0},
                kManagerViewId);
}

bool CChildView::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_CREATE:
      if (!OnCreate()) m.result = -1;
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
    case WM_ERASEBKGND:
      m.result = 1;
      return true;
    case WM_PAINT:
      Paint();
      return true;
    case WM_CTLCOLORLISTBOX:
      m.result = reinterpret_cast<LRESULT>(HWND(m.lParam) == m_lstBooks || HWND(m.lParam) == m_lstShelves
                                               ? m_pBkBrush
                                               : GetStockObject(NULL_BRUSH));
      return true;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      m.result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return true;
    case WM_DRAWITEM:
      // The lists draw themselves (reflected); the buttons are drawn here.
      if (DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam))) {
        m.result = TRUE;
        return true;
      }
      return false;
    case WM_KEYDOWN:
      return OnKeyDown(UINT(m.wParam));
    case WM_MOUSEWHEEL:
      OnMouseWheel(GET_WHEEL_DELTA_WPARAM(m.wParam));
      return true;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(m.wParam));
      return true;
    case WM_LBUTTONDOWN:
      OnLButtonDown(m.Point());
      return true;
    case WM_MOUSEMOVE:
      OnMouseMove(m.Point());
      return false;
    case WM_VIEW_STARTUP:
      OnStartup();
      return true;
    case WM_TIMER:
      if (m.wParam != kPreviewTimerId) return false;
      // Clients that stopped ticking leave the link's list.
      if (CAppSvr* server = TheAppServer()) server->ExpireClients();
      OnPreviewTimer();
      return true;
    case WM_APP_LINK_LOST:
      OnLinkLost();
      return true;
    case WM_BOOK_DRAG:
      m.result = OnBookDragMessage(m.wParam, m.lParam);
      return true;
    case WM_SHELF_DRAG:
      m.result = OnShelfDragMessage(m.wParam, m.lParam);
      return true;
  }
  return false;
}

bool CChildView::OnCreate() {
  HWND frame = FrameHwnd();
  RECT r;
  GetWindowRect(frame, &r);
  HRGN region = CreateRoundRectRgn(0, 0, r.right - r.left + 1, r.bottom - r.top + 1, 4, 4);
  if (region && !SetWindowRgn(frame, region, TRUE)) DeleteObject(region);
  RECT client;
  GetClientRect(frame, &client);
  MoveWindow(hwnd(), 0, 0, client.right, client.bottom, FALSE);
  DragAcceptFiles(hwnd(), TRUE);
  CreateControls();
  if (TheApp()->m_nMode == 1 || TheAppServer()) {
    m_pClientWatch = std::make_unique<CClientWatch>();
    if (!m_pClientWatch->Start()) m_pClientWatch.reset();
  }
  PostMessageW(hwnd(), WM_VIEW_STARTUP, 0, 0);
  return true;
}

void CChildView::OnLinkLost() {
  // Shown here, on the window's thread, so that nothing else waits for the
  // user to close it; once, however often the link reports it.
  if (m_bLinkLostShown) return;
  m_bLinkLostShown = true;
  ShowMessageBox(hwnd(), LoadResourceString(IDS_LINK_LOST), MB_ICONINFORMATION);
}

HWND CChildView::MakeButton(int id) {
  if (!ButtonExists(id)) return nullptr;
  HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!button) return nullptr;
  m_buttons.push_back(button);
  m_toolTip.AddTool(button, std::wstring());
  if (id == IDC_HOMEPAGE) SetClassLongPtrW(button, GCLP_HCURSOR, LONG_PTR(LoadCursorW(nullptr, IDC_HAND)));
  return button;
}

void CChildView::CreateControls() {
  const bool ja = Japanese();
  m_font = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       ja ? L"ＭＳ ゴシック" : L"Arial");
  m_pBkBrush = CreateSolidBrush(kListBackground);
  m_toolTip.Create(hwnd());
  CShelfwrightApp* app = TheApp();
  const bool disc = app->m_bDataBeside != 0;
  for (int id : {IDC_EXIT, IDC_SETTINGS, IDC_MINIMIZE, IDC_MANUAL, IDC_HOMEPAGE, IDC_UPDATE}) MakeButton(id);
  const ShelfListOptions options = {app->m_nEdition, disc};
  m_wndBookList.SetOptions(options);
  m_wndShelfList.SetOptions(options);
  m_wndShelfList.SetDragCursor(app->m_hMoveCursor);
  m_wndBookList.Create(hwnd(), RECT{0, 0, 0, 0}, IDC_BOOK_LIST);
  m_lstBooks = m_wndBookList.hwnd();
  for (int id : {IDC_BOOK_UP, IDC_BOOK_DOWN, IDC_BOOK_TOP, IDC_BOOK_BOTTOM, IDC_LOAD_BOOK_FILE}) MakeButton(id);
  if (disc) {
    MakeButton(IDC_OPEN_BOOK);
  } else if (app->m_nEdition == 4) {
    MakeButton(IDC_DELETE_BOOK);
    MakeButton(IDC_OPEN_BOOK);
  } else {
    for (int id : {IDC_EDIT_BOOK, IDC_ADD_BOOK, IDC_DELETE_BOOK, IDC_OPEN_BOOK, IDC_BOOK_OPERATIONS}) MakeButton(id);
  }
  m_wndShelfList.Create(hwnd(), RECT{0, 0, 0, 0}, IDC_SHELF_LIST);
  m_lstShelves = m_wndShelfList.hwnd();
  for (int id : {IDC_SHELF_UP, IDC_SHELF_DOWN, IDC_SHELF_TOP, IDC_SHELF_BOTTOM, IDC_IMPORT_XML, IDC_SHELF_DISC,
                 IDC_SAVE_SHELF_FILE, IDC_LOAD_SHELF_FILE, IDC_RENAME_SHELF, IDC_ADD_SHELF, IDC_DELETE_SHELF,
                 IDC_DUPLICATE_SHELF, IDC_TRASH_FOLDER})
    MakeButton(id);
  LayoutControls();
  UpdateControls();
}

void CChildView::MoveControl(int id, int x, int y, int cx, int cy) {
  if (HWND control = Item(id)) MoveWindow(control, x, y, cx, cy, TRUE);
}

void CChildView::LayoutControls() {
  if (!m_lstShelves) return;
  const auto [W, H, A, d] = MetricsOf(hwnd());

  MoveControl(IDC_SHELF_LIST, 26, 63, A, H - 113 + d);
  int y = MulDivRound(H, 319, 768);
  for (int id : {IDC_SHELF_TOP, IDC_SHELF_UP, IDC_SHELF_DOWN, IDC_SHELF_BOTTOM}) {
    if (!Item(id)) continue;
    MoveControl(id, 5, y, 18, 18);
    y += 18;
  }
  y += 32 - 18;
  if (Item(IDC_IMPORT_XML)) {
    MoveControl(IDC_IMPORT_XML, 5, y, 18, 18);
    y += 32;
  }
  MoveControl(IDC_LOAD_SHELF_FILE, 5, y, 18, 18);
  MoveControl(IDC_TRASH_FOLDER, 14, H - 20, 17, 17);

  const int f = (A - 280) / 7;
  int x = 26 + 2 * f;
  for (int id : {IDC_RENAME_SHELF, IDC_ADD_SHELF, IDC_DELETE_SHELF, IDC_DUPLICATE_SHELF}) {
    MoveControl(id, x, H - 44 + d, 70, 18);
    x += 70 + f;
  }

  MoveControl(IDC_BOOK_LIST, A + 38, 63, W - A - 64, H - 113 + d);
  y = MulDivRound(H, 337, 768);
  for (int id : {IDC_BOOK_TOP, IDC_BOOK_UP, IDC_BOOK_DOWN, IDC_BOOK_BOTTOM}) {
    MoveControl(id, W - 23, y, 18, 18);
    y += 18;
  }
  MoveControl(IDC_LOAD_BOOK_FILE, W - 23, y - 18 + 32, 18, 18);

  const int g = (W - A - 64 - 350) / 8;
  x = A + 38 + 2 * g;
  for (int id : {IDC_EDIT_BOOK, IDC_ADD_BOOK, IDC_DELETE_BOOK, IDC_OPEN_BOOK, IDC_BOOK_OPERATIONS}) {
    // In edition 4 only "delete" and "open" exist; they keep their places.
    MoveControl(id, x, H - 44 + d, 70, 18);
    x += 70 + g;
  }

  const bool ja = Japanese();
  x = W - 25;
  MoveControl(IDC_EXIT, x, 6, 17, 17);
  for (int id : {IDC_MINIMIZE, IDC_MANUAL, IDC_UPDATE, IDC_HOMEPAGE, IDC_SETTINGS}) {
    if (!Item(id)) continue;
    if (id == IDC_SETTINGS && !(ja && !TheApp()->m_bDataBeside)) continue;  // keeps an empty rectangle
    x -= 21;
    MoveControl(id, x, 6, 17, 17);
  }
  for (int id : {IDC_SHELF_DISC, IDC_SAVE_SHELF_FILE}) {
    if (!Item(id)) continue;
    x -= 8 + 126;
    MoveControl(id, x, 6, 126, 18);
  }
  PlaceHintWindows();
}

int CChildView::SelectedShelf() const {
  if (!m_lstShelves) return -1;
  return int(SendMessageW(m_lstShelves, LB_GETCURSEL, 0, 0));
}

int CChildView::SelectedBook() const {
  if (!m_lstBooks) return -1;
  return int(SendMessageW(m_lstBooks, LB_GETCURSEL, 0, 0));
}

void CChildView::SetSelectedBook(int book) {
  if (m_lstBooks) SendMessageW(m_lstBooks, LB_SETCURSEL, WPARAM(book), 0);
  m_store->SelectBook(book);
}

void CChildView::UpdateControls() {
  if (!m_lstShelves) return;
  if (m_wndPreview.hwnd()) ShowWindow(m_wndPreview.hwnd(), SW_HIDE);
  if (IsIconic(FrameHwnd())) {
    for (CHelpWnd* hint : {&m_wndEmptyShelfHint, &m_wndNoShelfHint})
      if (hint->hwnd()) ShowWindow(hint->hwnd(), SW_HIDE);
    return;
  }
  const bool shelf = !m_store->shelves().empty() && SelectedShelf() >= 0;
  const int b = SelectedBook();
  const bool book = shelf && !m_store->books().empty() && b >= 0;
  const bool older = book && b < int(m_store->books().size()) &&
                     m_store->books()[size_t(b)]->m_state == BookEntryState::kOldStorage;
  for (HWND list : {m_lstShelves, m_lstBooks})
    if (!IsWindowVisible(list)) ShowWindow(list, SW_SHOW);
  auto enable = [this](int id, bool on) {
    if (HWND control = Item(id)) EnableWindow(control, on);
  };
  for (int id : {IDC_SHELF_TOP, IDC_SHELF_UP, IDC_SHELF_DOWN, IDC_SHELF_BOTTOM, IDC_LOAD_BOOK_FILE, IDC_RENAME_SHELF,
                 IDC_DELETE_SHELF, IDC_DUPLICATE_SHELF, IDC_ADD_BOOK, IDC_SHELF_DISC, IDC_SAVE_SHELF_FILE})
    enable(id, shelf);
  for (int id : {IDC_BOOK_TOP, IDC_BOOK_UP, IDC_BOOK_DOWN, IDC_BOOK_BOTTOM, IDC_DELETE_BOOK, IDC_OPEN_BOOK,
                 IDC_BOOK_OPERATIONS})
    enable(id, book);
  enable(IDC_EDIT_BOOK, book && !older);
  for (int id : {IDC_IMPORT_XML, IDC_ADD_SHELF, IDC_TRASH_FOLDER}) enable(id, true);

  if (m_wndEmptyShelfHint.hwnd())
    ShowWindow(m_wndEmptyShelfHint.hwnd(), shelf && m_store->books().empty() ? SW_SHOWNA : SW_HIDE);
  if (m_wndNoShelfHint.hwnd())
    ShowWindow(m_wndNoShelfHint.hwnd(), m_store->shelves().empty() ? SW_SHOWNA : SW_HIDE);
  PlaceHintWindows();
}

void CChildView::PlaceHintWindows() {
  if (!m_lstShelves) return;
  const auto [W, H, A, d] = MetricsOf(hwnd());
  POINT origin = {0, 0};
  ClientToScreen(hwnd(), &origin);
  auto centre = [&](CHelpWnd& hint, RECT area) {
    if (!hint.hwnd()) return;
    const int x = (area.left + area.right - 150) / 2 + origin.x, y = (area.top + area.bottom - 80) / 2 + origin.y;
    SetWindowPos(hint.hwnd(), nullptr, x, y, 150, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const bool shelf = !m_store->shelves().empty() && SelectedShelf() >= 0;
  if (shelf && m_store->books().empty()) centre(m_wndEmptyShelfHint, {A + 38, 63, W - 26, H - 50 + d});
  if (m_store->shelves().empty()) centre(m_wndNoShelfHint, {26, 63, A + 26, H - 50 + d});
}

void CChildView::Paint() {
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(hwnd(), &ps);
  RECT client;
  GetClientRect(hwnd(), &client);
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  if (CreateMemDC(dc, screen, bitmap, client.right, client.bottom, kViewBackground)) {
    DrawBanner(dc, client.right);
    DrawTexts(dc);
    BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    DeleteMemDC(dc, bitmap);
  }
  EndPaint(hwnd(), &ps);
}

void CChildView::DrawBanner(HDC dc, int width) {
  CShelfwrightApp* app = TheApp();
  const bool active = app->m_bAppActive != 0;
  HBITMAP strip = ShellStripBitmap(active ? kStripBannerActive : kStripBannerInactive);
  if (strip) {
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, strip);
    SIZE cell = ShellStripCell(kStripBannerActive);
    BitBlt(dc, 0, 0, std::min<int>(width, cell.cx), cell.cy, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  }
  const wchar_t* face = Japanese() ? L"ＭＳ ゴシック" : L"Arial";
  HFONT bold = CreateFontW(14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  HFONT plain = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, bold);
  const std::wstring& title = app->Title();
  if (active) {
    SetTextColor(dc, RGB(192, 192, 192));
    TextOutW(dc, 20, 9, title.c_str(), int(title.size()));
    SetTextColor(dc, RGB(32, 32, 32));
  } else {
    SetTextColor(dc, RGB(192, 192, 192));
  }
  TextOutW(dc, 19, 8, title.c_str(), int(title.size()));
  SIZE extent = {0, 0};
  GetTextExtentPoint32W(dc, title.c_str(), int(title.size()), &extent);
  SelectObject(dc, plain);
  wchar_t version[64];
  const int e = app->m_nEdition;
  swprintf(version, 64, (e == 1 || e == 4) ? L" %d.%d.%d.%d" : L" Ver.%d.%d.%d.%d", HIWORD(app->m_dwVersionMS),
           LOWORD(app->m_dwVersionMS), HIWORD(app->m_dwVersionLS), LOWORD(app->m_dwVersionLS));
  TextOutW(dc, extent.cx + 19, 10, version, int(wcslen(version)));
  SelectObject(dc, old);
  DeleteObject(bold);
  DeleteObject(plain);
}

void CChildView::DrawTexts(HDC dc) {
  [[maybe_unused]] const auto [W, H, A, d] = MetricsOf(hwnd());
  const bool ja = Japanese();
  CShelfwrightApp* app = TheApp();
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kViewText);
  HBRUSH bar = CreateSolidBrush(kHeaderBar);
  RECT shelfBar = {26, 43, 26 + A, 63}, bookBar = {A + 38, 43, W - 26, 63};
  FillRect(dc, &shelfBar, bar);
  FillRect(dc, &bookBar, bar);
  DeleteObject(bar);
  auto out = [dc](int x, int y, const std::wstring& text) { TextOutW(dc, x, y, text.c_str(), int(text.size())); };

  const int e = app->m_nEdition;
  if (!m_store->shelves().empty() && SelectedShelf() >= 0) {
    const int n = int(m_store->books().size());
    if (!ja)
      out(A + 38, 29, FormatText(L"There are %d Books in the selected Bookshelf", n));
    else if (e == 2 || e == 9)
      out(A + 38, 29, FormatText(L"選択された本棚には %d 冊の工事写真台帳があります", n));
    else if (e == 7)
      out(A + 38, 29, FormatText(L"選択された本棚には %d 冊の写真帳があります", n));
    else
      out(A + 38, 29, FormatText(L"選択された本棚には %d 冊のブックがあります", n));
  }
  const std::wstring& root = app->m_strDataRoot;
  const int shelves = int(m_store->shelves().size());
  if (root.size() >= 2 && iswalpha(root[0]) && root[1] == L':') {
    ULARGE_INTEGER freeBytes = {};
    std::wstring drive = root.substr(0, 2);
    std::wstring space = L"0 MB";
    if (GetDiskFreeSpaceExW(drive.c_str(), &freeBytes, nullptr, nullptr)) {
      const uint64_t mb = freeBytes.QuadPart >> 20;
      space = mb >= 1024 ? FormatText(L"%.1f GB", double(mb) / 1024.0) : FormatText(L"%d MB", int(mb));
    }
    out(26, 29, ja ? FormatText(L"現在 %d 個の本棚があります/ドライブの空き:%s", shelves, space.c_str())
                   : FormatText(L"There are %d Bookshelves/free space:%s", shelves, space.c_str()));
  } else {
    out(26, 29, ja ? FormatText(L"現在 %d 個の本棚があります", shelves) : FormatText(L"There are %d Bookshelves", shelves));
  }
  if (Item(IDC_TRASH_FOLDER) && app->m_pRecycle)
    out(39, H - 19, app->m_pRecycle->GetNotice() + L"左端のゴミ箱アイコンをクリックするとゴミ箱フォルダを整理できます。");

  out(28, 47, L"No.");
  out(66, 47, ja ? L"名前" : L"Name");
  out(A - 9, 47, ja ? L"冊数" : L"Books");
  out(A + 40, 47, L"No.");
  RECT cover = {A + 74, 47, A + 154, 63};
  DrawTextW(dc, ja ? L"表紙" : L"Cover", -1, &cover, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  out(A + 154, 47, ja ? L"プロパティ" : L"Properties");
  SelectObject(dc, oldFont);
}

bool CChildView::DrawButton(DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_BUTTON) return false;
  const ButtonSpec* spec = FindButton(int(item.CtlID));
  if (!spec) return false;
  HBITMAP strip = ShellStripBitmap(Japanese() ? spec->stripJa : spec->stripEn);
  if (!strip) return false;
  const SIZE cell = ShellStripCell(spec->stripJa);
  const int sx = spec->cell * cell.cx, sy = (item.itemState & ODS_SELECTED) ? cell.cy : 0;
  const RECT& r = item.rcItem;
  HDC src = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(src, strip);
  if (item.itemState & ODS_DISABLED) {
    HBRUSH face = CreateSolidBrush(kViewBackground);
    FillRect(item.hDC, &r, face);
    DeleteObject(face);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 50, 0};
    AlphaBlend(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, src, sx, sy, cell.cx, cell.cy, blend);
  } else {
    BitBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, src, sx, sy, SRCCOPY);
  }
  SelectObject(src, old);
  DeleteDC(src);
  return true;
}

bool CChildView::OnNotify(NMHDR& header, LRESULT& result) {
  if (header.code != TTN_GETDISPINFOW) return false;
  auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
  HWND tool = (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(header.idFrom) : nullptr;
  std::wstring text;
  if (tool && GetParent(tool) == hwnd()) text = ButtonTip(GetDlgCtrlID(tool));
  wcsncpy(info.szText, text.substr(0, 79).c_str(), 80);
  info.szText[79] = 0;
  info.lpszText = info.szText;
  result = 0;
  return true;
}

// Lists.

void CChildView::DetachLists() {
  if (!m_lstShelves) return;
  ResetHover();
  const int book = SelectedBook();
  if (book >= 0) m_store->SelectBook(book);
  m_wndBookList.ResetContent();
  m_wndShelfList.ResetContent();
}

void CChildView::LoadShelves() {
  DetachLists();
  CShelfwrightApp* app = TheApp();
  m_store->LoadShelves(app->m_nCurShelf);
  app->m_bUpdateFlag = 0;
  m_nCurShelf = m_store->CurrentShelf();
  if (m_nCurShelf >= 0) app->m_nCurShelf = m_nCurShelf;
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::SelectShelf(int shelf) {
  EndPartnerPick();  // the partner is picked on the first book's shelf
  DetachLists();
  m_store->SelectBook(-1);
  m_store->SelectShelf(shelf);
  m_nCurShelf = m_store->CurrentShelf();
  if (m_nCurShelf >= 0) TheApp()->m_nCurShelf = m_nCurShelf;
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::RefreshShelfList() {
  if (!m_lstShelves) return;
  m_nCurShelf = m_store->CurrentShelf();
  if (m_nCurShelf >= 0) TheApp()->m_nCurShelf = m_nCurShelf;
  SendMessageW(m_lstShelves, WM_SETREDRAW, FALSE, 0);
  m_wndShelfList.ResetContent();
  for (const auto& shelf : m_store->shelves()) m_wndShelfList.AddItem(shelf.get());
  SendMessageW(m_lstShelves, LB_SETCURSEL, WPARAM(m_nCurShelf), 0);
  SendMessageW(m_lstShelves, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_lstShelves, nullptr, TRUE);
}

void CChildView::RefreshBookList() {
  if (!m_lstBooks) return;
  SendMessageW(m_lstBooks, WM_SETREDRAW, FALSE, 0);
  m_wndBookList.ResetContent();
  for (const auto& book : m_store->books()) m_wndBookList.AddItem(book.get());
  int sel = m_store->SelectedBook();
  if (sel < 0 && !m_store->books().empty()) sel = 0;
  SetSelectedBook(sel);
  SendMessageW(m_lstBooks, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_lstBooks, nullptr, TRUE);
  UpdateControls();
  Invalidate(false);
}

// Files.

bool CChildView::IsBookshelfFile(const std::wstring& path) const {
  // A file the link's server holds is not opened here.
  if (IsAppServerPath(path)) return false;
  if (!HasBookshelfFileExtension(path, TheApp()->m_nEdition)) return false;
  InputFile in(path);
  uint8_t magic[kBookshelfMagicSize];
  return in.IsOpen() && in.Read(magic, sizeof magic) == sizeof magic && HasBookshelfMagic(magic, sizeof magic);
}

bool CChildView::ImportIfBookFile(const std::wstring& path) {
  std::vector<uint8_t> header(65536, 0);
  if (IsAppServerPath(path) || !IdentifyBookFile(path, TheApp()->m_nEdition, header.data())) return false;
  DetachLists();
  // A book needs a shelf to go into: without one, one is made, named after
  // the file; when that fails the user is told why nothing came in.
  if (m_store->CurrentShelf() < 0) {
    std::wstring name, title;
    GetPathFileName(path, name);
    GetPathWithoutExt(name, title);
    if (!m_store->AddShelf(title.substr(0, 99))) {
      RefreshShelfList();
      RefreshBookList();
      ShowMessageBox(hwnd(), LoadStringPair(IDS_FOLDER_CREATE_FAILED_JA, IDS_FOLDER_CREATE_FAILED_EN), MB_ICONSTOP);
      return true;
    }
  }
  m_store->ImportBookFile(header.data(), path);
  RefreshShelfList();
  RefreshBookList();
  return true;
}

void CChildView::ImportShelfFile(const std::wstring& path) {
  DetachLists();
  m_store->ImportShelfFile(path);
  RefreshShelfList();
  RefreshBookList();
}

// EditorFrame.

RECT CChildView::WindowRect() {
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

// Keys, wheel, drops and list notifications.

bool CChildView::ListHasFocusAndSelection(HWND list) const {
  return list && GetFocus() == list && SendMessageW(list, LB_GETCOUNT, 0, 0) > 0 &&
         SendMessageW(list, LB_GETCURSEL, 0, 0) >= 0;
}

void CChildView::MoveListSelection(HWND list, int step) {
  const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  const int sel = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
  const int next = std::clamp(sel + step, 0, count - 1);
  if (next != sel) {
    if (list == m_lstShelves) {
      SendMessageW(list, LB_SETCURSEL, WPARAM(next), 0);
      SelectShelf(next);
    } else {
      SetSelectedBook(next);
      UpdateControls();
    }
  }
  SetFocus(list);
}

bool CChildView::OnKeyDown(UINT key) {
  HWND focus = GetFocus();
  switch (key) {
    case VK_RETURN:
      if (ListHasFocusAndSelection(m_lstBooks)) {
        m_store->SelectBook(SelectedBook());
        m_store->RunEditorForBook(false);
        SetFocus(m_lstBooks);
      }
      return true;
    case VK_ESCAPE:
      // Escape first ends a pick of a partner; only then does it exit.
      if (m_bPickingPartner) EndPartnerPick();
      else OnExitCommand();
      return true;
    case VK_UP:
    case VK_DOWN:
      for (HWND list : {m_lstShelves, m_lstBooks})
        if (ListHasFocusAndSelection(list)) MoveListSelection(list, key == VK_UP ? -1 : 1);
      return true;
    case VK_DELETE:
      if (TheApp()->m_bDataBeside) return true;
      if (focus == m_lstShelves) OnDeleteShelf();
      else if (focus == m_lstBooks) OnDeleteBook();
      return true;
    case VK_F1:
      OnManual();
      return true;
    case VK_F7:
      if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_MENU) < 0) {
        const int b = SelectedBook();
        if (b >= 0 && b < int(m_store->books().size()) && m_store->books()[size_t(b)]->m_pBook) {
          std::u16string id = m_store->books()[size_t(b)]->m_pBook->m_profile.BookId();
          std::wstring text(id.begin(), id.end());
          CClipboard clipboard(hwnd());
          if (clipboard.IsOpen() && clipboard.Empty())
            clipboard.Put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        }
        return true;
      }
      return false;
  }
  return false;
}

void CChildView::OnMouseWheel(int delta) {
  HWND list = nullptr;
  for (HWND candidate : {m_lstShelves, m_lstBooks})
    if (ListHasFocusAndSelection(candidate)) list = candidate;
  if (!list) return;
  const DWORD now = GetTickCount();
  if (now - m_dwLastWheelTick <= 9) return;
  m_dwLastWheelTick = now;
  m_nWheelTotal += delta;
  while (m_nWheelTotal >= 120) {
    m_nWheelTotal -= 120;
    MoveListSelection(list, -1);
  }
  while (m_nWheelTotal <= -120) {
    m_nWheelTotal += 120;
    MoveListSelection(list, 1);
  }
}

void CChildView::OnDropFiles(HDROP drop) {
  std::vector<std::wstring> files;
  for (const std::wstring& path : TakeDroppedFiles(drop, 512)) {
    if (files.size() >= kMaxDroppedFiles) break;
    if (PathExists(path) == kPathFolder) {
      std::vector<std::wstring> inside;
      ListFolder(path, inside, true, false);
      for (const std::wstring& f : inside)
        if (files.size() < kMaxDroppedFiles) files.push_back(f);
    } else {
      files.push_back(path);
    }
  }
  int imported = 0;
  for (const std::wstring& file : files) {
    if (m_store->CurrentShelf() >= 0 && ImportIfBookFile(file)) ++imported;
    if (IsBookshelfFile(file)) {
      ImportShelfFile(file);
      ++imported;
    }
  }
  if (!files.empty() && imported == 0 && Japanese()) {
    CShelfwrightApp* app = TheApp();
    ShowMessageBox(hwnd(),
                   FormatText(LoadResourceString(IDS_CANNOT_DROP_HERE_JA).c_str(), app->m_strImageWord.c_str(),
                              app->m_strBookWord.c_str(), app->m_strImageWord.c_str()),
                   MB_ICONINFORMATION);
  }
}

bool CChildView::OnListCommand(UINT id, UINT code) {
  if (id == IDC_BOOK_LIST) {
    if (code == LBN_SELCHANGE) {
      m_store->SelectBook(SelectedBook());
      UpdateControls();
      if (m_bPickingPartner) {
        m_bPickingPartner = 0;
        ClipCursor(nullptr);
        CombineBooks(SelectedBook(), -1);
      }
      return true;
    }
    if (code == LBN_DBLCLK) {
      m_store->SelectBook(SelectedBook());
      CShelfwrightApp* app = TheApp();
      if (app->m_nEdition == 4 || app->m_bDataBeside)
        m_store->RunEditorForBook(false);
      else
        OnEditBook();
      SetFocus(m_lstBooks);
      return true;
    }
  } else if (id == IDC_SHELF_LIST) {
    if (code == LBN_SELCHANGE) {
      const int sel = SelectedShelf();
      if (sel != m_nCurShelf && sel >= 0) {
        m_dwShelfSelectTick = GetTickCount();
        SelectShelf(sel);
      }
      return true;
    }
    if (code == LBN_DBLCLK) {
      if (GetTickCount() - m_dwShelfSelectTick > 499) OnRenameShelf();
      return true;
    }
  }
  return false;
}

// Drags out of the lists: the lists run the mouse loop, the view answers
// where the cursor is and carries out the drop.

LRESULT CChildView::OnBookDragMessage(WPARAM wParam, LPARAM lParam) {
  const int from = LOWORD(lParam), to = HIWORD(lParam);
  switch (wParam) {
    case 0: return BookDragHitTest(m_lstBooks, m_lstShelves, m_store->CurrentShelf());
    case 1:
      DetachLists();
      if (m_store->MoveBookInShelf(from, to)) m_store->SelectBook(to);
      RefreshBookList();
      return 0;
    case 2:
      DetachLists();
      m_store->MoveBookToShelf(to, from);
      RefreshShelfList();
      RefreshBookList();
      return 0;
  }
  return 0;
}

LRESULT CChildView::OnShelfDragMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0) return ShelfDragHitTest(m_lstShelves);
  if (wParam == 1) {
    DetachLists();
    m_store->MoveShelf(LOWORD(lParam), HIWORD(lParam));
    RefreshShelfList();
    RefreshBookList();
  }
  return 0;
}

// Frameless move and resize.

void CChildView::OnMouseMove(POINT pt) {
  RECT client;
  GetClientRect(hwnd(), &client);
  const int code = HitTestHandle(16, client, pt, 8, false);
  SetCursor(code ? LoadHandleCursor(code) : LoadCursorW(nullptr, IDC_ARROW));
}

void CChildView::OnLButtonDown(POINT pt) {
  RECT client;
  GetClientRect(hwnd(), &client);
  const int code = HitTestHandle(16, client, pt, 8, false);
  if (code >= 1 && code <= 8)
    ResizeLoop(code);
  else
    MoveLoop();
}

void CChildView::MoveLoop() {
  HWND frame = FrameHwnd();
  POINT start;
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
  for (HWND list : {m_lstShelves, m_lstBooks}) SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  const bool left = code == 1 || code == 3 || code == 5, right = code == 2 || code == 4 || code == 7;
  const bool top = code == 1 || code == 2 || code == 6, bottom = code == 3 || code == 4 || code == 8;
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE) return true;
    SetCursor(LoadHandleCursor(code));
    POINT now;
    GetCursorPos(&now);
    RECT r = r0;
    const int dx = now.x - start.x, dy = now.y - start.y;
    if (left) r.left = std::min<LONG>(r0.left + dx, r0.right - kMinFrameWidth);
    if (right) r.right = std::max<LONG>(r0.right + dx, r0.left + kMinFrameWidth);
    if (top) r.top = std::min<LONG>(r0.top + dy, r0.bottom - kMinFrameHeight);
    if (bottom) r.bottom = std::max<LONG>(r0.bottom + dy, r0.top + kMinFrameHeight);
    MoveWindow(frame, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    return true;
  });
  for (HWND list : {m_lstShelves, m_lstBooks}) {
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  Invalidate(false);
}

void CChildView::OnDestroy() {
  if (m_pClientWatch) m_pClientWatch->Stop();
  m_pClientWatch.reset();
  StopHoverPreview();
  DetachLists();
  m_store->ClearBooks();
  m_store->SaveShelves();
  m_store->ClearShelves();
  for (CHelpWnd* w : {&m_wndEmptyShelfHint, &m_wndNoShelfHint, &m_wndPreview})
    if (w->hwnd()) w->Destroy();
  for (HWND button : m_buttons) DestroyWindow(button);
  m_buttons.clear();
  m_wndShelfList.Destroy();
  m_wndBookList.Destroy();
  m_lstShelves = m_lstBooks = nullptr;
  if (m_font) DeleteObject(m_font);
  m_font = nullptr;
  if (m_pBkBrush) DeleteObject(m_pBkBrush);
  m_pBkBrush = nullptr;
}
