// Geometry and navigation of the open book in the book window: where the
// spread and the page stacks lie, which spread a click, key, wheel step or
// navigation-bar action turns to, and how a turn changes the covers and the
// current spread. Free of windows.h so the rules are table-tested on the host.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/portable/geometry.h"

namespace bookview {

using geometry::Point;
using geometry::Rect;

// GoToSpread targets besides spread indices.
constexpr int kFrontCover = -2;
constexpr int kBackCover = -1;

// Which cover or spread shows and how the book is bound.
struct BookPosition {
  int spreads = 0;  // N
  bool frontCover = true;
  bool backCover = false;
  int current = 0;
  bool rightToLeft = false;

  // 0 on the front cover, N-1 on the back cover, else the current spread.
  int Shown() const;
  bool CoverShows() const { return frontCover || backCover; }
  bool operator==(const BookPosition&) const = default;
};

// The sizes the spread geometry works from.
struct Layout {
  int clientWidth = 0;   // book window client
  int clientHeight = 0;
  int pageWidth = 0;     // profile page size
  int pageHeight = 0;
  int edge = 0;          // full edge width D of all spreads together
  int spreads = 0;
  bool rightToLeft = false;
};

// Nothing is drawn or hit-tested unless this holds: no spread, no page size or
// no room would otherwise divide by zero.
bool CanDraw(const Layout& layout);
int SpreadHeight(const Layout& layout);  // client height - 20, never negative
int SpreadWidth(const Layout& layout);
// Screen rectangle of spread `spread` (-2 counts as 0, -1 as N-1; mirrored for
// right-to-left binding): it slides right by D/N per spread turned.
Rect SpreadRect(const Layout& layout, int spread);
// Edge width of n spreads, and the number of spreads in p pixels of edge.
int EdgeWidthOf(const Layout& layout, int n);
int SpreadsInDistance(const Layout& layout, int pixels);
// The shown spread's rectangle narrowed to the half a cover takes: with
// left-to-right binding the front cover is the right half and the back cover
// the left half; mirrored for right-to-left.
Rect VisibleRect(const Layout& layout, const BookPosition& position);

// Window rectangle of the book window in its parent and the zoom factor.
struct Fit {
  bool ok = false;  // false: no room (nothing moves)
  Rect window;
  double zoom = 1.0;
};
Fit FitBookWindow(int parentWidth, int parentHeight, int pageWidth, int pageHeight, bool viewerMode, bool slideshow,
                  bool editMode);

// Turn states of the book window.
constexpr int kTurnIdle = 0, kTurnRunning = 1, kTurnFinished = 2;

struct StackCounts {
  int left = 0;   // spreads in the stack of earlier spreads
  int right = 0;  // spreads in the stack of later spreads
  int inFlight = 0;
  bool operator==(const StackCounts&) const = default;
};
// `carried` and `forward` describe the running turn (ignored when idle or
// without an animation).
StackCounts ComputeStackCounts(const BookPosition& position, bool hasAnimation, int turnState, int carried,
                               bool forward);

// One rectangle of the drawn stacks: a page edge of spread `spread` (its page
// colour) or a shadow. The region and the drawing use the same pieces.
struct StackPiece {
  Rect rect;
  bool shadow = false;
  int spread = 0;
  bool operator==(const StackPiece&) const = default;
};
std::vector<StackPiece> StackPieces(const Layout& layout, const BookPosition& position, const StackCounts& counts,
                                    int shadow);

// What a click at a client point of the book window turns to.
struct ClickTarget {
  bool hit = false;
  int target = 0;            // -2 front cover, -1 back cover, else a spread
  bool leftOfCentre = false;  // on screen: picks the cursor
  bool earlierPage = false;  // on the side of the spread's earlier page
};
ClickTarget SpreadAtPoint(const Layout& layout, const BookPosition& position, const StackCounts& counts, Point p,
                          bool overNavigationBar);
// Tooltip page number of a click target: 0 for the covers and no target.
int TooltipPage(const ClickTarget& target);

// GoToSpread's decision: whether to turn, how many spreads the page carries,
// the direction and the position after the turn.
struct TurnPlan {
  bool turn = false;
  int carry = 0;
  bool forward = false;
  BookPosition after;
};
TurnPlan PlanTurn(const BookPosition& position, int target);

enum class NavKey { kPageUp, kPageDown, kEnd, kHome, kLeft, kRight };
// The GoToSpread target of a key; from a cover any move that does not stay on
// that cover opens the book at the adjacent spread.
int KeyTarget(const BookPosition& position, NavKey key);
// Target of one wheel step (up = towards the front cover); nothing when the
// step would leave the cover it starts on.
std::optional<int> WheelTarget(const BookPosition& position, bool up);

// The wheel filter: a message within 9 ms of the last accepted one is
// dropped; accepted deltas are summed and every full 120 is one step.
class WheelFilter {
 public:
  // The number of steps (+ up, - down) this message makes.
  int Feed(uint32_t tick, int delta);
  // During a page turn: one turn per notch, -1 towards the front (+delta),
  // +1 towards the back; after a turn the sum stays one short of a notch so
  // the next notch the same way turns again.
  int FeedDuringTurn(uint32_t tick, int delta);

 private:
  bool any_ = false;
  uint32_t lastTick_ = 0;
  int sum_ = 0;
};

// Navigation bar: slider position (0..N+1, mirrored for right-to-left).
int SliderPosition(const BookPosition& position);
BookPosition SliderJump(const BookPosition& position, int sliderPos);
bool AtLeftEnd(const BookPosition& position);
bool AtRightEnd(const BookPosition& position);
// GoToSpread target of the next/previous and first/last buttons; nothing when
// the end in that direction shows.
std::optional<int> StepTarget(const BookPosition& position, bool next);
int EndTarget(const BookPosition& position, bool last);

// A spread chooser's steppers (the print wizard's, the add-object
// dialogs'): a spread moved by `delta`, kept inside 0..count - 1.
int StepSpread(int spread, int delta, int count);

// Bar layout: child rectangles in bar coordinates.
struct BarLayout {
  bool hasHide = false;
  Rect hide;
  Rect first, previous, next, last;
  bool hasClose = false;
  Rect close;
  Rect slider;
  int labelX = 0;
};
BarLayout LayoutBar(bool viewerMode);

}  // namespace bookview
