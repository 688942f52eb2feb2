#include "manager/storage/data_root.h"
#include "manager/storage/data_root_move.h"
#include "manager/storage/leftovers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/user_files.h"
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
  // null: none; "=old": the old root, "=OLD" in capitals, "=old\\" with a
  // trailing separator, "=old/" with slashes; "=NEW": the default root in
  // capitals; "=third": a folder of the user's holding a library.
  const wchar_t* datadir;
  bool otherDrive;  // local application data on another drive letter
  std::vector<std::string> expectedNew;
  const wchar_t* expectedDatadir;  // a marker as above, or "" for none
  bool settingsFail = false;       // every "datadir" write fails
  bool moveFails = false;          // the carry-over's first move fails
};

// Fails every settings write that passes the seam.
bool FailSettingsWrites(FileStep step, bool done) { return done || step != FileStep::kSetting; }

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
      // The old root in another spelling is the old root: the library moves
      // into the default root, which is then the one shown.
      {"datadir naming the old root in capitals is deleted", true, false, L"=OLD", false, {"old0", "old1"}, L""},
      {"datadir naming the old root with a trailing separator", true, true, L"=old\\", false,
       {"new0", "new1", "old0", "old1"}, L""},
      {"datadir naming the old root with slashes", true, false, L"=old/", false, {"old0", "old1"}, L""},
      // The library stays whole where "datadir" still selects it.
      {"datadir equal to the old root that cannot be deleted", true, false, L"=old", false, {}, L"=old", true},
      // The library stays whole in the old root, and the start tells where.
      {"other drive: datadir cannot be written", true, false, nullptr, true, {}, L"", true},
      // A library the user keeps in the documents folder while another one
      // is in use stays there, where it can be chosen again.
      {"datadir naming a third folder: the old root stays", true, false, L"=third", false, {}, L"=third"},
      {"a third folder and both roots", true, true, L"=third", false, {"new0", "new1"}, L"=third"},
      {"a third folder, the default root on another drive", true, false, L"=third", true, {}, L"=third"},
      // The carry-over into a default root the user chose fails: the choice
      // stays, and so does the library in the old root, tried again next time.
      {"the default root chosen, its carry-over fails", true, false, L"=NEW", false, {}, L"=NEW", false, true},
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
    const std::wstring third = docs.path() + L"\\My library";
    CreateFolderPath(Numbered(third, 0));
    mtest::Put(Numbered(third, 0) + L"\\" + mtest::kTagFile, "mine0");
    auto datadirFor = [&](const std::wstring& marker) -> std::wstring {
      std::wstring spelt = marker == L"=OLD" || marker.rfind(L"=old", 0) == 0 ? oldRoot
                           : marker == L"=NEW"                               ? newRoot
                           : marker == L"=third"                             ? third
                                                                             : marker;
      if (marker == L"=OLD" || marker == L"=NEW") CharUpperW(spelt.data());
      if (marker == L"=old\\") spelt += L"\\";
      if (marker == L"=old/") std::replace(spelt.begin(), spelt.end(), L'\\', L'/');
      return spelt;
    };
    if (c.datadir) WriteAppProfileString(L"app", L"datadir", datadirFor(c.datadir).c_str());

    DataRootOptions app;
    // The default the settings dialog shows, computed without moving anything.
    EXPECT_EQ(DefaultDataFolder(app), newRoot);
    EXPECT_EQ(TagsIn(oldRoot).size(), c.oldShelves ? 2u : 0u);
    std::wstring out, unrecorded;
    if (c.settingsFail) SetFileStepHookForTesting(FailSettingsWrites);
    env.moves = 0;
    env.failAt = c.moveFails ? 1 : 0;
    const int resolved = ResolveDataFolder(app, out, &unrecorded);
    env.failAt = 0;
    SetFileStepHookForTesting(nullptr);
    ASSERT_EQ(resolved, 1);
    EXPECT_EQ(out, newRoot);
    EXPECT_EQ(TagsIn(newRoot), c.expectedNew);
    std::wstring datadir = GetAppProfileString(L"app", L"datadir", L"");
    EXPECT_EQ(datadir, datadirFor(c.expectedDatadir));
    EXPECT_EQ(PathExists(newRoot), kPathFolder);
    EXPECT_EQ(unrecorded, c.settingsFail && c.otherDrive ? oldRoot : L"");
    // Every book is whole in the library shown or in a folder the user knows.
    const bool movedIn = std::find(c.expectedNew.begin(), c.expectedNew.end(), "old0") != c.expectedNew.end();
    if (c.oldShelves && !movedIn) EXPECT_EQ(TagsIn(oldRoot), (std::vector<std::string>{"old0", "old1"}));
    EXPECT_EQ(TagsIn(third), std::vector<std::string>{"mine0"});
    std::wstring root = out;
    EXPECT_EQ(ApplyDataFolderOverride(root, false), !datadir.empty());
    EXPECT_EQ(root, datadir.empty() ? newRoot : datadir);
    if (movedIn) EXPECT_TRUE(IsSamePath(root, newRoot));
    DeleteFolder(zTemp);
  }
}

