// What the book model asks of the program's windows. The model opens none
// and dispatches no message: its long operations report their progress and
// let the windows paint, and its notices and questions go, through what the
// program hands it at start (the editor and the manager hand their progress
// windows, message boxes, folder chooser and paint-message pump). Until then
// the model works silently: no progress, no painting, notices dropped,
// questions answered with Cancel, no folder chosen.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/storage_env.h"  // StorageProgress, the progress sink with cancel

struct BookPrompts {
  // The progress of `total` steps over `owner` (null: over the window with
  // the focus); only cancellable progress reports the user's cancel.
  std::function<std::unique_ptr<StorageProgress>(HWND owner, int total, bool cancellable)> progress;
  // A notice; `type` as a message box's (MB_OK and an icon).
  std::function<void(HWND owner, const std::wstring& text, UINT type)> tell;
  // A question; `type` as a message box's, the answer its button's id.
  std::function<int(HWND owner, const std::wstring& text, UINT type)> ask;
  // A folder the user chooses under `title`; false when none was chosen.
  std::function<bool(std::wstring& folder, const std::wstring& title)> chooseFolder;
  // Dispatches the paint messages waiting, and no other, when `everyMs` have
  // passed since it last did (0: at once): a long step of the model on the
  // window thread lets the program's windows paint.
  std::function<void(DWORD everyMs)> paint;
};

// Replaces what the model uses from now on (missing members: silence).
void SetBookPrompts(BookPrompts prompts);

// What the model calls. The progress is never null.
std::unique_ptr<StorageProgress> OpenBookProgress(HWND owner, int total, bool cancellable);
void TellUser(HWND owner, const std::wstring& text, UINT type);
int AskUser(HWND owner, const std::wstring& text, UINT type);
bool ChooseFolder(std::wstring& folder, const std::wstring& title);
// Once a step of a long loop (`now`: at its end).
void LetWindowsPaint(bool now = false);
