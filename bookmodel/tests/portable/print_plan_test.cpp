/*
 * Checks the planning half of printing without a printer: reading a job record from settings
 * bytes, turning a job into a list of sheets, fitting an image on the paper and laying out the
 * contact sheet grid. A job goes through PlanPrintSheets, which fills a vector of PrintSheet and
 * returns a result telling an empty plan from a bad range. The fitting and grid functions are pure
 * arithmetic, so they are tested with worked sizes.
 */
#include "bookmodel/portable/print_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using K = PrintSheet::Kind;

// Plans one copy of the job. The defaults describe a left-to-right book of five spreads without
// photos, so a test names just what differs; the result code is handed out when asked for.
std::vector<PrintSheet> Plan(const _PRINTJOB& job, int spreads = 5, bool rtl = false, int photos = 0,
                             int perSheet = 0, PrintPlanResult* result = nullptr) {
  std::vector<PrintSheet> sheets;
  PrintPlanResult r = PlanPrintSheets(job, spreads, rtl, 1, 1, photos, perSheet, &sheets);
  if (result) *result = r;
  return sheets;
}

TEST(PrintJob, RecordBytesAtTheirOffsets) {
  uint8_t bytes[_PRINTJOB::kSize];
  // Byte i holds i * 7, so a value read back tells its offset: 56 came from byte 8 and 91 from
  // byte 13.
  for (size_t i = 0; i < sizeof(bytes); ++i) bytes[i] = uint8_t(i * 7);
  bytes[2] = 0xFF, bytes[3] = 0xFF;  // firstSpread -1
  bytes[4] = 0x34, bytes[5] = 0x12;
  _PRINTJOB job = PrintJobFromSettings(bytes, sizeof(bytes));
  EXPECT_EQ(job.halfPages, 0);
  EXPECT_EQ(job.firstSpread, -1);
  EXPECT_EQ(job.lastSpread, 0x1234);
  // Little-endian: byte 6 is 42 and byte 7 is 49, giving 49 * 256 + 42 = 12586.
  EXPECT_EQ(job.pageMask, int16_t(6 * 7 | (7 * 7) << 8));
  EXPECT_EQ(job.pageNumbers, 56);
  EXPECT_EQ(job.cdImage, 91);
  uint8_t again[_PRINTJOB::kSize];
  job.Write(again);
  EXPECT_EQ(memcmp(bytes, again, sizeof(bytes)), 0);  // reserved bytes kept

  // One byte short of the 258-byte record, the settings are ignored as a whole and the job gets
  // its defaults, even though the fields themselves lie within the 257 bytes.
  _PRINTJOB defaults = PrintJobFromSettings(bytes, 257);
  EXPECT_EQ(defaults.halfPages, 1);
  EXPECT_EQ(defaults.pageNumbers, 1);
  EXPECT_EQ(defaults.frameOutlines, 1);
  EXPECT_EQ(defaults.pageMask, 3);
  EXPECT_EQ(defaults.duplex, 0);
}

TEST(PrintJob, SheetsOfTheEdgeCases) {
  _PRINTJOB range;
  // Three spreads in halves make six pages, and duplex puts a blank sheet in front, hence seven.
  range.firstSpread = 0, range.lastSpread = 2, range.duplex = 1;
  auto sheets = Plan(range);
  ASSERT_EQ(sheets.size(), 7u);
  EXPECT_EQ(sheets[0].kind, K::kBlank);
  EXPECT_EQ(sheets[1], (PrintSheet{K::kPage, 0, 1}));
  EXPECT_EQ(sheets[6], (PrintSheet{K::kPage, 2, 2}));

  _PRINTJOB one;
  // A firstSpread of -1 means one spread, the one in lastSpread. Mask 2 keeps its left-to-right
  // second half, which in a right-to-left book is page 1.
  one.firstSpread = -1, one.lastSpread = 3, one.pageMask = 2;
  EXPECT_EQ(Plan(one), (std::vector<PrintSheet>{{K::kPage, 3, 2}}));
  EXPECT_EQ(Plan(one, 5, true), (std::vector<PrintSheet>{{K::kPage, 3, 1}}));  // right half is page 1

  _PRINTJOB whole = one;
  // Whole spreads ignore the page mask, so mask 2 still gives the full spread.
  whole.halfPages = 0;
  EXPECT_EQ(Plan(whole), (std::vector<PrintSheet>{{K::kSpread, 3}}));

  _PRINTJOB contact;
  contact.contactSheet = 1;
  // The last number is the first photo of the sheet: 30 photos at 20 a sheet start at 0 and at 20.
  EXPECT_EQ(Plan(contact, 5, false, 30, 20), (std::vector<PrintSheet>{{K::kContact, 0, 0, 0}, {K::kContact, 0, 0, 20}}));

  _PRINTJOB cover;
  cover.cover = 1;
  EXPECT_EQ(Plan(cover), (std::vector<PrintSheet>{{K::kCover}}));

  _PRINTJOB cd;
  // A CD image job puts nothing on paper; the plan is empty and the result says so, which is
  // different from a bad range.
  cd.cdImage = 1, cd.firstSpread = -1, cd.lastSpread = -1;
  PrintPlanResult result;
  EXPECT_TRUE(Plan(cd, 5, false, 0, 0, &result).empty());
  EXPECT_EQ(result, PrintPlanResult::kNothing);
}

