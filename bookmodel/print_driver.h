// The print driver: a print job record in, sheets out through a device
// context. The wizard that fills the record is the editor's; here the
// record's sheets are laid out, mapped isotropically onto the paper and
// drawn between StartDoc and EndDoc.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "bookmodel/portable/print_plan.h"

class CBook;

// Where the sheets go.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  virtual HDC Dc() = 0;
  // Printable size in device pixels; a side of 0 means no usable device.
  virtual SIZE Size() = 0;
  // Turns the paper; the device context may be made again.
  virtual bool SetLandscape(bool landscape) = 0;
  virtual int StartDoc(const DOCINFOW& info) { return ::StartDocW(Dc(), &info); }
  virtual int StartPage() { return ::StartPage(Dc()); }
  virtual int EndPage() { return ::EndPage(Dc()); }
  virtual int EndDoc() { return ::EndDoc(Dc()); }
  virtual int AbortDoc() { return ::AbortDoc(Dc()); }
};

// A printer by name, with the settings the print dialog returned (or its
// defaults when `devmode` is null).
class PrinterDevice : public PrintDevice {
 public:
  PrinterDevice(const std::wstring& printer, const DEVMODEW* devmode);
  ~PrinterDevice() override;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;
  HDC Dc() override { return dc_; }
  SIZE Size() override;
  bool SetLandscape(bool landscape) override;

 private:
  bool MakeDc();
  std::wstring printer_;
  std::unique_ptr<uint8_t[]> devmode_;  // the printer's full DEVMODE with its private part
  HDC dc_ = nullptr;
};

// One page drawn for printing, straight into `dc` at `origin` (logical units
// of the page image): index -2 the front cover, 0.. a spread's layer; onePage
// 0 the whole spread, 1 or 2 one of its pages. Rendered final, at quality,
// with the job as print job (page numbers, frame outlines), no paper.
struct PrintPageRequest {
  int index = 0;
  int onePage = 0;
  POINT origin = {0, 0};
  const _PRINTJOB* job = nullptr;
};
using PrintPageDrawer = std::function<bool(HDC dc, CBook& book, const PrintPageRequest& request)>;
void SetPrintPageDrawer(PrintPageDrawer drawer);  // tests; empty restores the renderer's
PrintPageDrawer DefaultPrintPageDrawer();

// The contact-sheet dialog: shows `grid` for a logical sheet of w x h and
// `images` photos, may change it; false cancels the print.
using ContactGridChooser = std::function<bool(int w, int h, int images, ContactGrid& grid)>;

struct PrintOptions {
  int copies = 1;         // from the print dialog
  bool collate = false;
  std::wstring outputFile;  // print to this file (empty: the printer's port)
  ContactGridChooser chooseGrid;  // empty: the starting grid
};

enum class PrintResult {
  kPrinted,
  kCancelled,  // the user stopped it; nothing was printed
  kNothing,    // the job has no sheets (a CD-image job, a book without spreads)
  kFailed,     // no usable device, or a sheet could not be drawn or sent
};

PrintResult PrintJobPages(CBook& book, const _PRINTJOB& job, PrintDevice& device, const PrintOptions& options);

extern const wchar_t kPrintDocumentName[];  // "Brambleworx print job"
