// Nothing is lost when the manager dies in the middle of its work: each
// operation is ended at moments spread over it, by TerminateProcess after a
// delay and by death at a write, copy, rename or delete, and also failed
// in-process at those steps. After every end the next start finds every book
// it had, whole in all its content (or in the trash), plus only the whole new
// books the operation makes, its shelves' titles in the order before or after
// the operation, takes nothing left half-way for a book and leaves no
// temporary file of ours. A failure the operation could not get past is told
// to the user, never as a success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "bookmodel/recycle_folder.h"
#include "bookmodel/tests/book_signature.h"
#include "foundation/settings.h"
#include "foundation/testing/crash_harness.h"
#include "foundation/wide_text.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/data_root.h"
#include "manager/storage/data_root_move.h"
#include "manager/storage/file_streams.h"
#include "manager/storage/leftovers.h"
#include "manager/storage/portable/bookshelf_file.h"
#include "manager/storage/recycle_ops.h"
#include "manager/storage/shelf.h"
#include "manager/storage/shelf_store.h"
#include "manager/tests/storage_fixture.h"

namespace {

using mtest::Numbered;

constexpr int kEdition = 3;
constexpr wchar_t kChildFilter[] = L"ManagerCrashChild.DISABLED_Run";

// The folder a data-folder move copies into: "<dir>\\moved", or "moved" on
// the drive whose folder "<dir>\\drive" names `dir` in its file "owner" (a
// drive that comes and goes).
std::wstring MovedRoot(const std::wstring& dir) {
  if (PathExists(dir + L"\\drive\\owner") != kPathFile) return dir + L"\\moved";
  const std::string owner(dir.begin(), dir.end());
  for (wchar_t letter = L'Q'; letter <= L'Z'; ++letter) {
    const std::wstring drive = std::wstring(1, letter) + L":\\";
    if (GetDriveTypeW(drive.c_str()) != DRIVE_NO_ROOT_DIR && bwtest::ReadBytes(drive + L"owner") == owner)
      return drive + L"moved";
  }
  return dir + L"\\drive\\moved";  // the drive is away: named as its folder, never reached
}
// The data root the settings name: the data-folder move changes it.
std::wstring Root(const std::wstring& dir) {
  const std::wstring chosen = GetProfileStringEx(L"app", L"datadir", false);
  return chosen.rfind(dir + L"\\", 0) == 0 || (!chosen.empty() && chosen == MovedRoot(dir)) ? chosen : dir + L"\\root";
}
std::wstring BookFileIn(const std::wstring& dir) { return dir + L"\\in" + ToWide(BookFileExtension(kEdition)); }
std::wstring ShelfFileIn(const std::wstring& dir) { return dir + L"\\in" + ToWide(BookshelfFileExtension(kEdition)); }
std::wstring ShelfFileOut(const std::wstring& dir) { return dir + L"\\out" + ToWide(BookshelfFileExtension(kEdition)); }

// A book whose photos are large enough that copying them takes a while; its
// first photo has a caption.
void MakeBigBook(const std::wstring& folder, const std::string& tag, int photos) {
  mtest::MakeBook(folder, tag, photos, 1, kEdition);
  for (int i = 0; i < photos; ++i) {
    std::string bytes(96 << 10, char('a' + i % 26));
    bytes.replace(0, tag.size() + 8, tag + "-" + std::to_string(i) + "-photo");
    bwtest::WriteBytes(folder + L"\\" + mtest::ToW(tag) + L"_" + std::to_wstring(i) + L".jpg", bytes);
  }
  CBook book;
  book.m_nEdition = kEdition;
  ASSERT_EQ(LoadBookData(&book, folder, nullptr, FALSE), 1);
  std::wstring caption;
  ASSERT_TRUE(book.GetImageInfo(0, nullptr, &caption, nullptr));
  bwtest::WriteBytes(caption, "{\\rtf1 the caption of {\\b " + tag + "}}");
}

// `shelves` titled shelves of `books` books each.
void MakeShelves(const std::wstring& dir, int shelves, int books, int photos) {
  for (int s = 0; s < shelves; ++s) {
    const std::wstring folder = Numbered(Root(dir), s);
    CreateFolderPath(folder);
    CBks shelf;
    shelf.Load(folder);
    shelf.SetTitle(L"shelf " + std::to_wstring(s));
    ASSERT_TRUE(shelf.Save(folder));
    for (int b = 0; b < books; ++b)
      MakeBigBook(Numbered(folder, b), "s" + std::to_string(s) + "b" + std::to_string(b), photos);
  }
}

std::unique_ptr<CShelfStore> OpenStore(const std::wstring& dir, CRecycleFolder* recycle = nullptr) {
  ShelfStoreSettings s;
  s.dataRoot = Root(dir);
  s.edition = kEdition;
  s.recycle = recycle;
  auto store = std::make_unique<CShelfStore>(s);
  store->LoadShelves(0);
  return store;
}

// The operations, each on the folder its set-up made. `run` returns what the
// user is told: 1 done, 0 failed (a message box may tell more).
using Books = std::multiset<std::string>;

// The library as its user sees it: the shelves in order, each with its
// title and its books' contents in order; and the books in the trash.
struct Shelf {
  std::string title;
  std::vector<std::string> books;
  bool operator==(const Shelf&) const = default;
};
struct Library {
  std::vector<Shelf> shelves;
  Books trash;
  Books AllBooks() const {
    Books all;
    for (const Shelf& s : shelves) all.insert(s.books.begin(), s.books.end());
    return all;
  }
  Books WithTrash() const {
    Books all = AllBooks();
    all.insert(trash.begin(), trash.end());
    return all;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const Shelf& s : shelves) titles.push_back(s.title);
    return titles;
  }
};

