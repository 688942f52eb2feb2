/*
 * Drives real windows with synthetic mouse and keyboard input, for GUI tests. A player thread
 * sends the input while the window thread pumps messages. A message hook on the window thread
 * updates atomic counters, and the player waits on them before it goes on to the next step. Other
 * helpers find, cancel or answer dialogs and save part of the screen as a PNG.
 */
#include "framework/testing/gui_support.h"

#include <gdiplus.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>

namespace bwtest {

void PumpMessagesFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Asked after the queue is drained, so `done` sees the effects of the messages just handled.
    if (done()) return true;
    // The unsigned difference stays right when the tick count wraps around. A timeout of 0 still
    // drains the queue once.
    if (GetTickCount() - start >= timeoutMilliseconds) return done();
    // Waits 10 ms at most, because `done` may become true through another thread without any
    // message arriving.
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
  // Absolute input runs from 0 to 65535 across the primary screen. At a width of 1920, x = 1919
  // gives 65535 and x = 960 gives 32785.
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
  // The same record is sent again with only the key-up flag added.
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  Send(input);
}

void TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    // With KEYEVENTF_UNICODE the scan code carries the UTF-16 unit itself, so no keyboard layout
    // is involved. A character outside the basic plane goes as two units.
    in[0].ki.wScan = in[1].ki.wScan = c;
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    Sleep(5);
  }
}

namespace {

// What the window thread has taken from its queue, seen by a message hook on
// that thread, so that a player waits for each step instead of guessing.
std::atomic<unsigned> g_buttonsTaken{0};
std::atomic<unsigned> g_keysTaken{0};
// A start far off any screen, so no target matches before the first mouse message is seen.
std::atomic<LONG> g_lastMouseX{-100000}, g_lastMouseY{-100000};

LRESULT CALLBACK WatchTakenInput(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
    const bool mouse = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                       (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK);
    if (mouse) {
      g_lastMouseX = msg.pt.x;
      g_lastMouseY = msg.pt.y;
      // Moves are left out of the count, since the player recognises them by position.
      if (msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE) ++g_buttonsTaken;
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_SYSKEYDOWN ||
        msg.message == WM_SYSKEYUP)
      ++g_keysTaken;
  }
  // Passed on in every case, so other hooks on the thread still see the message.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Gives up after about five seconds. The player ignores the result, so a lost message slows a run
// down but does not hang it.
bool WaitFor(const std::function<bool()>& taken) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(5))
    if (taken()) return true;
  return false;
}

// One pixel of tolerance covers the rounding in MouseMoveTo.
bool Near(POINT a, LONG x, LONG y) { return std::abs(a.x - x) <= 1 && std::abs(a.y - y) <= 1; }

}  // namespace

// Call this on the thread that owns the windows, because the hook goes on the calling thread. That
// thread must keep taking messages while the steps play. The steps are copied into the player, but
// `finished` is a bare pointer and must outlive it.
std::thread PlayOnThread(std::vector<InputStep> steps, DWORD pauseMilliseconds, std::atomic<bool>* finished) {
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, WatchTakenInput, nullptr, GetCurrentThreadId());
  return std::thread([=] {
    for (const InputStep& step : steps) {
      if (step.kind == InputStep::kWait) {
        // Waits up to ten seconds for the condition, which runs on the player thread and not on
        // the window thread.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && !step.until(); Sleep(10)) {
        }
      } else if (step.kind == InputStep::kMove) {
        // `where` is asked only when the step's turn comes, so a target can depend on what earlier
        // steps did.
        const POINT at = step.where ? step.where() : step.at;
        POINT now;
        GetCursorPos(&now);
        MouseMoveTo(at);
        // A move to where the cursor already is makes no message. A confined
        // cursor stops at its edge: the message then says where it stopped.
        if (hook && !Near(now, at.x, at.y))
          WaitFor([&] {
            POINT cursor;
            GetCursorPos(&cursor);
            return Near(at, g_lastMouseX, g_lastMouseY) ||
                   (!Near(cursor, at.x, at.y) && Near(cursor, g_lastMouseX, g_lastMouseY));
          });
      } else if (step.kind == InputStep::kKeyDown || step.kind == InputStep::kKeyUp) {
        // Read before the input is sent; read afterwards, it might already include this key and
        // the wait would run to its limit.
        const unsigned before = g_keysTaken;
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = step.key;
        input.ki.dwFlags = step.kind == InputStep::kKeyUp ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof input);
        if (hook) WaitFor([&] { return g_keysTaken != before; });
      } else {
        const unsigned before = g_buttonsTaken;
        MouseButton(step.kind == InputStep::kDown);
        if (hook) WaitFor([&] { return g_buttonsTaken != before; });
      }
      Sleep(pauseMilliseconds);
    }
    // Without a hook there was nothing to wait on, and the pause alone spaced the steps.
    if (hook) UnhookWindowsHookEx(hook);
    // Set last, when all input has been played and the hook is gone.
    if (finished) *finished = true;
  });
}

