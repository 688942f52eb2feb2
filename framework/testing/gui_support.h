// Helpers for window tests that run real windows under Xvfb: message pumping,
// real mouse and key input (SendInput, so the button state that code reads is
// real too) and PNG screenshots.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bwtest {

// Dispatches this thread's messages for the given time.
void PumpMessagesFor(DWORD milliseconds);
// Dispatches messages until `done` holds or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds = 5000);

// Input as the user makes it. Code that runs a modal loop on this thread
// blocks the test, so a drag is played on a thread of its own.
void MouseMoveTo(POINT screen);
void MouseButton(bool down, bool left = true);
void PressKey(WORD virtualKey);
// Each character as a Unicode key press, to whatever has the focus.
void TypeText(const std::wstring& text);
// One step of played input: a move, the left button down or up, a key
// down or up, or a wait (up to 10 s, on the player's thread) until `until`
// holds. A move goes to `where()` when given: a place known only once the
// code under test has opened its window.
struct InputStep {
  enum Kind { kMove, kDown, kUp, kWait, kKeyDown, kKeyUp } kind;
  POINT at = {};
  std::function<bool()> until = nullptr;
  WORD key = 0;
  std::function<POINT()> where = nullptr;
};
// Plays the steps on a thread of its own. Called on the window thread: after
// each step the player waits (up to 5 s) until that thread has taken the
// input from its queue (its own loop or a modal one), then pauses; so the
// steps keep their order however busy the machine is. Join after pumping.
// `finished` (optional) is set once the last step was taken.
std::thread PlayOnThread(std::vector<InputStep> steps, DWORD pauseMilliseconds = 20,
                         std::atomic<bool>* finished = nullptr);
// Moves to `from`, presses the left button, moves to `to` in `steps` steps and
// releases it, each step taken before the next.
std::thread DragOnThread(POINT from, POINT to, int steps = 8, DWORD pauseMilliseconds = 20,
                         std::atomic<bool>* finished = nullptr);
// The same, pumping this thread's messages (its modal drag loop included)
// until the last step was taken; then a little longer for what follows it.
void DragAndPump(POINT from, POINT to, int steps = 8, DWORD pauseMilliseconds = 20);

// A visible, enabled dialog of this process that has a child with id
// `marker` (the next dialog of a flow, not one a message box disables), or
// null.
HWND FindProcessDialog(int marker);
// Posts IDCANCEL to every visible window of this thread: a script that ran
// out of time closes what the code under test opened, so the test ends.
void CancelThreadWindows();

// While it lives, the first active window of this thread that has a child
// with id `marker` (a modal dialog the code under test opens) gets
// WM_COMMAND `command` posted, after `seen` has looked at it.
class CommandToDialog {
 public:
  CommandToDialog(int marker, UINT command, std::function<void(HWND)> seen = nullptr);
  ~CommandToDialog();
  CommandToDialog(const CommandToDialog&) = delete;
  CommandToDialog& operator=(const CommandToDialog&) = delete;
  bool done() const { return done_; }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept;
  int marker_;
  UINT command_;
  std::function<void(HWND)> seen_;
  bool done_ = false;
  UINT_PTR timer_ = 0;
};

// Saves the screen area as a PNG file (GDI+ encoder).
bool SaveScreenPng(const RECT& screenRect, const std::wstring& path);

}  // namespace bwtest
