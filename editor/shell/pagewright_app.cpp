/*
 * Brings the program up and takes it down in a fixed order. InitInstance settles the edition,
 * creates the book object, lets the command line decide between viewing and editing, and then
 * loads settings, takes the single-instance mutex and shows the frame. The mode has to be known
 * before the last steps, because viewer mode skips both settings and mutex. When the frame closes
 * it calls BeginClosing and ClosingStep, and ExitInstance then saves the settings, releases the
 * objects and returns the exit code the frame prepared.
 */
#include "editor/shell/pagewright_app.h"

#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>

#include "bookmodel/book_data.h"
#include "bookmodel/book_prompts.h"
#include "bookmodel/recycle_folder.h"
#include "editor/dialogs/book_window_dialogs.h"
#include "editor/shell/add_object_dlgs.h"
#include "editor/shell/child_view.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/tn_creator.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/step_times.h"
#include "foundation/ui/delayed_progress.h"
#include "foundation/ui/progress_window.h"
#include "foundation/wide_text.h"
#include "resources/editor_ids.h"

namespace {

// Set by the constructor and cleared by the destructor of the same object; TheApp gives null
// outside that span.
CPagewrightApp* g_app = nullptr;


bool LongPathOf(const std::wstring& path, std::wstring& out) {
  wchar_t buffer[MAX_PATH] = {};
  DWORD n = GetLongPathNameW(path.c_str(), buffer, MAX_PATH);
  // Zero means the call failed, for instance because the path does not exist; MAX_PATH or more
  // means the buffer was too small. In both cases `out` stays untouched.
  if (n == 0 || n >= MAX_PATH) return false;
  out = buffer;
  return true;
}

}  // namespace

CPagewrightApp* TheApp() { return g_app; }

CPagewrightApp::CPagewrightApp(std::vector<std::wstring> args) : m_args(std::move(args)) { g_app = this; }

CPagewrightApp::~CPagewrightApp() {
  if (g_app == this) g_app = nullptr;
}

// This and HasOwnFolder answer false before InitInstance makes the book object and after
// ExitInstance releases it.
bool CPagewrightApp::IsViewerMode() const { return m_pBook && m_pBook->m_nViewMode != 0; }
bool CPagewrightApp::HasOwnFolder() const { return m_pBook && m_pBook->m_bOwnFolder != 0; }

// programFolder must end with a backslash, because the names are appended to it directly. A marker
// counts only if it is a folder, and the manager only if it is a file.
EditionFacts GatherEditionFacts(const std::wstring& programFolder, const std::wstring& programPath) {
  EditionFacts facts;
  // 0 is also what a missing or short file gives, and no edition has it.
  int code = ReadEditionCode(programFolder + L"q7data");
  facts.q7dataCode = code > 0 ? code : -1;
  facts.rampartMarker = PathExists(programFolder + L"rampartdata") == kPathFolder;
  facts.ozkMarker = PathExists(programFolder + L"ozkdata") == kPathFolder;
  facts.stewardMarker = PathExists(programFolder + L"stewarddata") == kPathFolder;
  facts.managerBeside = PathExists(programFolder + L"SHELFWRIGHT.BIN") == kPathFile;
  facts.japanese = IsJapaneseSystem();
  std::wstring name;
  GetPathFileName(programPath, name);
  GetPathWithoutExt(name, name);
  facts.programName = ToU16(name);
  return facts;
}

// Must run before the rest of the start: the title chosen here becomes the settings key, the
// message box caption, the base of the mutex name and the frame title by which a running editor is
// found.
void CPagewrightApp::ChooseEdition() {
  EditionFacts facts = GatherEditionFacts(m_strProgramFolder, m_strProgramPath);
  EditionChoice choice = DecideEdition(facts);
  m_nEdition = choice.edition;
  m_strTitle = ToWide(choice.title).substr(0, 255);
  m_bReadOnlyCopy = choice.readOnlyCopy;
  // Without a format name m_cfImages stays 0. Likewise a version source other than the two below
  // leaves the version numbers at 0.
  if (!choice.imageClipboardFormat.empty())
    m_cfImages = RegisterClipboardFormatW(ToWide(choice.imageClipboardFormat).c_str());
  if (choice.version == VersionSource::kManagerFile)
    GetFileVersion(m_strProgramFolder + L"SHELFWRIGHT.BIN", &m_dwVersionMS, &m_dwVersionLS);
  else if (choice.version == VersionSource::kOwnFile)
    GetFileVersion(m_strProgramPath, &m_dwVersionMS, &m_dwVersionLS);
  m_strWebFolder = ToWide(choice.webFolder);
  m_strBookWord = ToWide(choice.bookWord);
  m_strImageWord = ToWide(choice.imageWord);
}

