/*
 * Runs a page turn as arithmetic on a book position and a queue of pages whose head is the first
 * to land. Start fills the queue from TurnPageIds and StartProgress; StepAll then moves the pages
 * on and PopFinished takes a finished head off and makes its id the base. QueueOneMore and Reverse
 * change the queue together with the caller's BookPosition, which holds the destination of the
 * turn. PlaceForDrag sets the progress from the cursor instead of by steps.
 */
#include "editor/viewers/portable/flip_turn.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace flipturn {

namespace {
constexpr uint32_t kVkPrior = 0x21, kVkNext = 0x22, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int kMaxFrames = 100;
}  // namespace

bool IsQuickEdition(int edition) { return edition == 2 || edition == 7; }
int DurationFor(int edition) { return IsQuickEdition(edition) ? kDuration / 10 : kDuration; }

int PageIdOf(const BookPosition& p) {
  if (p.frontCover) return bookview::kFrontCover;
  if (p.backCover) return bookview::kBackCover;
  return p.current;
}

void SetPositionIndex(BookPosition& p, int index) {
  // The two cover flags exclude each other, and current stays a valid spread even on a cover: with
  // 10 spreads, index 12 gives the back cover and current 9.
  p.frontCover = index < 0;
  p.backCover = !p.frontCover && index >= p.spreads;
  p.current = p.frontCover ? 0 : p.backCover ? std::max(p.spreads - 1, 0) : std::clamp(index, 0, std::max(p.spreads - 1, 0));
}

std::vector<int> TurnPageIds(const BookPosition& after, int n, int direction) {
  std::vector<int> ids;
  if (n <= 0) return ids;
  // d continues the spread numbers past the covers, so ids can be counted back from it. Going
  // forward with n = 3 to spread 5 gives 3, 4, 5.
  int d = after.frontCover ? -1 : after.backCover ? after.spreads + 1 : after.current;
  int last = after.frontCover ? bookview::kFrontCover : after.backCover ? bookview::kBackCover : after.current;
  for (int i = 0; i < n; ++i) {
    if (i == n - 1) {
      ids.push_back(last);
      break;
    }
    int id = d - (n - 1 - i) * direction;
    // The back cover's d is spreads + 1, one more than its position index, and this takes the
    // extra one off: 10 spreads and n = 3 give 8, 9 and then the cover's id.
    if (after.backCover && n > 1) --id;
    ids.push_back(id);
  }
  return ids;
}

std::vector<double> StartProgress(int n) {
  std::vector<double> progress;
  double value = kQueueOffset;
  for (int i = 0; i < n; ++i) {
    value -= (i < 4 && i != n - 1) ? kQueueOffset : 0.001;
    progress.push_back(value);
  }
  return progress;
}

bool RendersImage(int i, int n) { return i < 4 || i == n - 1; }

double StepProgress(double p, int frames) {
  if (frames <= 0) frames = 1;
  // The floor of 0.001 keeps a waiting page moving: below -0.25 the formula turns negative. With
  // 10 frames a page at 0 gains 0.05, one at 0.5 gains 0.15.
  double step = std::max(0.001, (1.0 / frames) * (1.5 - 2.0 * std::fabs(p - 0.5)));
  return std::min(1.0, p + step);
}

int AdaptFrames(int duration, double elapsed, bool quick) {
  // Written as a negation so that NaN is caught along with zero and negative times. Otherwise 20
  // ms passes of a 700 ms turn give 35 frames.
  if (!(elapsed > 0)) return kMaxFrames;
  double frames = std::floor(duration / elapsed + 0.5);
  return int(std::clamp(frames, quick ? 3.0 : 8.0, double(kMaxFrames)));
}

double MinPassMilliseconds(int duration) { return double(duration) / kMaxFrames; }

int KeyInput(uint32_t vk, bool rightToLeft) {
  switch (vk) {
    case kVkDown:
    case kVkNext: return 1;
    case kVkUp:
    case kVkPrior: return -1;
    case kVkRight: return rightToLeft ? -1 : 1;
    case kVkLeft: return rightToLeft ? 1 : -1;
  }
  return kInputStop;
}

int ClickInput(bool hit, int s, const BookPosition& p) {
  if (!hit) return kInputNone;
  // The back cover's id is negative although it lies last, so it becomes the index after the last
  // spread before anything is compared.
  if (s == bookview::kBackCover) s = p.spreads;
  if (p.backCover && s < 0) return kInputStop;
  if (p.Shown() > s || s == bookview::kFrontCover) return -1;
  return 1;
}

