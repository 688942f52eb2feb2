/*
 * Supplies photo and text areas from a built-in table or from layout files, and scales them to a
 * target size. Areas are kept in spread units, 0 to 10000 in both directions, with the middle of
 * the spread at 5000. NormalizeLayoutChoice turns what a profile stores into a group and slot of
 * the table, and GetPredefinedPositions copies the areas found there. The CalcFrame functions then
 * mirror an area, move it for the binding margin and scale it, in that order.
 */
#include "bookmodel/portable/layout.h"

#include <cstring>
#include <initializer_list>

// Reads ten 32-bit values, 40 bytes in all: photo at 0, kind at 16, text at 20 and mode at 36.
CFramePos CFramePos::Read(const uint8_t* p) {
  CFramePos pos;
  pos.photo = {GetLE32s(p), GetLE32s(p + 4), GetLE32s(p + 8), GetLE32s(p + 12)};
  pos.kind = GetLE32s(p + 16);
  pos.text = {GetLE32s(p + 20), GetLE32s(p + 24), GetLE32s(p + 28), GetLE32s(p + 32)};
  pos.mode = GetLE32s(p + 36);
  return pos;
}

void CFramePos::Write(uint8_t* p) const {
  // The order must match the offsets in Read: entry i goes to byte 4 * i, so kind (entry 4) lands
  // at 16 and mode (entry 9) at 36.
  const int32_t fields[10] = {photo.left, photo.top,   photo.right, photo.bottom, kind,
                              text.left,  text.top,    text.right,  text.bottom,  mode};
  for (int i = 0; i < 10; ++i) PutLE32(p + 4 * i, uint32_t(fields[i]));
}

namespace {

struct Row {
  int32_t top, bottom;
};
// Vertical extents shared by both columns of a layout. The number of rows decides how many areas
// get filled: three rows in two columns make the six positions of group 5, four rows the eight of
// group 7.
constexpr Row kRowsY[] = {{250, 3330}, {3500, 6580}, {6750, 9830}};
constexpr Row kRowsZ[] = {{403, 3177}, {3653, 6427}, {6903, 9677}};
constexpr Row kRowsV[] = {{80, 2410}, {2580, 4910}, {5080, 7410}, {7580, 9910}};
constexpr Row kRowsTall[] = {{100, 3300}, {3400, 6600}, {6700, 9900}};
constexpr Row kRowsNarrow[] = {{260, 3140}, {3560, 6440}, {6860, 9740}};

struct Column {
  int32_t photoLeft, photoRight, textLeft, textRight;
};

// Where a layout goes in its group, its bitmap id, and the mode copied into each of its areas. The
// same rectangles are often entered under three slots that differ only in bitmap and mode.
struct SlotMode {
  int slot;
  int32_t bitmap;
  int32_t mode;
};

// Fills a caller-owned array of kLayoutGroups groups. The constructor clears it and names the
// groups, after which slots can be added in any order.
class TableBuilder {
 public:
  explicit TableBuilder(_LAYOUTGROUP* groups) : groups_(groups) {
    // Unused areas stay all zero (mode 0), as the stored table has them.
    memset(static_cast<void*>(groups_), 0, sizeof(_LAYOUTGROUP) * kLayoutGroups);
    for (int g = 0; g < kLayoutGroups; ++g) {
      _LAYOUTGROUP& group = groups_[g];
      // Group g holds layouts with g + 1 photos, so group 5 is the one for six. The loops below
      // copy no terminator; the zeroed memory ends each name, so a longer wording must leave room
      // for it.
      group.positions = g + 1;
      std::u16string ja = std::u16string(1, char16_t(u'1' + g)) + u"枚／見開きページ";
      std::u16string en = std::u16string(1, char16_t(u'1' + g)) + (g == 0 ? u" frame/spreadpage" : u" frames/spreadpage");
      for (size_t i = 0; i < ja.size(); ++i) group.nameJa[i] = ja[i];
      for (size_t i = 0; i < en.size(); ++i) group.nameEn[i] = en[i];
    }
  }

  // One slot whose areas are given rectangle by rectangle.
  void Slot(int g, SlotMode sm, std::initializer_list<SpreadRect> photos, std::initializer_list<SpreadRect> texts,
            int32_t kind = 0) {
    _LAYOUTGROUP::Slot& slot = Use(g, sm);
    int i = 0;
    // Assigns the whole area, text included, so the photos have to be placed before the texts.
    for (const SpreadRect& r : photos) slot.areas[i++] = Area(r, kind, sm.mode);
    // Restarting the index pairs the first text with the first photo. With an empty text list the
    // areas keep the text rectangle of a fresh CFramePos.
    i = 0;
    for (const SpreadRect& r : texts) slot.areas[i++].text = r;
  }

