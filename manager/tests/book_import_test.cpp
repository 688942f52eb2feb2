/*
 * Checks how single book files (.q7folio) and whole shelf files (.q7bks) get into and out of a
 * shelf store's folders. Each test has a temporary root; it lays out shelves and books on disk,
 * opens a store over them, and then imports or exports. Input comes from the stream builder, from
 * the book model's own writer or from an earlier export. Results are read back three ways: as
 * files on disk, as the books the store has loaded, and as the messages recorded meanwhile. The
 * failure tests also check what is left on disk, since a failed import must leave no book or shelf
 * behind.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "manager/shell/editor_launch.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/portable/book_file.h"
#include "manager/storage/shelf_store.h"
#include "manager/tests/portable/stream_builder.h"
#include "manager/tests/storage_fixture.h"

namespace {

using mtest::MakeBook;
using mtest::Numbered;
using testbuild::EStream;

// The folders are numbered on two levels: Shelf(i) lies under Root(), and book j of it is
// Numbered(Shelf(i), j). What a test puts there before Open is loaded by the store; what it adds
// later stays unknown to the store until LoadShelves runs again.
class BookImport : public ::testing::Test, public mtest::StorageTest {
 protected:
  // The editor's log path goes through the environment because a started program inherits it.
  // Tests read that log to see how the editor was called, or find it absent when no editor ran.
  BookImport() {
    GetModuleFolder(programs);
    programs += L"manager_test_programs\\";
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_LOG", (dir.path() + L"\\editor.log").c_str());
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_EXIT", L"0");
  }
  // A null value deletes the variable. The environment belongs to the whole process, so later
  // tests would otherwise still see a log path in a folder of this test.
  ~BookImport() override {
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_LOG", nullptr);
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_EXIT", nullptr);
  }
  std::wstring Root() { return dir.path() + L"\\root"; }
  std::wstring Shelf(int i) { return Numbered(Root(), i); }
  // Builds a store over Root() and loads shelf 0. With `withShelf` false only the root is created,
  // which gives a store without a shelf. It can be called repeatedly in one test, and each call
  // then acts as another start of the manager over the same files.
  std::unique_ptr<CShelfStore> Open(bool withShelf = true) {
    if (withShelf) CreateFolderPath(Shelf(0));
    CreateFolderPath(Root());
    ShelfStoreSettings s;
    s.dataRoot = Root();
    s.programFolder = programs;
    s.edition = 3;
    // The store gets its editor call as a function; here it leads to the real launch code with no
    // owner window, which finds its program in `programs`.
    s.runEditor = [](CShelfStore& store, bool edit) { return RunEditorForBook(store, nullptr, edit); };
    auto store = std::make_unique<CShelfStore>(s);
    store->LoadShelves(0);
    return store;
  }
  // Runs the two steps of an import: identification fills the header, then the store imports with
  // it. A file that is not identified gives -1, so a test that expects 0 also proves that the file
  // got past identification and was refused by the import itself.
  int Import(CShelfStore& store, const std::wstring& path) {
    // Filled with 0xAA so that bytes which identification fails to write do not pass for zeros.
    std::vector<uint8_t> header(65536, 0xAA);
    if (!IdentifyBookFile(path, 3, header.data())) return -1;
    return store.ImportBookFile(header.data(), path);
  }
  // Without a name each call replaces the same book.q7folio. The extension matters, as
  // identification refuses the same bytes under .txt.
  std::wstring File(const std::string& bytes, const wchar_t* name = L"book.q7folio") {
    std::wstring path = dir.path() + L"\\" + name;
    mtest::Put(path, bytes);
    return path;
  }
  std::wstring programs;
};

// Identification looks at the extension, the signature and the size, and for a program at the
// marker inside it. The plain refusals are silent; only a version it does not know brings a
// message.
TEST_F(BookImport, IdentifiesFilesOnDisk) {
  bwtest::MessageRecorder messages;
  std::string l = "Brambleworx DoduvFileL V2.0";
  // 75803 is the 27-byte signature plus 10240 plus 65536 bytes, the smallest size accepted for
  // this kind; the next check takes one byte away and is refused.
  l.resize(75803, '\0');
  EXPECT_EQ(IdentifyBookFile(File(l), 4, nullptr), 1);
  EXPECT_EQ(IdentifyBookFile(File(l.substr(0, 75802)), 4, nullptr), 0);
  EXPECT_EQ(IdentifyBookFile(File(l, L"book.txt"), 4, nullptr), 0);

  // 5 MB + 1 byte with its marker in the last 100 bytes, across the 5 MB
  // that identification reads.
  std::string exe(5242881, 'M');
  // The marker begins at 5242881 - 40 = 5242841. Identification stops after 5242880 bytes and so
  // sees only 39 bytes from there, one too few.
  exe.replace(5242841, 40, SelfRunningMarker());
  EXPECT_EQ(IdentifyBookFile(File(exe, L"book.exe"), 4, nullptr), 0);
  // The counterpart: the marker stands after 100 bytes, well inside what is read, and the
  // upper-case extension must be accepted too.
  std::string early = std::string(100, 'M') + SelfRunningMarker() + EStream().bytes();
  std::vector<uint8_t> header(65536);
  EXPECT_EQ(IdentifyBookFile(File(early, L"BOOK.EXE"), 4, header.data()), 1);
  // The file opens with the filler 'M' and the signature inside it with 'B', so an 'A' shows that
  // the header comes from the stream behind them.
  EXPECT_EQ(header[0], 'A');
  EXPECT_TRUE(messages.messages().empty());

  std::string unknown = "Brambleworx DoduvFileE V2.1" + std::string(65536, '\0');
  EXPECT_EQ(IdentifyBookFile(File(unknown), 4, nullptr), 0);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].text,
            L"This file is not supported in this version.\nPlease update this program.");
}

// Imports one stream holding photos, a caption, a cover, a layout, an added film and three kinds
// of records. The files are checked first, then the book the store loaded from the data file that
// the import wrote.
TEST_F(BookImport, ImportedBookHasEqualFilesAndAReadableDataFile) {
  auto store = Open();
  std::string photo1(300000, '\0'), photo2 = "second photo";
  // 7 and 256 have no common factor, so the pattern runs through all 256 byte values, zeros and
  // line ends included. A copy that stops at a zero or converts line ends would show.
  for (size_t i = 0; i < photo1.size(); ++i) photo1[i] = char(i * 7);
  EStream stream("2.0", u"ImportedId0123456789", u"Imported");
  stream.Image(u"IMG_0001.jpg", photo1, "{\\rtf1 info}")
      .Image(u"IMG_0002.jpg", photo2)
      .Body(1, "front")
      .Body(11, "layout")
      .Records(6, {testbuild::ClipArt(0)})
      .AddFiles({{testbuild::AddRecord(1, u"C:\\somewhere\\movie.wmv"), "movie bytes"}})
      .Records(8, {testbuild::LinkRecord(1, 0)})
      .Records(9, {testbuild::ShapeRecord(0)});
  ASSERT_EQ(Import(*store, File(stream.bytes())), 1);
  const std::wstring folder = Numbered(Shelf(0), 0);
  EXPECT_EQ(bwtest::ReadBytes(folder + L"\\IMG_0001.jpg"), photo1);
  EXPECT_EQ(bwtest::ReadBytes(folder + L"\\IMG_0001.rtf"), "{\\rtf1 info}");
  // The second photo came without a caption, and no empty .rtf may be made for it.
  EXPECT_EQ(PathExists(folder + L"\\IMG_0002.rtf"), kPathMissing);
  EXPECT_EQ(bwtest::ReadBytes(folder + L"\\frontcover.jpg"), "front");
  // The record names a path on some other machine, C:\somewhere\movie.wmv. Only its file name is
  // kept, and the film goes into the book's own add folder.
  EXPECT_EQ(bwtest::ReadBytes(folder + L"\\add\\movie.wmv"), "movie bytes");

  ASSERT_EQ(store->books().size(), 1u);
  CBook& book = *store->books()[0]->m_pBook;
  EXPECT_EQ(book.m_profile.BookId(), u"ImportedId0123456789");
  EXPECT_EQ(book.m_profile.Title(), u"Imported");
  ASSERT_EQ(book.GetImageCount(), 2);
  EXPECT_EQ(book.GetImageFrame(1)->m_strPhotoPath, folder + L"\\IMG_0002.jpg");
  ASSERT_EQ(book.m_arrAddFiles.size(), 1u);
  const std::wstring movie = folder + L"\\add\\movie.wmv";
  // The loaded record has to name the copy in this book, not the path the stream carried.
  EXPECT_EQ(book.m_arrAddFiles[0]->path, std::u16string(movie.begin(), movie.end()));
  EXPECT_EQ(book.m_arrClipArts.size(), 1u);
  EXPECT_EQ(book.m_arrLinks.size(), 1u);
  EXPECT_EQ(book.m_arrShapes.size(), 1u);

  // The same file again opens the first copy in viewer mode.
  ASSERT_EQ(Import(*store, File(stream.bytes())), 1);
  EXPECT_EQ(store->books().size(), 1u);
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 1)), kPathMissing);
  std::string raw = bwtest::ReadBytes(dir.path() + L"\\editor.log");
  // The log holds UTF-16 text, so two bytes make one character.
  std::wstring log(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / 2);
  EXPECT_NE(log.find(L"00000000\\data\" nobanner"), std::wstring::npos) << log;
}

// A photo of the file named like the cover, and two photos of one stem,
// come into the shelf's book under names of their own: the book lists each
// with its own caption, and the cover is the file's cover.
TEST_F(BookImport, PhotosNamedLikeTheCoverOrWithOneStemKeepTheirOwnFiles) {
  auto store = Open();
  EStream stream;
  stream.Image(u"frontcover.jpg", "cover-named photo", "{\\rtf1 first}")
      .Image(u"IMG_1.jpg", "jpg photo", "{\\rtf1 jpg}")
      .Image(u"IMG_1.png", "png photo", "{\\rtf1 png}")
      .Body(1, "front");
  ASSERT_EQ(Import(*store, File(stream.bytes())), 1);
  const std::wstring folder = Numbered(Shelf(0), 0);
  // The cover has the fixed name frontcover.jpg, so it is the photo of the same name that has to
  // give way.
  EXPECT_EQ(bwtest::ReadBytes(folder + L"\\frontcover.jpg"), "front");
  ASSERT_EQ(store->books().size(), 1u);
  CBook& book = *store->books()[0]->m_pBook;
  ASSERT_EQ(book.GetImageCount(), 3);
  const struct {
    std::string photo, caption;
  } expected[] = {
      {"cover-named photo", "{\\rtf1 first}"}, {"jpg photo", "{\\rtf1 jpg}"}, {"png photo", "{\\rtf1 png}"}};
  for (int i = 0; i < 3; ++i) {
    std::wstring photo, caption;
    // The paths are asked of the book, because the test does not lay down which new names the
    // photos get. IMG_1.jpg and IMG_1.png would both have IMG_1.rtf as caption, so each caption is
    // compared as well.
    book.GetImageInfo(i, &photo, &caption, nullptr);
    EXPECT_EQ(bwtest::ReadBytes(photo), expected[i].photo) << i;
    EXPECT_EQ(bwtest::ReadBytes(caption), expected[i].caption) << i;
  }
}

// Joins the two halves: the book model writes the file and the manager imports it. The source book
// is made in the shelf's first folder and moved away before the store opens, so the import gets
// that same folder.
TEST_F(BookImport, ABookWrittenByTheBookModelImportsAsTheSameBook) {
  MakeBook(Numbered(Shelf(0), 0), "source", 3, 2);
  const std::wstring source = Numbered(Shelf(0), 0);
  mtest::Put(source + L"\\source_1.rtf", "{\\rtf1 caption}");
  mtest::Put(source + L"\\frontcover.jpg", "front cover");
  mtest::Put(source + L"\\bgm", "music");
  // A user layout is a file of the book's folder and has to travel with it like the music and the
  // cover.
  mtest::Put(source + L"\\layout.2", "user layout");
  CBook book;
  book.m_nEdition = 3;
  ASSERT_EQ(LoadBookData(&book, source, nullptr, FALSE), 1);
  book.m_bOwnFolder = 1;  // as the manager reads it: covers are the folder's
  const std::wstring file = dir.path() + L"\\written.q7folio";
  ASSERT_EQ(WriteBookFile(nullptr, file, {&book, kBookFileEditable}), 1);
  MoveFileW(source.c_str(), (dir.path() + L"\\original").c_str());  // the shelf is empty again
  const std::wstring original = dir.path() + L"\\original";

  auto store = Open();
  ASSERT_EQ(Import(*store, file), 1);
  ASSERT_EQ(store->books().size(), 1u);
  const std::wstring copy = Numbered(Shelf(0), 0);
  for (const wchar_t* name : {L"source_0.jpg", L"source_1.jpg", L"source_2.jpg", L"source_1.rtf",
                              L"frontcover.jpg", L"bgm", L"layout.2"}) {
    SCOPED_TRACE(std::wstring(name).c_str());
    EXPECT_EQ(PathExists(copy + L"\\" + name), kPathFile);
    EXPECT_EQ(bwtest::ReadBytes(copy + L"\\" + name), bwtest::ReadBytes(original + L"\\" + name));
  }
  // The same book: every profile byte but the identifier and the shown spread.
  CBook& imported = *store->books()[0]->m_pBook;
  ASSERT_EQ(imported.GetImageCount(), 3);
  EXPECT_EQ(imported.GetSpreadCount(), book.GetSpreadCount());
  // The writer gave the file an identifier of its own, so the imported book differs from its
  // source here and nowhere else but the shown spread.
  EXPECT_NE(imported.m_profile.BookId(), book.m_profile.BookId());
  EXPECT_EQ(imported.m_profile.BookId().size(), 20u);
  // Works on copies so that both fields can be made equal without changing the books. memcmp
  // covers the whole profile, so an empty id has to blank its entire field for the two to match.
  _BOOKPROFILE a = book.m_profile, b = imported.m_profile;
  a.SetBookId(u"");
  b.SetBookId(u"");
  a.SetShownSpread(0);
  b.SetShownSpread(0);
  EXPECT_EQ(memcmp(a.bytes, b.bytes, kProfileSize), 0);

  // The same file again opens the first copy in viewer mode.
  ASSERT_EQ(Import(*store, file), 1);
  EXPECT_EQ(store->books().size(), 1u);
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 1)), kPathMissing);
  std::string raw = bwtest::ReadBytes(dir.path() + L"\\editor.log");
  std::wstring log(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / 2);
  EXPECT_NE(log.find(L"00000000\\data\" nobanner"), std::wstring::npos) << log;
}

// The same content in each of seven format versions must give the same files and the same book.
// Extraction is called directly here, without a store, into a folder for each version.
TEST_F(BookImport, EveryVersionExtractsToTheTreeAndADataFileTheBookModelReads) {
  for (std::string version : {"1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "2.0"}) {
    SCOPED_TRACE(version);
    const std::wstring folder = dir.path() + L"\\v" + std::wstring(version.begin(), version.end());
    CreateFolderPath(folder);
    ASSERT_EQ(ExtractBookFile(File(testbuild::EveryTag(version).bytes()), folder, 4), 1);
    std::map<std::u16string, std::string> tree;
    std::vector<std::wstring> files;
    ListFolder(folder, files, true, false);
    for (const std::wstring& f : files) {
      std::wstring rel = f.substr(folder.size() + 1);
      // The data file is left out of the comparison of bytes; it is checked below by loading it.
      if (rel != L"data") tree[std::u16string(rel.begin(), rel.end())] = bwtest::ReadBytes(f);
    }
    EXPECT_EQ(tree, testbuild::EveryTagTree());

    CBook book;
    book.m_nEdition = 4;
    ASSERT_EQ(LoadBookData(&book, folder, nullptr, FALSE), 1);
    EXPECT_EQ(book.m_profile.BookId(), u"ABCDEFGHIJ0123456789");
    EXPECT_EQ(book.m_profile.Title(), u"Title");
    EXPECT_EQ(book.m_profile.ShownSpread(), kShownFrontCover);
    ASSERT_EQ(book.GetImageCount(), 2);
    EXPECT_EQ(book.GetImageFrame(0)->m_strPhotoPath, folder + L"\\IMG_0001.jpg");
    // The upper-case extension is kept as it was in the file.
    EXPECT_EQ(book.GetImageFrame(1)->m_strPhotoPath, folder + L"\\IMG_0002.JPG");
    EXPECT_EQ(book.m_arrClipArts.size(), 2u);
    ASSERT_EQ(book.m_arrAddFiles.size(), 1u);
    const std::wstring movie = folder + L"\\add\\movie.wmv";
    EXPECT_EQ(book.m_arrAddFiles[0]->path, std::u16string(movie.begin(), movie.end()));
    EXPECT_EQ(book.m_arrLinks.size(), 1u);
    EXPECT_EQ(book.m_arrShapes.size(), 1u);
  }
}

// The broken files pass identification, so each one reaches the import and has to be refused there
// with 0. Afterwards there is no book, no book folder and no stray file anywhere under the
// temporary folder.
TEST_F(BookImport, ABrokenStreamLeavesNoBookAndWritesNothingOutside) {
  auto store = Open();
  std::string cut = EStream().Image(u"a.jpg", "photo").bytes();
  std::string rendered = "Brambleworx DoduvFileL V2.0" + std::string(10240 + 65536, '\0');
  // A length of 4294967295 with a single byte behind it. Adding such a length to a 32-bit position
  // would wrap round, so the check has to be made against what is left of the file.
  std::string hugeLength = EStream().bytes() + '\x04' + "\xFF\xFF\xFF\xFF" + "x";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", cut.substr(0, cut.size() - 2)},
      {"traversal into a refused name", EStream().Image(u"..\\..", "x").bytes()},
      {"device name", EStream().Drawing(u"nul.txt", "x").bytes()},
      {"tag 12", EStream().Image(u"a.jpg", "x").Raw("\x0C").bytes()},
      {"rendered book", rendered},
      {"length 0xFFFFFFFF", hugeLength},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Import(*store, File(c.bytes)), 0) << c.what;
    EXPECT_TRUE(store->books().empty()) << c.what;
    EXPECT_EQ(PathExists(Numbered(Shelf(0), 0)), kPathMissing) << c.what;
  }
  // The listing covers the whole temporary folder, not only the root, so a file that escaped from
  // the shelf would be found. Only the input and the shelf's own profile, tomepile, may be there.
  std::vector<std::wstring> everything;
  ListFolder(dir.path(), everything, true, false);
  for (const std::wstring& f : everything) {
    std::wstring name;
    GetPathFileName(f, name);
    EXPECT_TRUE(name == L"book.q7folio" || name == L"tomepile") << std::string(f.begin(), f.end());
  }
  // A traversal name cut to its file name stays inside the book.
  ASSERT_EQ(Import(*store, File(EStream().Image(u"..\\..\\..\\escape.jpg", "x").bytes())), 1);
  EXPECT_EQ(bwtest::ReadBytes(Numbered(Shelf(0), 0) + L"\\escape.jpg"), "x");
}

// Two refusals: with no shelf there is no place for the book, and a folder that exists on disk is
// not taken although the store does not know it.
TEST_F(BookImport, NoShelfNoImportAndAnExistingFolderIsNeverTaken) {
  auto empty = Open(false);
  EXPECT_EQ(Import(*empty, File(EStream().bytes())), 0);
  EXPECT_TRUE(bwtest::FilesIn(Root()).empty());

  auto store = Open();
  MakeBook(Numbered(Shelf(0), 0), "listed");
  // Loaded between the two books on purpose: the store knows folder 0 and would use 1 next, but 1
  // has appeared since. The import must fail and leave that book as it is.
  store->LoadShelves(0);
  MakeBook(Numbered(Shelf(0), 1), "appeared");
  EXPECT_EQ(Import(*store, File(EStream("2.0", u"Other").bytes())), 0);
  EXPECT_EQ(mtest::TagOf(Numbered(Shelf(0), 1)), "appeared");
}

// A client of the local link leaves book and shelf files to its server:
// nothing is read or written while it exists, and all works again after it.
TEST_F(BookImport, AClientOfTheLinkLeavesBookAndShelfFilesAlone) {
  MakeBook(Numbered(Shelf(0), 0), "kept");
  auto store = Open();
  bwtest::MessageRecorder messages;
  const std::wstring shelfFile = dir.path() + L"\\kept.q7bks";
  // Exported before the link exists, so that the import refused below has a sound file to read and
  // can fail only because of the link.
  ASSERT_EQ(store->ExportShelfFile(shelfFile), 1);
  const std::wstring bookFile = File(EStream("2.0", u"Linked").bytes());
  const std::wstring otherFile = dir.path() + L"\\other.q7bks";
  {
    // The link lasts until the end of this block; the calls after it must work again.
    mtest::LocalLink link(true);
    ASSERT_TRUE(link.ok);
    auto everything = [this] {
      std::vector<std::wstring> all;
      ListFolder(Root(), all, true, true);
      // Sorted, so that the comparison does not depend on the order in which folders are listed.
      std::sort(all.begin(), all.end());
      return all;
    };
    const std::vector<std::wstring> before = everything();
    EXPECT_EQ(Import(*store, bookFile), 0);
    EXPECT_EQ(store->ImportShelfFile(shelfFile), 0);
    EXPECT_EQ(store->ExportShelfFile(otherFile), 0);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(PathExists(otherFile), kPathMissing);
  }
  EXPECT_EQ(Import(*store, bookFile), 1);
  EXPECT_EQ(store->ImportShelfFile(shelfFile), 1);
  EXPECT_EQ(store->ExportShelfFile(otherFile), 1);
}

// A photo gone from a book still leaves the export whole (the photo empty),
// and the export names every such file once, after all its books.
TEST_F(BookImport, AShelfExportNamesTheMissingPhotosOfAllItsBooksOnce) {
  // The first book keeps one of its two photos and the second loses its only one, so the notice
  // has to gather names across books.
  MakeBook(Numbered(Shelf(0), 0), "one", 2);
  MakeBook(Numbered(Shelf(0), 1), "two", 1);
  const std::wstring gone[] = {Numbered(Shelf(0), 0) + L"\\one_1.jpg", Numbered(Shelf(0), 1) + L"\\two_0.jpg"};
  for (const std::wstring& photo : gone) ASSERT_TRUE(DeleteFileW(photo.c_str()));
  auto store = Open();
  bwtest::MessageRecorder messages;
  const std::wstring file = dir.path() + L"\\gone.q7bks";
  ASSERT_EQ(store->ExportShelfFile(file), 1);
  // Two messages in all: one notice with both paths, then the completion.
  ASSERT_EQ(messages.messages().size(), 2u);
  for (const std::wstring& photo : gone) EXPECT_NE(messages.messages()[0].text.find(photo), std::wstring::npos);
  EXPECT_EQ(messages.messages()[1].text, L"The process has been completed.");
  // The file with the empty photos is still a valid shelf file, and both books come back.
  EXPECT_EQ(store->ImportShelfFile(file), 1);
  EXPECT_EQ(store->books().size(), 2u);
}

// Exports a shelf and imports the file into the same store. The copy becomes shelf 1 and the
// current one, so books() then lists the copies while the originals stay in Shelf(0) for
// comparison.
TEST_F(BookImport, AThreeBookShelfSurvivesExportAndImport) {
  CreateFolderPath(Shelf(0));
  mtest::Put(Shelf(0) + L"\\tomepile", testbuild::ShelfProfileFile(u"Trip", u"ShelfId"));
  mtest::Put(Shelf(0) + L"\\rampartinfo", "ledger info");
  MakeBook(Numbered(Shelf(0), 0), "one", 3);
  MakeBook(Numbered(Shelf(0), 1), "two", 1);
  MakeBook(Numbered(Shelf(0), 2), "three", 2);
  mtest::Put(Numbered(Shelf(0), 2) + L"\\frontcover.jpg", "cover");
  auto store = Open();
  bwtest::MessageRecorder messages;
  const std::wstring file = dir.path() + L"\\trip.q7bks";
  ASSERT_EQ(store->ExportShelfFile(file), 1);
  ASSERT_EQ(store->ImportShelfFile(file), 1);
  // One message comes from the export and one from the import.
  ASSERT_EQ(messages.messages().size(), 2u);
  EXPECT_EQ(messages.messages()[1].text, L"The process has been completed.");

  ASSERT_EQ(store->shelves().size(), 2u);
  EXPECT_EQ(store->CurrentShelf(), 1);
  EXPECT_EQ(store->shelves()[1]->m_profile.Title(), u"Trip");
  EXPECT_EQ(bwtest::ReadBytes(Shelf(1) + L"\\rampartinfo"), "ledger info");
  ASSERT_EQ(store->books().size(), 3u);
  const char* tags[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    CBook& copy = *store->books()[size_t(i)]->m_pBook;
    EXPECT_EQ(copy.m_profile.Title(), std::u16string(tags[i], tags[i] + strlen(tags[i])));
    for (int p = 0; p < copy.GetImageCount(); ++p) {
      std::wstring name;
      GetPathFileName(copy.GetImageFrame(p)->m_strPhotoPath, name);
      // The copy's photo is found through its loaded path and compared with the file of the same
      // name in the original book of the same number, which also proves the order of the books.
      EXPECT_EQ(bwtest::ReadBytes(copy.GetImageFrame(p)->m_strPhotoPath),
                bwtest::ReadBytes(Numbered(Shelf(0), i) + L"\\" + name));
    }
  }
  EXPECT_EQ(bwtest::ReadBytes(Numbered(Shelf(1), 2) + L"\\frontcover.jpg"), "cover");
  EXPECT_NE(store->books()[0]->m_pBook->m_profile.BookId(), u"");
}

// Bad books inside a shelf file do not stop the import: the good one is kept and the others are
// counted. Damage to the shelf file's own parts does stop it.
TEST_F(BookImport, ShelfFileWithBrokenBooksSaysHowManyWereNotRead) {
  auto store = Open();
  bwtest::MessageRecorder messages;
  std::string good = EStream("2.0", u"GoodBook").Image(u"a.jpg", "a").bytes();
  std::string shelf = testbuild::BookshelfFile(testbuild::ShelfProfileFile(u"S", u"I"), "",
                                               {good, "not a book", good.substr(0, 100)});
  // The last book is cut from 100 bytes to 50 while its stated length stays the same. With "not a
  // book" that makes the two unread books of the message.
  shelf.resize(shelf.size() - 50);  // the last book runs past the end
  const std::wstring path = dir.path() + L"\\s.Q7BKS";
  mtest::Put(path, shelf);
  ASSERT_EQ(store->ImportShelfFile(path), 1);
  EXPECT_EQ(store->books().size(), 1u);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].text, L"The process has been completed.\n2 book(s) could not be read.");
  // The information part was empty, and an empty part makes no file.
  EXPECT_EQ(PathExists(Shelf(1) + L"\\rampartinfo"), kPathMissing);

  // P or Q past the end: not a bookshelf file, and no shelf is made.
  mtest::Put(path, std::string("Brambleworx Bookshelf File  V1.0") + std::string("\x00\x10\x00\x00", 4) + "short");
  EXPECT_EQ(store->ImportShelfFile(path), 0);
  EXPECT_EQ(store->shelves().size(), 2u);
  // A shelf file with an empty profile, no information and no books is still valid and makes an
  // empty shelf.
  mtest::Put(path, testbuild::BookshelfFile("", "", {}));
  ASSERT_EQ(store->ImportShelfFile(path), 1);
  EXPECT_EQ(store->shelves().size(), 3u);
  EXPECT_TRUE(store->books().empty());
}

// A shelf whose profile, information file or place cannot be written is no
// shelf at all: the import says it failed, and nothing of it stays.
TEST_F(BookImport, AShelfFileWhoseShelfCannotBeWrittenIsToldAsFailed) {
  // The book inside is sound, so each failure below comes from writing the shelf and not from
  // reading its contents.
  std::string good = EStream("2.0", u"GoodBook").Image(u"a.jpg", "a").bytes();
  const std::wstring path =
      File(testbuild::BookshelfFile(testbuild::ShelfProfileFile(u"Trip", u"I"), "ledger", {good}), L"s.q7bks");
  struct Case {
    const char* name;
    int failWrite;   // the profile is the first write, the information file the second
    int failRename;  // the staging folder's rename into place
  };
  for (const Case& c : {Case{"profile write", 1, 0}, Case{"information write", 2, 0}, Case{"rename", 0, 1}}) {
    SCOPED_TRACE(c.name);
    auto store = Open();
    // Taken after Open, as opening the store may itself write to the root.
    const auto before = mtest::FolderSnapshot(Root());
    bwtest::MessageRecorder messages(IDYES);  // a Japanese system asks first
    // The count starts again here so that failAt = 1 means the first rename of this import, not
    // one made earlier. 0 lets them all through.
    env.moves = 0, env.failAt = c.failRename;
    {
      // A case without a failing write passes -1, so that only its rename fails.
      mtest::FullDisk full(c.failWrite ? c.failWrite : -1);
      EXPECT_EQ(store->ImportShelfFile(path), 0);
    }
    // Put back before the next round opens a store, and for the successful import at the end.
    env.failAt = 0;
    ASSERT_EQ(messages.messages().size(), IsJapaneseSystem() ? 2u : 1u);
    EXPECT_EQ(messages.messages().back().text,
              (IsJapaneseSystem() ? L"本棚ファイルを読み込めなかったため、本棚は作成していません。\n"
                                  : L"The bookshelf file could not be imported; no shelf was made.\n") +
                  path);
    EXPECT_EQ(messages.messages().back().type, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(store->shelves().size(), 1u);
    EXPECT_EQ(mtest::FolderSnapshot(Root()), before);
    // Folders are counted as well: only Shelf(0) may be left, without a staging folder beside it.
    std::vector<std::wstring> folders;
    ListFolder(Root(), folders, false, true);
    EXPECT_EQ(folders.size(), 1u);
  }
  // The same file when nothing fails: a whole shelf.
  auto store = Open();
  bwtest::MessageRecorder messages(IDYES);
  ASSERT_EQ(store->ImportShelfFile(path), 1);
  EXPECT_EQ(store->shelves()[1]->m_profile.Title(), u"Trip");
  EXPECT_EQ(store->books().size(), 1u);
  EXPECT_EQ(bwtest::ReadBytes(Shelf(1) + L"\\rampartinfo"), "ledger");
}

// Files of ours left by a manager that ended half-way go at the next start:
// the atomic write's leftovers in shelf and book folders, on every shelf and
// not only the one shown, and a bookshelf file's partial copy named in the
// settings; nothing else.
TEST_F(BookImport, TheNextStartRemovesOnlyOurLeftovers) {
  CreateFolderPath(Shelf(0));
  const std::wstring shown = Numbered(Shelf(0), 0), other = Numbered(Shelf(1), 0);
  MakeBook(shown, "shown");
  MakeBook(other, "other");
  const std::wstring partial = dir.path() + L"\\out.q7bks.tmp";
  // The flag says whether the file has to go. Ours are named "bw", one to four hexadecimal digits
  // and ".tmp" in either case: bw0, bw3A and BW7.TMP go, while bw12345 has a digit too many, bwxyz
  // is not hexadecimal and bw1A2F.txt has the wrong ending.
  const std::vector<std::pair<std::wstring, bool>> files = {
      {Shelf(0) + L"\\bw1A2F.tmp", true},   {Shelf(0) + L"\\BW7.TMP", true},
      {Shelf(0) + L"\\bw12345.tmp", false}, {Shelf(0) + L"\\bwxyz.tmp", false},
      {Shelf(0) + L"\\notes.tmp", false},   {Shelf(0) + L"\\bw1A2F.txt", false},
      {shown + L"\\bwC0DE.tmp", true},      {shown + L"\\notes.tmp", false},
      {Shelf(1) + L"\\bw0.tmp", true},      {other + L"\\bw3A.tmp", true},
      {partial, true},                      {dir.path() + L"\\other.tmp", false},
  };
  for (const auto& [file, ours] : files) mtest::Put(file, "x");
  WriteProfileStringEx(L"app", L"tmpfile", partial.c_str(), false);  // as a manager ended half-way left it
  mtest::Put(Root() + L"\\bookshelf.partial\\book.tmp", "a book on its way into a bookshelf file");
  auto store = Open();
  for (const auto& [file, ours] : files)
    EXPECT_EQ(PathExists(file), ours ? kPathMissing : kPathFile) << std::string(file.begin(), file.end());
  EXPECT_EQ(PathExists(Root() + L"\\bookshelf.partial"), kPathMissing);
  // The record is cleared along with the file, so a later start does not act on it again.
  EXPECT_EQ(GetProfileStringEx(L"app", L"tmpfile", false), L"");
  // A record that names anything but a file of ours removes nothing.
  for (const std::wstring& named : {dir.path() + L"\\other.tmp.q7bks", Shelf(0)}) {
    mtest::Put(dir.path() + L"\\other.tmp.q7bks", "x");
    WriteProfileStringEx(L"app", L"tmpfile", named.c_str(), false);
    Open();
    EXPECT_NE(PathExists(named), kPathMissing);
  }
}

}  // namespace

namespace {

// Run once more on a Japanese system by the suite.
TEST_F(BookImport, OnlyAJapaneseSystemAsksBeforeAShelfImport) {
  // The recorder answers No to any question. Where the question is asked, no shelf may appear;
  // elsewhere the import runs straight through to its completion message.
  auto store = Open();
  const std::wstring path = dir.path() + L"\\s.q7bks";
  mtest::Put(path, testbuild::BookshelfFile("", "", {}));
  bwtest::MessageRecorder declining(IDNO);
  // Declining is not a failure: the result is 1 in both cases, and only the number of shelves
  // tells them apart.
  ASSERT_EQ(store->ImportShelfFile(path), 1);
  ASSERT_EQ(declining.messages().size(), 1u);
  if (IsJapaneseSystem()) {
    EXPECT_EQ(declining.messages()[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_NE(declining.messages()[0].text.find(L"本棚ファイルを読み込みます。"), std::wstring::npos);
    EXPECT_EQ(store->shelves().size(), 1u);
  } else {
    EXPECT_EQ(declining.messages()[0].text, L"The process has been completed.");
    EXPECT_EQ(store->shelves().size(), 2u);
  }
}

}  // namespace

// A shelf with a book the manager cannot read exports nothing, and the user
// learns which book it was; opening such a book says why it does not open.
TEST_F(BookImport, AnUnreadableBookStopsTheExportAndDoesNotOpen) {
  MakeBook(Numbered(Shelf(0), 0), "one", 1);
  mtest::Put(Numbered(Shelf(0), 1) + L"\\book.dat", "older storage");
  mtest::Put(Numbered(Shelf(0), 2) + L"\\data", "not a data file");
  auto store = Open();
  // Books that cannot be read are listed all the same, which is what lets the user select them and
  // be told why.
  ASSERT_EQ(store->books().size(), 3u);
  bwtest::MessageRecorder messages;
  const std::wstring file = dir.path() + L"\\trip.q7bks";
  EXPECT_EQ(store->ExportShelfFile(file), 0);
  // Neither the shelf file nor a partial copy of it may remain beside the root.
  EXPECT_EQ(bwtest::FilesIn(dir.path()), (std::vector<std::wstring>{L"root"}));
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_NE(messages.messages()[0].text.find(Numbered(Shelf(0), 1)), std::wstring::npos) << messages.messages()[0].text;

  for (int book : {1, 2}) {
    store->SelectBook(book);
    EXPECT_EQ(store->RunEditorForBook(true), 0);
  }
  // One message came from the export and one from each attempt to open a book.
  ASSERT_EQ(messages.messages().size(), 3u);
  EXPECT_NE(messages.messages()[1].text.find(L"book.dat"), std::wstring::npos) << messages.messages()[1].text;
  EXPECT_NE(messages.messages()[1].text.find(Numbered(Shelf(0), 1)), std::wstring::npos);
  EXPECT_NE(messages.messages()[2].text.find(Numbered(Shelf(0), 2)), std::wstring::npos);
  EXPECT_EQ(PathExists(dir.path() + L"\\editor.log"), kPathMissing);  // no editor ran
}

namespace {

// A data root that takes no folder of the export's sends its books through a
// folder in the system's temporary folder: named in the settings while it is
// there, gone after, and removed at the next start should the manager end
// half-way.
TEST_F(BookImport, TheExportsFolderInTheTemporaryFolderIsRecordedAndGoesAtTheNextStart) {
  MakeBook(Numbered(Shelf(0), 0), "one", 1);
  // The store is opened before the obstacle is put down, because opening it removes a leftover of
  // that name.
  auto store = Open();
  // Held open, the data root's own work folder cannot be made.
  const std::wstring staging = Root() + L"\\bookshelf.partial";
  mtest::Put(staging, "in the way");
  // A sharing mode of 0 keeps others from deleting or renaming the file while the handle is open,
  // so the export cannot clear the name for its folder.
  HANDLE held = CreateFileW(staging.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::wstring usedFolder, recorded;
  // The writer is called while the export is under way, the one moment when the folder and its
  // record can both be seen. It notes them and then writes the book as usual, so the export can
  // succeed.
  store->SetBookFileWriter([&](const std::wstring& path, CBook& book) {
    GetPathFolder(path, usedFolder);
    recorded = GetProfileStringEx(L"app", L"tmpbookdir", false);
    return WriteBookFile(nullptr, path, {&book, kBookFileEditable}) == 1;
  });
  bwtest::MessageRecorder messages;
  EXPECT_EQ(store->ExportShelfFile(dir.path() + L"\\trip.q7bks"), 1);
  CloseHandle(held);
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  // Compares only the leading part, without regard to case, as the export chooses the folder's own
  // name.
  EXPECT_EQ(_wcsnicmp(usedFolder.c_str(), temp, wcslen(temp)), 0) << std::string(usedFolder.begin(), usedFolder.end());
  EXPECT_EQ(recorded, usedFolder);
  EXPECT_EQ(PathExists(usedFolder), kPathMissing);
  EXPECT_EQ(GetProfileStringEx(L"app", L"tmpbookdir", false), L"");

  // As a manager ended half-way left it; a record naming a folder anywhere
  // else removes nothing.
  std::wstring left;
  MakeTempFileName(left, L".tmp");
  mtest::Put(left + L"\\book.tmp", "half a book");
  // This folder ends in .tmp as well, so the ending alone must not be enough to have it removed.
  const std::wstring elsewhere = dir.path() + L"\\mine.tmp";
  mtest::Put(elsewhere + L"\\photo.jpg", "the user's");
  for (const std::wstring& named : {left, elsewhere}) {
    WriteProfileStringEx(L"app", L"tmpbookdir", named.c_str(), false);
    Open();
    EXPECT_EQ(PathExists(named), named == left ? kPathMissing : kPathFolder) << std::string(named.begin(), named.end());
    // The record is cleared in both cases, even when the folder it names is left alone.
    EXPECT_EQ(GetProfileStringEx(L"app", L"tmpbookdir", false), L"");
  }
}

}  // namespace
