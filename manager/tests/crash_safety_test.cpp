// Nothing is lost when the manager dies in the middle of its work: each
// operation is ended at moments spread over it, by TerminateProcess after a
// delay and by death at a write, copy or rename, and also failed in-process
// at those writes and renames. After every end the next start finds every
// book it had, whole, plus only whole new books, and takes nothing left
// half-way for a book.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <set>

#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "bookmodel/recycle_folder.h"
#include "bookmodel/tests/book_signature.h"
#include "foundation/testing/crash_harness.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/data_root.h"
#include "manager/storage/data_root_move.h"
#include "manager/storage/file_streams.h"
#include "manager/storage/portable/bookshelf_file.h"
#include "manager/storage/recycle_ops.h"
#include "manager/storage/shelf_store.h"
#include "manager/tests/storage_fixture.h"

namespace {

using mtest::Numbered;

constexpr int kEdition = 3;
constexpr wchar_t kChildFilter[] = L"ManagerCrashChild.DISABLED_Run";

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
// The data root the settings name: the data-folder move changes it.
std::wstring Root(const std::wstring& dir) {
  const std::wstring chosen = GetProfileStringEx(L"app", L"datadir", false);
  return chosen.rfind(dir + L"\\", 0) == 0 ? chosen : dir + L"\\root";
}
std::wstring MovedRoot(const std::wstring& dir) { return dir + L"\\moved"; }
std::wstring BookFileIn(const std::wstring& dir) { return dir + L"\\in" + Wide(BookFileExtension(kEdition)); }
std::wstring ShelfFileIn(const std::wstring& dir) { return dir + L"\\in" + Wide(BookshelfFileExtension(kEdition)); }
std::wstring ShelfFileOut(const std::wstring& dir) { return dir + L"\\out" + Wide(BookshelfFileExtension(kEdition)); }

// A book whose photos are large enough that copying them takes a while.
void MakeBigBook(const std::wstring& folder, const std::string& tag, int photos) {
  mtest::MakeBook(folder, tag, photos, 1, kEdition);
  for (int i = 0; i < photos; ++i) {
    std::string bytes(96 << 10, char('a' + i % 26));
    bytes.replace(0, tag.size() + 8, tag + "-" + std::to_string(i) + "-photo");
    bwtest::WriteBytes(folder + L"\\" + mtest::ToW(tag) + L"_" + std::to_wstring(i) + L".jpg", bytes);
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

// In-process faults: the k-th point fails (the write, copy or rename is not
// made) and every later one succeeds.
int g_failPoint = 0, g_passed = 0;
bool FailHere() { return ++g_passed == g_failPoint; }

// The settings write of the data-folder move, one point (the registry is
// written through no seam of ours).
bool RecordMovedRoot(const std::wstring& dir) {
  bwtest::CrashPoint();
  if (FailHere()) return false;
  const bool written = WriteProfileStringEx(L"app", L"datadir", MovedRoot(dir).c_str(), false);
  bwtest::CrashPoint();
  return written;
}

// The operations, each on the folder its set-up made.
struct Operation {
  const wchar_t* name;
  std::function<void(const std::wstring& dir)> setUp;
  std::function<void(const std::wstring& dir)> run;
  // The operation makes or moves whole shelves: each shelf found is one of
  // before or one of after, never a part of one.
  bool wholeShelves = false;
  // Dies at every write, copy and rename, not at a few spread over them.
  bool everyPoint = false;
};

void EveryShelfOpened(const std::wstring& dir) {
  auto store = OpenStore(dir);  // gives every book its identifier now, not during the operation
  for (int s = 0; s < int(store->shelves().size()); ++s) store->SelectShelf(s);
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {L"renumber",
       [](const std::wstring& dir) {
         for (int i = 0; i < 10; ++i) MakeBigBook(Numbered(Numbered(Root(dir), 0), i * 2 + 1), "r" + std::to_string(i), 2);
       },
       [](const std::wstring& dir) { OpenStore(dir); }},
      {L"move book",
       [](const std::wstring& dir) {
         for (int i = 0; i < 8; ++i) MakeBigBook(Numbered(Numbered(Root(dir), 0), i), "m" + std::to_string(i), 2);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { OpenStore(dir)->MoveBookInShelf(0, 7); }},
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
         ASSERT_EQ(IdentifyBookFile(BookFileIn(dir), kEdition, header.data()), 1);
         store->ImportBookFile(header.data(), BookFileIn(dir));
       }},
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
       [](const std::wstring& dir) { OpenStore(dir)->ImportShelfFile(ShelfFileIn(dir)); },
       true},
      {L"export bookshelf file",
       [](const std::wstring& dir) {
         for (int i = 0; i < 3; ++i) MakeBigBook(Numbered(Numbered(Root(dir), 0), i), "exp" + std::to_string(i), 12);
         bwtest::WriteBytes(ShelfFileOut(dir), "the export made last week");
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { OpenStore(dir)->ExportShelfFile(ShelfFileOut(dir)); }},
      {L"separate",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "sep", 30);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { OpenStore(dir)->SeparateBook(0, 12); }},
      {L"combine",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "one", 15);
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 1), "two", 15);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { OpenStore(dir)->CombineBooks(0, 1); }},
      {L"add shelf",
       [](const std::wstring& dir) {
         MakeBigBook(Numbered(Numbered(Root(dir), 0), 0), "kept", 2);
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) { OpenStore(dir)->AddShelf(L"Added"); },
       true},
      {L"move data folder",
       [](const std::wstring& dir) {
         WriteProfileStringEx(L"app", L"datadir", nullptr, false);
         for (int s = 0; s < 2; ++s)
           for (int i = 0; i < 2; ++i)
             MakeBigBook(Numbered(Numbered(Root(dir), s), i), "d" + std::to_string(s) + std::to_string(i), 2);
         MakeBigBook(Root(dir) + L"\\recycle\\20240501 101010", "trashed", 1);
         CreateFolderPath(MovedRoot(dir));
         EveryShelfOpened(dir);
       },
       [](const std::wstring& dir) {
         MoveDataRoot(Root(dir), MovedRoot(dir), kEdition, [&] { return RecordMovedRoot(dir); });
       },
       true, true},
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
       }},
  };
  return operations;
}

