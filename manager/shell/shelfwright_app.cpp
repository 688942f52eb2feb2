/*
 * Starts and ends the manager program. InitInstance settles the edition first, either from a data
 * folder beside the program or from a stored code, because the title derived from it names both
 * the mutex and the settings key. The data root, the settings, the licence question, the frame and
 * the banner follow in that order, and a failure at any of these steps except the banner ends the
 * start. The members filled on the way are taken down by ExitInstance, which saves the settings
 * only if they were loaded. The free functions at the end read and write those settings, in the
 * registry or in "reg.ini".
 */
#include "manager/shell/shelfwright_app.h"

#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bookmodel/book_prompts.h"
#include "bookmodel/recycle_folder.h"
#include "foundation/portable/edition_titles.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/step_times.h"
#include "manager/dialogs/small_dialogs.h"
#include "manager/shell/file_association.h"
#include "manager/shell/main_frame.h"
#include "manager/shell/shell_art.h"
#include "manager/storage/app_link.h"
#include "manager/storage/data_root.h"
#include "manager/storage/data_root_move.h"
#include "manager/storage/recycle_ops.h"
#include "foundation/ui/progress_window.h"
#include "resources/manager_notices_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

// Set by the constructor and cleared by the destructor, so TheApp() is null before and after the
// object's life.
CShelfwrightApp* g_app = nullptr;

}  // namespace

// Searched from first to last by FindMarkerFolder: with both "tomepile" and "ozkdata" present,
// edition 4 is taken, not 7.
const MarkerFolder kMarkerFolders[4] = {
    {L"tomepile", 4}, {L"rampartdata", 2}, {L"ozkdata", 7}, {L"stewarddata", 3}};

CShelfwrightApp* TheApp() { return g_app; }

// The same titles as the editor's: both programs meet in one settings key
// named by the title.
std::wstring ManagerTitleOf(int edition, bool japanese) {
  // Copied unit by unit: `wchar_t` is 16 bits wide on Windows, so surrogate pairs stay whole.
  std::u16string title = ManagerTitle(edition, japanese);
  return std::wstring(title.begin(), title.end());
}

CShelfwrightApp::CShelfwrightApp(std::vector<std::wstring> args) : m_args(std::move(args)) {
  g_app = this;
  GetModuleFolder(m_strProgramFolder);
}

// ExitInstance leaves the frame, the recycle folder and the cursor null, so after a normal exit
// nothing here is released twice.
CShelfwrightApp::~CShelfwrightApp() {
  DestroyMainFrame();
  delete m_pRecycle;
  if (m_hMoveCursor) DestroyCursor(m_hMoveCursor);
  if (g_app == this) g_app = nullptr;
}

// Codes other than 1, 2, 3, 7 and 9 become edition 4, so a code of 5 gives the edition 4 title and
// folder. Must run before TakeSingleInstance and SetProfileRegistryKey, which both use the title.
void CShelfwrightApp::SetEdition(int code) {
  const bool ja = IsJapaneseSystem();
  m_nEdition = (code == 1 || code == 2 || code == 3 || code == 7 || code == 9) ? code : 4;
  m_strTitle = ManagerTitleOf(m_nEdition, ja);
  switch (m_nEdition) {
    case 1: m_strWebFolder = ja ? L"q7lumen" : L"q7lumen_e"; break;
    case 2: m_strWebFolder = L"q7rampart"; break;
    case 3: m_strWebFolder = ja ? L"q7steward" : L"q7steward_e"; break;
    case 7: m_strWebFolder = L"q7ozk"; break;
    case 9: m_strWebFolder = L"q7vurozezid"; break;
    default: m_strWebFolder = ja ? L"q7tomepile" : L"q7tomepile_e"; break;
  }
  // Editions 2, 7 and 9 use Japanese words whatever the system language; the others follow the
  // system.
  if (m_nEdition == 2 || m_nEdition == 9) {
    m_strBookWord = L"工事写真台帳";
    m_strImageWord = L"写真";
  } else if (m_nEdition == 7) {
    m_strBookWord = L"写真帳";
    m_strImageWord = L"写真";
  } else {
    m_strBookWord = ja ? L"ブック" : L"Book";
    m_strImageWord = ja ? L"画像" : L"Image";
  }
}

