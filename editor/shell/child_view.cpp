// The main view: its creation and messages, loading the book at start,
// saving it and the end; the thumbnail timer.
#include "editor/shell/child_view.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "bookmodel/book_data.h"
#include "editor/shell/child_view_style.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/tn_creator.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/image.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/step_times.h"
#include "framework/trace.h"
#include "resources/editor_ids.h"

namespace {

// The thumbnail workers wait this long after the last key or mouse input.
constexpr DWORD kQuietBeforeThumbnailsMs = 5001;

std::wstring DefaultBookFolder() {
  std::wstring folder;
  GetModuleFolder(folder);
  return folder + kBookDataFileName;
}

}  // namespace

HFONT viewstyle::MakeFont(int height, int weight) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
  return CreateFontIndirectW(&lf);
}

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
        SetBkColor(reinterpret_cast<HDC>(m.wParam), viewstyle::kListColour);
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
  m_pListBrush = CreateSolidBrush(viewstyle::kListColour);
  m_toolTip.Create(hwnd());
  DragAcceptFiles(hwnd(), TRUE);
  CreateChildren();
  PostMessageW(hwnd(), WM_VIEW_LOAD_BOOK, 0, 0);
  return true;
}

void CChildView::CreateChildren() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  m_font = viewstyle::MakeFont(12, FW_NORMAL);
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
    book->m_crBackground = viewstyle::kViewColour;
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
    // Without the whole list no file can be told unusable: the sync then removes none.
    if (!GetImageExtensions(extensions)) extensions.clear();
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

namespace {

// Whether the folder's data file is another book's: it carries an identifier
// and not this book's. A folder without a data file, or with one that cannot
// be read, names no other book (a refused file is kept aside by the save).
bool HoldsAnotherBook(const std::wstring& folder, const CBook& book) {
  std::u16string stored;
  return ReadStoredBookId(folder, stored) && !stored.empty() && stored != book.m_profile.BookId();
}

}  // namespace

void CChildView::SaveBook() {
  CBookWnd* book = TheBookWnd();
  if (!book || !m_bLoaded) return;
  std::wstring folder = BookFolder();
  // The book read at start is the one the folder must still hold; the
  // manager moves the next book into the number of one it deletes or moves.
  const bool knownBook = m_loadStatus == BookLoadStatus::kLoaded || m_loadStatus == BookLoadStatus::kMissing;
  if (m_strSavedAside.empty() && knownBook && HoldsAnotherBook(folder, *book)) {
    std::wstring parent, name;
    GetPathFolder(folder, parent);
    GetPathFileName(folder, name);
    std::wstring aside =
        parent.empty() || name.empty() ? JoinPath(folder, L"data.aside") : JoinPath(parent, name + L".data");
    MakeUniquePath(aside);
    if (SaveBookData(aside, book) != 1) return;  // told by SaveBookData
    m_strSavedAside = aside;
    ShowMessageBox(nullptr,
                   FormatText(LoadStringPair(IDS_BOOK_SAVED_ASIDE_JA, IDS_BOOK_SAVED_ASIDE_EN).c_str(), folder.c_str(),
                              aside.c_str()),
                   MB_ICONWARNING);
    return;
  }
  if (!m_strSavedAside.empty()) {
    SaveBookData(m_strSavedAside, book);
    return;
  }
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

void CChildView::RepaintList() {
  if (HWND list = List()) InvalidateRect(list, nullptr, FALSE);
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
