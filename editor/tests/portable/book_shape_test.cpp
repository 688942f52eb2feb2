// The book-wide settings' arithmetic: packed choices, clamps, unit
// conversions, the custom layout's drag and edits, the half-page conversions
// (checked by where the renderer's mapping puts every area) and the cover
// fields at their profile offsets.
#include "editor/dialogs/portable/book_shape.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

using namespace bookshape;

// The high value goes into the upper 16 bits, the low one into the lower 16: 7 and 31 give
// 0x7001F. A value that is negative or above 0xFFFF gives -1 as a whole instead of spilling into
// the other half.
TEST(BookShapeChoice, PackAndUnpack) {
  struct Case {
    int high, low;
    int32_t packed;
  } cases[] = {{0, 0, 0}, {1, 10, 0x1000A}, {7, 31, 0x7001F}, {3, 5, 0x30005},
               {-1, 0, -1}, {0, -1, -1}, {0x10000, 0, -1}, {0xFFFF, 0xFFFF, int32_t(0xFFFFFFFF)}};
  for (const Case& c : cases) EXPECT_EQ(PackChoice(c.high, c.low), c.packed) << c.high << "," << c.low;
  EXPECT_EQ(UnpackChoice(0x1000A), (Pair{1, 10}));
  EXPECT_EQ(UnpackChoice(-1), (Pair{-1, 0xFFFF}));  // the high half is sign-extended
  EXPECT_EQ(UnpackChoice(int32_t(0x8000'0003)), (Pair{-32768, 3}));
}

// Layouts have groups 0 to 7 with indexes 0 to 31, papers groups 0 to 3 with indexes 0 to 5. Each
// value is checked by itself and falls back to 0, so a bad group keeps a good index: 8, 3 becomes
// 0, 3. The halves of an unpacked -1 end at 0, 0 this way.
TEST(BookShapeChoice, LayoutAndPaperStartsStayInTheirTables) {
  struct Case {
    int group, index;
    Pair start;
  } layouts[] = {{0, 0, {0, 0}},   {7, 31, {7, 31}}, {8, 3, {0, 3}},     {1, 32, {1, 0}},
                 {-1, -5, {0, 0}}, {0, 10, {0, 10}}, {65535, 65535, {0, 0}}};
  for (const Case& c : layouts) EXPECT_EQ(LayoutStart(c.group, c.index), c.start) << c.group << "," << c.index;
  Case papers[] = {{0, 0, {0, 0}}, {3, 5, {3, 5}}, {4, 2, {0, 2}}, {2, 6, {2, 0}}, {65535, 65535, {0, 0}}};
  for (const Case& c : papers) EXPECT_EQ(PaperStart(c.group, c.index), c.start) << c.group << "," << c.index;
}

// PaperResult reports a choice only if it differs from the stored one, and a missing group counts
// as no choice. IsStorablePaper checks both halves: 0x20006 has a good group, but index 6 is past
// the last paper.
TEST(BookShapeChoice, PaperResultAndStorage) {
  EXPECT_EQ(PaperResult(1, 2, 0x10002), kNoChoice);  // unchanged
  EXPECT_EQ(PaperResult(1, 3, 0x10002), 0x10003);
  EXPECT_EQ(PaperResult(-1, 3, 0x10002), kNoChoice);
  EXPECT_EQ(PaperResult(3, 0, kNoChoice), 0x30000);
  struct Case {
    int32_t value;
    bool storable;
  } cases[] = {{0, true}, {0x30005, true}, {0x3FFFF, false}, {0x40000, false}, {0x20006, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(IsStorablePaper(c.value), c.storable) << std::hex << c.value;
}

// The limits are 100 and 1200. The typed value must be compared in 64 bits: 1 << 40 cut to 32 bits
// would be 0 and give 100 instead of 1200.
TEST(BookShapeSpreadSize, TypedValuesAndTrackbarSteps) {
  struct Typed {
    uint64_t typed;
    int side;
  } typed[] = {{1201, 1200}, {99, 100}, {777, 776}, {0, 100}, {1024, 1024}, {uint64_t(1) << 40, 1200}};
  for (const Typed& t : typed) EXPECT_EQ(ClampSpreadSide(t.typed), t.side) << t.typed;
  struct Step {
    // Codes 4 and 5 use the thumb, codes 0 and 2 go down by 8, 1 and 3 go up by 8, and 8 keeps the
    // position. The result is cut to a multiple of 8 before the limits apply: 503 gives 496, while
    // 103 gives 96 and is then raised to 100.
    int code, position, thumb, result;
  } steps[] = {{4, 0, 503, 496}, {5, 0, 1200, 1200}, {4, 0, 103, 100}, {0, 1024, 0, 1016}, {2, 104, 0, 100},
               {1, 1196, 0, 1200}, {3, 768, 0, 776}, {8, 768, 0, 768}};
  for (const Step& s : steps)
    EXPECT_EQ(SpreadTrackbarStep(s.code, s.position, s.thumb), s.result) << s.code << " " << s.position;
}

// A full side is 10000 units. 2 of 3 px is 6666.67 and rounds to 6667, whereas
// ViewerRectToSpreadUnits truncates the same ratio to 6666, so the two can't replace each other.
TEST(BookShapeUnits, ConversionsRoundHalfUpIn64Bits) {
  EXPECT_EQ(PixelsToUnits(512, 1024), 5000);
  EXPECT_EQ(PixelsToUnits(1, 3), 3333);
  EXPECT_EQ(PixelsToUnits(2, 3), 6667);
  EXPECT_EQ(PixelsToUnits(999999999, 1024), 9765624990LL);  // would overflow 32 bits
  EXPECT_EQ(UnitsToPixels(5000, 1024), 512);
  EXPECT_EQ(UnitsToPixels(3333, 768), 256);
  EXPECT_EQ(PixelsToUnits(100, 0), 0);  // no division by a zero extent
}

// Left and top move the rectangle and keep its size; width and height move only the right or
// bottom edge. Positions are clamped to 0 and maxUnits, but a size may reach past the spread:
// height 12000 puts the bottom at 13000. A size of zero or less, or one far too large, leaves the
// rectangle untouched.
TEST(BookShapeEdits, ClampIgnoreAndRewrite) {
  struct Case {
    EditField field;
    int64_t typed;
    bool pixels;
    int extent, maxUnits;
    SpreadRect after;
    bool applied;
    // Set only when the typed position was clamped, and given in the unit of the field: 2000 px
    // with a limit of 5000 units comes back as 512 px, not 5000.
    std::optional<int64_t> rewrite;
  } cases[] = {
      {EditField::kLeft, 12000, false, 1024, 10000, {10000, 1000, 12000, 3000}, true, 10000},
      {EditField::kLeft, 12000, false, 1024, 5000, {5000, 1000, 7000, 3000}, true, 5000},
      {EditField::kLeft, -5, false, 1024, 10000, {0, 1000, 2000, 3000}, true, 0},
      {EditField::kLeft, 2000, true, 1024, 10000, {10000, 1000, 12000, 3000}, true, 1024},
      {EditField::kLeft, 2000, true, 1024, 5000, {5000, 1000, 7000, 3000}, true, 512},
      {EditField::kLeft, 256, true, 1024, 10000, {2500, 1000, 4500, 3000}, true, std::nullopt},
      {EditField::kTop, 384, true, 768, 10000, {1000, 5000, 3000, 7000}, true, std::nullopt},
      {EditField::kWidth, 0, false, 1024, 10000, {1000, 1000, 3000, 3000}, false, std::nullopt},
      {EditField::kWidth, -300, false, 1024, 10000, {1000, 1000, 3000, 3000}, false, std::nullopt},
      {EditField::kWidth, 999999999, true, 1024, 10000, {1000, 1000, 3000, 3000}, false, std::nullopt},
      {EditField::kWidth, 4000, false, 1024, 10000, {1000, 1000, 5000, 3000}, true, std::nullopt},
      {EditField::kHeight, 12000, false, 768, 10000, {1000, 1000, 3000, 13000}, true, std::nullopt},
      {EditField::kHeight, 192, true, 768, 10000, {1000, 1000, 3000, 3500}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh rectangle, because ApplyEdit changes it in place.
    SpreadRect r{1000, 1000, 3000, 3000};
    const EditOutcome out = ApplyEdit(r, c.field, c.typed, c.pixels, c.extent, c.maxUnits);
    EXPECT_EQ(r, c.after) << int(c.field) << " " << c.typed;
    EXPECT_EQ(out.applied, c.applied) << int(c.field) << " " << c.typed;
    EXPECT_EQ(out.rewrite, c.rewrite) << int(c.field) << " " << c.typed;
  }
}

// Codes 1 to 4 drag corners, 5 to 8 single edges, 9 the whole rectangle, and 0 does nothing.
// Resizing snaps the new edge to a multiple of 4, moving snaps the offset: 21, -22 becomes 20,
// -20. Snapping goes toward zero, so in the corner case 100 - 150 = -50 becomes -48. That
// rectangle is 248 x 228 and is then shifted to 10, 10 with its size kept, which moves the right
// and bottom edges too.
TEST(BookShapeDrag, HandlesSnapStopAndStayInside) {
  const SpreadRect preview{10, 10, 410, 310};
  const SpreadRect s{100, 100, 200, 180};
  struct Case {
    int code, dx, dy;
    SpreadRect result;
  } cases[] = {
      {1, -7, -9, {92, 88, 200, 180}},     // snapped toward zero: 93 -> 92, 91 -> 88
      {2, 10, -10, {100, 88, 208, 180}},   // only top and right
      {3, -10, 10, {88, 100, 200, 188}},   // only left and bottom
      {4, 13, 13, {100, 100, 212, 192}},   // only right and bottom
      {5, 150, 0, {200, 100, 200, 180}},   // the left edge stops at the right one
      {6, 0, 200, {100, 180, 200, 180}},   // the top edge stops at the bottom one
      {7, -300, 0, {100, 100, 100, 180}},  // the right edge stops at the left one
      {8, 0, -300, {100, 100, 200, 100}},  // the bottom edge stops at the top one
      {9, 21, -22, {120, 80, 220, 160}},   // moved by the snapped offset
      {9, -500, 0, {10, 100, 110, 180}},   // pushed back inside, size kept
      {9, 500, 500, {310, 230, 410, 310}},
      {1, -150, -150, {10, 10, 258, 238}},  // a corner dragged out: the rectangle moves back inside
      {0, 50, 50, {100, 100, 200, 180}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DragRect(c.code, s, c.dx, c.dy, preview), c.result) << c.code << " " << c.dx << "," << c.dy;
}

TEST(BookShapeDrag, PreviewPixelsToUnits) {
  const SpreadRect preview{20, 40, 420, 340};  // 400 x 300
  EXPECT_EQ(PreviewToUnits({20, 40, 220, 190}, preview, 10000), (SpreadRect{0, 0, 5000, 5000}));
  // The last argument scales only the horizontal axis: half the preview width is 2500 of 5000
  // units, while half the height stays 5000.
  EXPECT_EQ(PreviewToUnits({20, 40, 220, 190}, preview, 5000), (SpreadRect{0, 0, 2500, 5000}));
  EXPECT_EQ(PreviewToUnits({21, 41, 22, 42}, preview, 10000), (SpreadRect{25, 33, 50, 66}));  // halves up
}

namespace {

std::vector<CFramePos> Spread(std::initializer_list<std::pair<SpreadRect, SpreadRect>> rects) {
  std::vector<CFramePos> areas;
  for (const auto& [photo, text] : rects) {
    CFramePos a;
    a.photo = photo;
    a.text = text;
    areas.push_back(a);
  }
  return areas;
}

// Puts a unit rectangle through the renderer's own mapping by making it the photo of a temporary
// area. The tests thus compare with what drawing uses and not with a second copy of the
// arithmetic.
SpreadRect Pixels(const SpreadRect& units, int width, int height, bool mirror) {
  CFramePos p;
  p.photo = units;
  SpreadRect out;
  CalcFrameImageRect(p, nullptr, width, height, &out, mirror);
  return out;
}

}  // namespace

TEST(BookShapeHalfPage, KeepsTheFirstHalfOfAnOddCount) {
  // Three areas give 3 / 2 = 1, so only the first is kept.
  auto areas = Spread({{{100, 100, 1000, 1000}, {}}, {{1100, 100, 2000, 1000}, {}}, {{5100, 100, 6000, 1000}, {}}});
  PrepareHalfPage(areas, false, false);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].photo, (SpreadRect{100, 100, 1000, 1000}));
}

// For every binding and every choice before and after the editor: what the
// editor shows as the left page is where the book draws the left page, and
// the right page is the same shifted or the mirror, as finally chosen.
TEST(BookShapeHalfPage, RenderedSpreadMatchesTheEditorsPreview) {
  const int pageW = 512, pageH = 768, spreadW = 2 * pageW;
  for (bool rtl : {false, true})
    for (bool before : {false, true})
      for (bool after : {false, true}) {
        SCOPED_TRACE(testing::Message() << "rtl " << rtl << " before " << before << " after " << after);
        // Four areas, two on each half of the spread. The second has no text, to check that none
        // appears when it is copied.
        auto areas = Spread({{{500, 1000, 2000, 4000}, {2500, 1000, 4000, 4000}},
                             {{600, 5000, 1600, 9000}, {}},
                             {{5500, 1000, 7000, 4000}, {}},
                             {{6000, 5000, 9000, 9000}, {}}});
        PrepareHalfPage(areas, rtl, before);
        ASSERT_EQ(areas.size(), 2u);
        // The editor shows its areas unmirrored on the left half (its
        // preview is the left page at twice its width).
        std::vector<CFramePos> shown = areas;
        // Doubles the two areas in place, with the copy of area i at i + 2. That is why the
        // editor's view had to be saved before this call.
        FinishHalfPage(areas, rtl, after);
        ASSERT_EQ(areas.size(), 4u);
        for (size_t i = 0; i < 2; ++i) {
          const SpreadRect preview = Pixels(shown[i].photo, spreadW, pageH, false);
          // The two rendered copies of area i: one on each visual page.
          SpreadRect a = Pixels(areas[i].photo, spreadW, pageH, rtl);
          SpreadRect b = Pixels(areas[i + 2].photo, spreadW, pageH, rtl);
          // Which of the two copies lands on the left page depends on the binding, so they are put
          // in screen order before comparing.
          if (a.left >= pageW) std::swap(a, b);
          EXPECT_EQ(a, preview) << "left page, area " << i;
          // With a spread of 1024 px, a preview from 50 to 200 is expected at 824 to 974 when
          // mirrored and at 562 to 712 when shifted by one page.
          const SpreadRect right = after ? SpreadRect{spreadW - preview.right, preview.top, spreadW - preview.left,
                                                      preview.bottom}
                                         : SpreadRect{preview.left + pageW, preview.top, preview.right + pageW,
                                                      preview.bottom};
          EXPECT_EQ(b, right) << "right page, area " << i;
        }
        EXPECT_TRUE(areas[1].text.IsEmpty());
        EXPECT_TRUE(areas[3].text.IsEmpty()) << "an area without text gets none on the right page";
        EXPECT_EQ(areas[2].kind, 0);
        EXPECT_EQ(areas[2].mode, 1);
      }
}

// The new left edge comes from the old right one, 10000 - 2000 = 8000, and the new right one from
// the old left, so left stays below right. Photo and text are mirrored separately within the same
// width.
TEST(BookShapeHalfPage, SpreadMirrorIsItsOwnInverse) {
  auto areas = Spread({{{500, 1000, 2000, 4000}, {2500, 1000, 4000, 4000}}});
  MirrorAreas(areas, 10000);
  EXPECT_EQ(areas[0].photo, (SpreadRect{8000, 1000, 9500, 4000}));
  EXPECT_EQ(areas[0].text, (SpreadRect{6000, 1000, 7500, 4000}));
  MirrorAreas(areas, 10000);
  EXPECT_EQ(areas[0].photo, (SpreadRect{500, 1000, 2000, 4000}));
}

TEST(BookShapeCover, FieldsAtTheirOffsets) {
  auto profile = std::make_unique<_BOOKPROFILE>();
  // The filler shows up stray writes: the bytes just before and after a field must still be 0xEE.
  std::fill(std::begin(profile->bytes), std::end(profile->bytes), uint8_t(0xEE));
  SetCoverColour(*profile, 0x12, 0x34, 0x56);
  EXPECT_EQ(profile->bytes[2143], 0xEE);
  EXPECT_EQ(profile->bytes[2144], 0x12);
  EXPECT_EQ(profile->bytes[2145], 0x34);
  EXPECT_EQ(profile->bytes[2146], 0x56);
  EXPECT_EQ(profile->bytes[2147], 0xEE);

  // Characters take two bytes, low byte first. 99 of them and the closing zero fill bytes 200 to
  // 399, so a longer title must be cut or it would run into the bytes behind it.
  SetCoverTitle(*profile, std::u16string(120, u'T'));
  SetCoverAuthor(*profile, u"Ann");
  for (int i = 0; i < 99; ++i) ASSERT_EQ(profile->bytes[200 + 2 * i], 'T') << i;
  EXPECT_EQ(profile->bytes[200 + 2 * 99], 0) << "the title stops at 99 characters";
  EXPECT_EQ(profile->bytes[800], 'A');
  EXPECT_EQ(profile->bytes[804], 'n');
  EXPECT_EQ(profile->bytes[806], 0);
  EXPECT_EQ(profile->bytes[199], 0xEE);
  EXPECT_EQ(profile->Title().size(), 99u);
}

// The radio order differs from the style numbers, so both directions need a mapping. Styles 0 to 7
// convert back to their own radio; any other value, negative ones included, selects the last
// radio, 8.
TEST(BookShapeCover, StyleRadios) {
  const int styles[] = {5, 0, 6, 1, 4, 3, 7, 2, 8};
  for (int radio = 0; radio < kCoverStyleRadios; ++radio) {
    EXPECT_EQ(CoverStyleOfRadio(radio), styles[radio]);
    if (styles[radio] <= 7) {
      EXPECT_EQ(CoverRadioOfStyle(styles[radio]), radio);
    }
  }
  for (int style : {8, 9, -1, 127}) EXPECT_EQ(CoverRadioOfStyle(style), 8) << style;
}

// Music kept on a machine without sound output must still look like sound.
TEST(BookShapeMusic, SoundFilesAreKnownByTheirHeader) {
  auto bytes = [](std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
  };
  // A literal's bytes, zeros included.
  auto text = [](const auto& literal) { return std::vector<uint8_t>(std::begin(literal), std::end(literal) - 1); };
  // A RIFF file counts only if the type at byte 8 is WAVE or RMID, so AVI and a header cut off
  // before that point fail. Two literals are split in front of AVI and AIFF because a hex escape
  // takes in every hex digit that follows, and the A would become part of \x00.
  struct Case {
    const char* name;
    std::vector<uint8_t> head;
    // A bare MP3 frame has no text mark, so its header bits must hold up: each of the bad frames
    // changes a single byte of the good one to a reserved or invalid value. JPEG also starts with
    // 0xFF, so the first byte alone proves nothing.
    bool sound;
  } cases[] = {
      {"wav", text("RIFF\x24\x00\x00\x00WAVEfmt "), true},
      {"rmi", text("RIFF\x24\x00\x00\x00RMIDdata"), true},
      {"avi is no sound", text("RIFF\x24\x00\x00\x00" "AVI LIST"), false},
      {"midi", text("MThd\x00\x00\x00\x06"), true},
      {"mp3 with tag", text("ID3\x03\x00\x00\x00\x00\x0f\x76"), true},
      {"mp3 frame", bytes({0xFF, 0xFB, 0x90, 0x64, 0, 0}), true},
      {"mp3 reserved version", bytes({0xFF, 0xEB, 0x90, 0x64}), false},
      {"mp3 reserved layer", bytes({0xFF, 0xF9, 0x90, 0x64}), false},
      {"mp3 bad bit rate", bytes({0xFF, 0xFB, 0xF0, 0x64}), false},
      {"mp3 bad sample rate", bytes({0xFF, 0xFB, 0x9C, 0x64}), false},
      {"wma", bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}),
       true},
      {"wma cut short", bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11}), false},
      {"aiff", text("FORM\x00\x00\x10\x00" "AIFFCOMM"), true},
      {"au", text(".snd\x00\x00\x00\x18"), true},
      {"text", text("plain words, no sound"), false},
      {"jpeg", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}), false},
      {"riff cut short", text("RIFF\x24\x00\x00\x00WA"), false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasSoundFileHeader(c.head), c.sound) << c.name;
}
