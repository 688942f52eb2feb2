/*
 * Shows the print pages one at a time, each a modal dialog editing the same job record, until the
 * sequence ends in printing or cancelling. RunPage turns a page into a dialog result, and
 * NextPrintPage picks the following page from that result and the record. After the last page, the
 * printer choice is turned into a device and options for PrintJobPages, whose outcome becomes a
 * message or the return value.
 */
#include "editor/dialogs/print_wizard.h"

#include "bookmodel/book.h"
#include "bookmodel/print_driver.h"
#include "editor/dialogs/print_pages.h"
#include "foundation/messages.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "resources/print_wizard_ids.h"

namespace {

// One string for the whole process, empty until set; a path set here stays in force for later runs
// until it is replaced.
std::wstring& OutputFile() {
  static std::wstring file;
  return file;
}

constexpr int kCdEdition = 2;  // the only edition that offers a CD image

// Fits pages whose constructor takes just these four values; CPrintSelDlg needs an extra flag, so
// RunPage builds it directly.
template <class Page>
int ShowPage(HWND owner, UINT japaneseId, UINT englishId, _PRINTJOB* job, CBook& book) {
  Page page(owner, DialogTemplate(japaneseId, englishId), job, book);
  return int(page.DoModal());
}

// Runs one page and returns its result (IDOK, IDCANCEL, Back); sets
// *printerBack when the printer page's Back ended it.
int RunPage(PrintPage page, HWND owner, CBook& book, _PRINTJOB* job, CPrinterDlg* printer, bool* printerBack) {
  switch (page) {
    case PrintPage::kKind: {
      CPrintSelDlg dlg(owner, DialogTemplate(IDD_PRINT_SEL_JA, IDD_PRINT_SEL_EN), job,
                       book.m_nEdition == kCdEdition, book);
      return int(dlg.DoModal());
    }
    case PrintPage::kOneSpread: return ShowPage<CPrintCurPageDlg1>(owner, IDD_PRINT_CUR1_JA, IDD_PRINT_CUR1_EN, job, book);
    case PrintPage::kOneSpreadStyle:
      return ShowPage<CPrintCurPageDlg2>(owner, IDD_PRINT_CUR2_JA, IDD_PRINT_CUR2_EN, job, book);
    case PrintPage::kRange: return ShowPage<CPrintMultiPageDlg1>(owner, IDD_PRINT_MULTI1_JA, IDD_PRINT_MULTI1_EN, job, book);
    case PrintPage::kRangeStyle:
      return ShowPage<CPrintMultiPageDlg2>(owner, IDD_PRINT_MULTI2_JA, IDD_PRINT_MULTI2_EN, job, book);
    case PrintPage::kPrinter: {
      const bool regIni = book.m_bUseRegIni != 0;
      // Back also ends the dialog as OK, so this flag alone tells the two apart. It is cleared
      // first, or a 1 left by an earlier Back would count again.
      WriteProfileIntEx(L"app", L"prntdlgprev", 0, regIni);
      const int result = int(printer->DoModal());
      *printerBack = GetProfileIntEx(L"app", L"prntdlgprev", 0, regIni) == 1;
      return result;
    }
    case PrintPage::kPrint:
    case PrintPage::kCancelled: break;
  }
  return IDCANCEL;
}

// The printer's settings for the driver: the program repeats the copies
// itself where the printer driver does not, so the printer then makes one.
std::vector<uint8_t> DevmodeForPrint(const CPrinterDlg& printer) {
  std::vector<uint8_t> bytes = printer.devmode;
  // An empty or truncated block must not be read as a DEVMODEW; the empty result makes
  // RunPrintWizard pass a null pointer.
  if (bytes.size() < sizeof(DEVMODEW)) return {};
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  const bool driverCopies = IsWindowsMajor6() || IsWindowsMajor7();
  dm->dmFields |= DM_COPIES | DM_COLLATE;
  // With 3 collated copies, dmCopies is 3 with collation on where driverCopies holds, otherwise 1
  // with collation off.
  dm->dmCopies = short(driverCopies ? printer.copies : 1);
  dm->dmCollate = short(driverCopies && printer.collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE);
  return bytes;
}

}  // namespace

void SetPrintWizardOutputFile(const std::wstring& path) { OutputFile() = path; }

bool RunPrintWizard(HWND owner, CBook& book, _PRINTJOB* job) {
  // Declared outside the loop because the choices it holds are read after the last page.
  CPrinterDlg printer(owner, DialogTemplate(IDD_PRINT_PRINTER_JA, IDD_PRINT_PRINTER_EN), job, book.m_bUseRegIni != 0);
  PrintPage page = PrintPage::kKind;
  while (page != PrintPage::kPrint && page != PrintPage::kCancelled) {
    bool printerBack = false;
    const int result = RunPage(page, owner, book, job, &printer, &printerBack);
    page = NextPrintPage(page, result, *job, printerBack);
  }
  if (page == PrintPage::kCancelled) return false;

  // Must stay alive while the device is in use, since the device is given a pointer into these
  // bytes.
  const std::vector<uint8_t> devmode = DevmodeForPrint(printer);
  PrinterDevice device(printer.printer, devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  PrintOptions options;
  // The full count is passed on even when the DEVMODEW asks for one copy.
  options.copies = printer.copies;
  options.collate = printer.collate;
  options.outputFile = OutputFile();
  options.chooseGrid = [&](int w, int h, int images, ContactGrid& grid) {
    CClgPrintDlg dlg(owner, w, h, images, &grid, book);
    return dlg.DoModal() == IDOK;
  };
  switch (PrintJobPages(book, *job, device, options)) {
    case PrintResult::kPrinted: return true;
    case PrintResult::kCancelled: return false;
    case PrintResult::kNothing:
      // A CD image, or a book without pages: nothing reached the printer.
      ShowMessageBox(owner, LoadStringPair(IDS_PRINT_NOTHING_JA, IDS_PRINT_NOTHING_EN), MB_OK | MB_ICONINFORMATION);
      return false;
    case PrintResult::kFailed:
      ShowMessageBox(owner, LoadStringPair(IDS_PRINT_FAILED_JA, IDS_PRINT_FAILED_EN), MB_OK | MB_ICONERROR);
      return false;
  }
  return false;
}
