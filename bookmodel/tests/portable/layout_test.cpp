/*
 * Checks the built-in layout table, the choice of a layout from it, the scaling of frames to
 * pixels, and the reading and writing of layout files. A choice is a group and a slot; an older
 * single code is first converted according to the edition, and whatever does not fit the table
 * becomes that edition's fallback. Frame areas are in ten-thousandths of the spread, so tests that
 * draw on a 10000 by 10000 canvas see them unscaled. Layout files are built field by field here,
 * so the parser and writer are measured against separate bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bookmodel/portable/layout.h"
#include "bookmodel/tests/portable/stored_fields.h"

namespace {

// An oldCode of 255 means there is no older code to convert, so group and slot are judged
// directly; other values make NormalizeLayoutChoice convert the code.
std::unique_ptr<_BOOKPROFILE> Profile(int group, int slot, int oldCode) {
  auto p = std::make_unique<_BOOKPROFILE>();
  InitNewProfile(*p, [] { return uint8_t(0); });
  p->SetLayoutChoice(uint16_t(group), uint16_t(slot));
  p->SetOldLayoutCode(uint16_t(oldCode));
  return p;
}

// Layout files written field by field from the format table, apart from the
// product's writer.
using fieldtest::LE32;
// Ten 32-bit values, 40 bytes a record; the sizes and cuts in the tests below build on that.
std::string Record(SpreadRect photo, int32_t kind, SpreadRect text, int32_t mode) {
  return LE32(photo.left) + LE32(photo.top) + LE32(photo.right) + LE32(photo.bottom) + LE32(kind) + LE32(text.left) +
         LE32(text.top) + LE32(text.right) + LE32(text.bottom) + LE32(mode);
}
// The header is 23 bytes of name and 4 of version, followed by a 4-byte count. Count and style are
// independent of the records, so a test can build files that contradict themselves.
std::string LayoutFile(const std::string& version, int32_t count, const std::string& records, bool style) {
  std::string s = "Brambleworx LayoutFile " + version + LE32(count) + records;
  if (style) {
    std::string block(104, '\0');
    block[0] = 3;       // position
    // The font starts at 4 and its face 28 bytes further in. The zero byte after 'T' completes one
    // UTF-16 unit, and the next zeros end the text.
    block[4 + 28] = 'T';  // face
    block[100] = 12;    // offset
    s += block;
  }
  return s;
}
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

TEST(LayoutTable, GroupsHoldTheirPositionsAndSlots) {
  const _LAYOUTGROUP* groups = GetLayoutGroups();
  // Group g holds layouts for g + 1 photos. There are none for 3, 5 or 7 photos, so a group number
  // in range can still have no valid slot.
  const int layouts[8] = {4, 14, 0, 6, 0, 22, 0, 6};
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(groups[g].positions, g + 1);
    EXPECT_EQ(groups[g].layouts, layouts[g]) << g;
    for (int s = 0; s < groups[g].layouts; ++s) {
      EXPECT_GE(groups[g].slots[s].bitmapId, 31500);
      EXPECT_LE(groups[g].slots[s].bitmapId, 31551);
      for (int a = 0; a < groups[g].positions; ++a) {
        const CFramePos& p = groups[g].slots[s].areas[a];
        EXPECT_LT(p.photo.left, p.photo.right) << g << "/" << s << "/" << a;
        EXPECT_LE(p.photo.right, 10000);
        EXPECT_LE(p.photo.bottom, 10000);
      }
      CFramePos zero;
      zero.mode = 0;
      // Areas beyond the group's number of positions must be blank, with mode 0.
      for (int a = groups[g].positions; a < 8; ++a) EXPECT_EQ(groups[g].slots[s].areas[a], zero);
    }
  }
  std::u16string en(groups[0].nameEn), en7(groups[7].nameEn), ja(groups[3].nameJa);
  EXPECT_EQ(en, u"1 frame/spreadpage");
  EXPECT_EQ(en7, u"8 frames/spreadpage");
  EXPECT_EQ(ja, u"4枚／見開きページ");
}

TEST(LayoutTable, SpotChecksOfTheTranscribedAreas) {
  const _LAYOUTGROUP* g = GetLayoutGroups();
  EXPECT_EQ(g[0].slots[0].areas[0].kind, 1);
  EXPECT_EQ(g[0].slots[1].areas[0].kind, 0);
  EXPECT_EQ(g[1].slots[3].bitmapId, 31503);
  EXPECT_EQ(g[1].slots[3].areas[1].mode, 2);
  EXPECT_EQ(g[1].slots[3].areas[1].text, (SpreadRect{4990, 5080, 9850, 9910}));
  // Six photos, column by column: left rows first, then the right column.
  const _LAYOUTGROUP::Slot& s0 = g[5].slots[0];
  // Areas 2 and 3 are the turn from one column to the next: the third photo ends the left column
  // at 9830, and the fourth starts again at the top, at 250.
  EXPECT_EQ(s0.areas[2].photo, (SpreadRect{120, 6750, 3190, 9830}));
  EXPECT_EQ(s0.areas[3].photo, (SpreadRect{6810, 250, 9880, 3330}));
  EXPECT_EQ(s0.areas[3].text, (SpreadRect{5060, 250, 6750, 3330}));
  const _LAYOUTGROUP::Slot& s14 = g[5].slots[14];
  EXPECT_EQ(s14.bitmapId, 31538);
  // The first position has a text area over the right half, from 5000 on, while the second has an
  // empty one, so an empty text area is valid in the table.
  EXPECT_EQ(s14.areas[0].text, (SpreadRect{5000, 260, 9900, 9740}));
  EXPECT_TRUE(s14.areas[1].text.IsEmpty());
  EXPECT_EQ(s14.areas[4].photo, (SpreadRect{2668, 3560, 4782, 6440}));
  EXPECT_EQ(g[5].slots[16].bitmapId, 31546);
  EXPECT_EQ(g[5].slots[16].areas[0].mode, 1);
  EXPECT_EQ(g[5].slots[21].areas[5].photo, (SpreadRect{5273, 6903, 8037, 9677}));
  EXPECT_EQ(g[7].slots[5].bitmapId, 31515);
  EXPECT_EQ(g[7].slots[5].areas[7].text, (SpreadRect{7500, 7580, 9870, 9910}));
}

TEST(LayoutChoice, OldCodesConvertByEdition) {
  struct Expect {
    int group, slot;
  };
  // Codes 0..21 for the editions with their own column.
  const Expect other[22] = {{9, 9}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {3, 0}, {3, 1}, {3, 2}, {5, 0}, {5, 1},
                            {5, 2}, {5, 3}, {5, 4}, {5, 5}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {9, 9}};
  const Expect ledger[22] = {{5, 3}, {5, 2}, {5, 1}, {5, 0}, {5, 5}, {5, 4}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2},
                             {1, 3}, {3, 0}, {3, 1}, {3, 2}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {5, 3}};
  for (int edition : {1, 2, 3, 4, 7, 9}) {
    // Code 21 shows the difference: edition 3 meets the marker and gets {1, 9}, edition 1 gets {1,
    // 0}, and edition 2 reads {5, 3} from the ledger column.
    Expect fallback = edition == 1 ? Expect{1, 0} : edition == 3 ? Expect{1, 9} : Expect{5, 16};
    for (int code = 0; code <= 21; ++code) {
      auto p = Profile(0, 0, code);
      NormalizeLayoutChoice(*p, edition);
      // Edition 7 ignores the code, and its fixed result equals its fallback. Editions 2 and 9
      // share the ledger column; 1, 3 and 4 use the other.
      Expect e = edition == 7                       ? Expect{5, 16}
                 : (edition == 2 || edition == 9) ? ledger[code]
                                                  : other[code];
      if (e.group == 9) e = fallback;
      EXPECT_EQ(p->LayoutGroup(), e.group) << "edition " << edition << " code " << code;
      EXPECT_EQ(p->LayoutSlot(), e.slot) << "edition " << edition << " code " << code;
      // After conversion the old code is set to 255, so another call will not convert it again
      // over a choice made since.
      EXPECT_EQ(p->OldLayoutCode(), 255);
    }
  }
}

// A pair is kept only if the group exists and the slot is below its number of layouts. Group 3 has
// six layouts, slots 0 to 5, so slot 6 is the first that fails.
TEST(LayoutChoice, ConvertedChoicesAreValidatedAgainstTheTable) {
  struct Case {
    int group, slot, edition, wantGroup, wantSlot;
  } cases[] = {
      {5, 21, 4, 5, 21},  // valid: kept
      {2, 0, 4, 5, 16},   // group without layouts
      {2, 0, 1, 1, 0},
      {3, 6, 3, 1, 9},    // slot past the group's layouts
      {8, 0, 2, 5, 16},   // no such group
      {65535, 65535, 9, 5, 16},
  };
  for (const Case& c : cases) {
    auto p = Profile(c.group, c.slot, 255);
    NormalizeLayoutChoice(*p, c.edition);
    EXPECT_EQ(p->LayoutGroup(), c.wantGroup);
    EXPECT_EQ(p->LayoutSlot(), c.wantSlot);
  }
}

TEST(LayoutChoice, PredefinedPositionsNeverReadOutsideTheTable) {
  auto p = Profile(6, 40, 255);  // damaged after loading
  std::vector<CFramePos> out;
  // Group 6 has no layouts, so the positions come from edition 4's fallback, group 5 slot 16, with
  // six areas. The profile itself is not corrected and still says group 6 afterwards.
  GetPredefinedPositions(*p, 4, out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], GetLayoutGroups()[5].slots[16].areas[0]);
  EXPECT_EQ(p->LayoutGroup(), 6);
}

// An amount of 4 shifts the edge nearest the binding by 100 and the far edge by less. Position 1
// moves a frame right (120 to 220, 4870 to 4920), position 2 moves it left, and position 0 moves
// it away from the middle. Frames lying across the middle stay put.
TEST(FrameRect, MirrorAndBindingMargin) {
  struct Case {
    SpreadRect in;
    bool mirror;
    int position, amount;
    bool margin;
    SpreadRect want;
  } cases[] = {
      {{120, 80, 4870, 4910}, false, 1, 4, true, {220, 80, 4920, 4910}},
      {{120, 80, 4870, 4910}, false, 0, 4, true, {80, 80, 4770, 4910}},
      {{4000, 0, 6000, 10000}, false, 0, 20, true, {4000, 0, 6000, 10000}},
      {{4000, 0, 6000, 10000}, false, 3, 20, true, {4000, 0, 6000, 10000}},
      {{120, 80, 4870, 4910}, true, 0, 0, false, {5130, 80, 9880, 4910}},
      {{5130, 80, 9880, 4910}, false, 0, 4, true, {5230, 80, 9920, 4910}},
      {{5130, 80, 9880, 4910}, false, 2, 4, true, {5080, 80, 9780, 4910}},
      {{120, 80, 4870, 4910}, false, 7, 4, true, {120, 80, 4870, 4910}},  // unknown position: no margin
  };
  for (const Case& c : cases) {
    CFramePos pos;
    pos.photo = c.in;
    BindingMargin m{uint8_t(c.position), int8_t(c.amount)};
    SpreadRect out;
    // A null margin means no shift at all.
    CalcFrameImageRect(pos, c.margin ? &m : nullptr, 10000, 10000, &out, c.mirror);
    EXPECT_EQ(out, c.want);
  }
}

TEST(FrameRect, ScalesWithRoundingHalfUp) {
  CFramePos pos;
  pos.text = {5000, 1, 10000, 9999};
  SpreadRect out;
  CalcFrameTextRect(pos, nullptr, 1025, 768, &out, false);
  EXPECT_EQ(out, (SpreadRect{513, 0, 1025, 768}));  // 512.5 -> 513, 0.0768 -> 0, 767.92 -> 768
  // No result is expected here, only that the call gets through. INT32_MAX times 1024 does not fit
  // in 32 bits, so the arithmetic needs a wider type.
  pos.photo = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  CalcFrameImageRect(pos, nullptr, 1024, 768, &out, true);  // no overflow on hostile values
}

TEST(LayoutFile, ReadsBothVersionsFromTableBuiltBytes) {
  std::string records = Record({1, 2, 3, 4}, 1, {5, 6, 7, 8}, 2) + Record({10, 20, 30, 40}, 0, {}, 0);
  for (bool v11 : {false, true}) {
    std::string file = LayoutFile(v11 ? "V1.1" : "V1.0", 2, records, v11);
    std::vector<CFramePos> out;
    _PAGENUMSTYLE style;
    // A value no file here contains: V1.0 has no style block, so -7 must survive its reading,
    // while V1.1 replaces it with 3.
    style.position = -7;
    ASSERT_EQ(ParseLayoutFile(Bytes(file), file.size(), out, &style), LayoutFileResult::kRead);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].photo, (SpreadRect{1, 2, 3, 4}));
    EXPECT_EQ(out[0].kind, 1);
    EXPECT_EQ(out[0].text, (SpreadRect{5, 6, 7, 8}));
    EXPECT_EQ(out[0].mode, 2);
    EXPECT_EQ(out[1].photo, (SpreadRect{10, 20, 30, 40}));
    EXPECT_EQ(style.position, v11 ? 3 : -7);
    if (v11) {
      EXPECT_EQ(style.font.Face(), u"T");
      EXPECT_EQ(style.offset, 12);
    }
  }
}

TEST(LayoutFile, WriterMatchesTheTableAndRoundTrips) {
  std::vector<CFramePos> positions(2);
  positions[0].photo = {1, 2, 3, 4};
  positions[0].kind = 1;
  positions[0].text = {5, 6, 7, 8};
  positions[0].mode = 2;
  positions[1].photo = {10, 20, 30, 40};
  positions[1].mode = 0;
  VectorSink sink;
  // The writer takes no style, yet writes V1.1 with a style block of zeros.
  WriteLayoutFileBytes(positions, sink);
  std::string expected = "Brambleworx LayoutFile V1.1" + LE32(2) + Record({1, 2, 3, 4}, 1, {5, 6, 7, 8}, 2) +
                         Record({10, 20, 30, 40}, 0, {}, 0) + std::string(104, '\0');
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), expected);
  // 27 bytes of header, 4 of count and 104 of style make 135, plus 40 for each position.
  EXPECT_EQ(sink.bytes().size(), 135u + 40 * 2);
  std::vector<CFramePos> back;
  ASSERT_EQ(ParseLayoutFile(sink.bytes().data(), sink.bytes().size(), back, nullptr), LayoutFileResult::kRead);
  EXPECT_EQ(back, positions);
}

// An unknown version after a correct name is reported as unsupported; other damage is invalid. A
// count of zero is invalid too, so a file that reads has at least one position.
TEST(LayoutFile, HostileFilesYieldNoPositions) {
  std::string one = Record({1, 2, 3, 4}, 0, {}, 0);
  struct Case {
    std::string bytes;
    LayoutFileResult want;
  } cases[] = {
      {LayoutFile("V1.1", 0, "", true), LayoutFileResult::kInvalid},
      {LayoutFile("V1.1", -1, one, true), LayoutFileResult::kInvalid},
      {LayoutFile("V1.1", 0x7FFFFFFF, one, true), LayoutFileResult::kInvalid},
      {LayoutFile("V1.0", 2, one, false), LayoutFileResult::kInvalid},  // truncated
      {LayoutFile("V1.1", 1, one, false), LayoutFileResult::kInvalid},  // style cut off
      {LayoutFile("V9.9", 1, one, true), LayoutFileResult::kUnsupportedVersion},
      {"Brambleworx Layout", LayoutFileResult::kInvalid},
      {"", LayoutFileResult::kInvalid},
      {std::string(64, 'x'), LayoutFileResult::kInvalid},
  };
  for (const Case& c : cases) {
    std::vector<CFramePos> out;
    EXPECT_EQ(ParseLayoutFile(Bytes(c.bytes), c.bytes.size(), out, nullptr), c.want);
    EXPECT_TRUE(out.empty());
  }
}

// A file may hold no more positions than the largest predefined layout, in
// both forms; the largest count itself reads.
TEST(LayoutFile, PositionsBeyondTheLargestTableCountAreRefused) {
  std::string records;
  for (int i = 0; i < kMaxLayoutPositions + 1; ++i) records += Record({i, i, i + 1, i + 1}, 0, {}, 1);
  // Cuts off the last record, so count and data agree and the file at the limit is complete.
  const std::string most = records.substr(0, size_t(kMaxLayoutPositions) * 40);
  std::vector<CFramePos> out;
  std::string file = LayoutFile("V1.1", kMaxLayoutPositions, most, true);
  EXPECT_EQ(ParseLayoutFile(Bytes(file), file.size(), out, nullptr), LayoutFileResult::kRead);
  EXPECT_EQ(out.size(), size_t(kMaxLayoutPositions));
  // Emptied so that the check at the end shows that neither refused file added positions.
  out.clear();
  // All the records claimed are present, so the count alone is the reason for refusal.
  file = LayoutFile("V1.1", kMaxLayoutPositions + 1, records, true);
  EXPECT_EQ(ParseLayoutFile(Bytes(file), file.size(), out, nullptr), LayoutFileResult::kInvalid);
  file = LE32(kMaxLayoutPositions + 1) + records;
  EXPECT_EQ(ParseOldLayoutFile(Bytes(file), file.size(), out), LayoutFileResult::kInvalid);
  EXPECT_TRUE(out.empty());
  // Ties the constant to the table: adding a group for more photos means raising the limit as
  // well.
  EXPECT_EQ(kMaxLayoutPositions, GetLayoutGroups()[kLayoutGroups - 1].positions);
}

TEST(LayoutFile, OldHeaderlessFile) {
  // The old form is only a count and its records, 4 + 40 = 44 bytes, with neither name nor style.
  std::string file = LE32(1) + Record({1, 2, 3, 4}, 0, {}, 1);
  std::vector<CFramePos> out;
  EXPECT_EQ(ParseOldLayoutFile(Bytes(file), file.size(), out), LayoutFileResult::kRead);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].mode, 1);
  // One byte less leaves the only record incomplete, and the file is refused instead of read in
  // part.
  std::string cut = file.substr(0, file.size() - 1);
  out.clear();
  EXPECT_EQ(ParseOldLayoutFile(Bytes(cut), cut.size(), out), LayoutFileResult::kInvalid);
  EXPECT_TRUE(out.empty());
}
