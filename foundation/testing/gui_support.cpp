/*
 * Gives a test hands and eyes on the screen: it pumps the message queue, sends synthetic mouse and
 * keyboard input, answers a modal dialog and saves a piece of the screen as PNG. Input goes into
 * the system's queue, so windows react to it when their thread pumps messages. CommandToDialog
 * reaches its timer callback through one global pointer, so one instance can be in use at a time.
 */
#include "foundation/testing/gui_support.h"

#include <gdiplus.h>

namespace bwtest {

void PumpMessagesFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

// Messages are drained before `done` is asked, so it sees their effects; a timeout of 0 still gets
// one full round.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start >= timeoutMilliseconds) return done();
    // Waits at most 10 ms, so a condition that changes without any message is noticed too.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

namespace {

void Send(INPUT input) { SendInput(1, &input, sizeof input); }

}  // namespace

void MouseMoveTo(POINT screen) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  // Absolute coordinates run from 0 to 65535 over the primary screen: at a width of 1920, x = 1919
  // gives exactly 65535.
  input.mi.dx = MulDiv(screen.x, 65535, w - 1);
  input.mi.dy = MulDiv(screen.y, 65535, h - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  Send(input);
}

void MouseButton(bool down, bool left) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = left ? (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)
                          : (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
  Send(input);
}

void PressKey(WORD virtualKey) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  Send(input);
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  Send(input);
}

// Runs beside the caller, which can keep pumping messages meanwhile; the caller must join the
// returned thread.
std::thread DragOnThread(POINT from, POINT to, int steps, DWORD pauseMilliseconds) {
  return std::thread([=] {
    MouseMoveTo(from);
    Sleep(pauseMilliseconds);
    MouseButton(true);
    Sleep(pauseMilliseconds);
    for (int i = 1; i <= steps; ++i) {
      // Multiplying before dividing makes the last step land exactly on `to`: 10 to 20 in 4 steps
      // gives 12, 15, 17, 20.
      MouseMoveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
      Sleep(pauseMilliseconds);
    }
    MouseButton(false);
    Sleep(pauseMilliseconds);
  });
}

namespace {
CommandToDialog* g_commandToDialog = nullptr;
}  // namespace

CommandToDialog::CommandToDialog(int marker, UINT command, std::function<void(HWND)> seen)
    : marker_(marker), command_(command), seen_(std::move(seen)) {
  g_commandToDialog = this;
  // A timer without a window is dispatched by whichever message loop runs on this thread, a
  // dialog's modal loop included.
  timer_ = SetTimer(nullptr, 0, 50, OnTimer);
}

CommandToDialog::~CommandToDialog() {
  KillTimer(nullptr, timer_);
  g_commandToDialog = nullptr;
}

void CALLBACK CommandToDialog::OnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept {
  CommandToDialog* self = g_commandToDialog;
  HWND active = GetActiveWindow();
  if (!self || self->done_ || !active || !GetDlgItem(active, self->marker_)) return;
  // Set before `seen_` runs, since that may pump messages and so enter this callback again.
  self->done_ = true;
  try {
    if (self->seen_) self->seen_(active);
  } catch (...) {
  }
  PostMessageW(active, WM_COMMAND, self->command_, 0);
}

bool SaveScreenPng(const RECT& r, const std::wstring& path) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  Gdiplus::GdiplusStartupInput startup;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &startup, nullptr) != Gdiplus::Ok) return false;
  bool ok = false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  if (bitmap) {
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    {
      // The inner scope destroys the image before its bitmap is deleted and GDI+ shuts down.
      Gdiplus::Bitmap image(bitmap, nullptr);
      // The PNG encoder of GDI+.
      const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
      ok = image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    DeleteObject(bitmap);
  }
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  Gdiplus::GdiplusShutdown(token);
  return ok;
}

}  // namespace bwtest