  // Two columns of rows; positions run down the left column, then the right.
  template <size_t N>
  void Columns(int g, SlotMode sm, const Row (&rows)[N], Column left, Column right) {
    _LAYOUTGROUP::Slot& slot = Use(g, sm);
    int i = 0;
    // The left column is finished before the right one starts: with three rows, positions 0..2 are
    // on the left and 3..5 on the right.
    for (const Column& c : {left, right})
      for (const Row& row : rows) {
        slot.areas[i] = Area({c.photoLeft, row.top, c.photoRight, row.bottom}, 0, sm.mode);
        slot.areas[i++].text = {c.textLeft, row.top, c.textRight, row.bottom};
      }
  }

  // Two photo columns beside one text area that belongs to the first position.
  template <size_t N>
  void ColumnsWithOneText(int g, SlotMode sm, const Row (&rows)[N], int32_t l1, int32_t r1, int32_t l2, int32_t r2,
                          SpreadRect text) {
    _LAYOUTGROUP::Slot& slot = Use(g, sm);
    int i = 0;
    for (auto [l, r] : {std::pair{l1, r1}, std::pair{l2, r2}})
      for (const Row& row : rows) slot.areas[i++] = Area({l, row.top, r, row.bottom}, 0, sm.mode);
    // Only the first area receives the text; it has to come after the loop, which overwrites whole
    // areas.
    slot.areas[0].text = text;
  }

