// What the editor's window benchmarks share: a host window for the book
// window, timing and medians.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/paths.h"
#include "foundation/portable/jpeg_codec.h"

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

// The p-th fraction of the sorted values (1.0: the maximum).
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = size_t(double(v.size()) * p + 0.999);
  return v[std::min(v.size(), std::max<size_t>(i, 1)) - 1];
}

// The machine's load (/proc/loadavg, through Wine's Z: drive).
inline std::string LoadAverage() {
  char text[128] = "?";
  if (FILE* f = _wfopen(L"Z:\\proc\\loadavg", L"r")) {
    if (!fgets(text, sizeof text, f)) text[0] = 0;
    fclose(f);
  }
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// An editable book of `photos` (full paths in its folder), six to a spread,
// with its data file written.
inline bool WriteBookDataFile(const std::wstring& folder, const std::vector<std::wstring>& photos) {
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetLayoutChoice(5, 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  for (const std::wstring& photo : photos) book.AddImage(photo);
  return SaveBookData(folder, &book) != 0;
}

// Milliseconds on the performance counter.
inline double NowMs() {
  LARGE_INTEGER zero = {};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return Millis(zero, now);
}

// Starts the editor beside this program on a book folder, as a user starts it.
inline bool StartEditor(const std::wstring& folder, PROCESS_INFORMATION& pi) {
  std::wstring program;
  GetModuleFolder(program);
  program += L"Pagewright.bin";
  std::wstring command = L"\"" + program + L"\" \"" + folder + L"\"";
  STARTUPINFOW si = {sizeof si};
  pi = {};
  return CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
}
