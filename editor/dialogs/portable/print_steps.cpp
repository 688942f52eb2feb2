/*
 * Turns the wizard's choices into fields of the print job record and works out from that record
 * which page comes next. The kind page's choice goes in first through ApplyPrintKind, which resets
 * the spread range to marker values; the later pages overwrite those with real spreads and styles.
 * NextPrintPage reads the same fields back as its state, so the values of firstSpread and
 * lastSpread decide the route as well as what is printed. The rest is arithmetic on plain numbers
 * for the range steppers, the contact sheet count and centred previews.
 */
#include "editor/dialogs/portable/print_steps.h"

#include <algorithm>

// Value 4 without cdAllowed gives a range, as do 0, negative numbers and anything above 4.
PrintKind InitialPrintKind(int printsel, bool cdAllowed) {
  switch (printsel) {
    case 1: return PrintKind::kOneSpread;
    case 2: return PrintKind::kCover;
    case 3: return PrintKind::kContactSheet;
    case 4: return cdAllowed ? PrintKind::kCdImage : PrintKind::kRange;
  }
  return PrintKind::kRange;
}

// Leaves the record in a form NextPrintPage can tell apart: 0/0 for a range, -1 with a spread of 0
// or more for one spread, -1/-1 for the other kinds. The returned number equals the enum value.
int ApplyPrintKind(_PRINTJOB& job, PrintKind kind) {
  // One spread starts where the caller stood: the spread on show in the book
  // window (first = last) or the one chosen in an earlier one-spread print.
  const bool oneSpreadBefore = job.firstSpread == job.lastSpread || job.firstSpread == -1;
  // Must be read before the resets below wipe both ends. A record of 7/7 or -1/7 gives 7; a real
  // range such as 2/9, or -1/-1, gives 0.
  const int16_t startSpread = oneSpreadBefore && job.lastSpread > 0 ? job.lastSpread : 0;
  job.cover = 0;
  job.contactSheet = 0;
  job.firstSpread = -1;
  job.lastSpread = -1;
  switch (kind) {
    case PrintKind::kRange:
      job.firstSpread = 0;
      job.lastSpread = 0;
      job.cdImage = 0;
      break;
    case PrintKind::kOneSpread:
      job.lastSpread = startSpread;
      job.cdImage = 0;
      break;
    case PrintKind::kCover:
      job.cover = 1;
      job.cdImage = 0;
      break;
    case PrintKind::kContactSheet:
      job.contactSheet = 1;
      job.cdImage = 0;
      break;
    case PrintKind::kCdImage:
      job.cdImage = 1;
      break;
  }
  return int(kind);
}

namespace {

// With the page-number box hidden its state means nothing, so job.pageNumbers keeps its value; the
// outline choice is written either way.
void ApplyChecks(_PRINTJOB& job, bool pageNumbers, bool pageNumbersShown, bool frameOutlines) {
  if (pageNumbersShown) job.pageNumbers = pageNumbers ? 1 : 0;
  job.frameOutlines = frameOutlines ? 1 : 0;
}

}  // namespace

void ApplySpreadStyle(_PRINTJOB& job, SpreadStyle style, bool pageNumbers, bool pageNumbersShown, bool frameOutlines) {
  job.duplex = 0;
  // Bit 1 is the left page and bit 2 the right, so both pages make 3. A whole spread is not split
  // and leaves the mask at 0.
  job.pageMask = 0;
  switch (style) {
    case SpreadStyle::kBothPages: job.halfPages = 1, job.pageMask = 3; break;
    case SpreadStyle::kLeftPage: job.halfPages = 1, job.pageMask = 1; break;
    case SpreadStyle::kRightPage: job.halfPages = 1, job.pageMask = 2; break;
    case SpreadStyle::kWholeSpread: job.halfPages = 0; break;
  }
  ApplyChecks(job, pageNumbers, pageNumbersShown, frameOutlines);
}

RangeStyle InitialRangeStyle(const _PRINTJOB& job) {
  if (job.halfPages == 1 && job.duplex == 1) return RangeStyle::kHalfPagesDuplex;
  if (job.halfPages == 0 && job.duplex == 0) return RangeStyle::kWholeSpreads;
  // Catches the remaining mixtures too, such as duplex set without half pages.
  return RangeStyle::kHalfPages;
}

void ApplyRangeStyle(_PRINTJOB& job, RangeStyle style, bool pageNumbers, bool pageNumbersShown, bool frameOutlines) {
  // The mask belongs to one-spread printing; a range clears what an earlier visit to that page may
  // have left.
  job.pageMask = 0;
  switch (style) {
    case RangeStyle::kHalfPages: job.halfPages = 1, job.duplex = 0; break;
    case RangeStyle::kHalfPagesDuplex: job.halfPages = 1, job.duplex = 1; break;
    case RangeStyle::kWholeSpreads: job.halfPages = 0, job.duplex = 0; break;
  }
  ApplyChecks(job, pageNumbers, pageNumbersShown, frameOutlines);
}


