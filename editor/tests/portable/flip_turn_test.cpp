/*
 * Runs the page-turn queue and its helpers without drawing anything. Start fills a TurnQueue with
 * entries in turning order, StepAll moves them on, and PopFinished takes landed pages off the
 * head, making each one the new base. Reverse and QueueOneMore change a running turn and the
 * caller's book position together, so both have to be passed the position that belongs to the
 * queue. Tests set frames, dragState and single progress values directly to reach a state without
 * timing.
 */
#include "editor/viewers/portable/flip_turn.h"

#include <gtest/gtest.h>

#include <vector>

using namespace flipturn;
using bookview::kBackCover;
using bookview::kFrontCover;

namespace {

BookPosition Front(int n) { return {n, true, false, 0, false}; }
BookPosition Back(int n) { return {n, false, true, n - 1, false}; }
BookPosition At(int n, int cur) { return {n, false, false, cur, false}; }

// Gives the page ids in queue order, head first, so one comparison checks both the pages and the
// order they turn in.
std::vector<int> Ids(const TurnQueue& q) {
  std::vector<int> ids;
  for (const FlipEntry& e : q.Entries()) ids.push_back(e.pageId);
  return ids;
}

// The loop's passes with the frame count held: draw, take landed pages off,
// stop when none is left, step.
int Passes(int n, int frames) {
  TurnQueue q;
  q.Start(n, 1, 0, At(1000, n));
  // Set after Start so that every case runs with its own fixed count and the result does not
  // depend on how fast the machine is.
  q.frames = frames;
  for (int passes = 1;; ++passes) {
    FlipEntry landed;
    while (q.PopFinished(&landed)) {
    }
    if (q.Count() == 0) return passes;
    q.StepAll();
  }
}

}  // namespace

TEST(FlipTurn, PassCountsOfSingleAndMultiPageTurns) {
  struct Case {
    int pages, frames, passes;
  } cases[] = {{1, 8, 9},     {2, 8, 10},    {3, 8, 11},     {100, 8, 29},  {200, 8, 129},
               {1, 30, 32},   {2, 30, 35},   {10, 30, 50},   {100, 30, 89}, {1, 100, 102}};
  for (const Case& c : cases) EXPECT_EQ(Passes(c.pages, c.frames), c.passes) << c.pages << " pages, " << c.frames;
}

TEST(FlipTurn, FrameCountFollowsThePassTime) {
  struct Case {
    int duration;
    double elapsed;
    bool quick;
    int frames;
  } cases[] = {{700, 0, false, 100},  {700, -3, false, 100}, {700, 6.9, false, 100}, {700, 7, false, 100},
               {700, 10, false, 70},  {700, 23.3, false, 30}, {700, 90, false, 8},   {700, 5000, false, 8},
               {70, 10, true, 7},     {70, 30, true, 3},      {70, 0.5, true, 100}};
  // The count is the duration divided by the time of a pass, held within limits: 700 / 10 gives
  // 70, 700 / 90 is raised to 8, and 700 / 6.9 is cut to 100. Zero or negative times also give
  // 100. Quick turns may go below 8, as 70 / 10 gives 7.
  for (const Case& c : cases) EXPECT_EQ(AdaptFrames(c.duration, c.elapsed, c.quick), c.frames) << c.elapsed;
  EXPECT_EQ(DurationFor(2), 70);
  EXPECT_EQ(DurationFor(7), 70);
  EXPECT_EQ(DurationFor(4), 700);
  EXPECT_DOUBLE_EQ(MinPassMilliseconds(700), 7.0);
  // A zero frame count never divides by zero.
  EXPECT_DOUBLE_EQ(StepProgress(0.5, 0), 1.0);
}

TEST(FlipTurn, StartProgressAndRenderedPages) {
  struct Case {
    int n;
    std::vector<double> progress;
  } cases[] = {{1, {0.049}}, {3, {0, -0.05, -0.051}}, {6, {0, -0.05, -0.10, -0.15, -0.151, -0.152}}};
  // Later pages start below 0 and so wait their turn. The wide gaps of 0.05 come first and the
  // rest follow 0.001 apart: six pages have three wide gaps, three pages only one.
  for (const Case& c : cases) {
    std::vector<double> got = StartProgress(c.n);
    ASSERT_EQ(got.size(), c.progress.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.progress[i], 1e-12) << c.n << " " << i;
  }
  std::vector<bool> rendered;
  for (int i = 0; i < 8; ++i) rendered.push_back(RendersImage(i, 8));
  // In a long turn just the first four pages and the last one get a picture.
  EXPECT_EQ(rendered, (std::vector<bool>{true, true, true, true, false, false, false, true}));
}

