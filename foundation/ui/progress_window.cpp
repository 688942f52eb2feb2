#include "foundation/ui/progress_window.h"

void UseProgressWindows(HWND owner) {
  SetProgressFactory([owner](int total, bool cancellable) -> std::unique_ptr<StorageProgress> {
    return std::make_unique<WindowProgress>(owner, total, cancellable);
  });
}
