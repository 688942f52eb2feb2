/*
 * Turns a print job into sheets and draws them on a printer's device context. PrintJobPages
 * settles the paper's orientation, fits the page image to the device, plans the sheets and then
 * draws them between StartDoc and EndDoc. Covers, spreads and pages go to a PrintPageDrawer, the
 * cells of contact sheets to DrawContactPhoto. PrinterDevice holds the DEVMODE its context is made
 * from; turning the paper makes a new context, so handles and sizes taken before SetLandscape are
 * stale.
 */
#include "bookmodel/print_driver.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_prompts.h"
#include "foundation/img.h"
#include "foundation/processes.h"

const wchar_t kPrintDocumentName[] = L"Brambleworx print job";

namespace {

PrintPageDrawer& DrawerOverride() {
  // An empty function means no override, and PrintJobPages then takes DefaultPrintPageDrawer. The
  // job copies the drawer at its start, so a change made meanwhile counts from the next job on.
  static PrintPageDrawer drawer;
  return drawer;
}

// A photo in a contact-sheet cell: loaded no larger than the cell's device
// pixels nor than itself (the printer enlarges a small photo without making
// the job carry the extra pixels), fitted into the cell with its aspect and
// centred.
void DrawContactPhoto(HDC dc, const std::wstring& path, int x, int y, int cellW, int cellH, SIZE deviceCell) {
  SIZE want = {std::max<LONG>(deviceCell.cx, 1), std::max<LONG>(deviceCell.cy, 1)};
  SIZE own = {0, 0};
  if (GetImageSize(path, &own) && own.cx > 0 && own.cy > 0) {
    ScaleToFit(&own, want.cx, want.cy, false);
    want = {std::max<LONG>(own.cx, 1), std::max<LONG>(own.cy, 1)};
  }
  SIZE full = {0, 0};
  CImg photo;
  if (!photo.LoadScaled(path, &want, true, 0, &full) || photo.IsNull()) return;  // a photo that cannot be loaded leaves its cell empty
  SIZE fit = {full.cx, full.cy};
  // The aspect is taken from the full size where it is known, because the loaded copy's sides are
  // rounded to whole pixels.
  if (fit.cx <= 0 || fit.cy <= 0) fit = {photo.GetWidth(), photo.GetHeight()};
  ScaleToFit(&fit, cellW, cellH, true);
  HDC src = photo.GetDC();
  if (!src) return;
  // The default stretch mode combines dropped rows with the kept ones and darkens a colour photo;
  // this one just drops them.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, x + (cellW - fit.cx) / 2, y + (cellH - fit.cy) / 2, fit.cx, fit.cy, src, 0, 0, photo.GetWidth(),
             photo.GetHeight(), SRCCOPY);
  photo.ReleaseDC();
}

// Three copies become outer 3, inner 1 when collated and outer 1, inner 3 when not. At most one of
// the two exceeds 1, so the counts never multiply.
void CopiesFor(const PrintOptions& options, int* outer, int* inner) {
  *outer = *inner = 1;
  if (IsWindowsMajor6() || IsWindowsMajor7()) return;  // the printer driver makes the copies
  int copies = std::max(options.copies, 1);
  if (options.collate)
    *outer = copies;
  else
    *inner = copies;
}

}  // namespace

void SetPrintPageDrawer(PrintPageDrawer drawer) { DrawerOverride() = std::move(drawer); }

// A printer that cannot be opened leaves the context null; Size then gives 0 x 0 and PrintJobPages
// returns kFailed.
PrinterDevice::PrinterDevice(const std::wstring& printer, const DEVMODEW* devmode) : printer_(printer) {
  HANDLE handle = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(printer_.c_str()), &handle, nullptr)) return;
  // A mode of 0 only asks for the buffer size, which covers the driver's private data after the
  // public DEVMODE; an error comes back negative.
  LONG size = DocumentPropertiesW(nullptr, handle, const_cast<wchar_t*>(printer_.c_str()), nullptr, nullptr, 0);
  if (size >= LONG(sizeof(DEVMODEW))) {
    devmode_.reset(new uint8_t[size_t(size)]);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode_.get());
    DWORD mode = DM_OUT_BUFFER | (devmode ? DM_IN_BUFFER : 0);
    if (DocumentPropertiesW(nullptr, handle, const_cast<wchar_t*>(printer_.c_str()), dm,
                            const_cast<DEVMODEW*>(devmode), mode) != IDOK)
      devmode_.reset();
  }
  ClosePrinter(handle);
  MakeDc();
}

