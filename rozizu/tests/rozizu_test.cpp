#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/portable/edition_titles.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "foundation/storage_env.h"
#include "rozizu/cabinet.h"
#include "rozizu/rozizu_app.h"
#include "rozizu/tests/cabinet_writer.h"

namespace {

using rtest::BuildCabinet;
using rtest::CabinetEntry;

std::wstring Wide(const std::string& s) { return bwtest::Utf8ToWide(s); }

// A program folder (with a blank in its name) holding Rozizu and the
// stand-in manager, and Rozizu run from there.
class RozizuRun : public ::testing::Test {
 protected:
  RozizuRun() {
    // Ends in a backslash, so the tests append file names to it directly.
    program = root.path() + L"\\Program Folder\\";
    CreateFolderPath(program);
    EXPECT_TRUE(CopyFileW(bwtest::BinFile(L"Rozizu.exe").c_str(), (program + L"Rozizu.exe").c_str(), FALSE));
    EXPECT_TRUE(CopyFileW(bwtest::BinFile(L"update_test_programs\\shelfwright.bin").c_str(),
                          (program + L"shelfwright.bin").c_str(), FALSE));
    // Edition 3 and the system's language must give the title InitInstance uses for its registry
    // key, or RegistryFlag would look in another place.
    std::u16string title = EditionTitle(3, IsJapaneseSystem());
    appKey = L"Software\\Brambleworx\\" + std::wstring(title.begin(), title.end()) + L"\\app";
    // A flag left by an earlier run would otherwise pass for one written by this test.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, appKey.c_str(), L"dspltxt");
  }
  ~RozizuRun() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, appKey.c_str(), L"dspltxt"); }

  // Follows InitInstance's choice by language: on a system that is not Japanese, Package(L".cab")
  // is "Q7StewardSetup_E.cab" in the program folder.
  std::wstring Package(const wchar_t* ext) const {
    return program + (IsJapaneseSystem() ? L"Q7StewardSetup" : L"Q7StewardSetup_E") + ext;
  }
  // Rozizu's exit code, or -1 when it did not end within a minute.
  int Run() {
    // CreateProcessW may write into its command line, so it gets a string of its own.
    std::wstring command = bwtest::Quoted(program + L"Rozizu.exe");
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, program.c_str(), &si, &pi))
      return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(pi.hProcess, &code);
    } else {
      // Ends Rozizu alone, not a manager or installer it started; `code` is still -1 then.
      TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
  }
  // The manager's starts as it recorded them (its command lines).
  std::vector<std::wstring> ManagerStarts() const {
    std::string bytes = bwtest::ReadBytes(program + L"fake_manager.log");
    // The log is read as raw wide characters, two bytes each.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    std::vector<std::wstring> lines;
    // Only text closed by a line feed counts as a start; a log without one gives an empty list.
    for (size_t at = 0, end; (end = text.find(L'\n', at)) != std::wstring::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  // One start exactly, quoted because of the blank in the folder's name.
  std::vector<std::wstring> ExpectedStarts() const { return {bwtest::Quoted(program + L"shelfwright.bin")}; }
  bool RegistryFlag() const {
    DWORD value = 0, size = sizeof value;
    return RegGetValueW(HKEY_CURRENT_USER, appKey.c_str(), L"dspltxt", RRF_RT_REG_DWORD, nullptr, &value, &size) ==
               ERROR_SUCCESS &&
           value == 1;
  }
  std::wstring RegIniFlag() const {
    wchar_t value[16] = {};
    GetPrivateProfileStringW(L"app", L"dspltxt", L"", value, 16, (program + L"reg.ini").c_str());
    return value;
  }
  // Where the test package installs its one file (a 32-bit package).
  static std::wstring ProbeFile() {
    wchar_t folder[MAX_PATH] = {};
    // The (x86) variable exists on 64-bit Windows only; a 32-bit system falls back to the plain
    // one.
    if (!GetEnvironmentVariableW(L"ProgramFiles(x86)", folder, MAX_PATH))
      GetEnvironmentVariableW(L"ProgramFiles", folder, MAX_PATH);
    return JoinPath(folder, L"BrambleworxRozizuProbe\\rozizu-probe.txt");
  }
  // Includes the log, so it fits only runs in which the manager started. The order matters, as the
  // lists are compared element by element.
  std::vector<std::wstring> UntouchedFolder() const {
    return {L"Rozizu.exe", L"fake_manager.log", L"shelfwright.bin"};
  }

  bwtest::TempDir root;
  std::wstring program;
  std::wstring appKey;
};

TEST_F(RozizuRun, CabinetIsCopiedOverTheProgramFolderThenTheManagerStarts) {
  CabinetEntry readme{"readme.txt", "new readme"};
  // With the readme's 10 bytes in front the data is 70010 bytes: two full blocks of 32768 and one
  // of 4474. The file thus starts inside one block and crosses two borders.
  CabinetEntry nested{"sub\\deeper\\data.bin", std::string(70000, 'd')};  // three data blocks
  nested.attributes = 0x21;  // read-only in the cabinet
  ASSERT_TRUE(bwtest::WriteBytes(Package(L".cab"), BuildCabinet({readme, nested})));
  ASSERT_TRUE(bwtest::WriteBytes(program + L"readme.txt", "old readme"));

  EXPECT_EQ(0, Run());
  EXPECT_EQ("new readme", bwtest::ReadBytes(program + L"readme.txt"));
  EXPECT_EQ(nested.bytes, bwtest::ReadBytes(program + L"sub\\deeper\\data.bin"));
  // Copied without the cabinet's attributes, with its time.
  EXPECT_FALSE(GetFileAttributesW((program + L"sub\\deeper\\data.bin").c_str()) & FILE_ATTRIBUTE_READONLY);
  FILETIME written = {}, local = {}, expected = {};
  ASSERT_TRUE(GetFileTimes(program + L"readme.txt", nullptr, nullptr, &written));
  ASSERT_TRUE(DosDateTimeToFileTime(readme.date, readme.time, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &expected));
  // An exact comparison works because DOS times count in steps of two seconds and 13:45:30 falls
  // on one.
  EXPECT_EQ(0, CompareFileTime(&expected, &written));

  EXPECT_EQ(PathExists(Package(L".cab")), kPathMissing);
  // A cabinet update sets its flag in reg.ini, an installer package in the registry, so each test
  // also checks that the other place stays unset.
  EXPECT_EQ(L"1", RegIniFlag());
  EXPECT_FALSE(RegistryFlag());
  EXPECT_EQ(ExpectedStarts(), ManagerStarts());
}

TEST_F(RozizuRun, CabinetNamesLeavingTheFolderStopTheUpdate) {
  // A unique name beside the extraction folder and beside the program folder.
  const std::string evil = "rozizu-evil-" + std::to_string(GetTickCount()) + ".txt";
  // "good.txt" comes before the refused name and is already extracted when FDI stops. Its absence
  // from the program folder shows that a partial extraction is not copied.
  ASSERT_TRUE(bwtest::WriteBytes(
      Package(L".cab"), BuildCabinet({{"good.txt", "good"}, {"..\\" + evil, "evil"}, {"later.txt", "later"}})));

  EXPECT_EQ(0, Run());
  EXPECT_EQ(UntouchedFolder(), bwtest::FilesIn(program));  // nothing copied, package deleted
  EXPECT_EQ(std::vector<std::wstring>{L"Program Folder"}, bwtest::FilesIn(root.path()));
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(kPathMissing, PathExists(JoinPath(temp, Wide(evil))));
  EXPECT_EQ(L"", RegIniFlag());
  EXPECT_EQ(ExpectedStarts(), ManagerStarts());
}

TEST_F(RozizuRun, PackageThatIsNoCabinetIsDeletedAndTheManagerStarts) {
  // A web page in the package's place: FDIIsCabinet rejects it, so ApplyCabUpdate returns 0 and no
  // flag is written.
  ASSERT_TRUE(bwtest::WriteBytes(Package(L".cab"), "<html>Not Found</html>"));
  EXPECT_EQ(0, Run());
  EXPECT_EQ(UntouchedFolder(), bwtest::FilesIn(program));
  EXPECT_EQ(L"", RegIniFlag());
  EXPECT_EQ(ExpectedStarts(), ManagerStarts());
}

TEST_F(RozizuRun, SecondRozizuEndsWithoutTheManager) {
  // Rozizu goes by the mutex's existence, so this handle has to stay open until Run returns.
  HANDLE running = CreateMutexW(nullptr, TRUE, L"Q7StewardRozizu");
  ASSERT_TRUE(running);
  const std::string cab = BuildCabinet({{"readme.txt", "new"}});
  ASSERT_TRUE(bwtest::WriteBytes(Package(L".cab"), cab));
  // The exit code is 0 here too; only the log and the untouched package tell this run from a
  // normal one.
  EXPECT_EQ(0, Run());
  ReleaseMutex(running);
  CloseHandle(running);
  EXPECT_TRUE(ManagerStarts().empty());
  EXPECT_EQ(cab, bwtest::ReadBytes(Package(L".cab")));  // left for the running one
}

// InitInstance looks for a cabinet only when no installer package is there, so a failed
// installation does not fall back to the cabinet in the same run.
TEST_F(RozizuRun, FailedInstallerPackageWritesNoFlagAndLeavesTheCabinet) {
  ASSERT_TRUE(bwtest::WriteBytes(Package(L".msi"), "not an installer package"));
  const std::string cab = BuildCabinet({{"readme.txt", "new"}});
  ASSERT_TRUE(bwtest::WriteBytes(Package(L".cab"), cab));
  EXPECT_EQ(0, Run());
  EXPECT_EQ(kPathMissing, PathExists(Package(L".msi")));
  EXPECT_EQ(cab, bwtest::ReadBytes(Package(L".cab")));  // only the Installer package is applied
  EXPECT_EQ(kPathMissing, PathExists(program + L"readme.txt"));
  EXPECT_FALSE(RegistryFlag());
  EXPECT_EQ(L"", RegIniFlag());
  EXPECT_EQ(ExpectedStarts(), ManagerStarts());
}

// The package is made by the build (wixl) with the English product code.
TEST_F(RozizuRun, InstallerPackageIsInstalledFlaggedAndDeleted) {
  if (IsJapaneseSystem()) GTEST_SKIP() << "the test package carries the English product code";
  const char* fixture = getenv("BW_ROZIZU_MSI");
  ASSERT_TRUE(fixture) << "BW_ROZIZU_MSI is not set";
  // The variable must hold an absolute path with slashes: "/build/probe.msi" becomes
  // "Z:\build\probe.msi".
  std::wstring msi = L"Z:" + Wide(fixture);
  for (wchar_t& c : msi) c = c == L'/' ? L'\\' : c;
  ASSERT_TRUE(CopyFileW(msi.c_str(), Package(L".msi").c_str(), FALSE));

  EXPECT_EQ(0, Run());
  EXPECT_EQ(kPathMissing, PathExists(Package(L".msi")));
  EXPECT_TRUE(RegistryFlag());
  EXPECT_EQ(L"", RegIniFlag());
  EXPECT_EQ(ExpectedStarts(), ManagerStarts());
  const std::wstring probe = ProbeFile();
  EXPECT_EQ(kPathFile, PathExists(probe)) << probe;

  // Removing the product by the code compiled into Rozizu takes it away again.
  EXPECT_EQ(0, ExecuteAndWait(L"msiexec /qn /x " + std::wstring(kProductCodeEnglish)));
  EXPECT_EQ(kPathMissing, PathExists(probe));
}

// Stores the first visible dialog in the HWND that `found` points to; returning FALSE ends the
// enumeration. "#32770" is the window class of dialogs. A longer class name is cut at 15
// characters and still cannot match.
BOOL CALLBACK FindShownDialog(HWND hwnd, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// Takes a screenshot of the progress window at the third file copied.
class WatchingEnv : public StorageEnv {
 public:
  bool CopyOneFile(const std::wstring& from, const std::wstring& to) override {
    if (++copies == 3) {
      // Lists the windows of the copying thread only, so this relies on the progress window
      // belonging to the thread that copies.
      EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, LPARAM(&progress));
      if (progress) {
        // Gives the window time to paint before the picture is taken.
        bwtest::PumpMessagesFor(50);
        shot = bwtest::SaveWindowScreenshot(progress,
                                            IsJapaneseSystem() ? L"rozizu_cabinet_copy_ja" : L"rozizu_cabinet_copy");
      }
    }
    // The real copy still runs, so the test can check the copied bytes afterwards.
    return StorageEnv::CopyOneFile(from, to);
  }
  int copies = 0;
  HWND progress = nullptr;
  bool shot = false;
};

TEST(ApplyCabUpdate, CopiesWithAProgressWindowAndDeletesThePackage) {
  bwtest::TempDir dir;
  const std::wstring program = dir.path() + L"\\program";
  std::vector<CabinetEntry> entries;
  // Each file has its own letter, "part5.bin" being all 'f', so mixed-up contents would show.
  for (int i = 0; i < 6; ++i) entries.push_back({"part" + std::to_string(i) + ".bin", std::string(100000, char('a' + i))});
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"update.cab", BuildCabinet(entries)));
  WatchingEnv env;
  // Set back to nullptr right after the call, before `env` goes out of scope.
  SetStorageEnvForTesting(&env);
  // The program folder does not exist yet; the copy has to create it.
  EXPECT_EQ(1, ApplyCabUpdateTo(dir / L"update.cab", program));
  SetStorageEnvForTesting(nullptr);
  EXPECT_TRUE(env.progress) << "no progress window while copying";
  EXPECT_TRUE(env.shot);
  EXPECT_EQ(6, env.copies);
  EXPECT_EQ(entries[5].bytes, bwtest::ReadBytes(program + L"\\part5.bin"));
  EXPECT_EQ(std::vector<std::wstring>{L"program"}, bwtest::FilesIn(dir.path()));
}

