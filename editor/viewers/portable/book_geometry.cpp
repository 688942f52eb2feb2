/*
 * Computes where an open book's spread, page stacks and navigation bar lie in pixels, and which
 * spread a click, key, wheel step or slider move leads to. SpreadRect is the base of the drawing
 * half: the visible part, the stacks and the hit test all start from it. The input functions yield
 * a target, a spread index or a cover constant, and PlanTurn converts such a target into a turn
 * and the position after it. Stack counts come from ComputeStackCounts and have to belong to the
 * same position as the call they are passed to. Only the wheel filter keeps state between calls.
 */
#include "editor/viewers/portable/book_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/portable/image_fit.h"

namespace bookview {

namespace {
// Halves go up for values from zero on. The cast truncates towards zero, so this is no floor for
// negative values.
int Round(double v) { return int(0.5 + v); }
}  // namespace

// A cover stands for the spread beside it, so geometry and arithmetic can use one index. With no
// spreads, a back cover gives -1.
int BookPosition::Shown() const {
  if (frontCover) return 0;
  if (backCover) return spreads - 1;
  return current;
}

bool CanDraw(const Layout& l) {
  return l.spreads > 0 && l.pageWidth > 0 && l.pageHeight > 0 && SpreadHeight(l) > 0 && l.clientWidth > 0;
}

// The 20 pixels kept free below the spread are where the stepped stacks go; a client height of 20
// or less leaves nothing to draw.
int SpreadHeight(const Layout& l) { return std::max(0, l.clientHeight - 20); }

// Two pages side by side at the scale set by the height: pages of 300 x 400 in a client height of
// 620 give 600 / 400 * 2 * 300 = 900.
int SpreadWidth(const Layout& l) {
  if (l.pageHeight <= 0 || l.pageWidth <= 0) return 0;
  return Round(double(SpreadHeight(l)) / l.pageHeight * 2.0 * l.pageWidth);
}

Rect SpreadRect(const Layout& l, int spread) {
  if (!CanDraw(l)) return {};
  int n = l.spreads;
  int index = spread == kFrontCover ? 0 : spread == kBackCover ? n - 1 : std::clamp(spread, 0, n - 1);
  // The spread drifts right as the left stack grows. With right-to-left binding the later spreads
  // lie left, so the index is mirrored.
  if (l.rightToLeft) index = n - index - 1;
  int width = SpreadWidth(l);
  // Client width 1000, spread width 900, edge 40 and 10 spreads: index 0 starts at 30, index 5 at
  // 30 + 20 = 50.
  int left = Round((l.clientWidth - width - l.edge) / 2.0 + double(l.edge) * index / n);
  return {left, 0, left + width, SpreadHeight(l)};
}

// Stack thickness in proportion to its spreads: with an edge of 40 for 10 spreads, 3 spreads are
// 12 pixels wide. SpreadsInDistance is the inverse, up to rounding.
int EdgeWidthOf(const Layout& l, int n) {
  if (l.spreads <= 0 || n <= 0 || l.edge <= 0) return 0;
  return Round(double(l.edge) * n / l.spreads);
}

int SpreadsInDistance(const Layout& l, int pixels) {
  if (l.edge <= 0 || pixels <= 0) return 0;
  return Round(double(l.spreads) * pixels / l.edge);
}

Rect VisibleRect(const Layout& l, const BookPosition& p) {
  Rect r = SpreadRect(l, p.Shown());
  int centre = (r.left + r.right) / 2;
  // Front cover: the right half (left-to-right binding); back cover the left.
  bool rightHalf = p.frontCover != p.rightToLeft;
  if (p.CoverShows()) {
    // A back cover with right-to-left binding also takes the right half, as both flags then differ
    // from the usual case.
    if (rightHalf)
      r.left = centre;
    else
      r.right = centre;
  }
  return r;
}

// The result has ok unset when the pages or the space left after the margins are empty. The window
// adds 40 to the width for the stacks at the sides and the 20 to the height that SpreadHeight
// takes off again.
Fit FitBookWindow(int parentWidth, int parentHeight, int pageWidth, int pageHeight, bool viewerMode, bool slideshow,
                  bool editMode) {
  Fit fit;
  if (pageWidth <= 0 || pageHeight <= 0) return fit;
  int availableHeight = slideshow ? parentHeight - 80 : parentHeight - 20 - (editMode ? 14 : 0);
  int availableWidth = parentWidth - 40;
  if (availableHeight <= 0 || availableWidth <= 0) return fit;
  PixelSize size = FitSize({2 * pageWidth, pageHeight}, availableWidth, availableHeight, viewerMode && !slideshow);
  int x = (parentWidth - size.cx - 40) / 2;
  int y = viewerMode ? (parentHeight - size.cy - 20) / 2 : 0;
  fit.ok = true;
  fit.window = {x, y, x + size.cx + 40, y + size.cy + 20};
  // Relative to the two-page width: a fitted width of 900 for pages of 300 is a zoom of 1.5.
  fit.zoom = double(size.cx) / (2.0 * pageWidth);
  return fit;
}

StackCounts ComputeStackCounts(const BookPosition& p, bool hasAnimation, int turnState, int carried, bool forward) {
  int n = p.spreads;
  int cur = p.Shown();
  StackCounts c;
  // Left means earlier spreads and right later ones, whatever the binding; StackPieces does the
  // swap for the screen. At spread 3 of 10 the counts are 3 and 6.
  c.left = p.frontCover ? 0 : p.backCover ? n - 1 : cur;
  c.right = p.frontCover ? n - 1 : p.backCover ? 0 : n - cur - 1;
  if (!hasAnimation || turnState == kTurnIdle) return c;
  c.inFlight = carried;
  // The position is taken as already moved to the target, so the carried spreads come off the
  // stack they will land on. Going from 3 to 5 carries 2, and the left stack stays at 5 - 2 = 3
  // until they land.
  if (turnState == kTurnRunning) {
    if (forward)
      c.left = cur - carried;
    else
      c.right = p.frontCover ? n - carried - 1 : p.backCover ? -carried : n - cur - carried - 1;
  }
  return c;
}

std::vector<StackPiece> StackPieces(const Layout& l, const BookPosition& p, const StackCounts& counts, int shadow) {
  std::vector<StackPiece> shadows, pages;
  if (!CanDraw(l)) return {};
  Rect spread = SpreadRect(l, p.Shown());
  int half = (spread.right - spread.left) / 2;
  int n = l.spreads;
  // Earlier spreads lie left with left-to-right binding.
  int leftCount = l.rightToLeft ? (p.backCover ? -1 : counts.right) : (p.frontCover ? -1 : counts.left);
  int rightCount = l.rightToLeft ? (p.frontCover ? -1 : counts.left) : (p.backCover ? -1 : counts.right);
  for (int side = 0; side < 2; ++side) {
    bool left = side == 0;
    int count = left ? leftCount : rightCount;
    // -1 marks the side beyond a cover, which has no stack at all; a count of 0 is dropped by the
    // width test below.
    if (count < 0) continue;
    int w = EdgeWidthOf(l, count);
    if (w <= 0) continue;
    // Taking the larger of the two keeps k from going negative when the stack has more columns
    // than the book has spreads. On both sides k rises from left to right and ends at f - 1.
    int f = std::max(n, w);
    // x of column i, counted outward from the spread edge.
    auto columnX = [&](int i) { return left ? spread.left - 1 - i : spread.right + i; };
    for (int i = 0; i < w; ++i) {
      int k = left ? f - i - 1 : f - w + i;
      int x = columnX(i);
      int y = spread.bottom + i / 2;
      pages.push_back({{x, spread.top + i / 2 + 1, x + 1, spread.bottom + i / 2 + 1}, false, k});
      // Two neighbouring columns share the same i / 2, hence the same bottom row, so one row for
      // each pair is enough.
      if (i % 2 == 0) {
        Rect row = left ? Rect{x, y, x + half, y + 1} : Rect{x + 1 - half, y, x + 1, y + 1};
        pages.push_back({row, false, k});
      }
      // The shadow at the spine end of the row, one pixel further out per column.
      Rect block = left ? Rect{x + half - shadow, y, x + half, y + shadow / 2}
                        : Rect{x + 1 - half, y, x + 1 - half + shadow, y + shadow / 2};
      shadows.push_back({block, true, 0});
    }
    // Beyond the stack, one shadow runs along its outermost column and another under its lowest
    // row, from there to the spine.
    int outer = columnX(w - 1);
    int top = spread.top + w / 2 + 1, bottom = spread.bottom + w / 2 + 1;
    int spine = (spread.left + spread.right) / 2;
    if (left) {
      shadows.push_back({{outer - shadow, top, outer, bottom}, true, 0});
      shadows.push_back({{outer - shadow, bottom - 1, spine, bottom - 1 + shadow / 2}, true, 0});
    } else {
      shadows.push_back({{outer + 1, top, outer + 1 + shadow, bottom}, true, 0});
      shadows.push_back({{spine, bottom - 1, outer + 1 + shadow, bottom - 1 + shadow / 2}, true, 0});
    }
  }
  // Shadows come first so that pages drawn in list order cover them.
  shadows.insert(shadows.end(), pages.begin(), pages.end());
  return shadows;
}

ClickTarget SpreadAtPoint(const Layout& l, const BookPosition& p, const StackCounts& counts, Point pt,
                          bool overNavigationBar) {
  ClickTarget t;
  if (!CanDraw(l) || overNavigationBar) return t;
  Rect spread = SpreadRect(l, p.Shown());
  if (pt.y >= spread.bottom) return t;
  int centre = (spread.left + spread.right) / 2;
  // Taken from the real point, before the mirroring below, so it tells the side on the screen and
  // not the reading direction.
  t.leftOfCentre = pt.x < centre;
  // Right-to-left binding is the mirror image about the spread's centre.
  int x = l.rightToLeft ? spread.left + spread.right - 1 - pt.x : pt.x;
  int n = l.spreads;
  int shown = p.Shown();
  if (x < centre) {
    if (p.frontCover) return t;
    t.earlierPage = true;
    int target;
    if (x < spread.left) {
      int distance = spread.left - x;
      // Past the stack's outer edge means the cover. Otherwise, at spread 5 of 10 with an edge of
      // 40, a click 8 pixels out skips 2 more spreads: 5 - 1 - 2 = 2.
      target = distance > EdgeWidthOf(l, counts.left) ? kFrontCover
                                                      : shown - 1 - SpreadsInDistance(l, distance);
    } else {
      target = p.backCover ? n - 1 : shown - 1;
    }
    t.target = target < 0 ? kFrontCover : target;
  } else {
    if (p.backCover) return t;
    int target;
    if (x >= spread.right) {
      // The right edge is exclusive, so the added 1 makes the first pixel outside count as
      // distance 1, as on the left.
      int distance = x - spread.right + 1;
      target = distance > EdgeWidthOf(l, counts.right) ? kBackCover
                                                       : shown + 1 + SpreadsInDistance(l, distance);
    } else {
      target = p.frontCover ? 0 : shown + 1;
    }
    t.target = target >= n || target == kBackCover ? kBackCover : target;
  }
  t.hit = true;
  return t;
}

// Spread s holds pages 2s + 1 and 2s + 2. Target 4 gives 9 when going back and 10 when going on; 0
// means no page number, as for covers and misses.
int TooltipPage(const ClickTarget& t) {
  if (!t.hit || t.target < 0) return 0;
  return t.earlierPage ? 2 * t.target + 1 : 2 * t.target + 2;
}

// When there is nothing to turn, plan.turn stays unset; callers can pass a target equal to the
// present place.
TurnPlan PlanTurn(const BookPosition& p, int target) {
  TurnPlan plan;
  int n = p.spreads;
  if (n <= 0) return plan;
  int from = p.Shown();
  plan.after = p;
  if (target == kFrontCover) {
    if (p.frontCover) return plan;
    // All spreads up to and including the present one go over: from spread 3 that is 4, and to the
    // back cover of 10 spreads it is 7.
    plan.carry = from + 1;
    plan.after.frontCover = true;
    plan.after.backCover = false;
    plan.after.current = 0;
    plan.forward = false;
  } else if (target == kBackCover) {
    if (p.backCover) return plan;
    plan.carry = std::max(1, n - from);
    plan.after.backCover = true;
    plan.after.frontCover = false;
    plan.after.current = n - 1;
    plan.forward = true;
  } else {
    if (target >= n || target < 0) return plan;
    plan.carry = std::max(1, std::abs(target - from));
    // Opening a cover onto the spread beside it leaves the index unchanged, so the direction comes
    // from the cover, and the carry was raised from 0 to 1 above.
    if (target == from) {
      if (p.frontCover)
        plan.forward = true;
      else if (p.backCover)
        plan.forward = false;
      else
        return plan;
    } else {
      plan.forward = target > from;
    }
    plan.after.frontCover = false;
    plan.after.backCover = false;
    plan.after.current = std::clamp(target, 0, n - 1);
  }
  plan.turn = true;
  return plan;
}

// Left and right follow the screen, page up and down the reading order. The result may be the
// cover already on show, which PlanTurn answers with no turn.
int KeyTarget(const BookPosition& p, NavKey key) {
  int b = p.Shown();
  switch (key) {
    case NavKey::kHome: return kFrontCover;
    case NavKey::kEnd: return kBackCover;
    case NavKey::kPageUp: --b; break;
    case NavKey::kPageDown: ++b; break;
    case NavKey::kLeft: b += p.rightToLeft ? 1 : -1; break;
    case NavKey::kRight: b += p.rightToLeft ? -1 : 1; break;
  }
  // A cover stays only when the move points further out; any other move
  // opens the book at the spread beside the cover.
  if (p.frontCover) return b < 0 ? kFrontCover : p.Shown();
  if (p.backCover) return b >= p.spreads ? kBackCover : p.Shown();
  if (b < 0) return kFrontCover;
  if (b >= p.spreads) return kBackCover;
  return b;
}

std::optional<int> WheelTarget(const BookPosition& p, bool up) {
  if (p.spreads <= 0) return std::nullopt;
  int shown = p.Shown();
  if (up) {
    if (p.frontCover) return std::nullopt;
    if (p.backCover) return p.spreads - 1;
    return shown - 1 < 0 ? kFrontCover : shown - 1;
  }
  if (p.backCover) return std::nullopt;
  if (p.frontCover) return 0;
  return shown + 1 >= p.spreads ? kBackCover : shown + 1;
}

int WheelFilter::Feed(uint32_t tick, int delta) {
  // Messages within 9 ticks of the last accepted one are dropped without moving lastTick_. The
  // unsigned difference stays right when the tick counter wraps.
  if (any_ && tick - lastTick_ <= 9) return 0;
  any_ = true;
  lastTick_ = tick;
  sum_ += delta;
  // 120 is one wheel notch. The remainder is kept with its sign: three deltas of 50 give one step
  // and leave 30.
  int steps = sum_ / 120;
  sum_ -= steps * 120;
  return steps;
}

// Shares the sum and tick with Feed, but gives at most one step a message, with the opposite sign:
// a turn of the wheel up returns -1.
int WheelFilter::FeedDuringTurn(uint32_t tick, int delta) {
  if (any_ && tick - lastTick_ <= 9) return 0;
  any_ = true;
  lastTick_ = tick;
  sum_ += delta;
  if (sum_ >= 120) {
    // Left one short of a notch, so the slightest further movement the same way counts again,
    // while a reversal must first undo it.
    sum_ = 119;
    return -1;
  }
  if (sum_ <= -120) {
    sum_ = -119;
    return 1;
  }
  return 0;
}

// Positions run from 0 to n + 1 with the covers at the ends. Spread 3 of 10 is at 4, or at 7 with
// right-to-left binding.
int SliderPosition(const BookPosition& p) {
  int n = p.spreads;
  int pos = p.frontCover ? 0 : p.backCover ? n + 1 : p.current + 1;
  return p.rightToLeft ? n + 1 - pos : pos;
}

// The inverse of SliderPosition; out-of-range slider values end at a cover.
BookPosition SliderJump(const BookPosition& p, int sliderPos) {
  BookPosition after = p;
  int n = p.spreads;
  if (n <= 0) return after;
  int pos = std::clamp(p.rightToLeft ? n + 1 - sliderPos : sliderPos, 0, n + 1);
  after.frontCover = pos == 0;
  after.backCover = pos == n + 1;
  after.current = after.frontCover ? 0 : after.backCover ? n - 1 : std::clamp(pos - 1, 0, n - 1);
  return after;
}

bool AtLeftEnd(const BookPosition& p) { return SliderPosition(p) <= 0; }
bool AtRightEnd(const BookPosition& p) { return SliderPosition(p) >= p.spreads + 1; }

// Next and previous mean right and left on the screen, so the end tests use the slider position,
// which is already mirrored.
std::optional<int> StepTarget(const BookPosition& p, bool next) {
  int n = p.spreads;
  if (n <= 0 || (next ? AtRightEnd(p) : AtLeftEnd(p))) return std::nullopt;
  int s = p.Shown();
  // Towards the later spreads: next with left-to-right binding, previous
  // with right-to-left.
  bool later = next != p.rightToLeft;
  // From a cover, the step opens the spread beside it. Stepping off spread 0 or n - 1 gives -1 or
  // n, which become covers below.
  int target = later ? (p.frontCover ? 0 : s + 1) : (p.backCover ? n - 1 : s - 1);
  if (target <= -1) return kFrontCover;
  if (target >= n) return kBackCover;
  return target;
}

int EndTarget(const BookPosition& p, bool last) {
  bool back = last != p.rightToLeft;
  return back ? kBackCover : kFrontCover;
}

BarLayout LayoutBar(bool viewerMode) {
  BarLayout b;
  int x = 0;
  if (viewerMode) {
    b.hasHide = true;
    b.hide = {0, 0, 8, 8};
    x = 8;
  }
  Rect* buttons[] = {&b.first, &b.previous, &b.next, &b.last};
  for (Rect* r : buttons) {
    *r = {x, 0, x + 18, 18};
    x += 18;
  }
  if (viewerMode) {
    b.hasClose = true;
    b.close = {x, 0, x + 18, 18};
    x += 18;
  }
  // The widths differ so that the label starts at 268 in both modes: 98 + 170 with the hide and
  // close buttons, 72 + 196 without.
  int width = viewerMode ? 170 : 196;
  b.slider = {x, 0, x + width, 20};
  b.labelX = x + width;
  return b;
}

// The inner max keeps the upper bound from falling below 0, which std::clamp requires; an empty
// book gives 0.
int StepSpread(int spread, int delta, int count) { return std::clamp(spread + delta, 0, std::max(count - 1, 0)); }

}  // namespace bookview
