// shelfwright.bin run as the user runs it, driven by bwdriver under Xvfb: the
// settings it keeps, and files handed over by a second start.
#include <gtest/gtest.h>

#include <string>

#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/testing/test_support.h"
#include "framework/testing/registry_aside.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/storage/shelf.h"
#include "manager/tests/registry_tree.h"
#include "manager/tests/storage_fixture.h"

namespace {

using bwtest::DriverRun;
using bwtest::RunDriver;
using mtest::Numbered;

// The real program's title where it was built (no "q7data" beside it).
std::wstring Title() {
  std::wstring folder;
  GetModuleFolder(folder);
  int code = ReadEditionCode(folder + L"q7data");
  return ManagerTitleOf(code == 1 || code == 2 || code == 3 || code == 7 || code == 9 ? code : 4, IsJapaneseSystem());
}

std::wstring KeyPath() { return L"Software\\Brambleworx\\" + Title(); }
constexpr wchar_t kBackupKey[] = L"Software\\BrambleworxShelfwrightRunBackup";

std::wstring Start(const std::wstring& args) {
  return L"start \"\\\"" + bwtest::BinFile(L"shelfwright.bin") + L"\\\" " + args + L"\"";
}
std::wstring RunSecond(const std::wstring& args) {
  return L"run \"\\\"" + bwtest::BinFile(L"shelfwright.bin") + L"\\\" " + args + L"\"";
}
std::wstring Arg(const std::wstring& path) { return L"\\\"" + path + L"\\\""; }

class ShelfwrightRun : public ::testing::Test {
 protected:
  ShelfwrightRun() {
    SetProfileRegistryKey(L"Brambleworx", Title());
    CreateFolderPath(Root());
    WriteAppProfileString(L"app", L"datadir", Root().c_str());
    WriteProfileIntEx(L"app", L"smpl", 0, false);
  }
  std::wstring Root() { return dir.path() + L"\\root"; }
  std::wstring Shelf(int i) { return Numbered(Root(), i); }
  std::wstring Frame() { return L" wait-window class:ShelfwrightFrame 15000"; }
  // A book file of the program's edition.
  std::wstring BookFile(const std::wstring& name) {
    const std::wstring folder = dir.path() + L"\\source";
    mtest::MakeBook(folder, "source", 2, 1, 4);
    CBook book;
    book.m_nEdition = 4;
    EXPECT_EQ(LoadBookData(&book, folder, nullptr, FALSE), 1);
    book.m_bOwnFolder = 1;
    const std::wstring file = dir.path() + L"\\" + name;
    EXPECT_EQ(WriteBookFile(nullptr, file, {&book, kBookFileEditable}), 1);
    return file;
  }

  PROCESS_INFORMATION Launch(const std::wstring& args) {
    std::wstring commandLine = L"\"" + bwtest::BinFile(L"shelfwright.bin") + L"\" " + args;
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) pi = {};
    return pi;
  }

  bwtest::TempDir dir;
  RegistryKeyAside keyAside{KeyPath(), kBackupKey};  // the program's own settings key, given back
};

constexpr const wchar_t* kClose = L" post 16 0 0";  // WM_CLOSE