// On a match this sets the edition and data root without going through SetEdition, so the caller
// has to fill in the title, the web folder and the two words itself.
bool CShelfwrightApp::FindMarkerFolder() {
  for (const MarkerFolder& marker : kMarkerFolders) {
    // The name is joined on directly, so the program folder has to end with a backslash.
    const std::wstring folder = m_strProgramFolder + marker.name;
    if (PathExists(folder) == kPathFolder) {
      m_bDataBeside = 1;
      m_nEdition = marker.edition;
      m_strDataRoot = folder;
      return true;
    }
  }
  return false;
}

bool CShelfwrightApp::InitInstance() {
  srand(GetTickCount());
  // The book model's progress, notices and questions show in our windows,
  // which paint while it works.
  SetBookPrompts({OpenProgressWindow, ShowMessageBox, ShowMessageBox, BrowseForFolder, FlushPaintMessagesEvery});
  INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFFFF};
  InitCommonControlsEx(&icc);
  // S_FALSE, OLE already initialized on this thread, passes as success and needs its own
  // OleUninitialize as well; `m_bOleStarted` remembers that for ExitInstance.
  if (FAILED(OleInitialize(nullptr))) {
    ShowMessageBox(nullptr, LoadStringPair(IDS_OLE_FAILED, IDS_OLE_FAILED), MB_ICONSTOP);
    return false;
  }
  m_bOleStarted = true;
  NoteStep("OLE started");

  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  GetModuleFolder(m_strProgramFolder);
  // Only used when no marker folder is found; a marker folder brings its own edition.
  const int code = ReadEditionCode(m_strProgramFolder + L"q7data");
  GetFileVersion(module, &m_dwVersionMS, &m_dwVersionLS);

  const bool ja = IsJapaneseSystem();
  if (FindMarkerFolder()) {
    // A shelf copied to a disc runs on its own data: no mutex, no settings.
    m_strBookWord = ja ? L"ブック" : L"Book";
    m_strImageWord = ja ? L"画像" : L"Image";
    m_nCurShelf = 0;
    m_strTitle = L"Brambleworx Bookshelf";
    m_strWebFolder.clear();
  } else {
    SetEdition(code);
    // Must be set before TakeSingleInstance, which hands this file to a manager that is already
    // running.
    if (m_args.size() > 1) m_strStartFile = m_args[1];
    // Comes before the settings and the data root, so a second copy leaves without touching
    // either.
    if (!TakeSingleInstance()) return false;
    // Portable mode: a "reg.ini" beside the program keeps the settings.
    m_bUseRegIni = PathExists(GetRegIniPath()) == kPathFile;
    SetProfileRegistryKey(L"Brambleworx", m_strTitle);
    DataRootOptions options;
    options.edition = m_nEdition;
    options.portable = m_bUseRegIni != 0;
    options.programFolder = m_strProgramFolder;
    // A move ended half-way is finished here, under a progress window of
    // its own (the frame comes later).
    UseProgressWindows(nullptr);
    if (!StartDataRoot(options, m_strDataRoot, &m_strUnrecordedRoot, &m_strUnreachableRoot)) return false;
    // No progress windows from here until CreateMainFrame sets them up again with the frame as
    // their owner.
    SetProgressFactory(nullptr);
    LoadSettings(*this);
    // Needs the data root that StartDataRoot has just filled in. In the other cases the pointer
    // stays null, which CheckRecycleFolderSize tests for.
    if (ja && m_nEdition != 4) m_pRecycle = new CRecycleFolder(m_strDataRoot);
    // Overrides the mode LoadSettings has just read: a stored 2 still starts as 0.
    m_nMode = 0;
  }
  if (!m_bDataBeside && ja) {
    // Zero from the reminder ends the start. The settings count as loaded by then, so ExitInstance
    // still saves the notice time.
    if (!RunBackupReminder()) return false;
    if (m_nEdition != 4) CheckRecycleFolderSize();
  }
  SetMessageBoxCaption(m_strTitle);
  TellLibraryNotShown();

  CreateMoveCursor();
  if (!m_bDataBeside) RegisterManagerFileTypes();
  if (!m_bDataBeside && !AgreeToLicence()) {
    // Nothing is written: the agreement shows again at the next start.
    m_bSettingsLoaded = false;
    return false;
  }
  NoteStep("settings read");
  if (!CreateMainFrame()) return false;
  NoteStep("frame made");
  ShowBanner();
  PrimeImageCodecs();
  NoteStep("started");
  return true;
}

