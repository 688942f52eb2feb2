/*
 * Runs the shelf store on real folders below a temporary root and checks that its lists still
 * agree with the disk, above all when an operation fails halfway. Shelves and books are written as
 * numbered folders, a store loads them, and after an operation the lists are compared with what
 * the folders hold. The inherited environment counts renames and copies and can make a chosen one
 * fail. Folders have to be made before the store is opened, because the lists are read then; some
 * tests add one later on purpose, to see how the store treats a folder it has not listed.
 */
#include "manager/storage/shelf_store.h"

#include <gtest/gtest.h>

#include "bookmodel/recycle_folder.h"
#include "manager/storage/portable/shelf_profile.h"
#include "manager/storage/recycle_ops.h"
#include "manager/tests/storage_fixture.h"

namespace {

using mtest::MakeBook;
using mtest::Numbered;
using mtest::TagsIn;

// Keeps the low byte of each unit, which is enough for the ASCII titles and tags used here.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class ShelfStoreTest : public ::testing::Test, public mtest::StorageTest {
 protected:
  std::wstring Root() { return dir.path() + L"\\root"; }
  std::wstring Shelf(int i) { return Numbered(Root(), i); }
  // Writes a shelf profile by hand: a 32 byte header, then 4096 zero bytes with the title at
  // offset 200 as UTF-16. Only the low byte of a unit is set, so titles must be ASCII; for "A"
  // byte 232 becomes 'A' and 233 stays 0. The books go into folders numbered from 0 in the order
  // given.
  void MakeShelf(int i, const std::u16string& title, std::vector<std::string> books) {
    CreateFolderPath(Shelf(i));
    std::string file = "Brambleworx BksProfDataFile V1.0" + std::string(4096, '\0');
    for (size_t k = 0; k < title.size(); ++k) file[32 + 200 + 2 * k] = char(title[k]);
    mtest::Put(Shelf(i) + L"\\tomepile", file);
    for (size_t b = 0; b < books.size(); ++b) MakeBook(Numbered(Shelf(i), int(b)), books[b]);
  }
  // Loads the store with shelf 0 current. The recycle folder is passed as a plain pointer, so
  // tests declare it before the store and it is destroyed after it. Null means that deleting
  // removes books for good.
  std::unique_ptr<CShelfStore> Open(CRecycleFolder* recycle = nullptr, int edition = 3) {
    ShelfStoreSettings s;
    s.dataRoot = Root();
    s.edition = edition;
    s.recycle = recycle;
    auto store = std::make_unique<CShelfStore>(s);
    store->LoadShelves(0);
    return store;
  }
  // The books as the list shows them, by title.
  static std::vector<std::string> Listed(const CShelfStore& store) {
    std::vector<std::string> titles;
    for (const auto& b : store.books())
      titles.push_back(b->IsReadable() ? Narrow(b->m_pBook->m_profile.Title()) : "<unreadable>");
    return titles;
  }
  // Lists agree with the folders, and each shelf's count with its folders.
  void ExpectInStep(const CShelfStore& store) {
    EXPECT_EQ(Listed(store), TagsIn(store.ShelfFolder(store.CurrentShelf())));
    for (size_t i = 0; i < store.shelves().size(); ++i)
      EXPECT_EQ(store.shelves()[i]->m_nBookCount, int(TagsIn(Shelf(int(i))).size())) << i;
    EXPECT_EQ(store.shelves().size(), TagsIn(Root()).size());
  }
};

TEST_F(ShelfStoreTest, LoadsShelvesAndBooks) {
  MakeShelf(0, u"First", {"a", "b"});
  MakeShelf(1, u"Second", {});
  CreateFolderPath(Root() + L"\\RECYCLE\\x");
  mtest::Put(Shelf(2) + L"\\tomepile", "foreign");
  ShelfStoreSettings settings;
  settings.dataRoot = Root();
  CShelfStore store(settings);
  // There are three shelves, so 7 is out of range and shelf 0 becomes current. The RECYCLE folder
  // is not counted, while shelf 2, whose profile is foreign, is listed with an empty title and an
  // identifier of 20 units.
  store.LoadShelves(7);
  ASSERT_EQ(store.shelves().size(), 3u);
  EXPECT_EQ(store.CurrentShelf(), 0);
  EXPECT_EQ(Listed(store), (std::vector<std::string>{"a", "b"}));
  std::wstring title;
  store.shelves()[2]->GetTitle(title);
  EXPECT_EQ(title, L"");
  EXPECT_EQ(store.shelves()[2]->m_profile.Id().size(), 20u);
  store.LoadShelves(1);
  EXPECT_EQ(store.CurrentShelf(), 1);
  EXPECT_TRUE(store.books().empty());
}

