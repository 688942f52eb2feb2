// Nothing is lost when the editor dies in the middle of its work on a book:
// a save of an older data-file version (400 photos; the save writes version
// 2.0), the tidying of the book folder after loading, a photo import, a
// cover, music or layout replacement, a book-file export over an older one,
// a caption's editing cancelled and a file added to a spread. Each is ended at moments spread over it, by TerminateProcess after a
// delay and by death at a write, copy, rename or delete, and failed
// in-process at such steps. After every end each part of the book (photos
// with their captions, title, profile, layout, covers, music; the exported
// file) is as it was before or as the operation makes it (a told failure
// too, though it may leave the operation undone), every file the
// sync moves is in the folder or in the trash, the next start opens the book
// whole and leaves no temporary file in its folder or beside the exported
// file, and a failure the operation did not get past is told to the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "bookmodel/recycle_folder.h"
#include "bookmodel/tests/book_signature.h"
#include "editor/dialogs/book_shape_dialogs.h"
#include "editor/shell/child_view.h"
#include "editor/shell/main_frame.h"
#include "editor/tests/book_fixture.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/testing/crash_harness.h"
#include "foundation/testing/test_support.h"
#include "framework/testing/gui_support.h"
#include "resources/book_shape_ids.h"

namespace {

constexpr int kPhotos = 400;
constexpr wchar_t kChildFilter[] = L"EditorCrashChild.DISABLED_Run";
const std::vector<std::wstring> kImageExtensions = {L".JPG", L".JPEG", L".PNG", L".BMP", L".GIF"};
const char kOldMagic[] = "Brambleworx ProfileDataFile V1.5";
const char kNewMagic[] = "Brambleworx ProfileDataFile V2.0";

std::wstring Root(const std::wstring& dir) { return dir + L"\\root"; }
std::wstring Folder(const std::wstring& dir) { return Root(dir) + L"\\00000000\\00000000"; }
std::wstring Recycle(const std::wstring& dir) { return Root(dir) + L"\\recycle"; }
std::wstring Photo(int i) { return L"p" + std::to_wstring(1000 + i).substr(1) + L".jpg"; }

std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string NameField(const std::wstring& name) {
  std::string field(512, '\0');
  for (size_t i = 0; i < name.size(); ++i) field[2 * i] = char(name[i]);
  return field;
}

// A version 1.5 data file naming the photos, and the photos: the first a
// real JPEG (the load makes its thumbnail), the others bytes of their own.
void MakeOldBook(const std::wstring& dir) {
  const std::wstring folder = Folder(dir);
  CreateFolderPath(folder);
  std::string profile(4464, '\0');
  profile[1402] = 0x00, profile[1403] = 0x02;
  profile[1404] = 0x00, profile[1405] = 0x03;
  profile.replace(1408, 4, Le32(kPhotos));
  std::string file = kOldMagic + profile;
  for (int i = 0; i < kPhotos; ++i) file += NameField(Photo(i)) + Le32(0);
  file += Le32(0) + Le32(0) + Le32(0) + Le32(0);
  ASSERT_TRUE(bwtest::WriteBytes(folder + L"\\data", file));
  CImg first;
  ASSERT_TRUE(first.Create(64, 48, 24));
  ASSERT_TRUE(first.SaveAsJpeg(folder + L"\\" + Photo(0)));
  for (int i = 1; i < kPhotos; ++i)
    bwtest::WriteBytes(folder + L"\\" + Photo(i), std::string(8192, char(i)) + "photo " + std::to_string(i));
}

// Files the sync moves into the trash, photos it leaves for the user to
// add, and thumbnails of photos the book no longer has.
std::vector<std::string> StrayContents() {
  std::vector<std::string> out;
  for (int i = 0; i < 30; ++i) out.push_back("stray note " + std::to_string(i));
  return out;
}
void AddStrays(const std::wstring& dir) {
  const std::wstring folder = Folder(dir);
  const auto strays = StrayContents();
  for (size_t i = 0; i < strays.size(); ++i)
    bwtest::WriteBytes(folder + L"\\note" + std::to_wstring(i) + L".txt", strays[i]);
  for (int i = 0; i < 20; ++i) bwtest::WriteBytes(folder + L"\\extra" + std::to_wstring(i) + L".jpg", "extra photo");
  CreateFolderPath(folder + L"\\cache");
  for (int i = 0; i < 40; ++i) bwtest::WriteBytes(folder + L"\\cache\\gone" + std::to_wstring(i) + L".jpg", "thumb");
}

void LoadInto(CBook& book, const std::wstring& folder) {
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  ASSERT_EQ(LoadBookData(&book, folder, nullptr, FALSE), 1);
}

// A book of the current version: photos that decode, captions in rich text,
// a title, a cover picture, music and its own layout; beside it what the
// operations bring in and an export made earlier.
constexpr int kNewPhotos = 12;
std::wstring Outside(const std::wstring& dir) { return dir + L"\\outside"; }
std::wstring Export(const std::wstring& dir) { return dir + L"\\export.q7folio"; }
const char kOldExport[] = "the export made last week";

std::vector<CFramePos> Layout(int inset) {
  return {{0, 1, {inset, inset, 4500, 5500}, {inset, 6000, 4500, 7500}},
          {0, 1, {5500, 500, 9500 - inset, 5500}, {5500, 6000, 9500, 7500}}};
}

void MakeBook(const std::wstring& dir) {
  const std::wstring folder = Folder(dir);
  CreateFolderPath(folder);
  CreateFolderPath(Outside(dir));
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetTitle(u"Summer by the sea");
  book.m_profile.SetLayoutChoice(1, 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  for (int i = 0; i < kNewPhotos; ++i) {
    const std::wstring path = folder + L"\\q" + std::to_wstring(100 + i) + L".jpg";
    ASSERT_TRUE(booktest::SaveJpeg(path, 160, 120, RGB(20 * i, 90, 200 - 10 * i)));
    ASSERT_TRUE(book.AddImage(path));
    ASSERT_TRUE(booktest::SaveJpeg(Outside(dir) + L"\\n" + std::to_wstring(100 + i) + L".jpg", 160, 120,
                                   RGB(200 - 10 * i, 30, 15 * i)));
  }
  for (int i = 0; i < 3; ++i) {
    std::wstring caption;
    ASSERT_TRUE(book.GetImageInfo(i, nullptr, &caption, nullptr));
    bwtest::WriteBytes(caption, "{\\rtf1 the caption of {\\b photo " + std::to_string(i) + "}}");
  }
  ASSERT_TRUE(book.SetFrontCoverImage(folder + L"\\q100.jpg"));
  bwtest::WriteBytes(folder + L"\\bgm", "RIFF the music chosen first");
  ASSERT_TRUE(book.SaveLayout(Layout(500)));
  book.m_profile.SetUsesUserLayout(true);
  book.ApplyLayoutToBook();
  ASSERT_EQ(SaveBookData(folder, &book), 1);
  ASSERT_TRUE(booktest::SaveJpeg(dir + L"\\cover.jpg", 200, 300, RGB(250, 200, 10)));
  bwtest::WriteBytes(dir + L"\\music.wav", booktest::SilentWav(4.5));
  bwtest::WriteBytes(Export(dir), kOldExport);
}

// The settings the editor keeps (and the next start reads) in this test's prefix.
void UseEditorSettings() { SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere()); }

// Runs `work` in the editor on the book, from its start; the editor ends
// after it. Returns what `work` returns.
int InEditor(const std::wstring& dir, const std::function<int(CChildView& view)>& work) {
  UseEditorSettings();
  WriteProfileIntEx(L"app", L"import", 0, false);
  booktest::TestApp app(std::vector<std::wstring>{bwtest::BinFile(L"Pagewright.bin"), Folder(dir)});
  if (!app.Start()) {
    ADD_FAILURE() << "the editor did not start";
    return 0;
  }
  auto* frame = static_cast<CMainFrame*>(app.MainWindow());
  CChildView& view = frame->m_wndView;
  if (!bwtest::PumpUntil([&] { return view.HelpWnd().hwnd() != nullptr; }, 60000)) {
    ADD_FAILURE() << "the editor did not show its book";
    app.End();
    return 0;
  }
  // No input for a while would start the thumbnail workers, whose cache
  // writes are not the operation's.
  TheApp()->m_dwLastInputTick = GetTickCount();
  const int result = work(view);
  app.End();
  return result;
}

// The photo import runs in the editor, as a drop on its view does.
int ImportIntoEditor(const std::wstring& dir, const std::function<void()>& started) {
  return InEditor(dir, [&](CChildView& view) {
    FileList files;
    for (int i = 0; i < kNewPhotos; ++i) files.push_back(Outside(dir) + L"\\n" + std::to_wstring(100 + i) + L".jpg");
    started();
    view.ImportFiles(files, -1);
    return 1;
  });
}

// What the user typed into the first frame's caption before Cancel, shown
// live in the book.
const char kEditedCaption[] = "{\\rtf1 typed and then cancelled}";

// The first frame's caption edited in place and the editing cancelled: the
// caption as it was comes back.
int CancelCaptionEdit(const std::wstring& dir, const std::function<void()>& started) {
  return InEditor(dir, [&](CChildView&) {
    CBookWnd* book = TheBookWnd();
    if (!book) return 0;
    bool edited = false;
    book->m_dialogs.editRichText = [&](HWND, const std::wstring& path, bool) -> INT_PTR {
      edited = bwtest::WriteBytes(path, kEditedCaption);
      return IDCANCEL;
    };
    started();
    book->EditFrameText(0);
    return edited ? 1 : 0;
  });
}

// The book's parts (bwtest::BookParts) and the exported file's after them.
using Parts = std::vector<std::string>;
constexpr size_t kExportPart = bwtest::kBookPartCount;

// The music dialog as the user goes through it: Select, the file, OK.
int ReplaceMusicInDialog(const std::wstring& dir, const std::function<void()>& started) {
  return InEditor(dir, [&](CChildView& view) {
    CBookWnd* book = TheBookWnd();
    if (!book) return 0;
    SetBookShapePickers({[&](HWND, bool, const std::wstring&, const wchar_t*, std::wstring& path) {
                           path = dir + L"\\music.wav";
                           return true;
                         },
                         nullptr, nullptr});
    bool selected = false;
    bwtest::CommandToDialog select(IDC_BGM_SELECT, IDOK, [&](HWND dialog) {
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BGM_SELECT, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_BGM_SELECT)));
      selected = true;
    });
    started();
    const bool ok = RunMusicSettings(view.hwnd(), *book);
    SetBookShapePickers({});
    return ok && selected ? 1 : 0;
  });
}

