/*
 * Checks how a book file is recognised from its bytes and extension, how stored entry names become
 * file names, and how an editable stream is unpacked. The input bytes are magics padded by hand or
 * streams from EStream, some of them cut or damaged afterwards. For streams, Extract wraps the
 * bytes in a MemorySource, and ReadEditableStream then fills a MemoryTarget with files and an
 * ExtractedBook with names and records. Each stream gets a fresh target and book, so names taken
 * or files written by one extraction cannot affect the next.
 */
#include "manager/storage/portable/book_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bookmodel/portable/book_data_file.h"
#include "foundation/tests/portable/stored_name_cases.h"
#include "manager/tests/portable/memory_target.h"
#include "manager/tests/portable/stream_builder.h"

namespace {

using testbuild::EStream;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A header passed in must already hold kProfileSize bytes, because the callee receives a bare
// pointer and no length. Null asks for the verdict alone.
BookFileIdentity Identify(const std::string& data, BookFileExtKind ext, std::vector<uint8_t>* header = nullptr) {
  return IdentifyBookFileBytes(Bytes(data), data.size(), ext, 4, header ? header->data() : nullptr);
}

struct MagicCase {
  std::string magic;
  size_t least;  // least size of the book data
  // Offset of the profile block within the data; 0 means that the version has no block, which
  // WithId and the identifier check both rely on.
  size_t headerAt;
};

// Each least size is the 27-byte magic plus the blocks behind it. The old profile block has 4464
// bytes, so 27 + 4464 = 4491. The L kinds put 10240 bytes before the profile, so it starts at 27 +
// 10240 = 10267 and the data needs 10267 + 4464 = 14731 bytes.
std::vector<MagicCase> AllMagics() {
  std::vector<MagicCase> cases = {{"Brambleworx Doduv File V1.0", 27, 0}};
  for (char v = '1'; v <= '6'; ++v) {
    cases.push_back({std::string("Brambleworx Doduv File V1.") + v, 4491, 27});
    cases.push_back({std::string("Brambleworx DoduvFileE V1.") + v, 4491, 27});
    cases.push_back({std::string("Brambleworx DoduvFileL V1.") + v, 14731, 10267});
  }
  // Here the profile block is 65536 bytes: 27 + 65536 = 65563, and 10267 + 65536 = 75803 for the L
  // kind.
  cases.push_back({"Brambleworx Doduv File V2.0", 65563, 27});
  cases.push_back({"Brambleworx DoduvFileE V2.0", 65563, 27});
  cases.push_back({"Brambleworx DoduvFileL V2.0", 75803, 10267});
  return cases;
}

// Pads or cuts the magic to the wanted size. With size 26 the 1.0 magic itself loses its last
// character, which is how that version gets its one-byte-less case.
std::string WithId(const MagicCase& c, size_t size) {
  std::string data = c.magic;
  data.resize(size, '\0');
  // The identifier overwrites 200 bytes, 100 UTF-16 units, in place, so the total size stays as
  // requested. Without the check for 0 it would wipe out the 1.0 magic.
  if (c.headerAt) data.replace(c.headerAt, 200, testbuild::WideField(u"ID0123456789abcdefgh", 100));
  return data;
}

TEST(BookFileIdentify, EveryMagicAtItsLeastSizeAndOneByteLess) {
  for (const MagicCase& c : AllMagics()) {
    SCOPED_TRACE(c.magic);
    // The 0xCC fill makes untouched bytes visible: the zero and empty-identifier checks below pass
    // because identification writes the header, not because the buffer began as zeros.
    std::vector<uint8_t> header(kProfileSize, 0xCC);
    EXPECT_EQ(Identify(WithId(c, c.least - 1), BookFileExtKind::kBook), BookFileIdentity::kNotBookFile);
    ASSERT_EQ(Identify(WithId(c, c.least), BookFileExtKind::kBook, &header), BookFileIdentity::kBookFile);
    std::u16string id = GetUtf16Field(header.data(), 100);
    EXPECT_EQ(id, c.headerAt ? u"ID0123456789abcdefgh" : u"");  // version 1.0 carries no identifier
    // Picks out versions 1.1 to 1.6 in all three kinds, for example 14731 - 10267 = 4464. Version
    // 1.0 gives 27 and version 2.0 gives 65536.
    if (c.least - c.headerAt == 4464) {
      EXPECT_EQ(header[5000], 0);  // beyond an old block counts as zero
    }
  }
}

TEST(BookFileIdentify, RenderedV20HeaderComesFromOffset10267) {
  MagicCase l{"Brambleworx DoduvFileL V2.0", 75803, 10267};
  std::string data = WithId(l, 75803);
  data[27] = 'X';  // inside the L block: not part of the header
  std::vector<uint8_t> header(kProfileSize);
  ASSERT_EQ(Identify(data, BookFileExtKind::kBook, &header), BookFileIdentity::kBookFile);
  // The identifier is stored as little-endian UTF-16, so its first byte is the plain letter. An X
  // here would mean that the header was taken from offset 27.
  EXPECT_EQ(header[0], 'I');
  EXPECT_EQ(Identify(data.substr(0, 75802), BookFileExtKind::kBook), BookFileIdentity::kNotBookFile);
}

TEST(BookFileIdentify, UnknownDoduvVersionAndForeignContent) {
  std::string unknown = "Brambleworx Doduv File V3.0";
  // 70000 bytes is more than the 65563 a plain 2.0 book needs, so the verdict comes from the
  // version text and not from a short file.
  unknown.resize(70000, '\0');
  EXPECT_EQ(Identify(unknown, BookFileExtKind::kBook), BookFileIdentity::kUnsupportedVersion);
  EXPECT_EQ(Identify(std::string(70000, 'x'), BookFileExtKind::kBook), BookFileIdentity::kNotBookFile);
  // The bytes are a well-formed stream, yet an extension of another kind is enough to turn them
  // down.
  EXPECT_EQ(Identify(EStream().bytes(), BookFileExtKind::kOther), BookFileIdentity::kNotBookFile);
}

TEST(BookFileIdentify, SelfRunningMarker) {
  std::string book = EStream().bytes();
  // The marker is found behind 1000 bytes of program, and the book data must start directly after
  // it.
  std::string exe = std::string(1000, 'M') + SelfRunningMarker() + book;
  std::vector<uint8_t> header(kProfileSize);
  ASSERT_EQ(Identify(exe, BookFileExtKind::kSelfRunning, &header), BookFileIdentity::kBookFile);
  EXPECT_EQ(GetUtf16Field(header.data(), 100), u"ABCDEFGHIJ0123456789");
  // The book data itself, without the program in front, is not a self-running book.
  EXPECT_EQ(Identify(book, BookFileExtKind::kSelfRunning), BookFileIdentity::kNotBookFile);
  EXPECT_EQ(Identify(SelfRunningMarker(), BookFileExtKind::kSelfRunning),
            BookFileIdentity::kNotBookFile);

  // A 5 MB + 1 file read as its first 5 MB: a marker in the last 100 bytes is not seen.
  std::string big(kIdentifyReadLimit + 1, 'M');
  big.replace(big.size() - 100, 40, SelfRunningMarker());
  EXPECT_EQ(Identify(big.substr(0, kIdentifyReadLimit), BookFileExtKind::kSelfRunning),
            BookFileIdentity::kNotBookFile);
}

// The same extension can change its meaning with the edition: .q7folio is a book in edition 4 but
// not in edition 7, and .exe runs itself in edition 3 but not in edition 2. Upper-case spellings
// are matched as well.
TEST(BookFileExtensions, ByEdition) {
  EXPECT_EQ(ClassifyBookFileExtension(u".Q7FOLIO", 4), BookFileExtKind::kBook);
  EXPECT_EQ(ClassifyBookFileExtension(u".exe", 3), BookFileExtKind::kSelfRunning);
  EXPECT_EQ(ClassifyBookFileExtension(u".DAT", 1), BookFileExtKind::kSelfRunning);
  EXPECT_EQ(ClassifyBookFileExtension(u".exe", 2), BookFileExtKind::kOther);
  EXPECT_EQ(ClassifyBookFileExtension(u".q7rampart", 9), BookFileExtKind::kBook);
  EXPECT_EQ(ClassifyBookFileExtension(u".q7ozk", 7), BookFileExtKind::kBook);
  EXPECT_EQ(ClassifyBookFileExtension(u".q7folio", 7), BookFileExtKind::kOther);
  EXPECT_EQ(BookshelfFileExtension(2), u".q7rbks");
  EXPECT_EQ(BookshelfFileExtension(7), u".q7obks");
  EXPECT_EQ(BookshelfFileExtension(1), u".q7bks");
}

TEST(SafeEntryFileName, Table) {
  for (const auto& c : nametest::StoredNameCases())
    EXPECT_EQ(SafeEntryFileName(c.stored), c.name) << nametest::Printable(c.stored);
  // All 256 units are filled, so no terminator fits and the name is refused as empty. With 255
  // units the last one is the terminator, and the full name comes back.
  std::string unterminated = testbuild::WideField(std::u16string(256, u'a'), 256);
  EXPECT_EQ(SafeEntryFileName(Bytes(unterminated), 256), u"");
  std::string terminated = testbuild::WideField(std::u16string(255, u'a'), 256);
  EXPECT_EQ(SafeEntryFileName(Bytes(terminated), 256).size(), 255u);
}

// The final 7 is the largest piece in which a body is passed on. Being so small, it makes even
// short bodies cross piece borders, and BodiesPassInBoundedPieces expects exactly this number.
ExtractResult Extract(const uint8_t* data, size_t size, MemoryTarget& target, ExtractedBook& book, int edition = 4) {
  MemorySource source(data, size);
  return ReadEditableStream(source, size, edition, target, book, 7);
}
ExtractResult Extract(const std::string& data, MemoryTarget& target, ExtractedBook& book, int edition = 4) {
  return Extract(Bytes(data), data.size(), target, book, edition);
}

TEST(EditableStream, EveryVersionAndTagExtractsToTheTree) {
  for (std::string version : {"1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "2.0"}) {
    SCOPED_TRACE(version);
    MemoryTarget target;
    ExtractedBook book;
    ASSERT_EQ(Extract(testbuild::EveryTag(version).bytes(), target, book), ExtractResult::kDone);
    EXPECT_EQ(target.files, testbuild::EveryTagTree());
    EXPECT_EQ(book.imageNames, (std::vector<std::u16string>{u"IMG_0001.jpg", u"IMG_0002.JPG"}));
    ASSERT_EQ(book.clipArts.size(), 2u);
    EXPECT_EQ(book.clipArts[1].spread, -1);
    ASSERT_EQ(book.addFiles.size(), 1u);
    // The record comes back with the bare file name, without a folder, while the spread it belongs
    // to is kept.
    EXPECT_EQ(book.addFiles[0].path, u"movie.wmv");
    EXPECT_EQ(book.addFiles[0].spread, 1);
    ASSERT_EQ(book.links.size(), 1u);
    EXPECT_EQ(book.links[0].target, 3);
    ASSERT_EQ(book.shapes.size(), 1u);
    EXPECT_EQ(book.shapes[0].spread, 2);
    EXPECT_EQ(book.profile->BookId(), u"ABCDEFGHIJ0123456789");
    EXPECT_EQ(book.profile->ShownSpread(), kShownFrontCover);
  }
}

TEST(EditableStream, InformationFileExtensionByEdition) {
  for (auto [edition, name] : {std::pair{2, u"p.ki"}, {9, u"p.ki"}, {7, u"p.inf"}, {3, u"p.rtf"}}) {
    MemoryTarget target;
    ExtractedBook book;
    // The third argument is the photo's information text. It is stored under the photo's stem, so
    // p.jpg in edition 7 gives p.inf.
    ASSERT_EQ(Extract(EStream().Image(u"p.jpg", "x", "i").bytes(), target, book, edition), ExtractResult::kDone);
    EXPECT_EQ(target.files.count(name), 1u) << edition;
  }
}

// A photo of the file named like one of the book's own files, or with
// another photo's stem (which names the caption), gets a name of its own in
// the book: the cover and each caption stay with what they belong to.
TEST(EditableStream, APhotoGetsNoneOfTheBooksOwnNamesAndNoOtherPhotosStem) {
  // In the first row the photo comes before the cover, so the cover's name has to be reserved
  // before any cover entry is read. The second row shows that BGM and bgm count as the same name.
  // In the third row the extensions differ, but both captions would become IMG_1.rtf, so the
  // second photo is renamed and its caption follows.
  struct Row {
    const char* what;
    EStream stream;
    std::vector<std::u16string> names;
    std::map<std::u16string, std::string> tree;
  } rows[] = {
      {"a photo named like the cover, before the cover",
       EStream().Image(u"frontcover.jpg", "photo", "caption").Body(1, "cover"),
       {u"frontcover_0.jpg"},
       {{u"frontcover.jpg", "cover"}, {u"frontcover_0.jpg", "photo"}, {u"frontcover_0.rtf", "caption"}}},
      {"a photo named like the music, after it",
       EStream().Body(4, "music").Image(u"BGM", "photo"),
       {u"BGM_0"},
       {{u"bgm", "music"}, {u"BGM_0", "photo"}}},
      {"two photos of one stem",
       EStream().Image(u"IMG_1.jpg", "jpg", "jpg caption").Image(u"IMG_1.png", "png", "png caption"),
       {u"IMG_1.jpg", u"IMG_1_0.png"},
       {{u"IMG_1.jpg", "jpg"},
        {u"IMG_1.rtf", "jpg caption"},
        {u"IMG_1_0.png", "png"},
        {u"IMG_1_0.rtf", "png caption"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemoryTarget target;
    ExtractedBook book;
    ASSERT_EQ(Extract(row.stream.bytes(), target, book), ExtractResult::kDone);
    EXPECT_EQ(book.imageNames, row.names);
    EXPECT_EQ(target.files, row.tree);
  }
}

TEST(EditableStream, RefusesWhatIsNotAWholeEditableBook) {
  struct Case {
    const char* what;
    std::string bytes;
    ExtractResult expected;
  };
  // The zeros make up complete 2.0 data, 27 + 10240 + 65536 = 75803 bytes, so the refusal rests on
  // the kind of file and not on its length.
  std::string rendered = "Brambleworx DoduvFileL V2.0" + std::string(10240 + 65536, '\0');
  std::string plain = "Brambleworx Doduv File V2.0" + std::string(65536, '\0');
  std::string hugeLength = EStream().bytes() + '\x01' + "\xFF\xFF\xFF\xFF" + "abc";
  std::string negativeCount = EStream().bytes() + '\x06' + "\xFF\xFF\xFF\xFF";
  // The explicit length 4 keeps the zero bytes, at which a C string would end. The count reads as
  // 0x08000000, and multiplied by 544 it gives 17 x 2^32, which is zero in 32 bits. A size check
  // in 32-bit arithmetic would therefore accept it.
  std::string wrappingCount = EStream().bytes() + '\x08' + std::string("\x00\x00\x00\x08", 4) + std::string(544, 'x');
  std::string wrappingAdds = EStream().bytes() + '\x07' + std::string("\xF1\xF0\xF0\x00", 4) + std::string(600, 'x');
  std::string badInfoLength = EStream().Image(u"a.jpg", "x").bytes();
  // An image entry without information text ends with that text's four-byte length, so replacing
  // the last four bytes damages just this field.
  badInfoLength.replace(badInfoLength.size() - 4, 4, "\xFF\xFF\xFF\xFF");
  Case cases[] = {
      {"rendered", rendered, ExtractResult::kNotEditable},
      {"plain", plain, ExtractResult::kNotEditable},
      {"profile cut short", EStream().bytes().substr(0, 1000), ExtractResult::kNotEditable},
      {"tag 12", EStream().Raw("\x0C").bytes(), ExtractResult::kUnknownTag},
      {"length 0xFFFFFFFF", hugeLength, ExtractResult::kTruncated},
      {"count -1", negativeCount, ExtractResult::kTruncated},
      {"count wrapping 32 bits", wrappingCount, ExtractResult::kTruncated},
      {"attached count wrapping", wrappingAdds, ExtractResult::kTruncated},
      {"information length past the end", badInfoLength, ExtractResult::kTruncated},
      {"traversal cut to its name", EStream().Image(u"..\\..\\x.jpg", "x").bytes(), ExtractResult::kDone},
      {"device name", EStream().Image(u"CON", "x").bytes(), ExtractResult::kRefusedName},
      {"stream name", EStream().Drawing(u"a.png:evil", "x").bytes(), ExtractResult::kRefusedName},
      {"attached file named ..", EStream().AddFiles({{testbuild::AddRecord(0, u"C:\\a\\.."), "x"}}).bytes(),
       ExtractResult::kRefusedName},
      {"attached path unterminated",
       EStream().AddFiles({{testbuild::AddRecord(0, std::u16string(200, u'a')), "x"}}).bytes(),
       ExtractResult::kRefusedName},
  };
  for (const Case& c : cases) {
    MemoryTarget target;
    ExtractedBook book;
    EXPECT_EQ(Extract(c.bytes, target, book), c.expected) << c.what;
    // This is checked for refused streams too, because entries ahead of the bad one may already
    // have reached the target.
    EXPECT_FALSE(target.escaped) << c.what;
  }
}

TEST(EditableStream, TruncationAtEveryOffsetIsNeverAWholeBook) {
  const EStream stream = testbuild::EveryTag("2.0");
  const std::string& whole = stream.bytes();
  const std::vector<size_t>& ends = stream.ends();
  // Walks offsets 0 to 64 one by one, jumps to 64 bytes before ends[0], and then tries each offset
  // up to the last byte. The jump saves thousands of extractions inside the opening block, where
  // all cuts are alike. It needs ends[0] to be above 128, or the loop would not move forward.
  for (size_t cut = 0; cut < whole.size(); cut = cut == 64 ? ends[0] - 64 : cut + 1) {
    MemoryTarget target;
    ExtractedBook book;
    ExtractResult r = Extract(Bytes(whole), cut, target, book);
    // Only a cut between entries leaves a whole (shorter) stream.
    bool between = std::find(ends.begin(), ends.end(), cut) != ends.end();
    EXPECT_EQ(r == ExtractResult::kDone, between) << cut;
    EXPECT_FALSE(target.escaped);
  }
}

TEST(EditableStream, FailedWriteEndsTheStream) {
  MemoryTarget target;
  target.failWrites = true;
  ExtractedBook book;
  EXPECT_EQ(Extract(EStream().Image(u"a.jpg", "x").bytes(), target, book), ExtractResult::kWriteFailed);
}

TEST(EditableStream, BodiesPassInBoundedPieces) {
  class CountingTarget : public MemoryTarget {
   public:
    // Records the size and then forwards the call, so the base class still assembles the file that
    // is compared at the end.
    bool WriteData(const uint8_t* data, size_t size) override {
      largest = std::max(largest, size);
      return MemoryTarget::WriteData(data, size);
    }
    size_t largest = 0;
  } target;
  ExtractedBook book;
  std::string photo(100, 'p');
  ASSERT_EQ(Extract(EStream().Image(u"a.jpg", photo).bytes(), target, book), ExtractResult::kDone);
  // 100 bytes in pieces of 7 make 14 full pieces and a last one of 2, so the largest piece is
  // exactly 7.
  EXPECT_EQ(target.largest, 7u);
  EXPECT_EQ(target.files[u"a.jpg"], photo);
}

}  // namespace
