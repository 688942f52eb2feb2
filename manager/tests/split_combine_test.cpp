#include <gtest/gtest.h>

#include "bookmodel/book_data.h"
#include "bookmodel/portable/book_data_file.h"
#include "bookmodel/tests/own_layout_book.h"
#include "foundation/messages.h"
#include "manager/storage/book_split.h"
#include "manager/storage/shelf_store.h"
#include "manager/tests/storage_fixture.h"
#include "resources/bookmodel_ids.h"

namespace {

using mtest::MakeBook;
using mtest::FolderSnapshot;
using mtest::Numbered;

std::wstring NameOf(const std::wstring& path) {
  std::wstring name;
  GetPathFileName(path, name);
  return name;
}

class SplitCombine : public ::testing::Test, public mtest::StorageTest {
 protected:
  std::wstring Root() { return dir.path() + L"\\root"; }
  std::wstring Shelf() { return Numbered(Root(), 0); }
  std::wstring Book(int i) { return Numbered(Shelf(), i); }
  std::unique_ptr<CShelfStore> Open() {
    ShelfStoreSettings s;
    s.dataRoot = Root();
    s.edition = 3;
    auto store = std::make_unique<CShelfStore>(s);
    store->LoadShelves(0);
    return store;
  }
  // Adds objects to a book on disk: a shape on `shapeSpread`, clip art on
  // every spread, an attached file on `addSpread`.
  void AddObjects(const std::wstring& folder, int shapeSpread, int addSpread = 1) {
    CBook book;
    book.m_nEdition = 3;
    ASSERT_EQ(LoadBookData(&book, folder, nullptr, FALSE), 1);
    auto shape = std::make_unique<_SPSHAPE>();
    shape->spread = shapeSpread;
    book.m_arrShapes.push_back(std::move(shape));
    auto everywhere = std::make_unique<_SPCA>();
    everywhere->spread = -1;
    book.m_arrClipArts.push_back(std::move(everywhere));
    CreateFolderPath(folder + L"\\add");
    mtest::Put(folder + L"\\add\\clip.wmv", "movie");
    auto add = std::make_unique<_SPADD>();
    add->spread = addSpread;
    std::wstring path = folder + L"\\add\\clip.wmv";
    add->path.assign(path.begin(), path.end());
    book.m_arrAddFiles.push_back(std::move(add));
    ASSERT_EQ(SaveBookData(folder, &book), 1);
  }
};

TEST_F(SplitCombine, SeparatingATenSpreadBookAtSpreadThree) {
  MakeBook(Book(0), "src", 10, 1);
  AddObjects(Book(0), 5);
  mtest::Put(Book(0) + L"\\frontcover.jpg", "cover");
  auto store = Open();
  const auto before = FolderSnapshot(Book(0));
  ASSERT_EQ(store->SeparateBook(0, 3), 1);
  ASSERT_EQ(store->books().size(), 3u);
  EXPECT_EQ(store->SelectedBook(), 1);
  CBook& first = *store->books()[1]->m_pBook;
  CBook& second = *store->books()[2]->m_pBook;
  EXPECT_EQ(first.GetSpreadCount(), 3);
  EXPECT_EQ(second.GetSpreadCount(), 7);
  EXPECT_EQ(NameOf(second.GetImageFrame(0)->m_strPhotoPath), L"src_3.jpg");
  for (CBook* b : {&first, &second})
    for (int i = 0; i < b->GetImageCount(); ++i) {
      std::wstring photo = b->GetImageFrame(i)->m_strPhotoPath;
      EXPECT_EQ(bwtest::ReadBytes(photo), bwtest::ReadBytes(Book(0) + L"\\" + NameOf(photo)));
    }
  ASSERT_EQ(second.m_arrShapes.size(), 1u);
  EXPECT_EQ(second.m_arrShapes[0]->spread, 2);
  EXPECT_TRUE(first.m_arrShapes.empty());
  EXPECT_EQ(first.m_arrClipArts.size(), 1u);  // shown on every spread: book 1 only
  EXPECT_TRUE(second.m_arrClipArts.empty());
  ASSERT_EQ(first.m_arrAddFiles.size(), 1u);
  EXPECT_EQ(bwtest::ReadBytes(Book(1) + L"\\add\\clip.wmv"), "movie");
  EXPECT_EQ(first.m_profile.LedgerPhoto(), -1);
  EXPECT_EQ(bwtest::ReadBytes(Book(2) + L"\\frontcover.jpg"), "cover");
  EXPECT_EQ(FolderSnapshot(Book(0)), before);
}

TEST_F(SplitCombine, SeparateRefusesExistingFoldersAndUndoesFailures) {
  MakeBook(Book(0), "src", 4, 1);
  auto store = Open();
  EXPECT_EQ(store->SeparateBook(0, 0), 0);
  EXPECT_EQ(store->SeparateBook(0, 4), 0);
  MakeBook(Book(2), "appeared");
  bwtest::MessageRecorder messages;
  EXPECT_EQ(store->SeparateBook(0, 2), 0);
  EXPECT_EQ(mtest::TagOf(Book(2)), "appeared");
  EXPECT_EQ(PathExists(Book(1)), kPathMissing);
  ASSERT_EQ(messages.messages().size(), 1u);
  DeleteFolder(Book(2));
  for (int k = 1; k <= 4; ++k) {
    env.copies = 0;
    env.failCopyAt = k;
    EXPECT_EQ(store->SeparateBook(0, 2), 0) << k;
    EXPECT_EQ(PathExists(Book(1)), kPathMissing) << k;
    EXPECT_EQ(PathExists(Book(2)), kPathMissing) << k;
    ASSERT_EQ(messages.messages().size(), size_t(1 + k)) << k;
    EXPECT_EQ(messages.messages().back().text, L"Error in writing file.") << k;
  }
  env.failCopyAt = 0;
}

TEST_F(SplitCombine, CombiningPadsTheLastSpreadAndRenamesClashes) {
  MakeBook(Book(0), "a", 5, 4);  // with the shared photo: last spread 2 of 4 frames used
  MakeBook(Book(1), "b", 3, 4);
  // A photo of the same name in both books, with its information file.
  for (int i : {0, 1}) {
    mtest::Put(Book(i) + L"\\shared.jpg", i ? "b's shared" : "a's shared");
    mtest::Put(Book(i) + L"\\shared.rtf", i ? "b's info" : "a's info");
  }
  // And photos of one stem, each with its caption: the stem names the caption.
  mtest::Put(Book(0) + L"\\stem.jpg", "a's stem");
  mtest::Put(Book(1) + L"\\stem.png", "b's stem");
  for (int i : {0, 1}) mtest::Put(Book(i) + L"\\stem.rtf", i ? "b's stem info" : "a's stem info");
  for (int i : {0, 1}) {
    CBook b;
    b.m_nEdition = 3;
    LoadBookData(&b, Book(i), nullptr, FALSE);
    b.AddImage(Book(i) + L"\\shared.jpg");
    b.AddImage(Book(i) + (i ? L"\\stem.png" : L"\\stem.jpg"));
    SaveBookData(Book(i), &b);
  }
  AddObjects(Book(1), 0, 0);
  auto store = Open();
  const auto beforeA = FolderSnapshot(Book(0)), beforeB = FolderSnapshot(Book(1));
  ASSERT_EQ(store->CombineBooks(0, 1), 1);
  ASSERT_EQ(store->books().size(), 3u);
  CBook& combined = *store->books()[2]->m_pBook;
  std::vector<std::wstring> names;
  for (int i = 0; i < combined.GetImageCount(); ++i) names.push_back(NameOf(combined.GetImageFrame(i)->m_strPhotoPath));
  std::vector<std::wstring> expected = {L"a_0.jpg", L"a_1.jpg", L"a_2.jpg",      L"a_3.jpg",
                                        L"a_4.jpg", L"shared.jpg", L"stem.jpg",   L"null0",
                                        L"b_0.jpg", L"b_1.jpg", L"b_2.jpg",      L"shared_0.jpg", L"stem_0.png"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(bwtest::ReadBytes(Book(2) + L"\\stem.rtf"), "a's stem info");
  EXPECT_EQ(bwtest::ReadBytes(Book(2) + L"\\stem_0.png"), "b's stem");
  EXPECT_EQ(bwtest::ReadBytes(Book(2) + L"\\stem_0.rtf"), "b's stem info");
  EXPECT_EQ(bwtest::ReadBytes(Book(2) + L"\\shared.jpg"), "a's shared");
  EXPECT_EQ(bwtest::ReadBytes(Book(2) + L"\\shared_0.jpg"), "b's shared");
  EXPECT_EQ(bwtest::ReadBytes(Book(2) + L"\\shared_0.rtf"), "b's info");
  EXPECT_EQ(bwtest::ReadBytes(Book(2) + L"\\b_2.jpg"), "b-photo-2");
  ASSERT_EQ(combined.m_arrShapes.size(), 1u);
  EXPECT_EQ(combined.m_arrShapes[0]->spread, 2);  // behind book 1's two spreads
  ASSERT_EQ(combined.m_arrClipArts.size(), 1u);
  EXPECT_LT(combined.m_arrClipArts[0]->spread, 0);  // still on every spread
  EXPECT_EQ(combined.m_arrAddFiles.size(), 1u);
  EXPECT_EQ(FolderSnapshot(Book(0)), beforeA);
  EXPECT_EQ(FolderSnapshot(Book(1)), beforeB);
}

TEST_F(SplitCombine, ACancelledOrFailedCombineLeavesNoFolder) {
  MakeBook(Book(0), "a", 3, 1);
  MakeBook(Book(1), "b", 2, 1);
  auto store = Open();
  class Cancelling : public StorageProgress {
   public:
    bool SetPos(int done) override { return done < 2; }
  };
  SetProgressFactory([](int, bool cancellable) -> std::unique_ptr<StorageProgress> {
    return cancellable ? std::make_unique<Cancelling>() : nullptr;
  });
  bwtest::MessageRecorder messages;
  EXPECT_EQ(store->CombineBooks(0, 1), 0);
  SetProgressFactory(nullptr);
  EXPECT_EQ(PathExists(Book(2)), kPathMissing);
  EXPECT_TRUE(messages.messages().empty());  // the user's own cancel needs no word
  env.copies = 0;
  env.failCopyAt = 4;
  EXPECT_EQ(store->CombineBooks(0, 1), 0);
  env.failCopyAt = 0;
  EXPECT_EQ(PathExists(Book(2)), kPathMissing);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].text, L"Error in writing file.");
  EXPECT_EQ(store->books().size(), 2u);
  EXPECT_EQ(store->CombineBooks(0, 0), 0);
}

