/*
 * Checks the objects laid on a spread: the toggle that puts one on all spreads, the byte layout of
 * the stored records, and the conversions between stored coordinates and pixels. Stored
 * coordinates run from 0 to 10000 across the image in both directions, and right-to-left books
 * mirror x. Conversions are tested both ways with small sizes, where rounding and truncation give
 * different results.
 */
#include "bookmodel/portable/spread_objects.h"

#include <gtest/gtest.h>

// The sign carries the state and the size the home spread, so toggling twice restores it. Spread 0
// has no negative, so -10000000 stands for it; INT32_MIN has no positive and goes to INT32_MAX.
TEST(SpreadObjects, EverySpreadToggleKeepsTheHomeSpread) {
  struct Case {
    int32_t from, to;
  } cases[] = {{0, -10000000}, {-10000000, 0}, {3, -3}, {-3, 3}, {-2, 2}, {INT32_MIN, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(ToggleEverySpread(c.from), c.to);
}

TEST(SpreadObjects, RecordsHaveTheirStoredSizesAndFieldOrder) {
  _SPSHAPE shape;
  shape.kind = 3;
  shape.spread = 7;
  uint8_t bytes[_SPSHAPE::kSize];
  shape.Write(bytes);
  EXPECT_EQ(GetLE32s(bytes), 3);
  EXPECT_EQ(GetLE32s(bytes + 4), 7);
  _SPADD add;
  add.path = std::u16string(500, u'p');
  add.showControls = 1;
  uint8_t addBytes[_SPADD::kSize];
  add.Write(addBytes);
  // The path field has 200 units from byte 20. A longer path keeps 199 and a terminator, so
  // showControls at byte 420 stays intact.
  EXPECT_EQ(GetLE16(addBytes + 20 + 2 * 198), u'p');
  EXPECT_EQ(GetLE16(addBytes + 20 + 2 * 199), 0);
  EXPECT_EQ(GetLE32s(addBytes + 420), 1);
}

TEST(SpreadObjects, PixelConversions) {
  // A right-to-left link stored at (0, 0, 2000, 1000) covers 8000..10000.
  EXPECT_EQ(SpreadRectToPixels({0, 0, 2000, 1000}, 10000, 10000, true), (SpreadRect{8000, 0, 10000, 1000}));
  // 2000 of 10000 on 1024 pixels is 204.8, rounded to 205; 1000 on 768 is 76.8, rounded to 77.
  EXPECT_EQ(SpreadRectToPixels({0, 0, 2000, 1000}, 1024, 768, false), (SpreadRect{0, 0, 205, 77}));
  // Clip art of category 30051 on a 1024-high image of a 768-high page.
  _SPCA ca;
  ca.category = 30051;
  SpreadRect r = SpcaToPixels(ca, 2048, 1024, 768, false);
  // The image is 1024 / 768 = 4/3 of the page height, so a size of 180 x 42 on the page becomes
  // 240 x 56.
  EXPECT_EQ(r.right - r.left, 240);
  EXPECT_EQ(r.bottom - r.top, 56);
  EXPECT_EQ(r.left, 1024 - 120);
  ca.category = 12345;
  r = SpcaToPixels(ca, 2048, 1024, 0, false);  // unknown category, page height 0
  EXPECT_EQ(r.right - r.left, 0);
  // The centre is (200, 150) on a side of 1000, so 2000 and 1500; right to left, x becomes 10000 -
  // 2000 = 8000.
  SpcaCentreFromPixels(ca, {100, 100, 300, 200}, 1000, 1000, true);
  EXPECT_EQ(ca.centreX, 8000);
  EXPECT_EQ(ca.centreY, 1500);
  // Attached files truncate, shapes round.
  EXPECT_EQ(SpaddRectFromPixels({1, 1, 3, 3}, 3, 3, false), (SpreadRect{3333, 3333, 10000, 10000}));
  EXPECT_EQ(ShapeRectFromPixels({1, 1, 3, 3}, 3, 3, false), (SpreadRect{3333, 3333, 10000, 10000}));
  // Mirroring swaps the sides: the right edge, 10000, becomes the left one at 0, and 6667 becomes
  // 3333 on the right.
  EXPECT_EQ(ShapeRectFromPixels({2, 2, 3, 3}, 3, 3, true), (SpreadRect{0, 6667, 3333, 10000}));
  _SPSHAPE s = SpshapeFromPixels(0, 1, 2, 0xFF, {0, 0, 10, 10}, 0, 0, 5, 5, 10, 10, true);
  EXPECT_EQ(s.x1, 10000);
  EXPECT_EQ(s.x2, 5000);
  EXPECT_EQ(s.headSize, 8);
  EXPECT_EQ(SpaddRectFromPixels({1, 1, 3, 3}, 0, 0, false), (SpreadRect{}));  // no division by zero
}
