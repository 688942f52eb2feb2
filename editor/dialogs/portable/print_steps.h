// What the print wizard's pages do to the print job record, and which page
// follows which: free of windows so that every choice can be checked in a
// table.
#pragma once

#include "bookmodel/portable/print_job.h"
#include "bookmodel/portable/print_plan.h"
#include "editor/viewers/portable/book_geometry.h"

// Page results: Next (Print on the printer page), cancel the whole print, Back.
constexpr int kPrintNext = 1;    // IDOK
constexpr int kPrintCancel = 2;  // IDCANCEL
constexpr int kPrintBack = 2481;

// The kinds of print, numbered as the setting "printsel" stores them.
enum class PrintKind { kRange = 0, kOneSpread = 1, kCover = 2, kContactSheet = 3, kCdImage = 4 };

// The kind the kind page starts on: the stored choice, where a CD image is
// only offered when `cdAllowed` and anything unknown is a range.
PrintKind InitialPrintKind(int printsel, bool cdAllowed);
// The kind page's Next: fills the record and returns the value for "printsel".
int ApplyPrintKind(_PRINTJOB& job, PrintKind kind);

// Options of one spread: which pages go to paper.
enum class SpreadStyle { kLeftPage, kRightPage, kBothPages, kWholeSpread };
// `pageNumbersShown` false: the book hides its page numbers and the stored
// choice is left as it was.
void ApplySpreadStyle(_PRINTJOB& job, SpreadStyle style, bool pageNumbers, bool pageNumbersShown, bool frameOutlines);

// Options of a range.
enum class RangeStyle { kHalfPages, kHalfPagesDuplex, kWholeSpreads };
RangeStyle InitialRangeStyle(const _PRINTJOB& job);
void ApplyRangeStyle(_PRINTJOB& job, RangeStyle style, bool pageNumbers, bool pageNumbersShown, bool frameOutlines);

// Spread steppers: bookview::StepSpread (editor/viewers/portable/book_geometry.h).
using bookview::StepSpread;
// The range steppers: the other end follows when the range would turn over.
void StepRangeStart(int& start, int& end, int delta, int count);
void StepRangeEnd(int& start, int& end, int delta, int count);
// The range page's Next; false (record untouched) for a range that ends
// before it starts.
bool ApplyRange(_PRINTJOB& job, bool allPages, int start, int end, int count);
// Where the range page starts: the record's range, kept inside the book.
void InitialRange(const _PRINTJOB& job, int count, int* start, int* end, bool* allPages);

// The wizard's pages in the order the flow knows them.
enum class PrintPage {
  kKind,
  kOneSpread,
  kOneSpreadStyle,
  kRange,
  kRangeStyle,
  kPrinter,
  kPrint,      // the printer page said Print: print now
  kCancelled,  // nothing is printed
};
// The page after `page` ended with `result`; `printerBack` is the printer
// page's Back (it ends that page as Next).
PrintPage NextPrintPage(PrintPage page, int result, const _PRINTJOB& job, bool printerBack);

// Contact sheets: how many sheets `images` photos fill with this grid.
int ContactSheetCount(int images, const ContactGrid& grid);
// The largest rectangle of aspect w : h centred in `box` (left, top, right,
// bottom); each side at least 1.
void FitAspectCentred(const int box[4], int w, int h, int out[4]);