// A book whose "layout.2" cannot be read for one run (a later version's,
// told; a locked one) has the built-in layout's two spreads instead of its
// twelve: the store's save of its new identifier, a separate and a combine
// keep every object record and the attached file, and once the layout reads
// they are on its spreads again.
TEST_F(SplitCombine, ABookWhoseLayoutCannotBeReadLosesNoObjectOrAttachedFile) {
  const std::wstring unsupported = LoadStringPair(IDS_LAYOUT_UNSUPPORTED_JA, IDS_LAYOUT_UNSUPPORTED_EN);
  for (const bwtest::UnreadableLayoutCase& row : bwtest::kUnreadableLayouts) {
    SCOPED_TRACE(row.what);
    DeleteFolder(Root());
    MakeBook(Book(0), "own", 12, 8);  // no identifier; eight to a spread: two spreads
    {
      CBook book;
      book.m_nEdition = 3;
      ASSERT_EQ(LoadBookData(&book, Book(0), nullptr, FALSE), 1);
      ASSERT_TRUE(bwtest::UseOwnLayoutWithObjects(book));
      ASSERT_EQ(SaveBookData(Book(0), &book), 1);
    }
    MakeBook(Book(1), "b", 2, 1);
    const std::wstring attached = Book(0) + L"\\add\\doc.pdf";
    {
      bwtest::UnreadableLayout unreadable(Book(0), row.locked);
      ASSERT_TRUE(unreadable.made());
      bwtest::MessageRecorder messages;
      auto store = Open();  // saves the book with its new identifier
      ASSERT_EQ(store->books().size(), 2u);
      EXPECT_EQ(store->books()[0]->m_pBook->GetSpreadCount(), 2);
      // A locked layout cannot be copied into the new books: none is made.
      EXPECT_EQ(store->SeparateBook(0, 1), row.locked ? 0 : 1);
      EXPECT_EQ(bwtest::ReadBytes(attached), bwtest::kAttachedBytes);
      EXPECT_EQ(store->CombineBooks(0, 1), 1);
      EXPECT_EQ(bwtest::ReadBytes(attached), bwtest::kAttachedBytes);
      const std::vector<std::wstring> told = messages.texts();
      EXPECT_EQ(std::count(told.begin(), told.end(), unsupported) > 0, !row.locked);
    }
    CBook book;
    book.m_nEdition = 3;
    ASSERT_EQ(LoadBookData(&book, Book(0), nullptr, FALSE), 1);
    EXPECT_FALSE(book.m_profile.BookId().empty());
    EXPECT_EQ(book.GetSpreadCount(), 12);
    EXPECT_EQ(bwtest::ObjectsOf(book), bwtest::kOwnLayoutObjects);
  }
}