// From 3..4, a step that takes start to 8 moves end to 8 as well, so the range shrinks to one
// spread instead of turning over.
void StepRangeStart(int& start, int& end, int delta, int count) {
  start = StepSpread(start, delta, count);
  if (start > end) end = start;
}

void StepRangeEnd(int& start, int& end, int delta, int count) {
  end = StepSpread(end, delta, count);
  if (end < start) start = end;
}

// With allPages the given start and end are ignored, even reversed ones. An empty book gives 0..0,
// not a last spread of -1, which would read as a marker.
bool ApplyRange(_PRINTJOB& job, bool allPages, int start, int end, int count) {
  if (allPages) {
    job.firstSpread = 0;
    job.lastSpread = int16_t(std::max(count - 1, 0));
    return true;
  }
  if (end < start) return false;
  job.firstSpread = int16_t(start);
  job.lastSpread = int16_t(end);
  return true;
}

// A step of 0 moves nothing and just brings the stored value inside the book. In a book of one
// spread, 0..0 counts as all pages.
void InitialRange(const _PRINTJOB& job, int count, int* start, int* end, bool* allPages) {
  *start = StepSpread(job.firstSpread, 0, count);
  *end = StepSpread(job.lastSpread, 0, count);
  *allPages = *start == 0 && *end == std::max(count - 1, 0);
}

// Cancel is tested before printerBack, so a cancelled printer page ends the wizard whatever that
// flag says.
PrintPage NextPrintPage(PrintPage page, int result, const _PRINTJOB& job, bool printerBack) {
  if (result != kPrintNext && result != kPrintBack) return PrintPage::kCancelled;
  const bool back = result == kPrintBack || (page == PrintPage::kPrinter && printerBack);
  switch (page) {
    case PrintPage::kKind:
      if (back) return PrintPage::kKind;
      // These kinds skip the range pages. They leave firstSpread at -1, so line order matters less
      // here than in the kPrinter case, where that -1 would otherwise look like one spread.
      if (job.cdImage || job.cover || job.contactSheet) return PrintPage::kPrinter;
      if (job.firstSpread == 0 && job.lastSpread == 0) return PrintPage::kRange;
      if (job.firstSpread == -1 && job.lastSpread >= 0) return PrintPage::kOneSpread;
      return PrintPage::kPrinter;
    case PrintPage::kOneSpread: return back ? PrintPage::kKind : PrintPage::kOneSpreadStyle;
    case PrintPage::kOneSpreadStyle: return back ? PrintPage::kOneSpread : PrintPage::kPrinter;
    case PrintPage::kRange: return back ? PrintPage::kKind : PrintPage::kRangeStyle;
    case PrintPage::kRangeStyle: return back ? PrintPage::kRange : PrintPage::kPrinter;
    case PrintPage::kPrinter:
      if (!back) return PrintPage::kPrint;
      // A CD image has no spread of its own to go back to.
      if (job.cover || job.contactSheet || job.cdImage) return PrintPage::kKind;
      return job.firstSpread < 0 ? PrintPage::kOneSpreadStyle : PrintPage::kRangeStyle;
    case PrintPage::kPrint:
    case PrintPage::kCancelled: break;
  }
  return page;
}

// Rounds up: 41 images at 20 a sheet give (41 + 19) / 20 = 3.
int ContactSheetCount(int images, const ContactGrid& grid) {
  const int per = grid.PerSheet();
  if (images <= 0 || per <= 0) return 0;
  return (images + per - 1) / per;
}

// Unusable sizes return the box itself. For a box of 200 x 100 and aspect 1 : 1 the height limits,
// giving 100 x 100 at x 50..150.
void FitAspectCentred(const int box[4], int w, int h, int out[4]) {
  std::copy(box, box + 4, out);
  const int bw = box[2] - box[0], bh = box[3] - box[1];
  if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return;
  int cw = bw, ch = bh;
  // Cross-multiplying compares the two aspects without dividing, and in double the products cannot
  // overflow an int.
  if (double(bw) * h > double(bh) * w)
    cw = std::max(1, int(double(bh) * w / h + 0.5));
  else
    ch = std::max(1, int(double(bw) * h / w + 0.5));
  out[0] = box[0] + (bw - cw) / 2;
  out[1] = box[1] + (bh - ch) / 2;
  out[2] = out[0] + cw;
  out[3] = out[1] + ch;
}
