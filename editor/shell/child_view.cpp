#include "editor/shell/child_view.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwctype>

#include "bookmodel/book_data.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/tn_creator.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/drawing.h"
#include "foundation/image.h"
#include "foundation/img.h"
#include "foundation/internet.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/step_times.h"
#include "framework/mouse_loop.h"
#include "framework/trace.h"
#include "resources/book_window_ids.h"
#include "resources/editor_ids.h"

namespace {

// The thumbnail workers wait this long after the last key or mouse input.
constexpr DWORD kQuietBeforeThumbnailsMs = 5001;

constexpr COLORREF kViewColour = RGB(245, 250, 254);
constexpr COLORREF kHeaderBand = RGB(207, 211, 215);
constexpr COLORREF kHeaderText = RGB(88, 122, 194);
constexpr COLORREF kDisabledText = RGB(192, 192, 192);
constexpr COLORREF kListColour = RGB(229, 234, 238);
constexpr int kMinWidth = 975, kMinHeight = 480;

std::wstring FaceName() { return IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial"; }

HFONT MakeFont(int height, int weight) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, FaceName().c_str());
  return CreateFontIndirectW(&lf);
}

std::wstring DefaultBookFolder() {
  std::wstring folder;
  GetModuleFolder(folder);
  return folder + kBookDataFileName;
}

HWND FrameOf(HWND view) { return GetParent(view); }

bool HasDriveLetter(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' && iswalpha(path[0]);
}

}  // namespace

// Pure helpers.

void PreparePrintJob(uint8_t* job, const uint8_t* stored, size_t storedSize, bool frontCover, bool backCover,
                     int currentSpread, int spreadCount) {
  if (stored && storedSize == kPrintJobSize) {
    memcpy(job, stored, kPrintJobSize);
  } else {
    memset(job, 0, kPrintJobSize);
    job[0] = 1;
    job[8] = job[9] = 1;
    job[13] = 0;
  }
  int spread = frontCover ? 0 : backCover ? spreadCount - 1 : currentSpread;
  if (spread < 0) spread = 0;
  auto put16 = [&](size_t at, int v) {
    job[at] = uint8_t(v & 0xFF);
    job[at + 1] = uint8_t((v >> 8) & 0xFF);
  };
  put16(2, spread);
  put16(4, spread);
  put16(6, 3);
  job[10] = frontCover ? 1 : 0;
  job[11] = 0;
}

std::wstring NextBlankPath(const std::wstring& bookFolder, const std::vector<std::wstring>& entries) {
  for (int n = 0;; ++n) {
    std::wstring path = bookFolder + FormatText(L"\\null%d", n);
    bool used = false;
    for (const std::wstring& e : entries)
      if (_wcsicmp(e.c_str(), path.c_str()) == 0) used = true;
    if (!used) return path;
  }
}

int TakeWheelSteps(int& sum, int delta) {
  sum += delta;
  int steps = sum / WHEEL_DELTA;
  sum -= steps * WHEEL_DELTA;
  return steps;
}

// The window.

CChildView::~CChildView() {
  Destroy();
  for (auto& [id, strip] : m_strips)
    if (strip.bitmap) DeleteObject(strip.bitmap);
  if (m_pListBrush) DeleteObject(m_pListBrush);
}

bool CChildView::CreateView(HWND frame) {
  return Create(frame, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, 0, RECT{0, 0, 0, 0}, kViewId);
}

WindowClassSpec CChildView::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"PagewrightView";
  spec.cursor = nullptr;
  spec.icon = nullptr;
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  return spec;
}

void CChildView::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style &= ~DWORD(WS_BORDER);
  cs.dwExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
}

