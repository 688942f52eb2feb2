/*
 * Checks a clipboard block of photo records, each with an optional side file, by producing the
 * same layout twice: through AppendImageClipRecord and by hand in a byte string. The two must
 * agree byte for byte, and ReadImageClipBlock must then return the names, times and byte ranges
 * that went in. A table of damaged or odd blocks settles which ones end the reading and which cost
 * a single record. The last test covers a separate name check and shares no state with the others.
 */
#include "editor/shell/portable/image_clip_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An independent builder: fields written at their offsets in a byte string.
struct Raw {
  std::string bytes;
  void U32(uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }  // tests run little-endian
  // The field takes 512 bytes whatever the name's length, low byte of each unit first. The unused
  // rest stays zero, which is what terminates a short name; 256 units would fill the field and
  // leave no terminator.
  void Name(const std::u16string& name, size_t units = 256) {
    std::string field(512, '\0');
    for (size_t i = 0; i < name.size() && i < units; ++i) {
      field[2 * i] = char(name[i] & 0xFF);
      field[2 * i + 1] = char(name[i] >> 8);
    }
    bytes += field;
  }
  // The order matters: the first value is read back as `created` and the third as `written`.
  void Times(uint64_t a, uint64_t b, uint64_t c) {
    for (uint64_t v : {a, b, c}) bytes.append(reinterpret_cast<const char*>(&v), 8);
  }
  // The header is 4 + 512 + 24 = 540 bytes, and the length at its front counts only the data that
  // follows it.
  void File(const std::u16string& name, const std::string& data, uint64_t t = 0x01D2000000000000ull) {
    U32(uint32_t(data.size()));
    Name(name);
    Times(t, t + 1, t + 2);
    bytes += data;
  }
  // A zero where the side file's length would stand closes the record without a side file, so no
  // name or times follow it.
  void Photo(const std::u16string& name, const std::string& data) {
    File(name, data);
    U32(0);
  }
  ClipReadResult Read() const { return ReadImageClipBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
};

// Offsets count from the start of the block, so a part can be cut straight out of the bytes that
// were read.
std::string PartBytes(const Raw& raw, const ClipFilePart& part) { return raw.bytes.substr(part.offset, part.size); }

TEST(ImageClipBlock, WriterMatchesTheIndependentLayoutAndReadsBack) {
  const std::string photo = "\xFF\xD8photo bytes\xFF\xD9", info = "ledger row";
  std::vector<uint8_t> block;
  // The input structs point into `photo` and `info`, so both strings must outlive the append
  // calls.
  ClipFileIn a{u"IMG_0001.JPG", {1, 2, 3}, reinterpret_cast<const uint8_t*>(photo.data()), photo.size()};
  ClipFileIn aInfo{u"IMG_0001.txt", {4, 5, 6}, reinterpret_cast<const uint8_t*>(info.data()), info.size()};
  // The size of 4 takes just the first bytes, FF D8 'p' 'h', which shows that the given size
  // decides and not the string's end.
  ClipFileIn b{u"写真.jpg", {7, 8, 9}, reinterpret_cast<const uint8_t*>(photo.data()), 4};
  ASSERT_TRUE(AppendImageClipRecord(block, a, &aInfo));
  ASSERT_TRUE(AppendImageClipRecord(block, b, nullptr));

  Raw raw;
  raw.U32(uint32_t(photo.size()));
  raw.Name(u"IMG_0001.JPG");
  raw.Times(1, 2, 3);
  raw.bytes += photo;
  raw.U32(uint32_t(info.size()));
  raw.Name(u"IMG_0001.txt");
  raw.Times(4, 5, 6);
  raw.bytes += info;
  raw.U32(4);
  raw.Name(u"写真.jpg");
  raw.Times(7, 8, 9);
  raw.bytes += photo.substr(0, 4);
  raw.U32(0);
  // This has to stop the test on a mismatch, because the offsets read below are looked up in
  // `raw.bytes`.
  ASSERT_EQ(std::string(block.begin(), block.end()), raw.bytes);

  ClipReadResult read = raw.Read();
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.skipped, 0u);
  EXPECT_FALSE(read.truncated);
  EXPECT_EQ(read.records[0].photo.name, u"IMG_0001.JPG");
  EXPECT_EQ(PartBytes(raw, read.records[0].photo), photo);
  EXPECT_EQ(read.records[0].photo.times.written, 3u);
  ASSERT_TRUE(read.records[0].hasSide);
  EXPECT_EQ(read.records[0].side.name, u"IMG_0001.txt");
  EXPECT_EQ(PartBytes(raw, read.records[0].side), info);
  EXPECT_EQ(read.records[0].side.times.created, 4u);
  EXPECT_EQ(read.records[1].photo.name, u"写真.jpg");
  EXPECT_FALSE(read.records[1].hasSide);
  EXPECT_EQ(PartBytes(raw, read.records[1].photo), "\xFF\xD8ph");
}

TEST(ImageClipBlock, LongNamesAreCutTo255UnitsAndEmptyPhotosRefused) {
  std::vector<uint8_t> block;
  const std::string data = "x";
  // Of the 256 units in the field one is kept for the terminator, so 300 units come back as 255.
  ClipFileIn photo{std::u16string(300, u'a'), {}, reinterpret_cast<const uint8_t*>(data.data()), 1};
  ASSERT_TRUE(AppendImageClipRecord(block, photo, nullptr));
  ClipReadResult read = ReadImageClipBlock(block.data(), block.size());
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0].photo.name, std::u16string(255, u'a'));
  ClipFileIn empty{u"a.jpg", {}, nullptr, 0};
  EXPECT_FALSE(AppendImageClipRecord(block, empty, nullptr));
}

