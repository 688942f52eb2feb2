/*
 * Draws small page-turn frames into memory and compares sampled pixels, the outline and the curl's
 * numbers with the expected ones. PageAngle turns progress and direction into an angle, and
 * ComputeCurl turns that into data for each screen column; the tests call both themselves to learn
 * where a page drawn by DrawFrame must lie. The last test folds whole frames into one checksum
 * instead, which catches changes the sampled pixels miss. Scenes hold bare pointers to pictures,
 * so the pictures must outlive the drawing.
 */
#include "editor/viewers/portable/flip_curl.h"

#include "editor/tests/portable/flip_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace flipcurl;
using namespace fliptest;

namespace {

// A picture with tightly packed rows of three bytes per pixel. The view points into bytes, so it
// is valid only as long as that buffer lives, and a copy's view would still point at the source's
// buffer.
struct Pixels {
  std::vector<uint8_t> bytes;
  BgrPixels view;
  Pixels(int w, int h, Bgr fill) : bytes(size_t(w) * h * 3) {
    for (size_t i = 0; i < bytes.size(); i += 3) {
      bytes[i] = fill.b;
      bytes[i + 1] = fill.g;
      bytes[i + 2] = fill.r;
    }
    view = {bytes.data(), ptrdiff_t(w) * 3, w, h};
  }
  Bgr At(int x, int y) const {
    const uint8_t* p = view.Row(y) + 3 * x;
    return {p[0], p[1], p[2]};
  }
};

constexpr Bgr kDesk{1, 2, 3}, kBase{10, 20, 30}, kNext{200, 100, 50}, kEdge{90, 90, 90}, kWhite{255, 255, 255};

Scene MakeScene(int direction) {
  Scene s;
  SetSmallFrame(s, direction);
  s.rectLeft = [](int) { return kLeft; };
  s.pageColour = [](int) { return kEdge; };
  return s;
}

}  // namespace

TEST(FlipCurl, FlatAtTheEndsTipOnTheEllipse) {
  Curl flatRight = ComputeCurl(kW, kLift, PageAngle(0, 1));
  EXPECT_EQ(flatRight.sigma, 1);
  // A flat page covers its whole half of the spread, here 100 columns. sigma tells the side: 1
  // right of the spine, -1 left of it.
  EXPECT_EQ(flatRight.n, kW / 2);
  for (int d : flatRight.rise) EXPECT_EQ(d, 0);
  Curl flatLeft = ComputeCurl(kW, kLift, PageAngle(1, 1));
  EXPECT_EQ(flatLeft.sigma, -1);
  EXPECT_EQ(flatLeft.n, kW / 2);
  for (int d : flatLeft.rise) EXPECT_EQ(d, 0);
  EXPECT_EQ(ComputeCurl(kW, kLift, PageAngle(0, -1)).sigma, -1) << "right to left: starts on the left";
  for (double p : {0.1, 0.25, 0.4, 0.6, 0.75, 0.9}) {
    Curl c = ComputeCurl(kW, kLift, PageAngle(p, 1));
    ASSERT_GT(c.n, 0) << p;
    EXPECT_NEAR(c.rise.back(), c.ellipse.back(), 1) << p;
    // Source columns follow the arc: monotonic, ending at the page's edge.
    int previous = c.sigma > 0 ? -1 : 1 << 20;
    for (int j = 0; j < c.n; ++j) {
      // The picture is 400 wide while the page has at most 100 columns, so columns are skipped.
      // Walking outward from the spine, the source column rises to 399 on the right and falls to 0
      // on the left.
      int col = SourceColumn(c, j, 400);
      EXPECT_TRUE(c.sigma > 0 ? col >= previous : col <= previous) << p << " " << j;
      previous = col;
    }
    EXPECT_EQ(previous, c.sigma > 0 ? 399 : 0) << p;
  }
  // Degenerate sizes give no columns rather than a division by zero.
  EXPECT_EQ(ComputeCurl(0, kLift, 0.3).n, 0);
  EXPECT_GT(ComputeCurl(kW, 0, 0.3).n, 0);
  // An upright page is seen edge-on and has no columns, so callers must cope with empty rise and
  // ellipse lists.
  EXPECT_EQ(ComputeCurl(kW, kLift, kPi / 2).n, 0);
}

