// Window-test helpers for modal dialogs: real clicks, a player that acts on
// each dialog a call opens, and message boxes answered without showing them.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "foundation/messages.h"
#include "framework/testing/gui_support.h"

namespace mtest {

inline std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, int(std::size(text)));
  return text;
}

inline POINT Centre(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline void RealClick(POINT at) {
  bwtest::MouseMoveTo(at);
  Sleep(60);
  bwtest::MouseButton(true);
  Sleep(60);
  bwtest::MouseButton(false);
  Sleep(150);
}

// Plays the user's part in the modal dialogs that a call opens: each step
// waits until the active window has its caption (and `ready` holds), then
// acts; clicks run on a thread of their own while the dialog's loop runs.
struct DialogStep {
  std::wstring caption;
  std::function<bool(HWND)> ready;
  std::function<void(HWND)> act;
};

class DialogPlayer {
 public:
  explicit DialogPlayer(std::vector<DialogStep> steps) : steps_(std::move(steps)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 150, OnTimer);
  }
  ~DialogPlayer() {
    KillTimer(nullptr, timer_);
    Join();
    current_ = nullptr;
  }
  size_t done() const { return next_; }
  // Clicks the controls' centres (or points) one after another.
  void Click(std::vector<POINT> points) {
    Join();
    busy_ = true;
    thread_ = std::thread([this, points] {
      for (POINT p : points) RealClick(p);
      busy_ = false;
    });
  }
  void ClickItems(HWND dlg, std::initializer_list<int> ids) {
    std::vector<POINT> points;
    for (int id : ids) points.push_back(Centre(GetDlgItem(dlg, id)));
    Click(points);
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept {
    DialogPlayer* self = current_;
    if (!self || self->busy_ || self->next_ >= self->steps_.size()) return;
    HWND active = GetActiveWindow();
    const DialogStep& step = self->steps_[self->next_];
    if (!active || TextOf(active) != step.caption || (step.ready && !step.ready(active))) return;
    ++self->next_;
    UpdateWindow(active);
    step.act(active);
  }

  static DialogPlayer* current_;
  std::vector<DialogStep> steps_;
  size_t next_ = 0;
  UINT_PTR timer_ = 0;
  std::atomic<bool> busy_{false};
  std::thread thread_;
};
inline DialogPlayer* DialogPlayer::current_ = nullptr;

// Message boxes answered without showing them: Yes to questions, OK or
// Cancel to the rest.
class Answers {
 public:
  explicit Answers(int yesNo = IDYES, int okCancel = IDOK) {
    SetMessageBoxHook([this, yesNo, okCancel](HWND, const std::wstring& text, const std::wstring&, UINT type) {
      texts.push_back(text);
      if ((type & MB_TYPEMASK) == MB_YESNO) return yesNo;
      if ((type & MB_TYPEMASK) == MB_OKCANCEL) return okCancel;
      return IDOK;
    });
  }
  ~Answers() { SetMessageBoxHook(nullptr); }
  std::vector<std::wstring> texts;
};


}  // namespace mtest