bool CPagewrightApp::InitInstance() {
  srand(GetTickCount());
  // The book model's progress, notices and questions show in our windows,
  // which paint while it works.
  SetBookPrompts({OpenProgressWindow, ShowMessageBox, ShowMessageBox, BrowseForFolder, FlushPaintMessagesEvery});
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  m_strProgramPath = module;
  GetModuleFolder(m_strProgramFolder);
  ChooseEdition();
  NoteStep("edition chosen");

  SetProfileRegistryKey(L"Brambleworx", m_strTitle);
  SetMessageBoxCaption(m_strTitle);
  INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFF};
  InitCommonControlsEx(&icc);
  // Loading the library registers the rich edit window class, and the module is kept loaded for
  // the controls that use it.
  LoadLibraryW(L"RICHED32.DLL");
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  m_nProcessors = int(system.dwNumberOfProcessors);
  if (FAILED(OleInitialize(nullptr))) return false;
  // Remembered so that ExitInstance calls OleUninitialize only for a start that succeeded.
  m_bOleStarted = true;
  NoteStep("OLE started");

  m_pBook = std::make_unique<CBookWnd>();
  // Reads the flag when asked, not now, because OpenFromCommandLine may still set it.
  m_pBook->m_isReadOnlyCopy = [this] { return m_bReadOnlyCopy != 0; };
  m_pBook->m_dialogs = BookWindowDialogs();
  SetTheBookWnd(m_pBook.get());
  InstallRichTextMeasure();
  m_pBook->m_nEdition = m_nEdition;
  // These layout defaults come before OpenFromCommandLine, which may pass this same book object to
  // LoadBookData.
  if (m_nEdition == 1) {
    m_pBook->m_profile.bytes[profile_offset::kShowTitle] = 0;
    m_pBook->m_profile.bytes[profile_offset::kShowAuthor] = 0;
    m_pBook->m_profile.SetLayoutChoice(0, 0);
  } else {
    m_pBook->m_profile.SetLayoutChoice(5, 3);
  }

  if (!OpenFromCommandLine()) return false;
  ApplySwitches();
  // Portable mode: a "reg.ini" beside the program keeps the settings.
  m_bUseRegIni = PathExists(GetRegIniPath()) == kPathFile;
  m_pBook->m_bUseRegIni = m_bUseRegIni;
  LoadSettings();
  // The name contains the title, so programs with different titles do not shut each other out.
  m_strMutexName = m_strTitle + L" Leafsmith";
  // Viewers do not take the mutex, so several can run at once and beside an editor.
  if (!IsViewerMode()) {
    if (!TakeSingleInstance()) return false;
    // Only the one edit-mode editor exports: what a record names is no
    // running export's.
    RemoveExportLeftover(m_bUseRegIni != 0);
  }
  NoteStep("single instance taken");
  if (m_bSlideshow) {
    // Black over the whole screen; the viewer frame comes up in front of it.
    if (!m_wndSlideshow.CreateFrame()) return false;
    ShowWindow(m_wndSlideshow.hwnd(), SW_SHOWMAXIMIZED);
  }
  if (!ShowMainFrame()) return false;
  NoteStep("frame shown");
  // The user gave a folder and gets another book: say which, so that photos
  // added now are looked for there.
  if (!m_strGivenNoBook.empty())
    ShowMessageBox(m_pFrame ? m_pFrame->hwnd() : nullptr,
                   FormatText(LoadStringPair(IDS_OPENED_DEFAULT_BOOK_JA, IDS_OPENED_DEFAULT_BOOK_EN).c_str(),
                              m_strGivenNoBook.c_str(), (m_strProgramFolder + L"data").c_str()),
                   MB_ICONINFORMATION);
  return true;
}

