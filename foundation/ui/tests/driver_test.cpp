// Our programs driven from outside by bwdriver: windows found by title and
// class, commands posted, a message box read and answered, exit codes and
// screenshots.
#include <gtest/gtest.h>

#include <string>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace {

using bwtest::BinFile;
using bwtest::DriverRun;
using bwtest::RunDriver;

// The whole command line is one quoted argument of the driver's start command, with the program's
// path in escaped quotes inside it. Quotes within args must be escaped in the same way, as the
// message box test does.
std::wstring Demo(const std::wstring& args) { return L"start \"\\\"" + BinFile(L"ui_demo.exe") + L"\\\" " + args + L"\""; }

// Comes back already quoted for the driver's command line. The language suffix keeps an English
// and a Japanese run from overwriting each other's picture.
std::wstring Shot(const wchar_t* name) {
  return L"\"" + JoinPath(bwtest::ScreenshotDir(), std::wstring(name) + (IsJapaneseSystem() ? L"_ja" : L"_en") + L".png") + L"\"";
}

TEST(Driver, ReadsAndAnswersAMessageBoxAndReadsTheExitCode) {
  // 7 is IDNO; the demo returns the message box's answer as its exit code, so the same number is
  // expected twice.
  DriverRun run = RunDriver(Demo(L"ask \\\"Keep going?\\\"") + L" msgbox press-id 7 expect-exit 7");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"msgbox text: Keep going?"), std::wstring::npos) << run.output;
  EXPECT_NE(run.output.find(L"msgbox buttons: "), std::wstring::npos) << run.output;
  EXPECT_NE(run.output.find(L"exit 7"), std::wstring::npos) << run.output;
}

TEST(Driver, FindsADialogByTitleSendsACommandAndSavesAScreenshot) {
  std::wstring title = IsJapaneseSystem() ? L"出力先の選択" : L"Select destination drive";
  // Exit 11 is the demo's 10 * result + choice, with result 1 and choice 1.
  DriverRun run = RunDriver(Demo(L"chooser") + L" wait-window \"" + title + L"\" screenshot " +
                            Shot(L"driver_chooser") + L" command 11716 expect-exit 11");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"#32770"), std::wstring::npos) << run.output;
}

TEST(Driver, FindsWindowsByClassAndClosesTheProgram) {
  // Message 16 is WM_CLOSE. In progress mode the demo sets no code of its own, so it ends with the
  // quit code, here 0.
  DriverRun run = RunDriver(Demo(L"progress 3") + L" wait-window \"Demo progress\" screenshot " +
                            Shot(L"driver_progress") + L" wait-window class:BwDemoFrame post 16 0 0 expect-exit 0");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"BwDemoFrame"), std::wstring::npos) << run.output;
}

TEST(Driver, FailsOnAWrongExitCode) {
  // The demo answers an unknown mode with 2. The driver then fails with its own code 1, but still
  // prints the code it really got.
  DriverRun run = RunDriver(Demo(L"unknown") + L" expect-exit 5");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find(L"exit 2"), std::wstring::npos) << run.output;
}

}  // namespace