struct Operation {
  const wchar_t* name;
  std::function<void(const std::wstring& dir)> setUp;
  std::function<int(const std::wstring& dir)> run;
  // What a run to the end changes: how the library after it falls short of
  // that, empty when the change is there.
  std::function<std::string(const std::wstring& dir, const Library& before, const Library& after)> made;
  // The fewest writes, copies, renames and deletes a run to the end passes
  // on the row's fixture, each file's and folder's: a step that leaves the
  // seams falls below it.
  int steps = 0;
  // The library after any end is the one before or the one after, book for
  // book and in order (else only nothing is lost and nothing half-made).
  bool whole = false;
  // Moments: kills after a delay, deaths at a step, in-process failures.
  int kills = 5, deaths = 5, failures = 6;
  // A failure told may leave a part of the operation done (a bookshelf
  // file's book that could not be written is left out, and the user learns
  // how many); an ended program still leaves the library whole.
  bool partWhenTold = false;
  // The new folder of a data-folder move is on a drive that is away at the
  // next start after an end.
  bool newDriveAway = false;
};

// The drives of the rows whose new folder is on a drive that comes and goes,
// by the folder of their moment.
std::map<std::wstring, std::unique_ptr<mtest::PluggableDrive>>& Drives() {
  static std::map<std::wstring, std::unique_ptr<mtest::PluggableDrive>> drives;
  return drives;
}

// The program's next start as it finds the data root: a move that ended is
// finished before the documents folder is carried over, then "datadir"
// applies. The known folders lie in `dir`. Returns the data root it shows
// and the texts it told.
std::wstring NextStart(const std::wstring& dir, mtest::FaultEnv& env, std::vector<std::wstring>* told = nullptr) {
  env.folders = {{CSIDL_PERSONAL, dir + L"\\docs"}, {CSIDL_LOCAL_APPDATA, dir + L"\\local"}};
  bwtest::MessageRecorder messages;
  DataRootOptions app;
  app.edition = kEdition;
  std::wstring root, unrecorded, unreachable;
  EXPECT_EQ(StartDataRoot(app, root, &unrecorded, &unreachable), 1);
  if (told) *told = messages.texts();
  return root;
}

void EveryShelfOpened(const std::wstring& dir) {
  auto store = OpenStore(dir);  // gives every book its identifier now, not during the operation
  for (int s = 0; s < int(store->shelves().size()); ++s) store->SelectShelf(s);
}