 private:
  static CFramePos Area(SpreadRect photo, int32_t kind, int32_t mode) {
    CFramePos p;
    p.kind = kind;
    p.mode = mode;
    p.photo = photo;
    return p;
  }
  _LAYOUTGROUP::Slot& Use(int g, SlotMode sm) {
    _LAYOUTGROUP& group = groups_[g];
    // Tracks the highest slot plus one, so slot 17 may be entered before 16. Slots must leave no
    // gaps, because IsValidLayoutChoice accepts every number below this count.
    if (sm.slot + 1 > group.layouts) group.layouts = sm.slot + 1;
    group.slots[sm.slot].bitmapId = sm.bitmap;
    return group.slots[sm.slot];
  }
  _LAYOUTGROUP* groups_;
};

// Profiles store the group and slot numbers used here, so renumbering a slot would change how
// existing books look. Groups that get no slot keep a layout count of 0 and are rejected as a
// choice.
void BuildTable(_LAYOUTGROUP* groups) {
  TableBuilder t(groups);
  // One photo.
  t.Slot(0, {0, 31501, 0}, {{0, 0, 10000, 10000}}, {}, 1);
  // Same full-spread rectangle as slot 0, but with kind 0 instead of 1.
  t.Slot(0, {1, 31500, 0}, {{0, 0, 10000, 10000}}, {});
  t.Slot(0, {2, 31521, 0}, {{1000, 1000, 9000, 9000}}, {});
  t.Slot(0, {3, 31522, 0}, {{2000, 2000, 8000, 8000}}, {});
  // Two photos.
  t.Slot(1, {0, 31502, 0}, {{0, 0, 5000, 10000}, {5000, 0, 10000, 10000}}, {});
  for (SlotMode sm : {SlotMode{1, 31504, 0}, SlotMode{2, 31505, 1}, SlotMode{3, 31503, 2}})
    t.Slot(1, sm, {{120, 80, 4870, 4910}, {120, 5080, 4870, 9910}}, {{4990, 80, 9850, 4910}, {4990, 5080, 9850, 9910}});
  t.Slot(1, {4, 31523, 0}, {{500, 500, 4750, 9500}, {5250, 500, 9500, 9500}}, {});
  for (SlotMode sm : {SlotMode{5, 31525, 0}, SlotMode{6, 31526, 1}, SlotMode{7, 31524, 2}})
    t.Slot(1, sm, {{500, 500, 4750, 4750}, {500, 5250, 4750, 9500}}, {{4990, 500, 9850, 4750}, {4990, 5250, 9850, 9500}});
  for (SlotMode sm : {SlotMode{8, 31541, 0}, SlotMode{9, 31542, 1}, SlotMode{10, 31540, 2}})
    t.Slot(1, sm, {{505, 714, 4747, 5214}, {5252, 714, 9495, 5214}}, {{505, 5452, 4747, 9286}, {5252, 5452, 9495, 9286}});
  for (SlotMode sm : {SlotMode{11, 31544, 0}, SlotMode{12, 31545, 1}, SlotMode{13, 31543, 2}})
    t.Slot(1, sm, {{505, 1531, 4747, 6031}, {5252, 1531, 9495, 6031}}, {{505, 6269, 4747, 9286}, {5252, 6269, 9495, 9286}});
  // Four photos.
  t.Slot(3, {0, 31506, 0}, {{120, 80, 4870, 4910}, {120, 5080, 4870, 9910}, {5130, 80, 9880, 4910}, {5130, 5080, 9880, 9910}},
         {});
  // The text strip sits above its photo: it ends at 370 and the photo starts at 400. The next slot
  // puts the strip below, from 4680 under a photo ending at 4650.
  t.Slot(3, {1, 31508, 1},
         {{120, 400, 4870, 4970}, {120, 5350, 4870, 9920}, {5130, 400, 9880, 4970}, {5130, 5350, 9880, 9920}},
         {{120, 80, 4870, 370}, {120, 5030, 4870, 5320}, {5130, 80, 9880, 370}, {5130, 5030, 9880, 5320}});
  t.Slot(3, {2, 31507, 1},
         {{120, 80, 4870, 4650}, {120, 5030, 4870, 9600}, {5130, 80, 9880, 4650}, {5130, 5030, 9880, 9600}},
         {{120, 4680, 4870, 4970}, {120, 9630, 4870, 9920}, {5130, 4680, 9880, 4970}, {5130, 9630, 9880, 9920}});
  t.Slot(3, {3, 31527, 0}, {{500, 500, 4750, 4750}, {500, 5250, 4750, 9500}, {5250, 500, 9500, 4750}, {5250, 5250, 9500, 9500}},
         {});
  t.Slot(3, {4, 31529, 1},
         {{500, 720, 4750, 4970}, {500, 5670, 4750, 9920}, {5250, 720, 9500, 4970}, {5250, 5670, 9500, 9920}},
         {{500, 80, 4750, 690}, {500, 5030, 4750, 5640}, {5250, 80, 9500, 690}, {5250, 5030, 9500, 5640}});
  t.Slot(3, {5, 31528, 1},
         {{500, 80, 4750, 4330}, {500, 5030, 4750, 9280}, {5250, 80, 9500, 4330}, {5250, 5030, 9500, 9280}},
         {{500, 4360, 4750, 4970}, {500, 9310, 4750, 9920}, {5250, 4360, 9500, 4970}, {5250, 9310, 9500, 9920}});
  // Six photos.
  for (SlotMode sm : {SlotMode{0, 31512, 0}, SlotMode{2, 31514, 1}, SlotMode{4, 31510, 2}})
    t.Columns(5, sm, kRowsY, {120, 3190, 3250, 4940}, {6810, 9880, 5060, 6750});
  // Here the text is to the right of the photo on both pages. The even slots before it mirror the
  // right page, so that both text columns lie next to the middle.
  for (SlotMode sm : {SlotMode{1, 31511, 0}, SlotMode{3, 31513, 1}, SlotMode{5, 31509, 2}})
    t.Columns(5, sm, kRowsY, {120, 3190, 3250, 4940}, {5120, 8190, 8250, 9940});
  for (SlotMode sm : {SlotMode{6, 31533, 0}, SlotMode{8, 31535, 1}, SlotMode{10, 31531, 2}})
    t.Columns(5, sm, kRowsZ, {273, 3037, 3250, 4940}, {6963, 9727, 5060, 6750});
  for (SlotMode sm : {SlotMode{7, 31532, 0}, SlotMode{9, 31534, 1}, SlotMode{11, 31530, 2}})
    t.Columns(5, sm, kRowsZ, {273, 3037, 3250, 4940}, {5273, 8037, 8250, 9940});
  t.ColumnsWithOneText(5, {12, 31536, 1}, kRowsTall, 100, 2450, 2550, 4900, {5100, 100, 9900, 9900});
  t.ColumnsWithOneText(5, {13, 31537, 1}, kRowsTall, 5100, 7450, 7550, 9900, {100, 100, 4900, 9900});
  t.ColumnsWithOneText(5, {14, 31538, 1}, kRowsNarrow, 218, 2332, 2668, 4782, {5000, 260, 9900, 9740});
  t.ColumnsWithOneText(5, {15, 31539, 1}, kRowsNarrow, 5218, 7332, 7550, 9782, {100, 260, 5000, 9740});
  // The text columns lie at the outer edges here: 60..1750 on the left page and 8250..9940 on the
  // right.
  for (SlotMode sm : {SlotMode{17, 31547, 0}, SlotMode{16, 31546, 1}, SlotMode{18, 31548, 2}})
    t.Columns(5, sm, kRowsY, {1810, 4880, 60, 1750}, {5120, 8190, 8250, 9940});
  for (SlotMode sm : {SlotMode{20, 31550, 0}, SlotMode{19, 31549, 1}, SlotMode{21, 31551, 2}})
    t.Columns(5, sm, kRowsZ, {1963, 4727, 60, 1750}, {5273, 8037, 8250, 9940});
  // Eight photos.
  for (SlotMode sm : {SlotMode{0, 31519, 0}, SlotMode{2, 31518, 1}, SlotMode{4, 31516, 2}})
    t.Columns(7, sm, kRowsV, {120, 2450, 2500, 4870}, {7550, 9880, 5130, 7500});
  for (SlotMode sm : {SlotMode{1, 31517, 0}, SlotMode{3, 31520, 1}, SlotMode{5, 31515, 2}})
    t.Columns(7, sm, kRowsV, {120, 2450, 2500, 4870}, {5120, 7450, 7500, 9870});
}

// Each result must name a slot that BuildTable fills, because callers use it without another
// check.
LayoutChoice EditionDefaultChoice(int edition) {
  if (edition == 1) return {1, 0};
  if (edition == 3) return {1, 9};
  return {5, 16};
}

}  // namespace

