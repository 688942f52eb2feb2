/*
 * Reads the system language and sends waiting paints directly to their windows.
 */
#include "framework/system.h"

bool IsJapaneseSystem() { return GetSystemDefaultLangID() == 1041; }

void FlushPaintMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) SendMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void FlushPaintMessagesEvery(DWORD ms) {
  // Starts at the first call's time, so that call normally flushes nothing.
  thread_local DWORD last = GetTickCount();
  if (GetTickCount() - last < ms) return;
  FlushPaintMessages();
  last = GetTickCount();
}
