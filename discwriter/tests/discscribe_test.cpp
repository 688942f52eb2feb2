// Discscribe run as the editor and the manager run it: a separate process
// with the folder as its argument, judged by its exit code.
//
// Without disc-mastering classes (as under Wine) it must end with the
// class-not-registered code. With the test-only stand-in ("imapi2.dll" from
// tests/fake_imapi2, copied beside a copy of Discscribe and registered for
// the length of one test) the real writing code runs against a logging
// recorder; the recorder choice and the blank-medium prompt are answered with
// real clicks.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "discwriter/disc_interfaces.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"

namespace {

using bwtest::BinFile;
using bwtest::TempDir;

// The codes are cast to int because Process::Wait returns the exit code as a signed number, in
// which a failing HRESULT is negative.
constexpr int kClassNotRegistered = int(0x80040154);
constexpr int kPathNotFound = int(0x80070003);
constexpr DWORD kRunTimeout = 30000;

// Registering, removing and checking all walk this one list, so a class added here is covered by
// all three. The first four belong to the newer interface, the last to the older one.
const CLSID* const kFakeClasses[] = {&CLSID_MsftDiscMaster2, &CLSID_MsftDiscRecorder2, &CLSID_MsftDiscFormat2Data,
                                     &CLSID_MsftFileSystemImage, &CLSID_MSDiscMasterObj};

// StringFromGUID2 writes the braced form, 38 characters and a terminator, which fits well within
// 64.
std::wstring ClassKey(const CLSID& clsid) {
  wchar_t text[64] = {};
  StringFromGUID2(clsid, text, 64);
  return std::wstring(L"CLSID\\") + text;
}

// Tells only whether the class key exists, not whether a server stands behind it.
bool ClassRegistered(const CLSID& clsid) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, ClassKey(clsid).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The results are ignored because a key that is already missing is just as good, so this can run
// before and after any test.
void UnregisterFake() {
  for (const CLSID* clsid : kFakeClasses) RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(*clsid).c_str());
}

// Stops at the first failure and leaves the keys written so far; UnregisterFake clears them
// whether or not they are complete.
bool RegisterFake(const std::wstring& dll) {
  for (const CLSID* clsid : kFakeClasses) {
    HKEY key = nullptr;
    std::wstring path = ClassKey(*clsid) + L"\\InprocServer32";
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)) return false;
    const wchar_t model[] = L"Apartment";
    // The registry wants the size in bytes with the terminator, so a path of 10 characters is
    // stored as 22 bytes.
    bool ok = !RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                              DWORD((dll.size() + 1) * sizeof(wchar_t))) &&
              !RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof model);
    RegCloseKey(key);
    if (!ok) return false;
  }
  return true;
}

// One run of Discscribe; ended by force when the test leaves it running.
class Process {
 public:
  // CreateProcessW may write into the command line, so it gets the buffer of a local string. If
  // the start fails, pi_ stays zero, which started, Wait and the destructor all take as no
  // process.
  Process(const std::wstring& exe, const std::wstring& arguments) {
    std::wstring line = bwtest::Quoted(exe) + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW si = {sizeof si};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) {
      // Only the process handle is needed later, for waiting and for the exit code.
      CloseHandle(pi_.hThread);
    }
  }
  ~Process() {
    if (!pi_.hProcess) return;
    // A wait of zero only asks whether the process still runs, so one that ended by itself is not
    // terminated.
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hProcess);
  }
  bool started() const { return pi_.hProcess != nullptr; }
  DWORD id() const { return pi_.dwProcessId; }
  // The exit code, or nothing when it did not end in time.
  std::optional<int> Wait(DWORD milliseconds = kRunTimeout) {
    // An empty result keeps a process that hung or never started apart from every real exit code,
    // so comparing it with an expected code fails.
    if (!pi_.hProcess || WaitForSingleObject(pi_.hProcess, milliseconds) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return int(code);
  }

 private:
  PROCESS_INFORMATION pi_ = {};
};

// Passed through the window enumeration callbacks as their LPARAM: the first three fields are the
// question, found is the answer.
struct WindowSearch {
  DWORD process;
  std::wstring title;
  const wchar_t* childClass;  // a child of this class is required when set
  HWND found = nullptr;
};