// The shelf operations: titled shelves of books, each shelf opened once; the
// operation runs on `shelf`, the trash taking what is deleted.
std::function<void(const std::wstring&)> Shelves(int shelves, int books, int photos) {
  return [=](const std::wstring& dir) {
    MakeShelves(dir, shelves, books, photos);
    EveryShelfOpened(dir);
  };
}
std::function<int(const std::wstring&)> OnShelf(int shelf, std::function<int(CShelfStore&)> run) {
  return [=](const std::wstring& dir) {
    CRecycleFolder recycle(Root(dir));
    auto store = OpenStore(dir, &recycle);
    store->SelectShelf(shelf);
    return run(*store);
  };
}

std::vector<std::wstring> BookFolders(const std::wstring& dir);
std::string Describe(const Library& library);

// What a run to the end changes, for the rows' `made`.
using Made = std::function<std::string(const std::wstring& dir, const Library& before, const Library& after)>;
// Shelves, books on them and books in the trash more (fewer when negative)
// after the operation than before.
Made Counts(int shelves, int books, int trash) {
  return [=](const std::wstring&, const Library& before, const Library& after) -> std::string {
    const int s = int(after.shelves.size()) - int(before.shelves.size());
    const int b = int(after.AllBooks().size()) - int(before.AllBooks().size());
    const int t = int(after.trash.size()) - int(before.trash.size());
    if (s == shelves && b == books && t == trash) return "";
    return "shelves, books and trashed books changed by " + std::to_string(s) + ", " + std::to_string(b) + ", " +
           std::to_string(t) + " instead of " + std::to_string(shelves) + ", " + std::to_string(books) + ", " +
           std::to_string(trash);
  };
}
// The same books and shelves in another order.
std::string Reordered(const std::wstring&, const Library& before, const Library& after) {
  if (after.WithTrash() != before.WithTrash()) return "the books are not those before";
  std::vector<std::string> titles = before.Titles(), moved = after.Titles();
  std::sort(titles.begin(), titles.end());
  std::sort(moved.begin(), moved.end());
  if (titles != moved) return "the shelves are not those before";
  return after.shelves != before.shelves ? "" : "nothing moved";
}
// The same books, in the trash too, and `also` holds.
Made Unchanged(std::function<std::string(const std::wstring& dir)> also) {
  return [also](const std::wstring& dir, const Library& before, const Library& after) -> std::string {
    if (after.WithTrash() != before.WithTrash())
      return "the books changed:" + Describe(after) + "\n  before:" + Describe(before);
    return also(dir);
  };
}

// The data-folder move: a small library that still has each kind of thing
// the move copies and deletes (a shelf, a book on it, one in the trash),
// selected by "datadir" (the default root lies elsewhere in the folder).
std::function<void(const std::wstring&)> MoveSetUp(bool onDrive) {
  return [onDrive](const std::wstring& dir) {
    Drives().clear();  // an earlier moment's
    WriteProfileStringEx(L"app", L"datadir", (dir + L"\\root").c_str(), false);
    MakeShelves(dir, 1, 1, 1);
    MakeBigBook(Root(dir) + L"\\recycle\\20240501 101010", "trashed", 1);
    if (onDrive) {
      ASSERT_TRUE(mtest::Put(dir + L"\\drive\\owner", std::string(dir.begin(), dir.end())));
      auto drive = std::make_unique<mtest::PluggableDrive>(dir + L"\\drive");
      ASSERT_FALSE(drive->root().empty());
      Drives()[dir] = std::move(drive);
    }
    CreateFolderPath(MovedRoot(dir));
    EveryShelfOpened(dir);
  };
}
int RunMove(const std::wstring& dir) {
  const DataRootMove moved = MoveDataRoot(Root(dir), MovedRoot(dir), kEdition);
  return moved == DataRootMove::kMoved || moved == DataRootMove::kOldRootLeft ? 1 : 0;
}
std::string MovedToTheNewFolder(const std::wstring& dir, const Library& before, const Library& after);

