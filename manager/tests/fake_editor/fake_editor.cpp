// Stands in for "Pagewright.bin" in the manager's tests: records its command
// line and the shelf title the manager left in the settings, then exits with
// the code the test chose.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "foundation/testing/fake_program.h"

int wmain() {
  std::wstring title = L"<absent>";
  std::wstring key = bwtest::EnvText(L"BW_FAKE_EDITOR_KEY");
  wchar_t value[1024] = {};
  DWORD size = sizeof(value);
  if (!key.empty() &&
      RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"bkstitle", RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS)
    title = value;
  bwtest::WriteRecord(bwtest::EnvText(L"BW_FAKE_EDITOR_LOG"), std::wstring(GetCommandLineW()) + L"\n" + title + L"\n");
  return _wtoi(bwtest::EnvText(L"BW_FAKE_EDITOR_EXIT").c_str());
}