BOOL CALLBACK HasChildOfClass(HWND child, LPARAM lParam) {
  auto* search = reinterpret_cast<WindowSearch*>(lParam);
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (_wcsicmp(name, search->childClass) == 0) {
    // Clearing the class is the sign of a match that MatchWindow looks for; returning FALSE ends
    // the enumeration early.
    search->childClass = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<WindowSearch*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  // Returning TRUE goes on to the next window, so hidden windows and those of other processes are
  // passed over.
  if (process != search->process || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  // A given child class takes the place of the title, which is why callers then pass an empty one.
  if (search->childClass) {
    // The search works on a copy because a match clears childClass, and the caller's own request
    // should stay as it was.
    WindowSearch inner = *search;
    EnumChildWindows(hwnd, HasChildOfClass, reinterpret_cast<LPARAM>(&inner));
    if (inner.childClass) return TRUE;
  } else if (search->title != title) {
    return TRUE;
  }
  search->found = hwnd;
  return FALSE;
}

// A visible top-level window of the process with that title (or, given a
// child class, with a child of that class).
HWND WaitForWindow(DWORD process, const std::wstring& title, const wchar_t* childClass = nullptr,
                   DWORD timeout = 20000) {
  // The unsigned difference of tick counts stays right when the counter wraps: from 0xFFFFFFF0 to
  // 0x10 it is 32 milliseconds. The loop checks its limit last, so at least one search is made.
  DWORD start = GetTickCount();
  do {
    WindowSearch search{process, title, childClass};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      Sleep(300);  // let it paint
      return search.found;
    }
    Sleep(50);
  } while (GetTickCount() - start < timeout);
  return nullptr;
}

// The pauses give the other process time to handle each input before the next one comes.
void ClickAt(POINT point) {
  bwtest::MouseMoveTo(point);
  Sleep(100);
  bwtest::MouseButton(true);
  Sleep(60);
  bwtest::MouseButton(false);
  Sleep(200);
}

// GetWindowRect gives screen coordinates, and the click goes to the middle: edges at 100 and 180
// give 140.
void ClickControl(HWND dialog, int id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool WaitUntilGone(HWND window, DWORD timeout = 20000) {
  DWORD start = GetTickCount();
  // A window that is only hidden counts as gone too, since it no longer takes clicks.
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start > timeout) return false;
    Sleep(50);
  }
  return true;
}

// Added to the screenshot names so that pictures from systems in different languages do not
// overwrite each other.
std::wstring Language() { return IsJapaneseSystem() ? L"_ja" : L"_en"; }

// The image the stand-in wrote: path -> bytes ("<dir>" for folders).
std::map<std::string, std::string> ParseImage(const std::string& bytes) {
  std::map<std::string, std::string> entries;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    // A last line without a line break is not taken as an entry.
    if (end == std::string::npos) break;
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (line.rfind("D ", 0) == 0) {
      entries[line.substr(2)] = "<dir>";
    } else if (line.rfind("F ", 0) == 0) {
      // The size follows the last blank, so a path may contain blanks itself. In "F data/data 9"
      // that blank is at 11, the path is the 9 characters from 2, and the size is 9.
      size_t blank = line.rfind(' ');
      size_t size = std::stoul(line.substr(blank + 1));
      entries[line.substr(2, blank - 2)] = bytes.substr(at, size);
      // The file's bytes are skipped by their count, plus one for the separator after them, so
      // line breaks or zero bytes in the contents cannot be taken for entries.
      at += size + 1;
    } else {
      // A line of an unknown kind is kept under a marked name, so that a comparison with the
      // expected tree fails instead of passing over it.
      entries["?" + line] = "";
    }
  }
  return entries;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a line break is still returned, while a closing line break adds no empty
    // line: "a\nb\n" gives two lines.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string Narrow(const std::wstring& w) {
  // The first call only measures. With the length given explicitly no terminator is counted, so
  // the string gets exactly the converted bytes.
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- Without disc-mastering classes ---------------------------------------------

class DiscscribeAlone : public testing::Test {
 protected:
  TempDir temp_;
};

TEST_F(DiscscribeAlone, EndsWithTheClassNotRegisteredCodeWhereTheSystemHasNoDiscClasses) {
  // A registration left by another test would change the outcome, so its absence is checked before
  // the run.
  ASSERT_FALSE(ClassRegistered(CLSID_MSDiscMasterObj));
  std::wstring folder = temp_ / L"disc";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(bwtest::WriteBytes(folder + L"\\autorun.inf", "[autorun]\nOPEN=Pagewright.exe data\\data"));
  Process run(BinFile(L"Discscribe.exe"), bwtest::Quoted(folder));
  ASSERT_TRUE(run.started());
  // The folder exists, so the folder check has passed and the code comes from creating the disc
  // classes.
  EXPECT_EQ(run.Wait(), kClassNotRegistered);
}