const Operation* FindOperation(const std::wstring& name) {
  for (const Operation& op : Operations())
    if (name == op.name) return &op;
  return nullptr;
}

// Every write (through the foundation's seam), copy and rename of the
// manager's storage is one point.
class PointEnv : public mtest::FaultEnv {
 public:
  bool MoveFolder(const std::wstring& from, const std::wstring& to) override {
    bwtest::CrashPoint();
    return mtest::FaultEnv::MoveFolder(from, to);
  }
  bool CopyOneFile(const std::wstring& from, const std::wstring& to) override {
    bwtest::CrashPoint();
    return mtest::FaultEnv::CopyOneFile(from, to);
  }
};

BOOL WINAPI MaybeFailingWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (FailHere()) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(file, data, size, written, overlapped);
}
class FailingEnv : public mtest::FaultEnv {
 public:
  bool MoveFolder(const std::wstring& from, const std::wstring& to) override {
    return !FailHere() && mtest::FaultEnv::MoveFolder(from, to);
  }
  bool CopyOneFile(const std::wstring& from, const std::wstring& to) override {
    return !FailHere() && mtest::FaultEnv::CopyOneFile(from, to);
  }
};

using Books = std::multiset<std::string>;

std::string Signature(const std::wstring& folder) { return bwtest::BookSignature(folder, kEdition); }

// Every numbered book folder of every numbered shelf, as it lies on disk.
std::vector<std::wstring> BookFolders(const std::wstring& dir) {
  std::vector<std::wstring> books;
  std::vector<std::wstring> shelves;
  ListFolder(Root(dir), shelves, false, true);
  for (const std::wstring& shelf : shelves) {
    if (IsStagingFolder(shelf)) continue;  // not a shelf: a new one on its way
    std::vector<std::wstring> found;
    ListFolder(shelf, found, false, true);
    for (const std::wstring& f : found) {
      std::wstring name;
      GetPathFileName(f, name);
      if (name.size() == 8 && name.find_first_not_of(L"0123456789") == std::wstring::npos) books.push_back(f);
    }
  }
  std::sort(books.begin(), books.end());
  return books;
}

Books AllBooks(const std::wstring& dir) {
  Books books;
  for (const std::wstring& f : BookFolders(dir)) books.insert(Signature(f));
  return books;
}