TEST(PrintJob, SpreadsOutsideTheBookAreClampedAndCopiesRepeat) {
  _PRINTJOB range;
  // With three spreads the last index is 2, so 1 to 500 becomes 1 to 2, and the single spread 900
  // becomes spread 2. A book without spreads has nothing to clamp to and gives kBadRange.
  range.halfPages = 0, range.firstSpread = 1, range.lastSpread = 500;
  EXPECT_EQ(Plan(range, 3), (std::vector<PrintSheet>{{K::kSpread, 1}, {K::kSpread, 2}}));
  _PRINTJOB stale;
  stale.halfPages = 0, stale.firstSpread = -1, stale.lastSpread = 900;
  EXPECT_EQ(Plan(stale, 3), (std::vector<PrintSheet>{{K::kSpread, 2}}));
  PrintPlanResult result;
  EXPECT_TRUE(Plan(stale, 0, false, 0, 0, &result).empty());
  EXPECT_EQ(result, PrintPlanResult::kBadRange);

  std::vector<PrintSheet> sheets;
  range.lastSpread = 1;
  // The two copy counts multiply: one spread times 2 times 3 gives six sheets.
  PlanPrintSheets(range, 3, false, 2, 3, 0, 0, &sheets);
  EXPECT_EQ(sheets.size(), 6u);
}

TEST(PrintJob, IsotropicFitCentresTheImage) {
  PrintMapping m;
  // The window keeps the image's height of 768 and widens to the paper's shape: 2329 * 768 / 3358
  // is about 532.7, so 533. Half of the spare 21 units, cut to 10, centres the image.
  ASSERT_TRUE(FitImageOnDevice(512, 768, 2329, 3358, &m));
  EXPECT_EQ(m.windowHeight, 768);  // the height limits: 3358 / 768 < 2329 / 512
  EXPECT_EQ(m.windowWidth, 533);
  EXPECT_EQ(m.originX, 10);
  EXPECT_EQ(m.originY, 0);
  ASSERT_TRUE(FitImageOnDevice(1024, 768, 3358, 2329, &m));
  EXPECT_EQ(m.windowHeight, 768);
  EXPECT_EQ(m.originX, (m.windowWidth - 1024) / 2);
  // A device or image side of zero is refused, as no scale can be worked out from it.
  EXPECT_FALSE(FitImageOnDevice(512, 768, 0, 3358, &m));
  EXPECT_FALSE(FitImageOnDevice(0, 768, 100, 100, &m));
}

TEST(PrintJob, ContactGridHoldsEveryPhotoOnOneSheetAndCellsTouchTheMargins) {
  for (int n : {1, 2, 3, 30, 200}) {
    SCOPED_TRACE(n);
    ContactGrid g = StartingContactGrid(2329, 3358, n);
    EXPECT_GE(g.rows, 2);
    if (n > 2) {
      EXPECT_GE(g.PerSheet(), n);
    }
    // Cells keep a 4:3 shape whatever the number of photos.
    EXPECT_NEAR(g.cellHeight, g.cellWidth * 48 / 64, 1e-9);
  }
  ContactGrid g = ContactGridFor(2000, 3000, 4, 5);
  int x = 0, y = 0;
  ContactCellOrigin(g, 2000, 3000, 0, 0, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
  // Columns and rows count from 0, so (3, 4) is the last cell of a grid of 4 by 5. Its far edges
  // end 100 units before the paper's edge, as the first cell begins 100 units in; adding 0.5
  // rounds to the nearest unit.
  ContactCellOrigin(g, 2000, 3000, 3, 4, &x, &y);
  EXPECT_EQ(x, int(2000 - 100 - g.cellWidth + 0.5));
  EXPECT_EQ(y, int(3000 - 100 - g.cellHeight + 0.5));
}

}  // namespace
