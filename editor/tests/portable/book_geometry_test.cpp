/*
 * Checks how a book view is laid out, hit-tested and turned. A Layout gives the window and page
 * sizes and a BookPosition says what is open; from these come the spread's rectangle, the page
 * stacks beside it and the target of a click, key, wheel notch or bar button. Targets share one
 * code: -2 is the front cover, -1 the back cover, and 0 upwards a spread. PlanTurn takes such a
 * target and gives the position after the turn. The last test covers which link addresses may be
 * opened.
 */
#include "editor/viewers/portable/book_geometry.h"
#include "editor/viewers/portable/link_address.h"

#include <gtest/gtest.h>

#include <string>

using namespace bookview;

namespace {

// A 512 x 768 page book shown at 100 %: a 1064 x 788 book window, edge 40.
Layout BookLayout(int spreads, bool rtl = false, int edge = 40) {
  // The width is 2 * 512 + 40 and the height 768 + 20, so the zoom is exactly 1 and page sizes can
  // be read as pixels.
  return {1064, 788, 512, 768, edge, spreads, rtl};
}
// A cover position still holds the index of the spread next to it: 0 in front, n - 1 at the back.
BookPosition Front(int n, bool rtl = false) { return {n, true, false, 0, rtl}; }
BookPosition Back(int n, bool rtl = false) { return {n, false, true, n - 1, rtl}; }
BookPosition At(int n, int cur, bool rtl = false) { return {n, false, false, cur, rtl}; }

ClickTarget ClickAt(const BookPosition& p, int x, int y = 100) {
  // Spread count and binding are taken from the position, so that layout and position can't
  // disagree.
  Layout l = BookLayout(p.spreads, p.rightToLeft);
  return SpreadAtPoint(l, p, ComputeStackCounts(p, false, kTurnIdle, 0, false), {x, y}, false);
}

}  // namespace

// The left offset is edge * spread / spreads: 40 * 2 / 5 = 16. Right-to-left counts from the other
// end, so spread 0 sits at 40 * 4 / 5 = 32. A cover uses the offset of the spread next to it, and
// 9 is clamped to the last spread.
TEST(BookGeometry, SpreadSlidesRightByEdgeOverSpreads) {
  struct Case {
    bool rtl;
    int spread;
    Rect expected;
  } cases[] = {
      {false, 0, {0, 0, 1024, 768}},    {false, 2, {16, 0, 1040, 768}}, {false, 4, {32, 0, 1056, 768}},
      {false, -2, {0, 0, 1024, 768}},   {false, -1, {32, 0, 1056, 768}}, {true, 0, {32, 0, 1056, 768}},
      {true, -2, {32, 0, 1056, 768}},   {true, 4, {0, 0, 1024, 768}},    {false, 9, {32, 0, 1056, 768}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpreadRect(BookLayout(5, c.rtl), c.spread), c.expected) << c.rtl << " " << c.spread;
  }
  EXPECT_EQ(EdgeWidthOf(BookLayout(5), 4), 32);
  EXPECT_EQ(EdgeWidthOf(BookLayout(5), 0), 0);
  // Each spread is worth 40 / 5 = 8 px of edge, and a part of a spread is dropped: 17 px are 2.
  EXPECT_EQ(SpreadsInDistance(BookLayout(5), 8), 1);
  EXPECT_EQ(SpreadsInDistance(BookLayout(5), 17), 2);
  // One spread: the whole edge lies right of it.
  EXPECT_EQ(SpreadRect(BookLayout(1), -1), (Rect{0, 0, 1024, 768}));
}

// A cover fills one half of the spread rectangle, which has already been moved by the edge. The
// left-to-right back cover is the left half of a spread at 32, hence 32 to 544.
TEST(BookGeometry, CoverShowsAsOneHalf) {
  struct Case {
    BookPosition position;
    Rect expected;
  } cases[] = {
      {Front(5), {512, 0, 1024, 768}},       {Back(5), {32, 0, 544, 768}},
      {Front(5, true), {32, 0, 544, 768}},   {Back(5, true), {512, 0, 1024, 768}},
      {At(5, 2), {16, 0, 1040, 768}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisibleRect(BookLayout(5, c.position.rightToLeft), c.position), c.expected);
  }
}

