// The manager's application object: the edition, the data root, the single
// running instance, the settings and the start-up windows. Every other part
// of the manager reads the process-wide state from here (TheApp()).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/logo_wnd.h"
#include "framework/application.h"

class CMainFrame;
class CRecycleFolder;
class CImg;

constexpr UINT WM_MANAGER_BANNER = WM_USER + 700;     // the frame to itself: fade the banner, show
constexpr UINT WM_MANAGER_OPEN_FILE = WM_USER + 701;  // from a second start: wparam = global atom
constexpr size_t kUserRecordSize = 520;

class CShelfwrightApp : public CApplication {
 public:
  // `args` is argv, the program first.
  explicit CShelfwrightApp(std::vector<std::wstring> args = {});
  ~CShelfwrightApp() override;

  const std::wstring& Title() const { return m_strTitle; }
  const std::wstring& ProgramFolder() const { return m_strProgramFolder; }
  CMainFrame* Frame() const { return m_pFrame.get(); }
  bool SettingsLoaded() const { return m_bSettingsLoaded; }
  // Sets the edition and its title, web folder and words (any unlisted code
  // is 4).
  void SetEdition(int code);
  void SetProgramFolder(const std::wstring& folder) { m_strProgramFolder = folder; }
  // Builds the main frame as the main window (hidden until the banner is
  // done). Tests make one without the rest of the start-up.
  bool CreateMainFrame();
  void DestroyMainFrame();
  void CreateMoveCursor();
  // Start-up notices on a Japanese system: 0 from the reminder ends the start.
  int RunBackupReminder();
  void CheckRecycleFolderSize();
  // After an update ("app"/"dspltxt" = 1) the licence agreement shows before
  // the main frame; agreeing clears the flag. False when the user refused.
  bool AgreeToLicence();

  HANDLE m_hMutex = nullptr;
  FILETIME m_ftLastBackupNotice = {0, 0};
  std::wstring m_strInstallId;
  uint8_t m_userRecord[kUserRecordSize] = {};
  CLogoWnd m_wndBanner;
  CImg* m_pBannerImage = nullptr;  // owned by the banner window
  std::wstring m_strWebFolder;
  std::wstring m_strBookWord;
  std::wstring m_strImageWord;
  int m_bUseRegIni = 0;
  int m_bSampleOffer = 0;
  int m_bUpdateFlag = 0;
  RECT m_rcWindow = {0, 0, 0, 0};
  int m_nCurShelf = 0;
  DWORD m_dwVersionMS = 0, m_dwVersionLS = 0;
  std::wstring m_strDataRoot;
  HCURSOR m_hMoveCursor = nullptr;
  int m_bBannerShowing = 0;
  int m_nEdition = 4;
  int m_bDataBeside = 0;
  std::wstring m_strStartFile;
  int m_bAppActive = 0;
  int m_nDefStandard = 1000;
  int m_nBackupSpan = 7;
  int m_nRecycleNotice = 1;
  int m_nImportOrder = 1;
  int m_bNotFirst = 0;
  int m_nMode = 0;
  std::wstring m_strServer;
  CRecycleFolder* m_pRecycle = nullptr;  // owned

 protected:
  bool InitInstance() override;
  int ExitInstance() override;

 private:
  friend void LoadSettings(CShelfwrightApp& app);
  bool FindMarkerFolder();
  bool TakeSingleInstance();
  void ShowBanner();
  // Once at start: the library the settings name is not the one shown.
  void TellLibraryNotShown();

  std::vector<std::wstring> m_args;
  std::wstring m_strProgramFolder;  // with its trailing backslash
  std::wstring m_strTitle;
  std::unique_ptr<CMainFrame> m_pFrame;
  bool m_bOleStarted = false;
  // Settings go back at exit only when they were read in this process: a
  // second instance must not overwrite the running one's with defaults.
  bool m_bSettingsLoaded = false;
  // The data folder "datadir" names that cannot be reached, or the old root
  // holding the library that "datadir" could not be written to select: the
  // default root is in use instead, and the user is told at start.
  std::wstring m_strUnreachableRoot;
  std::wstring m_strUnrecordedRoot;
};

CShelfwrightApp* TheApp();

void LoadSettings(CShelfwrightApp& app);
void SaveSettings(CShelfwrightApp& app);

// The marker folders beside the program of a shelf copied to a disc, in the
// order they are tested: the first that exists decides.
struct MarkerFolder {
  const wchar_t* name;
  int edition;
};
extern const MarkerFolder kMarkerFolders[4];

// A second start: brings the running manager's window (found by `title`) to
// the front when it is visible and hands it `file` through a global atom.
// True when the file was handed over. A path the atom table refuses (longer
// than 255 characters) is not handed over.
bool HandOverToRunningInstance(const std::wstring& title, const std::wstring& file);

// The trash-folder dialog: opens or empties the folder as the user chooses.
void RunRecycleDialog(HWND owner, CRecycleFolder& recycle, int edition, bool settingsHint = false);

// The manager's window title for an edition and language.
std::wstring ManagerTitleOf(int edition, bool japanese);
