// The wall between system callbacks and C++ exceptions. With this toolchain an
// exception that unwinds into a window procedure or any other function the
// system calls ends the process, so every such function catches everything
// at its boundary and reports it here.
#pragma once

#include <exception>
#include <functional>

// Reports an exception caught at a callback boundary: counts it and hands it
// to the handler (by default a debugger message). `where` names the callback
// kind ("window procedure", "thread", ...); `what` is the exception's text.
void ReportCallbackException(const char* where, const char* what) noexcept;

using CallbackExceptionHandler = std::function<void(const char* where, const char* what)>;
// Replaces the handler (an empty one restores the default).
void SetCallbackExceptionHandler(CallbackExceptionHandler handler);
// How many exceptions were caught at callback boundaries since start.
long CallbackExceptionCount() noexcept;

// Runs `body` and returns its result; an exception becomes a report and
// `fallback`. For callbacks the framework does not wrap itself (hooks, COM
// methods of the program's own objects).
template <class R, class F>
R GuardCallback(const char* where, R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    ReportCallbackException(where, e.what());
  } catch (...) {
    ReportCallbackException(where, "unknown exception");
  }
  return fallback;
}
