/*
 * Does the calculations behind the book shape dialogs with no window calls and no state of its
 * own: callers pass in rectangles, area lists or a profile, and several functions change them in
 * place. Area coordinates are units in which a spread is 10000 wide and 10000 high and a page 5000
 * wide. Unit conversions go through RoundDiv, so they round alike. PrepareHalfPage and
 * FinishHalfPage belong around one editor run, the first cutting the list to one page and the
 * second rebuilding the other. Further helpers pack choices, map cover styles and recognise sound
 * files.
 */
#include "editor/dialogs/portable/book_shape.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace bookshape {

namespace {

// floor(num / den + 1/2) for den > 0, exact in 64 bits.
int64_t RoundDiv(int64_t num, int64_t den) {
  // Both sides are doubled to add the half without fractions. C++ division truncates toward zero,
  // so a negative quotient with a remainder is lowered by one: -7 / 4 gives n = -10, d = 8, q =
  // -1, then -2.
  const int64_t n = 2 * num + den, d = 2 * den;
  int64_t q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

// Rounds toward zero to a multiple of 4, so 7 becomes 4 and -7 becomes -4.
int Snap(int v) { return v / 4 * 4; }

// The edges swap roles to keep left below right: 500 to 2250 in a span of 5000 becomes 2750 to
// 4500. An empty rectangle stays unchanged, so an absent text area remains absent.
void MirrorRect(SpreadRect& r, int span) {
  if (r.IsEmpty()) return;
  const int32_t left = span - r.right, right = span - r.left;
  r.left = left;
  r.right = right;
}

void ShiftRect(SpreadRect& r, int dx) {
  if (r.IsEmpty()) return;
  r.left += dx;
  r.right += dx;
}

// The index is the radio button and the value the stored style. Each style from 0 to 8 occurs
// once, so the mapping can be reversed.
constexpr int kCoverStyles[kCoverStyleRadios] = {5, 0, 6, 1, 4, 3, 7, 2, 8};

}  // namespace

int32_t PackChoice(int high, int low) {
  // Each part has to fit in 16 bits. Group 2 with slot 5 becomes 0x00020005.
  if (high < 0 || low < 0 || high > 0xFFFF || low > 0xFFFF) return kNoChoice;
  return int32_t(uint32_t(high) << 16 | uint32_t(low));
}

Pair UnpackChoice(int32_t value) {
  // The upper half is read as signed and the lower as unsigned, so -1 unpacks to -1 and 65535,
  // which LayoutStart and PaperStart both turn into 0.
  return {int(int16_t(uint16_t(uint32_t(value) >> 16))), int(uint32_t(value) & 0xFFFF)};
}

Pair LayoutStart(int group, int index) {
  return {group >= 0 && group < kLayoutGroups ? group : 0, index >= 0 && index < kLayoutSlots ? index : 0};
}

Pair PaperStart(int type, int pattern) {
  return {type >= 0 && type < kPaperTypes ? type : 0, pattern >= 0 && pattern < kPaperPatterns ? pattern : 0};
}

int32_t PaperResult(int type, int pattern, int32_t original) {
  const int32_t value = PackChoice(type, pattern);
  // An unchanged choice is reported as kNoChoice, so the caller can tell that there is nothing
  // new.
  return value == original ? kNoChoice : value;
}

bool IsStorablePaper(int32_t value) {
  if (value < 0) return false;
  const Pair p = UnpackChoice(value);
  return p.high < kPaperTypes && p.low < kPaperPatterns;
}

int ClampSpreadSide(uint64_t typed) {
  const uint64_t v = std::clamp<uint64_t>(typed, kMinSpreadSide, kMaxSpreadSide);
  return int(v / 2 * 2);
}

int SpreadTrackbarStep(int code, int position, int thumb) {
  // The codes are those of Windows scroll messages: 0 to 3 step by 8, while 4 and 5 take the thumb
  // position rounded down to a multiple of 8.
  int v = position;
  switch (code) {
    case 0:
    case 2: v = position - 8; break;
    case 1:
    case 3: v = position + 8; break;
    case 4:
    case 5: v = thumb / 8 * 8; break;
    default: break;
  }
  // A negative position is raised to 0 before the unsigned cast; otherwise -8 would become a huge
  // number and clamp to the maximum.
  return ClampSpreadSide(uint64_t(std::max(v, 0)));
}

int64_t PixelsToUnits(int64_t value, int64_t pixels, int64_t span) {
  if (pixels <= 0) return 0;
  return RoundDiv(value * span, pixels);
}

int64_t UnitsToPixels(int64_t value, int64_t pixels, int64_t span) {
  if (span <= 0) return 0;
  return RoundDiv(value * pixels, span);
}

EditOutcome ApplyEdit(SpreadRect& rect, EditField field, int64_t typed, bool pixelUnit, int pixels, int maxUnits) {
  // Typed numbers are bounded before any arithmetic, so no product overflows.
  typed = std::clamp<int64_t>(typed, -(int64_t(1) << 40), int64_t(1) << 40);
  const int64_t units = pixelUnit ? PixelsToUnits(typed, pixels) : typed;
  EditOutcome out;
  switch (field) {
    case EditField::kLeft:
    case EditField::kTop: {
      const int64_t v = std::clamp<int64_t>(units, 0, maxUnits);
      // The rewrite value is set when the input had to be limited, in the unit the user typed.
      // Typing 12000 units with a maximum of 10000 gives 10000.
      if (v != units) out.rewrite = pixelUnit ? UnitsToPixels(v, pixels) : v;
      int32_t& low = field == EditField::kLeft ? rect.left : rect.top;
      int32_t& high = field == EditField::kLeft ? rect.right : rect.bottom;
      const int32_t size = high - low;  // the area moves with its size kept
      low = int32_t(v);
      high = low + size;
      out.applied = true;
      break;
    }
    case EditField::kWidth:
    case EditField::kHeight: {
      // A width or height below 1 would make an empty or inverted area.
      if (typed < 1 || units < 1 || units > INT32_MAX / 2) return out;
      // The left or top edge stays fixed and the opposite one moves: left 500 with width 1750 puts
      // right at 2250.
      if (field == EditField::kWidth)
        rect.right = rect.left + int32_t(units);
      else
        rect.bottom = rect.top + int32_t(units);
      out.applied = true;
      break;
    }
  }
  return out;
}

SpreadRect DragRect(int code, const SpreadRect& s, int dx, int dy, const SpreadRect& bounds) {
  SpreadRect r = s;
  // New edges are measured from the starting rectangle s and stop at its opposite edge, so a drag
  // cannot turn the area inside out. A left edge of 10 dragged by 5 snaps to 12.
  const int left = std::min(Snap(s.left + dx), s.right), right = std::max(Snap(s.right + dx), s.left);
  const int top = std::min(Snap(s.top + dy), s.bottom), bottom = std::max(Snap(s.bottom + dy), s.top);
  switch (code) {
    case 1: r.left = left, r.top = top; break;
    case 2: r.top = top, r.right = right; break;
    case 3: r.left = left, r.bottom = bottom; break;
    case 4: r.right = right, r.bottom = bottom; break;
    case 5: r.left = left; break;
    case 6: r.top = top; break;
    case 7: r.right = right; break;
    case 8: r.bottom = bottom; break;
    // A move snaps the distance rather than the edges, so the size is kept.
    case 9:
      r.left += Snap(dx), r.right += Snap(dx);
      r.top += Snap(dy), r.bottom += Snap(dy);
      break;
    default: break;
  }
  // Leaving the bounds shifts the whole rectangle, after resizing too: with a lower bound of 0, -8
  // to 40 becomes 0 to 48.
  auto shift = [&r](int x, int y) { r.left += x, r.right += x, r.top += y, r.bottom += y; };
  if (r.left < bounds.left) shift(bounds.left - r.left, 0);
  if (r.top < bounds.top) shift(0, bounds.top - r.top);
  if (r.right > bounds.right) shift(bounds.right - r.right, 0);
  if (r.bottom > bounds.bottom) shift(0, bounds.bottom - r.bottom);
  return r;
}

SpreadRect PreviewToUnits(const SpreadRect& p, const SpreadRect& preview, int spanX) {
  const int64_t pw = std::max(1, preview.right - preview.left), ph = std::max(1, preview.bottom - preview.top);
  const int32_t x = int32_t(RoundDiv(int64_t(p.left - preview.left) * spanX, pw));
  const int32_t y = int32_t(RoundDiv(int64_t(p.top - preview.top) * 10000, ph));
  // The size is converted separately so that it does not depend on the position. With 10000 units
  // over 300 pixels, a width of 10 is 333 anywhere, while edges at 10 and 20 would give 334.
  const int32_t w = int32_t(RoundDiv(int64_t(p.right - p.left) * spanX, pw));
  const int32_t h = int32_t(RoundDiv(int64_t(p.bottom - p.top) * 10000, ph));
  return {x, y, x + w, y + h};
}

CFramePos NewArea() {
  CFramePos area;
  area.kind = 0;
  area.mode = 1;
  // Both rectangles lie within the left page, so the area suits the half-page and the whole-spread
  // editor.
  area.photo = {500, 4125, 2250, 5875};
  area.text = {2750, 4125, 4500, 5875};
  return area;
}

bool HalfPageShownMirrored(bool rightToLeft, bool rightPageMirrors) { return rightToLeft && !rightPageMirrors; }

void MirrorAreas(std::vector<CFramePos>& areas, int span) {
  for (CFramePos& a : areas) {
    MirrorRect(a.photo, span);
    MirrorRect(a.text, span);
  }
}

void PrepareHalfPage(std::vector<CFramePos>& areas, bool rightToLeft, bool rightPageMirrors) {
  // The first half of the list is taken as the left page; the rest is dropped because
  // FinishHalfPage creates it anew.
  areas.resize(areas.size() / 2);
  if (HalfPageShownMirrored(rightToLeft, rightPageMirrors)) MirrorAreas(areas, 5000);
}

void FinishHalfPage(std::vector<CFramePos>& areas, bool rightToLeft, bool rightPageMirrors) {
  // The editor showed the left page as the book will show it with the final
  // choice, so the stored first page follows that choice.
  if (HalfPageShownMirrored(rightToLeft, rightPageMirrors)) MirrorAreas(areas, 5000);
  // The count is taken before the loop, since push_back makes the list longer.
  const size_t leftCount = areas.size();
  for (size_t i = 0; i < leftCount; ++i) {
    CFramePos copy;
    copy.kind = 0;
    copy.mode = 1;
    copy.photo = areas[i].photo;
    copy.text = areas[i].text;
    // A left photo from 500 to 2250 lands at 7750 to 9500 when mirrored and at 5500 to 7250 when
    // shifted.
    if (rightPageMirrors) {
      MirrorRect(copy.photo, 10000);
      MirrorRect(copy.text, 10000);
    } else {
      ShiftRect(copy.photo, 5000);
      ShiftRect(copy.text, 5000);
    }
    areas.push_back(copy);
  }
}

int CoverStyleOfRadio(int radio) { return radio >= 0 && radio < kCoverStyleRadios ? kCoverStyles[radio] : 8; }

int CoverRadioOfStyle(int style) {
  // Unknown styles share the last radio button with style 8.
  if (style < 0 || style > 7) return kCoverStyleRadios - 1;
  for (int i = 0; i < kCoverStyleRadios; ++i)
    if (kCoverStyles[i] == style) return i;
  return kCoverStyleRadios - 1;
}

void SetCoverTitle(_BOOKPROFILE& profile, const std::u16string& text) {
  profile.SetTitle(text.substr(0, kCoverTextMax));
}

void SetCoverAuthor(_BOOKPROFILE& profile, const std::u16string& text) {
  profile.SetAuthor(text.substr(0, kCoverTextMax));
}

void SetCoverColour(_BOOKPROFILE& profile, uint8_t red, uint8_t green, uint8_t blue) {
  profile.SetU8(profile_offset::kCoverColour, red);
  profile.SetU8(profile_offset::kCoverColour + 1, green);
  profile.SetU8(profile_offset::kCoverColour + 2, blue);
}

bool HasSoundFileHeader(const std::vector<uint8_t>& head) {
  // The length is tested first, so a short or empty head gives false instead of reading past its
  // end.
  auto at = [&](size_t offset, const char* magic) {
    const size_t n = std::char_traits<char>::length(magic);
    return head.size() >= offset + n && std::memcmp(head.data() + offset, magic, n) == 0;
  };
  if (at(0, "RIFF") && (at(8, "WAVE") || at(8, "RMID"))) return true;
  if (at(0, "MThd") || at(0, "ID3") || at(0, ".snd")) return true;
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return true;
  static const uint8_t kAsf[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                   0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  if (head.size() >= 16 && std::memcmp(head.data(), kAsf, 16) == 0) return true;
  // An MPEG audio frame header: sync bits, a version, a layer, a bit rate
  // and a sample rate that are not the reserved values.
  if (head.size() >= 4 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) {
    // The bytes FF FB 90 give version 3, layer 1, bit rate 9 and sample rate 0, so they pass.
    const int version = (head[1] >> 3) & 3, layer = (head[1] >> 1) & 3;
    const int bitrate = head[2] >> 4, rate = (head[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
  }
  return false;
}

}  // namespace bookshape