PrinterDevice::~PrinterDevice() {
  if (dc_) DeleteDC(dc_);
}

bool PrinterDevice::MakeDc() {
  if (dc_) DeleteDC(dc_);
  dc_ = CreateDCW(L"WINSPOOL", printer_.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(devmode_.get()));
  return dc_ != nullptr;
}

SIZE PrinterDevice::Size() {
  if (!dc_) return {0, 0};
  return {GetDeviceCaps(dc_, HORZRES), GetDeviceCaps(dc_, VERTRES)};
}

bool PrinterDevice::SetLandscape(bool landscape) {
  if (!devmode_) return false;
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode_.get());
  // The driver heeds dmOrientation only when its bit is set in dmFields.
  dm->dmFields |= DM_ORIENTATION;
  dm->dmOrientation = short(landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
  HANDLE handle = nullptr;
  if (OpenPrinterW(const_cast<wchar_t*>(printer_.c_str()), &handle, nullptr)) {
    // dm is the output buffer, so the driver gets its input from a copy, private part included.
    std::vector<uint8_t> in(devmode_.get(), devmode_.get() + dm->dmSize + dm->dmDriverExtra);
    DocumentPropertiesW(nullptr, handle, const_cast<wchar_t*>(printer_.c_str()), dm,
                        reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER);
    ClosePrinter(handle);
  }
  return MakeDc();
}