// The two cases end with different codes: a path that names nothing is not found, while an empty
// path is a bad argument.
TEST_F(DiscscribeAlone, AMissingFolderOrNoArgumentEndsAtOnceWithAnErrorCode) {
  Process missing(BinFile(L"Discscribe.exe"), bwtest::Quoted(temp_ / L"no such folder"));
  EXPECT_EQ(missing.Wait(), kPathNotFound);
  Process none(BinFile(L"Discscribe.exe"), L"");
  EXPECT_EQ(none.Wait(), int(HRESULT_FROM_WIN32(ERROR_BAD_ARGUMENTS)));
}

// ---- With the stand-in -----------------------------------------------------------

class DiscscribeWithFake : public testing::Test {
 protected:
  void SetUp() override {
    std::wstring app = temp_ / L"app";
    ASSERT_TRUE(CreateDirectoryW(app.c_str(), nullptr));
    exe_ = app + L"\\Discscribe.exe";
    ASSERT_TRUE(CopyFileW(BinFile(L"Discscribe.exe").c_str(), exe_.c_str(), FALSE));
    // Beside the program the stand-in is what "imapi2.dll" finds; elsewhere
    // only the registration leads to it, and only the older interface's
    // class is asked for.
    std::wstring dll = app + L"\\imapi2.dll";
    // The place of the DLL decides which interface is tested, as the program chooses by whether
    // "imapi2.dll" loads.
    if (!ServerBesideProgram()) {
      ASSERT_TRUE(CreateDirectoryW((temp_ / L"server").c_str(), nullptr));
      dll = temp_ / L"server\\imapi_fake.dll";
    }
    ASSERT_TRUE(CopyFileW(BinFile(L"fake_imapi2\\imapi2.dll").c_str(), dll.c_str(), FALSE));
    UnregisterFake();  // whatever an interrupted run left
    ASSERT_TRUE(RegisterFake(dll));

    folder_ = temp_ / L"disc";
    ASSERT_TRUE(CreateFolderPath(folder_ + L"\\data\\scache"));
    ASSERT_TRUE(bwtest::WriteBytes(folder_ + L"\\autorun.inf", "[autorun]\nOPEN=Pagewright.exe data\\data"));
    // The explicit length keeps the zero byte and what follows it: 4, 1 and 4 bytes make 9.
    // Without it the string would end after "book".
    ASSERT_TRUE(bwtest::WriteBytes(folder_ + L"\\data\\data", std::string("book\0data", 9)));
    ASSERT_TRUE(bwtest::WriteBytes(folder_ + L"\\data\\scache\\00000000.jpg", "\xFF\xD8 spread \xFF\xD9"));
    // A name outside ASCII shows whether file names survive the way into the image.
    ASSERT_TRUE(bwtest::WriteBytes(folder_ + L"\\data\\\u5199\u771F.jpg", "photo"));

    config_ = temp_ / L"fake.ini";
    log_ = temp_ / L"calls.log";
    image_ = temp_ / L"image.bin";
    // The log and image paths go into the settings first, because the tests read both files after
    // the run.
    Configure(L"log", log_);
    Configure(L"image", image_);
    // The child process inherits this variable when it is created, so it has to be set before a
    // test starts Discscribe.
    SetEnvironmentVariableW(L"BW_FAKE_IMAPI2", config_.c_str());
  }

  void TearDown() override {
    SetEnvironmentVariableW(L"BW_FAKE_IMAPI2", nullptr);
    UnregisterFake();
    // A registration that stays would reach later tests and other programs, so it fails the test
    // that left it.
    for (const CLSID* clsid : kFakeClasses) EXPECT_FALSE(ClassRegistered(*clsid)) << "registration left behind";
  }

  // OlderInterface overrides this; SetUp asks it before copying the DLL.
  virtual bool ServerBesideProgram() const { return true; }

  // config_ has to hold a full path by now, because Windows puts a profile file given without a
  // path into its own directory.
  void Configure(const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(L"fake", key, value.c_str(), config_.c_str());
  }

