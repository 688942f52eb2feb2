/*
 * Times spans of work with the performance counter and logs the long ones. A span object takes its
 * start from Begin when constructed and hands it to Note when destroyed. The threads share one
 * Trace, set up from the environment on first use, while the nesting depth is kept per thread.
 */
#include "framework/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>

namespace {

struct Trace {
  bool enabled = false;
  FILE* file = nullptr;
  double threshold = 10;
  double ticksPerMs = 1;
  std::mutex lock;

  Trace() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"BW_TRACE", path, MAX_PATH);
    // 0 means unset or empty, MAX_PATH or more that the name did not fit; either way tracing stays
    // off.
    if (n == 0 || n >= MAX_PATH) return;
    wchar_t ms[16] = {};
    const DWORD m = GetEnvironmentVariableW(L"BW_TRACE_MS", ms, 16);
    // Text that is not a number reads as 0, which logs every span.
    if (m > 0 && m < 16) threshold = wcstod(ms, nullptr);
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    // A counter of 10,000,000 ticks per second gives 10,000 per millisecond.
    ticksPerMs = double(f.QuadPart) / 1000.0;
    file = _wfopen(path, L"a");
    enabled = file != nullptr;
  }
};

Trace& TheTrace() {
  static Trace* trace = new Trace;  // never destroyed: threads may trace while the process ends
  return *trace;
}

thread_local int t_depth = 0;

int64_t Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// One line when the span lasted at least the threshold.
template <class Describe>
void Note(int64_t start, Describe&& describe) {
  Trace& trace = TheTrace();
  const int64_t end = Now();
  const double took = double(end - start) / trace.ticksPerMs;
  // Tested before the text is built and the lock taken, so short spans cost neither.
  if (took < trace.threshold) return;
  char what[160];
  describe(what, sizeof what);
  std::lock_guard<std::mutex> hold(trace.lock);
  std::fprintf(trace.file, "%.1f ms +%.1f ms thread %lu depth %d %s\n", double(start) / trace.ticksPerMs, took,
               GetCurrentThreadId(), t_depth, what);
  // Flushed line by line, so the log survives a process that ends abruptly.
  std::fflush(trace.file);
}

}  // namespace

bool TraceEnabled() noexcept {
  static const bool enabled = TheTrace().enabled;
  return enabled;
}

namespace {

// The start of a span on this thread, 0 when tracing is off.
int64_t Begin() noexcept {
  if (!TraceEnabled()) return 0;
  ++t_depth;
  return Now();
}

}  // namespace

TraceStep::TraceStep(const char* what) noexcept : what_(what), start_(Begin()) {}

TraceStep::~TraceStep() {
  // A start of 0 means Begin did not raise the depth, so it must not be lowered here.
  if (!start_) return;
  // Lowered before the line is written, so an outermost span shows depth 0.
  --t_depth;
  Note(start_, [&](char* text, size_t size) { std::snprintf(text, size, "step %s", what_); });
}

TraceMessage::TraceMessage(HWND hwnd, UINT id, WPARAM wParam) noexcept
    : hwnd_(hwnd), id_(id), wParam_(wParam), start_(Begin()) {}

TraceMessage::~TraceMessage() {
  if (!start_) return;
  --t_depth;
  Note(start_, [&](char* text, size_t size) {
    char name[64] = "?";
    // The lookup fails when the message has destroyed the window; the class is then shown as "?".
    if (!GetClassNameA(hwnd_, name, sizeof name)) name[0] = '?', name[1] = 0;
    std::snprintf(text, size, "message 0x%04X wParam 0x%llX class %s", id_, static_cast<unsigned long long>(wParam_),
                  name);
  });
}