std::thread DragOnThread(POINT from, POINT to, int steps, DWORD pauseMilliseconds, std::atomic<bool>* finished) {
  std::vector<InputStep> play = {{InputStep::kMove, from}, {InputStep::kDown, from}};
  // From x = 0 to 100 in 4 steps the moves go to 25, 50, 75 and 100, so the last one lands exactly
  // on `to`. With no steps the button is released where it was pressed.
  for (int i = 1; i <= steps; ++i)
    play.push_back({InputStep::kMove, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}});
  play.push_back({InputStep::kUp, to});
  return PlayOnThread(std::move(play), pauseMilliseconds, finished);
}

namespace {

struct DialogSearch {
  int marker;
  HWND found;
};

// "#32770" is the system's class for dialogs. Requiring an enabled window passes over a dialog
// that is disabled beneath another modal one, and the marker control tells the wanted dialog from
// others.
BOOL CALLBACK MatchDialog(HWND w, LPARAM p) noexcept {
  auto* s = reinterpret_cast<DialogSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (pid == GetCurrentProcessId() && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w) && IsWindowEnabled(w) &&
      GetDlgItem(w, s->marker)) {
    s->found = w;
    // FALSE ends the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CancelWindow(HWND hwnd, LPARAM) noexcept {
  // Posted, so the enumeration finishes before any window reacts to the command.
  if (IsWindowVisible(hwnd)) PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

}  // namespace

HWND FindProcessDialog(int marker) {
  DialogSearch search = {marker, nullptr};
  EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Reaches the top-level windows of the calling thread, so it has to run on the thread that owns
// them.
void CancelThreadWindows() { EnumThreadWindows(GetCurrentThreadId(), CancelWindow, 0); }

void DragAndPump(POINT from, POINT to, int steps, DWORD pauseMilliseconds) {
  std::atomic<bool> played{false};
  std::thread player = DragOnThread(from, to, steps, pauseMilliseconds, &played);
  PumpUntil([&] { return played.load(); }, 60000);
  // `played` is a local that the player writes to, so the thread must have ended before this
  // function returns.
  player.join();
  // Lets the windows handle what the last input set off, such as repaints.
  PumpMessagesFor(100);
}

namespace {
// A timer callback carries no object pointer, so it finds its object here; one CommandToDialog can
// be active at a time.
CommandToDialog* g_commandToDialog = nullptr;
}  // namespace

CommandToDialog::CommandToDialog(int marker, UINT command, std::function<void(HWND)> seen)
    : marker_(marker), command_(command), seen_(std::move(seen)) {
  g_commandToDialog = this;
  // A timer without a window is served by whatever loop dispatches messages on this thread,
  // including the modal loop of the awaited dialog.
  timer_ = SetTimer(nullptr, 0, 50, OnTimer);
}

CommandToDialog::~CommandToDialog() {
  KillTimer(nullptr, timer_);
  g_commandToDialog = nullptr;
}

void CALLBACK CommandToDialog::OnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept {
  CommandToDialog* self = g_commandToDialog;
  // GetActiveWindow looks at the calling thread only, so the object must be created on the
  // dialog's thread.
  HWND active = GetActiveWindow();
  if (!self || self->done_ || !active || !GetDlgItem(active, self->marker_)) return;
  // Set before `seen_` runs, because that function may pump messages and let the timer fire again.
  self->done_ = true;
  try {
    if (self->seen_) self->seen_(active);
  } catch (...) {
  }
  // Posted, so the callback has returned before the dialog acts on the command.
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
    // GDI+ must not be given a bitmap that is still selected into a device context.
    SelectObject(mem, old);
    {
      // The inner scope destroys the image before its source bitmap is deleted and GDI+ is shut
      // down.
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