TEST(FlipTurn, PageIdsOfTurnsIncludingCovers) {
  struct Case {
    const char* what;
    BookPosition after;
    int n, direction;
    std::vector<int> ids;
  } cases[] = {
      {"forward 2 -> 5", At(10, 5), 3, 1, {3, 4, 5}},
      {"backward 5 -> 2", At(10, 2), 3, -1, {4, 3, 2}},
      {"5 -> back cover", Back(10), 5, 1, {6, 7, 8, 9, kBackCover}},
      {"5 -> front cover", Front(10), 6, -1, {4, 3, 2, 1, 0, kFrontCover}},
      {"last spread -> back cover", Back(10), 1, 1, {kBackCover}},
      {"spread 0 -> front cover", Front(10), 1, -1, {kFrontCover}},
      {"front cover -> spread 0", At(10, 0), 1, 1, {0}},
  };
  // The ids are counted back from the position after the turn, which is why no start is given. A
  // cover takes up one of the n pages, as in 5 to back cover: four spreads and the cover.
  for (const Case& c : cases) EXPECT_EQ(TurnPageIds(c.after, c.n, c.direction), c.ids) << c.what;
}

TEST(FlipTurn, ReverseLeadsBackToTheSpreadThePagesReveal) {
  struct Case {
    const char* what;
    int n, direction, from;
    BookPosition after;
    int landed;  // pages that landed before the reverse
    BookPosition back;
    std::vector<int> ids;
    int baseId;
  } cases[] = {
      {"2 -> 5", 3, 1, 2, At(10, 5), 0, At(10, 2), {4, 3, 2}, 5},
      {"5 -> 2", 3, -1, 5, At(10, 2), 0, At(10, 5), {3, 4, 5}, 2},
      {"5 -> back cover", 5, 1, 5, Back(10), 0, At(10, 5), {9, 8, 7, 6, 5}, kBackCover},
      {"5 -> back cover, two landed", 5, 1, 5, Back(10), 2, At(10, 7), {9, 8, 7}, kBackCover},
      {"5 -> front cover", 6, -1, 5, Front(10), 0, At(10, 5), {0, 1, 2, 3, 4, 5}, kFrontCover},
      {"0 -> front cover", 1, -1, 0, Front(10), 0, At(10, 0), {0}, kFrontCover},
  };
  for (const Case& c : cases) {
    TurnQueue q;
    q.Start(c.n, c.direction, c.from, c.after);
    // Pages land from the head on, so marking the first entries as done lets the loop below remove
    // them and move the base along.
    for (int i = 0; i < c.landed; ++i) q.Entries()[i].progress = 1.0;
    FlipEntry landed;
    while (q.PopFinished(&landed)) {
    }
    BookPosition p = c.after;
    CImg* base = nullptr;
    q.Reverse(p, base);
    // The way back ends at the current base, not at the turn's start. After spreads 6 and 7 have
    // landed on the way to the back cover, reversing leads to 7, and the base becomes the back
    // cover.
    EXPECT_EQ(p, c.back) << c.what;
    EXPECT_EQ(q.direction, -c.direction) << c.what;
    EXPECT_EQ(Ids(q), c.ids) << c.what;
    EXPECT_EQ(q.basePageId, c.baseId) << c.what;
  }
  // The progress turns about: pages not yet moving land at once.
  TurnQueue q;
  q.Start(3, 1, 2, At(10, 5));
  BookPosition p = At(10, 5);
  CImg* base = nullptr;
  q.Reverse(p, base);
  ASSERT_EQ(q.Count(), 3);
  // Each progress p becomes 1 - p and the order is turned round, so the last page, which stood at
  // -0.051, is now the head at 1.051. Values of 1 or more come off at the next removal.
  EXPECT_NEAR(q.Entries()[0].progress, 1.051, 1e-12);
  EXPECT_NEAR(q.Entries()[1].progress, 1.05, 1e-12);
  EXPECT_NEAR(q.Entries()[2].progress, 1.0, 1e-12);
}

TEST(FlipTurn, QueueOneMorePage) {
  TurnQueue q;
  q.Start(1, 1, 2, At(10, 3));
  q.frames = 10;
  BookPosition p = At(10, 3);
  // The second argument is a random number that varies the start: 0 gives -4 and 32767 gives +4,
  // in hundredths around 0.10. The position moves on by one spread with every page that is queued.
  ASSERT_TRUE(q.QueueOneMore(p, 0));
  EXPECT_EQ(p, At(10, 4));
  EXPECT_EQ(Ids(q), (std::vector<int>{3, 4}));
  EXPECT_NEAR(q.Entries()[1].progress, 0.06, 1e-12) << "r = -4";
  ASSERT_TRUE(q.QueueOneMore(p, 32767));
  EXPECT_NEAR(q.Entries()[2].progress, 0.14, 1e-12) << "r = +4";
  // Blocked at the back cover.
  TurnQueue atEnd;
  atEnd.Start(1, 1, 9, Back(10));
  BookPosition end = Back(10);
  // A refused page must leave the position alone, or the book would no longer match the queue.
  EXPECT_FALSE(atEnd.QueueOneMore(end, 100));
  EXPECT_EQ(end, Back(10));
  // Spread 9 -> back cover, then the back cover's id once more: no page.
  TurnQueue last;
  last.Start(1, 1, 8, At(10, 9));
  BookPosition nine = At(10, 9);
  EXPECT_TRUE(last.QueueOneMore(nine, 100));
  EXPECT_EQ(Ids(last), (std::vector<int>{9, kBackCover}));
  // Backward from spread 0 goes to the front cover.
  TurnQueue back;
  back.Start(1, -1, 1, At(10, 0));
  BookPosition zero = At(10, 0);
  EXPECT_TRUE(back.QueueOneMore(zero, 100));
  EXPECT_EQ(zero, Front(10));
  EXPECT_FALSE(back.QueueOneMore(zero, 100));
}

