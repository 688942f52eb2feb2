// What the editor's window benchmarks share: a host window for the book
// window, a message pump, a book data file and the editor's start (the
// clocks, medians and load: foundation/bench/bench_common.h).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/bench/bench_common.h"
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

inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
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
