/*
 * Runs the program from start to exit code and holds the message handling that its loops share.
 * Run passes InitInstance, the loop and ExitInstance through GuardCallback one by one, so an
 * exception in one stage does not skip ExitInstance. The loop alternates between idle calls and
 * draining the queue. The pre-translate chain finds the main window through the global application
 * pointer, which the constructor sets.
 */
#include "framework/application.h"

#include "framework/callback_guard.h"
#include "framework/window.h"

namespace {
CApplication* g_application = nullptr;
constexpr UINT kSystemTimer = 0x0118;  // the caret blink timer
}  // namespace

CApplication::CApplication() { g_application = this; }

CApplication::~CApplication() {
  // A later application object may have taken the pointer over, and it must then stay.
  if (g_application == this) g_application = nullptr;
}

CApplication* CurrentApplication() { return g_application; }

int CApplication::Run() {
  bool started = GuardCallback("InitInstance", false, [&] { return InitInstance(); });
  if (started) {
    GuardCallback("message loop", 0, [&] {
      MessageLoop();
      return 0;
    });
  }
  return GuardCallback("ExitInstance", quitCode_, [&] { return ExitInstance(); });
}

void CApplication::MessageLoop() {
  MSG msg;
  bool idle = true;
  long idleCount = 0;
  for (;;) {
    while (idle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // An exception in OnIdle counts as false and so ends this idle period, not the loop.
      if (!GuardCallback("OnIdle", false, [&] { return OnIdle(idleCount++); })) idle = false;
    }
    do {
      BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0) {
        quitCode_ = int(msg.wParam);
        return;
      }
      if (got == -1) continue;
      if (!PreTranslateThroughChain(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // Judged after dispatch, so the next empty queue starts the idle count at 0 again.
      if (IsIdleEndingMessage(msg)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

bool IsIdleEndingMessage(const MSG& msg) {
  // These statics are shared by all loops that ask, modal dialogs included. Two WM_MOUSEMOVE in a
  // row at (10, 20) give true, then false.
  static POINT lastPoint = {-1, -1};
  static UINT lastMove = 0;
  if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
    bool same = msg.message == lastMove && msg.pt.x == lastPoint.x && msg.pt.y == lastPoint.y;
    lastMove = msg.message;
    lastPoint = msg.pt;
    return !same;
  }
  return msg.message != WM_PAINT && msg.message != kSystemTimer;
}

bool PreTranslateThroughChain(MSG& msg) {
  return GuardCallback("pre-translate", false, [&] {
    CWindow* main = g_application ? g_application->MainWindow() : nullptr;
    HWND mainHwnd = main ? main->hwnd() : nullptr;
    bool reachedMain = false;
    // GetParent gives the owner of a popup window, so the walk can pass from a dialog to the
    // window that owns it.
    for (HWND h = msg.hwnd; h; h = GetParent(h)) {
      if (CWindow* window = CWindow::FromHandle(h)) {
        if (window->PreTranslateMessage(msg)) return true;
        if (window->TranslateDialogInput(msg)) return true;
      }
      if (h == mainHwnd) {
        reachedMain = true;
        break;
      }
    }
    if (main && !reachedMain && main->PreTranslateMessage(msg)) return true;
    return g_application && g_application->PreTranslateMessage(msg);
  });
}