TEST_F(ShelfStoreTest, EveryNumberedFolderIsAnEntry) {
  MakeShelf(0, u"S", {"a"});
  CreateFolderPath(Numbered(Shelf(0), 1));  // no data: a default one is written
  mtest::Put(Numbered(Shelf(0), 2) + L"\\book.dat", "old");
  mtest::Put(Numbered(Shelf(0), 3) + L"\\data", "not a data file");
  // The four folders give four entries: a good book, a default one whose data file is written
  // while loading, one in the old storage form and one that cannot be read.
  auto store = Open();
  ASSERT_EQ(store->books().size(), 4u);
  EXPECT_TRUE(store->books()[1]->IsReadable());
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 1) + L"\\data"), kPathFile);
  EXPECT_EQ(store->books()[1]->m_pBook->m_profile.BookId().size(), 20u);
  EXPECT_EQ(store->books()[2]->m_state, BookEntryState::kOldStorage);
  EXPECT_EQ(store->books()[3]->m_state, BookEntryState::kUnreadable);
  EXPECT_EQ(store->shelves()[0]->m_nBookCount, 4);
  // An unreadable book can still be deleted, and the next one takes its place.
  ASSERT_EQ(store->DeleteBook(2), 1);
  EXPECT_EQ(store->books().size(), 3u);
  EXPECT_EQ(store->books()[2]->m_state, BookEntryState::kUnreadable);
}

TEST_F(ShelfStoreTest, AddShelfWritesItsTitleAtOnceAndNeverTakesAFolder) {
  MakeShelf(0, u"S", {});
  auto store = Open();
  ASSERT_EQ(store->AddShelf(L"New shelf"), 1);
  EXPECT_EQ(store->CurrentShelf(), 1);
  _BKSPROFILE p;
  p.Init();
  // Read from the disk while the store is still open, so the title cannot have come from a later
  // save.
  std::string file = bwtest::ReadBytes(Shelf(1) + L"\\tomepile");
  ASSERT_TRUE(ReadShelfProfileFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), p));
  EXPECT_EQ(p.Title(), u"New shelf");
  MakeBook(Numbered(Shelf(2), 0), "stray");  // appeared behind the lists
  // The next shelf would get number 2, which the stray folder holds. The call is refused with 0
  // and the stray book stays where it is.
  EXPECT_EQ(store->AddShelf(L"Another"), 0);
  EXPECT_EQ(mtest::TagOf(Numbered(Shelf(2), 0)), "stray");
  ASSERT_EQ(store->RenameShelf(1, L"Renamed"), 1);
  file = bwtest::ReadBytes(Shelf(1) + L"\\tomepile");
  ReadShelfProfileFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), p);
  EXPECT_EQ(p.Title(), u"Renamed");
}

// A new shelf whose profile cannot be written, or whose folder cannot take
// its place, is no shelf: nothing of it stays on disk or in the lists.
TEST_F(ShelfStoreTest, ANewShelfIsMadeWholeOrNotAtAll) {
  MakeShelf(0, u"S", {"a"});
  auto store = Open();
  const auto before = mtest::FolderSnapshot(Root());
  {
    mtest::FullDisk full;
    EXPECT_EQ(store->AddShelf(L"New shelf"), 0);
  }
  // The count of renames runs on from earlier work, so it is set to 0 before failAt picks the
  // first one. failAt 0 fails none.
  env.moves = 0, env.failAt = 1;
  EXPECT_EQ(store->AddShelf(L"New shelf"), 0);
  env.failAt = 0;
  EXPECT_EQ(store->shelves().size(), 1u);
  EXPECT_EQ(mtest::FolderSnapshot(Root()), before);
  std::vector<std::wstring> folders;
  ListFolder(Root(), folders, false, true);
  EXPECT_EQ(folders, std::vector<std::wstring>{Shelf(0)});
}

