/*
 * Runs a stored function on a Win32 thread and lets function objects serve as window enumeration
 * callbacks. Both hand the system a plain pointer and call through GuardCallback, so what the
 * pointer refers to must outlive the callbacks.
 */
#include "framework/thread.h"

#include "framework/callback_guard.h"

CThread::~CThread() {
  if (handle_) CloseHandle(handle_);
}

bool CThread::Create(std::function<DWORD()> body) {
  if (handle_) return false;
  // Stored before the thread is made, because Start reads it through `this`.
  body_ = std::move(body);
  handle_ = CreateThread(nullptr, 0, Start, this, CREATE_SUSPENDED, nullptr);
  return handle_ != nullptr;
}

void CThread::Resume() {
  if (handle_) ResumeThread(handle_);
}

// With no thread there is nothing to wait for, which counts as ended.
bool CThread::Wait(DWORD milliseconds) { return !handle_ || WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0; }

DWORD WINAPI CThread::Start(void* self) noexcept {
  auto* thread = static_cast<CThread*>(self);
  return GuardCallback("thread", DWORD(-1), [&] { return thread->body_(); });
}

namespace {

BOOL CALLBACK VisitWindow(HWND hwnd, LPARAM data) noexcept {
  const auto& visit = *reinterpret_cast<const std::function<bool(HWND)>*>(data);
  return GuardCallback("window enumeration", FALSE, [&] { return visit(hwnd) ? TRUE : FALSE; });
}

}  // namespace

void ForEachChildWindow(HWND parent, const std::function<bool(HWND)>& visit) {
  // The address of `visit` is enough, since the enumeration finishes before this call returns.
  EnumChildWindows(parent, VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

void ForEachThreadWindow(DWORD threadId, const std::function<bool(HWND)>& visit) {
  EnumThreadWindows(threadId, VisitWindow, reinterpret_cast<LPARAM>(&visit));
}