std::string MovedToTheNewFolder(const std::wstring& dir, const Library& before, const Library& after) {
  return Unchanged([](const std::wstring& d) -> std::string {
    return Root(d) == MovedRoot(d) ? "" : "the settings do not name the new folder";
  })(dir, before, after);
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {L"renumber",
       [](const std::wstring& dir) {
         for (int i = 0; i < 10; ++i) MakeBigBook(Numbered(Numbered(Root(dir), 0), i * 2 + 1), "r" + std::to_string(i), 2);
       },
       [](const std::wstring& dir) {
         OpenStore(dir);
         return 1;
       },
       Unchanged([](const std::wstring& dir) -> std::string {
         const std::vector<std::wstring> books = BookFolders(dir);
         for (int i = 0; i < int(books.size()); ++i)
           if (books[size_t(i)] != Numbered(Numbered(Root(dir), 0), i)) return "the books are not numbered from 0";
         return books.size() == 10 ? "" : "not ten books";
       }),
       40},
      {L"move book",
       [](const std::wstring& dir) {
         for (int i = 0; i < 8; ++i) MakeBigBook(Numbered(Numbered(Root(dir), 0), i), "m" + std::to_string(i), 2);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { return OpenStore(dir)->MoveBookInShelf(0, 7); }, Reordered, 9, true},
      {L"import book file",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "keep", 2);
         MakeBigBook(dir + L"\\source", "imp", 40);
         CBook book;
         book.m_nEdition = kEdition;
         ASSERT_EQ(LoadBookData(&book, dir + L"\\source", nullptr, FALSE), 1);
         ASSERT_EQ(WriteBookFile(nullptr, BookFileIn(dir), {&book, kBookFileEditable}), 1);
         DeleteFolder(dir + L"\\source");
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) {
         auto store = OpenStore(dir);
         std::vector<uint8_t> header(65536);
         if (IdentifyBookFile(BookFileIn(dir), kEdition, header.data()) != 1) return 0;
         return store->ImportBookFile(header.data(), BookFileIn(dir));
       },
       Counts(0, 1, 0), 43},
      {L"import bookshelf file",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "keep", 2);
         const std::wstring side = dir + L"\\side";
         for (int i = 0; i < 3; ++i)
           MakeBigBook(Numbered(Numbered(Root(side), 0), i), "shelf" + std::to_string(i), 12);
         {
           bwtest::MessageRecorder messages;
           ASSERT_EQ(OpenStore(side)->ExportShelfFile(ShelfFileIn(dir)), 1);
         }
         DeleteFolder(side);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { return OpenStore(dir)->ImportShelfFile(ShelfFileIn(dir)); }, Counts(1, 3, 0), 63,
       true, 5, 5, 6, true},
      {L"export bookshelf file",
       [](const std::wstring& dir) {
         for (int i = 0; i < 3; ++i) MakeBigBook(Numbered(Numbered(Root(dir), 0), i), "exp" + std::to_string(i), 12);
         bwtest::WriteBytes(ShelfFileOut(dir), "the export made last week");
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { return OpenStore(dir)->ExportShelfFile(ShelfFileOut(dir)); },
       Unchanged([](const std::wstring& dir) -> std::string {
         return bwtest::ReadBytes(ShelfFileOut(dir)) != "the export made last week" ? "" : "the old export stays";
       }),
       245},
      {L"separate",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "sep", 30);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { return OpenStore(dir)->SeparateBook(0, 12); }, Counts(0, 2, 0), 37},
      {L"combine",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "one", 15);
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 1), "two", 15);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { return OpenStore(dir)->CombineBooks(0, 1); }, Counts(0, 1, 0), 35},
      {L"add shelf",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "kept", 2);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { return OpenStore(dir)->AddShelf(L"Added"); }, Counts(1, 0, 0), 3, true},
      // Dies at every copy, delete and settings write, so on a small
      // library that still has each kind of thing the move copies and
      // deletes: a shelf, a book on it and one in the trash.
      {L"move data folder", MoveSetUp(false), RunMove, MovedToTheNewFolder, 32, true, 5, bwtest::kEveryPoint, 6},
      // The next start finds the new folder's drive away, then a start with
      // it back.
      {L"move data folder, new drive away", MoveSetUp(true), RunMove, MovedToTheNewFolder, 32, true, 3, 6, 0, false,
       true},
      {L"empty trash",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "kept", 4);
         for (int i = 0; i < 4; ++i)
           MakeBigBook(Root(dir) + L"\\recycle\\2024050" + std::to_wstring(i) + L" 101010", "gone" + std::to_string(i), 10);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) {
         CRecycleFolder recycle(Root(dir));
         EmptyRecycleFolder(recycle);
         return 1;
       },
       Counts(0, 0, -4), 69},
      {L"duplicate book", Shelves(1, 3, 8), OnShelf(0, [](CShelfStore& s) { return s.DuplicateBook(1); }), Counts(0, 1, 0), 13, true, 3, 4, 4},
      {L"delete book", Shelves(1, 4, 4), OnShelf(0, [](CShelfStore& s) { return s.DeleteBook(1); }), Counts(0, -1, 1), 3, true, 3, 4, 4},
      {L"move book to shelf", Shelves(2, 3, 4), OnShelf(1, [](CShelfStore& s) { return s.MoveBookToShelf(0, 0); }),
       Reordered, 3, true, 3, 4, 4},
      {L"duplicate shelf", Shelves(2, 3, 6), OnShelf(0, [](CShelfStore& s) { return s.DuplicateShelf(); }), Counts(1, 3, 0), 34,
       true, 3, 4, 4},
      {L"delete shelf", Shelves(3, 3, 4), OnShelf(1, [](CShelfStore& s) { return s.DeleteShelf(); }), Counts(-1, -3, 3), 7,
       false, 3, 4, 4},
      {L"move shelf", Shelves(4, 2, 2), OnShelf(0, [](CShelfStore& s) { return s.MoveShelf(0, 3); }), Reordered, 5, true, 3, 4, 4},
  };
  return operations;
}

