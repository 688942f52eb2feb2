/*
 * Tests writing a book to its data file and reading it back, together with the folder upkeep
 * around it. Many cases build a CBook in a temporary BookFolder, save it, and judge the result by
 * the bytes and file names on disk or by a second book loaded from them. Failures come from a
 * replaced write function, a file held open or damaged contents. The write function, the file-step
 * hook and the prompts outlive a test, so whoever replaces one puts it back as soon as the calls
 * under test return.
 */
#include "bookmodel/book_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "bookmodel/book.h"
#include "bookmodel/book_prompts.h"
#include "bookmodel/disc_output.h"
#include "bookmodel/recycle_folder.h"
#include "bookmodel/tests/model_prompts.h"
#include "foundation/paths.h"
#include "foundation/img.h"
#include "foundation/settings.h"
#include "foundation/testing/test_support.h"
#include "foundation/user_files.h"
#include "framework/system.h"

namespace {

// Written in upper case, yet the tests pass names such as photo.jpg against it and expect a match,
// so the comparison ignores case.
const std::vector<std::wstring> kImageExtensions = {L".JPG", L".JPEG", L".PNG", L".BMP", L".GIF"};

// The book folder lies one level inside the temporary folder, so trash, settings and source photos
// can sit beside it without showing up in a listing of the book. dir must stay declared before
// folder, which is built from it.
struct BookFolder {
  bwtest::TempDir dir;
  std::wstring folder = dir / L"book";
  BookFolder() { CreateFolderPath(folder); }
  std::wstring operator/(const std::wstring& name) const { return JoinPath(folder, name); }
  std::wstring DataFile() const { return JoinPath(folder, L"data"); }
};

void UseLayout(CBook& book, int perSpread) {
  // The choice is one lower than the number of photos: 4 a spread is passed as 3. The profile is
  // filled in before ApplyLayoutToBook, so that the layout applied is the new one.
  book.m_profile.SetLayoutChoice(uint16_t(perSpread - 1), 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
}

int g_windowsCreated = 0;

// Counts windows as they are about to be made and passes the call on, so that creation itself goes
// ahead unchanged.
LRESULT CALLBACK CountCreatedWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) ++g_windowsCreated;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Stands in for WriteFile and fails the way a full disk does: nothing written, and the error code
// set for the caller to read.
BOOL WINAPI FailingWrite(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  if (written) *written = 0;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

int g_paints = 0;

LRESULT CALLBACK CountPaints(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  ++g_paints;
  PAINTSTRUCT paint;
  // BeginPaint marks the window as painted. Without the pair Windows would keep sending WM_PAINT
  // and the count would say nothing.
  BeginPaint(hwnd, &paint);
  EndPaint(hwnd, &paint);
  return 0;
}

}  // namespace

TEST(BookData, SaveAndLoadKeepPhotosObjectsAndLayout) {
  BookFolder b;
  CreateFolderPath(b / L"add");
  bwtest::WriteBytes(b / L"add\\clip.wmv", "movie");
  std::string saved;
  {
    CBook book;
    book.m_strBookDir = b.folder;
    book.m_bOwnFolder = 1;
    UseLayout(book, 4);
    for (const wchar_t* name : {L"p1.jpg", L"p2.jpg", L"p3.jpg", L"p4.jpg", L"p5.jpg"}) book.AddImage(b / name);
    book.AddSpca(1, 30050, 3);
    // Spread -1 puts the link on every spread, which IsSplinkOnAllSpreads confirms after the load.
    book.AddUrlSplink({0, 0, 100, 100}, -1, L"http://example.com/");
    book.AddSpshape(2, {10, 10, 50, 50}, kShapeRectangle, 0, 1024, 768, {10, 10}, {50, 50}, RGB(255, 0, 0));
    auto add = std::make_unique<_SPADD>();
    add->spread = 1;
    add->path = u"D:\\elsewhere\\clip.wmv";  // re-based into the book's "add" folder when read
    book.m_arrAddFiles.push_back(std::move(add));
    book.m_bFrontCover = 0;
    book.SetCurrentSpread(1, FALSE);
    book.GetTitleFont();  // the reader gives empty fonts their defaults
    book.GetAuthorFont();
    ASSERT_EQ(SaveBookData(b.folder, &book), 1);
    saved = bwtest::ReadBytes(b.DataFile());
  }
  // A 32-byte signature, a 65536-byte profile and 516 bytes a photo, then four object blocks (clip
  // art, attached files, links, shapes), each a 4-byte count and here one record: 69324 bytes in
  // all.
  ASSERT_EQ(saved.size(), 32u + 65536 + 5 * 516 + (4 + 20) + (4 + 544) + (4 + 544) + (4 + 52));
  EXPECT_EQ(saved.compare(0, 32, "Brambleworx ProfileDataFile V2.0"), 0);
  EXPECT_EQ(saved[32 + 2970], 1);  // the spread on show
  EXPECT_EQ(saved[65568], 'p');    // bare names for a folder target

  CBook book;
  BookLoadStatus status;
  ASSERT_EQ(LoadBookData(&book, b.folder, nullptr, FALSE, &status), 1);
  EXPECT_EQ(status, BookLoadStatus::kLoaded);
  EXPECT_EQ(book.m_strBookDir, b.folder);
  EXPECT_EQ(book.GetImageCount(), 5);
  // Five photos at four a spread fill one spread and start a second.
  EXPECT_EQ(book.GetSpreadCount(), 2);
  EXPECT_EQ(book.GetImageFrame(4)->m_strPhotoPath, b / L"p5.jpg");
  ASSERT_EQ(book.m_arrAddFiles.size(), 1u);
  EXPECT_EQ(std::wstring(book.m_arrAddFiles[0]->path.begin(), book.m_arrAddFiles[0]->path.end()), b / L"add\\clip.wmv");
  EXPECT_EQ(book.m_arrShapes.size(), 1u);
  EXPECT_EQ(book.m_arrLinks[0]->address, u"http://example.com/");
  EXPECT_EQ(book.IsSplinkOnAllSpreads(0), TRUE);

  // Write, read, write: the same bytes (now that the attached file's path
  // points into the book).
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  std::string second = bwtest::ReadBytes(b.DataFile());
  // Only the size is compared with the first save, since the attached file's path has changed
  // meanwhile; the byte comparison is between the second save and the third.
  EXPECT_EQ(second.size(), saved.size());
  CBook again;
  ASSERT_EQ(LoadBookData(&again, b.folder, nullptr, FALSE), 1);
  ASSERT_EQ(SaveBookData(b.folder, &again), 1);
  EXPECT_TRUE(bwtest::ReadBytes(b.DataFile()) == second);
}

TEST(BookData, EmptyBookWritesTheMinimalFile) {
  BookFolder b;
  CBook book;
  ASSERT_EQ(SaveBookData(b.DataFile(), &book), 1);
  // Signature and profile take 65568 bytes, and the four object blocks still write their counts of
  // 0, 4 bytes each.
  EXPECT_EQ(bwtest::ReadBytes(b.DataFile()).size(), 65584u);
}

TEST(BookData, AFailedSaveLeavesThePreviousFileIntact) {
  BookFolder b;
  CBook book;
  book.AddImage(b / L"a.jpg");
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  std::string before = bwtest::ReadBytes(b.DataFile());
  book.AddImage(b / L"b.jpg");
  bwtest::MessageRecorder messages;
  SetWriteFileFunctionForTesting(FailingWrite);
  int result = SaveBookData(b.folder, &book);
  // The real writer is back before the checks, so reading and listing the folder run under normal
  // conditions.
  SetWriteFileFunctionForTesting(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(bwtest::ReadBytes(b.DataFile()) == before);
  // The listing also shows that the failed save left no half-written helper file behind.
  EXPECT_EQ(bwtest::FilesIn(b.folder), std::vector<std::wstring>{L"data"});
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].text, L"Error in writing file.");
}

