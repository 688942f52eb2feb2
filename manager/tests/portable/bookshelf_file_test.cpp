/*
 * Checks the framing of a bookshelf file: a magic, two length-prefixed header parts, then books
 * that each follow a 32-bit length. One test compares the writer's bytes with those of the
 * independent builder and reads them back; the others check where the readers stop on cut or
 * altered bytes. The header has to be read first, because the book lengths continue from the same
 * source.
 */
#include "manager/storage/portable/bookshelf_file.h"

#include <gtest/gtest.h>

#include <string>

#include "manager/tests/portable/stream_builder.h"

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(BookshelfFile, FramingEqualsTheTableByteForByte) {
  std::string tomepile = testbuild::ShelfProfileFile(u"Shelf", u"ID");
  BookshelfHeader header{std::vector<uint8_t>(tomepile.begin(), tomepile.end()), {'i', 'n', 'f'}};
  VectorSink sink;
  WriteBookshelfHeader(header, sink);
  for (std::string book : {std::string("book-one"), std::string("b2")}) {
    WriteBookLength(uint32_t(book.size()), sink);
    sink.Write(book.data(), book.size());
  }
  std::string expected = testbuild::BookshelfFile(tomepile, "inf", {"book-one", "b2"});
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), expected);

  MemorySource source(sink.bytes().data(), sink.bytes().size());
  BookshelfHeader read;
  ASSERT_TRUE(ReadBookshelfHeader(source, sink.bytes().size(), read));
  EXPECT_EQ(read.shelfProfile, header.shelfProfile);
  EXPECT_EQ(read.shelfInfo, header.shelfInfo);
  // What follows the header, whose two length fields take 4 bytes each: 18 bytes here, (4 + 8) for
  // the first book and (4 + 2) for the second.
  uint64_t remaining = sink.bytes().size() - (32 + 4 + tomepile.size() + 4 + 3);
  uint32_t m = 0;
  ASSERT_EQ(ReadNextBookLength(source, remaining, m), NextBook::kBook);
  EXPECT_EQ(m, 8u);
}

// Two zero lengths still make a valid header, of 40 bytes. The altered magic keeps its 32
// characters, so the moved blank alone causes the refusal.
TEST(BookshelfFile, HeaderLengthsPastTheEndAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"no files", testbuild::BookshelfFile("", "", {}), true},
      {"P past the end", std::string("Brambleworx Bookshelf File  V1.0") + "\xFF\xFF\xFF\xFF" + "abc", false},
      {"Q past the end", std::string("Brambleworx Bookshelf File  V1.0") + std::string(4, '\0') + "\x10\0\0\0", false},
      {"Q missing", std::string("Brambleworx Bookshelf File  V1.0") + std::string(4, '\0'), false},
      {"one blank in the magic", std::string("Brambleworx Bookshelf File V1.0 ") + std::string(8, '\0'), false},
  };
  for (const Case& c : cases) {
    MemorySource source(Bytes(c.bytes), c.bytes.size());
    BookshelfHeader header;
    EXPECT_EQ(ReadBookshelfHeader(source, c.bytes.size(), header), c.ok) << c.what;
  }
}

TEST(BookshelfFile, BookLengths) {
  std::string lengths = std::string("\x05\0\0\0", 4) + "abcde" + std::string("\x09\0\0\0", 4) + "abc";
  MemorySource source(Bytes(lengths), lengths.size());
  uint32_t m = 0;
  ASSERT_EQ(ReadNextBookLength(source, lengths.size(), m), NextBook::kBook);
  char skip[5];
  source.Read(skip, 5);
  // The first book used 4 + 5 of the 16 bytes. The 7 left hold a length of 9 but only 3 bytes of
  // data.
  EXPECT_EQ(ReadNextBookLength(source, lengths.size() - 9, m), NextBook::kCutShort);
  MemorySource tail(Bytes(lengths), 3);
  // Three bytes cannot hold a length field, which counts as the end and not as a cut book.
  EXPECT_EQ(ReadNextBookLength(tail, 3, m), NextBook::kEnd);
}

}  // namespace