// Each numbered shelf as its title and its books.
using Shelves = std::multiset<std::string>;
Shelves AllShelves(const std::wstring& dir) {
  Shelves shelves;
  for (int s = 0; PathExists(Numbered(Root(dir), s)) == kPathFolder; ++s) {
    CBks shelf;
    shelf.Load(Numbered(Root(dir), s));
    std::wstring title;
    shelf.GetTitle(title);
    Books books;
    for (int b = 0; PathExists(Numbered(Numbered(Root(dir), s), b)) == kPathFolder; ++b)
      books.insert(Signature(Numbered(Numbered(Root(dir), s), b)));
    std::string signature(title.begin(), title.end());
    for (const std::string& book : books) signature += "|" + book.substr(0, 60);
    shelves.insert(signature);
  }
  return shelves;
}

// Every file of ours that an operation makes beside its work ("*.tmp") is
// gone after the next start, wherever it was.
void ExpectNoTemporaryFiles(const std::wstring& dir) {
  std::vector<std::wstring> files;
  ListFolder(dir, files, true, false);
  for (const std::wstring& f : files) {
    std::wstring ext;
    GetPathExt(f, ext);
    EXPECT_NE(_wcsicmp(ext.c_str(), L".tmp"), 0) << "left after the next start: " << std::string(f.begin(), f.end());
  }
}

std::string Describe(const Books& books) {
  std::string out;
  for (const std::string& b : books) out += "\n    " + b.substr(0, 120);
  return out;
}

// What the next start must find after the operation ended at any moment.
void CheckAfterEnd(const std::wstring& dir, const Books& before, const Books& after, const std::string& where) {
  SCOPED_TRACE(where);
  // Before anything tidies: a numbered folder is a whole book or nothing.
  for (const std::wstring& f : BookFolders(dir)) {
    CBook book;
    book.m_nEdition = kEdition;
    EXPECT_EQ(LoadBookData(&book, f, nullptr, FALSE), 1) << "a half-made book is taken for a book: "
                                                          << std::string(f.begin(), f.end());
  }
  // The next start: compaction, staging folders cleaned up.
  EveryShelfOpened(dir);
  std::vector<std::wstring> folders;
  ListFolder(Root(dir), folders, true, true);
  for (const std::wstring& f : folders)
    EXPECT_FALSE(IsStagingFolder(f)) << "left after the next start: " << std::string(f.begin(), f.end());
  ExpectNoTemporaryFiles(dir);
  Books found = AllBooks(dir);
  Books left = found;
  for (const std::string& b : before) {
    auto it = left.find(b);
    if (it == left.end()) {
      ADD_FAILURE() << "a book is gone or changed: " << b.substr(0, 120) << "\n  found:" << Describe(found);
      continue;
    }
    left.erase(it);
  }
  for (const std::string& b : left)
    EXPECT_TRUE(after.count(b)) << "a book that is neither before nor after the operation: " << b.substr(0, 200);
  // The exported file is the old one or a whole new one, never a part.
  if (PathExists(ShelfFileOut(dir)) == kPathFile) {
    std::string bytes = bwtest::ReadBytes(ShelfFileOut(dir));
    if (bytes != "the export made last week") {
      InputFile in(ShelfFileOut(dir));
      BookshelfHeader header;
      ASSERT_TRUE(ReadBookshelfHeader(in, in.Length(), header)) << "a part of an export replaced the old file";
      uint64_t remaining = in.Length() - (40 + header.shelfProfile.size() + header.shelfInfo.size());
      int books = 0;
      uint32_t length = 0;
      std::vector<uint8_t> piece;
      while (ReadNextBookLength(in, remaining, length) == NextBook::kBook) {
        piece.resize(length);
        ASSERT_EQ(in.Read(piece.data(), length), length);
        remaining -= 4 + uint64_t(length);
        ++books;
      }
      EXPECT_EQ(books, 3) << "a part of an export replaced the old file";
    }
  }
}

class ManagerCrash : public ::testing::TestWithParam<int>, public mtest::StorageTest {};

TEST(ManagerCrashChild, DISABLED_Run) {
  const Operation* op = FindOperation(bwtest::CrashChildOperation());
  ASSERT_NE(op, nullptr);
  mtest::StorageTest storage;
  PointEnv env;
  SetStorageEnvForTesting(&env);
  bwtest::MessageRecorder messages;
  bwtest::CrashChildStarted();
  op->run(bwtest::CrashChildFolder());
  bwtest::CrashChildFinished();
  SetStorageEnvForTesting(nullptr);
}

