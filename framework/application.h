// The application object: one per program. Its Run() is the whole life of
// the program:
//
//   int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
//     CMyApp app;  // a CApplication of the program
//     return app.Run();
//   }
//
// Run calls InitInstance; when that succeeds, the message loop runs until
// WM_QUIT (posted when the main window is destroyed); ExitInstance runs in
// every case and its result is the exit code.
#pragma once

#include <windows.h>

class CWindow;

class CApplication {
 public:
  CApplication();  // becomes the program's application (CurrentApplication)
  virtual ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  int Run();

  // The window whose destruction ends the loop and which sees every message
  // of the thread in its PreTranslateMessage.
  CWindow* MainWindow() const { return mainWindow_; }
  void SetMainWindow(CWindow* window) { mainWindow_ = window; }
  // The WM_QUIT code, 0 before the loop ended.
  int QuitCode() const { return quitCode_; }

  // Called by the message loops after the main window's chain.
  virtual bool PreTranslateMessage(MSG& msg) { return false; }

 protected:
  // False ends the program at once (ExitInstance still runs).
  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return quitCode_; }
  // Idle work when the queue is empty; `count` grows with each call in one
  // idle period. True asks for another call.
  virtual bool OnIdle(long count) { return false; }

 private:
  void MessageLoop();

  CWindow* mainWindow_ = nullptr;
  int quitCode_ = 0;
};

CApplication* CurrentApplication();

// The pre-translate chain every message loop runs for each message: the
// windows from the message's window up through its parents (dialogs also
// handle their keys there), then the main window if it was not among them,
// then the application. True when the message was consumed.
bool PreTranslateThroughChain(MSG& msg);

// Whether a message ends an idle period (moves that did not move, paints and
// the caret timer do not).
bool IsIdleEndingMessage(const MSG& msg);
