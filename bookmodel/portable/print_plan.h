// The sheets a print request gives: the page geometry, the contact-sheet
// grid and the order of the sheets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bookmodel/portable/print_job.h"

// The record kept as the settings value "print"; a stored value of any other
// size than 258 bytes gives the defaults.
_PRINTJOB PrintJobFromSettings(const uint8_t* data, size_t size);

// The contact-sheet grid in logical units of the sheet.
struct ContactGrid {
  int columns = 2, rows = 2;
  double margin = 0;
  double cellWidth = 0, cellHeight = 0;
  int PerSheet() const { return columns * rows; }
};
// The starting grid for `images` photos on a logical sheet of w x h.
ContactGrid StartingContactGrid(int w, int h, int images);
// The grid for a chosen column and row count (2..40 each), with cells
// lowered until the rows leave gaps above 10 units.
ContactGrid ContactGridFor(int w, int h, int columns, int rows);
// Top-left corner of cell (column, row).
void ContactCellOrigin(const ContactGrid& grid, int w, int h, int column, int row, int* x, int* y);

// Isotropic fit: the logical window for a device of dw x dh that shows an
// image of iw x ih as large as the paper allows, and the image's origin
// centred in it. False for a zero size anywhere.
struct PrintMapping {
  int windowWidth = 0, windowHeight = 0;
  int originX = 0, originY = 0;
};
bool FitImageOnDevice(int iw, int ih, int dw, int dh, PrintMapping* out);

// One sheet of a print run.
struct PrintSheet {
  enum Kind { kBlank, kCover, kSpread, kPage, kContact };
  Kind kind = kBlank;
  int spread = 0;  // kSpread, kPage
  int page = 0;    // kPage: 1 the spread's first page, 2 its second
  int firstImage = 0;  // kContact: book-order index of the sheet's first photo
  bool operator==(const PrintSheet&) const = default;
};

enum class PrintPlanResult { kSheets, kNothing, kBadRange };

// The sheets of `job` for a book of `spreads` spreads, with `outer` x
// `inner` repetitions for copies. Contact sheets need `photosPerSheet` and
// `photos`. A CD-image job gives nothing; spreads outside the book are
// clamped into it, and a book without spreads gives kBadRange for spread
// jobs.
PrintPlanResult PlanPrintSheets(const _PRINTJOB& job, int spreads, bool rightToLeft, int outer, int inner,
                                int photos, int photosPerSheet, std::vector<PrintSheet>* sheets);

// The page image's width in pages: 1 for half pages, covers and contact
// sheets, else 2 (whole spreads).
int PrintImagePages(const _PRINTJOB& job);
