// The main of every Wine test program: OLE for the window and drag tests, no
// message box may ever wait for a click that will not come, and a temporary
// folder of its own, since test programs run side by side in one prefix and
// some tests look at what the temporary folder holds.
#include <gtest/gtest.h>
#include <ole2.h>

#include <string>

#include "foundation/messages.h"
#include "foundation/paths.h"

namespace {

std::wstring MakeOwnTempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH + 1, temp)) return L"";
  std::wstring own = std::wstring(temp) + L"bwtest-" + std::to_wstring(GetCurrentProcessId());
  if (!CreateDirectoryW(own.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return L"";
  SetEnvironmentVariableW(L"TMP", own.c_str());
  SetEnvironmentVariableW(L"TEMP", own.c_str());
  return own;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::wstring temp = MakeOwnTempFolder();
  OleInitialize(nullptr);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  int result = RUN_ALL_TESTS();
  OleUninitialize();
  if (!temp.empty()) DeleteFolder(temp);
  return result;
}
