/*
 * Checks how book data files are read and written, against byte strings that the tests put
 * together themselves from small field helpers. Such a file is a 32-byte magic ending in the
 * version, a profile of 65536 bytes (4464 in older versions), one entry per photo, then up to four
 * counted blocks of clip art, add files, links and shapes. The parsing tests feed these strings to
 * the parser with a pre-filled profile and look at what arrived; some write the parsed parts back
 * and compare bytes. Since the expected bytes come from a separate builder, a mistake shared by
 * reader and writer still shows.
 */
#include "bookmodel/portable/book_data_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "bookmodel/tests/portable/stored_fields.h"
#include "foundation/tests/portable/stored_name_cases.h"

namespace {

// An independent writer of book data files, field by field from the format
// tables (not the product's writer).
using fieldtest::LE32;
using fieldtest::Utf16Field;
std::string Ints(std::initializer_list<int32_t> values) {
  std::string s;
  for (int32_t v : values) s += LE32(uint32_t(v));
  return s;
}
std::string ClipArt(int32_t spread, int32_t category, int32_t item, int32_t x, int32_t y) {
  return Ints({spread, category, item, x, y});
}
// A record takes 544 bytes: 4 for the spread, 16 for the rectangle, 400 for 200 UTF-16 units, 4
// for the controls and 120 zero bytes. The damaged-block test depends on this size when it
// supplies 543.
std::string AddFile(int32_t spread, std::initializer_list<int32_t> rect, const std::u16string& path, int32_t controls) {
  return Ints({spread}) + Ints(rect) + Utf16Field(path, 200) + Ints({controls}) + std::string(120, '\0');
}
// Also 544 bytes, but split differently: the target precedes the text, and the 260 units of the
// address take 520 bytes with nothing after them.
std::string Link(int32_t spread, std::initializer_list<int32_t> rect, int32_t target, const std::u16string& address) {
  return Ints({spread}) + Ints(rect) + Ints({target}) + Utf16Field(address, 260);
}
// Thirteen 32-bit values, 52 bytes. Here the kind comes before the spread, while the other records
// start with the spread.
std::string Shape(int32_t kind, int32_t spread, int32_t width, uint32_t colour) {
  return Ints({kind, spread, width, int32_t(colour), 100, 200, 300, 400, 4 * width, 10, 20, 30, 40});
}
// The count is given apart from the records so that a test can claim a number that does not match
// what it supplies.
std::string Block(int32_t count, const std::string& records) { return LE32(uint32_t(count)) + records; }

struct Fixture {
  std::string magic;
  std::string profile;  // 65536 or 4464 bytes
  std::vector<std::u16string> names;
  std::vector<uint32_t> extras;  // per entry; empty: 0
  bool namesOnly = false;
  std::vector<std::string> blocks;  // complete blocks in file order

  // An entry is a 512-byte name, a 32-bit length and that many extra bytes; with namesOnly it is
  // the name alone. The photo count is not derived from names: the caller has to put it into the
  // profile through ProfileBytes.
  std::string Build() const {
    std::string s = magic + profile;
    for (size_t i = 0; i < names.size(); ++i) {
      s += Utf16Field(names[i], 256);
      if (namesOnly) continue;
      uint32_t extra = i < extras.size() ? extras[i] : 0;
      s += LE32(extra) + std::string(extra, 'e');
    }
    for (const std::string& b : blocks) s += b;
    return s;
  }
};

// Numbers are little-endian, so 0x00, 0x02 reads as 0x0200 = 512. The size must be above 4299, the
// last offset written.
std::string ProfileBytes(size_t size, int32_t photos) {
  std::string p(size, '\0');
  p[1402] = 0x00, p[1403] = 0x02;  // 512
  p[1404] = 0x00, p[1405] = 0x03;  // 768
  std::string count = LE32(uint32_t(photos));
  p.replace(1408, 4, count);
  p[4298] = 0x34, p[4299] = 0x12;  // the older home of the value at 4404
  return p;
}

// A fill that differs from the file's bytes shows afterwards which bytes the parser wrote and
// which it left alone.
std::unique_ptr<_BOOKPROFILE> MemoryProfile(uint8_t fill) {
  auto p = std::make_unique<_BOOKPROFILE>();
  memset(p->bytes, fill, kProfileSize);
  return p;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The blocks stand in file order, so a version that knows n of them is built from the first n.
const std::string kAllBlocks[4] = {
    Block(1, ClipArt(0, 30051, 2, 5000, 4000)),
    Block(1, AddFile(-1, {100, 200, 300, 400}, u"C:\\book\\add\\movie.wmv", 1)),
    Block(2, Link(0, {0, 0, 2000, 1000}, -1, u"http://example.com/") + Link(1, {1, 2, 3, 4}, 0, u"")),
    Block(1, Shape(kShapeEllipse, 1, 3, 0x0000FF)),
};

}  // namespace

// The size adds up as 32 + 65536 + 4 counts of 4 bytes = 65584. The expected profile is copied
// from the one written, so this checks the layout around it and not the values InitNewProfile
// chooses.
TEST(BookDataFile, EmptyBookIsMagicProfileAndFourEmptyBlocks) {
  auto profile = MemoryProfile(0);
  InitNewProfile(*profile, [] { return uint8_t(7); });
  VectorSink sink;
  WriteBookDataBytes(*profile, {}, 0, {}, {}, {}, {}, sink);
  ASSERT_EQ(sink.bytes().size(), 65584u);
  Fixture f{"Brambleworx ProfileDataFile V2.0", std::string(reinterpret_cast<char*>(profile->bytes), kProfileSize)};
  f.blocks = {Block(0, ""), Block(0, ""), Block(0, ""), Block(0, "")};
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), f.Build());
}

