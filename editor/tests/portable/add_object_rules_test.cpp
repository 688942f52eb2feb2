/*
 * Pins the arithmetic for adding objects to a spread: where a new picture or other file lands, how
 * a viewer rectangle becomes spread units, how a chooser steps through spreads and how viewer
 * pixels scale to page pixels. The functions get plain numbers and the tests share no state, so
 * they can run in any order. Results are compared as exact integers, so the direction of each
 * rounding is part of the contract.
 */
#include <gtest/gtest.h>

#include "editor/shell/portable/add_object_rules.h"

namespace {

using addobject::EnabledSteps;
using addobject::PlaceImage;
using addobject::PlaceMiddleFifth;
using addobject::StepSpread;
using addobject::ViewerRectToSpreadUnits;

// Fitting truncates before the division by three: 1024 * 2000 / 3000 gives 682, a third of 1024 x
// 682 is 341 x 227, and the top is (768 - 227) / 2 = 270.
TEST(AddObjectPlacement, PicturesAreFittedThenAThirdOfThatCentred) {
  struct Case {
    int64_t iw, ih;
    int sw, sh;
    SpreadRect want;
  };
  const Case cases[] = {
      {3000, 2000, 1024, 768, {341, 270, 682, 497}},   // 1024 x 682 fitted: 341 x 227
      {2000, 3000, 1024, 768, {427, 256, 597, 512}},   // tall: 512 x 768 fitted: 170 x 256
      {100, 50, 1024, 768, {341, 299, 682, 469}},      // enlarged to 1024 x 512
      {1024, 768, 1024, 768, {341, 256, 682, 512}},    // same aspect
  };
  for (const Case& c : cases) {
    SpreadRect r = PlaceImage(c.iw, c.ih, c.sw, c.sh);
    EXPECT_EQ(r, c.want) << c.iw << "x" << c.ih << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  SpreadRect r = PlaceImage(3000, 2000, 1024, 768);
  EXPECT_EQ(r.right - r.left, 341);
  EXPECT_EQ(r.bottom - r.top, 227);
}

// Each edge is truncated by itself from 2/5 and 3/5 of the side: 409.6 and 614.4 become 409 and
// 614, so the width is 205 although 1024 / 5 gives 204.
TEST(AddObjectPlacement, OtherFilesTakeTheMiddleFifth) {
  EXPECT_EQ(PlaceMiddleFifth(1024, 768), (SpreadRect{409, 307, 614, 460}));
  EXPECT_EQ(PlaceMiddleFifth(1000, 500), (SpreadRect{400, 200, 600, 300}));
  // A picture without a size is placed like any other file.
  EXPECT_EQ(PlaceImage(0, 0, 1000, 500), (SpreadRect{400, 200, 600, 300}));
}

// Mirroring swaps the horizontal edges: 1000 to 3000 becomes 10000 - 3000 = 7000 to 10000 - 1000 =
// 9000. The vertical edges stay.
TEST(AddObjectLinks, ViewerRectanglesBecomeSpreadUnitsMirroredRightToLeft) {
  struct Case {
    SpreadRect viewer;
    int w, h;
    bool rtl;
    SpreadRect want;
  };
  const Case cases[] = {
      {{100, 50, 300, 150}, 1000, 500, false, {1000, 1000, 3000, 3000}},
      {{100, 50, 300, 150}, 1000, 500, true, {7000, 1000, 9000, 3000}},
      {{0, 0, 1024, 768}, 1024, 768, true, {0, 0, 10000, 10000}},
      {{1, 1, 2, 2}, 3, 3, false, {3333, 3333, 6666, 6666}},  // truncated, not rounded
  };
  for (const Case& c : cases) EXPECT_EQ(ViewerRectToSpreadUnits(c.viewer, c.w, c.h, c.rtl), c.want);
}

TEST(AddObjectLinks, SpreadChooserStepsStayInsideTheBook) {
  EXPECT_EQ(StepSpread(0, 10, 5), 4);
  EXPECT_EQ(StepSpread(4, 1, 5), 4);
  EXPECT_EQ(StepSpread(3, -10, 5), 0);
  EXPECT_EQ(StepSpread(2, -1, 5), 1);
  EXPECT_EQ(StepSpread(0, 1, 0), 0);  // no spread at all
  auto at4 = EnabledSteps(4, 5);
  EXPECT_TRUE(at4.down10 && at4.down1);
  EXPECT_FALSE(at4.up1 || at4.up10);
  // Ten up stays enabled with only four spreads ahead, because StepSpread stops at the last one.
  auto at0 = EnabledSteps(0, 5);
  EXPECT_FALSE(at0.down10 || at0.down1);
  EXPECT_TRUE(at0.up1 && at0.up10);
  auto single = EnabledSteps(0, 1);
  EXPECT_FALSE(single.down1 || single.up1);
}

TEST(AddObjectShapes, ViewerPixelsScaleToTheNaturalPageHeight) {
  EXPECT_EQ(addobject::ViewerToNatural(100, 768, 384), 200);
  EXPECT_EQ(addobject::ViewerToNatural(1, 768, 512), 2);  // 1.5 rounds up
  EXPECT_EQ(addobject::NaturalToViewer(200, 768, 384), 100);
  EXPECT_EQ(addobject::Normalised(30, 5, 10, 20), (SpreadRect{10, 5, 30, 20}));
  EXPECT_EQ(addobject::HeadSize(6), 24);
}

}  // namespace