TEST_F(DataRoot, DataFolderOverride) {
  mtest::Put(Sub(L"file"), "x");
  CreateFolderPath(Sub(L"chosen"));
  const std::wstring unplugged = mtest::MissingDrive();
  ASSERT_FALSE(unplugged.empty());
  bwtest::NetworkShare share;
  ASSERT_FALSE(share.path().empty()) << share.error();
  const struct {
    std::wstring datadir;
    bool portable, applied, unreachable;
  } cases[] = {
      {Sub(L"chosen"), false, true, false},
      {Sub(L"made\\here"), false, true, false},  // created
      {L"", false, false, false},
      {Sub(L"chosen"), true, false, false},
      // Kept for when the drive, the share or the disk is back; the file in
      // the way stays.
      {unplugged + L"Library", false, false, true},
      {L"\\\\bwtest-no-such-server\\share\\Library", false, false, true},
      {Sub(L"file"), false, false, true},
      {Sub(L"file\\Library"), false, false, true},
      {share / L"Library", false, true, false},  // created on the share
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.datadir.begin(), c.datadir.end()));
    WriteAppProfileString(L"app", L"datadir", c.datadir.c_str());
    std::wstring root = L"C:\\resolved", unreachable;
    EXPECT_EQ(ApplyDataFolderOverride(root, c.portable, &unreachable), c.applied);
    EXPECT_EQ(root, c.applied ? c.datadir : L"C:\\resolved");
    EXPECT_EQ(unreachable, c.unreachable ? c.datadir : L"");
    EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), c.datadir);
    if (c.applied) {
      EXPECT_EQ(PathExists(c.datadir), kPathFolder);
    }
    EXPECT_EQ(bwtest::ReadBytes(Sub(L"file")), "x");
  }
  EXPECT_EQ(PathExists(share.folder() / L"Library"), kPathFolder);
}

// A library moved onto a network share is copied there whole, folder by
// folder, and the share is recorded.
TEST_F(DataRoot, ADataRootMovesOntoANetworkShare) {
  bwtest::NetworkShare share;
  ASSERT_FALSE(share.path().empty()) << share.error();
  const std::wstring root = Sub(L"root"), moved = share / L"Library";
  for (int s = 0; s < 2; ++s) mtest::MakeBook(Numbered(Numbered(root, s), 0), "book" + std::to_string(s), 2);
  const auto before = mtest::FolderSnapshot(root);
  ASSERT_TRUE(CreateFolderPath(moved));  // the settings move only into a folder that exists
  EXPECT_EQ(MoveDataRoot(root, moved, 4), DataRootMove::kMoved);
  EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), moved);
  EXPECT_EQ(PathExists(root), kPathMissing);
  const std::wstring local = share.folder() / L"Library";
  std::vector<std::string> copy, original;
  for (const std::string& entry : mtest::FolderSnapshot(local)) copy.push_back(entry.substr(local.size()));
  for (const std::string& entry : before) original.push_back(entry.substr(root.size()));
  EXPECT_EQ(copy, original);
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