TEST(BookDataFile, WriterMatchesTheIndependentBuilderAndRoundTrips) {
  Fixture f{"Brambleworx ProfileDataFile V2.0", ProfileBytes(kProfileSize, 2), {u"a.jpg", u"b.png"}};
  f.blocks.assign(kAllBlocks, kAllBlocks + 4);
  std::string file = f.Build();

  // Memory starts as 0xAA, a value absent from the file's profile, so a profile byte the parser
  // failed to set would break the comparison at the end.
  auto profile = MemoryProfile(0xAA);
  BookDataContents contents;
  ASSERT_EQ(ParseBookData(Bytes(file), file.size(), *profile, contents), BookDataStatus::kRead);
  EXPECT_EQ(contents.photoNames, (std::vector<std::u16string>{u"a.jpg", u"b.png"}));
  ASSERT_EQ(contents.addFiles.size(), 1u);
  EXPECT_EQ(contents.addFiles[0].path, u"C:\\book\\add\\movie.wmv");
  EXPECT_EQ(contents.links[0].address, u"http://example.com/");
  EXPECT_EQ(contents.shapes[0].spread, 1);
  EXPECT_EQ(contents.shapes[0].kind, kShapeEllipse);
  EXPECT_EQ(contents.clipArts[0].category, 30051);

  VectorSink sink;
  // With two spreads, each record (on spread 0, 1 or -1) is kept, which the byte-for-byte match
  // needs.
  WriteBookDataBytes(*profile, contents.photoNames, 2, contents.clipArts, contents.addFiles, contents.links,
                     contents.shapes, sink);
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), file);
}

// With a spread count of 1 only spread 0 exists. Records on spread 1 or higher are dropped, while
// a negative spread survives.
TEST(BookDataFile, RecordsOfSpreadsThatAreGoneAreNotWritten) {
  auto profile = MemoryProfile(0);
  std::vector<_SPSHAPE> shapes(3);
  shapes[0].kind = 0, shapes[0].spread = 1;   // kind 0 but spread 1: gone with one spread
  shapes[1].kind = 4, shapes[1].spread = 0;   // kind 4 (not a spread) on spread 0: kept
  shapes[2].kind = 1, shapes[2].spread = -2;  // every spread: kept
  std::vector<_SPCA> clipArts(2);
  clipArts[0].spread = 0;
  clipArts[1].spread = 5;
  VectorSink sink;
  WriteBookDataBytes(*profile, {}, 1, clipArts, {}, {}, shapes, sink);
  BookDataContents back;
  ASSERT_EQ(ParseBookData(sink.bytes().data(), sink.bytes().size(), *profile, back), BookDataStatus::kRead);
  ASSERT_EQ(back.shapes.size(), 2u);
  EXPECT_EQ(back.shapes[0].kind, 4);
  EXPECT_EQ(back.shapes[1].spread, -2);
  // The stored count has to shrink with the records. Had it stayed 2, the parser would have taken
  // the next three counts and the first 8 bytes of a shape as a second 20-byte clip art.
  EXPECT_EQ(back.clipArts.size(), 1u);
}