const _LAYOUTGROUP* GetLayoutGroups() {
  // The table is built on the first call; the initialization of a local static runs once, even
  // with several threads. The pointer stays valid until the program ends.
  static const _LAYOUTGROUP* groups = [] {
    static _LAYOUTGROUP table[kLayoutGroups];
    BuildTable(table);
    return table;
  }();
  return groups;
}

bool IsValidLayoutChoice(LayoutChoice choice) {
  // The group has to be checked before it is used as an index on the next line.
  if (choice.group < 0 || choice.group >= kLayoutGroups) return false;
  const _LAYOUTGROUP& group = GetLayoutGroups()[choice.group];
  return group.layouts > 0 && choice.slot >= 0 && choice.slot < group.layouts;
}

// Brings a stored choice into the current form. An old code of 255 or more means group and slot
// already hold the choice; a smaller one is translated and replaces them. For example, old code 4
// becomes group 1, slot 2 in edition 1, but group 5, slot 5 in edition 2.
void NormalizeLayoutChoice(_BOOKPROFILE& profile, int edition) {
  LayoutChoice choice{profile.LayoutGroup(), profile.LayoutSlot()};
  int oldCode = profile.OldLayoutCode();
  if (oldCode >= 255) {
    if (!IsValidLayoutChoice(choice)) choice = EditionDefaultChoice(edition);
  } else if (edition == 7) {
    choice = {5, 16};
  } else if (oldCode == 0 || oldCode >= 21) {
    // Codes 0 and 21..254 have no table entry. Editions 2 and 9 get slot 3 of the six-photo group
    // here, not the slot 16 they get for an invalid current choice.
    choice = (edition == 2 || edition == 9) ? LayoutChoice{5, 3} : EditionDefaultChoice(edition);
  } else if (oldCode >= 15) {
    // Codes 15..20 are slots 0..5 of the eight-photo group, so 17 gives slot 2.
    choice = {7, oldCode - 15};
  } else {
    // Indexed directly by old codes 1..14. Entry 0 only fills the place, since code 0 is handled
    // above.
    static const LayoutChoice kOther[15] = {{},     {0, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {3, 0}, {3, 1},
                                            {3, 2}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}};
    static const LayoutChoice kLedger[15] = {{},     {5, 2}, {5, 1}, {5, 0}, {5, 5}, {5, 4}, {0, 0}, {0, 1},
                                             {1, 0}, {1, 1}, {1, 2}, {1, 3}, {3, 0}, {3, 1}, {3, 2}};
    choice = (edition == 2 || edition == 9) ? kLedger[oldCode] : kOther[oldCode];
  }
  profile.SetLayoutChoice(uint16_t(choice.group), uint16_t(choice.slot));
  // Marks the choice as converted. Without this the next call would translate the old code again
  // and overwrite a choice made since.
  profile.SetOldLayoutCode(255);
}