// PlanStart decides the mode and reaches the disk and the book through the callbacks in `env`; the
// switch then applies its plan. Returning false ends the start.
bool CPagewrightApp::OpenFromCommandLine() {
  StartEnvironment env;
  env.programFolder = ToU16(m_strProgramFolder);
  env.longPath = [](const std::u16string& path, std::u16string& out) {
    std::wstring longPath;
    if (!LongPathOf(ToWide(path), longPath)) return false;
    out = ToU16(longPath);
    return true;
  };
  env.fileExists = [](const std::u16string& path) { return PathExists(ToWide(path)) == kPathFile; };
  // This changes the book object even when the load fails, which is why the default book case
  // below resets the view mode and folder.
  env.loadForViewing = [this](const std::u16string& file) {
    m_pBook->m_strShelfDir.clear();
    GetPathFolder(ToWide(file), m_pBook->m_strBookDir);
    return LoadBookData(m_pBook.get(), ToWide(file), nullptr, TRUE) != 0;
  };
  env.folderAcceptsNewFile = [](const std::u16string& folder) { return IsFolderWritable(ToWide(folder)); };

  // m_args[0] is the program itself, so a path was given only if there are at least two entries.
  const bool hasArgument = m_args.size() > 1;
  StartPlan plan = PlanStart(hasArgument, hasArgument ? ToU16(m_args[1]) : std::u16string(), env);
  switch (plan.mode) {
    case StartMode::kInvalidPath:
      ShowMessageBox(nullptr, LoadStringPair(IDS_INVALID_PARAMETER_JA, IDS_INVALID_PARAMETER_EN), MB_ICONINFORMATION);
      return false;
    case StartMode::kViewerLoadFailed:
      return false;
    case StartMode::kViewer:
      // The flag is raised but not lowered here, so a read-only choice made by ChooseEdition
      // stands.
      if (plan.readOnlyCopy) m_bReadOnlyCopy = 1;
      return true;
    case StartMode::kEditBookFolder:
      m_pBook->m_bOwnFolder = 1;
      m_pBook->m_strShelfDir = ToWide(plan.shelfDir);
      m_pBook->m_strBookDir = ToWide(plan.bookDir);
      return true;
    case StartMode::kEditDefaultBook:
      // A failed try of the copy below the program leaves nothing behind.
      m_pBook->m_nViewMode = 0;
      m_pBook->m_strBookDir.clear();
      if (hasArgument) m_strGivenNoBook = m_args[1];
      return true;
  }
  return true;
}

void CPagewrightApp::ApplySwitches() {
  std::vector<std::u16string> args;
  for (const std::wstring& a : m_args) args.push_back(ToU16(a));
  StartSwitches s = ParseSwitches(args);
  m_nManagerWnd = s.managerWindow;
  m_nLinkServer = s.linkServer;
  m_nLinkClient = s.linkClient;
  m_strImportDir = ToWide(s.importDir);
  m_nStartSpread = s.startSpread;
  m_bSlideshow = s.slideshow;
  // Before the book window is made: in a slideshow it has no navigation bar
  // and takes no input of its own.
  CBookWnd::SetSlideshowMode(m_bSlideshow != 0);
  std::wstring root;
  // A root that cannot be resolved to a long path is ignored. This must precede the recycle
  // folder, which is built from m_strDataRoot.
  if (s.bookRootGiven && LongPathOf(ToWide(s.bookRoot), root)) m_strDataRoot = root;
  if (s.recycle) {
    m_pRecycleFolder = new CRecycleFolder(m_strDataRoot);
    // The book only borrows the pointer: ExitInstance deletes the object and clears both copies.
    m_pBook->m_pRecycleFolder = m_pRecycleFolder;
  }
}

void CPagewrightApp::LoadSettings() {
  if (IsViewerMode()) return;
  const bool ini = m_bUseRegIni != 0;
  BYTE* data = nullptr;
  UINT size = 0;
  if (GetProfileBinaryEx(L"user", L"info", data, size, ini) && data) m_userInfo = UserInfoFromBytes(data, size);
  // The buffer comes from the call above and is freed here on every path; deleting null is
  // harmless.
  delete[] data;
  // Missing values read as 0, so a first start has an empty rectangle and EditFrameRect falls back
  // to its centred default.
  m_rcWindow.left = GetProfileIntEx(L"rect", L"left", 0, ini);
  m_rcWindow.top = GetProfileIntEx(L"rect", L"top", 0, ini);
  m_rcWindow.right = GetProfileIntEx(L"rect", L"right", 0, ini);
  m_rcWindow.bottom = GetProfileIntEx(L"rect", L"bottom", 0, ini);
  GetProfileBksTitle(m_pBook->m_strShelfTitle, ini);
  m_bSettingsLoaded = true;
}

