/*
 * Checks which object on a spread lies under a point, along with the cursor and drag handle that
 * go with it. Objects are stored in spread units and points are given in pixels, so expected hits
 * depend on the scaling to a 1000 x 500 view. A fixture owns the objects and lends them to
 * HitTestObject for one query at a time. The cases cover edit and viewer mode, overlaps, mirrored
 * books, the page-turning strips and extreme records. The closing tests deal with two neighbours
 * of hit testing: showing an object on all spreads and dragging an attachment.
 */
#include "editor/viewers/portable/object_hit.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

using namespace bookview;
using geometry::Point;
using geometry::Rect;

namespace {

// A 1000 x 500 page viewer for a book of 500-pixel-high pages: one spread
// unit is a tenth of a pixel across and a twentieth down. The outer strips
// are 66 pixels wide.
struct Objects {
  std::vector<std::unique_ptr<_SPCA>> arts;
  std::vector<std::unique_ptr<_SPADD>> files;
  std::vector<std::unique_ptr<_SPLINK>> links;
  std::vector<std::unique_ptr<_SPSHAPE>> shapes;
  std::vector<FrameHitArea> frames;
  // The view holds pointers to this fixture's own vectors, so it must not outlive the fixture; Hit
  // builds a new one for each query.
  SpreadObjectsView View() const { return {&arts, &files, &links, &shapes}; }

  // Clip art is stored by its centre, not by a rectangle; its size on screen follows from the
  // category, 80 x 80 pixels for 30050 and 15 x 15 for 30058.
  void Art(int spread, int category, int cx, int cy) {
    auto a = std::make_unique<_SPCA>();
    *a = {spread, category, 0, cx, cy};
    arts.push_back(std::move(a));
  }
  void File(int spread, SpreadRect r) {
    auto f = std::make_unique<_SPADD>();
    f->spread = spread;
    f->rect = r;
    files.push_back(std::move(f));
  }
  void Link(int spread, SpreadRect r) {
    auto l = std::make_unique<_SPLINK>();
    l->spread = spread;
    l->rect = r;
    links.push_back(std::move(l));
  }
  void Shape(int kind, int spread, int width, SpreadRect box, int x1, int y1, int x2, int y2) {
    auto s = std::make_unique<_SPSHAPE>();
    s->kind = kind;
    s->spread = spread;
    s->lineWidth = width;
    s->box = box;
    s->x1 = x1, s->y1 = y1, s->x2 = x2, s->y2 = y2;
    shapes.push_back(std::move(s));
  }
};

// The defaults mean edit mode, a left-to-right book, spread 2 and no cover. Frames are passed
// beside the view because they are not among its stored objects.
ObjectHit Hit(const Objects& o, Point p, bool viewer = false, bool rtl = false, int shown = 2, bool cover = false) {
  ObjectHitQuery q;
  q.width = 1000;
  q.height = 500;
  q.coverShows = cover;
  q.viewerMode = viewer;
  q.rightToLeft = rtl;
  q.shownSpread = shown;
  q.pageHeight = 500;
  q.point = p;
  return HitTestObject(q, o.View(), o.frames);
}

// One object of each kind on spread 2.
Objects EveryKind() {
  Objects o;
  o.Art(2, 30050, 5000, 5000);                       // 80 x 80 at (460, 210)-(540, 290)
  o.File(2, {2000, 2000, 4000, 6000});               // (200, 100)-(400, 300)
  o.Link(2, {6000, 6000, 8000, 8000});               // (600, 300)-(800, 400)
  o.Shape(kShapeRectangle, 2, 2, {1000, 1000, 1500, 1500}, 0, 0, 0, 0);  // (100, 50)-(150, 75)
  o.Shape(kShapeArrow, 2, 2, {}, 5000, 8000, 7000, 8000);                // (500, 400)-(700, 400)
  // Frame areas are in pixels, unlike the objects above: first the text, then the photo, then
  // whether the photo can be opened. The second frame has false there, so only its text reacts.
  o.frames.push_back({{100, 420, 300, 470}, {420, 100, 480, 190}, true});
  o.frames.push_back({{700, 420, 900, 470}, {700, 100, 800, 190}, false});
  return o;
}

}  // namespace