PrintResult PrintJobPages(CBook& book, const _PRINTJOB& job, PrintDevice& device, const PrintOptions& options) {
  if (job.cdImage) return PrintResult::kNothing;
  PrintPageDrawer draw = DrawerOverride() ? DrawerOverride() : DefaultPrintPageDrawer();
  if (!draw && !job.contactSheet) return PrintResult::kFailed;

  const _BOOKPROFILE& profile = book.m_profile;
  const int imageWidth = profile.PageWidthForUse() * PrintImagePages(job);
  const int imageHeight = profile.PageHeightForUse();
  SIZE dev = device.Size();
  if (dev.cx <= 0 || dev.cy <= 0) return PrintResult::kFailed;
  // The paper is turned when exactly one of image and printable area is wider than high: 1024 x
  // 768 on 2400 x 3300 turns it. Covers and contact sheets keep the paper as it was set.
  if (!job.cover && !job.contactSheet && (imageWidth > imageHeight) != (dev.cx > dev.cy)) {
    if (!device.SetLandscape(imageWidth > imageHeight)) return PrintResult::kFailed;
    dev = device.Size();
    if (dev.cx <= 0 || dev.cy <= 0) return PrintResult::kFailed;
  }
  PrintMapping map;
  if (!FitImageOnDevice(imageWidth, imageHeight, dev.cx, dev.cy, &map)) return PrintResult::kFailed;

  const int photos = std::max(book.GetImageCount(), 0);
  ContactGrid grid;
  if (job.contactSheet) {
    // The grid is chosen before StartDoc, so a cancel here leaves no document to abort.
    grid = StartingContactGrid(map.windowWidth, map.windowHeight, photos);
    if (options.chooseGrid && !options.chooseGrid(map.windowWidth, map.windowHeight, photos, grid))
      return PrintResult::kCancelled;
  }
  int outer = 1, inner = 1;
  CopiesFor(options, &outer, &inner);
  std::vector<PrintSheet> sheets;
  if (PlanPrintSheets(job, book.GetSpreadCount(), profile.RightToLeft(), outer, inner, photos, grid.PerSheet(),
                      &sheets) != PrintPlanResult::kSheets)
    return PrintResult::kNothing;

  DOCINFOW info = {sizeof(info)};
  info.lpszDocName = kPrintDocumentName;
  info.lpszOutput = options.outputFile.empty() ? nullptr : options.outputFile.c_str();
  if (!device.Dc() || device.StartDoc(info) <= 0) return PrintResult::kFailed;
  // Once StartDoc has succeeded, each early return goes through here, so that no half-sent
  // document stays open.
  auto fail = [&](PrintResult r) {
    device.AbortDoc();
    return r;
  };

  // Contact sheets count photos and may be cancelled; other jobs count sheets.
  const auto progress =
      OpenBookProgress(nullptr, job.contactSheet ? photos * outer : int(sheets.size()), job.contactSheet != 0);
  int photosDone = 0, sheetsDone = 0;
  const POINT origin = {map.originX, map.originY};
  for (const PrintSheet& sheet : sheets) {
    if (device.StartPage() <= 0) return fail(PrintResult::kFailed);
    HDC dc = device.Dc();
    // Some drivers reset the mapping at every page.
    SetMapMode(dc, MM_ISOTROPIC);
    // In isotropic mode the window extents must be set before the viewport extents, which GDI
    // adjusts to keep both units equal.
    SetWindowExtEx(dc, map.windowWidth, map.windowHeight, nullptr);
    SetViewportExtEx(dc, dev.cx, dev.cy, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    PrintPageRequest request;
    request.origin = origin;
    request.job = &job;
    bool drawn = true;
    switch (sheet.kind) {
      case PrintSheet::kBlank:
        break;
      case PrintSheet::kCover:
        request.index = kRenderFrontCover;
        request.onePage = 1;
        drawn = draw(dc, book, request);
        break;
      case PrintSheet::kSpread:
      case PrintSheet::kPage: {
        // Clip regions are in device units, hence the conversion. SelectClipRgn copies the region,
        // so it can be deleted at once, before drawing.
        POINT corners[2] = {origin, {origin.x + imageWidth, origin.y + imageHeight}};
        LPtoDP(dc, corners, 2);
        HRGN clip = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        request.index = sheet.spread;
        request.onePage = sheet.kind == PrintSheet::kPage ? sheet.page : 0;
        drawn = draw(dc, book, request);
        SelectClipRgn(dc, nullptr);
        break;
      }
      case PrintSheet::kContact: {
        // With 2400 device pixels across a window of 1200 units, a cell 200 units wide is 400
        // pixels wide.
        const SIZE cellDevice = {LONG(grid.cellWidth * dev.cx / map.windowWidth),
                                 LONG(grid.cellHeight * dev.cy / map.windowHeight)};
        // The last sheet may be part full: of 20 photos at 12 a sheet, the one starting at photo
        // 12 draws 8.
        for (int i = 0; i < grid.PerSheet() && sheet.firstImage + i < photos; ++i) {
          std::wstring path;
          book.GetImageInfo(sheet.firstImage + i, &path, nullptr, nullptr);
          int x = 0, y = 0;
          ContactCellOrigin(grid, map.windowWidth, map.windowHeight, i % grid.columns, i / grid.columns, &x, &y);
          if (!path.empty() && GetMediaKind(path) == kMediaNone)
            DrawContactPhoto(dc, path, x, y, int(grid.cellWidth), int(grid.cellHeight), cellDevice);
          if (!progress->SetPos(++photosDone)) {
            device.EndPage();
            return fail(PrintResult::kCancelled);
          }
        }
        break;
      }
    }
    if (!drawn) {
      device.EndPage();
      return fail(PrintResult::kFailed);
    }
    if (device.EndPage() <= 0) return fail(PrintResult::kFailed);
    if (!job.contactSheet) progress->SetPos(++sheetsDone);
  }
  return device.EndDoc() > 0 ? PrintResult::kPrinted : PrintResult::kFailed;
}