struct Operation {
  const wchar_t* name;
  std::function<void(const std::wstring& dir)> setUp;
  // Runs the operation; `started` marks its start. Returns what the user is
  // told: 1 done, 0 failed (a message box may tell more).
  std::function<int(const std::wstring& dir, const std::function<void()>& started)> run;
  // What a run to the end changes: how the book after it falls short of
  // that, empty when the change is there.
  std::function<std::string(const std::wstring& dir, const Parts& before, const Parts& after)> made;
  // The fewest writes, copies, renames and deletes a run to the end passes
  // on the row's fixture, each file's and folder's: a step that leaves the
  // seams falls below it.
  int steps = 0;
  // Moments: kills after a delay, deaths at a step, in-process failures.
  int kills = 3, deaths = 4, failures = 4;
  // A failure told may leave a part of the photos in (an import without
  // those that could not come in); each is still whole with its caption.
  bool partWhenTold = false;
};

std::vector<std::string> ContentsIn(const std::wstring& folder);

// The operation changes the part `part` of the book.
std::function<std::string(const std::wstring&, const Parts&, const Parts&)> Changes(size_t part) {
  return [part](const std::wstring&, const Parts& before, const Parts& after) -> std::string {
    return after[part] != before[part] ? "" : "unchanged: " + after[part].substr(0, 160);
  };
}