TEST(ExtractCabinet, NamesAreCheckedBeforeAnythingIsWrittenForThem) {
  bwtest::TempDir dir;
  const std::wstring into = dir.path() + L"\\into";
  CreateFolderPath(into);
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"ok.cab", BuildCabinet({{"a.txt", "a"}, {"sub\\b.txt", "b"}})));
  EXPECT_TRUE(ExtractCabinet(dir / L"ok.cab", into));
  EXPECT_EQ("b", bwtest::ReadBytes(into + L"\\sub\\b.txt"));

  // "..\x.txt" and "sub\..\..\x.txt" would both land beside "into", where x.txt is looked for.
  // "a:b" would name a stream of the file "a" instead of a file.
  for (const char* name : {"..\\x.txt", "C:\\x.txt", "\\x.txt", "sub\\..\\..\\x.txt", "a:b"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(bwtest::WriteBytes(dir / L"bad.cab", BuildCabinet({{name, "x"}})));
    EXPECT_FALSE(ExtractCabinet(dir / L"bad.cab", into));
    EXPECT_EQ(kPathMissing, PathExists(dir / L"x.txt"));
  }
  // Catches a stray file under another name as well; bad.cab appears once because each round
  // overwrites it.
  EXPECT_EQ((std::vector<std::wstring>{L"bad.cab", L"into", L"ok.cab"}), bwtest::FilesIn(dir.path()));
}

}  // namespace