bool CChildView::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_CREATE:
      if (!OnCreate()) m.result = -1;
      return true;
    case WM_VIEW_LOAD_BOOK:
      OnStartup();
      return true;
    case WM_PAINT:
      Paint();
      return true;
    case WM_ERASEBKGND:
      m.result = 1;
      return true;
    case WM_SIZE:
      LayoutControls();
      return true;
    case WM_DRAWITEM: {
      auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam);
      if (item.CtlID == IDC_PHOTO_LIST) return false;  // the list draws itself
      if (item.CtlID == IDC_SUMMARY) DrawSummary(item);
      else DrawButton(item);
      m.result = TRUE;
      return true;
    }
    case WM_DELETEITEM:
      // One for every photo as the list goes (under Wine for every item of
      // an owner-drawn list): its items hold only their paths, nothing to
      // free, so the list's object is not looked up for each.
      if (m.wParam != IDC_PHOTO_LIST) return false;
      m.result = TRUE;
      return true;
    case WM_CTLCOLORLISTBOX:
      if (reinterpret_cast<HWND>(m.lParam) == List()) {
        SetBkColor(reinterpret_cast<HDC>(m.wParam), kListColour);
        m.result = reinterpret_cast<LRESULT>(m_pListBrush);
        return true;
      }
      m.result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      m.result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return true;
    case WM_KEYDOWN:
      OnKeyDown(UINT(m.wParam));
      return false;
    case WM_MOUSEWHEEL:
      OnMouseWheel(m.wParam);
      return true;
    case WM_MOUSEMOVE:
      OnMouseMove(m.Point());
      return false;
    case WM_LBUTTONDOWN:
      OnLButtonDown(m.Point());
      return true;
    case WM_TIMER:
      if (m.wParam != kThumbTimer) return false;
      OnTimer();
      return true;
    case WM_ENTERIDLE:
      TheApp()->m_dwLastInputTick = GetTickCount();
      return false;
    case WM_VIEW_REFIT_BOOK:
      RefitBookWnd();
      return true;
    case WM_VIEW_LIST_DRAG:
      m.result = OnListDrag(m.wParam, m.lParam);
      return true;
    case WM_VIEW_EMPTY_BOOK:
      return true;
    case WM_VIEW_TEXT_HINT:
      ShowTextEntryHint();
      return true;
    case WM_VIEW_SHOW_STORED:
      if (CBookWnd* book = TheBookWnd(); book && book->hwnd()) {
        book->GoToSpread(book->m_profile.ShownSpread(), FALSE);
        OnScrollToSpread();
      }
      return true;
    case WM_VIEW_SHOW_SELECTED:
      OnGoToSelected();
      return true;
    case WM_VIEW_REFRESH:
      RepaintSummary();
      Invalidate(true);
      RefreshBook();
      return true;
    case WM_VIEW_DELETE_LIST:
      if (m.lParam) DeletePhotos(*reinterpret_cast<const std::vector<int32_t>*>(m.lParam));
      return true;
    case WM_ADD_FILES: {
      std::unique_ptr<FileList> files(reinterpret_cast<FileList*>(m.lParam));
      if (files) ImportFiles(*files, -1);
      return true;
    }
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(m.wParam));
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
  }
  return false;
}

bool CChildView::OnCreate() {
  CPagewrightApp* app = TheApp();
  m_nEdition = app->m_nEdition;
  m_nLevel = ClampSizeLevel(int(GetAppProfileInt(L"app", L"tnsize2", 0)));
  m_pListBrush = CreateSolidBrush(kListColour);
  m_toolTip.Create(hwnd());
  DragAcceptFiles(hwnd(), TRUE);
  CreateChildren();
  PostMessageW(hwnd(), WM_VIEW_LOAD_BOOK, 0, 0);
  return true;
}

