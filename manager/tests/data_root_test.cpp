#include "manager/storage/data_root.h"
#include "manager/storage/data_root_move.h"

#include <gtest/gtest.h>

#include "manager/tests/storage_fixture.h"

namespace {

using mtest::Numbered;
using mtest::TagsIn;

class DataRoot : public ::testing::Test, public mtest::StorageTest {
 protected:
  std::wstring Sub(const std::wstring& name) { return dir.path() + L"\\" + name; }
  void Tagged(const std::wstring& name, const std::string& tag) {
    CreateFolderPath(Sub(name));
    mtest::Put(Sub(name) + L"\\" + mtest::kTagFile, tag);
  }
};

TEST_F(DataRoot, CompactionRenumbersInOrdinalOrder) {
  Tagged(L"00000000", "a");
  Tagged(L"00000002", "b");
  Tagged(L"00000010", "c");
  Tagged(L"temp", "left-over move");
  CreateFolderPath(Sub(L"00000005\\empty"));  // a tree without files keeps a number too
  CreateFolderPath(Sub(L"_PAGE_"));
  EXPECT_EQ(CompactShelfFolders(dir.path()), 5);
  EXPECT_EQ(TagsIn(dir.path()), (std::vector<std::string>{"a", "b", "", "c", "left-over move"}));
  EXPECT_EQ(PathExists(Sub(L"_PAGE_")), kPathFolder);
  // Already compact: nothing moves.
  env.moves = 0;
  Tagged(L"00000002", "b");
  mtest::Put(Numbered(dir.path(), 2) + L"\\x", "now a file");
  EXPECT_EQ(CompactShelfFolders(dir.path()), 5);
  EXPECT_EQ(env.moves, 0);
}

TEST_F(DataRoot, ARenumberingEndedHalfWayIsFinishedByTheNextOne) {
  // The first pass had moved three books to their passing names (the
  // fixture's random source always gives 4242) when the program ended; the
  // next renumbering draws the same number, so its own passing names are taken.
  Tagged(L"424200000000", "a");
  Tagged(L"424200000001", "b");
  Tagged(L"424200000002", "c");
  Tagged(L"00000007", "d");
  EXPECT_EQ(CompactShelfFolders(dir.path()), 4);
  EXPECT_EQ(mtest::AllTags(dir.path()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(TagsIn(dir.path()).size(), 4u);
}

TEST_F(DataRoot, RootCompactionSkipsRecycleAndMdocInAnyCase) {
  Tagged(L"Recycle", "r");
  Tagged(L"MDOC", "m");
  Tagged(L"00000000", "s");
  std::vector<std::wstring> shelves;
  EXPECT_EQ(CompactRootFolders(dir.path(), shelves), 1);
  EXPECT_EQ(shelves, std::vector<std::wstring>{Numbered(dir.path(), 0)});
  EXPECT_EQ(PathExists(Sub(L"Recycle")), kPathFolder);
}

TEST_F(DataRoot, FailedCompactionIsUndoneForEveryRename) {
  for (int k = 1; k <= 6; ++k) {
    bwtest::TempDir parent;
    auto make = [&](const wchar_t* name, const char* tag) {
      CreateFolderPath(parent.path() + L"\\" + name);
      mtest::Put(parent.path() + L"\\" + name + L"\\" + mtest::kTagFile, tag);
    };
    make(L"00000000", "a");
    make(L"00000002", "b");
    make(L"00000010", "c");
    env.moves = 0;
    env.failAt = k;
    int n = CompactShelfFolders(parent.path());
    EXPECT_EQ(n, 1) << k;  // only 00000000 stands without a gap
    EXPECT_EQ(mtest::AllTags(parent.path()), (std::vector<std::string>{"a", "b", "c"})) << k;
    EXPECT_EQ(PathExists(parent.path() + L"\\00000010"), kPathFolder) << k;
  }
  env.failAt = 0;
}

TEST_F(DataRoot, MovesAndShortening) {
  for (int i = 0; i < 3; ++i) Tagged(Numbered(L"", i).substr(1), std::string(1, char('0' + i)));
  ASSERT_EQ(MoveEntryInSequence(dir.path(), 0, 2), RenameOutcome::kDone);
  EXPECT_EQ(TagsIn(dir.path()), (std::vector<std::string>{"1", "2", "0"}));
  ASSERT_EQ(MoveEntryInSequence(dir.path(), 2, 0), RenameOutcome::kDone);
  EXPECT_EQ(TagsIn(dir.path()), (std::vector<std::string>{"0", "1", "2"}));

  for (int k = 1; k <= 4; ++k) {
    env.moves = 0;
    env.failAt = k;
    EXPECT_EQ(MoveEntryInSequence(dir.path(), 0, 2), RenameOutcome::kUndone) << k;
    EXPECT_EQ(TagsIn(dir.path()), (std::vector<std::string>{"0", "1", "2"})) << k;
  }
  env.moves = 0;
  env.failAt = 0;
  env.failFrom = 2;  // the undo fails too
  EXPECT_EQ(MoveEntryInSequence(dir.path(), 0, 2), RenameOutcome::kBroken);
  env.failFrom = 0;
  EXPECT_EQ(CompactShelfFolders(dir.path()), 3);  // "temp" folds back in
  EXPECT_EQ(mtest::AllTags(dir.path()), (std::vector<std::string>{"0", "1", "2"}));

  DeleteFolder(Numbered(dir.path(), 0));
  EXPECT_EQ(ShortenSequence(dir.path(), 0, 3), RenameOutcome::kDone);
  EXPECT_EQ(TagsIn(dir.path()).size(), 2u);
}

TEST_F(DataRoot, FolderTreeEmptiness) {
  EXPECT_TRUE(IsFolderTreeEmpty(Sub(L"missing")));
  CreateFolderPath(Sub(L"a\\b\\c"));
  EXPECT_TRUE(IsFolderTreeEmpty(Sub(L"a")));
  mtest::Put(Sub(L"a\\b\\c\\f"), "x");
  EXPECT_FALSE(IsFolderTreeEmpty(Sub(L"a")));
  EXPECT_FALSE(IsFolderTreeEmpty(Sub(L"a\\b\\c\\f")));
}

class CountingProgress : public StorageProgress {
 public:
  bool SetPos(int done) override {
    positions.push_back(done);
    return cancelAt == 0 || int(positions.size()) < cancelAt;
  }
  std::vector<int> positions;
  int cancelAt = 0;
};

TEST_F(DataRoot, CopyWithProgress) {
  mtest::Put(Sub(L"src\\a"), std::string(300, 'a'));
  mtest::Put(Sub(L"src\\sub\\b"), std::string(700, 'b'));
  CountingProgress progress;
  uint64_t total = 0, done = 0;
  EXPECT_EQ(CopyFolderWithProgress(Sub(L"src"), Sub(L"dst"), false, &progress, total, done, false), 1);
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(done, 1000u);
  EXPECT_EQ(progress.positions.back(), 100);
  EXPECT_EQ(bwtest::ReadBytes(Sub(L"dst\\sub\\b")), std::string(700, 'b'));

  CountingProgress cancelling;
  cancelling.cancelAt = 1;
  total = done = 0;
  EXPECT_EQ(CopyFolderWithProgress(Sub(L"src"), Sub(L"dst2"), false, &cancelling, total, done, false), -1);

  total = done = 0;
  env.copies = 0;
  env.failCopyAt = 1;
  EXPECT_EQ(CopyFolderWithProgress(Sub(L"src"), Sub(L"dst3"), false, nullptr, total, done, false), 0);
  env.failCopyAt = 0;

  // A tree of zero bytes copies without progress steps.
  mtest::Put(Sub(L"zero\\a"), "");
  CountingProgress none;
  total = done = 0;
  EXPECT_EQ(CopyFolderWithProgress(Sub(L"zero"), Sub(L"zero2"), false, &none, total, done, false), 1);
  EXPECT_TRUE(none.positions.empty());
  EXPECT_EQ(PathExists(Sub(L"zero2\\a")), kPathFile);
  EXPECT_EQ(CopyFolderWithProgress(Sub(L"zero\\a"), Sub(L"x"), false, nullptr, total, done, false), 0);
}

struct ResolveCase {
  const char* what;
  bool oldShelves, newShelves;  // shelves 0 and 1 in each root
  const wchar_t* datadir;       // null: none; "=old": the old root; "=OLD": it in capitals
  bool otherDrive;              // local application data on another drive letter
  std::vector<std::string> expectedNew;
  const wchar_t* expectedDatadir;  // "=old", or "" for none
};

// A new folder on Z: (another drive than the temporary folder's), named for
// this case alone: process ids are counted per Wine server, and test programs
// of other prefixes run at the same time.
std::wstring NewFolderOnOtherDrive() {
  wchar_t name[MAX_PATH];
  for (DWORD n = GetTickCount(), attempt = 0; attempt < 1000; ++n, ++attempt) {
    swprintf(name, MAX_PATH, L"Z:\\tmp\\bw-resolve-%lu-%lu", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>(n));
    if (CreateDirectoryW(name, nullptr)) return name;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return L"";
}

TEST_F(DataRoot, ResolveDataFolderCases) {
  const ResolveCase cases[] = {
      {"old root only: moved whole", true, false, nullptr, false, {"old0", "old1"}, L""},
      {"both: old shelves become 2 and 3", true, true, nullptr, false, {"new0", "new1", "old0", "old1"}, L""},
      {"datadir equal to the old root is deleted", true, false, L"=old", false, {"old0", "old1"}, L""},
      {"other drive: datadir becomes the old root", true, false, nullptr, true, {}, L"=old"},
      {"fresh: an empty new root", false, false, nullptr, false, {}, L""},
      {"datadir differing only in case is kept", true, false, L"=OLD", false, {"old0", "old1"}, L"=OLD"},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\BrambleworxManagerTest");
    bwtest::TempDir docs;
    const std::wstring zTemp = NewFolderOnOtherDrive();
    ASSERT_FALSE(zTemp.empty());
    std::wstring local = c.otherDrive ? zTemp : docs.path() + L"\\local";
    CreateFolderPath(local);
    env.folders = {{CSIDL_PERSONAL, docs.path()}, {CSIDL_LOCAL_APPDATA, local}};
    std::wstring oldRoot = docs.path() + L"\\Q7Folio", newRoot = local + L"\\Brambleworx\\Q7Folio";
    auto shelves = [](const std::wstring& root, const char* prefix) {
      for (int i = 0; i < 2; ++i) {
        CreateFolderPath(Numbered(root, i));
        mtest::Put(Numbered(root, i) + L"\\" + mtest::kTagFile, prefix + std::to_string(i));
      }
    };
    if (c.oldShelves) shelves(oldRoot, "old");
    if (c.newShelves) shelves(newRoot, "new");
    auto datadirFor = [&](const std::wstring& marker) -> std::wstring {
      if (marker == L"=old") return oldRoot;
      if (marker != L"=OLD") return marker;
      std::wstring upper = oldRoot;
      CharUpperW(upper.data());
      return upper;
    };
    if (c.datadir) WriteAppProfileString(L"app", L"datadir", datadirFor(c.datadir).c_str());

    DataRootOptions app;
    // The default the settings dialog shows, computed without moving anything.
    EXPECT_EQ(DefaultDataFolder(app), newRoot);
    EXPECT_EQ(TagsIn(oldRoot).size(), c.oldShelves ? 2u : 0u);
    std::wstring out;
    ASSERT_EQ(ResolveDataFolder(app, out), 1);
    EXPECT_EQ(out, newRoot);
    EXPECT_EQ(TagsIn(newRoot), c.expectedNew);
    std::wstring datadir = GetAppProfileString(L"app", L"datadir", L"");
    EXPECT_EQ(datadir, datadirFor(c.expectedDatadir));
    EXPECT_EQ(PathExists(newRoot), kPathFolder);
    if (c.otherDrive) {
      EXPECT_EQ(TagsIn(oldRoot), (std::vector<std::string>{"old0", "old1"}));
      std::wstring root = out;
      EXPECT_TRUE(ApplyDataFolderOverride(root, false));
      EXPECT_EQ(root, oldRoot);
    }
    DeleteFolder(zTemp);
  }
}

TEST_F(DataRoot, DataFolderOverride) {
  mtest::Put(Sub(L"file"), "x");
  CreateFolderPath(Sub(L"chosen"));
  const struct {
    std::wstring datadir;
    bool portable, applied;
  } cases[] = {
      {Sub(L"chosen"), false, true},
      {Sub(L"made\\here"), false, true},  // created
      {Sub(L"file"), false, false},
      {L"", false, false},
      {Sub(L"chosen"), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.datadir.begin(), c.datadir.end()));
    WriteAppProfileString(L"app", L"datadir", c.datadir.c_str());
    std::wstring root = L"C:\\resolved";
    EXPECT_EQ(ApplyDataFolderOverride(root, c.portable), c.applied);
    EXPECT_EQ(root, c.applied ? c.datadir : L"C:\\resolved");
    if (c.applied) {
      EXPECT_EQ(PathExists(c.datadir), kPathFolder);
    }
  }
}

TEST_F(DataRoot, PortableRootIsBesideTheProgram) {
  DataRootOptions app;
  app.portable = true;
  app.programFolder = dir.path() + L"\\program\\";
  env.folders = {{CSIDL_PERSONAL, dir.path() + L"\\docs"}, {CSIDL_LOCAL_APPDATA, dir.path() + L"\\local"}};
  EXPECT_EQ(DefaultDataFolder(app), dir.path() + L"\\program\\_data");
  std::wstring out;
  ASSERT_EQ(ResolveDataFolder(app, out), 1);
  EXPECT_EQ(out, dir.path() + L"\\program\\_data");
  EXPECT_EQ(PathExists(out), kPathFolder);
  std::wstring root = out;
  EXPECT_FALSE(ApplyDataFolderOverride(root, true));
}

TEST_F(DataRoot, UncreatableRootShowsTheFolderMessage) {
  bwtest::MessageRecorder messages;
  env.folders = {{CSIDL_PERSONAL, Sub(L"docs")}, {CSIDL_LOCAL_APPDATA, L"Q:\\no such drive"}};
  std::wstring out;
  EXPECT_EQ(ResolveDataFolder(DataRootOptions{}, out), 0);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].text, L"Error in creating a folder.");
}

TEST_F(DataRoot, EditionFolders) {
  EXPECT_EQ(EditionFolderName(1), L"\\Q7Lumen");
  EXPECT_EQ(EditionFolderName(2), L"\\Q7Rampart");
  EXPECT_EQ(EditionFolderName(9), L"\\Q7Rampart");
  EXPECT_EQ(EditionFolderName(3), L"\\Q7Steward");
  EXPECT_EQ(EditionFolderName(7), L"\\Q7Ozk");
  EXPECT_EQ(EditionFolderName(5), L"\\Q7Folio");
}

}  // namespace