const Operation* FindOperation(const std::wstring& name) {
  for (const Operation& op : Operations())
    if (name == op.name) return &op;
  return nullptr;
}

std::string Signature(const std::wstring& folder) { return bwtest::BookSignature(folder, kEdition); }

bool IsNumberedName(const std::wstring& path) {
  std::wstring name;
  GetPathFileName(path, name);
  return name.size() == 8 && name.find_first_not_of(L"0123456789") == std::wstring::npos;
}

std::vector<std::wstring> NumberedFoldersIn(const std::wstring& parent) {
  std::vector<std::wstring> found, numbered;
  ListFolder(parent, found, false, true);
  for (const std::wstring& f : found)
    if (IsNumberedName(f)) numbered.push_back(f);
  std::sort(numbered.begin(), numbered.end());
  return numbered;
}

// Every numbered book folder of every numbered shelf, as it lies on disk.
std::vector<std::wstring> BookFolders(const std::wstring& dir) {
  std::vector<std::wstring> books;
  for (const std::wstring& shelf : NumberedFoldersIn(Root(dir))) {
    const std::vector<std::wstring> found = NumberedFoldersIn(shelf);
    books.insert(books.end(), found.begin(), found.end());
  }
  return books;
}

// Every unit of a title: printable ASCII as it is, the others as \uXXXX.
std::string Escaped(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != L'\\') {
      out += char(c);
    } else {
      char unit[8];
      std::snprintf(unit, sizeof unit, "\\u%04X", unsigned(c));
      out += unit;
    }
  }
  return out;
}

Library ReadLibrary(const std::wstring& dir) {
  Library library;
  for (const std::wstring& folder : NumberedFoldersIn(Root(dir))) {
    Shelf shelf;
    CBks profile;
    profile.Load(folder);
    std::wstring title;
    profile.GetTitle(title);
    shelf.title = Escaped(title);
    for (const std::wstring& book : NumberedFoldersIn(folder)) shelf.books.push_back(Signature(book));
    library.shelves.push_back(std::move(shelf));
  }
  std::vector<std::wstring> trashed;
  ListFolder(Root(dir) + L"\\recycle", trashed, false, true);
  for (const std::wstring& f : trashed) library.trash.insert(Signature(f));
  return library;
}