TEST(FlipTurn, HeadRemovalAfterADragOnly) {
  TurnQueue q;
  q.Start(3, 1, 2, At(10, 5));
  FlipEntry removed;
  EXPECT_FALSE(q.PopFinished(&removed)) << "a page at 0 has not started yet";
  // The same head at progress 0 is now removable. dragState goes from -1 to 1 with the removal and
  // drops to 0 at the next call that removes nothing, so the exception ends by itself.
  q.dragState = -1;
  EXPECT_TRUE(q.PopFinished(&removed)) << "after a drag it has gone back";
  EXPECT_EQ(removed.pageId, 3);
  EXPECT_EQ(q.basePageId, 3);
  EXPECT_EQ(q.dragState, 1);
  q.Entries()[0].progress = 0.3;
  EXPECT_FALSE(q.PopFinished(&removed));
  EXPECT_EQ(q.dragState, 0);
}

TEST(FlipTurn, DragPlacementBunchesThePages) {
  TurnQueue q;
  q.Start(6, 1, 0, At(10, 6));
  q.PlaceForDrag(0.3);
  std::vector<double> want = {0.3, 0.25, 0.2, 0.15, 0.149, 0.148};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(q.Entries()[i].progress, want[i], 1e-12) << i;
  q.PlaceForDrag(0.5);
  // At exactly 0.5 a curled page has no columns to draw, so the page is nudged just past it.
  EXPECT_DOUBLE_EQ(q.Entries()[0].progress, 0.5001) << "never upright";
  q.PlaceForDrag(-1);
  EXPECT_DOUBLE_EQ(q.Entries()[0].progress, 0.0);
  EXPECT_DOUBLE_EQ(q.Entries()[3].progress, 0.0);
  q.PlaceForDrag(2);
  // The limit applies after a page's own offset: 2 - 0.152 is 1.848, held at 1. Limiting the
  // argument first would leave this page at 0.848.
  EXPECT_DOUBLE_EQ(q.Entries()[5].progress, 1.0);
}

TEST(FlipTurn, InputDuringTheTurn) {
  struct KeyCase {
    uint32_t key;
    bool rtl;
    int result;
  } keys[] = {{0x28, false, 1}, {0x22, false, 1}, {0x26, false, -1}, {0x21, false, -1}, {0x27, false, 1},
              {0x27, true, -1}, {0x25, false, -1}, {0x25, true, 1},  {0x10, false, kInputStop},
              {'A', false, kInputStop}};
  // The codes are Windows virtual keys. Down and Page Down turn forward, Up and Page Up back, and
  // the left and right arrows swap for right-to-left books. Other keys, such as Shift or A, stop
  // the turn.
  for (const KeyCase& c : keys) EXPECT_EQ(KeyInput(c.key, c.rtl), c.result) << c.key;
  struct ClickCase {
    bool hit;
    int spread;
    BookPosition at;
    int result;
  } clicks[] = {{false, 3, At(10, 5), kInputNone}, {true, 6, At(10, 5), 1},          {true, 4, At(10, 5), -1},
                {true, kBackCover, At(10, 5), 1}, {true, kFrontCover, At(10, 5), -1}, {true, kFrontCover, Back(10), kInputStop},
                {true, 0, Front(10), 1}};
  // The clicked spread is compared with the current position, covers counting as the two ends.
  // Clicking the front cover from the back cover is the exception and stops the turn.
  for (const ClickCase& c : clicks) EXPECT_EQ(ClickInput(c.hit, c.spread, c.at), c.result) << c.spread;
  // The wheel: notches within 10 ms count once; after a turn the sum stays one
  // short of a notch so every further notch turns again.
  bookview::WheelFilter wheel;
  EXPECT_EQ(wheel.FeedDuringTurn(1000, -120), 1);
  EXPECT_EQ(wheel.FeedDuringTurn(1005, -120), 0);
  // The sum was left at -119, so a single unit completes the notch of -120.
  EXPECT_EQ(wheel.FeedDuringTurn(1010, -1), 1);
  EXPECT_EQ(wheel.FeedDuringTurn(1020, 120), 0);
  EXPECT_EQ(wheel.FeedDuringTurn(1030, 118), 0);
  // From -119 the sum went to 1 and then 119, so this last unit makes 120 and turns back. Changing
  // direction therefore takes almost two notches.
  EXPECT_EQ(wheel.FeedDuringTurn(1040, 1), -1);
  EXPECT_EQ(wheel.FeedDuringTurn(1050, 120), -1);
}