TEST_F(ShelfwrightRun, SettingsRoundTripAndASecondStartLeavesThemAlone) {
  WriteProfileIntEx(L"app", L"mode", 2, false);
  WriteProfileIntEx(L"app", L"defkijyun", 3, false);
  WriteProfileIntEx(L"app", L"bkupspan", 12, false);
  std::string longUser(700, 'u');  // longer than the record: only 520 bytes are taken
  WriteProfileBinaryEx(L"info", L"user", reinterpret_cast<const BYTE*>(longUser.data()), UINT(longUser.size()), false);

  DriverRun run = RunDriver(Start(L"") + Frame() + L" sleep 300 " + RunSecond(L"") + L" 8000 sleep 300" + kClose +
                            L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"run exit 0"), std::wstring::npos) << run.output;

  EXPECT_EQ(GetProfileIntEx(L"app", L"mode", -1, false), 0);
  EXPECT_EQ(GetProfileIntEx(L"app", L"defkijyun", -1, false), 1000);
  EXPECT_EQ(GetProfileIntEx(L"app", L"bkupspan", -1, false), 12);
  EXPECT_EQ(GetProfileIntEx(L"app", L"recyclemsg", -1, false), 2);
  EXPECT_EQ(GetProfileIntEx(L"app", L"import", -1, false), 1);
  EXPECT_EQ(GetProfileIntEx(L"app", L"smpl", -1, false), 0);
  BYTE* user = nullptr;
  UINT size = 0;
  ASSERT_TRUE(GetProfileBinaryEx(L"info", L"user", user, size, false));
  EXPECT_EQ(size, 520u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(user), size), std::string(520, 'u'));
  delete[] user;
  const int left = GetProfileIntEx(L"rect", L"left", -1, false), right = GetProfileIntEx(L"rect", L"right", -1, false);
  EXPECT_EQ(right - left, 1024);

  // A second start while the first runs writes nothing: the stored values
  // stay exactly as they were until the first one ends.
  WriteProfileIntEx(L"app", L"bks", 0, false);
  PROCESS_INFORMATION first = Launch(L"");
  ASSERT_TRUE(first.hProcess);
  HWND window = nullptr;
  for (int i = 0; i < 300 && !(window && IsWindowVisible(window)); ++i) {
    Sleep(50);
    window = FindWindowW(L"ShelfwrightFrame", nullptr);
  }
  ASSERT_TRUE(window);
  const mtest::RegistryTree before = mtest::ReadRegistryTree(HKEY_CURRENT_USER, KeyPath());
  PROCESS_INFORMATION second = Launch(L"");
  ASSERT_TRUE(second.hProcess);
  EXPECT_EQ(WaitForSingleObject(second.hProcess, 15000), WAIT_OBJECT_0);
  EXPECT_EQ(mtest::ReadRegistryTree(HKEY_CURRENT_USER, KeyPath()), before);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(first.hProcess, 15000), WAIT_OBJECT_0);
  for (PROCESS_INFORMATION* pi : {&first, &second}) {
    CloseHandle(pi->hProcess);
    CloseHandle(pi->hThread);
  }
}

TEST_F(ShelfwrightRun, ASecondStartHandsItsBookFileToTheVisibleFirst) {
  CreateFolderPath(Shelf(0));
  const std::wstring file = BookFile(L"handed.q7folio");
  DriverRun run = RunDriver(Start(L"") + Frame() + L" sleep 300 " + RunSecond(Arg(file)) + L" 8000 sleep 1500" + kClose +
                            L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"run exit 0"), std::wstring::npos) << run.output;
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 0) + L"\\data"), kPathFile) << run.output;
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 1)), kPathMissing);
}

TEST_F(ShelfwrightRun, ATooLongPathIsNotHandedOverAndNothingBreaks) {
  CreateFolderPath(Shelf(0));
  const std::wstring longPath = L"C:\\" + std::wstring(290, L'x') + L"\\book.q7folio";
  ASSERT_GT(longPath.size(), 299u);
  DriverRun run = RunDriver(Start(L"") + Frame() + L" sleep 300 " + RunSecond(Arg(longPath)) +
                            L" 8000 sleep 500 window-info" + kClose + L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"run exit 0"), std::wstring::npos) << run.output;
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 0)), kPathMissing);
}

