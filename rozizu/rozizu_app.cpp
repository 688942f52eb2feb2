#include "rozizu/rozizu_app.h"

#include <windows.h>

#include "foundation/portable/edition_titles.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/storage_env.h"
#include "foundation/ui/progress_window.h"
#include "foundation/user_files.h"
#include "rozizu/cabinet.h"

const wchar_t kProductCodeJapanese[] = L"{5B0E6C1A-3F7D-4E28-9A41-7C2D8E9F0A31}";
const wchar_t kProductCodeEnglish[] = L"{5B0E6C1A-3F7D-4E28-9A41-7C2D8E9F0A32}";

namespace {

constexpr int kStewardEdition = 3;

// Windows Installer results that mean the product is installed.
bool InstallSucceeded(int code) {
  return code == ERROR_SUCCESS || code == ERROR_SUCCESS_REBOOT_REQUIRED || code == ERROR_SUCCESS_REBOOT_INITIATED;
}

// msiexec by its full path: a "msiexec.exe" placed in the program folder
// (user-writable in portable mode) must never run instead.
std::wstring MsiexecCommand(const std::wstring& arguments) {
  wchar_t system[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  return L"\"" + JoinPath(std::wstring(system, n < MAX_PATH ? n : 0), L"msiexec.exe") + L"\" " + arguments;
}

int RunMsiexec(const std::wstring& arguments) {
  bool started = false;
  int code = ExecuteAndWaitEx(MsiexecCommand(arguments), started);
  return started ? code : -1;
}

std::wstring ProgramFolder() {
  std::wstring folder;
  GetModuleFolder(folder);
  return folder;
}

}  // namespace

int ReinstallFromMsi(const std::wstring& productCode, const std::wstring& package) {
  // The removal's result does not matter: the product may not be installed.
  RunMsiexec(L"/qb /x " + productCode);
  const int installed = RunMsiexec(L"/qb /i \"" + package + L"\" /norestart");
  // The package is spent either way; one that cannot go is tried again below.
  DeleteFileForce(package);
  return InstallSucceeded(installed) ? 1 : 0;
}

int ApplyCabUpdate(const std::wstring& package) { return ApplyCabUpdateTo(package, ProgramFolder()); }

int ApplyCabUpdateTo(const std::wstring& package, const std::wstring& programFolder) {
  bool extracted = false;
  std::wstring folder;
  MakeTempFileName(folder, L".tmp");
  if (CreateDirectoryW(folder.c_str(), nullptr)) {
    extracted = ExtractCabinet(package, folder);
    if (extracted) {
      WindowProgress progress(GetDesktopWindow(), 100, false);
      HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      uint64_t total = 0, done = 0;
      // Program files only, never the user's data: a file that cannot be
      // replaced keeps its earlier version and the manager still starts.
      CopyFolderWithProgress(folder, programFolder, false, &progress, total, done, true);
      SetCursor(previous);
    }
    DeleteFolder(folder);  // our own extraction folder
  }
  DeleteFileForce(package);
  return extracted ? 1 : 0;
}

// Only asks the manager to show the update's notes; without it nothing is lost.
void WriteShowTextFlag(bool useRegIni) {
  if (useRegIni) {
    WritePrivateProfileStringW(L"app", L"dspltxt", L"1", JoinPath(ProgramFolder(), L"reg.ini").c_str());
  } else {
    WriteAppProfileInt(L"app", L"dspltxt", 1);
  }
}

bool CRozizuApp::InitInstance() {
  const bool japanese = IsJapaneseSystem();
  const std::u16string title = EditionTitle(kStewardEdition, japanese);
  SetProfileRegistryKey(L"Brambleworx", std::wstring(title.begin(), title.end()));

  HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Q7StewardRozizu");
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }

  const std::wstring folder = ProgramFolder();
  std::wstring package = folder + (japanese ? L"Q7StewardSetup.msi" : L"Q7StewardSetup_E.msi");
  if (PathExists(package) == kPathFile) {
    if (ReinstallFromMsi(japanese ? kProductCodeJapanese : kProductCodeEnglish, package)) WriteShowTextFlag(false);
  } else {
    package = folder + (japanese ? L"Q7StewardSetup.cab" : L"Q7StewardSetup_E.cab");
    if (PathExists(package) == kPathFile && ApplyCabUpdate(package)) WriteShowTextFlag(true);
  }
  if (PathExists(package) != kPathMissing) DeleteFileForce(package);

  // Quoted: the program folder may hold blanks.
  ExecuteAndWait(L"\"" + folder + L"shelfwright.bin\"");

  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return false;
}