std::string Describe(const Library& library) {
  std::string out;
  for (const Shelf& s : library.shelves) {
    out += "\n    shelf \"" + s.title + "\":";
    for (const std::string& b : s.books) out += "\n      " + b;
  }
  return out;
}

// `all` less `some`, book for book.
Books Less(Books all, const Books& some) {
  for (const std::string& b : some)
    if (auto it = all.find(b); it != all.end()) all.erase(it);
  return all;
}

// What the next start must find after the operation ended at any moment.
// Returns the library it found.
// `toldPart`: an in-process failure that the user was told of.
// `toldAtStart`: what the next start told.
Library CheckAfterEnd(const std::wstring& dir, const Operation& op, const Library& before, const Library& after,
                      const std::string& where, bool toldPart, const std::vector<std::wstring>& toldAtStart) {
  SCOPED_TRACE(where);
  // Before anything tidies: a numbered folder is a whole book or nothing.
  for (const std::wstring& f : BookFolders(dir)) {
    CBook book;
    book.m_nEdition = kEdition;
    EXPECT_EQ(LoadBookData(&book, f, nullptr, FALSE), 1) << "a half-made book is taken for a book: "
                                                          << std::string(f.begin(), f.end());
  }
  // The shelves load after the next start, with the settings the run left:
  // compaction, staging folders and temporary files of ours cleaned up.
  EveryShelfOpened(dir);
  std::vector<std::wstring> folders;
  ListFolder(Root(dir), folders, true, true);
  for (const std::wstring& f : folders)
    EXPECT_FALSE(IsStagingFolder(f)) << "left after the next start: " << std::string(f.begin(), f.end());
  std::vector<std::wstring> files;
  ListFolder(dir, files, true, false);
  for (const std::wstring& f : files) {
    std::wstring ext;
    GetPathExt(f, ext);
    EXPECT_NE(_wcsicmp(ext.c_str(), L".tmp"), 0) << "left after the next start: " << std::string(f.begin(), f.end());
  }
  // A data-folder move leaves one library: a copy that was not recorded goes
  // from the folder it was filling, and the old root goes once the new folder
  // is recorded (unless the user was told where it stays: a failure told, or
  // a second copy the start named because it could not prove the move left
  // it, ended between the new folder's record and the step's).
  const bool recorded = Root(dir) == MovedRoot(dir);
  const std::wstring other = recorded ? dir + L"\\root" : MovedRoot(dir);
  const bool named = std::any_of(toldAtStart.begin(), toldAtStart.end(), [&](const std::wstring& text) {
    return text.size() >= other.size() && text.compare(text.size() - other.size(), other.size(), other) == 0;
  });
  if (PathExists(MovedRoot(dir)) == kPathFolder && !(recorded && toldPart) && !named) {
    std::vector<std::wstring> left;
    ListFolder(other, left, true, true);
    ListFolder(other, left, true, false);
    for (const std::wstring& f : left)
      ADD_FAILURE() << "left of the data-folder move after the next start: " << std::string(f.begin(), f.end());
  }
  const Library found = ReadLibrary(dir);
  const Books kept = found.WithTrash();
  for (const std::string& b : Less(before.AllBooks(), kept))
    ADD_FAILURE() << "a book is gone or changed: " << b.substr(0, 160) << "\n  found:" << Describe(found);
  // A book in the trash stays unless the operation takes it away.
  for (const std::string& b : Less(Less(before.trash, kept), Less(before.trash, after.WithTrash())))
    ADD_FAILURE() << "a book in the trash is gone or changed: " << b.substr(0, 160);
  const Books made = Less(after.AllBooks(), before.AllBooks());
  for (const std::string& b : Less(Less(found.AllBooks(), before.AllBooks()), made))
    ADD_FAILURE() << "a book that is neither before nor after the operation: " << b.substr(0, 200);
  EXPECT_TRUE(found.Titles() == before.Titles() || found.Titles() == after.Titles())
      << "the shelves are neither those before nor those after the operation:" << Describe(found);
  if (op.whole && !(toldPart && op.partWhenTold)) {
    EXPECT_TRUE(found.shelves == before.shelves || found.shelves == after.shelves)
        << "the library is neither the one before nor the one after the operation:" << Describe(found)
        << "\n  before:" << Describe(before) << "\n  after:" << Describe(after);
  }
  // The exported file is the old one or a whole new one, never a part.
  if (PathExists(ShelfFileOut(dir)) == kPathFile) {
    std::string bytes = bwtest::ReadBytes(ShelfFileOut(dir));
    if (bytes != "the export made last week") {
      InputFile in(ShelfFileOut(dir));
      BookshelfHeader header;
      EXPECT_TRUE(ReadBookshelfHeader(in, in.Length(), header)) << "a part of an export replaced the old file";
      uint64_t remaining = in.Length() - (40 + header.shelfProfile.size() + header.shelfInfo.size());
      int books = 0;
      uint32_t length = 0;
      std::vector<uint8_t> piece;
      while (ReadNextBookLength(in, remaining, length) == NextBook::kBook) {
        piece.resize(length);
        if (in.Read(piece.data(), length) != length) break;
        remaining -= 4 + uint64_t(length);
        ++books;
      }
      EXPECT_EQ(books, 3) << "a part of an export replaced the old file";
    }
  }
  return found;
}

