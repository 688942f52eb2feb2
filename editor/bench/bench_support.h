// What the editor's window benchmarks share: a host window for the book
// window, timing and medians.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

#include "editor/viewers/book_wnd.h"
#include "framework/window.h"

// A plain popup that takes the book window's region (as the viewer frame).
class BenchHost : public CWindow {
 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwBenchHost";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    if (m.id != WM_APPLY_BOOK_REGION) return false;
    m.result = 1;
    return true;
  }
};

inline double Millis(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