// The settings writes and the deletes of a data-folder move as they pass the
// seam: the n-th settings write (from 1) fails when `failSetting` names it,
// and each delete notes the "datadir" it finds.
struct MoveSteps {
  int settings = 0, failSetting = 0;
  std::vector<std::wstring> datadirAtDelete;
};
MoveSteps g_moveSteps;
bool WatchMoveStep(FileStep step, bool done) {
  if (done) return true;
  if (step == FileStep::kSetting) return ++g_moveSteps.settings != g_moveSteps.failSetting;
  if (step == FileStep::kDelete || step == FileStep::kRemoveFolder)
    g_moveSteps.datadirAtDelete.push_back(GetProfileStringEx(L"app", L"datadir", false));
  return true;
}

// "name=hash of the bytes" of every file under `folder`, sorted: what it
// holds, whatever numbers a start gave its shelves.
std::vector<std::string> Contents(const std::wstring& folder) {
  std::vector<std::string> out;
  for (const std::string& entry : mtest::FolderSnapshot(folder)) {
    const size_t equals = entry.find('=');  // no path holds one
    const size_t slash = entry.rfind('\\', equals);
    out.push_back(entry.substr(slash + 1, equals - slash - 1) + "=" +
                  std::to_string(std::hash<std::string>{}(entry.substr(equals + 1))));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The data-folder move: the settings name the new folder only once it holds
// the whole library as read back from the disk, and that record is on the
// disk before the first delete of the old root; any failure before that
// leaves the old library whole and in use, and the new folder as it was.
// A move that ends by itself leaves no record for the next start.
TEST_F(DataRoot, AMovedDataRootIsRecordedOnlyWhenWholeAndTheOldOneGoesLast) {
  struct Case {
    const char* name;
    int failCopyAt, corruptAt, failSetting;
    DataRootMove result;
  };
  const Case cases[] = {
      {"moved", 0, 0, 0, DataRootMove::kMoved},
      {"a copy fails", 3, 0, 0, DataRootMove::kCopyFailed},
      {"a photo copies with other bytes", 0, 2, 0, DataRootMove::kCopyFailed},
      {"the move cannot be named in the settings", 0, 0, 1, DataRootMove::kRecordFailed},
      {"the new folder cannot be recorded", 0, 0, 2, DataRootMove::kRecordFailed},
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
    WriteAppProfileString(L"app", L"datadir", nullptr);
    g_moveSteps = {};
    g_moveSteps.failSetting = c.failSetting;
    SetFileStepHookForTesting(WatchMoveStep);
    const DataRootMove result = MoveDataRoot(root, moved, 4);
    SetFileStepHookForTesting(nullptr);
    SetStorageEnvForTesting(&env);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(GetProfileStringEx(L"app", kDataRootMoveKey, false), L"");
    if (c.result == DataRootMove::kMoved) {
      EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), moved);
      ASSERT_FALSE(g_moveSteps.datadirAtDelete.empty());
      for (const std::wstring& recorded : g_moveSteps.datadirAtDelete)
        EXPECT_EQ(recorded, moved) << "a delete before the new folder was recorded";
      EXPECT_EQ(PathExists(root), kPathMissing);
      std::vector<std::string> copy;
      for (const std::string& entry : mtest::FolderSnapshot(moved))
        if (entry.find("empty.txt=") == std::string::npos) copy.push_back(entry.substr(moved.size()));
      std::vector<std::string> original;
      for (const std::string& entry : before) original.push_back(entry.substr(root.size()));
      EXPECT_EQ(copy, original);
    } else {
      EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), L"");
      EXPECT_EQ(mtest::FolderSnapshot(root), before);
      EXPECT_EQ(mtest::FolderSnapshot(moved), std::vector<std::string>{std::string(moved.begin(), moved.end()) + "\\empty.txt="});
      EXPECT_EQ(PathExists(moved + L"\\00000000"), kPathFolder);
      EXPECT_EQ(PathExists(moved + L"\\00000001"), kPathMissing);
    }
  }
}