  std::wstring Arguments() const { return bwtest::Quoted(folder_); }
  // The file is read anew on each call, so the result shows the log as it is at that moment.
  std::vector<std::string> Log() const { return Lines(bwtest::ReadBytes(log_)); }

  // Fails the test for each call the fake marks as unexpected, and returns the log so that the
  // caller can go on checking the same lines.
  std::vector<std::string> NoUnexpectedCalls() const {
    std::vector<std::string> log = Log();
    for (const std::string& line : log) EXPECT_EQ(line.find("unexpected"), std::string::npos) << line;
    return log;
  }

  TempDir temp_;
  std::wstring exe_, folder_, config_, log_, image_;
};

TEST_F(DiscscribeWithFake, OneRecorderWritesTheFolderWithoutAskingAndEjects) {
  Process run(exe_, Arguments());
  ASSERT_EQ(run.Wait(), 0);

  std::string folder = Narrow(folder_);
  std::vector<std::string> expected = {
      "CloseTray fake-recorder-0",
      "put_Recorder fake-recorder-0",
      "ClientName Brambleworx Imapi2 Writer",
      "SupportedMediaTypes",
      "StartAddressOfPreviousSession -1",
      "ForceMediaToBeClosed true",
      "MediaHeuristicallyBlank true",
      "FileSystemsToCreate 3",
      "FreeMediaBlocks 359846",
      "AddTree " + folder + " includeBase=false",
      "CreateResultImage",
      "Advise",
      "Write fake-recorder-0",
      "Update 1/4 0x00000000 reads 11",
      "Update 2/4 0x00000000 reads 11",
      "Update 3/4 0x00000000 reads 11",
      "Update 4/4 0x00000000 reads 11",
      "Unadvise 7",
      "WriteProtectStatus",
      "put_Recorder none",
      "EjectMedia fake-recorder-0",
  };
  // Comparing the whole list fixes the order as well: the sink is connected before the write and
  // disconnected after it, and the recorder is let go before the medium is ejected.
  EXPECT_EQ(Log(), expected);

  // The disc's root holds the folder's contents, not the folder itself.
  std::map<std::string, std::string> image = ParseImage(bwtest::ReadBytes(image_));
  // The folders are listed as entries of their own, and the last name is the UTF-8 form of the one
  // SetUp wrote as UTF-16.
  std::map<std::string, std::string> tree = {
      {"autorun.inf", "[autorun]\nOPEN=Pagewright.exe data\\data"},
      {"data", "<dir>"},
      {"data/data", std::string("book\0data", 9)},
      {"data/scache", "<dir>"},
      {"data/scache/00000000.jpg", "\xFF\xD8 spread \xFF\xD9"},
      {"data/\xE5\x86\x99\xE7\x9C\x9F.jpg", "photo"},
  };
  EXPECT_EQ(image, tree);
}

TEST_F(DiscscribeWithFake, CdMediaGetIsoAndJolietDvdMediaGetUdf) {
  // FileSystemsToCreate is a bit mask in which ISO 9660 is 1, Joliet 2 and UDF 4, so CD media give
  // 1 + 2 = 3 and DVD media 4.
  struct Case {
    const wchar_t* media;
    const char* systems;
  } cases[] = {{L"3", "FileSystemsToCreate 3"}, {L"6", "FileSystemsToCreate 4"}, {L"9", "FileSystemsToCreate 4"}};
  for (const Case& c : cases) {
    // Each case starts without a log, so that a line left by the one before cannot satisfy it.
    DeleteFileW(log_.c_str());
    Configure(L"media", c.media);
    Process run(exe_, Arguments());
    EXPECT_EQ(run.Wait(), 0) << "media " << Narrow(c.media);
    EXPECT_TRUE(Contains(NoUnexpectedCalls(), c.systems)) << "media " << Narrow(c.media);
  }
}

TEST_F(DiscscribeWithFake, NoRecorderIsReportedAsNoRecordableDevice) {
  Configure(L"recorders", L"0");
  Process run(exe_, Arguments());
  EXPECT_EQ(run.Wait(), -3);
  // With no recorder to choose, the run has to end before any call that the fake logs.
  EXPECT_TRUE(NoUnexpectedCalls().empty());
}

