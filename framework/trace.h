// Where a thread's time goes, behind an environment switch: with BW_TRACE set
// to a file name, every message our windows take BW_TRACE_MS milliseconds or
// longer to handle (10 by default), and every step marked with TraceStep that
// took as long, is appended to the file with the moment it started (the
// performance counter in milliseconds, the clock the benchmarks read too),
// its length, the thread and the nesting depth. Unset, a mark costs the test
// of one flag. A message that waits in a queue has waited for one of these.
#pragma once

#include <windows.h>

#include <cstdint>

bool TraceEnabled() noexcept;

// A step of a handler, timed from construction to destruction.
class TraceStep {
 public:
  explicit TraceStep(const char* what) noexcept;
  ~TraceStep();
  TraceStep(const TraceStep&) = delete;
  TraceStep& operator=(const TraceStep&) = delete;

 private:
  const char* what_;
  int64_t start_ = 0;
};

// A window message handled by our window procedure.
class TraceMessage {
 public:
  TraceMessage(HWND hwnd, UINT id, WPARAM wParam) noexcept;
  ~TraceMessage();
  TraceMessage(const TraceMessage&) = delete;
  TraceMessage& operator=(const TraceMessage&) = delete;

 private:
  HWND hwnd_;
  UINT id_;
  WPARAM wParam_;
  int64_t start_ = 0;
};
