// BeginPaint/EndPaint as a scope, for the WM_PAINT handlers of the viewers.
#pragma once

#include <windows.h>

struct PaintScope {
  explicit PaintScope(HWND window) : hwnd(window), dc(BeginPaint(window, &ps)) {}
  ~PaintScope() { EndPaint(hwnd, &ps); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  PAINTSTRUCT ps = {};
  HWND hwnd;
  HDC dc;
};