// Loads the book, then runs `change` on it from its start.
std::function<int(const std::wstring&, const std::function<void()>&)> OnBook(
    std::function<bool(const std::wstring& dir, CBook& book)> change) {
  return [change](const std::wstring& dir, const std::function<void()>& started) {
    CBook book;
    LoadInto(book, Folder(dir));
    started();
    return change(dir, book) ? 1 : 0;
  };
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {L"save of an old book", [](const std::wstring& dir) { MakeOldBook(dir); },
       OnBook([](const std::wstring& dir, CBook& book) { return SaveBookData(Folder(dir), &book) == 1; }),
       [](const std::wstring& dir, const Parts&, const Parts&) -> std::string {
         return bwtest::ReadBytes(Folder(dir) + L"\\data").compare(0, 32, kNewMagic) == 0 ? "" : "the data file is old";
       },
       2, 6, 3, 3},  // the data file written beside, then renamed over
      {L"folder sync",
       [](const std::wstring& dir) {
         MakeOldBook(dir);
         CBook book;
         LoadInto(book, Folder(dir));
         ASSERT_EQ(SaveBookData(Folder(dir), &book), 1);
         AddStrays(dir);
       },
       OnBook([](const std::wstring& dir, CBook& book) {
         CRecycleFolder recycle(Root(dir));
         book.m_pRecycleFolder = &recycle;
         SyncBookFolder(nullptr, Folder(dir), book, kImageExtensions);
         book.m_pRecycleFolder = nullptr;
         return true;
       }),
       [](const std::wstring& dir, const Parts&, const Parts&) -> std::string {
         return PathExists(Folder(dir) + L"\\note0.txt") == kPathMissing && !ContentsIn(Recycle(dir)).empty()
                    ? ""
                    : "the strays stay in the book folder";
       },
       70, 6, 3, 3},  // 30 notes into the trash, 40 thumbnails of photos gone
      // Each photo copied in; the data file and the thumbnails saved.
      {L"photo import", MakeBook, ImportIntoEditor, Changes(bwtest::kPhotosPart), kNewPhotos + 6, 3, 4, 4, true},
      {L"cover replacement", MakeBook, OnBook([](const std::wstring& dir, CBook& book) {
         return book.SetFrontCoverImage(dir + L"\\cover.jpg") && SaveBookData(Folder(dir), &book) == 1;
       }),
       Changes(bwtest::kFrontCoverPart), 4},  // the cover and the data file, each written and renamed
      // The music kept for Cancel, copied in and renamed, the kept copy deleted;
      // the data file saved at the end.
      {L"music replacement", MakeBook, ReplaceMusicInDialog, Changes(bwtest::kMusicPart), 6},
      {L"layout replacement", MakeBook, OnBook([](const std::wstring& dir, CBook& book) {
         if (!book.SaveLayout(Layout(900))) return false;
         book.ApplyLayoutToBook();
         return SaveBookData(Folder(dir), &book) == 1;
       }),
       Changes(bwtest::kLayoutPart), 4},  // the layout and the data file, each written and renamed
      {L"book-file export", MakeBook, OnBook([](const std::wstring& dir, CBook& book) {
         UseEditorSettings();
         BookFileFailure failure;
         return ExportBookFile(book, Export(dir), failure) == 1;
       }),
       Changes(kExportPart), 83},  // the export's pieces and its rename
      {L"caption cancel", MakeBook, CancelCaptionEdit,
       [](const std::wstring&, const Parts& before, const Parts& after) -> std::string {
         return after[bwtest::kPhotosPart] == before[bwtest::kPhotosPart] ? "" : "the caption is not the one before";
       },
       4, 2, 3, 3},  // the caption and, at the end, the data file, each written and renamed
      {L"attached file", MakeBook, OnBook([](const std::wstring& dir, CBook& book) {
         const RECT place = {1000, 1000, 4000, 3000};
         return book.AddSpadd(0, Outside(dir) + L"\\n100.jpg", &place, kImageExtensions) &&
                SaveBookData(Folder(dir), &book) == 1;
       }),
       Changes(bwtest::kAddedPart), 3, 2, 3, 3},  // the file copied in, the data file written and renamed
  };
  return operations;
}