// What the user is told of a folder of an ended move that holds a copy, and
// of an old root kept for files that are not in the library, in the
// system's language.
std::wstring SecondCopyText() {
  return IsJapaneseSystem() ? L"データフォルダの移動が途中で終わったため、次のフォルダにもブックのコピーが残っています。"
                              L"何も削除していません。\n"
                            : L"A move of the data folder ended half-way: this folder also holds a copy of the books. "
                              L"Nothing was deleted.\n";
}
std::wstring NotInLibraryText() {
  return IsJapaneseSystem() ? L"データフォルダを移動しましたが、元のフォルダには今のデータフォルダにないファイルがあるため、"
                              L"元のフォルダを削除していません。\n"
                            : L"The data folder was moved, but the old folder holds files that are not in the library, "
                              L"so it was kept.\n";
}

// The move itself refuses a folder that the copy would run into or the old
// root's delete would take, however it is written: nothing is recorded,
// copied or deleted.
TEST_F(DataRoot, AMoveRefusesAFolderInsideTheRootHoldingItOrADriveRoot) {
  const std::wstring root = Sub(L"lib\\root");
  mtest::MakeBook(Numbered(Numbered(root, 0), 0), "a", 1);
  CreateFolderPath(root + L"\\inner");
  const auto before = mtest::FolderSnapshot(dir.path());
  std::wstring upper = root + L"\\INNER\\";
  CharUpperW(upper.data());
  for (const std::wstring& target : {root + L"\\inner", upper, Sub(L"lib"), Sub(L"LIB\\"), root + L"\\",
                                     std::wstring(L"Z:\\\\")}) {
    SCOPED_TRACE(std::string(target.begin(), target.end()));
    EXPECT_EQ(MoveDataRoot(root, target, 4), DataRootMove::kRefused);
    EXPECT_EQ(GetProfileStringEx(L"app", kDataRootMoveKey, false), L"");
    EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), L"");
    EXPECT_EQ(mtest::FolderSnapshot(dir.path()), before);
  }
}