// Sizes that leave nothing to draw must give an empty rectangle, an empty list or a miss, because
// the page size, the spread count and the edge width all serve as divisors in the scaling.
TEST(BookGeometry, NothingDividesByZero) {
  Layout cases[] = {
      {1064, 788, 512, 768, 40, 0, false},  // no spread
      {1064, 788, 0, 768, 40, 5, false},    // damaged page width
      {1064, 788, 512, 0, 40, 5, false},    // damaged page height
      {1064, 20, 512, 768, 40, 5, false},   // no room
      {0, 0, 512, 768, 0, 5, false},
  };
  for (const Layout& l : cases) {
    BookPosition p = At(l.spreads, 0);
    EXPECT_FALSE(CanDraw(l));
    EXPECT_EQ(SpreadRect(l, 0), Rect{});
    EXPECT_TRUE(StackPieces(l, p, ComputeStackCounts(p, false, 0, 0, false), 2).empty());
    EXPECT_FALSE(SpreadAtPoint(l, p, {}, {10, 10}, false).hit);
  }
  Layout noEdge = BookLayout(5, false, 0);
  EXPECT_EQ(EdgeWidthOf(noEdge, 3), 0);
  EXPECT_EQ(SpreadsInDistance(noEdge, 30), 0);
  EXPECT_FALSE(FitBookWindow(1064, 788, 0, 768, true, false, false).ok);
  EXPECT_FALSE(FitBookWindow(1064, 788, 512, 0, true, false, false).ok);
  EXPECT_FALSE(FitBookWindow(30, 15, 512, 768, true, false, false).ok);
  EXPECT_FALSE(PlanTurn(At(0, 0), 0).turn);
  EXPECT_FALSE(WheelTarget(At(0, 0), true).has_value());
  EXPECT_FALSE(StepTarget(Front(0), true).has_value());
}

// The 40 px edge and the 20 px of extra height don't scale: (2088 - 40) / 1024 = 2. In the 1000 x
// 700 case the pages get 888 x 666, the window is 888 + 40 = 928 wide, and centring leaves (1000 -
// 928) / 2 = 36 on the left, while the top stays 0.
TEST(BookGeometry, FitKeepsTheAspect) {
  struct Case {
    int w, h;
    bool viewer, slideshow, edit;
    Rect window;
    double zoom;
  } cases[] = {
      {1064, 788, true, false, false, {0, 0, 1064, 788}, 1.0},
      {2088, 1556, true, false, false, {0, 0, 2088, 1556}, 2.0},   // viewer mode enlarges
      {2104, 1568, false, false, true, {520, 0, 1584, 788}, 1.0},  // edit mode does not
      {1000, 700, false, false, true, {36, 0, 964, 686}, 888 / 1024.0},
      {1064, 868, false, true, false, {0, 0, 1064, 788}, 1.0},  // slideshow keeps 80 below
  };
  for (const Case& c : cases) {
    Fit fit = FitBookWindow(c.w, c.h, 512, 768, c.viewer, c.slideshow, c.edit);
    EXPECT_TRUE(fit.ok);
    EXPECT_EQ(fit.window, c.window) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(fit.zoom, c.zoom);
  }
}