TEST(ImageClipBlock, HostileBlocksGiveOnlyBoundedRecordsWithPlainNames) {
  struct Case {
    const char* what;
    Raw block;
    size_t records, skipped;
    bool truncated;
  };
  auto make = [](auto fill) {
    Raw r;
    fill(r);
    return r;
  };
  const std::string jpeg = "JPEGDATA";
  // A length that runs past the block, or a missing side length, sets `truncated` and ends the
  // reading; records already read are kept. A bad photo name adds to `skipped`, and reading goes
  // on behind it, as its lengths still lead to the next record. Fewer than 540 bytes, or a photo
  // length of zero as in the zero tail, ends the block quietly.
  std::vector<Case> cases = {
      {"empty", Raw{}, 0, 0, false},
      {"shorter than a header", make([](Raw& r) { r.bytes = std::string(539, '\x01'); }), 0, 0, false},
      {"zero tail after a record", make([&](Raw& r) { r.Photo(u"a.jpg", jpeg); r.bytes += std::string(4096, '\0'); }), 1, 0, false},
      {"photo length past the end", make([&](Raw& r) { r.File(u"a.jpg", jpeg); r.bytes.resize(r.bytes.size() - 3); }), 0, 0, true},
      {"huge photo length", make([](Raw& r) { r.U32(0xFFFFFFF0u); r.Name(u"a.jpg"); r.Times(0, 0, 0); r.bytes += "abc"; }), 0, 0, true},
      {"side length missing", make([&](Raw& r) { r.File(u"a.jpg", jpeg); }), 0, 0, true},
      {"huge side length", make([&](Raw& r) { r.File(u"a.jpg", jpeg); r.U32(0x7FFFFFFFu); r.Name(u"a.txt"); r.Times(0, 0, 0); }), 0, 0, true},
      {"side past the end", make([&](Raw& r) { r.File(u"a.jpg", jpeg); r.File(u"a.txt", "info"); r.bytes.pop_back(); }), 0, 0, true},
      {"good record then a truncated one", make([&](Raw& r) { r.Photo(u"a.jpg", jpeg); r.File(u"b.jpg", jpeg); }), 1, 0, true},
      {"parent folder", make([&](Raw& r) { r.Photo(u"..\\..\\evil.jpg", jpeg); r.Photo(u"ok.jpg", jpeg); }), 1, 1, false},
      {"forward slash", make([&](Raw& r) { r.Photo(u"../evil.jpg", jpeg); }), 0, 1, false},
      {"drive", make([&](Raw& r) { r.Photo(u"C:\\Windows\\evil.jpg", jpeg); }), 0, 1, false},
      {"stream colon", make([&](Raw& r) { r.Photo(u"a.jpg:stream", jpeg); }), 0, 1, false},
      {"dot dot alone", make([&](Raw& r) { r.Photo(u"..", jpeg); }), 0, 1, false},
      {"empty name", make([&](Raw& r) { r.Photo(u"", jpeg); }), 0, 1, false},
      {"device", make([&](Raw& r) { r.Photo(u"NUL.jpg", jpeg); }), 0, 1, false},
      {"trailing dot", make([&](Raw& r) { r.Photo(u"a.jpg.", jpeg); }), 0, 1, false},
      {"control character", make([&](Raw& r) { r.Photo(u"a\u0001.jpg", jpeg); }), 0, 1, false},
      {"unterminated name of 256 units", make([&](Raw& r) {
         // The 512 'a' bytes make 256 nonzero units, so the name has no end inside its field. The
         // lengths around it are sound, which lets the reader drop this record and still find
         // next.jpg.
         r.U32(uint32_t(jpeg.size()));
         r.bytes += std::string(512, 'a');
         r.Times(0, 0, 0);
         r.bytes += jpeg;
         r.U32(0);
         r.Photo(u"next.jpg", jpeg);
       }), 1, 1, false},
      {"bad side name keeps the photo", make([&](Raw& r) { r.File(u"a.jpg", jpeg); r.File(u"..\\a.txt", "info"); }), 1, 0, false},
  };
  for (const Case& c : cases) {
    ClipReadResult read = c.block.Read();
    EXPECT_EQ(read.records.size(), c.records) << c.what;
    EXPECT_EQ(read.skipped, c.skipped) << c.what;
    EXPECT_EQ(read.truncated, c.truncated) << c.what;
    for (const ClipRecord& r : read.records) {
      EXPECT_FALSE(SafeClipFileName(r.photo.name).empty()) << c.what;
      EXPECT_LE(r.photo.offset + r.photo.size, c.block.bytes.size()) << c.what;
      if (r.hasSide) {
        EXPECT_LE(r.side.offset + r.side.size, c.block.bytes.size()) << c.what;
      }
    }
  }
  // The bad side name leaves the photo without its side file.
  ClipReadResult sideless = cases.back().block.Read();
  // The lookup through `cases.back()` needs the bad side name to stay the last row of the table.
  ASSERT_EQ(sideless.records.size(), 1u);
  EXPECT_FALSE(sideless.records[0].hasSide);
}

}  // namespace

#include "bookmodel/portable/blank_names.h"

namespace {

// A name counts as blank when it is lower-case "null" followed by at least one digit and nothing
// else, so "null12" passes while "null" and "null3.jpg" do not.
TEST(BlankEntryNames, OnlyNullAndDigits) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"null0", true},  {u"null12", true},        {u"null", false},  {u"nullarbor.jpg", false},
      {u"null3.jpg", false}, {u"Null3", false},     {u"xnull3", false}, {u"null3a", false},
  };
  for (const auto& [name, blank] : cases) EXPECT_EQ(IsBlankEntryName(name), blank) << std::string(name.begin(), name.end());
}

}  // namespace
