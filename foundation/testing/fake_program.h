// What the stand-in programs of the tests share (header only: they link no
// library of ours): reading the test's instructions from the environment
// and leaving a record for the test.
#pragma once

#include <windows.h>

#include <string>

namespace bwtest {

inline std::wstring EnvText(const wchar_t* name) {
  wchar_t buffer[4096] = {};
  DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  return n && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

// Writes the text as UTF-16 (no byte-order mark); nothing without a path.
inline void WriteRecord(const std::wstring& path, const std::wstring& text) {
  if (path.empty()) return;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
}

}  // namespace bwtest
