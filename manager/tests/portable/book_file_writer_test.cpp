// The editable stream as the writer makes it: against the independent
// builder byte for byte, and read back by the manager's reader.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bookmodel/portable/book_file_stream.h"
#include "manager/storage/portable/book_file.h"
#include "manager/tests/portable/memory_target.h"
#include "manager/tests/portable/stream_builder.h"

namespace {

// Files by path; a path listed in `locked` exists but cannot be opened.
class MemoryFiles : public StreamFileReader {
 public:
  // Locked paths are looked up first, so a path that is also in files still counts as unreadable.
  // The writer treats the two failures differently: a missing file can be skipped or left empty,
  // an unreadable one ends the write. The size is set on success alone.
  Status Open(const std::u16string& path, uint64_t& size) override {
    ++opens;
    if (locked.count(path)) return kUnreadable;
    auto it = files.find(path);
    if (it == files.end()) return kMissing;
    // Points into the map without copying, so the entry must stay in place until Close.
    current_ = &it->second;
    offset_ = 0;
    size = sizeOverride ? sizeOverride : current_->size();
    return kOpen;
  }
  // Needs a successful Open first, since it follows current_ unchecked. It returns at most maxRead
  // bytes per call and 0 at the end of the contents, even when sizeOverride promised more.
  size_t Read(void* buffer, size_t size) override {
    size_t n = std::min(size, current_->size() - offset_);
    if (n > maxRead) n = maxRead;
    memcpy(buffer, current_->data() + offset_, n);
    offset_ += n;
    return n;
  }
  void Close() override { current_ = nullptr; }

  std::map<std::u16string, std::string> files;
  std::map<std::u16string, bool> locked;
  // When not 0, this is reported by Open in place of the real size, while Read still delivers the
  // real contents.
  uint64_t sizeOverride = 0;
  size_t maxRead = SIZE_MAX;
  int opens = 0;

