/*
 * Appends timestamped step names to a file named by the environment.
 */
#include "foundation/step_times.h"

#include <windows.h>

#include <cstdio>

namespace {

HANDLE OpenStepFile() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"BW_STEP_TIMES", path, MAX_PATH);
  // A result of MAX_PATH or more means the path did not fit.
  if (n == 0 || n >= MAX_PATH) return INVALID_HANDLE_VALUE;
  // Appended with one write a line: a process ended half-way keeps its lines.
  return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void NoteStep(const char* step) {
  // Opened at the first call and kept until the process ends, so later changes to the variable
  // have no effect.
  static const HANDLE file = OpenStepFile();
  if (file == INVALID_HANDLE_VALUE || !step) return;
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  char line[160];
  const int length =
      snprintf(line, sizeof line, "%.1f %.120s\n", 1000.0 * double(now.QuadPart) / double(frequency.QuadPart), step);
  if (length <= 0) return;
  DWORD written = 0;
  // snprintf returns the untruncated length, so it is capped at 159.
  WriteFile(file, line, DWORD(length < int(sizeof line) ? length : int(sizeof line) - 1), &written, nullptr);
}