TEST_F(DiscscribeWithFake, AFailingCallEndsTheRunWithItsCode) {
  struct Case {
    const wchar_t* method;
    HRESULT code;
    bool ejects;
  } cases[] = {
      {L"fail_Write", HRESULT(0xC0AA0202), false},
      {L"fail_CloseTray", HRESULT(0xC0AA0210), false},
      {L"fail_AddTree", HRESULT(0x80070005), false},
      {L"fail_Advise", HRESULT(0x80040202), false},
  };
  for (const Case& c : cases) {
    DeleteFileW(log_.c_str());
    DeleteFileW(image_.c_str());
    // A null key removes the whole section, so the failure set for one case does not carry over
    // into the next. The log and image settings go with it and are written again.
    WritePrivateProfileStringW(L"fake", nullptr, nullptr, config_.c_str());
    Configure(L"log", log_);
    Configure(L"image", image_);
    wchar_t code[16];
    // The code is written as "0x" and eight digits, 10 characters and a terminator, which fit in
    // 16.
    wsprintfW(code, L"0x%08X", unsigned(c.code));
    Configure(c.method, code);
    Process run(exe_, Arguments());
    EXPECT_EQ(run.Wait(), int(c.code)) << Narrow(c.method);
    std::vector<std::string> log = NoUnexpectedCalls();
    EXPECT_FALSE(Contains(log, "EjectMedia fake-recorder-0")) << Narrow(c.method);
    // The image must have no contents even when only the write itself failed.
    EXPECT_EQ(bwtest::ReadBytes(image_), "") << Narrow(c.method);
  }
}

TEST_F(DiscscribeWithFake, AWriteFailureLeavesTheMediumInTheDriveAndDisconnects) {
  Configure(L"fail_Write", L"0xC0AA0202");
  Process run(exe_, Arguments());
  EXPECT_EQ(run.Wait(), int(0xC0AA0202));
  std::vector<std::string> log = NoUnexpectedCalls();
  EXPECT_TRUE(Contains(log, "Write failed 0xC0AA0202"));
  // The sink is disconnected even though the write failed, so no connection to it is left behind.
  EXPECT_TRUE(Contains(log, "Unadvise 7"));
  // Letting the recorder go belongs to the successful end, just before the eject; a failed write
  // returns earlier.
  EXPECT_FALSE(Contains(log, "put_Recorder none"));
}

TEST_F(DiscscribeWithFake, ADriveThatIsBecomingReadyIsAskedAgain) {
  Configure(L"becoming_ready", L"2");
  Process run(exe_, Arguments());
  EXPECT_EQ(run.Wait(), 0);
  std::vector<std::string> log = NoUnexpectedCalls();
  // Exactly two refusals are expected, as configured: the question is repeated until the drive is
  // ready, and the run then goes on to the normal end.
  EXPECT_EQ(std::count(log.begin(), log.end(), "StartAddressOfPreviousSession becoming ready"), 2);
  EXPECT_TRUE(Contains(log, "EjectMedia fake-recorder-0"));
}

TEST_F(DiscscribeWithFake, AMissingFolderTouchesNoDrive) {
  Process run(exe_, bwtest::Quoted(temp_ / L"gone"));
  EXPECT_EQ(run.Wait(), kPathNotFound);
  // The folder is checked before any recorder is touched, so even a working recorder leaves no
  // line in the log.
  EXPECT_TRUE(Log().empty());
}

TEST_F(DiscscribeWithFake, ANewerInterfaceWithoutItsClassesEndsWithTheClassNotRegisteredCode) {
  // The DLL still lies beside the program and still selects the newer interface. A failure to
  // create its classes ends the run and does not fall back to the older one.
  UnregisterFake();
  Process run(exe_, Arguments());
  EXPECT_EQ(run.Wait(), kClassNotRegistered);
  EXPECT_TRUE(Log().empty());
}