TEST(ObjectHit, EachKindInEachMode) {
  Objects o = EveryKind();
  // Links react in both modes; clip art, attachments and shapes only in edit mode, frames only in
  // viewer mode. Handles reach past the rectangle: (203, 97) is 3 pixels above the attachment's
  // top at 100 and still takes its top left corner. The arrow at height 400 is hit at 401 but not
  // at 420.
  struct Case {
    Point p;
    bool viewer;
    int kind, index;
    ObjectCursor cursor;
    int handle;
  } cases[] = {
      {{500, 250}, false, kObjectClipArt, 0, ObjectCursor::kMove, 0},
      {{500, 250}, true, kObjectNone, -1, ObjectCursor::kArrow, 0},
      {{300, 200}, false, kObjectAttachment, 0, ObjectCursor::kHandle, geometry::kHandleInside},
      {{203, 97}, false, kObjectAttachment, 0, ObjectCursor::kHandle, geometry::kHandleTopLeft},
      {{398, 305}, false, kObjectAttachment, 0, ObjectCursor::kHandle, geometry::kHandleBottomRight},
      {{300, 200}, true, kObjectNone, -1, ObjectCursor::kArrow, 0},
      {{700, 350}, false, kObjectLink, 0, ObjectCursor::kHand, 0},
      {{700, 350}, true, kObjectLink, 0, ObjectCursor::kHand, 0},
      {{100, 60}, false, kObjectShape, 0, ObjectCursor::kMove, 0},
      {{125, 62}, false, kObjectNone, -1, ObjectCursor::kArrow, 0},  // inside the outline only
      {{100, 60}, true, kObjectNone, -1, ObjectCursor::kArrow, 0},
      {{600, 401}, false, kObjectShape, 1, ObjectCursor::kMove, 0},
      {{600, 420}, false, kObjectNone, -1, ObjectCursor::kArrow, 0},
      {{150, 440}, true, kObjectFrameText, 0, ObjectCursor::kHand, 0},
      {{450, 150}, true, kObjectFramePhoto, 0, ObjectCursor::kHand, 0},
      {{750, 150}, true, kObjectNone, -1, ObjectCursor::kArrow, 0},  // the photo file is missing
      {{750, 440}, true, kObjectFrameText, 1, ObjectCursor::kHand, 0},
      {{150, 440}, false, kObjectNone, -1, ObjectCursor::kArrow, 0},
  };
  for (const Case& c : cases) {
    ObjectHit hit = Hit(o, c.p, c.viewer);
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << (c.viewer ? " viewer" : " edit"));
    EXPECT_EQ(hit.kind, c.kind);
    EXPECT_EQ(hit.index, c.index);
    EXPECT_EQ(hit.cursor, c.cursor);
    // The handle has a meaning for attachments alone, so the 0 in the other rows is a filler and
    // is not compared.
    if (c.kind == kObjectAttachment) {
      EXPECT_EQ(hit.handle, c.handle);
    }
  }
  // Nothing is hit while a cover shows.
  EXPECT_EQ(Hit(o, {700, 350}, false, false, 2, true).kind, kObjectNone);
}

TEST(ObjectHit, SpreadsOverlapsAndBinding) {
  Objects o;
  o.Art(-3, 30050, 5000, 5000);    // every spread (home spread 3)
  o.Art(1, 30050, 2000, 5000);     // spread 1 only
  o.Link(2, {6000, 6000, 8000, 8000});
  o.Link(2, {7000, 7000, 9000, 9000});  // over the first: the later one wins
  o.Link(2, {0, 0, 2000, 1000});        // stored mirrored in a right-to-left book
  // Its left edge falls at pixel 700, inside both links, so a hit at (700, 380) shows that a shape
  // wins over a link.
  o.Shape(kShapeRectangle, -1, 4, {7000, 7000, 7500, 8000}, 0, 0, 0, 0);  // over the links
  // In a right-to-left book the stored rectangle is mirrored across the width. The third link
  // covers 0 to 200 pixels normally and 800 to 1000 mirrored, so (900, 25) hits it only there. The
  // first link moves from 600-800 to 200-400, which is why (380, 380) finds it while (650, 320)
  // finds nothing.
  struct Case {
    Point p;
    bool rtl;
    int shown;
    int kind, index;
  } cases[] = {
      {{500, 250}, false, 2, kObjectClipArt, 0}, {{500, 250}, false, 7, kObjectClipArt, 0},
      {{200, 250}, false, 2, kObjectNone, -1},   {{200, 250}, false, 1, kObjectClipArt, 1},
      {{650, 320}, false, 2, kObjectLink, 0},    {{780, 380}, false, 2, kObjectLink, 1},
      {{700, 380}, false, 2, kObjectShape, 0},   {{900, 25}, true, 2, kObjectLink, 2},
      {{100, 25}, false, 2, kObjectLink, 2},     {{900, 25}, false, 2, kObjectNone, -1},
      {{650, 320}, true, 2, kObjectNone, -1},    {{380, 380}, true, 2, kObjectLink, 0},
  };
  for (const Case& c : cases) {
    ObjectHit hit = Hit(o, c.p, false, c.rtl, c.shown);
    EXPECT_EQ(hit.kind, c.kind) << c.p.x << "," << c.p.y << " rtl " << c.rtl << " spread " << c.shown;
    EXPECT_EQ(hit.index, c.index) << c.p.x << "," << c.p.y;
  }
}