// An attached file of an object beyond a book's spreads is left out of the
// new books and goes, but only once they are in place: not when the last
// step (the rename into place) fails.
TEST_F(SplitCombine, AnAttachedFileBeyondTheSpreadsGoesOnlyOnceTheNewBooksAreInPlace) {
  const struct {
    const char* what;
    bool combine;
  } rows[] = {{"separate", false}, {"combine", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DeleteFolder(Root());
    MakeBook(Book(0), "a", 4, 1);
    MakeBook(Book(1), "b", 2, 1);
    const std::wstring attached = Book(0) + L"\\add\\clip.wmv";
    {
      // A data file that lists it (as one of another version may): a save
      // here leaves out a record beyond the spreads.
      const std::wstring data = Book(0) + L"\\data";
      const std::string bytes = bwtest::ReadBytes(data);
      auto profile = std::make_unique<_BOOKPROFILE>();
      BookDataContents contents;
      ASSERT_EQ(ParseBookData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *profile, contents),
                BookDataStatus::kRead);
      profile->SetBookId(u"OwnId0123456789abcde");
      _SPADD add;
      add.spread = 9;
      add.path.assign(attached.begin(), attached.end());
      VectorSink sink;
      WriteBookDataBytes(*profile, contents.photoNames, INT32_MAX, contents.clipArts, {add}, contents.links,
                         contents.shapes, sink);
      ASSERT_TRUE(WriteFileData(data, sink.bytes().data(), sink.bytes().size()));
    }
    ASSERT_TRUE(mtest::Put(attached, "movie"));
    auto store = Open();
    auto run = [&] { return row.combine ? store->CombineBooks(0, 1) : store->SeparateBook(0, 2); };
    {
      bwtest::MessageRecorder messages;
      env.moves = 0;
      env.failAt = 1;
      EXPECT_EQ(run(), 0);
      env.failAt = 0;
    }
    EXPECT_EQ(bwtest::ReadBytes(attached), "movie");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(PathExists(attached), kPathMissing);
  }
}

}  // namespace