// The book's parts, and the exported file's.
Parts ReadParts(const std::wstring& dir) {
  Parts parts = bwtest::BookParts(Folder(dir), 4);
  const std::string exported = bwtest::ReadBytes(Export(dir));
  // A new export is whole when it is as long as one run to its end makes it
  // (its header differs from run to run).
  parts.push_back(exported == kOldExport ? "the old export" : "an export of " + std::to_string(exported.size()) + " bytes");
  return parts;
}

std::string Describe(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += "\n    " + p.substr(0, 160);
  return out;
}

std::vector<std::string> ContentsIn(const std::wstring& folder) {
  std::vector<std::wstring> files;
  ListFolder(folder, files, false, false);
  std::vector<std::string> out;
  for (const std::wstring& f : files) out.push_back(bwtest::ReadBytes(f));
  return out;
}

// The photos part's entries, each photo with its caption.
std::vector<std::string> PhotoEntries(const std::string& part) {
  std::vector<std::string> entries;
  const std::string separator = bwtest::kPhotoSeparator;
  for (size_t at = part.find(separator); at != std::string::npos;) {
    const size_t next = part.find(separator, at + separator.size());
    entries.push_back(part.substr(at + separator.size(), next == std::string::npos ? next : next - at - separator.size()));
    at = next;
  }
  return entries;
}

