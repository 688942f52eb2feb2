// The page turn without its windows: which pages a turn carries, how far each
// has come, how the queue grows, shrinks and turns about, how input during
// the turn is read and how the frame count follows the measured frame time.
// Free of windows.h so the rules are table-tested on the host.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "editor/viewers/portable/book_geometry.h"
#include "foundation/portable/bgr_pixels.h"

class CImg;  // carried along with its page, never looked into here

namespace flipturn {

using bookview::BookPosition;

constexpr double kQueueOffset = 0.05;  // progress gap between pages of a multi-page turn
constexpr int kDuration = 700;         // milliseconds one page takes
constexpr int kInitialFrames = 10;

// Editions 2 and 7 turn in a tenth of the time with fewer frames.
bool IsQuickEdition(int edition);
int DurationFor(int edition);

// One page of the queue. progress 0 lies on the side it leaves, 1 on the
// other side; below 0 it has not started moving.
struct FlipEntry {
  double progress = 0;
  CImg* image = nullptr;  // owned by the animation; null draws white
  int32_t pageId = 0;     // spread index, -2 front cover, -1 back cover
};

// What the kinds draw a frame from: the sizes of the spread (w x h), the
// lift band and the flip window (W x H = h + lift), the screen direction (+1:
// pages travel right to left) and the queued pages.
struct Sheet {
  double progress = 0;
  int pageId = 0;
  const BgrPixels* image = nullptr;  // top row first; null draws white
};
struct FrameGeometry {
  int w = 0, h = 0, lift = 0;
  int W = 0, H = 0;
  int screenDirection = 1;
  const BgrPixels* baseImage = nullptr;
  std::vector<Sheet> entries;
};

// The page id the position shows: -2, -1 or the current spread.
int PageIdOf(const BookPosition& position);
// Moves the book to position index p: below 0 the front cover, N or more the
// back cover, else spread p.
void SetPositionIndex(BookPosition& position, int p);

// Page ids of a turn of n pages whose destination `after` is already set:
// the spreads passed on the way, the destination last.
std::vector<int> TurnPageIds(const BookPosition& after, int n, int direction);
// Start progress of entry i of n: 0.049 for a single page; 0, -0.05, -0.10,
// -0.15 for the first four of several, then 0.001 apart.
std::vector<double> StartProgress(int n);
// Only the first four pages and the last are rendered; the pages between are
// blank and bunched together.
bool RendersImage(int i, int n);

// One pass: 0.5/frames at the ends of the turn, 1.5/frames in the middle.
double StepProgress(double progress, int frames);
// Frame count for the next pass from the last pass's time in milliseconds.
int AdaptFrames(int duration, double elapsedMilliseconds, bool quick);
// The shortest pass worth making: faster passes would hit the 100-frame cap
// and shorten the turn.
double MinPassMilliseconds(int duration);

// Input read during a turn: nothing, a direction (+1 forward, -1 backward)
// or the end of the loop.
constexpr int kInputNone = 0, kInputStop = 2;
// A key: Down/Page Down forward, Up/Page Up backward, Right/Left by the
// binding; every other key ends the loop. Virtual-key codes.
int KeyInput(uint32_t virtualKey, bool rightToLeft);
// A click: `hit` and `spread` as GetSpreadAtCursor gives them.
int ClickInput(bool hit, int spread, const BookPosition& position);

// Where the position goes when one more page is queued in `direction`;
// nothing at the cover in that direction. The new page id otherwise.
std::optional<int> AdvancePosition(BookPosition& position, int direction);

// The queue of one turn with everything but drawing and windows.
class TurnQueue {
 public:
  // A new turn of n pages to `after`, leaving the spread at position index
  // `fromIndex`. Images stay null.
  void Start(int n, int direction, int fromIndex, const BookPosition& after);
  std::vector<FlipEntry>& Entries() { return entries_; }
  const std::vector<FlipEntry>& Entries() const { return entries_; }
  int Count() const { return int(entries_.size()); }
  bool Contains(int pageId) const;

  // Takes the head off when it has landed (progress 1) or, after a drag, gone
  // back (progress 0 or below): its image and id become the base. False when
  // the head stays.
  bool PopFinished(FlipEntry* removed);
  // Every entry one step on.
  void StepAll();
  // Appends a page in the queue's direction (AdvancePosition) unless its id
  // is queued already; the new entry starts about one step on, `random` in
  // 0..32767 varying it by up to 40 %. True when a page was added.
  bool QueueOneMore(BookPosition& position, int random);
  // The pages go back: base and last swap, the order and the progress of the
  // pages turn about, the direction turns and the position goes back by the
  // pages still in flight. `baseImage` is the caller's base image slot.
  void Reverse(BookPosition& position, CImg*& baseImage);
  // Drag placement: the pages follow the cursor's progress e, bunched as at
  // the start.
  void PlaceForDrag(double e);
  // Elapsed time of the last pass: adapts the frame count.
  void OnPassTime(double elapsedMilliseconds) { frames = AdaptFrames(duration, elapsedMilliseconds, quick); }

  int direction = 1;
  int dragState = 0;  // 1 dragging, -1 just released, 0 otherwise
  int frames = kInitialFrames;
  int duration = kDuration;
  bool quick = false;
  bool reversed = false;
  int basePageId = 0;

 private:
  std::vector<FlipEntry> entries_;
};

}  // namespace flipturn
