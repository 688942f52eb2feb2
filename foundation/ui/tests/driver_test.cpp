// Our programs driven from outside by bwdriver: windows found by title and
// class, commands posted, a message box read and answered, exit codes and
// screenshots.
#include <gtest/gtest.h>

#include <string>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace {

struct DriverRun {
  int exitCode = -1;
  std::wstring output;
};

std::wstring BinFile(const wchar_t* name) {
  std::wstring folder;
  GetModuleFolder(folder);
  return folder + name;
}

DriverRun RunDriver(const std::wstring& steps) {
  DriverRun run;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return run;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring commandLine = L"\"" + BinFile(L"bwdriver.exe") + L"\" " + steps;
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(write);
  if (started) {
    std::string bytes;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(read, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    run.exitCode = int(code);
    run.output = bwtest::Utf8ToWide(bytes);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(read);
  return run;
}

std::wstring Demo(const std::wstring& args) { return L"start \"\\\"" + BinFile(L"ui_demo.exe") + L"\\\" " + args + L"\""; }

std::wstring Shot(const wchar_t* name) {
  return L"\"" + JoinPath(bwtest::ScreenshotDir(), std::wstring(name) + (IsJapaneseSystem() ? L"_ja" : L"_en") + L".png") + L"\"";
}

TEST(Driver, ReadsAndAnswersAMessageBoxAndReadsTheExitCode) {
  DriverRun run = RunDriver(Demo(L"ask \\\"Keep going?\\\"") + L" msgbox press No expect-exit 7");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"msgbox text: Keep going?"), std::wstring::npos) << run.output;
  EXPECT_NE(run.output.find(L"msgbox buttons: "), std::wstring::npos) << run.output;
  EXPECT_NE(run.output.find(L"exit 7"), std::wstring::npos) << run.output;
}

TEST(Driver, FindsADialogByTitleSendsACommandAndSavesAScreenshot) {
  std::wstring title = IsJapaneseSystem() ? L"出力先の選択" : L"Select desitination drive";
  DriverRun run = RunDriver(Demo(L"chooser") + L" wait-window \"" + title + L"\" screenshot " +
                            Shot(L"driver_chooser") + L" command 11716 expect-exit 11");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"#32770"), std::wstring::npos) << run.output;
}

TEST(Driver, FindsWindowsByClassAndClosesTheProgram) {
  DriverRun run = RunDriver(Demo(L"progress 3") + L" wait-window \"Demo progress\" screenshot " +
                            Shot(L"driver_progress") + L" wait-window class:BwDemoFrame post 16 0 0 expect-exit 0");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"BwDemoFrame"), std::wstring::npos) << run.output;
}

TEST(Driver, FailsOnAWrongExitCode) {
  DriverRun run = RunDriver(Demo(L"unknown") + L" expect-exit 5");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find(L"exit 2"), std::wstring::npos) << run.output;
}

}  // namespace