std::optional<int> AdvancePosition(BookPosition& p, int direction) {
  int index = p.Shown();
  if (direction < 0) {
    if (p.frontCover) return std::nullopt;
    --index;
  } else {
    if (p.backCover) return std::nullopt;
    ++index;
  }
  SetPositionIndex(p, index);
  return PageIdOf(p);
}

// Resets the queue and the drag but leaves frames, duration and quick as they stand, so the frame
// count carries over from the turn before.
void TurnQueue::Start(int n, int dir, int fromIndex, const BookPosition& after) {
  direction = dir;
  basePageId = fromIndex;
  reversed = false;
  dragState = 0;
  entries_.clear();
  std::vector<int> ids = TurnPageIds(after, n, dir);
  std::vector<double> progress = StartProgress(n);
  for (int i = 0; i < n; ++i) entries_.push_back({progress[i], nullptr, ids[i]});
}

bool TurnQueue::Contains(int pageId) const {
  return std::any_of(entries_.begin(), entries_.end(), [pageId](const FlipEntry& e) { return e.pageId == pageId; });
}

bool TurnQueue::PopFinished(FlipEntry* removed) {
  if (entries_.empty()) return false;
  const FlipEntry& head = entries_.front();
  bool landed = head.progress >= 1.0;
  // Without a drag a page at 0 or below has not started yet; after a drag it
  // was carried back to where it came from.
  bool goneBack = !landed && head.progress <= 0 && dragState != 0;
  if (!landed && !goneBack) {
    // A head under way ends the drag state, so that a page at 0 or below counts as not yet started
    // again.
    if (head.progress > 0 && head.progress < 1) dragState = 0;
    return false;
  }
  *removed = head;
  // Only the id is made the base here; the image pointer goes out in `removed`, and the caller has
  // to take it from there.
  basePageId = head.pageId;
  entries_.erase(entries_.begin());
  if (goneBack) dragState = 1;
  return true;
}

void TurnQueue::StepAll() {
  for (FlipEntry& e : entries_) e.progress = StepProgress(e.progress, frames);
}

bool TurnQueue::QueueOneMore(BookPosition& position, int random) {
  std::optional<int> id = AdvancePosition(position, direction);
  if (!id || Contains(*id)) return false;
  // Maps 0..32767 to -4..4 tenths: with 10 frames the new page starts between 0.06 and 0.14.
  int r = random * 8 / 32767 - 4;
  entries_.push_back({(1.0 / std::max(frames, 1)) * (1 + r / 10.0), nullptr, *id});
  return true;
}

void TurnQueue::Reverse(BookPosition& position, CImg*& baseImage) {
  int count = Count();
  if (count == 0) return;
  // The covers count one beyond the spreads: the pages still in flight then
  // lead back to the very spread they will reveal.
  int p0 = position.frontCover ? -1 : position.backCover ? position.spreads : position.Shown();
  // Example: base 2, ids 3, 4, 5 at 0.8, 0.5, 0.2, going forward. Swapping base and last gives
  // base 5 and ids 3, 4, 2; turning about the ones before the last gives 4, 3, 2. The progress is
  // mirrored over the whole queue and stays 0.8, 0.5, 0.2, and the position goes from 5 to 2.
  std::swap(baseImage, entries_.back().image);
  std::swap(basePageId, entries_.back().pageId);
  for (int i = 0, j = count - 2; i < j; ++i, --j) {
    std::swap(entries_[i].image, entries_[j].image);
    std::swap(entries_[i].pageId, entries_[j].pageId);
  }
  for (int i = 0, j = count - 1; i < j; ++i, --j) std::swap(entries_[i].progress, entries_[j].progress);
  for (FlipEntry& e : entries_) e.progress = 1.0 - e.progress;
  // Uses the old direction, so it has to come before the sign change below.
  SetPositionIndex(position, direction < 0 ? p0 + count : p0 - count);
  direction = -direction;
}

void TurnQueue::PlaceForDrag(double e) {
  e = std::max(0.0, e);
  double value = kQueueOffset;
  for (size_t i = 0; i < entries_.size(); ++i) {
    value -= i < 4 ? kQueueOffset : 0.001;
    double p = std::min(1.0, value + e);
    // A page never stands exactly upright: it would have no side to show.
    double m = std::trunc(1000.0 * p + 0.5);
    // Rounded to thousandths, with pages still waiting held at 0. A cursor progress of 0.4 places
    // the first pages at 0.4, 0.35, 0.3 and 0.25, the fifth at 0.249.
    entries_[i].progress = m < 0 ? 0.0 : m == 500 ? 0.5001 : m / 1000.0;
  }
}

}  // namespace flipturn