// The expected values are left stack, right stack and carried spreads. The position is the one
// after the turn. In state 1 the carried spreads are missing from the stack on the side they come
// from: at spread 3, forward with 2 carried, the left has 3 - 2 = 1. Backward they come off the
// right: 4 - 3 = 1 at the front cover. State 2 leaves both stacks whole, and without animation
// state and carried count are ignored.
TEST(BookGeometry, StackCounts) {
  struct Case {
    BookPosition p;
    bool animation;
    int state, carried;
    bool forward;
    StackCounts expected;
  } cases[] = {
      {Front(5), false, 0, 0, false, {0, 4, 0}},  {At(5, 2), false, 0, 0, false, {2, 2, 0}},
      {Back(5), false, 0, 0, false, {4, 0, 0}},   {Front(1), false, 0, 0, false, {0, 0, 0}},
      {At(5, 3), true, 1, 2, true, {1, 1, 2}},    {Front(5), true, 1, 3, false, {0, 1, 3}},
      {Back(5), true, 1, 2, false, {4, -2, 2}},   {At(5, 1), true, 1, 1, false, {1, 2, 1}},
      {At(5, 3), true, 2, 2, true, {3, 1, 2}},    {At(5, 3), false, 1, 2, true, {3, 1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeStackCounts(c.p, c.animation, c.state, c.carried, c.forward), c.expected);
  }
}

TEST(BookGeometry, StackPiecesLieBesideTheSpread) {
  // Front cover of a left-to-right book: only the right stack, 4 spreads = 32 px.
  BookPosition p = Front(5);
  Layout l = BookLayout(5);
  auto pieces = StackPieces(l, p, ComputeStackCounts(p, false, 0, 0, false), 2);
  int columns = 0, rows = 0, shadows = 0, outer = 0;
  for (const auto& piece : pieces) {
    EXPECT_GE(piece.rect.left, 512) << "nothing left of the cover";
    // Shadows are sorted out before the width test, which could not tell a one-pixel shadow from a
    // page edge.
    if (piece.shadow) {
      ++shadows;
    } else if (piece.rect.right - piece.rect.left == 1) {
      ++columns;
      outer = std::max(outer, piece.rect.left);
      EXPECT_LT(piece.spread, 32);
    } else {
      ++rows;
    }
  }
  EXPECT_EQ(columns, 32);
  EXPECT_EQ(rows, 16);
  EXPECT_EQ(shadows, 34);
  // The cover ends at 1024, so the 32 columns run from 1024 to 1055.
  EXPECT_EQ(outer, 1055);
  // Shadows come first so the page edges are drawn over them.
  EXPECT_TRUE(pieces.front().shadow);
  EXPECT_FALSE(pieces.back().shadow);
  // Right-to-left: the same stack on the left of the (left-half) cover.
  BookPosition rtl = Front(5, true);
  for (const auto& piece : StackPieces(BookLayout(5, true), rtl, ComputeStackCounts(rtl, false, 0, 0, false), 2))
    EXPECT_LE(piece.rect.right, 544);
}

// Stack clicks go one spread further for every 8 px: 1024 opens spread 1, and 1040, 16 px on,
// opens spread 3. The outermost pixels and the space beyond them open the cover on that side. The
// tooltip depends on the direction, not on the side of the screen: going forward to spread s shows
// page 2 * s + 2, going back shows 2 * s + 1, and covers and misses give 0.
TEST(BookGeometry, ClickTargets) {
  struct Case {
    const char* name;
    BookPosition p;
    int x, y;
    bool hit;
    int target;
    int tooltipPage;
  } cases[] = {
      {"front: right page opens spread 0", Front(5), 700, 100, true, 0, 2},
      {"front: left of centre nothing", Front(5), 300, 100, false, 0, 0},
      {"front: stack edge next to cover", Front(5), 1024, 100, true, 1, 4},
      {"front: deeper in the stack", Front(5), 1040, 100, true, 3, 8},
      {"front: end of the stack", Front(5), 1055, 100, true, -1, 0},
      {"front: beyond the stack", Front(5), 1060, 100, true, -1, 0},
      {"below the spread", Front(5), 700, 770, false, 0, 0},
      {"inner: left page", At(5, 2), 100, 100, true, 1, 3},
      {"inner: right page", At(5, 2), 600, 100, true, 3, 8},
      {"inner: left stack", At(5, 2), 10, 100, true, 0, 1},
      {"inner: beyond left stack", At(5, 2), 0, 100, true, -2, 0},
      {"back: left page opens last spread", Back(5), 300, 100, true, 4, 9},
      {"back: right of centre nothing", Back(5), 700, 100, false, 0, 0},
      {"one spread: right page", Front(1), 700, 100, true, 0, 2},
      {"one spread: spread 0 right", At(1, 0), 700, 100, true, -1, 0},
      {"one spread: spread 0 left", At(1, 0), 100, 100, true, -2, 0},
      {"rtl front: left half opens spread 0", Front(5, true), 300, 100, true, 0, 2},
      {"rtl front: right of centre nothing", Front(5, true), 700, 100, false, 0, 0},
      {"rtl inner: left page is later", At(5, 2, true), 100, 100, true, 3, 8},
      {"rtl inner: right page is earlier", At(5, 2, true), 600, 100, true, 1, 3},
      {"rtl back: right half opens last spread", Back(5, true), 700, 100, true, 4, 9},
  };
  for (const Case& c : cases) {
    ClickTarget t = ClickAt(c.p, c.x, c.y);
    EXPECT_EQ(t.hit, c.hit) << c.name;
    // The target of a miss is not compared, so the 0 in those rows is only a filler.
    if (c.hit) {
      EXPECT_EQ(t.target, c.target) << c.name;
    }
    EXPECT_EQ(TooltipPage(t), c.tooltipPage) << c.name;
  }
  // Over the navigation bar nothing turns.
  BookPosition p = At(5, 2);
  // The same point opens spread 3 in the table above, so only the last argument can cause this
  // miss.
  EXPECT_FALSE(SpreadAtPoint(BookLayout(5), p, ComputeStackCounts(p, false, 0, 0, false), {600, 100}, true).hit);
  // The cursor follows the side on screen, for either binding.
  EXPECT_TRUE(ClickAt(At(5, 2, true), 100).leftOfCentre);
  EXPECT_FALSE(ClickAt(At(5, 2, true), 600).leftOfCentre);
}

// The carry is the number of spreads that move: from spread 2 to the front cover it is 3, and from
// cover to cover all 5. A target that is already open or past the last spread is refused.
TEST(BookGeometry, TurnPlans) {
  struct Case {
    BookPosition p;
    int target;
    bool turn;
    int carry;
    bool forward;
    BookPosition after;
  } cases[] = {
      {Front(5), -2, false, 0, false, Front(5)},
      {Front(5), 0, true, 1, true, At(5, 0)},
      {Front(5), -1, true, 5, true, Back(5)},
      {At(5, 2), -2, true, 3, false, Front(5)},
      {At(5, 2), 2, false, 0, false, At(5, 2)},
      {At(5, 2), 4, true, 2, true, At(5, 4)},
      {At(5, 2), 0, true, 2, false, At(5, 0)},
      {At(5, 2), 5, false, 0, false, At(5, 2)},
      {Back(5), 4, true, 1, false, At(5, 4)},
      {Back(5), -1, false, 0, false, Back(5)},
      {Front(1), -1, true, 1, true, Back(1)},
  };
  for (const Case& c : cases) {
    TurnPlan plan = PlanTurn(c.p, c.target);
    EXPECT_EQ(plan.turn, c.turn) << c.target;
    if (!c.turn) continue;
    EXPECT_EQ(plan.carry, c.carry) << c.target;
    EXPECT_EQ(plan.forward, c.forward) << c.target;
    EXPECT_EQ(plan.after, c.after) << c.target;
  }
}

// Left and Right follow the screen and swap for right-to-left books, while Page Up and Page Down
// follow the reading order. At an end the key returns the cover already shown, which PlanTurn then
// refuses.
TEST(BookGeometry, Keys) {
  struct Case {
    BookPosition p;
    NavKey key;
    int target;
  } cases[] = {
      {Front(5), NavKey::kPageDown, 0},        {Front(5), NavKey::kPageUp, -2},
      {Front(5), NavKey::kEnd, -1},            {Front(5), NavKey::kHome, -2},
      {At(5, 2), NavKey::kPageDown, 3},        {At(5, 2), NavKey::kPageUp, 1},
      {At(5, 0), NavKey::kPageUp, -2},         {At(5, 4), NavKey::kPageDown, -1},
      {At(5, 2), NavKey::kLeft, 1},            {At(5, 2), NavKey::kRight, 3},
      {At(5, 2, true), NavKey::kLeft, 3},      {At(5, 2, true), NavKey::kRight, 1},
      {Front(5, true), NavKey::kLeft, 0},      {Front(5, true), NavKey::kRight, -2},
      {Back(5), NavKey::kPageUp, 4},           {Back(5), NavKey::kPageDown, -1},
      {Front(1), NavKey::kPageDown, 0},        {Front(1), NavKey::kEnd, -1},
      {Back(1), NavKey::kPageUp, 0},           {At(1, 0), NavKey::kPageDown, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyTarget(c.p, c.key), c.target) << int(c.key) << " from " << c.p.Shown();
  }
}

// A notch is 120. An event less than 10 ms after the last accepted one is dropped with its delta:
// 1010 passes because it is measured from 1000, not from the dropped 1009. Remainders add up, so
// 60 and 60 make 1, and -250 gives -2 and leaves -10 for the next event.
TEST(BookGeometry, Wheel) {
  WheelFilter filter;
  EXPECT_EQ(filter.Feed(1000, -120), -1);
  EXPECT_EQ(filter.Feed(1005, -120), 0) << "5 ms later: dropped";
  EXPECT_EQ(filter.Feed(1009, -120), 0) << "9 ms after the last accepted one: dropped";
  EXPECT_EQ(filter.Feed(1010, 60), 0);
  EXPECT_EQ(filter.Feed(1030, 60), 1);
  EXPECT_EQ(filter.Feed(1050, 360), 3);
  EXPECT_EQ(filter.Feed(1070, -250), -2);
  EXPECT_EQ(filter.Feed(1090, -110), -1) << "the 10 left over count";
  WheelFilter wrap;
  // The time difference must be taken in unsigned 32-bit arithmetic: 2 - 0xFFFFFFFC is 6. A signed
  // or wider comparison would misjudge the gap.
  EXPECT_EQ(wrap.Feed(0xFFFFFFFC, 120), 1);
  EXPECT_EQ(wrap.Feed(2, 120), 0) << "6 ms across the tick wrap";

  // Unlike KeyTarget, which repeats the cover shown, the wheel has no target at an end.
  EXPECT_FALSE(WheelTarget(Front(5), true).has_value());
  EXPECT_EQ(WheelTarget(Front(5), false), 0);
  EXPECT_EQ(WheelTarget(At(5, 0), true), -2);
  EXPECT_EQ(WheelTarget(At(5, 4), false), -1);
  EXPECT_EQ(WheelTarget(Back(5), true), 4);
  EXPECT_FALSE(WheelTarget(Back(5), false).has_value());
  EXPECT_EQ(WheelTarget(At(5, 2, true), false), 3) << "not mirrored";
}

// The bar has spreads + 2 positions: front cover 0, spread s at s + 1, back cover 6 for five
// spreads. Right-to-left mirrors this, so spread 0 is at 6 - 1 = 5. Here next and previous mean
// right and left on the bar, so for a right-to-left book next leads towards the front cover.
TEST(BookGeometry, NavigationBar) {
  struct Case {
    BookPosition p;
    int slider;
    bool leftEnd, rightEnd;
    std::optional<int> next, previous;
    int first, last;
  } cases[] = {
      {Front(5), 0, true, false, 0, std::nullopt, -2, -1},
      {At(5, 0), 1, false, false, 1, -2, -2, -1},
      {At(5, 4), 5, false, false, -1, 3, -2, -1},
      {Back(5), 6, false, true, std::nullopt, 4, -2, -1},
      {Front(5, true), 6, false, true, std::nullopt, 0, -1, -2},
      {At(5, 0, true), 5, false, false, -2, 1, -1, -2},
      {Back(5, true), 0, true, false, 4, std::nullopt, -1, -2},
      {Front(1), 0, true, false, 0, std::nullopt, -2, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SliderPosition(c.p), c.slider);
    EXPECT_EQ(AtLeftEnd(c.p), c.leftEnd);
    EXPECT_EQ(AtRightEnd(c.p), c.rightEnd);
    EXPECT_EQ(StepTarget(c.p, true), c.next) << c.slider;
    EXPECT_EQ(StepTarget(c.p, false), c.previous) << c.slider;
    EXPECT_EQ(EndTarget(c.p, false), c.first);
    EXPECT_EQ(EndTarget(c.p, true), c.last);
  }
  // SliderJump undoes SliderPosition for either binding, and a position past the end, such as 99,
  // is clamped to the last one.
  EXPECT_EQ(SliderJump(At(5, 2), 0), Front(5));
  EXPECT_EQ(SliderJump(At(5, 2), 6), Back(5));
  EXPECT_EQ(SliderJump(Front(5), 3), At(5, 2));
  EXPECT_EQ(SliderJump(At(5, 2, true), 0), Back(5, true));
  EXPECT_EQ(SliderJump(At(5, 2, true), 5), At(5, 0, true));
  EXPECT_EQ(SliderJump(Front(5), 99), Back(5));

  // Viewer mode adds an 8 px hide button and an 18 px close button, so its slider starts at 98
  // instead of 72. The right end stays at 268, where the label starts in both modes.
  BarLayout viewer = LayoutBar(true);
  EXPECT_EQ(viewer.hide, (Rect{0, 0, 8, 8}));
  EXPECT_EQ(viewer.first, (Rect{8, 0, 26, 18}));
  EXPECT_EQ(viewer.close, (Rect{80, 0, 98, 18}));
  EXPECT_EQ(viewer.slider, (Rect{98, 0, 268, 20}));
  EXPECT_EQ(400 - viewer.labelX, 132);
  BarLayout edit = LayoutBar(false);
  EXPECT_FALSE(edit.hasHide);
  EXPECT_FALSE(edit.hasClose);
  EXPECT_EQ(edit.slider, (Rect{72, 0, 268, 20}));
  EXPECT_EQ(400 - edit.labelX, 132);
}

// Only listed schemes pass, in either letter case, and the rest is refused by default. The scheme
// must match up to its end, so httpx fails, and something must follow it. A leading space or a
// line break inside the address is refused as well.
TEST(LinkAddress, OnlyWebAndMailAddressesOpen) {
  struct Case {
    const char16_t* address;
    bool open;
  } cases[] = {
      {u"http://example.com/", true},    {u"HTTPS://example.com/a?b", true}, {u"mailto:a@example.com", true},
      {u"http://", false},               {u"", false},                      {u"C:\\Windows\\notepad.exe", false},
      {u"file:///C:/x.exe", false},      {u"javascript:alert(1)", false},   {u"\\\\server\\share\\x.exe", false},
      {u" http://example.com", false},   {u"http://a\nb", false},           {u"calc", false},
      {u"ms-settings:", false},          {u"httpx://example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(bookview::IsOpenableAddress(c.address), c.open);
}