class ManagerCrash : public ::testing::TestWithParam<int>, public mtest::StorageTest {};

TEST(ManagerCrashChild, DISABLED_Run) {
  const Operation* op = FindOperation(bwtest::CrashChildOperation());
  ASSERT_NE(op, nullptr);
  // The parent's settings key, kept as the run leaves it (the data root it
  // records, the temporary file it names) for the next start to find.
  SetProfileRegistryKey(L"BrambleworxManagerTest", L"ManagerStorage");
  bwtest::MessageRecorder messages;
  bwtest::CrashChildStarted();
  bwtest::CrashChildFinished(op->run(bwtest::CrashChildFolder()));
}

// One operation: a run to its end (the library after it, its length and its
// points), then ends at moments spread over it. The table's rows name the
// operation and the moment.
TEST_P(ManagerCrash, NothingIsLostWhereverTheOperationEnds) {
  const Operation& op = Operations()[size_t(GetParam())];
  Library before, after;
  bwtest::CrashTableRow row{op.name, kChildFilter, op.kills, op.deaths, op.failures, op.steps, op.setUp, op.run};
  row.before = [&](const std::wstring& dir) {
    before = ReadLibrary(dir);
    ASSERT_FALSE(before.AllBooks().empty());
  };
  row.after = [&](const std::wstring& dir) {
    EveryShelfOpened(dir);
    after = ReadLibrary(dir);
    return op.made(dir, before, after);
  };
  row.check = [&](const std::wstring& dir, const std::string& where, bool told) -> std::string {
    if (op.newDriveAway) {
      // Nothing of the old root goes, and the record stays, while the new
      // folder cannot be looked into.
      const std::vector<std::string> oldRoot = mtest::FolderSnapshot(dir + L"\\root");
      const bool pending = !GetProfileStringEx(L"app", kDataRootMoveKey, false).empty();
      Drives()[dir]->Unplug();
      NextStart(dir, env);
      EXPECT_EQ(mtest::FolderSnapshot(dir + L"\\root"), oldRoot) << where << ": deleted with the new drive away";
      if (pending) {
        EXPECT_NE(GetProfileStringEx(L"app", kDataRootMoveKey, false), L"") << where << ": the record went";
      }
      Drives()[dir]->Plug();
    }
    std::vector<std::wstring> toldAtStart;
    NextStart(dir, env, &toldAtStart);
    const Library found = CheckAfterEnd(dir, op, before, after, where, told, toldAtStart);
    return found.shelves == after.shelves ? "" : "the library is not the one the operation makes:" + Describe(found);
  };
  bwtest::RunCrashTableRow(row);
  Drives().clear();
}

INSTANTIATE_TEST_SUITE_P(Operations, ManagerCrash, ::testing::Range(0, int(Operations().size())),
                         [](const testing::TestParamInfo<int>& info) {
                           return bwtest::CrashRowTestName(Operations()[size_t(info.param)].name);
                         });

}  // namespace