void CPagewrightApp::SaveSettings() {
  if (!m_bSettingsLoaded || IsViewerMode()) return;
  const bool ini = m_bUseRegIni != 0;
  // The window's place for next time; one that cannot be stored opens as before.
  WriteProfileIntEx(L"rect", L"left", m_rcWindow.left, ini);
  WriteProfileIntEx(L"rect", L"top", m_rcWindow.top, ini);
  WriteProfileIntEx(L"rect", L"right", m_rcWindow.right, ini);
  WriteProfileIntEx(L"rect", L"bottom", m_rcWindow.bottom, ini);
}

bool CPagewrightApp::TakeSingleInstance() {
  // Registers the product's control; a missing file is harmless.
  std::wstring command = L"regsvr32.exe -s \"" + m_strProgramFolder + L"q7folio.ocx\"";
  if (char* narrow = WideToMultiByte(command)) {
    // WideToMultiByte hands over a buffer that must be released with free, not delete.
    WinExec(narrow, SW_SHOW);
    free(narrow);
  }

  m_hMutex = CreateMutexW(nullptr, TRUE, m_strMutexName.c_str());
  if (!m_hMutex) return false;
  // CreateMutexW returns a valid handle even when the mutex exists already; the last error tells
  // the cases apart and must be read before another call changes it.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(m_hMutex);
    // A null handle keeps ExitInstance from releasing a mutex this process does not own.
    m_hMutex = nullptr;
    if (HWND running = FindWindowW(nullptr, m_strTitle.c_str())) SetForegroundWindow(running);
    return false;
  }
  return true;
}

bool CPagewrightApp::ShowMainFrame() {
  m_pFrame = std::make_unique<CMainFrame>();
  if (!m_pFrame->LoadFrame(m_strTitle)) return false;
  NoteStep("frame made");
  SetMainWindow(m_pFrame.get());
  // In viewer mode the frame gets its real size later, when the message loop delivers the timer
  // that runs OnViewerStart.
  ShowWindow(m_pFrame->hwnd(), SW_SHOW);
  UpdateWindow(m_pFrame->hwnd());
  return true;
}

// A second call does nothing once workers exist. An empty folder makes none either.
void CPagewrightApp::MakeThumbnailCreator(const std::wstring& folder) {
  // A read-only copy keeps its folder as it came.
  if (m_pTnCreator || IsViewerMode() || m_bSlideshow || m_bReadOnlyCopy || folder.empty()) return;
  m_pTnCreator = std::make_unique<CTnCreator>(folder, m_nProcessors);
  SetThumbnailMaker(m_pTnCreator.get());
}

void CPagewrightApp::EndThumbnailCreator() {
  // Detached first, so that nobody is handed workers that are stopping. A repeated call is
  // harmless, and ExitInstance relies on that if the view has already ended them.
  if (GetThumbnailMaker() == m_pTnCreator.get()) SetThumbnailMaker(nullptr);
  // The progress object may be null here, when the end came without BeginClosing.
  if (m_pTnCreator) m_pTnCreator->Stop(m_pClosing.get());
  m_pTnCreator.reset();
}

void CPagewrightApp::BeginClosing() {
  // A second close request must not restart the progress.
  if (m_pClosing) return;
  m_pClosing = std::make_unique<DelayedProgress>(kCloseSteps);
  // The photos in hand are finished while the book is saved.
  if (m_pTnCreator) m_pTnCreator->RequestStop();
}

void CPagewrightApp::ClosingStep(CloseStep step) {
  // The step's number is the position: kWindowsGone is 3 of the 4 steps. Without BeginClosing
  // there is nothing to advance.
  if (m_pClosing) m_pClosing->SetPos(step);
}

int CPagewrightApp::ExitInstance() {
  NoteStep("exit");
  EndThumbnailCreator();
  delete m_pRecycleFolder;
  m_pRecycleFolder = nullptr;
  if (m_pBook) m_pBook->m_pRecycleFolder = nullptr;
  m_wndSlideshow.Destroy();
  SaveSettings();
  NoteStep("settings saved");
  // The frame goes before the book object, and the shared book pointer is cleared before the
  // object behind it is deleted.
  m_pFrame.reset();
  SetTheBookWnd(nullptr);
  m_pBook.reset();
  NoteStep("book deleted");
  ClosingStep(kBookReleased);
  m_pClosing.reset();
  // Held until the settings are saved, so the next editor to get the mutex reads finished values.
  if (m_hMutex) {
    ReleaseMutex(m_hMutex);
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
  // OLE ends last, after the windows and the book have been released.
  if (m_bOleStarted) OleUninitialize();
  m_bOleStarted = false;
  NoteStep("OLE ended");
  return m_nExitCode;
}