TEST_F(DiscscribeWithFake, WrittenMediaAskForABlankOneAndCancelGivesMinusTwo) {
  Configure(L"blank", L"0");
  Configure(L"previous_session", L"0");
  Process run(exe_, Arguments());
  ASSERT_TRUE(run.started());
  std::wstring expected = IsJapaneseSystem()
                              ? L"書き込み可能なメディアではないか、ブランクメディアではない可能性があります。\n"
                                L"書き込み可能なブランクメディアを入れて「OK」ボタンを押してください。"
                              : L"Insert a blank media.";

  // OK tries again...
  HWND prompt = WaitForWindow(run.id(), L"Discscribe");
  ASSERT_TRUE(prompt);
  wchar_t text[512] = {};
  // 0xFFFF is the id of the text control in a standard message box.
  GetWindowTextW(GetDlgItem(prompt, 0xFFFF), text, 512);
  EXPECT_EQ(std::wstring(text), expected);
  bwtest::SaveWindowScreenshot(prompt, L"discscribe_blank_prompt" + Language());
  ClickControl(prompt, IDOK);
  // The first prompt must be gone before the next search, which would otherwise find it again by
  // the same title.
  ASSERT_TRUE(WaitUntilGone(prompt));
  // ...and Cancel gives up.
  HWND again = WaitForWindow(run.id(), L"Discscribe");
  ASSERT_TRUE(again);
  ClickControl(again, IDCANCEL);
  EXPECT_EQ(run.Wait(), -2);
  std::vector<std::string> log = NoUnexpectedCalls();
  // One check comes before the first prompt and one after OK. Cancel makes no third attempt.
  EXPECT_EQ(std::count(log.begin(), log.end(), "MediaHeuristicallyBlank false"), 2);
  EXPECT_FALSE(Contains(log, "Write fake-recorder-0"));
}

// The recorder choice with two recorders, in the system's language.
class RecorderChoice : public DiscscribeWithFake {
 protected:
  void SetUp() override {
    // The base set-up comes first because it fills in config_, the file that Configure writes to.
    DiscscribeWithFake::SetUp();
    Configure(L"recorders", L"2");
  }
  std::wstring Title() const { return IsJapaneseSystem() ? L"ドライブ選択" : L"Select Drive"; }
};

TEST_F(RecorderChoice, CancelGivesMinusOneAndTouchesNoDrive) {
  Process run(exe_, Arguments());
  HWND dialog = WaitForWindow(run.id(), Title());
  ASSERT_TRUE(dialog);
  HWND list = GetDlgItem(dialog, 1000);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  wchar_t entry[128] = {};
  // Windows carries the text of this standard list box message across the process boundary, so a
  // local buffer works here.
  SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(entry));
  EXPECT_EQ(std::wstring(entry), L"Recorder 1: BWFAKE Writer 1");
  // The first recorder is already selected when the dialog opens, so OK without a click would take
  // it.
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  bwtest::SaveWindowScreenshot(dialog, L"discscribe_select_drive" + Language());
  ClickControl(dialog, IDCANCEL);
  EXPECT_EQ(run.Wait(), -1);
  // Closing the tray is the first drive call of a normal run, so its absence for both recorders
  // shows that no write was begun.
  EXPECT_FALSE(Contains(Log(), "CloseTray fake-recorder-0"));
  EXPECT_FALSE(Contains(Log(), "CloseTray fake-recorder-1"));
}

TEST_F(RecorderChoice, TheClickedRecorderWritesWithWaitAndProgressWindows) {
  // The pauses hold the wait window and the progress window open long enough to be found and
  // photographed.
  Configure(L"pause_AddTree", L"1500");
  Configure(L"pause_Update", L"800");
  // Enough sectors for the progress to show between the drive's reports.
  ASSERT_TRUE(bwtest::WriteBytes(folder_ + L"\\data\\big.jpg", std::string(400000, 'x')));
  Process run(exe_, Arguments());
  HWND dialog = WaitForWindow(run.id(), Title());
  ASSERT_TRUE(dialog);
  HWND list = GetDlgItem(dialog, 1000);
  RECT box = {};
  GetWindowRect(list, &box);
  int itemHeight = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  // The 2 steps over the list's border, and one and a half item heights reach the middle of the
  // second entry. With items 16 high the click lands 26 below the top, where that entry covers 18
  // to 34.
  ClickAt({box.left + 30, box.top + 2 + itemHeight + itemHeight / 2});
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  bwtest::SaveWindowScreenshot(dialog, L"discscribe_select_drive_second" + Language());
  ClickControl(dialog, IDOK);
  // The next search takes a window by a child of class Static, whatever its title, so the dialog
  // has to be out of the way first.
  ASSERT_TRUE(WaitUntilGone(dialog));

  // The title is ignored here because a child class is given.
  HWND wait = WaitForWindow(run.id(), L"", L"Static");
  ASSERT_TRUE(wait);
  wchar_t text[128] = {};
  GetWindowTextW(FindWindowExW(wait, nullptr, L"Static", nullptr), text, 128);
  EXPECT_EQ(std::wstring(text), IsJapaneseSystem() ? L"しばらくお待ち下さい ..." : L"Please wait ...");
  bwtest::SaveWindowScreenshot(wait, L"discscribe_wait" + Language());
  HWND progress = WaitForWindow(run.id(), L"", L"msctls_progress32");
  ASSERT_TRUE(progress);
  // The drive's reports move the bar.
  HWND bar = FindWindowExW(progress, nullptr, L"msctls_progress32", nullptr);
  // The polling gives up after ten seconds, so a bar that never moves fails the check below
  // instead of hanging the test.
  DWORD start = GetTickCount();
  while (SendMessageW(bar, PBM_GETPOS, 0, 0) <= 0 && GetTickCount() - start < 10000) Sleep(50);
  EXPECT_GT(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
  Sleep(200);
  bwtest::SaveWindowScreenshot(progress, L"discscribe_progress" + Language());

  EXPECT_EQ(run.Wait(), 0);
  std::vector<std::string> log = NoUnexpectedCalls();
  EXPECT_TRUE(Contains(log, "CloseTray fake-recorder-1"));
  EXPECT_TRUE(Contains(log, "Write fake-recorder-1"));
  EXPECT_TRUE(Contains(log, "EjectMedia fake-recorder-1"));
  // The selected index has to reach the recorder calls unchanged: the first recorder is not even
  // opened for writing.
  EXPECT_FALSE(Contains(log, "CloseTray fake-recorder-0"));
}

}  // namespace