// A data folder that cannot be reached (a drive not plugged in, a network
// share that does not answer, a file of another disk where a folder of its
// path belongs): the start says which folder cannot be reached and that the
// default library is shown (one message, then the main window), and the
// setting stays, so that the library comes back with the drive, the share or
// the disk; a file in the way stays as it was.
TEST_F(ShelfwrightRun, AnUnreachableDataFolderIsToldAtStartAndKept) {
  const std::wstring drive = mtest::MissingDrive();
  ASSERT_FALSE(drive.empty());
  ASSERT_TRUE(bwtest::WriteBytes(dir.path() + L"\\Photos", "a file of another disk"));
  const struct {
    std::wstring away;
    const wchar_t* shot;
  } cases[] = {
      {drive + L"Brambleworx library", L"start_unreachable_data_folder"},
      {L"\\\\bwtest-no-such-server\\share\\Brambleworx library", L"start_unreachable_network_folder"},
      {dir.path() + L"\\Photos\\Lib", L"start_data_folder_below_a_file"},
  };
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(bwtest::ScreenshotDir().c_str(), MAX_PATH, full, nullptr);
  CreateFolderPath(full);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.away.begin(), c.away.end()));
    WriteAppProfileString(L"app", L"datadir", c.away.c_str());
    const std::wstring shot = JoinPath(full, c.shot + std::wstring(IsJapaneseSystem() ? L"_ja.png" : L"_en.png"));
    DriverRun run = RunDriver(Start(L"") + L" msgbox 15000 screenshot \"" + shot + L"\" screen press-id 1" + Frame() +
                              L" sleep 300" + kClose + L" expect-exit 0 10000");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::wstring told = IsJapaneseSystem()
                                  ? L"msgbox text: データフォルダに接続できないため、既定のデータフォルダを表示しています。"
                                  : L"msgbox text: The data folder cannot be reached, so the default data folder is shown.";
    EXPECT_NE(run.output.find(told), std::wstring::npos) << run.output;
    EXPECT_NE(run.output.find(c.away), std::wstring::npos) << run.output;
    EXPECT_EQ(GetAppProfileString(L"app", L"datadir", L""), c.away);
    EXPECT_EQ(bwtest::ReadBytes(dir.path() + L"\\Photos"), "a file of another disk");
  }
}

// A book file given on the first start, before there is any shelf, comes in
// on a shelf made for it and named after the file.
TEST_F(ShelfwrightRun, AStartFileWithoutAShelfGoesOntoANewShelf) {
  const std::wstring file = BookFile(L"Holiday 2024.q7folio");
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(bwtest::ScreenshotDir().c_str(), MAX_PATH, full, nullptr);
  CreateFolderPath(full);
  const std::wstring shot = JoinPath(full, IsJapaneseSystem() ? L"start_file_new_shelf_ja.png" : L"start_file_new_shelf_en.png");
  // The book list holds the book once the import is through.
  DriverRun run = RunDriver(Start(Arg(file)) + Frame() + L" item 59648 item 1040 wait-result 395 0 0 1 15000" +
                            Frame() + L" screenshot \"" + shot + L"\"" + kClose + L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 0) + L"\\data"), kPathFile) << run.output;
  EXPECT_EQ(PathExists(Shelf(1)), kPathMissing);
  CBks shelf;
  shelf.Load(Shelf(0));
  std::wstring title;
  shelf.GetTitle(title);
  EXPECT_EQ(title, L"Holiday 2024");
}

}  // namespace

