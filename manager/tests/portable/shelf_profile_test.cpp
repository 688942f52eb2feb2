/*
 * Checks the shelf profile file, a 32-byte magic and a 4096-byte block, against bytes from the
 * independent builder. Each profile is set to its defaults with Init before a read, because the
 * reader overwrites only what the file supplies. The tests rely on this for short and refused
 * files, where the defaults have to show through.
 */
#include "manager/storage/portable/shelf_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "manager/tests/portable/stream_builder.h"

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(ShelfProfile, WrittenFileEqualsTheTableByteForByte) {
  _BKSPROFILE profile;
  profile.Init();
  profile.SetTitle(u"家族の本棚");
  profile.SetId(u"a1B2c3D4e5F6g7H8i9J0");
  VectorSink sink;
  WriteShelfProfileFile(profile, sink);
  std::string expected = testbuild::ShelfProfileFile(u"家族の本棚", u"a1B2c3D4e5F6g7H8i9J0", 100);
  ASSERT_EQ(sink.bytes().size(), 4128u);
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), expected);

  _BKSPROFILE read;
  read.Init();
  ASSERT_TRUE(ReadShelfProfileFile(sink.bytes().data(), sink.bytes().size(), read));
  VectorSink again;
  WriteShelfProfileFile(read, again);
  EXPECT_EQ(again.bytes(), sink.bytes());
}

// A stored 0 reads as the default 100, while other values below 10 are raised to 10, so 5 and 9
// both give 10.
TEST(ShelfProfile, ValueAt600IsKeptInRange) {
  for (auto [stored, read] : {std::pair{5, 10}, {0, 100}, {10, 10}, {9, 10}, {300, 300}}) {
    std::string file = testbuild::ShelfProfileFile(u"t", u"i", uint16_t(stored));
    _BKSPROFILE p;
    p.Init();
    ASSERT_TRUE(ReadShelfProfileFile(Bytes(file), file.size(), p));
    EXPECT_EQ(p.Value600(), read) << stored;
  }
}

TEST(ShelfProfile, BlockCutShortKeepsTheRestOfItsDefaults) {
  std::string file = testbuild::ShelfProfileFile(u"Short", u"ID", 5);
  file[32 + 4000] = 'x';
  // The magic takes 32 bytes, so 4095 bytes of the block remain: offset 4000 is still read, and
  // offset 4095 keeps the zero from Init. The stored 5 is raised to at least 10 even on this path.
  file.resize(4127);  // the last byte of the block is missing
  _BKSPROFILE p;
  p.Init();
  ASSERT_TRUE(ReadShelfProfileFile(Bytes(file), file.size(), p));
  EXPECT_EQ(p.Title(), u"Short");
  EXPECT_EQ(p.bytes[4000], 'x');
  EXPECT_EQ(p.bytes[4095], 0);
  EXPECT_GE(p.Value600(), 10);
}

TEST(ShelfProfile, ForeignOrShortFileChangesNothing) {
  for (std::string file : {std::string("Brambleworx BksProfDataFile V1.1") + std::string(4096, 'x'),
                           std::string("Brambleworx BksProf"), std::string()}) {
    _BKSPROFILE p;
    p.Init();
    EXPECT_FALSE(ReadShelfProfileFile(Bytes(file), file.size(), p));
    EXPECT_EQ(p.Title(), u"");
    EXPECT_EQ(p.Value600(), 100);
  }
}

TEST(ShelfProfile, TextsWithoutTerminatorStayInTheirField) {
  std::string file = testbuild::ShelfProfileFile(u"", u"");
  // Fills block offsets 200 to 599, both text fields of 100 units, leaving no zero unit to end
  // either. The title would run on into the id if the reader did not stop at the field's width.
  for (size_t i = 232; i < 32 + 600; ++i) file[i] = 'A';
  _BKSPROFILE p;
  p.Init();
  ASSERT_TRUE(ReadShelfProfileFile(Bytes(file), file.size(), p));
  EXPECT_EQ(p.Title().size(), 100u);
  EXPECT_EQ(p.Id().size(), 100u);
}

}  // namespace