TEST(BookDataFile, EveryOlderVersionReadsWithItsOwnRules) {
  struct Case {
    const char* magic;
    bool namesOnly;
    int blocks;
    bool moves4298;
  } cases[] = {
      {"Brambleworx Doduv Edit File V1.0", true, 0, true},  {"Brambleworx Doduv Edit File V1.1", false, 0, true},
      {"Brambleworx ProfileDataFile V1.1", false, 0, true}, {"Brambleworx ProfileDataFile V1.2", false, 1, true},
      {"Brambleworx ProfileDataFile V1.3", false, 2, true}, {"Brambleworx ProfileDataFile V1.4", false, 3, true},
      {"Brambleworx ProfileDataFile V1.5", false, 4, true}, {"Brambleworx ProfileDataFile V1.6", false, 4, false},
  };
  for (const Case& c : cases) {
    Fixture f{c.magic, ProfileBytes(kOldProfileSize, 3), {u"one.jpg", u"C:\\old\\two.jpg", u"three.jpg"}};
    f.namesOnly = c.namesOnly;
    // Seven extra bytes after the second name show that the third is found by skipping them; the
    // names-only version has no such bytes.
    f.extras = {0, 7, 0};
    f.blocks.assign(kAllBlocks, kAllBlocks + c.blocks);
    std::string file = f.Build();
    auto profile = MemoryProfile(0xAA);
    BookDataContents contents;
    ASSERT_EQ(ParseBookData(Bytes(file), file.size(), *profile, contents), BookDataStatus::kRead) << c.magic;
    // The second name comes back with its folder, so parsing returns names as stored. Reducing
    // them is the job of SafePhotoFileName.
    EXPECT_EQ(contents.photoNames, f.names) << c.magic;
    EXPECT_EQ(contents.objectBlocks, c.blocks);
    EXPECT_EQ(contents.clipArts.size(), c.blocks >= 1 ? 1u : 0u) << c.magic;
    EXPECT_EQ(contents.addFiles.size(), c.blocks >= 2 ? 1u : 0u) << c.magic;
    EXPECT_EQ(contents.links.size(), c.blocks >= 3 ? 2u : 0u) << c.magic;
    EXPECT_EQ(contents.shapes.size(), c.blocks >= 4 ? 1u : 0u) << c.magic;
    // Up to V1.5 the bytes 0x34, 0x12 at 4298 must turn up as 0x1234 at 4404. V1.6 keeps what the
    // file holds at 4404, which is zero here.
    EXPECT_EQ(profile->I32(4404), c.moves4298 ? 0x1234 : 0) << c.magic;
    EXPECT_EQ(profile->PageHeight(), 768);
    // An old profile fills only the first 4464 bytes; the parser must leave the rest of the
    // caller's memory as it was.
    for (size_t off : {size_t(4464), size_t(5000), kProfileSize - 1}) EXPECT_EQ(profile->bytes[off], 0xAA);
  }
}

TEST(BookDataFile, UnknownVersionsAndShortFilesAreRefused) {
  std::string v20 = "Brambleworx ProfileDataFile V2.0";
  std::string cases[] = {
      "Brambleworx ProfileDataFile V1.7" + ProfileBytes(kProfileSize, 0) + Block(0, "") + Block(0, "") + Block(0, "") +
          Block(0, ""),
      "Brambleworx ProfileDataFile V2.1" + ProfileBytes(kProfileSize, 0),
      "brambleworx ProfileDataFile V2.0" + ProfileBytes(kProfileSize, 0),
      v20 + ProfileBytes(kProfileSize - 1, 0),
      "Brambleworx ProfileDataFile V1.6" + ProfileBytes(kOldProfileSize - 1, 0),
      "Brambleworx ProfileDataFile V2.",
      "",
  };
  for (const std::string& file : cases) {
    auto profile = MemoryProfile(0x55);
    BookDataContents contents;
    contents.photoNames = {u"untouched"};
    EXPECT_EQ(ParseBookData(Bytes(file), file.size(), *profile, contents), BookDataStatus::kRefused);
    // Refusal must come before anything is changed. Offset 1408 begins the photo count, which is
    // zero in these files, so 0x55 shows that nothing was copied there.
    EXPECT_EQ(profile->bytes[1408], 0x55);
    EXPECT_EQ(contents.photoNames.size(), 1u);
  }
  // Magic and profile alone, 65568 bytes, are enough: missing blocks are no reason to refuse,
  // while one byte less is.
  std::string minimal = v20 + ProfileBytes(kProfileSize, 0);
  auto profile = MemoryProfile(0);
  BookDataContents contents;
  EXPECT_EQ(ParseBookData(Bytes(minimal), minimal.size(), *profile, contents), BookDataStatus::kRead);
}