// Appends to `out` without clearing it. An invalid choice falls back to the edition's default for
// this call only; the profile is not changed.
void GetPredefinedPositions(const _BOOKPROFILE& profile, int edition, std::vector<CFramePos>& out) {
  LayoutChoice choice{profile.LayoutGroup(), profile.LayoutSlot()};
  if (!IsValidLayoutChoice(choice)) choice = EditionDefaultChoice(edition);
  const _LAYOUTGROUP& group = GetLayoutGroups()[choice.group];
  for (int i = 0; i < group.positions; ++i) out.push_back(group.slots[choice.slot].areas[i]);
}

namespace {
constexpr char kLayoutMagicStem[] = "Brambleworx LayoutFile";  // 22 characters
constexpr char kLayoutMagic10[] = "Brambleworx LayoutFile V1.0";
constexpr char kLayoutMagic11[] = "Brambleworx LayoutFile V1.1";
// The 22 characters of the stem plus five for the version, such as " V1.0". The terminating NUL is
// not part of the file.
constexpr size_t kLayoutMagicSize = 27;

// Reads `count` records after `cursor` when there are at most
// kMaxLayoutPositions and they all lie inside the bytes.
bool ReadRecords(ByteCursor& cursor, std::vector<CFramePos>& out) {
  uint32_t raw = 0;
  if (!cursor.ReadLE32(raw)) return false;
  int32_t count = int32_t(raw);
  // A raw count of 0xFFFFFFFF becomes -1 and fails the first test, and an empty list is refused as
  // well. Dividing the remaining bytes avoids a product that could overflow.
  if (count <= 0 || count > kMaxLayoutPositions || size_t(count) > cursor.remaining() / CFramePos::kRecordSize)
    return false;
  out.reserve(out.size() + size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    out.push_back(CFramePos::Read(cursor.Peek()));
    // Cannot fail, as the room for all records was checked before the loop.
    cursor.Skip(CFramePos::kRecordSize);
  }
  return true;
}
}  // namespace

LayoutFileResult ParseLayoutFile(const uint8_t* data, size_t size, std::vector<CFramePos>& out,
                                 _PAGENUMSTYLE* style) {
  // Must come first, because the comparisons below read 27 bytes.
  if (size < kLayoutMagicSize) return LayoutFileResult::kInvalid;
  bool v10 = memcmp(data, kLayoutMagic10, kLayoutMagicSize) == 0;
  bool v11 = memcmp(data, kLayoutMagic11, kLayoutMagicSize) == 0;
  // A known stem with another version is reported as unsupported, so a caller can tell it from a
  // file of a different kind.
  if (!v10 && !v11) {
    return memcmp(data, kLayoutMagicStem, sizeof kLayoutMagicStem - 1) == 0 ? LayoutFileResult::kUnsupportedVersion
                                                                           : LayoutFileResult::kInvalid;
  }
  ByteCursor cursor(data + kLayoutMagicSize, size - kLayoutMagicSize);
  // Collected separately so that `out` and `style` stay untouched when a later check fails.
  std::vector<CFramePos> positions;
  if (!ReadRecords(cursor, positions)) return LayoutFileResult::kInvalid;
  if (v11) {
    if (!cursor.Has(_PAGENUMSTYLE::kSize)) return LayoutFileResult::kInvalid;
    // Only version 1.1 carries a style; after a version 1.0 file `*style` keeps its previous
    // value. Passing null skips the style, but its bytes must still be present.
    if (style) *style = _PAGENUMSTYLE::Read(cursor.Peek());
  }
  out.insert(out.end(), positions.begin(), positions.end());
  return LayoutFileResult::kRead;
}

// This form has no signature and starts directly with the count, so nothing but the count and the
// size tells it from other data. The caller has to know which form it holds.
LayoutFileResult ParseOldLayoutFile(const uint8_t* data, size_t size, std::vector<CFramePos>& out) {
  ByteCursor cursor(data, size);
  std::vector<CFramePos> positions;
  if (!ReadRecords(cursor, positions)) return LayoutFileResult::kInvalid;
  out.insert(out.end(), positions.begin(), positions.end());
  return LayoutFileResult::kRead;
}