// Photos as before or after, each whole with its caption: all of them as
// one list before or after; with `part`, some of those after may be
// missing. A caption may hold the text typed before a cancel (in place while
// its editing lasted).
bool PhotosBeforeOrAfter(const std::string& found, const std::string& before, const std::string& after, bool part) {
  if (found == before || found == after) return true;
  std::set<std::string> known;
  for (const std::string& side : {before, after})
    for (const std::string& entry : PhotoEntries(side)) {
      known.insert(entry);
      const size_t caption = entry.find("+caption ");
      if (caption != std::string::npos)
        known.insert(entry.substr(0, caption) + "+caption " + bwtest::ContentHash(kEditedCaption));
    }
  const std::vector<std::string> entries = PhotoEntries(found);
  for (const std::string& entry : entries)
    if (!known.count(entry)) return false;
  const size_t olds = PhotoEntries(before).size(), news = PhotoEntries(after).size();
  return entries.size() == olds || entries.size() == news || (part && entries.size() >= std::min(olds, news));
}

// What is found after the operation ended at any moment; returns the parts
// found before the next start. `partTold`: a failure the user was told of
// that may leave a part of the photos in.
Parts CheckAfterEnd(const std::wstring& dir, const Parts& before, const Parts& after, const std::string& oldData,
                    const std::string& where, bool partTold) {
  SCOPED_TRACE(where);
  const std::wstring folder = Folder(dir);
  const std::string data = bwtest::ReadBytes(folder + L"\\data");
  EXPECT_TRUE(data == oldData || data.compare(0, 32, kNewMagic) == 0) << "the data file is neither the old one nor a new one";
  const Parts found = ReadParts(dir);
  EXPECT_EQ(found.size(), before.size()) << "the book does not open:" << Describe(found);
  EXPECT_EQ(found[0].find("missing "), std::string::npos) << found[0];
  // Every part, after a told failure too, is the one before or the one
  // after: never a torn caption, cover or setting.
  for (size_t i = 0; i < found.size() && i < before.size() && i < after.size(); ++i)
    EXPECT_TRUE(i == bwtest::kPhotosPart ? PhotosBeforeOrAfter(found[i], before[i], after[i], partTold)
                                          : found[i] == before[i] || found[i] == after[i])
        << "a part of the book is neither as before nor as after the operation: " << found[i].substr(0, 300)
        << "\n  before: " << before[i].substr(0, 300) << "\n  after: " << after[i].substr(0, 300);
  // Every file the sync moves is in the book folder or in the trash.
  std::vector<std::string> kept = ContentsIn(folder), trashed = ContentsIn(Recycle(dir));
  kept.insert(kept.end(), trashed.begin(), trashed.end());
  if (PathExists(folder + L"\\note0.txt") == kPathFile || !trashed.empty()) {
    for (const std::string& stray : StrayContents())
      if (std::find(kept.begin(), kept.end(), stray) == kept.end()) ADD_FAILURE() << "a file is gone: " << stray;
  }
  // The next start: it removes what a killed export left beside the
  // exported file; the book opens whole, and its folder sync takes what a
  // killed operation left beside the data file, and no photo.
  UseEditorSettings();
  RemoveExportLeftover(false);
  for (const std::wstring& name : bwtest::FilesIn(dir)) {
    std::wstring ext;
    GetPathExt(name, ext);
    EXPECT_FALSE(_wcsnicmp(name.c_str(), L"bw", 2) == 0 && _wcsicmp(ext.c_str(), L".tmp") == 0)
        << "a temporary file stays beside the exported file: " << std::string(name.begin(), name.end());
  }
  CBook book;
  LoadInto(book, folder);
  const int photos = book.GetImageCount();
  CRecycleFolder recycle(Root(dir));
  book.m_pRecycleFolder = &recycle;
  SyncBookFolder(nullptr, folder, book, kImageExtensions);
  book.m_pRecycleFolder = nullptr;
  std::set<std::wstring> files;
  for (const std::wstring& name : bwtest::FilesIn(folder)) {
    std::wstring ext;
    GetPathExt(name, ext);
    EXPECT_NE(ext, L".tmp") << "a temporary file stays in the book folder";
    files.insert(JoinPath(folder, name));
  }
  EXPECT_GE(book.GetImageCount(), photos) << "the next start's sync took photos away";
  for (int i = 0; i < book.GetImageCount(); ++i) {
    std::wstring path;
    book.GetImageInfo(i, &path, nullptr, nullptr);
    EXPECT_TRUE(files.count(path)) << "a photo of the book is gone: " << std::string(path.begin(), path.end());
  }
  return found;
}