void CChildView::CreateChildren() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  m_font = MakeFont(12, FW_NORMAL);
  CBookWnd* book = TheBookWnd();
  m_buttons = ViewButtons(m_nEdition, IsJapaneseSystem(), book && book->HasSearchHits());
  auto button = [&](const ViewButton& b) {
    HWND h = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd(),
                             reinterpret_cast<HMENU>(UINT_PTR(b.id)), module, nullptr);
    if (h) m_toolTip.AddTool(h, b.tip);
    return h;
  };
  // The window buttons first, right to left; the hand cursor goes on the class.
  for (UINT id : {ID_VIEW_CLOSE, ID_VIEW_MINIMIZE, ID_VIEW_MANUAL, ID_VIEW_HOME_PAGE})
    for (const ViewButton& b : m_buttons)
      if (b.id == id) {
        HWND h = button(b);
        if (h && id == ID_VIEW_CLOSE)
          SetClassLongPtrW(h, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_HAND)));
      }
  CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 0, 0, 0, hwnd(),
                  reinterpret_cast<HMENU>(UINT_PTR(IDC_SUMMARY)), module, nullptr);
  m_list.SetBook(book);
  if (m_list.CreateList(hwnd(), RECT{0, 0, 0, 0}, IDC_PHOTO_LIST)) m_list.SetSizeLevel(m_nLevel);
  for (const ViewButton& b : m_buttons) {
    bool windowButton = b.id >= ID_VIEW_HOME_PAGE && b.id <= ID_VIEW_CLOSE;
    if (!windowButton) button(b);
  }
  m_wndBookFrame.Create(hwnd(), L"", WS_CHILD | WS_CLIPCHILDREN, 0, RECT{0, 0, 0, 0});
  if (book) {
    book->m_crBackground = kViewColour;
    book->m_filesChanged = [this] { RepaintSummary(); };
  }
}

std::wstring CChildView::BookFolder() const {
  CBookWnd* book = TheBookWnd();
  return TheApp()->HasOwnFolder() && book ? book->m_strBookDir : DefaultBookFolder();
}

void CChildView::OnStartup() {
  CBookWnd* book = TheBookWnd();
  if (!book) return;
  CPagewrightApp* app = TheApp();
  const bool own = app->HasOwnFolder();
  const std::wstring folder = BookFolder();
  m_loadStatus = BookLoadStatus::kMissing;
  NoteStep("load");
  // Started before the photos are listed (opening a book is no input of
  // the user's): the list and the spread hand the photos they show to the
  // workers instead of decoding them here.
  app->MakeThumbnailCreator(folder);
  if (CTnCreator* creator = app->ThumbnailCreator()) creator->Resume();
  NoteStep("workers started");
  {
    const TraceStep step("view: book data loaded");
    LoadBookData(book, folder, List(), FALSE, &m_loadStatus);
  }
  m_bLoaded = true;
  NoteStep("book read");
  // Only a folder whose book was read is tidied: with a book file that could
  // not be read, every photo would look unused.
  if (own && (m_loadStatus == BookLoadStatus::kLoaded || m_loadStatus == BookLoadStatus::kMissing)) {
    std::vector<std::wstring> extensions;
    GetImageExtensions(extensions);
    const TraceStep step("view: book folder synchronised");
    SyncBookFolder(hwnd(), folder, *book, extensions);
    NoteStep("folder synchronised");
  }
  if (m_nEdition == 2 || m_nEdition == 7 || m_nEdition == 9) {
    book->m_nFolderSize = 0;
    book->UpdateFolderSize();
    NoteStep("folder measured");
  }
  if (!m_wndHelp.hwnd()) {
    m_wndHelp.EnableDrop(IsJapaneseSystem() ? IDS_DROP_HINT_JA : IDS_DROP_HINT_EN, hwnd());
    m_wndHelp.Create(hwnd(), L"", WS_POPUP, 0, RECT{0, 0, 150, 80});
  }
  LayoutControls();
  PostMessageW(hwnd(), WM_VIEW_REFIT_BOOK, 0, 0);
  if (own) {
    if (!HasPhotos()) PostMessageW(hwnd(), WM_VIEW_EMPTY_BOOK, 0, 0);
    PostMessageW(hwnd(), WM_VIEW_SHOW_STORED, 0, 0);
  }
  if (app->ThumbnailCreator() && StartTimer(kThumbTimer, 100)) m_nThumbTimer = kThumbTimer;
  RepaintSummary();
  if (book->hwnd()) {
    const TraceStep step("view: book fitted and refreshed");
    book->FitToParent();
    book->Refresh(TRUE);
  }
  Invalidate(true);
  if (SendMessageW(List(), LB_GETCOUNT, 0, 0) > 0) {
    SendMessageW(List(), LB_SETCURSEL, 0, 0);
    SetFocus(List());
  }
  UpdateControls();
  NoteStep("book shown");
}