TEST(BookData, ARefusedFileIsKeptAsideBeforeTheBookIsSaved) {
  BookFolder b;
  // At 70032 bytes this is longer than the 65584 of an empty book's file, so the version in the
  // signature is what gets it refused, not its length.
  const std::string newer = "Brambleworx ProfileDataFile V3.0" + std::string(70000, 'n');
  bwtest::WriteBytes(b.DataFile(), newer);
  CBook book;
  BookLoadStatus status;
  EXPECT_EQ(LoadBookData(&book, b.folder, nullptr, FALSE, &status), 0);
  EXPECT_EQ(status, BookLoadStatus::kRefused);
  bwtest::MessageRecorder messages;
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  // The save sets the refused file aside under a new name and then writes its own data file; the
  // user is told once, with the full path of the kept file.
  EXPECT_EQ(bwtest::FilesIn(b.folder), (std::vector<std::wstring>{L"data", L"data.refused"}));
  EXPECT_TRUE(bwtest::ReadBytes(b / L"data.refused") == newer);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_NE(messages.messages()[0].text.find(b / L"data.refused"), std::wstring::npos);
  // The kept file stays where it is through the folder synchronisation.
  SyncBookFolder(nullptr, b.folder, book, kImageExtensions);
  EXPECT_EQ(PathExists(b / L"data.refused"), kPathFile);
  // A sound file is simply replaced; a second refused one gets the next name.
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  EXPECT_EQ(messages.messages().size(), 1u);
  bwtest::WriteBytes(b.DataFile(), "damaged");
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  // The first kept copy is not overwritten: data.refused is taken, so the next one becomes
  // data_0.refused.
  EXPECT_TRUE(bwtest::ReadBytes(b / L"data_0.refused") == "damaged");
}

