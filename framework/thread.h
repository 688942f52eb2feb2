// Worker threads and window enumeration, with the callbacks guarded: an
// exception inside a thread body or a visitor is reported, not fatal.
#pragma once

#include <windows.h>

#include <functional>

// A worker thread that never deletes itself: it is created suspended and
// runs from Resume() on; the object closes the handle but does not wait.
class CThread {
 public:
  CThread() = default;
  ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // The body's result is the thread's exit code (-1 after an exception).
  bool Create(std::function<DWORD()> body);
  void Resume();
  // True when the thread ended within the time.
  bool Wait(DWORD milliseconds);
  HANDLE handle() const { return handle_; }

 private:
  static DWORD WINAPI Start(void* self) noexcept;

  std::function<DWORD()> body_;
  HANDLE handle_ = nullptr;
};

// Calls `visit` for each child (all descendants) of `parent`; false stops.
void ForEachChildWindow(HWND parent, const std::function<bool(HWND)>& visit);
// Calls `visit` for each top-level window of a thread; false stops.
void ForEachThreadWindow(DWORD threadId, const std::function<bool(HWND)>& visit);