void CChildView::SaveBook() {
  CBookWnd* book = TheBookWnd();
  if (!book || !m_bLoaded) return;
  std::wstring folder = BookFolder();
  if (PathExists(folder) != kPathFolder) CreateFolderPath(folder);
  // The file could not be read at start: what the book shows is not what the
  // file holds, so the file is kept aside whole before the first save.
  if (m_loadStatus == BookLoadStatus::kUnreadable) {
    if (!KeepBookDataAside(folder)) return;
    m_loadStatus = BookLoadStatus::kMissing;
  }
  SaveBookData(folder, book);  // a failed write is told by SaveBookData itself
}

void CChildView::OnDestroy() {
  if (m_nThumbTimer) StopTimer(m_nThumbTimer);
  m_nThumbTimer = 0;
  CPagewrightApp* app = TheApp();
  app->EndThumbnailCreator();
  NoteStep("workers stopped");
  app->ClosingStep(CPagewrightApp::kWorkersStopped);
  CBookWnd* book = TheBookWnd();
  if (book) {
    book->StopBgm();
    book->m_filesChanged = nullptr;
  }
  NoteStep("music stopped");
  SaveBook();
  NoteStep("book saved");
  app->ClosingStep(CPagewrightApp::kBookSaved);
  m_bLoaded = false;
  m_wndHelp.Destroy();
  m_wndBookFrame.Destroy();  // and with it the book window
  NoteStep("book window destroyed");
  if (m_font) DeleteObject(m_font);
  m_font = nullptr;
}

// Layout and state of the controls.

void CChildView::LayoutControls() {
  if (!hwnd()) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  const int W = client.right, H = client.bottom;
  auto place = [&](HWND child, const RECT& r) {
    if (!child) return;
    SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  };
  for (const ChildPlace& c : ComputeViewLayout(W, H, m_nLevel, m_nEdition)) place(Item(int(c.id)), c.rect);
  if (m_wndBookFrame.hwnd()) {
    CBookWnd* book = TheBookWnd();
    int pw = book ? book->m_profile.PageWidthForUse() : 512, ph = book ? book->m_profile.PageHeightForUse() : 768;
    place(m_wndBookFrame.hwnd(), BookFrameRect(W, H, m_nLevel, m_nEdition, pw, ph));
  }
  PlaceHelpWnd();
}

