/*
 * Checks the fixed-layout book profile: the bytes of a new one, the accessors that read and write
 * fields at fixed offsets, and the functions that turn stored values into usable ones. The tests
 * go through the accessors and then look at the raw bytes, or the other way round, so a shifted
 * offset shows up. Damaged values are corrected on reading for use, while edition labels and cover
 * fonts may be written back into the profile.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bookmodel/portable/book_profile.h"

namespace {
// The random source is passed in as a constant, which makes a new profile repeatable. The record
// lives on the heap.
std::unique_ptr<_BOOKPROFILE> NewProfile(uint8_t random = 0) {
  auto p = std::make_unique<_BOOKPROFILE>();
  InitNewProfile(*p, [random] { return random; });
  return p;
}
}  // namespace

TEST(BookProfile, NewProfileIsZeroExceptItsDefaults) {
  for (uint8_t random : {uint8_t(0), uint8_t(128), uint8_t(255)}) {
    auto p = NewProfile(random);
    // These three bytes depend on the random source but stay at 127 or above even for a source of
    // 0. They are zeroed after the check so that the rest can be compared in one piece.
    for (size_t off : {size_t(2144), size_t(2145), size_t(2146)}) {
      EXPECT_GE(p->bytes[off], 127);
      p->bytes[off] = 0;
    }
    auto expected = std::make_unique<_BOOKPROFILE>();
    // The expected record is built by hand, not by InitNewProfile, so a default that is missing,
    // added or moved breaks the comparison.
    memset(expected->bytes, 0, kProfileSize);
    expected->SetU16(1402, 512);
    expected->SetU16(1404, 768);
    expected->bytes[1947] = 1;
    expected->bytes[1948] = 1;
    expected->SetU16(2970, 0xFFFE);
    expected->SetI32(3896, -1);
    expected->SetI32(4404, 1024);
    expected->bytes[4411] = 8;
    EXPECT_EQ(memcmp(p->bytes, expected->bytes, kProfileSize), 0);
  }
}

TEST(BookProfile, AccessorsUseTheFixedOffsetsLittleEndian) {
  auto p = NewProfile();
  p->SetTitle(u"Summer");
  EXPECT_EQ(p->bytes[200], 'S');
  EXPECT_EQ(p->bytes[201], 0);
  p->SetImageCount(0x01020304);
  EXPECT_EQ(p->bytes[1408], 0x04);
  EXPECT_EQ(p->bytes[1411], 0x01);
  // Items 1 to 5 lie in a row, 40 bytes apart: 2352 + 4 * 40 = 2512. Item 6 lies elsewhere, at
  // 4418, so its offset cannot be worked out from the others.
  p->SetSortItemName(1, u"a");
  p->SetSortItemName(5, u"e");
  p->SetSortItemName(6, u"f");
  EXPECT_EQ(p->bytes[2352], 'a');
  EXPECT_EQ(p->bytes[2512], 'e');
  EXPECT_EQ(p->bytes[4418], 'f');
  EXPECT_EQ(p->SortItemName(6), u"f");
  // The margin takes two bytes, the second one signed: -4 is stored as 0xFC and must come back
  // negative.
  p->SetMargin({1, -4});
  EXPECT_EQ(p->bytes[3894], 1);
  EXPECT_EQ(p->bytes[3895], 0xFC);
  EXPECT_EQ(p->Margin().amount, -4);
}

TEST(BookProfile, TextFieldsAreBoundedByTheirField) {
  auto p = NewProfile();
  // A title without a terminator reads its 100 units and stops there.
  for (size_t i = 0; i < 100; ++i) p->SetU16(200 + 2 * i, u'x');
  // Byte 400 is the first after the title (200 + 2 * 100). The y there shows whether a read or a
  // write runs over the end.
  p->SetU16(400, u'y');
  EXPECT_EQ(p->Title(), std::u16string(100, u'x'));
  // Writing keeps the terminator inside the field.
  p->SetTitle(std::u16string(300, u'z'));
  // A title of 300 units is cut to 99, which leaves unit 99, at byte 398, for the terminator.
  EXPECT_EQ(p->Title(), std::u16string(99, u'z'));
  EXPECT_EQ(p->U16(200 + 198), 0);
  EXPECT_EQ(p->U16(400), u'y');
}

// The ForUse getters replace values out of range with a default, here 512 x 768 for a page of 0 x
// 0 and 0 for the types, cells and positions, without changing the record.
TEST(BookProfile, DamagedValuesAreRangeCheckedForUse) {
  auto p = NewProfile();
  p->SetPageSize(0, 0);
  p->SetPaperType(99);
  p->SetPaperCell(6);
  p->bytes[1946] = 9;
  p->bytes[3868] = 0xFF;
  EXPECT_EQ(p->PageWidthForUse(), 512);
  EXPECT_EQ(p->PageHeightForUse(), 768);
  EXPECT_EQ(p->PaperTypeForUse(), 0);
  EXPECT_EQ(p->PaperCellForUse(), 0);
  EXPECT_EQ(p->TitlePositionForUse(), 0);
  EXPECT_EQ(p->PublisherPositionForUse(), 0);
  EXPECT_EQ(p->PaperType(), 99);  // the stored value is left as it was
}

TEST(BookProfile, EditionLabelsFillOnlyEmptyOnesAndCutTheTwentiethUnit) {
  auto p = NewProfile();
  p->SetText(4056, 20, u"Mine");
  // A label full to its twentieth unit has no terminator. It counts as filled, so its text is
  // kept, but it is cut to 19 units to make room for one.
  for (size_t i = 0; i < 20; ++i) p->SetU16(4096 + 2 * i, u'w');
  FillEditionLabels(*p, 7);
  EXPECT_EQ(p->Text(4056, 20), u"Mine");
  EXPECT_EQ(p->Text(4136, 20), u"作成者");
  EXPECT_EQ(p->Text(4176, 20), u"整理番号");
  EXPECT_EQ(p->Text(4096, 20), std::u16string(19, u'w'));
  auto q = NewProfile();
  FillEditionLabels(*q, 2);
  EXPECT_EQ(q->Text(4056, 20), u"工事写真台帳");
  EXPECT_EQ(q->Text(4256, 20), u"工期");
}

// The editions differ in more than the face: 2, 7 and 9 give negative heights, which in a Windows
// LOGFONT mean character height instead of cell height. A charSet of 1 is DEFAULT_CHARSET.
TEST(BookProfile, CoverFontDefaultsByEditionAndLanguage) {
  struct Case {
    CoverFontKind kind;
    int edition;
    bool ja;
    int height, weight;
    std::u16string face;
  } cases[] = {
      {CoverFontKind::kTitle, 4, false, 18, 400, u"Arial"},
      {CoverFontKind::kAuthor, 1, true, 12, 400, u"ＭＳ ゴシック"},
      {CoverFontKind::kHeading, 4, false, 12, 400, u"Arial"},
      {CoverFontKind::kTitle, 2, false, -15, 400, u"Arial"},
      {CoverFontKind::kAuthor, 9, false, -15, 700, u"ＭＳ 明朝"},
      {CoverFontKind::kHeading, 7, false, -30, 400, u"ＭＳ ゴシック"},
  };
  for (const Case& c : cases) {
    PortableLogFont f = DefaultCoverFont(c.kind, c.edition, c.ja);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.weight, c.weight);
    EXPECT_EQ(f.Face(), c.face);
    EXPECT_EQ(f.charSet, 1);
  }
}

TEST(BookProfile, ArialTitleOfEditionTwoReadsBackAsTheDefault) {
  auto p = NewProfile();
  PortableLogFont arial;
  arial.height = 40;
  arial.SetFace(u"Arial");
  p->SetFont(1952, arial);
  // Edition 4 takes the stored Arial as it is, height 40 included. Edition 2 treats an Arial title
  // as not chosen, answers with its own default and overwrites the stored font, so the order of
  // these two calls matters.
  EXPECT_EQ(ResolveCoverFont(*p, CoverFontKind::kTitle, 4, false).height, 40);
  PortableLogFont reset = ResolveCoverFont(*p, CoverFontKind::kTitle, 2, false);
  EXPECT_EQ(reset.height, -15);
  EXPECT_EQ(p->Font(1952).height, -15);  // stored too
}

TEST(BookProfile, FontFaceWithoutTerminatorStaysInsideItsField) {
  // 92 bytes is the size of a LOGFONTW: 28 bytes of numbers and 32 UTF-16 units of face name.
  // Filled with 'A' throughout, the name has no terminator and must end at 32 units.
  uint8_t bytes[92];
  memset(bytes, 'A', sizeof bytes);
  PortableLogFont f = PortableLogFont::Read(bytes);
  EXPECT_EQ(f.Face().size(), 32u);
}