TEST(BookDataFile, DamagedTablesAndBlocksReadAsFarAsTheyAreSound) {
  auto parse = [](const std::string& file) {
    auto profile = MemoryProfile(0);
    BookDataContents contents;
    EXPECT_EQ(ParseBookData(Bytes(file), file.size(), *profile, contents), BookDataStatus::kRead);
    return contents;
  };
  const std::string magic = "Brambleworx ProfileDataFile V2.0";
  // A count far beyond the entries present.
  Fixture huge{magic, ProfileBytes(kProfileSize, 0x7FFFFFFF), {u"a.jpg", u"b.jpg"}};
  EXPECT_EQ(parse(huge.Build()).photoNames.size(), 2u);
  // A negative count reads no photos but still the blocks.
  Fixture negative{magic, ProfileBytes(kProfileSize, -5)};
  negative.blocks.assign(kAllBlocks, kAllBlocks + 4);
  BookDataContents n = parse(negative.Build());
  EXPECT_TRUE(n.photoNames.empty());
  EXPECT_EQ(n.shapes.size(), 1u);
  // An extra length that runs past the end (or would wrap a 32-bit offset)
  // keeps the entry and ends the table.
  for (uint32_t extra : {0xFFFFFFFFu, 0xFFFFFDFCu, 1000000u}) {
    // An entry is 512 + 4 = 516 bytes before its extra part. 0xFFFFFDFC + 516 is exactly 2^32, so
    // a 32-bit offset would wrap to the start of the same entry; 1000000 runs past the end without
    // wrapping.
    std::string file = magic + ProfileBytes(kProfileSize, 3) + Utf16Field(u"a.jpg", 256) + LE32(extra) +
                       Utf16Field(u"b.jpg", 256) + LE32(0);
    EXPECT_EQ(parse(file).photoNames, std::vector<std::u16string>{u"a.jpg"});
  }
  // Object counts that claim more records than remain read the whole ones.
  Fixture blocks{magic, ProfileBytes(kProfileSize, 0)};
  // Two records of 20 bytes and 3 stray bytes make 43, which holds two whole records whatever the
  // count claims.
  blocks.blocks = {Block(0x7FFFFFFF, ClipArt(0, 30050, 0, 1, 2) + ClipArt(1, 30050, 0, 1, 2) + "xyz")};
  EXPECT_EQ(parse(blocks.Build()).clipArts.size(), 2u);
  blocks.blocks = {Block(-1, ClipArt(0, 30050, 0, 1, 2)), Block(1, std::string(543, 'x'))};
  BookDataContents b = parse(blocks.Build());
  EXPECT_TRUE(b.clipArts.empty());
  EXPECT_TRUE(b.addFiles.empty());
}

TEST(BookDataFile, TextsWithoutTerminatorStayInsideTheirRecord) {
  std::string name(512, 'A');  // 256 units of U+4141, no terminator
  std::string path(400, 'B'), address(520, 'C');
  std::string file = "Brambleworx ProfileDataFile V2.0" + ProfileBytes(kProfileSize, 1) + name + LE32(0) +
                     Block(0, "") + Block(1, Ints({0, 0, 0, 1, 1}) + path + Ints({0}) + std::string(120, 'D')) +
                     Block(1, Ints({0, 0, 0, 1, 1, -1}) + address) + Block(0, "");
  auto profile = MemoryProfile(0);
  BookDataContents c;
  ASSERT_EQ(ParseBookData(Bytes(file), file.size(), *profile, c), BookDataStatus::kRead);
  // The name may use all 256 units of its field, but path and address are cut one unit short of
  // theirs: 199 of 200 and 259 of 260.
  EXPECT_EQ(c.photoNames[0].size(), 256u);
  EXPECT_EQ(c.addFiles[0].path.size(), 199u);
  EXPECT_EQ(c.links[0].address.size(), 259u);
  // Written back, every text ends inside its field.
  VectorSink sink;
  WriteBookDataBytes(*profile, c.photoNames, 1, c.clipArts, c.addFiles, c.links, c.shapes, sink);
  // The first entry starts after magic and profile, at 32 + 65536. Bytes 510 and 511 are the last
  // unit of its name, so a 256-unit name loses its last character to the terminator when written.
  const uint8_t* entry = sink.bytes().data() + 65568;
  EXPECT_EQ(entry[510] | entry[511], 0);
}

