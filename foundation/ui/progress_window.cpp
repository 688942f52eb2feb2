/*
 * Registers a factory that keeps the owner handle by value and builds a separate window for each
 * progress request.
 */
#include "foundation/ui/progress_window.h"

std::unique_ptr<StorageProgress> OpenProgressWindow(HWND owner, int total, bool cancellable) {
  return std::make_unique<WindowProgress>(owner, total, cancellable);
}

void UseProgressWindows(HWND owner) {
  SetProgressFactory([owner](int total, bool cancellable) { return OpenProgressWindow(owner, total, cancellable); });
}
