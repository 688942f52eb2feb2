// Stands in for "Pagewright.bin" in the manager's tests: records its command
// line and the shelf title the manager left in the settings, then exits with
// the code the test chose.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buffer[4096] = {};
  DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  return n && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

}  // namespace

int wmain() {
  std::wstring log = Env(L"BW_FAKE_EDITOR_LOG");
  std::wstring title = L"<absent>";
  std::wstring key = Env(L"BW_FAKE_EDITOR_KEY");
  wchar_t value[1024] = {};
  DWORD size = sizeof(value);
  if (!key.empty() &&
      RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"bkstitle", RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS)
    title = value;
  if (!log.empty()) {
    std::wstring text = std::wstring(GetCommandLineW()) + L"\n" + title + L"\n";
    HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
  }
  return _wtoi(Env(L"BW_FAKE_EDITOR_EXIT").c_str());
}