// One operation: a run to its end (the books after it, its length and its
// points), then ends at moments spread over it. The table's rows name the
// operation and the moment.
TEST_P(ManagerCrash, NothingIsLostWhereverTheOperationEnds) {
  const Operation& op = Operations()[size_t(GetParam())];
  const std::string opName(op.name, op.name + wcslen(op.name));
  auto fresh = [&](bwtest::TempDir& d) {
    op.setUp(d.path());
    return AllBooks(d.path());
  };

  Books before, after;
  Shelves shelvesBefore, shelvesAfter;
  bwtest::CrashRun whole;
  {
    bwtest::TempDir d;
    before = fresh(d);
    shelvesBefore = AllShelves(d.path());
    whole = bwtest::RunCrashChild(kChildFilter, {op.name, d.path()});
    ASSERT_TRUE(whole.finished) << opName << ": the child did not finish\n" << std::string(whole.output.begin(), whole.output.end());
    EveryShelfOpened(d.path());
    after = AllBooks(d.path());
    shelvesAfter = AllShelves(d.path());
  }
  // A run that failed in-process may go on and tell what it could not do
  // (a bookshelf file's book that could not be written is left out, and the
  // user learns how many): only an ended program must leave whole shelves.
  auto checkAfterEnd = [&](const std::wstring& dir, const std::string& where, bool ended = true) {
    CheckAfterEnd(dir, before, after, where);
    if (!op.wholeShelves || !ended) return;
    const Shelves found = AllShelves(dir);
    EXPECT_TRUE(found == shelvesBefore || found == shelvesAfter)
        << where << ": a shelf that is neither before nor after the operation" << Describe(found);
  };
  ASSERT_FALSE(before.empty());
  std::printf("%s: %lu ms, %d points\n", opName.c_str(), static_cast<unsigned long>(whole.millis), whole.points);

  // Killed from outside at delays spread over the operation.
  for (int k = 1; k <= 5; ++k) {
    const int delay = int(whole.millis * k / 6);
    bwtest::TempDir d;
    fresh(d);
    bwtest::CrashRun run = bwtest::RunCrashChild(kChildFilter, {op.name, d.path(), 0, delay});
    ASSERT_TRUE(run.started) << opName << std::string(run.output.begin(), run.output.end());
    checkAfterEnd(d.path(), opName + ", killed " + std::to_string(delay) + " ms after the start");
  }
  // Died at a write, copy or rename.
  for (int point : bwtest::SpreadPoints(whole.points, op.everyPoint ? whole.points : 5)) {
    bwtest::TempDir d;
    fresh(d);
    bwtest::CrashRun run = bwtest::RunCrashChild(kChildFilter, {op.name, d.path(), point});
    ASSERT_TRUE(run.started) << opName;
    EXPECT_FALSE(run.finished) << opName << ": did not die at point " << point;
    checkAfterEnd(d.path(), opName + ", died at write/rename " + std::to_string(point) + " of " +
                                               std::to_string(whole.points));
  }
  // That write, copy or rename failed, and the operation went on (counted
  // in-process first: here a write is one point).
  auto runFailingAt = [&](const std::wstring& dir, int point) {
    FailingEnv failing;
    SetStorageEnvForTesting(&failing);
    g_failPoint = point, g_passed = 0;
    SetWriteFileFunctionForTesting(MaybeFailingWrite);
    {
      bwtest::MessageRecorder messages;
      op.run(dir);
    }
    SetWriteFileFunctionForTesting(nullptr);
    SetStorageEnvForTesting(&env);
    g_failPoint = 0;
    return g_passed;
  };
  int points = 0;
  {
    bwtest::TempDir d;
    fresh(d);
    points = runFailingAt(d.path(), -1);
  }
  for (int point : bwtest::SpreadPoints(points, 6)) {
    bwtest::TempDir d;
    fresh(d);
    runFailingAt(d.path(), point);
    checkAfterEnd(d.path(), opName + ", write/rename " + std::to_string(point) + " of " + std::to_string(points) + " failed",
                  false);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, ManagerCrash, ::testing::Range(0, int(Operations().size())),
                         [](const testing::TestParamInfo<int>& info) {
                           std::wstring name = Operations()[size_t(info.param)].name;
                           std::string out;
                           for (wchar_t c : name) out += iswalnum(c) ? char(c) : '_';
                           return out;
                         });

}  // namespace
