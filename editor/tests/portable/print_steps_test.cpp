// The print wizard's pages as record bytes and page flow, and the contact
// grid the contact-sheet dialog shows. Expected bytes are written out from
// the record's table: 0 halfPages, 2 firstSpread, 4 lastSpread, 6 pageMask
// (int16 little-endian), 8 pageNumbers, 9 frameOutlines, 10 cover,
// 11 contactSheet, 12 duplex, 13 cdImage.
#include "editor/dialogs/portable/print_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Head = std::array<uint8_t, 14>;

Head HeadOf(const _PRINTJOB& job) {
  uint8_t bytes[_PRINTJOB::kSize];
  job.Write(bytes);
  Head head;
  std::copy(bytes, bytes + 14, head.begin());
  return head;
}

// A record as a caller leaves it before the wizard: spread 3 on show, every
// flag set so that the pages' clearing shows.
_PRINTJOB Before() {
  _PRINTJOB job;
  job.halfPages = 1, job.firstSpread = 3, job.lastSpread = 3, job.pageMask = 3;
  job.pageNumbers = 1, job.frameOutlines = 1, job.cover = 1, job.contactSheet = 1, job.duplex = 1, job.cdImage = 1;
  return job;
}

TEST(PrintKindPage, RecordBytesAndStoredChoicePerRadio) {
  struct Case {
    PrintKind kind;
    int printsel;
    Head head;
  } cases[] = {
      {PrintKind::kRange, 0, {1, 0, 0x00, 0x00, 0x00, 0x00, 3, 0, 1, 1, 0, 0, 1, 0}},
      // One spread starts on the spread on show.
      {PrintKind::kOneSpread, 1, {1, 0, 0xFF, 0xFF, 0x03, 0x00, 3, 0, 1, 1, 0, 0, 1, 0}},
      {PrintKind::kCover, 2, {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 1, 1, 1, 0, 1, 0}},
      {PrintKind::kContactSheet, 3, {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 1, 1, 0, 1, 1, 0}},
      {PrintKind::kCdImage, 4, {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 1, 1, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    _PRINTJOB job = Before();
    EXPECT_EQ(ApplyPrintKind(job, c.kind), c.printsel);
    EXPECT_EQ(HeadOf(job), c.head) << c.printsel;
  }
}

// Where the one-spread page starts after the kind page: the spread the
// caller had on show, the one chosen in an earlier one-spread print, else the
// first; and the flow goes on to that page in each case.
TEST(PrintKindPage, OneSpreadStartsWhereTheCallerStood) {
  struct Case {
    int16_t first, last;
    int16_t start;
  } cases[] = {
      {5, 5, 5},    // the book window's record: spread 5 on show
      {-1, 4, 4},   // an earlier one-spread print of spread 4
      {0, 0, 0},    // a fresh record
      {1, 6, 0},    // an earlier range
      {-1, -1, 0},  // an earlier cover or contact sheet
  };
  for (const Case& c : cases) {
    _PRINTJOB job;
    job.firstSpread = c.first, job.lastSpread = c.last;
    ApplyPrintKind(job, PrintKind::kOneSpread);
    EXPECT_EQ(job.firstSpread, -1) << c.first << "," << c.last;
    EXPECT_EQ(job.lastSpread, c.start) << c.first << "," << c.last;
    EXPECT_EQ(NextPrintPage(PrintPage::kKind, kPrintNext, job, false), PrintPage::kOneSpread) << c.first << "," << c.last;
  }
}

TEST(PrintKindPage, StoredChoiceSelectsTheRadioAndCdOnlyWhereOffered) {
  struct Case {
    int printsel;
    bool cd;
    PrintKind kind;
  } cases[] = {
      {0, false, PrintKind::kRange},       {1, false, PrintKind::kOneSpread}, {2, false, PrintKind::kCover},
      {3, true, PrintKind::kContactSheet}, {4, true, PrintKind::kCdImage},    {4, false, PrintKind::kRange},
      {5, true, PrintKind::kRange},        {-1, false, PrintKind::kRange},
  };
  for (const Case& c : cases) EXPECT_EQ(InitialPrintKind(c.printsel, c.cd), c.kind) << c.printsel << c.cd;
}

TEST(PrintOptionPages, RecordBytesPerRadioAndCheckBox) {
  // One spread of spread 2 (first -1, last 2) with page numbers and outlines unticked.
  struct SpreadCase {
    SpreadStyle style;
    Head head;
  } spreadCases[] = {
      {SpreadStyle::kLeftPage, {1, 0, 0xFF, 0xFF, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {SpreadStyle::kRightPage, {1, 0, 0xFF, 0xFF, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
      {SpreadStyle::kBothPages, {1, 0, 0xFF, 0xFF, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
      {SpreadStyle::kWholeSpread, {0, 0, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const SpreadCase& c : spreadCases) {
    _PRINTJOB job;
    job.halfPages = 0, job.firstSpread = -1, job.lastSpread = 2, job.duplex = 1;
    ApplySpreadStyle(job, c.style, false, true, false);
    EXPECT_EQ(HeadOf(job), c.head) << int(c.style);
  }
  // Range 1..4, boxes ticked.
  struct RangeCase {
    RangeStyle style;
    Head head;
  } rangeCases[] = {
      {RangeStyle::kHalfPages, {1, 0, 1, 0, 4, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {RangeStyle::kHalfPagesDuplex, {1, 0, 1, 0, 4, 0, 0, 0, 1, 1, 0, 0, 1, 0}},
      {RangeStyle::kWholeSpreads, {0, 0, 1, 0, 4, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
  };
  for (const RangeCase& c : rangeCases) {
    _PRINTJOB job;
    job.pageNumbers = 0, job.frameOutlines = 0, job.firstSpread = 1, job.lastSpread = 4;
    ApplyRangeStyle(job, c.style, true, true, true);
    EXPECT_EQ(HeadOf(job), c.head) << int(c.style);
  }
}

TEST(PrintOptionPages, HiddenPageNumberBoxLeavesTheStoredValue) {
  for (uint8_t stored : {0, 1}) {
    _PRINTJOB job;
    job.pageNumbers = stored;
    ApplySpreadStyle(job, SpreadStyle::kBothPages, !stored, false, true);
    EXPECT_EQ(job.pageNumbers, stored);
    ApplyRangeStyle(job, RangeStyle::kHalfPages, !stored, false, true);
    EXPECT_EQ(job.pageNumbers, stored);
  }
}

TEST(PrintOptionPages, RangeStyleStartsFromTheRecord) {
  struct Case {
    uint8_t half, duplex;
    RangeStyle style;
  } cases[] = {{1, 1, RangeStyle::kHalfPagesDuplex},
               {0, 0, RangeStyle::kWholeSpreads},
               {1, 0, RangeStyle::kHalfPages},
               {0, 1, RangeStyle::kHalfPages}};
  for (const Case& c : cases) {
    _PRINTJOB job;
    job.halfPages = c.half, job.duplex = c.duplex;
    EXPECT_EQ(InitialRangeStyle(job), c.style) << int(c.half) << int(c.duplex);
  }
}

TEST(PrintSpreadPages, SteppersClampAndDragTheOtherEnd) {
  EXPECT_EQ(StepSpread(3, -10, 20), 0);
  EXPECT_EQ(StepSpread(15, 10, 20), 19);
  EXPECT_EQ(StepSpread(0, 1, 1), 0);  // one spread: nowhere to go
  EXPECT_EQ(StepSpread(0, 1, 0), 0);
  int start = 8, end = 9;
  StepRangeStart(start, end, 5, 10);  // "++" near the end stops at the last spread
  EXPECT_EQ(start, 9);
  EXPECT_EQ(end, 9);
  start = 4, end = 6;
  StepRangeEnd(start, end, -5, 10);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 1);
}

TEST(PrintSpreadPages, RangeNextAndItsStart) {
  _PRINTJOB job;
  job.firstSpread = 7, job.lastSpread = 7;
  EXPECT_FALSE(ApplyRange(job, false, 3, 2, 10));  // invalid: the record stays
  EXPECT_EQ(job.firstSpread, 7);
  EXPECT_TRUE(ApplyRange(job, false, 2, 5, 10));
  EXPECT_EQ(job.firstSpread, 2);
  EXPECT_EQ(job.lastSpread, 5);
  EXPECT_TRUE(ApplyRange(job, true, 2, 5, 10));
  EXPECT_EQ(job.firstSpread, 0);
  EXPECT_EQ(job.lastSpread, 9);

  int start, end;
  bool all;
  _PRINTJOB fresh;
  fresh.firstSpread = 0, fresh.lastSpread = 0;
  InitialRange(fresh, 1, &start, &end, &all);
  EXPECT_TRUE(all);  // one spread: "All pages"
  InitialRange(fresh, 4, &start, &end, &all);
  EXPECT_FALSE(all);
  fresh.firstSpread = 0, fresh.lastSpread = 40;
  InitialRange(fresh, 4, &start, &end, &all);
  EXPECT_EQ(end, 3);
  EXPECT_TRUE(all);
}

TEST(PrintFlow, EveryNextBackAndCancel) {
  using P = PrintPage;
  _PRINTJOB range, one, cover, contact, cd;
  ApplyPrintKind(range, PrintKind::kRange);
  ApplyPrintKind(one, PrintKind::kOneSpread);
  ApplyPrintKind(cover, PrintKind::kCover);
  ApplyPrintKind(contact, PrintKind::kContactSheet);
  ApplyPrintKind(cd, PrintKind::kCdImage);
  struct Case {
    P page;
    int result;
    const _PRINTJOB* job;
    bool printerBack;
    P next;
  } cases[] = {
      {P::kKind, kPrintNext, &range, false, P::kRange},
      {P::kKind, kPrintNext, &one, false, P::kOneSpread},
      {P::kKind, kPrintNext, &cover, false, P::kPrinter},
      {P::kKind, kPrintNext, &contact, false, P::kPrinter},
      {P::kKind, kPrintNext, &cd, false, P::kPrinter},
      {P::kKind, kPrintCancel, &range, false, P::kCancelled},
      {P::kKind, -1, &range, false, P::kCancelled},  // a page that could not be shown
      {P::kOneSpread, kPrintNext, &one, false, P::kOneSpreadStyle},
      {P::kOneSpread, kPrintBack, &one, false, P::kKind},
      {P::kOneSpreadStyle, kPrintNext, &one, false, P::kPrinter},
      {P::kOneSpreadStyle, kPrintBack, &one, false, P::kOneSpread},
      {P::kRange, kPrintNext, &range, false, P::kRangeStyle},
      {P::kRange, kPrintBack, &range, false, P::kKind},
      {P::kRangeStyle, kPrintNext, &range, false, P::kPrinter},
      {P::kRangeStyle, kPrintBack, &range, false, P::kRange},
      {P::kRangeStyle, kPrintCancel, &range, false, P::kCancelled},
      {P::kPrinter, kPrintNext, &range, false, P::kPrint},
      {P::kPrinter, kPrintCancel, &range, false, P::kCancelled},
      {P::kPrinter, kPrintNext, &range, true, P::kRangeStyle},
      {P::kPrinter, kPrintNext, &one, true, P::kOneSpreadStyle},
      {P::kPrinter, kPrintNext, &cover, true, P::kKind},
      {P::kPrinter, kPrintNext, &contact, true, P::kKind},
      {P::kPrinter, kPrintNext, &cd, true, P::kKind},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextPrintPage(c.page, c.result, *c.job, c.printerBack), c.next)
        << int(c.page) << " " << c.result << " " << c.printerBack;
  // After the range page the record holds a real range, still a range job.
  _PRINTJOB chosen = range;
  ApplyRange(chosen, false, 1, 2, 5);
  EXPECT_EQ(NextPrintPage(P::kPrinter, kPrintNext, chosen, true), P::kRangeStyle);
}

// A4 portrait at 300 dpi as Wine's PostScript driver reports it.
constexpr int kW = 2329, kH = 3358;

TEST(ContactGrid, StartingGridsAndSheetCounts) {
  // 10 images: 2 columns need 5 rows of 746.7 high cells (too tall); 3
  // columns and 4 rows fit.
  ContactGrid ten = StartingContactGrid(kW, kH, 10);
  EXPECT_EQ(ten.columns, 3);
  EXPECT_EQ(ten.rows, 4);
  EXPECT_NEAR(ten.cellWidth, (kW - kW / 10.0) / 3 * 19 / 20, 1e-9);
  EXPECT_EQ(ContactSheetCount(10, ten), 1);
  EXPECT_EQ(ContactSheetCount(10, ContactGridFor(kW, kH, 2, 2)), 3);
  EXPECT_EQ(ContactSheetCount(30, ContactGridFor(kW, kH, 4, 5)), 2);
  for (int n : {1, 2}) {
    ContactGrid small = StartingContactGrid(kW, kH, n);
    EXPECT_EQ(small.columns, 2) << n;
    EXPECT_EQ(small.rows, 2) << n;
    EXPECT_EQ(ContactSheetCount(n, small), 1);
  }
  EXPECT_EQ(ContactSheetCount(0, ten), 0);
}

TEST(ContactGrid, ManyRowsOnAShortPageShrinkTheCells) {
  // 40 rows on a 600-unit page: cells drop in steps of 1 until the gaps are above 10.
  ContactGrid g = ContactGridFor(kW, 600, 2, 40);
  const double inner = 600 - 2 * g.margin;
  EXPECT_GT((inner - 40 * g.cellHeight) / 39, 10);
  EXPECT_LE((inner - 40 * (g.cellHeight + 1)) / 39, 10);
  // On a 400-unit page no gap can reach 10: the cells stop at 1 unit or below.
  ContactGrid flat = ContactGridFor(kW, 400, 2, 40);
  EXPECT_LE(flat.cellHeight, 1);
  EXPECT_GT(flat.cellHeight, 0);
}

TEST(ContactGrid, PreviewKeepsThePaperAspect) {
  const int box[4] = {10, 20, 210, 220};
  int out[4];
  FitAspectCentred(box, kW, kH, out);  // portrait: full height, narrower
  EXPECT_EQ(out[3] - out[1], 200);
  EXPECT_EQ(out[2] - out[0], int(200.0 * kW / kH + 0.5));
  EXPECT_EQ(out[0] - 10, (200 - (out[2] - out[0])) / 2);
  FitAspectCentred(box, 1000, 1, out);
  EXPECT_EQ(out[3] - out[1], 1);  // at least one pixel
}

}  // namespace