// After an update ("dspltxt" = 1) the licence agreement comes before the main
// frame with the licence file's text: refusing ends the program with the
// settings untouched, agreeing clears the flag, and then it shows no more.
TEST_F(ShelfwrightRun, TheLicenceAgreementShowsAfterAnUpdateUntilAgreed) {
  const bool ja = IsJapaneseSystem();
  std::wstring programs;
  GetModuleFolder(programs);
  const std::wstring licence = programs + (ja ? L"licenses.txt" : L"licenses_e.txt");
  ASSERT_TRUE(bwtest::WriteBytes(licence, "Terms of use: be kind to the books."));
  WriteProfileIntEx(L"app", L"dspltxt", 1, false);
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(bwtest::ScreenshotDir().c_str(), MAX_PATH, full, nullptr);
  CreateFolderPath(full);
  const std::wstring shot = JoinPath(full, ja ? L"licence_ja.png" : L"licence_en.png");
  const std::wstring dialog = L" wait-window class:#32770 15000";

  const mtest::RegistryTree before = mtest::ReadRegistryTree(HKEY_CURRENT_USER, KeyPath());
  DriverRun refused = RunDriver(Start(L"") + dialog + L" text command 2 wait-exit 10000");
  EXPECT_EQ(refused.exitCode, 0) << refused.output;
  EXPECT_NE(refused.output.find(ja ? L"ソフトウェアのご利用規約" : L"End user license agreement"), std::wstring::npos)
      << refused.output;
  EXPECT_EQ(mtest::ReadRegistryTree(HKEY_CURRENT_USER, KeyPath()), before);

  DriverRun agreed = RunDriver(Start(L"") + dialog + L" screenshot \"" + shot + L"\" command 1" + Frame() + kClose +
                               L" expect-exit 0 10000");
  EXPECT_EQ(agreed.exitCode, 0) << agreed.output;
  EXPECT_EQ(GetProfileIntEx(L"app", L"dspltxt", -1, false), 0);
  // Cleared: the frame comes at once.
  DriverRun again = RunDriver(Start(L"") + Frame() + kClose + L" expect-exit 0 10000");
  EXPECT_EQ(again.exitCode, 0) << again.output;
  DeleteFileW(licence.c_str());
}

// A book of the older storage ("book.dat") says why it does not open.
TEST_F(ShelfwrightRun, AnOlderBookSaysWhyItDoesNotOpen) {
  CreateFolderPath(Numbered(Shelf(0), 0));
  ASSERT_TRUE(bwtest::WriteBytes(Numbered(Shelf(0), 0) + L"\\book.dat", "older storage"));
  DriverRun run = RunDriver(Start(L"") + Frame() + L" item 59648 item 1040 send 390 0 0" + Frame() + L" command 223 msgbox" +
                            L" press-id 1" + kClose + L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"book.dat"), std::wstring::npos) << run.output;
}

// A bookshelf export that meets a book it cannot read writes nothing and
// names that book, through the save dialogs a user goes through.
TEST_F(ShelfwrightRun, AnExportStoppedByABookNamesTheBookAndWritesNothing) {
  const bool ja = IsJapaneseSystem();
  mtest::MakeBook(Numbered(Shelf(0), 0), "readable", 1);
  CreateFolderPath(Numbered(Shelf(0), 1));
  ASSERT_TRUE(bwtest::WriteBytes(Numbered(Shelf(0), 1) + L"\\book.dat", "older storage"));
  const std::wstring target = dir.path() + L"\\trip.q7bks";
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(bwtest::ScreenshotDir().c_str(), MAX_PATH, full, nullptr);
  CreateFolderPath(full);
  const std::wstring shot = JoinPath(full, ja ? L"export_failed_ja.png" : L"export_failed_en.png");

  // The save dialog opens with its proposed name selected in the name box
  // (cmb13): the typed path takes its place, once that box has the focus.
  DriverRun run = RunDriver(Start(L"") + Frame() + L" command 234 msgbox press-id 6 wait-dialog 1148 15000 wait-focus 1148 15000 type \"" +
                            target + L"\" wait-typed 1148 \"" + target + L"\" 15000 key 13 msgbox 15000 screenshot \"" + shot +
                            L"\" screen press-id 1" + Frame() + kClose + L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const size_t failure = run.output.find(ja ? L"本棚ファイルは作成していません" : L"The bookshelf file was not written");
  ASSERT_NE(failure, std::wstring::npos) << run.output;
  EXPECT_NE(run.output.find(Numbered(Shelf(0), 1), failure), std::wstring::npos) << run.output;
  EXPECT_EQ(bwtest::FilesIn(dir.path()), (std::vector<std::wstring>{L"root"})) << run.output;
}