void CChildView::PlaceHelpWnd() {
  if (!hwnd()) return;
  if (m_wndHelp.hwnd()) {
    RECT client;
    GetClientRect(hwnd(), &client);
    RECT area = HelpArea(client.bottom, m_nLevel);
    MapWindowPoints(hwnd(), nullptr, reinterpret_cast<POINT*>(&area), 2);
    const int w = 150, h = 80;
    SetWindowPos(m_wndHelp.hwnd(), nullptr, (area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2, w,
                 h, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(m_wndHelp.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  if (CBookWnd* book = TheBookWnd(); book && book->hwnd()) SendMessageW(book->hwnd(), WM_BOOK_PLACE_BAR, 0, 0);
}

void CChildView::UpdateHelpWnd() {
  if (!m_wndHelp.hwnd()) return;
  const bool show = !HasPhotos();
  if (bool(IsWindowVisible(m_wndHelp.hwnd())) != show) ShowWindow(m_wndHelp.hwnd(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool CChildView::HasPhotos() const {
  CBookWnd* book = TheBookWnd();
  return book && book->m_profile.ImageCount() != 0;
}

int CChildView::Selection() const {
  HWND list = List();
  return list ? int(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
}

void CChildView::UpdateControls() {
  if (!hwnd()) return;
  const bool photos = HasPhotos(), selection = Selection() >= 0;
  if (m_wndBookFrame.hwnd()) ShowWindow(m_wndBookFrame.hwnd(), photos ? SW_SHOW : SW_HIDE);
  UpdateHelpWnd();
  // The search button shows whether the book has hits.
  CBookWnd* book = TheBookWnd();
  const bool hits = book && book->HasSearchHits();
  for (ViewButton& b : m_buttons) {
    if (b.id == ID_VIEW_SEARCH) {
      int cell = hits ? 9 : 8;
      if (cell != b.cell) {
        b.cell = cell;
        b.tip = hits ? L"検索解除" : L"検索";
        m_toolTip.SetToolText(Item(int(b.id)), b.tip);
        InvalidateRect(Item(int(b.id)), nullptr, FALSE);
      }
    }
    if (b.rule == EnableRule::kAlways) continue;
    HWND h = Item(int(b.id));
    bool enable = IsButtonEnabled(b.rule, photos, selection);
    if (h && bool(IsWindowEnabled(h)) != enable) EnableWindow(h, enable);
  }
  if (HWND list = List()) EnableWindow(list, photos);
}

// Painting.

void CChildView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  RECT client;
  GetClientRect(hwnd(), &client);
  HDC mem;
  HBITMAP bitmap;
  if (IsRectEmpty(&client) || !CreateMemDC(mem, dc, bitmap, client.right, client.bottom, kViewColour)) {
    EndPaint(hwnd(), &ps);
    return;
  }
  CPagewrightApp* app = TheApp();
  const bool active = app->m_bActive != 0;
  // Banner.
  const SpriteStrip& banner = Strip(active ? kBannerActive : kBannerInactive);
  if (banner.bitmap) {
    HDC src = CreateCompatibleDC(mem);
    HGDIOBJ old = SelectObject(src, banner.bitmap);
    BitBlt(mem, 0, 0, banner.cellWidth, banner.cellHeight, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  }
  // Title with its shadow, then the version.
  SetBkMode(mem, TRANSPARENT);
  HFONT titleFont = MakeFont(14, FW_BOLD), versionFont = MakeFont(12, FW_NORMAL);
  HGDIOBJ oldFont = SelectObject(mem, titleFont);
  const std::wstring& title = app->Title();
  SIZE titleSize = {0, 0};
  GetTextExtentPoint32W(mem, title.c_str(), int(title.size()), &titleSize);
  if (active) {
    SetTextColor(mem, RGB(192, 192, 192));
    TextOutW(mem, 20, 9, title.c_str(), int(title.size()));
    SetTextColor(mem, RGB(32, 32, 32));
    TextOutW(mem, 19, 8, title.c_str(), int(title.size()));
  } else {
    SetTextColor(mem, RGB(192, 192, 192));
    TextOutW(mem, 19, 8, title.c_str(), int(title.size()));
  }
  SelectObject(mem, versionFont);
  std::wstring version = FormatText(L" Ver.%d.%d.%d.%d", HIWORD(app->m_dwVersionMS), LOWORD(app->m_dwVersionMS),
                                    HIWORD(app->m_dwVersionLS), LOWORD(app->m_dwVersionLS));
  TextOutW(mem, titleSize.cx + 19, 10, version.c_str(), int(version.size()));
  // The list header band.
  const int L = m_nLevel;
  RECT band = {26, 43, 26 + 20 * L + 315, 63};
  HBRUSH bandBrush = CreateSolidBrush(kHeaderBand);
  FillRect(mem, &band, bandBrush);
  DeleteObject(bandBrush);
  SelectObject(mem, m_font ? m_font : versionFont);
  SetTextColor(mem, kHeaderText);
  const bool japanese = IsJapaneseSystem();
  const bool photo = m_nEdition == 2 || m_nEdition == 7 || m_nEdition == 9;
  std::wstring column = photo ? L"写真" : japanese ? L"画像" : L"Image";
  std::wstring properties = japanese ? L"プロパティ" : L"Properties";
  SIZE columnSize = {0, 0};
  GetTextExtentPoint32W(mem, column.c_str(), int(column.size()), &columnSize);
  TextOutW(mem, 28, 47, L"No.", 3);
  TextOutW(mem, (20 * L - columnSize.cx + 100) / 2 + 60, 47, column.c_str(), int(column.size()));
  TextOutW(mem, 20 * L + 160, 47, properties.c_str(), int(properties.size()));
  SelectObject(mem, oldFont);
  DeleteObject(titleFont);
  DeleteObject(versionFont);
  BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
  DeleteMemDC(mem, bitmap);
  EndPaint(hwnd(), &ps);
}

const SpriteStrip& CChildView::Strip(UINT id) {
  auto it = m_strips.find(id);
  if (it == m_strips.end()) it = m_strips.emplace(id, CreateSpriteStrip(id)).first;
  return it->second;
}

void CChildView::DrawButton(const DRAWITEMSTRUCT& item) {
  const ViewButton* b = nullptr;
  for (const ViewButton& candidate : m_buttons)
    if (candidate.id == item.CtlID) b = &candidate;
  const RECT& r = item.rcItem;
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC mem;
  HBITMAP bitmap;
  if (!b || w <= 0 || h <= 0 || !CreateMemDC(mem, item.hDC, bitmap, w, h, kViewColour)) return;
  const SpriteStrip& strip = Strip(b->bitmap);
  if (strip.bitmap) {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0, disabled = (item.itemState & ODS_DISABLED) != 0;
    HDC src = CreateCompatibleDC(mem);
    HGDIOBJ old = SelectObject(src, strip.bitmap);
    const int sx = b->cell * strip.cellWidth, sy = pressed ? strip.cellHeight : 0;
    const int cw = std::min(w, strip.cellWidth), ch = std::min(h, strip.cellHeight);
    if (disabled) {
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, 50, 0};
      AlphaBlend(mem, 0, 0, cw, ch, src, sx, sy, cw, ch, blend);
    } else {
      BitBlt(mem, 0, 0, cw, ch, src, sx, sy, SRCCOPY);
    }
    SelectObject(src, old);
    DeleteDC(src);
  }
  BitBlt(item.hDC, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
  DeleteMemDC(mem, bitmap);
}

std::wstring CChildView::SummaryText() const {
  CBookWnd* book = TheBookWnd();
  if (!book) return L"";
  const std::wstring folder = BookFolder();
  ULARGE_INTEGER freeBytes = {};
  bool drive = HasDriveLetter(folder), ok = false;
  if (drive) ok = GetDiskFreeSpaceExW(folder.substr(0, 2).c_str(), nullptr, nullptr, &freeBytes) != 0;
  return FormatSummaryText(m_nEdition, IsJapaneseSystem(), book->m_profile.ImageCount(), book->GetFolderSize(), drive,
                           ok, freeBytes.QuadPart);
}

void CChildView::DrawSummary(const DRAWITEMSTRUCT& item) {
  HBRUSH brush = CreateSolidBrush(kViewColour);
  FillRect(item.hDC, &item.rcItem, brush);
  DeleteObject(brush);
  std::wstring text = SummaryText();
  HGDIOBJ old = SelectObject(item.hDC, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, IsWindowEnabled(item.hwndItem) ? kHeaderText : kDisabledText);
  TextOutW(item.hDC, item.rcItem.left, item.rcItem.top, text.c_str(), int(text.size()));
  SelectObject(item.hDC, old);
}

void CChildView::RepaintList() {
  if (HWND list = List()) InvalidateRect(list, nullptr, FALSE);
}

// Called after every change of the photos: their size is measured again
// when the summary is drawn next.
void CChildView::RepaintSummary() {
  if (CBookWnd* book = TheBookWnd()) book->m_nFolderSize = 0;
  if (HWND summary = Item(IDC_SUMMARY)) InvalidateRect(summary, nullptr, TRUE);
}

void CChildView::RefreshBook() {
  if (CBookWnd* book = TheBookWnd(); book && book->hwnd()) book->Refresh(TRUE);
}

void CChildView::CloseMedia() {
  if (CBookWnd* book = TheBookWnd(); book && book->hwnd() && book->PageWnd()) book->PageWnd()->DestroyControls();
}

void CChildView::SelectEntry(int index) {
  HWND list = List();
  if (!list) return;
  SendMessageW(list, LB_SETCURSEL, WPARAM(index), 0);
  RepaintList();
  UpdateControls();
}

// Input.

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
  if (m_dwLastWheel && now - m_dwLastWheel < 10) return;
  m_dwLastWheel = now;
  int steps = TakeWheelSteps(m_nWheelSum, GET_WHEEL_DELTA_WPARAM(wParam));
  for (; steps > 0; --steps) {
    if (sel > 0) SelectEntry(--sel);
    SetFocus(list);
  }
  for (; steps < 0; ++steps) {
    if (sel < count - 1) SelectEntry(++sel);
    SetFocus(list);
  }
}

void CChildView::OnTimer() {
  CPagewrightApp* app = TheApp();
  // The thumbnail workers pause while the user works; this keeps the clock
  // of the last input running for them.
  // No input yet (the tick's starting value) holds nothing.
  const DWORD now = GetTickCount();
  CTnCreator* creator = app->ThumbnailCreator();
  if (!creator) return;
  const bool recentInput =
      app->m_dwLastInputTick != DWORD(-1) && now - app->m_dwLastInputTick < kQuietBeforeThumbnailsMs;
  // The thumbnail browser shows what the workers make: they go on under it.
  if (recentInput && !app->m_bThumbnailBrowserOpen)
    creator->Pause();
  else
    creator->Resume();
  ShowMadeThumbnails(*creator);
}

void CChildView::ShowMadeThumbnails(const CTnCreator& creator) {
  const long done = creator.WantedDone();
  if (done == m_nWantedShown) return;
  m_nWantedShown = done;
  // The list draws its rows anew: a row whose picture came loads it, the
  // others draw from memory. The spread only when it waits for a picture.
  const TraceStep step("view: made thumbnails shown");
  CBookWnd* book = TheBookWnd();
  if (!book) return;
  // Only the rows in view that wait for their picture are drawn again: a
  // row's drawing (its picture scaled, its file's information) is costly.
  if (HWND list = List()) {
    RECT client;
    GetClientRect(list, &client);
    const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = std::max(0, int(SendMessageW(list, LB_GETTOPINDEX, 0, 0))); i < count; ++i) {
      RECT row;
      if (SendMessageW(list, LB_GETITEMRECT, WPARAM(i), LPARAM(&row)) == LB_ERR || row.top >= client.bottom) break;
      const CFrame* frame = book->GetImageFrame(i);
      if (frame && frame->ThumbnailComing() && !frame->m_pThumbnail) InvalidateRect(list, &row, FALSE);
    }
  }
  if (!book->hwnd() || book->GetSpreadCount() == 0) return;
  const int spread = book->GetCurrentSpread();
  if (spread < 0 || spread >= book->GetSpreadCount()) return;
  for (const auto& frame : book->m_arrSpreadPages[size_t(spread)]->m_arrFrames)
    if (frame->IsUsed() && frame->ThumbnailComing() && !frame->m_pThumbnail) {
      book->Refresh(TRUE);
      return;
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
  path.resize(size_t(SendMessageW(list, LB_GETTEXT, from, reinterpret_cast<LPARAM>(path.data()))));
  SendMessageW(list, LB_DELETESTRING, from, 0);
  SendMessageW(list, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(path.c_str()));
  SelectEntry(to);
  RefreshBook();
  return 0;
}

// Window buttons, home page and manual.

// The page paths depend on the edition.
void CChildView::OpenWebPage(const std::wstring& path) { OpenWebAddress(hwnd(), MakerWebUrl(path)); }

void CChildView::OnHomePage() { OpenWebPage(HomePagePath(m_nEdition, IsJapaneseSystem())); }

void CChildView::OnManual() {
  const bool japanese = IsJapaneseSystem();
  if (japanese && HasLocalManual(TheApp()->m_nEdition)) {
    std::wstring folder;
    GetModuleFolder(folder);
    std::wstring local = folder + L"manual\\index.html";
    if (PathExists(local) == kPathFile) {
      ShellExecuteW(hwnd(), L"open", local.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      return;
    }
  }
  OpenWebPage(ManualPagePath(TheApp()->m_nEdition, japanese));
}