// At every copy, rename and delete of a save, before and after it, the
// folder holds the data file, either as it was or as the save writes it.
struct DataFileWatch {
  // These are static because Check is a plain function with no object to hold them. Each case must
  // set them again before it installs the hook.
  static inline std::wstring file;
  static inline std::string old;
  static inline int steps = 0;
  static inline std::vector<std::string> faults;
  static bool Check(FileStep, bool done) {
    ++steps;
    const std::string now = bwtest::ReadBytes(file);
    // A file is whole when it equals the old bytes or starts with the current signature. The first
    // half of the test matters for the refused and damaged files, which lack that signature and
    // may stay until replaced.
    if (now != old && now.rfind("Brambleworx ProfileDataFile V2.0", 0) != 0)
      faults.push_back("step " + std::to_string(steps) + (done ? " (after)" : " (before)") + ": " +
                       (now.empty() ? "no data file" : "a data file of " + std::to_string(now.size()) + " bytes"));
    return true;
  }
};

TEST(BookData, TheDataFileIsWholeAtEveryStepOfASave) {
  struct Case {
    const char* name;
    std::string old;  // empty: a sound file written by a save
    std::vector<std::wstring> files;
  };
  const Case cases[] = {
      {"a sound file", "", {L"data"}},
      {"a refused file", "Brambleworx ProfileDataFile V3.0" + std::string(70000, 'n'), {L"data", L"data.refused"}},
      {"a damaged file", "damaged", {L"data", L"data.refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookFolder b;
    CBook book;
    book.AddImage(b / L"a.jpg");
    // An empty old text means the case starts from a file that a save has just written; otherwise
    // the given bytes are planted as the data file.
    if (c.old.empty())
      ASSERT_EQ(SaveBookData(b.folder, &book), 1);
    else
      bwtest::WriteBytes(b.DataFile(), c.old);
    book.AddImage(b / L"b.jpg");
    DataFileWatch::file = b.DataFile();
    // Read back from disk rather than taken from the case, since the sound file's bytes are known
    // only after the save above.
    DataFileWatch::old = bwtest::ReadBytes(b.DataFile());
    DataFileWatch::steps = 0;
    DataFileWatch::faults.clear();
    bwtest::MessageRecorder messages;
    // The hook is installed only around the save under test, so the preparing save is not counted.
    SetFileStepHookForTesting(DataFileWatch::Check);
    const int result = SaveBookData(b.folder, &book);
    SetFileStepHookForTesting(nullptr);
    EXPECT_EQ(result, 1);
    // Without this check a hook that was never called would report no faults and the test would
    // pass for nothing.
    EXPECT_GT(DataFileWatch::steps, 0);
    for (const std::string& fault : DataFileWatch::faults) ADD_FAILURE() << fault;
    EXPECT_EQ(bwtest::FilesIn(b.folder), c.files);
    if (!c.old.empty()) {
      EXPECT_TRUE(bwtest::ReadBytes(b / L"data.refused") == c.old);
    }
    // Replacing a sound file is silent; setting a refused or damaged one aside gives one message.
    EXPECT_EQ(messages.messages().size(), c.old.empty() ? 0u : 1u);
  }
}

// Inside one step too: another program looking at the folder while saves
// replace the data file never finds it missing.
TEST(BookData, TheDataFileNeverGoesMissingWhileItIsReplaced) {
  BookFolder b;
  CBook book;
  for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg"}) book.AddImage(b / name);
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  const std::wstring file = b.DataFile();
  // The watcher thread and the saving thread share these, so they are atomic; stop is the
  // watcher's only way out of its loop.
  std::atomic<bool> stop{false};
  std::atomic<int> looks{0}, missing{0};
  std::thread watcher([&] {
    while (!stop) {
      if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) ++missing;
      ++looks;
    }
  });
  const ULONGLONG start = GetTickCount64();
  int saves = 0;
  // Ends at the first miss, after 50 saves or after about 2 seconds, whichever comes first, so a
  // slow disk cannot hold up the run.
  while (missing == 0 && saves < 50 && GetTickCount64() - start < 2000) {
    ASSERT_EQ(SaveBookData(b.folder, &book), 1);
    ++saves;
  }
  stop = true;
  watcher.join();
  EXPECT_EQ(missing, 0) << "the data file was missing " << missing << " times of " << looks << " looks, in " << saves
                        << " saves";
  // With fewer looks than saves the watcher would have slept through replacements, and finding
  // nothing missing would prove little.
  EXPECT_GT(looks, saves);
  EXPECT_EQ(bwtest::FilesIn(b.folder), std::vector<std::wstring>{L"data"});
}

TEST(BookData, AFileUnreadableAtLoadIsNeverWrittenOver) {
  BookFolder b;
  {
    CBook book;
    book.AddImage(b / L"a.jpg");
    ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  }
  const std::string whole = bwtest::ReadBytes(b.DataFile());
  // A share mode of 0 keeps everyone else from opening the file until the handle is closed, which
  // is how the load comes to find it unreadable.
  HANDLE held = CreateFileW(b.DataFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CBook book;
  BookLoadStatus status;
  EXPECT_EQ(LoadBookData(&book, b.folder, nullptr, FALSE, &status), 0);
  // Not kRefused: the contents were never seen, so the file may well be a sound book, and the
  // empty book in memory must not replace it.
  EXPECT_EQ(status, BookLoadStatus::kUnreadable);
  bwtest::MessageRecorder messages;
  // Still held: neither moved nor replaced.
  EXPECT_EQ(SaveBookData(b.folder, &book), 0);
  EXPECT_FALSE(KeepBookDataAside(b.folder));
  CloseHandle(held);
  EXPECT_TRUE(bwtest::ReadBytes(b.DataFile()) == whole);
  // Readable again and a sound book: kept whole before the empty book is saved.
  ASSERT_TRUE(KeepBookDataAside(b.folder));
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  EXPECT_TRUE(bwtest::ReadBytes(b / L"data.refused") == whole);
  // Kept aside already: the save that then finds the file refused keeps no
  // second copy and tells nothing more.
  bwtest::WriteBytes(b.DataFile(), "damaged");
  // Counted here so that the last check can show a single further message for the two calls below.
  const size_t told = messages.messages().size();
  ASSERT_TRUE(KeepBookDataAside(b.folder));
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  EXPECT_EQ(bwtest::FilesIn(b.folder), (std::vector<std::wstring>{L"data", L"data.refused", L"data_0.refused"}));
  EXPECT_TRUE(bwtest::ReadBytes(b / L"data_0.refused") == "damaged");
  EXPECT_EQ(messages.messages().size(), told + 1);
}

TEST(BookData, MissingAndShortFiles) {
  BookFolder b;
  CBook book;
  BookLoadStatus status;
  EXPECT_EQ(LoadBookData(&book, b.folder, nullptr, FALSE, &status), 0);
  EXPECT_EQ(status, BookLoadStatus::kMissing);
  // A folder that does not exist gives the same status as a folder without a data file.
  EXPECT_EQ(LoadBookData(&book, b / L"nothing", nullptr, FALSE, &status), 0);
  EXPECT_EQ(status, BookLoadStatus::kMissing);
  // The signature is right but the profile after it is lacking, so the file counts as refused
  // rather than missing.
  bwtest::WriteBytes(b.DataFile(), "Brambleworx ProfileDataFile V2.0");
  EXPECT_EQ(LoadBookData(&book, b.folder, nullptr, FALSE, &status), 0);
  EXPECT_EQ(status, BookLoadStatus::kRefused);
}

TEST(BookData, TruncatedSampleFilesNeverCrashTheLoad) {
  BookFolder b;
  std::string full;
  {
    CBook book;
    UseLayout(book, 2);
    for (int i = 0; i < 3; ++i) book.AddImage(b / (L"p" + std::to_wstring(i) + L".jpg"));
    book.AddSpca(0, 30050, 0);
    book.AddSpreadSplink({1, 2, 3, 4}, 0, 1);
    ASSERT_EQ(SaveBookData(b.folder, &book), 1);
    full = bwtest::ReadBytes(b.DataFile());
  }
  // Tries each length from 8 bytes short of the end of the profile up to the whole file, so cuts
  // fall inside the profile, the photo entries, the counts and the object records.
  for (size_t cut = 65560; cut <= full.size(); ++cut) {
    bwtest::WriteBytes(b.DataFile(), full.substr(0, cut));
    CBook book;
    int result = LoadBookData(&book, b.folder, nullptr, FALSE);
    EXPECT_EQ(result, cut >= 65568 ? 1 : 0);
    // Only whole photo entries count: a cut at 66600 leaves 1032 bytes after the profile, which is
    // 2 photos. The limit of 3 is needed because the bytes after the third entry belong to the
    // object blocks.
    EXPECT_EQ(book.GetImageCount(), cut >= 65568 ? std::min<int>(3, int((cut - 65568) / 516)) : 0);
  }
}

TEST(BookData, APhotoEntryNamingTheBooksOwnFilesIsNotAdded) {
  // Deleting such a photo would take the book's data or cover with it.
  BookFolder b;
  {
    CBook book;
    for (const wchar_t* name : {L"data", L"a.jpg", L"FrontCover.jpg", L"layout.2", L"data_0.refused", L"b.jpg"})
      book.AddImage(b / name);
    ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  }
  CBook book;
  book.m_strBookDir = b.folder;
  book.m_bOwnFolder = 1;
  ASSERT_EQ(LoadBookData(&book, b.folder, nullptr, FALSE), 1);
  // Of the six names saved, the data file, a cover, a layout file and a refused copy are dropped;
  // the two ordinary photos move up and keep their order.
  ASSERT_EQ(book.GetImageCount(), 2);
  EXPECT_EQ(book.GetImageFrame(0)->m_strPhotoPath, b / L"a.jpg");
  EXPECT_EQ(book.GetImageFrame(1)->m_strPhotoPath, b / L"b.jpg");
}

TEST(BookData, ViewerModeAndEditionLabels) {
  BookFolder b;
  {
    CBook book;
    book.AddImage(b / L"a.jpg");
    ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  }
  CBook book;
  book.m_nEdition = 7;
  HWND list = CreateWindowW(L"LISTBOX", L"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(LoadBookData(&book, b.DataFile(), list, TRUE), 1);
  // The load adds the book's one photo to the list box it was given.
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
  DestroyWindow(list);
  EXPECT_EQ(book.m_nViewMode, 101);
  // The load was given the path of the data file itself, yet the book directory is the folder that
  // holds it.
  EXPECT_EQ(book.m_strBookDir, b.folder);
  EXPECT_EQ(book.m_profile.Text(4136, 20), u"作成者");
  EXPECT_EQ(book.m_profile.OldLayoutCode(), 255);
  EXPECT_EQ(book.m_profile.LayoutGroup(), 5);
  EXPECT_EQ(book.m_profile.LayoutSlot(), 16);
}

TEST(BookData, AttachedFilesOfRemovedSpreadsGoWithTheSave) {
  BookFolder b;
  CreateFolderPath(b / L"add");
  bwtest::WriteBytes(b / L"add\\gone.jpg", "x");
  bwtest::WriteBytes(b / L"add\\every.jpg", "x");
  CBook book;
  book.m_strBookDir = b.folder;
  book.AddImage(b / L"a.jpg");
  // One photo makes only spread 0, so an object on spread 1 belongs to a spread that is gone,
  // while -1 stands for every spread and must stay.
  for (auto [spread, name] : {std::pair{1, L"gone.jpg"}, std::pair{-1, L"every.jpg"}}) {
    auto add = std::make_unique<_SPADD>();
    add->spread = spread;
    std::wstring path = b / (std::wstring(L"add\\") + name);
    add->path.assign(path.begin(), path.end());
    book.m_arrAddFiles.push_back(std::move(add));
  }
  {
    // A failed save keeps them: the previous file still names them.
    bwtest::MessageRecorder messages;
    SetWriteFileFunctionForTesting(FailingWrite);
    EXPECT_EQ(SaveBookData(b.folder, &book), 0);
    SetWriteFileFunctionForTesting(nullptr);
    EXPECT_EQ(PathExists(b / L"add\\gone.jpg"), kPathFile);
  }
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  EXPECT_EQ(PathExists(b / L"add\\gone.jpg"), kPathMissing);
  EXPECT_EQ(PathExists(b / L"add\\every.jpg"), kPathFile);
  EXPECT_EQ(book.m_arrAddFiles.size(), 2u);  // still in memory
}

TEST(BookData, ManagerDefaultsComeFromTheStoredBlock) {
  BookFolder b;
  // Sends the settings to a file in the temporary folder, so the test neither reads nor changes
  // those of the machine.
  SetRegIniPath(b.dir / L"reg.ini");
  // A block of 4464 bytes, far shorter than the 65536-byte profile, under the older key. The save
  // must take its values over and write a full-sized block under pisettings2.
  std::vector<BYTE> old(4464, 0);
  old[4460] = 9;
  old[3864] = 0x44;
  WriteProfileBinaryEx(L"app", L"pisettings", old.data(), UINT(old.size()), true);
  CBook book;
  book.m_bUseRegIni = 1;
  ASSERT_EQ(SaveBookData(b.folder, &book, TRUE), 1);
  EXPECT_EQ(book.m_profile.U8(4460), 9);
  EXPECT_EQ(book.m_profile.U8(3864), 0x44);
  EXPECT_EQ(book.m_profile.I32(4404), 0);  // copied as stored
  BYTE* block = nullptr;
  UINT size = 0;
  ASSERT_TRUE(GetProfileBinaryEx(L"app", L"pisettings2", block, size, true));
  EXPECT_EQ(size, 65536u);
  // GetProfileBinaryEx hands the buffer over to the caller, who frees it with delete[].
  delete[] block;
  SetRegIniPath(L"");
}

TEST(BookData, FolderSynchronisation) {
  BookFolder b;
  // Rooted at the temporary folder, so the trash lies beside the book folder and its contents are
  // not themselves synchronised.
  CRecycleFolder trash(b.dir.path());
  CreateFolderPath(b / L"cache");
  // One file for each outcome: unlisted pictures and the movie are offered to the book, notes.txt
  // goes to the trash, a cached picture without its photo is deleted, and the book's own files and
  // listed photos stay.
  for (const wchar_t* name : {L"notes.txt", L"NEW.JPG", L"kept.jpg", L"Stored.jpg", L"layout.2", L"bgm", L"data",
                              L"pubimg", L"p1.rtf", L"clip.wmv", L"cache\\orphan.jpg", L"cache\\kept.jpg"})
    bwtest::WriteBytes(b / name, "x");
  CBook book;
  book.m_strBookDir = b.folder;
  book.m_pRecycleFolder = &trash;
  book.AddImage(b / L"kept.jpg");
  book.AddImage(b / L"stored.JPG");  // the same file as "Stored.jpg"
  HWND view = CreateWindowW(L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  BookFileList posted;
  ASSERT_TRUE(SyncBookFolder(view, b.folder, book, kImageExtensions, &posted));
  // The order in which a folder lists its files is not fixed, so both lists are sorted. Capitals
  // sort before small letters, which puts NEW.JPG ahead of clip.wmv.
  std::sort(posted.begin(), posted.end());
  EXPECT_EQ(posted, (BookFileList{b / L"NEW.JPG", b / L"clip.wmv"}));
  EXPECT_EQ(bwtest::FilesIn(trash.GetPath()), std::vector<std::wstring>{L"notes.txt"});
  // The orphan is gone from the cache and did not turn up in the trash above, so cache files are
  // deleted outright.
  EXPECT_EQ(bwtest::FilesIn(b / L"cache"), std::vector<std::wstring>{L"kept.jpg"});
  for (const wchar_t* name : {L"layout.2", L"bgm", L"data", L"pubimg", L"p1.rtf"})
    EXPECT_EQ(PathExists(b / name), kPathFile);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, view, WM_BOOK_ADD_FILES, WM_BOOK_ADD_FILES, PM_REMOVE));
  // The message carries a list on the heap that belongs to whoever receives it; a window that
  // handles WM_BOOK_ADD_FILES has to delete it likewise.
  std::unique_ptr<BookFileList> list(reinterpret_cast<BookFileList*>(msg.lParam));
  std::sort(list->begin(), list->end());
  EXPECT_EQ(*list, posted);
  DestroyWindow(view);
}

// Without the picture extensions no file can be told unusable: none goes.
TEST(BookData, FolderSynchronisationWithoutImageExtensionsRemovesNothing) {
  BookFolder b;
  CreateFolderPath(b / L"cache");
  // A text file, a name without an extension and a cached picture without its photo.
  const wchar_t* const names[] = {L"notes.txt", L"IMG_0003", L"cache\\orphan.jpg"};
  for (const wchar_t* name : names) bwtest::WriteBytes(b / name, "x");
  CBook book;
  book.m_strBookDir = b.folder;
  ASSERT_TRUE(SyncBookFolder(nullptr, b.folder, book, {}));
  for (const wchar_t* name : names) EXPECT_EQ(PathExists(b / name), kPathFile) << name;
}

TEST(BookData, AttachingFiles) {
  BookFolder b;
  bwtest::WriteBytes(b.dir / L"photo.jpg", "jpeg");
  bwtest::WriteBytes(b.dir / L"notes.txt", "text");
  CBook book;
  book.m_strBookDir = b.folder;
  RECT rect = {0, 0, 512, 384};
  EXPECT_FALSE(book.AddSpadd(0, b.dir / L"notes.txt", &rect, kImageExtensions));
  EXPECT_FALSE(book.AddSpadd(0, b.dir / L"notes.rtf", &rect, kImageExtensions));  // no measure, no file
  ASSERT_TRUE(book.AddSpadd(0, b.dir / L"photo.jpg", &rect, kImageExtensions));
  // The same source attached twice gets a second copy, photo_0.jpg, so each record has a file of
  // its own that DeleteSpadd can remove.
  ASSERT_TRUE(book.AddSpadd(2, b.dir / L"photo.jpg", &rect, kImageExtensions));
  ASSERT_EQ(book.m_arrAddFiles.size(), 2u);
  EXPECT_EQ(std::wstring(book.m_arrAddFiles[1]->path.begin(), book.m_arrAddFiles[1]->path.end()),
            b / L"add\\photo_0.jpg");
  // Pixels become spread units of 10000 a side: on a spread of 1024 x 768, 512 across and 384 down
  // are both 5000.
  EXPECT_EQ(book.m_arrAddFiles[0]->rect, (SpreadRect{0, 0, 5000, 5000}));
  // Spread 0 has no negative of its own, so its every-spread form is -10000000.
  EXPECT_EQ(book.ToggleSpaddOnAllSpreads(0), -10000000);
  book.DeleteSpadd(1);
  EXPECT_EQ(PathExists(b / L"add\\photo_0.jpg"), kPathMissing);
  EXPECT_EQ(book.m_arrAddFiles.size(), 1u);
}

// Saving and synchronising a book of 500 photos each report their progress
// step by step to its end, and close it.
TEST(BookData, SaveAndFolderSyncOfALargeBookShowProgress) {
  BookFolder b;
  CBook book;
  book.m_strBookDir = b.folder;
  UseLayout(book, 6);
  for (int i = 0; i < 500; ++i) {
    std::wstring photo = b / (L"p" + std::to_wstring(i) + L".jpg");
    bwtest::WriteBytes(photo, "x");
    book.AddImage(photo);
  }
  {
    // Each operation gets a recorder in a scope of its own, so that exactly one progress run is
    // seen for each.
    bwtest::ProgressRecorder progress;
    ASSERT_EQ(SaveBookData(b.folder, &book), 1);
    ASSERT_EQ(progress.runs().size(), 1u);
    const auto& run = progress.runs()[0];
    EXPECT_EQ(run.total, 500);
    // The steps may be fewer than the photos, but there must be enough of them for the bar to move
    // visibly, and the last must reach the total.
    ASSERT_GE(run.steps.size(), 50u);
    EXPECT_EQ(run.steps.back(), run.total);
    EXPECT_TRUE(run.closed);
  }
  HWND view = CreateWindowW(L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  {
    bwtest::ProgressRecorder progress;
    BookFileList posted;
    ASSERT_TRUE(SyncBookFolder(view, b.folder, book, kImageExtensions, &posted));
    // All 500 files are already photos of the book, so there is nothing to offer it.
    EXPECT_TRUE(posted.empty());
    ASSERT_EQ(progress.runs().size(), 1u);
    const auto& run = progress.runs()[0];
    EXPECT_EQ(run.owner, view);
    ASSERT_FALSE(run.steps.empty());
    EXPECT_EQ(run.steps.back(), run.total);
    EXPECT_TRUE(run.closed);
  }
  DestroyWindow(view);
}

// Without what a program hands it the model opens no window: a save of many
// photos whose write fails shows neither its progress nor its message, and
// still fails; a question is answered with Cancel.
TEST(BookData, WithoutPromptsTheModelOpensNoWindow) {
  BookFolder b;
  CBook book;
  book.m_strBookDir = b.folder;
  UseLayout(book, 6);
  for (int i = 0; i < 300; ++i) book.AddImage(b / (L"p" + std::to_wstring(i) + L".jpg"));
  g_windowsCreated = 0;
  // The hook covers this thread only and is in place before the prompts are taken away, so a
  // window opened by either call below is counted.
  HHOOK hook = SetWindowsHookExW(WH_CBT, CountCreatedWindows, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  SetBookPrompts({});
  bwtest::MessageRecorder messages;
  SetWriteFileFunctionForTesting(FailingWrite);
  const int saved = SaveBookData(b.folder, &book);
  SetWriteFileFunctionForTesting(nullptr);
  const bool asked = AskDiscSize(nullptr, b.folder);
  // Prompts and hook are put back before the checks, so a failing check cannot leave later tests
  // without them.
  bwtest::UseTestPrompts();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(saved, 0);
  EXPECT_FALSE(asked);
  EXPECT_EQ(g_windowsCreated, 0);
  EXPECT_TRUE(messages.messages().empty());
}

// The model dispatches no message itself: a window waiting to paint is
// painted while a book loads only through the program's prompt, asked once a
// photo (at most every few milliseconds) and once more at once at the end.
TEST(BookData, LoadingLetsWindowsPaintOnlyThroughThePrompts) {
  BookFolder b;
  {
    CBook book;
    book.m_strBookDir = b.folder;
    UseLayout(book, 4);
    for (const wchar_t* name : {L"p1.jpg", L"p2.jpg", L"p3.jpg"}) book.AddImage(b / name);
    ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  }
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = CountPaints;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"BookDataPaintCount";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 64,
                                64, nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  auto loadWith = [&](BookPrompts prompts) {
    g_paints = 0;
    // Leaves one paint waiting when the load begins; whether it is carried out depends on the
    // prompts alone.
    InvalidateRect(window, nullptr, FALSE);
    SetBookPrompts(std::move(prompts));
    CBook loaded;
    const int result = LoadBookData(&loaded, b.folder, nullptr, FALSE);
    bwtest::UseTestPrompts();
    return result;
  };
  EXPECT_EQ(loadWith({}), 1);
  // The load succeeds, but with no paint prompt the waiting paint is still waiting.
  EXPECT_EQ(g_paints, 0);

  std::vector<DWORD> asked;
  BookPrompts painting;
  painting.paint = [&asked](DWORD everyMs) {
    // Notes the interval asked for before painting, so the calls can be checked one by one.
    asked.push_back(everyMs);
    FlushPaintMessagesEvery(everyMs);
  };
  EXPECT_EQ(loadWith(painting), 1);
  // Four calls but a single paint: the window was invalidated once, and the first paint settled
  // that.
  EXPECT_EQ(g_paints, 1);
  // Three photos and the closing call, whose interval of 0 means at once.
  ASSERT_EQ(asked.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_GT(asked[i], 0u);
  EXPECT_EQ(asked.back(), 0u);
  DestroyWindow(window);
  UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

// Loading makes the cache files of the first photo that gives a thumbnail,
// and of no other.
TEST(BookData, LoadingMakesTheFirstThumbnail) {
  BookFolder b;
  CBook book;
  book.m_strBookDir = b.folder;
  book.m_bOwnFolder = 1;
  UseLayout(book, 2);
  // Both are real JPEGs, so either could give a thumbnail and the second stays out only because
  // the first succeeded.
  for (const wchar_t* name : {L"b.jpg", L"c.jpg"}) {
    CImg photo;
    ASSERT_TRUE(photo.Create(320, 240, 24));
    ASSERT_TRUE(photo.SaveAsJpeg(b / name));
    book.AddImage(b / name);
  }
  ASSERT_EQ(SaveBookData(b.folder, &book), 1);
  // Clears whatever was cached so far, so that the files found below were made by the load.
  DeleteFolder(b / L"cache");
  CBook loaded;
  ASSERT_EQ(LoadBookData(&loaded, b.folder, nullptr, FALSE), 1);
  std::vector<std::wstring> cached = bwtest::FilesIn(b / L"cache");
  EXPECT_TRUE(std::find(cached.begin(), cached.end(), L"b.jpg") != cached.end()) << cached.size();
  // Compares only the first letter, so that a cache file of c.jpg is caught whatever follows in
  // its name.
  for (const std::wstring& name : cached) EXPECT_NE(name.substr(0, 1), L"c") << name;
}
