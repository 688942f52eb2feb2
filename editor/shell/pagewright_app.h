// The editor's application object: decides the edition and the mode, opens
// the book, shows the main frame and, at the end, hands the window position
// back to the caller through the exit code.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/shell/portable/startup_rules.h"
#include "editor/viewers/slideshow_frame.h"
#include "framework/application.h"

class CBookWnd;
class CMainFrame;
class DelayedProgress;
class CRecycleFolder;
class CTnCreator;

class CPagewrightApp : public CApplication {
 public:
  explicit CPagewrightApp(std::vector<std::wstring> args);
  ~CPagewrightApp() override;

  const std::wstring& Title() const { return m_strTitle; }
  bool IsViewerMode() const;
  bool HasOwnFolder() const;
  // The thumbnail cache workers of the book folder (edit mode, not a
  // read-only copy, not the slideshow); null otherwise or once the view is
  // gone.
  CTnCreator* ThumbnailCreator() const { return m_pTnCreator.get(); }
  // Makes the workers for `folder` when this start has any (the main view,
  // once it knows the book's folder): they also make the photos on show.
  void MakeThumbnailCreator(const std::wstring& folder);
  // Stops the workers for good (the main view's end).
  void EndThumbnailCreator();

  // The program's end, from the frame's Close on: the workers are told to
  // stop, and a progress window comes once the end takes longer than a
  // moment. Each ClosingStep says one more of the end's steps is done.
  enum CloseStep { kWorkersStopped = 1, kBookSaved, kWindowsGone, kBookReleased, kCloseSteps = kBookReleased };
  void BeginClosing();
  void ClosingStep(CloseStep step);
  bool IsClosing() const { return m_pClosing != nullptr; }

  HANDLE m_hMutex = nullptr;
  UserInfo m_userInfo;
  std::wstring m_strWebFolder;
  std::wstring m_strBookWord;
  std::wstring m_strImageWord;
  std::wstring m_strProgramPath;
  DWORD m_dwVersionMS = 0, m_dwVersionLS = 0;
  int m_nExitCode = 0;
  RECT m_rcWindow = {0, 0, 0, 0};
  int m_nEdition = 0;
  std::wstring m_strMutexName;
  int m_nManagerWnd = 0;
  int m_nStartSpread = -2;
  int m_bSlideshow = 0;
  CSlideshowFrame m_wndSlideshow;  // the book slideshow's window ("ss")
  std::wstring m_strImportDir;
  int m_bReadOnlyCopy = 0;
  int m_bActive = 0;
  int m_nProcessors = 1;
  UINT m_cfImages = 0;
  int m_bUseRegIni = 0;
  CRecycleFolder* m_pRecycleFolder = nullptr;  // owned
  std::wstring m_strDataRoot;
  DWORD m_dwLastInputTick = DWORD(-1);
  // While the thumbnail browser is open the workers are not held by input.
  int m_bThumbnailBrowserOpen = 0;
  // The local link's objects as numbers; never used as addresses.
  int64_t m_nLinkServer = 0, m_nLinkClient = 0;

 protected:
  bool InitInstance() override;
  int ExitInstance() override;

 private:
  void ChooseEdition();
  bool OpenFromCommandLine();
  void ApplySwitches();
  void LoadSettings();
  void SaveSettings();
  bool TakeSingleInstance();
  bool ShowMainFrame();

  std::vector<std::wstring> m_args;  // argv, the program first
  std::wstring m_strProgramFolder;   // with its trailing backslash
  std::wstring m_strGivenNoBook;     // the path given, when it held no book and the default book opened
  std::wstring m_strTitle;
  std::unique_ptr<CBookWnd> m_pBook;
  std::unique_ptr<CMainFrame> m_pFrame;
  std::unique_ptr<CTnCreator> m_pTnCreator;
  std::unique_ptr<DelayedProgress> m_pClosing;
  bool m_bOleStarted = false;
  // "rect" goes back only when it was read: an early end must not wipe what
  // the manager stored.
  bool m_bSettingsLoaded = false;
};

CPagewrightApp* TheApp();

// What lies beside the program that decides the edition.
EditionFacts GatherEditionFacts(const std::wstring& programFolder, const std::wstring& programPath);