namespace {

// A copy that lands with other bytes than its source's.
class CorruptingEnv : public mtest::FaultEnv {
 public:
  bool CopyOneFile(const std::wstring& from, const std::wstring& to) override {
    if (!mtest::FaultEnv::CopyOneFile(from, to)) return false;
    if (copies == corruptAt) bwtest::WriteBytes(to, "bit rot");
    return true;
  }
  int corruptAt = 0;
};

// The data-folder move: the settings name the new folder only once it holds
// the whole library as read back from the disk; any failure before that
// leaves the old library whole and in use, and the new folder as it was.
TEST_F(DataRoot, AMovedDataRootIsRecordedOnlyWhenWholeAndTheOldOneGoesLast) {
  struct Case {
    const char* name;
    int failCopyAt, corruptAt;
    bool recordFails;
    DataRootMove result;
  };
  const Case cases[] = {
      {"moved", 0, 0, false, DataRootMove::kMoved},
      {"a copy fails", 3, 0, false, DataRootMove::kCopyFailed},
      {"a photo copies with other bytes", 0, 2, false, DataRootMove::kCopyFailed},
      {"the settings cannot be written", 0, 0, true, DataRootMove::kRecordFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bwtest::TempDir d;
    const std::wstring root = d.path() + L"\\root", moved = d.path() + L"\\moved";
    for (int s = 0; s < 2; ++s) mtest::MakeBook(Numbered(Numbered(root, s), 0), "book" + std::to_string(s), 2);
    mtest::Put(Numbered(root, 0) + L"\\tomepile", "profile");
    mtest::Put(moved + L"\\empty.txt", "");
    CreateFolderPath(moved + L"\\00000000");  // the user's empty folder stays
    const auto before = mtest::FolderSnapshot(root);
    CorruptingEnv corrupting;
    corrupting.failCopyAt = c.failCopyAt;
    corrupting.corruptAt = c.corruptAt;
    SetStorageEnvForTesting(&corrupting);
    std::wstring recorded;
    const DataRootMove result = MoveDataRoot(root, moved, 4, [&] {
      EXPECT_EQ(PathExists(root), kPathFolder);  // the old root goes only after the record
      if (c.recordFails) return false;
      recorded = moved;
      return true;
    });
    SetStorageEnvForTesting(&env);
    EXPECT_EQ(result, c.result);
    if (c.result == DataRootMove::kMoved) {
      EXPECT_EQ(recorded, moved);
      EXPECT_EQ(PathExists(root), kPathMissing);
      std::vector<std::string> copy;
      for (const std::string& entry : mtest::FolderSnapshot(moved))
        if (entry.find("empty.txt=") == std::string::npos) copy.push_back(entry.substr(moved.size()));
      std::vector<std::string> original;
      for (const std::string& entry : before) original.push_back(entry.substr(root.size()));
      EXPECT_EQ(copy, original);
    } else {
      EXPECT_EQ(recorded, L"");
      EXPECT_EQ(mtest::FolderSnapshot(root), before);
      EXPECT_EQ(mtest::FolderSnapshot(moved), std::vector<std::string>{std::string(moved.begin(), moved.end()) + "\\empty.txt="});
      EXPECT_EQ(PathExists(moved + L"\\00000000"), kPathFolder);
      EXPECT_EQ(PathExists(moved + L"\\00000001"), kPathMissing);
    }
  }
}

// The sample data comes in whole or not at all, beside the numbered shelves.
TEST_F(DataRoot, TheSampleDataCopiesWholeOrNotAtAll) {
  const std::wstring sample = Sub(L"SAMPLE"), root = Sub(L"root");
  mtest::MakeBook(sample + L"\\S0000000\\00000000", "sample", 3);
  CreateFolderPath(Numbered(root, 0));
  env.failCopyAt = 2;
  EXPECT_FALSE(CopySampleData(sample, root));
  std::vector<std::wstring> folders;
  ListFolder(root, folders, false, true);
  EXPECT_EQ(folders, std::vector<std::wstring>{Numbered(root, 0)});
  env.failCopyAt = 0;
  EXPECT_TRUE(CopySampleData(sample, root));
  EXPECT_EQ(mtest::TagOf(root + L"\\S0000000\\00000000"), "sample");
  EXPECT_FALSE(CopySampleData(sample, root));  // never mixed into a folder already there
}

}  // namespace