TEST(FlipCurl, LightOnTheRightShadeOnTheLeft) {
  Curl right;
  right.sigma = 1;
  right.slope = {0.6, 3.0};
  EXPECT_EQ(Shade(right, 0, {100, 100, 100}), (Bgr{164, 164, 164})) << "peak +64 where the slope is 0.6";
  // 255 + 64 would overflow a byte, so the sum has to be held at 255 instead of wrapping to a dark
  // value.
  EXPECT_EQ(Shade(right, 0, kWhite), kWhite);
  Curl left;
  left.sigma = -1;
  left.slope = {-1.0, 0.0};
  EXPECT_EQ(Shade(left, 0, {100, 100, 100}), (Bgr{29, 29, 29}));
  // A slope of zero leaves the colour as it is, so shade fades out where the page lies flat.
  EXPECT_EQ(Shade(left, 1, {100, 100, 100}), (Bgr{100, 100, 100}));
}

TEST(FlipCurl, FrameDrawsHalvesPageSpineAndOutline) {
  Pixels capture(kWndW, kWndH, kDesk);
  Pixels base(kW, kH, kBase), next(kW, kH, kNext);
  Scene s = MakeScene(1);
  s.basePageId = 0;
  s.baseImage = &base.view;
  // A quarter of the way the page still stands over the right half. It hides part of the next
  // spread there and carries the base picture on its visible side.
  s.entries = {{0.25, 1, &next.view}};
  Outline outline;
  DrawFrame(s, capture.view, &outline);
  // Rows count from the bottom: the spread is rows 0..139.
  EXPECT_EQ(capture.At(kLeft + 10, 10), kBase) << "the half the page travels to";
  EXPECT_EQ(capture.At(kLeft + 190, 10), kNext) << "what the page uncovers";
  EXPECT_EQ(capture.At(kLeft + kW / 2, 50), (Bgr{64, 64, 64})) << "spine";
  EXPECT_EQ(capture.At(5, 10), kDesk) << "beside the spread";
  Curl c = ComputeCurl(kW, kLift, PageAngle(0.25, 1));
  int j = c.n / 2;
  // Column j from the spine uses index j - 1, because the spine takes a column of its own. Adding
  // half the page height to the rise lands well inside the page, away from its edge lines.
  int r = c.rise[j - 1] + kH / 2;
  EXPECT_EQ(capture.At(kLeft + kW / 2 + j, r), Shade(c, j - 1, kBase)) << "the lifted page shows the page it leaves";
  EXPECT_EQ(capture.At(kLeft + kW / 2 + j, c.rise[j - 1]), Shade(c, j - 1, kEdge)) << "its bottom edge";
  EXPECT_EQ(capture.At(kLeft + kW / 2 + c.n, r), kEdge) << "its outer edge";
  EXPECT_EQ(capture.At(kLeft + kW / 2 + c.n + 3, kH + 5), kDesk) << "lift band beyond the page";
  // One page: one outline, inside the page's columns and the window.
  ASSERT_EQ(outline.size(), 1u);
  ASSERT_FALSE(outline[0].empty());
  for (const geometry::Rect& rect : outline[0]) {
    // The rectangles are half-open: the first page column is right after the spine, and right may
    // be one past the outer edge column.
    EXPECT_GE(rect.left, kLeft + kW / 2 + 1);
    EXPECT_LE(rect.right, kLeft + kW / 2 + c.n + 1);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.bottom, kWndH);
  }
}