namespace {

// The older interface, taken where "imapi2.dll" does not load.
class OlderInterface : public DiscscribeWithFake {
 protected:
  // The DLL then goes to another folder under another name, so loading "imapi2.dll" does not find
  // it and only the registration leads to it.
  bool ServerBesideProgram() const override { return false; }
};

TEST_F(OlderInterface, NoCdRecorderIsReportedAsNoRecordableDevice) {
  // The first case has no recorder at all, the second has one of a type that the program does not
  // accept; both must end alike.
  struct Case {
    const wchar_t* recorders;
    const wchar_t* type;
  } cases[] = {{L"0", L"1"}, {L"1", L"3"}};
  for (const Case& c : cases) {
    DeleteFileW(log_.c_str());
    Configure(L"old_recorders", c.recorders);
    Configure(L"old_recorder_type", c.type);
    Process run(exe_, Arguments());
    EXPECT_EQ(run.Wait(), -3);
    // The session is opened and the sink connected before the recorders are looked at, so both
    // have to be undone on this failing path too.
    std::vector<std::string> expected = {"Open", "SetActiveDiscMasterFormat Joliet", "ProgressAdvise",
                                         "ProgressUnadvise 5", "Close"};
    EXPECT_EQ(NoUnexpectedCalls(), expected);
  }
}

TEST_F(OlderInterface, NothingIsBurntWithoutTheFolderInTheImage) {
  // Whether the folder's storage can be had depends on the system (Wine's
  // shell has none); either the data goes in before the burn, or the run
  // ends with the failing code before anything is burnt.
  Process run(exe_, Arguments());
  std::optional<int> code = run.Wait();
  ASSERT_TRUE(code);
  std::vector<std::string> log = NoUnexpectedCalls();
  // The check comes first because the next line reads the fourth entry directly.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[3], "SetActiveDiscRecorder 0");
  if (*code == 0) {
    auto added = std::find(log.begin(), log.end(), "AddData storage overwrite=0");
    auto burnt = std::find(log.begin(), log.end(), "RecordDisc simulate=0 eject=0");
    // A missing entry gives log.end(), which is not less than any position, so this also fails
    // when no data was added.
    EXPECT_LT(added, burnt);
    EXPECT_NE(burnt, log.end());
  } else {
    EXPECT_LT(*code, 0);
    // A recorder was selected, so the failure must not be reported as a missing recorder.
    EXPECT_NE(*code, -3);
    EXPECT_FALSE(Contains(log, "RecordDisc simulate=0 eject=0"));
  }
  // The session is closed last whether the burn succeeded or not.
  EXPECT_EQ(log.back(), "Close");
}

// Also run on its own after the suite, whatever became of it (even a crash):
// the stand-in's registration never stays in the test prefix.
TEST(FakeRegistration, NoneIsLeftInThePrefix) {
  // The removal comes before the check, so this test clears what a crashed run left, and fails
  // only if a key cannot be removed.
  UnregisterFake();
  for (const CLSID* clsid : kFakeClasses) EXPECT_FALSE(ClassRegistered(*clsid));
}

}  // namespace