 private:
  const std::string* current_ = nullptr;
  size_t offset_ = 0;
};

class StringSink : public ByteSink {
 public:
  void Write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
  std::string bytes;
};

// As long as the old identifier, 20 characters, but different from it, so a test can tell which of
// the two reached the stream.
const std::u16string kNewId = u"NEWid0123456789abcde";

// Holds a minimal book with an old and a new identifier. book.profile points at the member beside
// it, so a copied Fixture would still refer to the profile of the original.
struct Fixture {
  Fixture() {
    // Zeroed first because the tests compare whole streams, and a stray byte in an unused part of
    // the profile would show up as a difference.
    memset(profile.bytes, 0, kProfileSize);
    profile.SetBookId(u"OLDid0123456789abcde");
    profile.SetTitle(u"Title");
    book.profile = &profile;
    book.newId = kNewId;
  }
  std::string Write(bool expectOk = true) {
    StringSink sink;
    StreamFailure failure;
    notFound.clear();
    // EXPECT is used here because the ASSERT macros return without a value and so cannot stand in
    // a function that returns a string. Even after a failure the bytes written so far are handed
    // back.
    EXPECT_EQ(WriteEditableStream(book, files, sink, nullptr, failure, &notFound), expectOk);
    lastFailure = failure;
    return sink.bytes;
  }
  _BOOKPROFILE profile;
  EditableBookContent book;
  MemoryFiles files;
  StreamFailure lastFailure;
  std::vector<std::u16string> notFound;
};

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(EditableStreamWriter, TwoPhotoBookMatchesTheTagTable) {
  Fixture f;
  f.files.files[u"C:\\b\\a.jpg"] = "JPEG-A";
  f.files.files[u"C:\\b\\a.rtf"] = "{\\rtf1 A}";
  f.files.files[u"C:\\b\\b.jpg"] = Repeat("B", 3 << 20);  // several chunks
  f.book.photos = {{u"a.jpg", u"C:\\b\\a.jpg", u"C:\\b\\a.rtf"}, {u"b.jpg", u"C:\\b\\b.jpg", u""}};
  std::string written = f.Write();

  testbuild::EStream expected("2.0", kNewId, u"Title");
  expected.Image(u"a.jpg", "JPEG-A", "{\\rtf1 A}").Image(u"b.jpg", Repeat("B", 3 << 20));
  // Empty lists still produce their entries, each with a count of zero, in the order 6, 9, 8 and
  // then attached files. Music, covers and layout are absent from the book and leave nothing
  // behind.
  expected.Records(6, {}).Records(9, {}).Records(8, {}).AddFiles({});
  ASSERT_EQ(written.size(), expected.bytes().size());
  // Comparing to a bool keeps a failure message short; EXPECT_EQ would try to print two strings of
  // more than 3 MB.
  EXPECT_TRUE(written == expected.bytes());
  EXPECT_EQ(f.profile.BookId(), u"OLDid0123456789abcde");  // the book keeps its own
}

TEST(EditableStreamWriter, EveryTagInTableOrder) {
  Fixture f;
  f.files.files = {{u"p.jpg", "P"},        {u"bgm", "MUSIC"},   {u"layout.2", "LAYOUT"}, {u"add\\m.wmv", "MOVIE"},
                   {u"front", "FRONT"},     {u"spine", "SPINE"}, {u"back", "BACK"},       {u"dra\\d1", "D1"}};
  f.book.photos = {{u"p.jpg", u"p.jpg", u""}};
  f.book.music = u"bgm";
  f.book.userLayout = u"layout.2";
  f.book.clipArts = {_SPCA{-3, 30050, 1, 5000, 5000}};
  _SPSHAPE shape;
  // These values must match what ShapeRecord(0) fills in, since the comparison covers each byte of
  // the record.
  shape.kind = kShapeRectangle;
  shape.spread = 0;
  shape.lineWidth = 2;
  shape.colour = 0xFF;
  shape.headSize = 4;
  shape.box = {10, 10, 500, 500};
  f.book.shapes = {shape};
  _SPLINK link;
  link.spread = 1;
  link.rect = {0, 0, 1000, 1000};
  link.target = 2;
  f.book.links = {link};
  _SPADD add;
  add.spread = 0;
  add.rect = {100, 100, 2000, 2000};
  add.path = u"C:\\b\\add\\m.wmv";
  add.showControls = 1;
  // The record keeps the full path from the book, while the contents are read through the second
  // path. The two differ here to show which one goes where.
  f.book.addFiles = {{add, u"add\\m.wmv"}};
  f.book.frontCover = u"front";
  f.book.spine = u"spine";
  f.book.backCover = u"back";
  // The second drawing has no file behind it and is left out of the stream altogether, unlike a
  // missing photo, which keeps an empty entry.
  f.book.drawings = {{u"d1", u"dra\\d1"}, {u"gone", u"dra\\gone"}};
  std::string written = f.Write();

  testbuild::EStream expected("2.0", kNewId, u"Title");
  expected.Image(u"p.jpg", "P").Body(4, "MUSIC").Body(11, "LAYOUT");
  expected.Records(6, {testbuild::ClipArt(-3)}).Records(9, {testbuild::ShapeRecord(0)});
  expected.Records(8, {testbuild::LinkRecord(1, 2)});
  expected.AddFiles({{testbuild::AddRecord(0, u"C:\\b\\add\\m.wmv"), "MOVIE"}});
  expected.Body(1, "FRONT").Body(2, "SPINE").Body(3, "BACK").Drawing(u"d1", "D1");
  EXPECT_TRUE(written == expected.bytes());
}

// A missing photo or attached file keeps its place, empty, and is named; a
// blank entry, an information file and the optional entries are not.
TEST(EditableStreamWriter, MissingFilesAndMissingOptionalEntries) {
  Fixture f;
  f.files.files = {{u"here.jpg", "HERE"}};
  // All three photos lack something: the first its picture and information file, the second its
  // picture, the third its information file. Just the first is reported, and the empty entries
  // keep here.jpg in third place.
  f.book.photos = {{u"gone.jpg", u"gone.jpg", u"gone.rtf"}, {u"null3", u"C:\\b\\null3", u""},
                   {u"here.jpg", u"here.jpg", u"here.rtf"}};
  f.book.music = u"bgm";
  f.book.frontCover = u"frontcover.jpg";
  _SPADD add;
  add.rect = {100, 100, 2000, 2000};
  add.path = u"C:\\b\\add\\gone.wmv";
  add.showControls = 1;
  f.book.addFiles = {{add, u"C:\\b\\add\\gone.wmv"}};
  std::string written = f.Write();
  testbuild::EStream expected("2.0", kNewId, u"Title");
  expected.Image(u"gone.jpg", "").Image(u"null3", "").Image(u"here.jpg", "HERE");
  expected.Records(6, {}).Records(9, {}).Records(8, {}).AddFiles({{testbuild::AddRecord(0, add.path), ""}});
  EXPECT_TRUE(written == expected.bytes());
  // The list holds the paths that were tried, in the order of the stream: photos before attached
  // files.
  EXPECT_EQ(f.notFound, (std::vector<std::u16string>{u"gone.jpg", u"C:\\b\\add\\gone.wmv"}));
}

TEST(EditableStreamWriter, FilesThatExistButCannotBeCarriedFailTheWrite) {
  struct Case {
    const char* what;
    void (*arrange)(Fixture&);
    StreamFailure::Kind kind;
  } cases[] = {
      {"locked photo", [](Fixture& f) { f.files.locked[u"a.jpg"] = true; }, StreamFailure::kUnreadable},
      {"locked info file", [](Fixture& f) { f.files.locked[u"a.rtf"] = true; }, StreamFailure::kUnreadable},
      {"locked cover", [](Fixture& f) { f.files.locked[u"front"] = true; }, StreamFailure::kUnreadable},
      {"4 GiB", [](Fixture& f) { f.files.sizeOverride = uint64_t(1) << 32; }, StreamFailure::kTooLarge},
      {"shrinks while read", [](Fixture& f) { f.files.sizeOverride = 100; }, StreamFailure::kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.files.files = {{u"a.jpg", "A"}, {u"a.rtf", "R"}, {u"front", "F"}};
    f.book.photos = {{u"a.jpg", u"a.jpg", u"a.rtf"}};
    f.book.frontCover = u"front";
    // Runs after the common setup, so each case changes one thing in a book that could otherwise
    // be written.
    c.arrange(f);
    f.Write(false);
    EXPECT_EQ(f.lastFailure.kind, c.kind);
    EXPECT_FALSE(f.lastFailure.path.empty());
  }
}

TEST(EditableStreamWriter, ProgressCountsPhotosAndFourMoreAndCanStop) {
  Fixture f;
  // None of these files exists, yet each photo still counts as a step: 3 photos and 4 more make
  // the total of 7.
  f.book.photos = {{u"a", u"a", u""}, {u"b", u"b", u""}, {u"c", u"c", u""}};
  std::vector<int> steps;
  StringSink sink;
  StreamFailure failure;
  ASSERT_TRUE(WriteEditableStream(f.book, f.files, sink,
                                  [&](int done, int total) {
                                    EXPECT_EQ(total, 7);
                                    steps.push_back(done);
                                    return true;
                                  },
                                  failure));
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  // The callback returns true at step 1 and false at step 2, which ends the write with kStopped
  // and a false result.
  EXPECT_FALSE(WriteEditableStream(f.book, f.files, sink, [](int done, int) { return done < 2; }, failure));
  EXPECT_EQ(failure.kind, StreamFailure::kStopped);
}

// What the writer makes, the manager's reader takes back whole.
TEST(EditableStreamWriter, ReaderRebuildsTheBook) {
  Fixture f;
  f.files.files = {{u"C:\\b\\a.jpg", Repeat("a", 100000)}, {u"C:\\b\\a.rtf", "{\\rtf1 A}"},
                   {u"C:\\b\\b.png", "PNG"},               {u"C:\\b\\layout.2", "L"},
                   {u"C:\\b\\spine.jpg", "S"},             {u"C:\\b\\add\\doc.pdf", "PDF"}};
  f.book.photos = {{u"a.jpg", u"C:\\b\\a.jpg", u"C:\\b\\a.rtf"}, {u"b.png", u"C:\\b\\b.png", u""}};
  f.book.userLayout = u"C:\\b\\layout.2";
  f.book.spine = u"C:\\b\\spine.jpg";
  f.book.clipArts = {_SPCA{1, 30051, 2, 100, 200}};
  _SPADD add;
  add.spread = 2;
  add.path = u"C:\\b\\add\\doc.pdf";
  f.book.addFiles = {{add, add.path}};
  // The 100000-byte photo then arrives in 25 reads, 24 of 4096 bytes and one of 1696. A writer
  // that took the first short read for the end would fail here.
  f.files.maxRead = 4096;  // files hand back short pieces; the writer keeps asking
  std::string written = f.Write();

  MemorySource source(reinterpret_cast<const uint8_t*>(written.data()), written.size());
  MemoryTarget target;
  ExtractedBook book;
  ASSERT_EQ(ReadEditableStream(source, written.size(), 4, target, book, 1000), ExtractResult::kDone);
  EXPECT_FALSE(target.escaped);
  EXPECT_EQ(book.imageNames, (std::vector<std::u16string>{u"a.jpg", u"b.png"}));
  EXPECT_EQ(target.files[u"a.jpg"], f.files.files[u"C:\\b\\a.jpg"]);
  EXPECT_EQ(target.files[u"a.rtf"], "{\\rtf1 A}");
  EXPECT_EQ(target.files[u"b.png"], "PNG");
  // Indexing gives an empty string for an absent path too, so this holds whether an empty caption
  // file was made or none. The cover check below uses count, because there the file must not
  // exist.
  EXPECT_EQ(target.files[u"b.rtf"], "");
  EXPECT_EQ(target.files[u"layout.2"], "L");
  EXPECT_EQ(target.files[u"spine.jpg"], "S");
  EXPECT_EQ(target.files[u"add\\doc.pdf"], "PDF");
  EXPECT_EQ(target.files.count(u"frontcover.jpg"), 0u);
  EXPECT_EQ(book.profile->BookId(), kNewId);
  EXPECT_EQ(book.profile->Title(), u"Title");
  ASSERT_EQ(book.clipArts.size(), 1u);
  EXPECT_EQ(book.clipArts[0], f.book.clipArts[0]);
  ASSERT_EQ(book.addFiles.size(), 1u);
  EXPECT_EQ(book.addFiles[0].spread, 2);
  // The file itself is stored under add, but the record comes back with the name alone, although
  // the writer was given a full path.
  EXPECT_EQ(book.addFiles[0].path, u"doc.pdf");
}

TEST(RenderedProfile, WebCopyLimitsHeightAndLineBreaks) {
  _BOOKPROFILE p;
  memset(p.bytes, 0, kProfileSize);
  p.SetTitle(u"two\r\nlines");
  p.SetAuthor(u"a\nb");
  p.SetPageSize(700, 1000);
  p.SetLayoutChoice(3, 7);
  p.SetImageCount(12);
  // Works on a copy because the profile is changed in place, and p is needed unchanged for the
  // second half of the test.
  _BOOKPROFILE web = p;
  PrepareRenderedProfile(web, kNewId, 200, true);
  // Each line break character becomes one space, so a carriage return with a line feed gives two
  // and the text keeps its length.
  EXPECT_EQ(web.Title(), u"two  lines");
  EXPECT_EQ(web.Author(), u"a b");
  EXPECT_EQ(web.PageHeight(), 768);
  EXPECT_EQ(web.PageWidth(), 538);  // 700 x 768 / 1000 = 537.6
  // The count comes from the argument and replaces the 12 set above; the layout choice of 3 and 7
  // is reset to 0.
  EXPECT_EQ(web.ImageCount(), 200);
  EXPECT_EQ(web.LayoutGroup(), 0);
  EXPECT_EQ(web.LayoutSlot(), 0);
  EXPECT_EQ(web.BookId(), kNewId);
  _BOOKPROFILE plain = p;
  // Without the web flag, the line breaks and the height of 1000 stay as they were, although 1000
  // is above the web limit of 768.
  PrepareRenderedProfile(plain, kNewId, 103, false);
  EXPECT_EQ(plain.Title(), u"two\r\nlines");
  EXPECT_EQ(plain.PageHeight(), 1000);
}

}  // namespace