// Writes version 1.1: signature, count, records, style. The list needs 1 to kMaxLayoutPositions
// entries for ParseLayoutFile to accept the result.
void WriteLayoutFileBytes(const std::vector<CFramePos>& positions, ByteSink& sink) {
  sink.Write(kLayoutMagic11, kLayoutMagicSize);
  uint8_t field[CFramePos::kRecordSize];
  PutLE32(field, uint32_t(positions.size()));
  sink.Write(field, 4);
  for (const CFramePos& p : positions) {
    p.Write(field);
    sink.Write(field, sizeof field);
  }
  // ParseLayoutFile requires a style block in version 1.1, so a zeroed one is written; a reader
  // that asks for the style gets all zeros.
  const uint8_t zeros[_PAGENUMSTYLE::kSize] = {};
  sink.Write(zeros, sizeof zeros);
}

// Returns value * scale / 10000, rounded to the nearest integer. With scale 1000, a value of 5 is
// 0.5 and gives 1, while -5 gives 0.
int32_t ScaleSpreadUnits(int64_t value, int64_t scale) {
  // Far beyond any spread or image, and small enough that the product fits.
  constexpr int64_t kValueLimit = int64_t(1) << 34, kScaleLimit = int64_t(1) << 26;
  // At both limits 2 * 2^34 * 2^26 is 2^61, which leaves room in 64 bits for the added 10000.
  value = value < -kValueLimit ? -kValueLimit : value > kValueLimit ? kValueLimit : value;
  scale = scale < -kScaleLimit ? -kScaleLimit : scale > kScaleLimit ? kScaleLimit : scale;
  // floor((2 v s + 10000) / 20000): halves round up, also below zero.
  int64_t num = 2 * value * scale + 10000;
  int64_t q = num / 20000;
  // C++ division truncates toward zero, so a negative quotient with a remainder must go one lower.
  // Value -16 at scale 1000 gives -22000 / 20000 = -1, corrected to -2.
  if (num % 20000 != 0 && num < 0) --q;
  return int32_t(q);
}

namespace {
void CalcFrameRect(const SpreadRect& in, const BindingMargin* margin, int width, int height, SpreadRect* out,
                   bool mirror) {
  // 64-bit so that coordinates from a damaged file cannot overflow.
  int64_t l = in.left, t = in.top, r = in.right, b = in.bottom;
  // Left and right swap roles: 120..3190 becomes 6810..9880. This comes before the margin, so the
  // shift follows the page the area ends up on.
  if (mirror) {
    int64_t ml = 10000 - r;
    r = 10000 - l;
    l = ml;
  }
  // A null margin or a position above 3 leaves the area where it is.
  if (margin && margin->position <= 3) {
    // Still in spread units, so the shift scales with the output: amount 4 moves an area by 100.
    int64_t a = int64_t(margin->amount) * 25;
    int pos = margin->position;
    // Only areas strictly inside one page move; one that touches or crosses the middle, such as a
    // full page 0..5000, stays. For positive amounts, position 0 moves both pages' areas outward,
    // 1 inward, 2 to the left and 3 to the right; negative amounts reverse this.
    if (r < 5000) {
      if (pos == 0 || pos == 2) {
        l -= a, r -= a;
        // Only this edge is held back, so the area gets narrower: 120..3190 moved left by 100
        // becomes 80..3090. The limit applies at amount 0 too, where a left edge of 60 becomes 80.
        if (l <= 80) l = 80;
      } else {
        l += a, r += a;
        if (r >= 4920) r = 4920;
      }
    } else if (l > 5000) {
      if (pos == 0 || pos == 3) {
        l += a, r += a;
        if (r >= 9920) r = 9920;
      } else {
        l -= a, r -= a;
        if (l <= 5080) l = 5080;
      }
    }
  }
  // Edges are scaled one by one rather than as position plus size, so areas that share a
  // coordinate also meet in the output.
  out->left = ScaleSpreadUnits(l, width);
  out->top = ScaleSpreadUnits(t, height);
  out->right = ScaleSpreadUnits(r, width);
  out->bottom = ScaleSpreadUnits(b, height);
}
}  // namespace

void CalcFrameImageRect(const CFramePos& position, const BindingMargin* margin, int width, int height,
                        SpreadRect* out, bool mirror) {
  CalcFrameRect(position.photo, margin, width, height, out, mirror);
}

// The text is tested against the page halves on its own, so it can stay while its photo moves: a
// photo at 120..4870 shifts, but its text at 4990..9850 crosses the middle and does not.
void CalcFrameTextRect(const CFramePos& position, const BindingMargin* margin, int width, int height,
                       SpreadRect* out, bool mirror) {
  CalcFrameRect(position.text, margin, width, height, out, mirror);
}
