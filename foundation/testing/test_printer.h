// A PostScript printer for print tests: Wine's PostScript driver with a
// small A4 page description on the port "FILE:", made the default printer
// while it lives and removed again afterwards, so that other tests of the
// prefix see no printer, as in a fresh prefix.
#pragma once

#include <string>

namespace bwtest {

extern const wchar_t kTestPrinterName[];  // "BW Test A4"

class TestPrinter {
 public:
  TestPrinter();
  ~TestPrinter();
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;
  bool installed() const { return installed_; }

 private:
  bool installed_ = false;
};

// How often `what` occurs in `text` (pages of a PostScript file).
size_t CountOf(const std::string& text, const std::string& what);

// Renders page `page` (from 1) of a PostScript file to a PNG of `dpi` dots
// an inch with the host's Ghostscript; false when no picture came of it.
bool RenderPostScriptPage(const std::wstring& ps, const std::wstring& png, int page = 1, int dpi = 40);

}  // namespace bwtest