// Shows one message at most; an unreachable folder goes before an unrecorded one.
void CShelfwrightApp::TellLibraryNotShown() {
  std::wstring format, folder;
  if (!m_strUnreachableRoot.empty()) {
    format = LoadStringPair(IDS_DATADIR_UNREACHABLE_JA, IDS_DATADIR_UNREACHABLE_EN);
    folder = m_strUnreachableRoot;
  } else if (!m_strUnrecordedRoot.empty()) {
    format = LoadStringPair(IDS_DATADIR_UNRECORDED_JA, IDS_DATADIR_UNRECORDED_EN);
    folder = m_strUnrecordedRoot;
  } else {
    return;
  }
  ShowMessageBox(nullptr, FormatText(format.c_str(), folder.c_str()), MB_OK | MB_ICONEXCLAMATION);
}

// The dialog shows only while "dspltxt" is 1; a missing value counts as agreed. Only OK sets it to
// 0, so a refusal leads to the same question next time.
bool CShelfwrightApp::AgreeToLicence() {
  const bool ini = m_bUseRegIni != 0;
  if (GetProfileIntEx(L"app", L"dspltxt", 0, ini) != 1) return true;
  // A missing or unreadable file shows the dialog empty.
  CLicenseDlg dialog(m_strProgramFolder + (IsJapaneseSystem() ? L"licenses.txt" : L"licenses_e.txt"));
  if (dialog.DoModal(nullptr) != IDOK) return false;
  WriteProfileIntEx(L"app", L"dspltxt", 0, ini);
  return true;
}

bool CShelfwrightApp::TakeSingleInstance() {
  // The name is the title, so managers with different titles can run side by side. Without a
  // "Global\" prefix it counts within one Windows session only.
  m_hMutex = CreateMutexW(nullptr, TRUE, m_strTitle.c_str());
  if (!m_hMutex) return false;
  // CreateMutexW also returns a valid handle when the mutex already exists; only the last error
  // tells the difference, so no other call may come between.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    // The result is not needed: this copy ends whether or not the file was taken.
    HandOverToRunningInstance(m_strTitle, m_strStartFile);
    return false;
  }
  return true;
}

// True only when a file was posted. Without a file the running window is just brought to the
// front, and the result is false.
bool HandOverToRunningInstance(const std::wstring& title, const std::wstring& file) {
  HWND running = FindWindowW(nullptr, title.c_str());
  // A hidden manager is waiting for the editor: it takes nothing now.
  if (!running || !IsWindowVisible(running)) return false;
  SetForegroundWindow(running);
  if (file.empty()) return false;
  // A string pointer means nothing in another process, so the path travels as a global atom. After
  // a successful post it is not deleted here, since the receiver still has to read it; only a
  // failed post deletes it at once.
  ATOM atom = GlobalAddAtomW(file.c_str());
  if (!atom) return false;  // longer than the atom table takes
  if (!PostMessageW(running, WM_MANAGER_OPEN_FILE, atom, 0)) {
    GlobalDeleteAtom(atom);
    return false;
  }
  return true;
}