TEST(EditorCrashChild, DISABLED_Run) {
  const std::wstring name = bwtest::CrashChildOperation(), dir = bwtest::CrashChildFolder();
  auto op = std::find_if(Operations().begin(), Operations().end(), [&](const Operation& o) { return name == o.name; });
  ASSERT_NE(op, Operations().end());
  bwtest::MessageRecorder messages;
  bwtest::CrashChildFinished(op->run(dir, [] { bwtest::CrashChildStarted(); }));
}

class EditorCrash : public ::testing::TestWithParam<int> {};

TEST_P(EditorCrash, NothingIsLostWhereverTheOperationEnds) {
  const Operation& op = Operations()[size_t(GetParam())];
  Parts before, after;
  std::string oldData;
  bwtest::CrashTableRow row{op.name, kChildFilter, op.kills, op.deaths, op.failures, op.steps, op.setUp};
  row.run = [&op](const std::wstring& dir) { return op.run(dir, [] { bwtest::FailingStep::CountFromHere(); }); };
  row.before = [&](const std::wstring& dir) {
    before = ReadParts(dir);
    oldData = bwtest::ReadBytes(Folder(dir) + L"\\data");
    ASSERT_EQ(before[0].rfind("unreadable", 0), std::string::npos) << before[0];
  };
  row.after = [&](const std::wstring& dir) {
    after = ReadParts(dir);
    return op.made(dir, before, after);
  };
  row.check = [&](const std::wstring& dir, const std::string& where, bool told) -> std::string {
    const Parts found = CheckAfterEnd(dir, before, after, oldData, where, told && op.partWhenTold);
    return found == after ? "" : "the book is not what the operation makes:" + Describe(found);
  };
  bwtest::RunCrashTableRow(row);
}

INSTANTIATE_TEST_SUITE_P(Operations, EditorCrash, ::testing::Range(0, int(Operations().size())),
                         [](const testing::TestParamInfo<int>& info) {
                           return bwtest::CrashRowTestName(Operations()[size_t(info.param)].name);
                         });

}  // namespace
