/*
 * Sets up a PostScript printer for the life of a TestPrinter object and helps to examine what was
 * printed. The constructor writes the page description, registers the driver, adds the printer and
 * makes it the default; the destructor deletes the printer. RenderPostScriptPage passes a printed
 * file to Ghostscript through the host's shell, and CountOf counts marks in its text.
 */
#include "foundation/testing/test_printer.h"

#include <windows.h>
#include <winspool.h>

#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace bwtest {

const wchar_t kTestPrinterName[] = L"BW Test A4";

namespace {

// A PostScript printer on the port "FILE:", described by a small A4 PPD.
const char kTestPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"BWTESTA4.PPD\"\n*Manufacturer: \"Brambleworx\"\n"
    "*Product: \"(Test A4)\"\n*ModelName: \"BW Test A4\"\n*ShortNickName: \"BW Test A4\"\n"
    "*NickName: \"BW Test A4\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
    "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";

bool InstallTestPrinter() {
  HANDLE existing = nullptr;
  // A printer of this name that is already there counts as installed, and nothing is written.
  if (OpenPrinterW(const_cast<wchar_t*>(kTestPrinterName), &existing, nullptr)) {
    ClosePrinter(existing);
    return true;
  }
  wchar_t folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof(folder), &needed))
    return false;
  CreateFolderPath(std::wstring(folder) + L"\\3");
  bwtest::WriteBytes(std::wstring(folder) + L"\\bwtesta4.ppd", kTestPpd);
  bwtest::WriteBytes(std::wstring(folder) + L"\\3\\bwtesta4.ppd", kTestPpd);
  DRIVER_INFO_3W driver = {};
  driver.cVersion = 3;
  driver.pName = const_cast<wchar_t*>(kTestPrinterName);
  driver.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
  driver.pDataFile = const_cast<wchar_t*>(L"bwtesta4.ppd");
  driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
  // A driver that is already registered is no failure: RemoveTestPrinter deletes the printer but
  // leaves the driver, so a later run in the same prefix can meet it here.
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES) &&
      GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
    return false;
  PRINTER_INFO_2W printer = {};
  printer.pPrinterName = const_cast<wchar_t*>(kTestPrinterName);
  printer.pPortName = const_cast<wchar_t*>(L"FILE:");
  // Must be the name the driver was registered under above; printer and driver share one name.
  printer.pDriverName = const_cast<wchar_t*>(kTestPrinterName);
  printer.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
  printer.pDatatype = const_cast<wchar_t*>(L"RAW");
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
  if (!added) return false;
  ClosePrinter(added);
  return true;
}

void RemoveTestPrinter() {
  // Opening without these defaults asks for less access than DeletePrinter needs.
  PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(kTestPrinterName), &printer, &access)) return;
  DeletePrinter(printer);
  ClosePrinter(printer);
}

}  // namespace

// Ghostscript on the host renders one page of the printed file.
bool RenderPostScriptPage(const std::wstring& ps, const std::wstring& png, int page, int dpi) {
  // An old picture must go first, because the existence of the file is what tells success at the
  // end.
  DeleteFileW(png.c_str());
  const std::string pages = std::to_string(page);
  // First and last page are the same number, so exactly one page is rendered. The paths stand in
  // single quotes for the shell and so must not contain one.
  const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -dFirstPage=" + pages + " -dLastPage=" + pages +
                              " -sDEVICE=png16m -r" + std::to_string(dpi) + " -sOutputFile='" + HostPath(png) +
                              "' '" + HostPath(ps) + "'";
  std::string output;
  // The exit code is not looked at; the call waits up to two minutes.
  RunHostShell(command, output, 120000);
  return PathExists(png) == kPathFile;
}

TestPrinter::TestPrinter() {
  installed_ = InstallTestPrinter();
  // Without a successful installation the default printer stays as it was.
  if (installed_) SetDefaultPrinterW(kTestPrinterName);
}

// Deletes the printer even when the constructor found it already there.
TestPrinter::~TestPrinter() { RemoveTestPrinter(); }

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Moves on by one character, so overlapping finds count: "aa" occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace bwtest