TEST_F(ShelfStoreTest, DuplicateShelfKeepsTitleAndIdentifier) {
  MakeShelf(0, u"Holiday", {"a", "b"});
  auto store = Open();
  ASSERT_EQ(store->DuplicateShelf(), 1);
  ASSERT_EQ(store->shelves().size(), 2u);
  EXPECT_EQ(store->CurrentShelf(), 1);
  EXPECT_EQ(store->shelves()[1]->m_profile.Title(), u"Holiday");
  EXPECT_EQ(store->shelves()[1]->m_profile.Id(), store->shelves()[0]->m_profile.Id());
  EXPECT_EQ(Listed(*store), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ShelfStoreTest, DeleteShelfMovesItsBooksToTheRecycleFolder) {
  MakeShelf(0, u"A", {"a"});
  MakeShelf(1, u"B", {"b1", "b2"});
  MakeShelf(2, u"C", {"c"});
  CRecycleFolder recycle(Root());
  auto store = Open(&recycle);
  // DeleteShelf works on the current shelf. With shelf 1 gone, "C" moves up from 2 to 1 and
  // becomes current, so its book is the one listed.
  store->SelectShelf(1);
  ASSERT_EQ(store->DeleteShelf(), 1);
  ASSERT_EQ(store->shelves().size(), 2u);
  EXPECT_EQ(store->shelves()[1]->m_profile.Title(), u"C");
  EXPECT_EQ(store->CurrentShelf(), 1);
  EXPECT_EQ(Listed(*store), std::vector<std::string>{"c"});
  EXPECT_EQ(mtest::AllTags(recycle.GetPath()), (std::vector<std::string>{"b1", "b2"}));
  // Two books moved in the same second: the second name is made unique.
  EXPECT_EQ(PathExists(recycle.GetPath() + L"\\20240506 070809"), kPathFolder);
  EXPECT_EQ(PathExists(recycle.GetPath() + L"\\20240506 070809_0"), kPathFolder);
  ExpectInStep(*store);
}

TEST_F(ShelfStoreTest, AFailedRecycleMoveKeepsTheShelf) {
  MakeShelf(0, u"A", {"a1", "a2"});
  MakeShelf(1, u"B", {"b"});
  CRecycleFolder recycle(Root());
  auto store = Open(&recycle);
  env.moves = 0;
  env.failAt = 1;
  EXPECT_EQ(store->DeleteShelf(), 0);
  env.failAt = 0;
  EXPECT_EQ(store->shelves().size(), 2u);
  EXPECT_EQ(mtest::AllTags(Root()), (std::vector<std::string>{"a1", "a2", "b"}));
  ExpectInStep(*store);
}

TEST_F(ShelfStoreTest, MoveShelfWithEveryRenameFailing) {
  // 0 lets every rename through. A failure at 1 to 4 must put the shelves back in their old order,
  // and with 5 the move is complete again. The root is built anew in each round, so one failure
  // cannot affect the next.
  for (int k = 0; k <= 5; ++k) {
    SCOPED_TRACE(k);
    DeleteFolder(Root());
    MakeShelf(0, u"A", {"a"});
    MakeShelf(1, u"B", {"b"});
    MakeShelf(2, u"C", {"c"});
    auto store = Open();
    env.moves = 0;
    env.failAt = k;
    int moved = store->MoveShelf(0, 2);
    env.failAt = 0;
    EXPECT_EQ(moved, k == 0 || k == 5 ? 1 : 0);
    std::vector<std::u16string> titles;
    for (const auto& s : store->shelves()) titles.push_back(s->m_profile.Title());
    EXPECT_EQ(titles, (k == 0 || k == 5 ? std::vector<std::u16string>{u"B", u"C", u"A"}
                                        : std::vector<std::u16string>{u"A", u"B", u"C"}));
    ExpectInStep(*store);
  }
}

// Deleting, moving in a shelf, moving to another shelf and deleting a shelf
// with the k-th
// rename failing (and, last, with every rename from the k-th on failing):
// no book is lost, the lists follow the folders and the next delete takes
// the book chosen.
TEST_F(ShelfStoreTest, RenameFailuresNeverMixUpTheLists) {
  enum Op { kDelete, kMoveInShelf, kMoveToShelf, kDeleteShelf };
  for (Op op : {kDelete, kMoveInShelf, kMoveToShelf, kDeleteShelf}) {
    for (bool withRecycle : {false, true}) {
      for (bool undoFails : {false, true}) {
        for (int k = 1; k <= 6; ++k) {
          SCOPED_TRACE(testing::Message() << "op " << op << " recycle " << withRecycle << " undo fails "
                                          << undoFails << " k " << k);
          DeleteFolder(Root());
          MakeShelf(0, u"A", {"a0", "a1", "a2", "a3"});
          MakeShelf(1, u"B", {"b0"});
          CRecycleFolder recycle(Root());
          auto store = Open(withRecycle ? &recycle : nullptr);
          // failAt breaks the k-th rename alone, so undoing can work; failFrom breaks that one and
          // those after it, so undoing fails as well. Counting starts here to leave out the
          // renames made during setup.
          env.moves = 0;
          (undoFails ? env.failFrom : env.failAt) = k;
          if (op == kDelete) store->DeleteBook(1);
          if (op == kMoveInShelf) store->MoveBookInShelf(0, 3);
          if (op == kMoveToShelf) store->MoveBookToShelf(1, 1);
          if (op == kDeleteShelf) store->DeleteShelf();
          env.failAt = env.failFrom = 0;
          ExpectInStep(*store);  // without reading the folders again

          // Searches the whole temporary folder, so a book that went to the recycle folder still
          // counts as kept.
          std::vector<std::string> all = mtest::AllTags(dir.path());
          std::vector<std::string> expected = {"a0", "a1", "a2", "a3", "b0"};
          // Without a recycle folder a delete that worked destroys "a1", and four books are left.
          // If it failed, all five must still be there. Deleting the shelf is treated alike:
          // either only "b0" is left or nothing is lost.
          if (op == kDelete && !withRecycle && all.size() == 4) expected.erase(expected.begin() + 1);
          if (op == kDeleteShelf && !withRecycle && all.size() == 1) expected = {"b0"};
          EXPECT_EQ(all, expected);
          store->LoadShelves(store->CurrentShelf());
          ExpectInStep(*store);

          // The next delete removes exactly the book chosen.
          if (!store->books().empty()) {
            std::string chosen = Listed(*store)[0];
            std::vector<std::string> before = Listed(*store);
            // Failures are off by now, so this delete has to work. Taking the first title from the
            // old list must give the new list; an index pointing at the wrong folder would show
            // here.
            ASSERT_EQ(store->DeleteBook(0), 1);
            before.erase(before.begin());
            EXPECT_EQ(Listed(*store), before) << chosen;
            ExpectInStep(*store);
          }
        }
      }
    }
  }
}

TEST_F(ShelfStoreTest, MoveBookToShelfTakesTheFirstFreeNumber) {
  MakeShelf(0, u"A", {"a0", "a1", "a2", "a3"});
  MakeShelf(1, u"B", {"b0"});
  auto store = Open();
  // Made after the store was opened, so its lists do not know this folder. Book 3 of shelf 0 must
  // go to the free number 1 and not to 2, which gives the order b0, a3, b2.
  MakeBook(Numbered(Shelf(1), 2), "b2");  // 00000000 and 00000002 exist
  ASSERT_EQ(store->MoveBookToShelf(1, 3), 1);
  EXPECT_EQ(store->CurrentShelf(), 1);
  EXPECT_EQ(TagsIn(Shelf(1)), (std::vector<std::string>{"b0", "a3", "b2"}));
  ExpectInStep(*store);
}

TEST_F(ShelfStoreTest, DeletingTheLastBookEmptiesTheShelf) {
  MakeShelf(0, u"A", {"a"});
  auto store = Open();
  ASSERT_EQ(store->DeleteBook(0), 1);
  EXPECT_TRUE(store->books().empty());
  EXPECT_EQ(store->shelves()[0]->m_nBookCount, 0);
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 0)), kPathMissing);
}