TEST(FlipCurl, UprightOrMissingPagesAndImages) {
  // Exactly upright: nothing lifted, no spine, no outline.
  Pixels capture(kWndW, kWndH, kDesk);
  Scene s = MakeScene(1);
  s.entries = {{0.5, 1, nullptr}};
  Outline outline;
  DrawFrame(s, capture.view, &outline);
  EXPECT_TRUE(outline.empty());
  EXPECT_EQ(capture.At(kLeft + kW / 2, 50), kWhite) << "no image: white";
  // Arriving over the left half with no image: white, shaded, page-colour edges.
  Pixels second(kWndW, kWndH, kDesk);
  // Past the halfway point the page lies left of the spine, so columns are counted down from it
  // and the page shows its own picture instead of the base.
  s.entries = {{0.75, 1, nullptr}};
  DrawFrame(s, second.view, &outline);
  Curl c = ComputeCurl(kW, kLift, PageAngle(0.75, 1));
  ASSERT_EQ(c.sigma, -1);
  int j = c.n / 2;
  EXPECT_EQ(second.At(kLeft + kW / 2 - j, c.rise[j - 1] + 20), Shade(c, j - 1, kWhite));
  EXPECT_EQ(second.At(kLeft + kW / 2 - c.n, c.rise[j - 1] + 20), kEdge);
  // Nothing to draw into, or no spread: no writes, no crash.
  Scene empty = MakeScene(1);
  empty.w = 0;
  // Nothing is compared after these two calls; the test passes if both return.
  DrawFrame(empty, second.view, &outline);
  DrawFrame(s, BgrPixels{}, &outline);
}

TEST(FlipCurl, RightToLeftTravelsTheOtherWay) {
  Pixels capture(kWndW, kWndH, kDesk);
  Pixels base(kW, kH, kBase), next(kW, kH, kNext);
  Scene s = MakeScene(-1);
  s.baseImage = &base.view;
  s.entries = {{0.25, 1, &next.view}};
  Outline outline;
  DrawFrame(s, capture.view, &outline);
  EXPECT_EQ(capture.At(kLeft + 190, 10), kBase);
  EXPECT_EQ(capture.At(kLeft + 10, 10), kNext);
  ASSERT_EQ(outline.size(), 1u);
  // right is exclusive, so a limit equal to the spine's column keeps the outline entirely left of
  // it.
  for (const geometry::Rect& rect : outline[0]) EXPECT_LE(rect.right, kLeft + kW / 2);
}

// Every frame of a turn is drawn pixel by pixel: the frames of a table of
// turns (both ways, one to three pages, pictures bottom-up, top-down and
// missing, spread rectangles apart) are held to the checksum the first,
// plain form of the drawing gave, the region's rectangles included.
TEST(FlipCurl, FramesKeepThePixelsTheyAlwaysHad) {
  std::vector<uint8_t> a(size_t(kW) * 3 * kH), b(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = uint8_t(i * 13 % 251);
    b[i] = uint8_t(i * 7 % 253);
  }
  const BgrPixels topDown{a.data(), kW * 3, kW, kH};
  // Row 0 is the last row in memory and the negative stride walks back towards the start of the
  // buffer.
  const BgrPixels bottomUp{b.data() + size_t(kW) * 3 * (kH - 1), -kW * 3, kW, kH};
  Pixels capture(kWndW, kWndH, kDesk);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (int direction : {1, -1}) {
    for (int n = 1; n <= 3; ++n) {
      for (double p = -0.1; p <= 1.05; p += 0.073) {
        // Every frame starts from the same fill, so pixels that are not drawn count too and
        // nothing carries over from the frame before.
        std::fill(capture.bytes.begin(), capture.bytes.end(), uint8_t{7});
        Scene s = MakeScene(direction);
        s.baseImage = &topDown;
        for (int i = 0; i < n; ++i) s.entries.push_back({p - 0.05 * i, i + 1, i % 2 ? nullptr : &bottomUp});
        // Page 3's spread starts at column -10, partly outside the window, which brings clipping
        // at the left border into the checksum.
        s.rectLeft = [](int id) { return 20 + (id == 3 ? -30 : 0); };
        s.pageColour = [](int id) { return Bgr{uint8_t(id * 40), 200, 100}; };
        Outline outline;
        DrawFrame(s, capture.view, &outline);
        for (uint8_t v : capture.bytes) hash = (hash ^ v) * 16777619u;
        for (const auto& rects : outline)
          for (const auto& r : rects)
            hash = (hash ^ uint32_t(r.left * 7 + r.top * 13 + r.right * 17 + r.bottom)) * 16777619u;
      }
    }
  }
  // The sum covers 96 frames: two directions, three page counts and 16 progress values. It depends
  // on their order, so changing the step, the fill or the loops changes the number even if the
  // drawing stays the same.
  EXPECT_EQ(hash, 0x0490906au);
}