// Turns the move icon into a cursor. On failure the member stays null, and a later call tries
// again.
void CShelfwrightApp::CreateMoveCursor() {
  if (m_hMoveCursor) return;
  HICON icon = MakeMoveIcon();
  if (!icon) return;
  ICONINFO info = {};
  if (GetIconInfo(icon, &info)) {
    // FALSE asks for a cursor and makes the hotspot count; 16, 16 is the middle of a 32 by 32
    // picture.
    info.fIcon = FALSE;
    info.xHotspot = 16;
    info.yHotspot = 16;
    m_hMoveCursor = CreateIconIndirect(&info);
    // GetIconInfo hands out bitmap copies that belong to the caller, and CreateIconIndirect makes
    // its own, so both go here even when no cursor was made.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
  DestroyIcon(icon);
}

bool CShelfwrightApp::CreateMainFrame() {
  m_pFrame = std::make_unique<CMainFrame>();
  if (!m_pFrame->LoadFrame(m_strTitle)) {
    m_pFrame.reset();
    return false;
  }
  SetMainWindow(m_pFrame.get());
  // Long storage operations show their progress over the manager's window.
  UseProgressWindows(m_pFrame->hwnd());
  return true;
}

// Can be called twice, as ExitInstance and then the destructor do. The main window pointer is
// cleared first, so that nothing reaches the frame through it during destruction.
void CShelfwrightApp::DestroyMainFrame() {
  if (!m_pFrame) return;
  if (MainWindow() == m_pFrame.get()) SetMainWindow(nullptr);
  m_pFrame->Destroy();
  m_pFrame.reset();
}

// Needs the frame, which owns the banner window. The version text is set even when no picture can
// be loaded.
void CShelfwrightApp::ShowBanner() {
  wchar_t text[256];
  // Each half holds two numbers: 0x00040002 and 0x0001000C read as 4.2.1.12.
  const int a = HIWORD(m_dwVersionMS), b = LOWORD(m_dwVersionMS), c = HIWORD(m_dwVersionLS),
            d = LOWORD(m_dwVersionLS);
  if (m_nEdition == 2 || m_nEdition == 9)
    swprintf(text, 256, L"Ver.%d.%d.%d.%d", a, b, c, d);
  else
    swprintf(text, 256, L"%ls Version %d.%d.%d.%d", m_strTitle.c_str(), a, b, c, d);
  m_wndBanner.SetText(text);

  auto image = std::make_unique<CImg>();
  if (!LoadImageFile(m_strProgramFolder + L"banner", image.get())) return;  // the frame shows at once
  SIZE size = {image->GetWidth(), image->GetHeight()};
  RECT rect = {0, 0, 0, 0};
  CenterInWorkArea(rect, size);
  // Taken before the move below, which gives the image to the banner. This pointer owns nothing
  // and must be cleared when the banner goes.
  m_pBannerImage = image.get();
  m_wndBanner.SetImage(std::move(image));
  if (!m_wndBanner.Create(m_pFrame->hwnd(), L"", WS_POPUP, 0, rect)) {
    m_pBannerImage = nullptr;
    return;
  }
  // Made fully transparent before it is shown, so it does not flash up; SW_SHOWNA leaves the
  // activation where it is.
  SetWindowAlpha(m_wndBanner.hwnd(), 0);
  ShowWindow(m_wndBanner.hwnd(), SW_SHOWNA);
  UpdateWindow(m_wndBanner.hwnd());
}

int CShelfwrightApp::RunBackupReminder() {
  // The two FILETIME halves are joined into one 64-bit number for the reminder, and whatever it
  // leaves there is split back, low 32 bits first.
  ULARGE_INTEGER last = {{m_ftLastBackupNotice.dwLowDateTime, m_ftLastBackupNotice.dwHighDateTime}};
  uint64_t reminder = last.QuadPart;
  const int result = ShowBackupReminder(m_nEdition, m_nBackupSpan, reminder, FileTimeNow());
  m_ftLastBackupNotice.dwLowDateTime = DWORD(reminder);
  m_ftLastBackupNotice.dwHighDateTime = DWORD(reminder >> 32);
  return result;
}

void CShelfwrightApp::CheckRecycleFolderSize() {
  if (!m_pRecycle || !IsRecycleNoticeDue(m_nRecycleNotice, m_pRecycle->GetTotalBytes())) return;
  // The start-up notice tells where it is switched off.
  RunRecycleDialog(nullptr, *m_pRecycle, m_nEdition, true);
}

void RunRecycleDialog(HWND owner, CRecycleFolder& recycle, int edition, bool settingsHint) {
  // The dialog gets a pointer to this text, so it has to live until DoModal returns.
  const std::wstring notice = recycle.GetNotice();
  CRecycleDlg dialog(&notice, settingsHint ? 1 : 0, edition);
  switch (dialog.DoModal(owner ? owner : GetDesktopWindow())) {
    case CRecycleDlg::kOpen:
      OpenRecycleFolder(recycle);
      break;
    case CRecycleDlg::kEmpty:
      // Emptying needs a second Yes; any other answer leaves the folder as it is.
      if (ShowMessageBox(owner, LoadResourceString(IDS_ASK_EMPTY_TRASH_JA), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        EmptyRecycleFolder(recycle);
        recycle.Refresh();
      }
      break;
  }
}

// Takes things down roughly in reverse of the start and clears each member, so the destructor
// finds nothing left to release.
int CShelfwrightApp::ExitInstance() {
  if (m_hMoveCursor) DestroyCursor(m_hMoveCursor);
  m_hMoveCursor = nullptr;
  // Goes before its owner: destroying the frame would destroy the banner window along with it.
  if (m_wndBanner.hwnd()) m_wndBanner.Destroy();
  m_pBannerImage = nullptr;
  DestroyMainFrame();
  // Runs after the frame is gone, so values changed while it closes are still written. Skipped for
  // data beside the program and after a refused licence.
  if (!m_bDataBeside && m_bSettingsLoaded) SaveSettings(*this);
  // The link's client says goodbye before the server goes.
  StopAppClient();
  StopAppServer();
  delete m_pRecycle;
  m_pRecycle = nullptr;
  // Released only after saving, so a new manager cannot start and read half-written settings.
  // ReleaseMutex works only on the thread that owns the mutex.
  if (m_hMutex) {
    ReleaseMutex(m_hMutex);
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
  if (m_bOleStarted) OleUninitialize();
  m_bOleStarted = false;
  return QuitCode();
}

namespace {

// Copies at most `capacity` bytes of a stored binary value; false when absent.
bool ReadBinaryInto(const wchar_t* section, const wchar_t* key, void* target, size_t capacity, bool ini) {
  BYTE* data = nullptr;
  UINT size = 0;
  if (!GetProfileBinaryEx(section, key, data, size, ini) || !data) return false;
  // A longer value is cut and a shorter one leaves the rest of `target` as it was: 4 stored bytes
  // would change only the low half of a FILETIME.
  memcpy(target, data, std::min<size_t>(size, capacity));
  delete[] data;
  return size > 0;
}

// Writes 2 * `units` bytes, low byte first, with zeros after the text: "A" becomes 41 00 and then
// zeros. A text of `units` or more characters gets no closing zero, so callers shorten it first.
void PutUtf16(uint8_t* at, size_t units, const std::wstring& text) {
  for (size_t i = 0; i < units; ++i) {
    wchar_t c = i < text.size() ? text[i] : 0;
    at[2 * i] = uint8_t(c & 0xFF);
    at[2 * i + 1] = uint8_t(c >> 8);
  }
}

}  // namespace

void LoadSettings(CShelfwrightApp& app) {
  const bool ini = app.m_bUseRegIni != 0;
  app.m_nMode = GetProfileIntEx(L"app", L"mode", 0, ini);
  GetProfileBksTitle(app.m_strServer, ini, L"svr");
  app.m_bNotFirst = GetProfileIntEx(L"app", L"notfirst", 0, ini);
  app.m_bSampleOffer = GetProfileIntEx(L"app", L"smpl", 1, ini);
  app.m_bUpdateFlag = GetProfileIntEx(L"app", L"update0", 1, ini);
  app.m_nCurShelf = GetProfileIntEx(L"app", L"bks", 0, ini);
  app.m_nDefStandard = GetProfileIntEx(L"app", L"defkijyun", 1000, ini);
  // Only 0, 2 and 1000 are accepted; a stored 1 becomes 1000.
  if (app.m_nDefStandard != 0 && app.m_nDefStandard != 2 && app.m_nDefStandard != 1000) app.m_nDefStandard = 1000;
  if (ini) {
    // Portable mode: the record is made here, not read.
    memset(app.m_userRecord, 0, kUserRecordSize);
    // 128 units take 256 bytes, so this text fills bytes 8 to 263 and the next one 264 to 519.
    // Cutting at 127 characters keeps room for the closing zero.
    PutUtf16(app.m_userRecord + 8, 128, std::wstring(L"hdduser").substr(0, 127));
    PutUtf16(app.m_userRecord + 8 + 256, 128, (app.m_strInstallId + L"@hdduser").substr(0, 127));
    WriteProfileBinaryEx(L"info", L"user", app.m_userRecord, UINT(kUserRecordSize), ini);
  } else {
    // When nothing is stored, the record keeps its present content.
    ReadBinaryInto(L"info", L"user", app.m_userRecord, kUserRecordSize, ini);
  }
  ReadBinaryInto(L"app", L"lstbkuptime", &app.m_ftLastBackupNotice, sizeof(FILETIME), ini);
  app.m_nBackupSpan = GetProfileIntEx(L"app", L"bkupspan", 7, ini);
  app.m_nRecycleNotice = GetProfileIntEx(L"app", L"recyclemsg", 2, ini);
  app.m_nImportOrder = GetProfileIntEx(L"app", L"import", 1, ini);
  // With nothing stored all four sides are 0, an empty rectangle.
  app.m_rcWindow.left = GetProfileIntEx(L"rect", L"left", 0, ini);
  app.m_rcWindow.top = GetProfileIntEx(L"rect", L"top", 0, ini);
  app.m_rcWindow.right = GetProfileIntEx(L"rect", L"right", 0, ini);
  app.m_rcWindow.bottom = GetProfileIntEx(L"rect", L"bottom", 0, ini);
  // Allows ExitInstance to save; without it, values never read would overwrite the stored ones.
  app.m_bSettingsLoaded = true;
}

// Sections and keys have to match LoadSettings. "dspltxt" is left out because AgreeToLicence
// writes it itself.
void SaveSettings(CShelfwrightApp& app) {
  // Preferences only: a write that fails leaves the value before, which the
  // next start reads; no shelf or book depends on them.
  const bool ini = app.m_bUseRegIni != 0;
  WriteProfileIntEx(L"app", L"mode", app.m_nMode, ini);
  WriteProfileStringEx(L"app", L"svr", app.m_strServer.c_str(), ini);
  WriteProfileIntEx(L"app", L"notfirst", app.m_bNotFirst, ini);
  WriteProfileIntEx(L"app", L"smpl", app.m_bSampleOffer, ini);
  WriteProfileIntEx(L"app", L"update0", app.m_bUpdateFlag, ini);
  WriteProfileIntEx(L"app", L"bks", app.m_nCurShelf, ini);
  WriteProfileIntEx(L"app", L"defkijyun", app.m_nDefStandard, ini);
  WriteProfileBinaryEx(L"info", L"user", app.m_userRecord, UINT(kUserRecordSize), ini);
  WriteProfileBinaryEx(L"app", L"lstbkuptime", reinterpret_cast<const BYTE*>(&app.m_ftLastBackupNotice),
                       UINT(sizeof(FILETIME)), ini);
  WriteProfileIntEx(L"app", L"bkupspan", app.m_nBackupSpan, ini);
  WriteProfileIntEx(L"app", L"recyclemsg", app.m_nRecycleNotice, ini);
  WriteProfileIntEx(L"app", L"import", app.m_nImportOrder, ini);
  WriteProfileIntEx(L"rect", L"left", app.m_rcWindow.left, ini);
  WriteProfileIntEx(L"rect", L"top", app.m_rcWindow.top, ini);
  WriteProfileIntEx(L"rect", L"right", app.m_rcWindow.right, ini);
  WriteProfileIntEx(L"rect", L"bottom", app.m_rcWindow.bottom, ini);
}