TEST_F(ShelfStoreTest, DuplicateBookKeepsItsIdentifier) {
  MakeShelf(0, u"A", {"a", "b"});
  auto store = Open();
  std::u16string id = store->books()[1]->m_pBook->m_profile.BookId();
  ASSERT_EQ(id.size(), 20u);
  ASSERT_EQ(store->DuplicateBook(1), 1);
  ASSERT_EQ(store->books().size(), 3u);
  EXPECT_EQ(store->books()[2]->m_pBook->m_profile.BookId(), id);
  EXPECT_EQ(store->SelectedBook(), 2);
  // A failed copy leaves no folder behind.
  bwtest::MessageRecorder messages;
  // The second file copy fails, so part of the new folder exists by then. The shelf has books 0 to
  // 2, which makes 3 the folder that must be gone, and the user is told once.
  env.copies = 0;
  env.failCopyAt = 2;
  EXPECT_EQ(store->DuplicateBook(0), 0);
  env.failCopyAt = 0;
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 3)), kPathMissing);
  EXPECT_EQ(messages.messages().size(), 1u);
  ExpectInStep(*store);
}

TEST_F(ShelfStoreTest, RecycleFolderOperations) {
  CRecycleFolder recycle(Root());
  // Setting 4 stands for 10 * 1024^3 bytes and setting 0 for 10 * 1024^2. The notice is due from
  // exactly that size on, one byte less is not enough, and -1 turns it off whatever the size.
  EXPECT_EQ(RecycleNoticeThreshold(4), 10737418240ull);
  EXPECT_TRUE(IsRecycleNoticeDue(4, 10737418240ull));
  EXPECT_FALSE(IsRecycleNoticeDue(4, 10737418239ull));
  EXPECT_FALSE(IsRecycleNoticeDue(-1, 1ull << 40));
  EXPECT_TRUE(IsRecycleNoticeDue(0, 10485760));
  mtest::Put(recycle.GetPath() + L"\\x", "x");
  EmptyRecycleFolder(recycle);
  EXPECT_TRUE(bwtest::FilesIn(recycle.GetPath()).empty());
  DeleteFolder(recycle.GetPath());
  EmptyRecycleFolder(recycle);  // absent: nothing
  EXPECT_EQ(PathExists(recycle.GetPath()), kPathMissing);
  mtest::Put(dir.path() + L"\\file", "f");
  // Only a folder can be moved into the recycle folder; a plain file is refused.
  EXPECT_FALSE(MoveFolderIntoRecycle(recycle, dir.path() + L"\\file"));
}

}  // namespace