// The outer fifteenths of the spread turn pages unless the object lies
// wholly inside them.
TEST(ObjectHit, OuterStripsBelongToPageTurning) {
  Objects o;
  // This spans roughly 22 to 38 pixels, wholly within the 66-pixel strip, so it stays clickable.
  // The shape below runs from 0 to 100 and crosses the strip's edge, which leaves its part in the
  // strip to page turning.
  o.Art(2, 30058, 300, 5000);                                           // 15 x 15 around (30, 250)
  o.Shape(kShapeRectangle, 2, 2, {0, 1000, 1000, 2000}, 0, 0, 0, 0);  // (0, 50)-(100, 100)
  EXPECT_EQ(Hit(o, {30, 250}).kind, kObjectClipArt);
  EXPECT_EQ(Hit(o, {10, 50}).kind, kObjectNone);   // in the strip, the box reaches the middle
  EXPECT_EQ(Hit(o, {80, 50}).kind, kObjectShape);  // in the middle band
}

TEST(ObjectHit, HostileRecordsHitNothingOrStayInside) {
  Objects o;
  o.File(2, {4000, 4000, 2000, 2000});                     // inverted
  o.Link(2, {9000, 9000, 1000, 1000});                      // inverted
  // Scaling such a value to pixels multiplies it by the view's width, and INT_MIN times 1000 does
  // not fit in 32 bits.
  o.Link(2, {INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1});  // far outside
  o.Art(2, 99999, INT_MAX, INT_MIN);                        // unknown category, wild centre
  o.Shape(kShapeArrow, 2, INT_MAX, {}, 5000, 5000, 5001, 5000);  // huge line width
  o.Shape(77, 2, 2, {0, 0, 10000, 10000}, 0, 0, 0, 0);           // unknown kind
  // The grid tries 20 x 10 = 200 points. A miss is acceptable at any of them; what matters is that
  // no record other than the arrow answers.
  for (int x = 0; x < 1000; x += 50) {
    for (int y = 0; y < 500; y += 50) {
      ObjectHit hit = Hit(o, {x, y});
      if (hit.kind == kObjectNone) continue;
      // Only the arrow can be hit, and only near its line.
      EXPECT_EQ(hit.kind, kObjectShape) << x << "," << y;
      // The arrow is practically a dot at (500, 250). With its stored width taken at face value
      // the whole page would hit it, so the distance is held to a bound set by kMaxHitLineWidth.
      EXPECT_LE(std::abs(y - 250) + std::abs(x - 500), 2 * kMaxHitLineWidth + 2) << x << "," << y;
    }
  }
}

TEST(ObjectHit, ShowOnAllSpreadsToggleKeepsTheHomeSpread) {
  struct Case {
    // A negative number means every spread and keeps the home spread as its size, so 5 and -5
    // swap. Zero has no negative, hence its own constant, kEverySpreadFromZero.
    int32_t from, to;
  } cases[] = {{0, kEverySpreadFromZero}, {kEverySpreadFromZero, 0}, {5, -5}, {-5, 5}, {1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(ToggleEverySpread(c.from), c.to) << c.from;
  }
  EXPECT_FALSE(OnShownSpread(5, 3));
  EXPECT_TRUE(OnShownSpread(3, 3));
  EXPECT_TRUE(OnShownSpread(kEverySpreadFromZero, 3));
  EXPECT_TRUE(OnShownSpread(-5, 3));
}

// Dragged corners of an attached file stop 10 pixels short of the opposite
// corner; inside, the whole object moves within the page.
TEST(ObjectHit, AttachmentDragBoundsAndMoves) {
  // The page starts at (100, 100), so bounds that forgot its origin would show. For the top left
  // handle the bounds end at 500 - 10 = 490 and 400 - 10 = 390; for the bottom right they begin at
  // 310 and 210. A corner drag changes just the two sides that meet there: the top left moves to
  // 315 and 180 while 500 and 400 stay.
  Rect page{100, 100, 1100, 600}, object{300, 200, 500, 400};
  struct Case {
    int handle;
    Rect bounds;
    Rect moved;  // by (+15, -20)
  } cases[] = {
      {geometry::kHandleTopLeft, {100, 100, 490, 390}, {315, 180, 500, 400}},
      {geometry::kHandleTopRight, {310, 100, 1100, 390}, {300, 180, 515, 400}},
      {geometry::kHandleBottomLeft, {100, 210, 490, 600}, {315, 200, 500, 380}},
      {geometry::kHandleBottomRight, {310, 210, 1100, 600}, {300, 200, 515, 380}},
      {geometry::kHandleInside, {100, 100, 1100, 600}, {315, 180, 515, 380}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttachmentDragBounds(c.handle, object, page), c.bounds) << c.handle;
    EXPECT_EQ(AttachmentDragged(c.handle, object, 15, -20), c.moved) << c.handle;
  }
}
