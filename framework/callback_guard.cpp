/*
 * Counts exceptions caught at callback boundaries and passes each to the installed handler, or to
 * the debugger output when there is none.
 */
#include "framework/callback_guard.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <string>

namespace {
std::atomic<long> g_count{0};
CallbackExceptionHandler g_handler;
}  // namespace

void ReportCallbackException(const char* where, const char* what) noexcept {
  // Counted first, so a report whose handler throws still shows in CallbackExceptionCount.
  ++g_count;
  try {
    if (g_handler) {
      g_handler(where, what);
      return;
    }
    std::string text = std::string("exception in ") + where + ": " + what + "\n";
    OutputDebugStringA(text.c_str());
  } catch (...) {
    // A failing handler must not take the process down either.
  }
}

void SetCallbackExceptionHandler(CallbackExceptionHandler handler) { g_handler = std::move(handler); }

long CallbackExceptionCount() noexcept { return g_count.load(); }