TEST(BookDataFile, TruncationAtAnyOffsetNeverReadsPastTheEnd) {
  // An old version keeps the file small enough to cut at every offset.
  Fixture old{"Brambleworx ProfileDataFile V1.6", ProfileBytes(kOldProfileSize, 3), {u"a.jpg", u"b.jpg", u"c.jpg"}};
  old.extras = {5, 0, 9};
  old.blocks.assign(kAllBlocks, kAllBlocks + 4);
  Fixture current{"Brambleworx ProfileDataFile V2.0", ProfileBytes(kProfileSize, 3), old.names};
  current.extras = old.extras;
  current.blocks = old.blocks;
  // One profile serves each cut, since only the status and the number of names are checked and
  // neither depends on leftovers.
  auto profile = MemoryProfile(0);
  for (const Fixture* f : {&old, &current}) {
    std::string full = f->Build();
    size_t minimum = f == &old ? kBookDataMinimumOld : kBookDataMinimum20;
    // Far below the minimum the outcome is the same refusal, so the cut moves on by 251 bytes;
    // once it is within 64 bytes of the minimum or past it, it moves by one.
    for (size_t cut = 0; cut < full.size(); cut += cut < minimum - 64 ? 251 : 1) {
      // A copy of exactly `cut` bytes, so the sanitizer sees any read past it.
      std::unique_ptr<uint8_t[]> bytes(new uint8_t[cut ? cut : 1]);
      memcpy(bytes.get(), full.data(), cut);
      BookDataContents c;
      BookDataStatus status = ParseBookData(bytes.get(), cut, *profile, c);
      // Length against the minimum alone decides between reading and refusing. A cut inside the
      // names or blocks still reads, with fewer items.
      EXPECT_EQ(status == BookDataStatus::kRead, cut >= minimum) << cut;
      EXPECT_LE(c.photoNames.size(), 3u);
    }
  }
}

TEST(BookDataFile, PhotoNamesAreReducedToSafeFileNames) {
  for (const auto& c : nametest::StoredNameCases())
    EXPECT_EQ(SafePhotoFileName(c.stored), c.name) << nametest::Printable(c.stored);
}

TEST(BookDataFile, ManagerDefaultsCopyOnlyTheirFields) {
  std::vector<uint8_t> block(kProfileSize, 0x77);
  auto profile = MemoryProfile(0);
  // A block one byte too small is turned down as a whole.
  EXPECT_FALSE(ApplyManagerDefaults(*profile, block.data(), block.size() - 1));
  ASSERT_TRUE(ApplyManagerDefaults(*profile, block.data(), block.size()));
  size_t copied = 0;
  for (size_t i = 0; i < kProfileSize; ++i) {
    // The ranges are half-open. Any byte outside them must stay zero, so a newly copied field
    // needs its range here and its size in the sum below.
    bool inField = (i >= 4404 && i < 4408) || i == 4460 || i == 4304 || i == 4303 || (i >= 3772 && i < 3864) ||
                   (i >= 3864 && i < 3868) || (i >= 4308 && i < 4400) || (i >= 4400 && i < 4404);
    EXPECT_EQ(profile->bytes[i], inField ? 0x77 : 0) << i;
    copied += inField;
  }
  // Adds up to 199 bytes. This guards the list of ranges above against overlaps and typing errors.
  EXPECT_EQ(copied, 4u + 1 + 1 + 1 + 92 + 4 + 92 + 4);
  std::vector<uint8_t> old(kOldProfileSize, 0x11);
  std::vector<uint8_t> converted = ConvertOldManagerDefaults(old.data(), old.size());
  ASSERT_EQ(converted.size(), kProfileSize);
  // The old 4464 bytes stay at their offsets and the added tail is zero; input that is too short
  // gives an empty vector.
  EXPECT_EQ(converted[kOldProfileSize - 1], 0x11);
  EXPECT_EQ(converted[kOldProfileSize], 0);
  EXPECT_TRUE(ConvertOldManagerDefaults(old.data(), 100).empty());
}
