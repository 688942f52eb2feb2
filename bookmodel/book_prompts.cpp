/*
 * Holds one process-wide set of callbacks and forwards the model's progress, notices, questions,
 * folder choice and painting to it. Each call looks the callback up afresh, so a replaced set
 * takes effect at once, and each has its own fallback when the callback is missing.
 */
#include "bookmodel/book_prompts.h"

namespace {

// As often as the programs' own long loops let their windows paint.
constexpr DWORD kPaintEveryMs = 30;

// A local static is built on first use, so no initialization order between source files matters.
BookPrompts& Prompts() {
  static BookPrompts prompts;
  return prompts;
}

class NoProgress : public StorageProgress {
 public:
  bool SetPos(int) override { return true; }
};

}  // namespace

void SetBookPrompts(BookPrompts prompts) { Prompts() = std::move(prompts); }

std::unique_ptr<StorageProgress> OpenBookProgress(HWND owner, int total, bool cancellable) {
  std::unique_ptr<StorageProgress> progress;
  if (Prompts().progress) progress = Prompts().progress(owner, total, cancellable);
  // Covers both a missing callback and one that returned null, which lets callers use the result
  // unchecked.
  if (!progress) progress = std::make_unique<NoProgress>();
  return progress;
}

void TellUser(HWND owner, const std::wstring& text, UINT type) {
  if (Prompts().tell) Prompts().tell(owner, text, type);
}

int AskUser(HWND owner, const std::wstring& text, UINT type) {
  // Without a callback the answer is Cancel, so AskDiscSize, for one, then returns false.
  return Prompts().ask ? Prompts().ask(owner, text, type) : IDCANCEL;
}

bool ChooseFolder(std::wstring& folder, const std::wstring& title) {
  return Prompts().chooseFolder && Prompts().chooseFolder(folder, title);
}

void LetWindowsPaint(bool now) {
  if (Prompts().paint) Prompts().paint(now ? 0 : kPaintEveryMs);
}
