// Stands in for "Discscribe.exe" in the disc output tests: records its
// command line, its folder and whether that folder holds "autorun.inf" (the
// copy is complete while it runs), then exits with the code the test chose.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/testing/fake_program.h"

int wmain() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring folder = argc > 1 ? argv[1] : L"";
  LocalFree(argv);
  const DWORD attributes = GetFileAttributesW((folder + L"\\autorun.inf").c_str());
  const bool complete = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  bwtest::WriteRecord(bwtest::EnvText(L"BW_FAKE_DISCSCRIBE_LOG"), std::wstring(GetCommandLineW()) + L"\n" + folder +
                                                                       L"\n" + (complete ? L"complete" : L"incomplete") +
                                                                       L"\n");
  // Unsigned: codes such as 0xC0AA0202 are beyond a signed long ("-2" still works).
  return int(uint32_t(wcstoul(bwtest::EnvText(L"BW_FAKE_DISCSCRIBE_EXIT").c_str(), nullptr, 0)));
}
