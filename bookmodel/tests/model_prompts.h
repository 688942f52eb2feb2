// What the book model's tests hand the model: its notices and questions go
// to message boxes (bwtest::MessageRecorder takes them), its folder choice to
// the folder chooser (its test hook answers), and its progress nowhere, or to
// a ProgressRecorder while one lives.
#pragma once

#include <windows.h>

#include <vector>

namespace bwtest {

// Back to what every test starts with (after a test set others).
void UseTestPrompts();

class ProgressRecorder {
 public:
  struct Run {
    HWND owner = nullptr;
    int total = 0;
    bool cancellable = false;
    std::vector<int> steps;  // every position given, in order
    bool closed = false;
  };
  ProgressRecorder();
  ~ProgressRecorder();
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;
  const std::vector<Run>& runs() const { return runs_; }

 private:
  std::vector<Run> runs_;
};

}  // namespace bwtest