// A data-folder choice while a move's record is left: moving settles it by
// the start's rules (the half copy in the chosen folder goes, so that the
// folder is empty again); a choice without moving, or a record that cannot
// be settled (a drive away), ends it without deleting anything and names
// the folders of the move that may hold a copy.
TEST_F(DataRoot, AChoiceInTheSettingsSettlesARecordLeftFirst) {
  const std::wstring unplugged = mtest::MissingDrive();
  ASSERT_FALSE(unplugged.empty());
  const struct {
    const char* what;
    const wchar_t* step;
    bool newAway, moving;
    bool copyGoes;
    int named;  // 0: none; 1: the old root; 2: both
  } cases[] = {
      {"moving, copy begun", L"copying|", false, true, true, 0},
      {"not moving, copy begun, the new folder chosen", L"copying|", false, false, false, 1},
      {"moving, released, the new drive away", L"released|", true, true, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\BrambleworxManagerTest");
    bwtest::TempDir d;
    const std::wstring oldRoot = d.path() + L"\\root", moved = c.newAway ? unplugged + L"Moved" : d.path() + L"\\moved";
    mtest::MakeBook(Numbered(Numbered(oldRoot, 0), 0), "a", 2);
    uint64_t total = 0, done = 0;
    if (!c.newAway) ASSERT_EQ(CopyFolderWithProgress(oldRoot, moved, false, nullptr, total, done, false), 1);
    WriteAppProfileString(L"app", L"datadir", (c.step == std::wstring(L"released|") ? moved : oldRoot).c_str());
    WriteAppProfileString(L"app", kDataRootMoveKey, (c.step + oldRoot + L"|" + moved).c_str());
    const auto oldBefore = Contents(oldRoot), movedBefore = Contents(moved);
    bwtest::MessageRecorder messages;
    SettleEndedDataRootMove(Sub(L"default"), c.moving ? d.path() + L"\\third" : moved, c.moving, nullptr);
    EXPECT_EQ(GetProfileStringEx(L"app", kDataRootMoveKey, false), L"");
    EXPECT_EQ(Contents(oldRoot), oldBefore);
    EXPECT_EQ(Contents(moved).empty(), c.copyGoes || c.newAway);
    if (!c.copyGoes) EXPECT_EQ(Contents(moved), movedBefore);
    const std::wstring named = c.named == 1 ? oldRoot : oldRoot + L"\n" + moved;
    EXPECT_EQ(messages.texts(),
              c.named ? std::vector<std::wstring>{SecondCopyText() + named} : std::vector<std::wstring>{});
  }
}

// A progress window's furthest position.
class RecordedProgress : public StorageProgress {
 public:
  explicit RecordedProgress(int& furthest) : furthest_(furthest) {}
  bool SetPos(int done) override {
    furthest_ = std::max(furthest_, done);
    return true;
  }

 private:
  int& furthest_;
};

// A move ended half-way, as the next starts find it: the program's start-up
// (the finish, ResolveDataFolder, the "datadir" choice) runs as the manager
// runs it. The old root is the default root, or a folder on a drive of its
// own; the new folder is on a drive of its own. Each row ends the move at a
// step, may change "datadir" as the settings' choice without moving or a
// person's hand does, and may start with a drive away, then with it back.
// After the last start no record is left and every book is whole in the
// library shown or in a folder the user was told of; what the row names
// stays byte for byte.
TEST_F(DataRoot, AStartFinishesOnlyWhatTheEndedMoveLeft) {
  enum Ended { kCopying, kCopied, kDeleting, kOldForm };
  enum Datadir { kAsLeft, kToNew, kToOld, kToThird };
  enum Side { kNone, kNew, kOld };
  enum Stays { kOldStays = 1, kNewStays = 2, kCopyGoes = 4, kOldGoes = 8 };
  struct Row {
    const char* what;
    Ended ended;
    Datadir datadir;
    bool changedWhileAway;  // "datadir" changes after a start with the drive away (else before the first start)
    Side away;              // at the first start
    bool oldOnDrive;        // the old root on a drive of its own, selected by "datadir" (else the default root)
    int stays;
    Side named;             // the side (or with kToThird both) a message names
    bool notInLibrary;      // the message says the old root holds files not in the library
    int oddCopy;            // 1: a file of the new folder holds other bytes of the same length; 2: a book is
                            // added; 3: a file's copy was cut short
    bool docsTarget;        // the new folder is the documents folder's old root, spelled otherwise
  };
  const Row rows[] = {
      {"copying, the new drive away, then back", kCopying, kAsLeft, false, kNew, false, kOldStays | kCopyGoes},
      {"copying, the old drive away, then back", kCopying, kAsLeft, false, kOld, true, kOldStays | kCopyGoes},
      {"deleting, the new drive away, then back", kDeleting, kAsLeft, false, kNew, true, kNewStays | kOldGoes},
      {"deleting, the old drive away, then back", kDeleting, kAsLeft, false, kOld, true, kNewStays | kOldGoes},
      {"copying, datadir made the new folder", kCopying, kToNew, false, kNone, false, kOldStays | kNewStays, kOld},
      {"copying, datadir made the old root", kCopying, kToOld, false, kNone, false, kOldStays | kCopyGoes},
      {"copying, datadir made a third folder", kCopying, kToThird, false, kNone, false, kOldStays | kNewStays, kNone},
      {"deleting, datadir made the new folder", kDeleting, kToNew, false, kNone, false, kNewStays | kOldGoes},
      {"deleting, datadir made the old root", kDeleting, kToOld, false, kNone, false, kOldStays | kNewStays, kNew},
      {"deleting, datadir made a third folder", kDeleting, kToThird, false, kNone, false, kOldStays | kNewStays, kNone},
      // The kept library: killed while the copy was read back; the new drive
      // away at the next start; plugged in and chosen without moving.
      {"all copied, new drive away, then chosen", kCopied, kToNew, true, kNew, false, kOldStays | kNewStays, kOld},
      // The only copy: killed while the old root was deleted; the new drive
      // away; "datadir" pointed back at the old root, whose shelves a start
      // renumbers; then the drive back.
      {"deleting, new drive away, old chosen", kDeleting, kToOld, true, kNew, false, kOldStays | kNewStays, kNew},
      {"copied, a copy of other bytes", kCopied, kAsLeft, false, kNone, false, kOldStays | kCopyGoes, kNone, false, 1},
      {"copied, a photo's copy cut short", kCopied, kAsLeft, false, kNone, false, kOldStays | kCopyGoes, kNone, false, 3},
      {"deleting, a copy of other bytes", kDeleting, kAsLeft, false, kNone, false, kOldStays | kNewStays, kOld, true, 1},
      {"deleting, a book added to the old root while the new drive was away", kDeleting, kAsLeft, true, kNew, false,
       kOldStays | kNewStays, kOld, true, 2},
      {"a record that does not say how far it came", kOldForm, kAsLeft, false, kNone, false, kOldStays | kNewStays, kNew},
      {"copying into the documents folder spelled otherwise", kCopying, kAsLeft, false, kNone, false,
       kOldStays | kCopyGoes, kNone, false, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\BrambleworxManagerTest");
    bwtest::TempDir d;
    CreateFolderPath(d.path() + L"\\newdrive");
    CreateFolderPath(d.path() + L"\\olddrive");
    mtest::PluggableDrive newDrive(d.path() + L"\\newdrive"), oldDrive(d.path() + L"\\olddrive");
    ASSERT_FALSE(newDrive.root().empty());
    ASSERT_FALSE(oldDrive.root().empty());
    env.folders = {{CSIDL_PERSONAL, d.path() + L"\\docs"}, {CSIDL_LOCAL_APPDATA, d.path() + L"\\local"}};
    DataRootOptions app;
    const std::wstring defaultRoot = DefaultDataFolder(app), docsRoot = d.path() + L"\\docs\\Q7Folio";
    const std::wstring oldRoot = row.oldOnDrive ? oldDrive.root() + L"Library" : defaultRoot;
    const std::wstring newFolder = row.docsTarget ? docsRoot : newDrive.root() + L"Moved";
    const std::wstring third = d.path() + L"\\third";
    CreateFolderPath(third);
    mtest::MakeBook(Numbered(Numbered(oldRoot, 0), 0), "a", 2);
    mtest::MakeBook(Numbered(Numbered(oldRoot, 0), 1), "b", 2);
    mtest::MakeBook(Numbered(Numbered(oldRoot, 1), 0), "c", 2);
    mtest::Put(newFolder + L"\\mine.txt", "");  // the user's, before the move
    if (row.oldOnDrive) WriteAppProfileString(L"app", L"datadir", oldRoot.c_str());
    const std::vector<std::string> library = Contents(oldRoot);

    // The move as it ended.
    uint64_t total = 0, done = 0;
    ASSERT_EQ(CopyFolderWithProgress(oldRoot, newFolder, false, nullptr, total, done, false), 1);
    if (row.ended == kCopying) DeleteFolder(Numbered(newFolder, 1));  // the copy had come this far
    if (row.oddCopy == 1 || row.oddCopy == 3) {
      const std::wstring photo = Numbered(Numbered(newFolder, 1), 0) + L"\\c_0.jpg";
      std::string bytes = bwtest::ReadBytes(photo);
      if (row.oddCopy == 1) bytes[0] = bytes[0] == 'x' ? 'y' : 'x';
      bwtest::WriteBytes(photo, row.oddCopy == 1 ? bytes : bytes.substr(0, bytes.size() / 2));
    }
    std::wstring recordedNew = newFolder;
    if (row.docsTarget) CharLowerW(recordedNew.data());
    const wchar_t* step = row.ended == kDeleting ? L"released|" : row.ended == kOldForm ? L"" : L"copying|";
    WriteAppProfileString(L"app", kDataRootMoveKey, (step + oldRoot + L"|" + recordedNew).c_str());
    if (row.ended == kDeleting) {
      WriteAppProfileString(L"app", L"datadir", newFolder.c_str());
      DeleteFolder(Numbered(oldRoot, 0));  // the delete had come this far
    }
    if (row.ended == kOldForm) DeleteFolder(Numbered(oldRoot, 0));
    auto changeDatadir = [&] {
      std::wstring other = row.datadir == kToNew ? newFolder : row.datadir == kToOld ? oldRoot : third;
      CharUpperW(other.data());  // as Windows reads it: in any case, with a separator more
      if (row.datadir != kAsLeft) WriteAppProfileString(L"app", L"datadir", (other + L"\\").c_str());
    };
    if (!row.changedWhileAway) changeDatadir();

    bwtest::MessageRecorder messages;
    auto start = [&] {
      std::wstring root, unrecorded, unreachable;
      EXPECT_EQ(StartDataRoot(app, root, &unrecorded, &unreachable), 1);
      std::vector<std::wstring> shelves;
      if (PathExists(root) == kPathFolder) CompactRootFolders(root, shelves);  // as the shelves load
      return root;
    };
    const std::vector<std::string> oldAtEnd = Contents(oldRoot), newAtEnd = Contents(newFolder);
    if (row.away != kNone) {
      (row.away == kNew ? newDrive : oldDrive).Unplug();
      start();
      EXPECT_NE(GetProfileStringEx(L"app", kDataRootMoveKey, false), L"") << "the record goes while a side is away";
      const std::vector<std::string>& here = row.away == kNew ? oldAtEnd : newAtEnd;
      EXPECT_EQ(Contents(row.away == kNew ? oldRoot : newFolder), here) << "deleted while the other side is away";
      if (row.changedWhileAway) {
        changeDatadir();
        if (row.oddCopy == 2) mtest::MakeBook(Numbered(oldRoot, 2), "added", 1);
        start();  // a start that renumbers the shelves of the library it shows
      }
      (row.away == kNew ? newDrive : oldDrive).Plug();
    }
    const std::vector<std::string> oldBefore = Contents(oldRoot), newBefore = Contents(newFolder);
    // The old root's delete shows its progress, as the copy does.
    int windows = 0, furthest = 0;
    SetProgressFactory([&](int total, bool) -> std::unique_ptr<StorageProgress> {
      ++windows;
      EXPECT_EQ(total, 100);
      return std::make_unique<RecordedProgress>(furthest);
    });
    const std::wstring root = start();
    SetProgressFactory(nullptr);
    if (row.stays & kOldGoes) {
      EXPECT_EQ(windows, 1);
      EXPECT_EQ(furthest, 100);
    }

    EXPECT_EQ(GetProfileStringEx(L"app", kDataRootMoveKey, false), L"");
    if (row.stays & kOldStays) EXPECT_EQ(Contents(oldRoot), oldBefore);
    if (row.stays & kNewStays) EXPECT_EQ(Contents(newFolder), newBefore);
    if (row.stays & kCopyGoes) {
      const std::vector<std::string> left = Contents(newFolder);
      EXPECT_EQ(left.size(), row.oddCopy == 1 ? 2u : 1u) << "more than the user's file and a file the copy did not make";
      EXPECT_EQ(PathExists(Numbered(newFolder, 0) + L"\\00000001"), kPathMissing);
    }
    if (row.stays & kOldGoes) EXPECT_TRUE(Contents(oldRoot).empty());  // the default root is made again, empty

    std::vector<std::wstring> told = {root};
    std::wstring expected;
    if (row.named != kNone || row.datadir == kToThird) {
      std::wstring folders;
      if (row.datadir == kToThird) folders = oldRoot + L"\n" + recordedNew;
      else folders = row.named == kOld ? oldRoot : recordedNew;
      expected = (row.notInLibrary ? NotInLibraryText() : SecondCopyText()) + folders;
      told.push_back(oldRoot);
      told.push_back(newFolder);
    }
    std::vector<std::wstring> texts;
    for (const auto& m : messages.messages())
      if (m.text.rfind(L"The data folder cannot be reached", 0) != 0 && m.text.rfind(L"データフォルダに接続できない", 0) != 0)
        texts.push_back(m.text);
    EXPECT_EQ(texts, expected.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{expected});
    // Every book whole where the user finds it.
    for (const std::string& entry : library) {
      bool found = false;
      for (const std::wstring& folder : told) {
        const std::vector<std::string> there = Contents(folder);
        found = found || std::find(there.begin(), there.end(), entry) != there.end();
      }
      EXPECT_TRUE(found) << "lost: " << entry;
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
