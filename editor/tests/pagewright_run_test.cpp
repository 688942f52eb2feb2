// Pagewright run as the user runs it, driven from outside by bwdriver under
// Xvfb: the frame's place and shape, the exit code and "rect", the single
// instance, the invalid-path message, viewer mode, the default book and the
// book data file written back as version 2.0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/portable/book_data_file.h"
#include "bookmodel/tests/portable/stored_fields.h"
#include "editor/tests/book_fixture.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/portable/startup_rules.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/testing/test_support.h"
#include "resources/editor_ids.h"

namespace {

using bwtest::DriverRun;
using bwtest::Quoted;
using bwtest::RunDriver;

// The editor's title where it was built: its neighbours (the manager's
// program) decide the edition, and with it the settings key.
std::wstring Title() {
  std::wstring program = bwtest::BinFile(L"Pagewright.bin"), folder;
  GetModuleFolder(folder);
  std::u16string title = DecideEdition(GatherEditionFacts(folder, program)).title;
  return std::wstring(title.begin(), title.end());
}

// A screenshot file for the driver, by its full path (the driver's encoder
// takes no relative one).
std::wstring Shot(const std::wstring& name) {
  std::wstring path = JoinPath(bwtest::ScreenshotDir(), name + (IsJapaneseSystem() ? L"_ja" : L"_en") + L".png");
  wchar_t full[MAX_PATH] = {};
  if (GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr)) path = full;
  return Quoted(path);
}

// The driver's "start" step with a program and its arguments.
std::wstring Start(const std::wstring& program, const std::wstring& args) {
  return L"start \"\\\"" + program + L"\\\" " + args + L"\"";
}
std::wstring StartEditor(const std::wstring& args) { return Start(bwtest::BinFile(L"Pagewright.bin"), args); }
std::wstring QuotedArg(const std::wstring& path) { return L"\\\"" + path + L"\\\""; }

struct Rect {
  int left, top, right, bottom;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The editor's "rect" in the registry profile of the plain editor.
class StoredRect {
 public:
  StoredRect() { SetProfileRegistryKey(L"Brambleworx", Title()); }
  void Write(const Rect& r) {
    WriteProfileIntEx(L"rect", L"left", r.left, false);
    WriteProfileIntEx(L"rect", L"top", r.top, false);
    WriteProfileIntEx(L"rect", L"right", r.right, false);
    WriteProfileIntEx(L"rect", L"bottom", r.bottom, false);
  }
  Rect Read() const {
    return {GetProfileIntEx(L"rect", L"left", -1, false), GetProfileIntEx(L"rect", L"top", -1, false),
            GetProfileIntEx(L"rect", L"right", -1, false), GetProfileIntEx(L"rect", L"bottom", -1, false)};
  }
};

// A book folder with a "data" written by the book model.
std::wstring MakeBookFolder(const bwtest::TempDir& dir, const std::wstring& name, const std::u16string& title) {
  std::wstring folder = dir / name;
  CreateFolderPath(folder);
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetTitle(title);
  book.ApplyLayoutToBook();
  EXPECT_EQ(SaveBookData(folder, &book), 1);
  return folder;
}

using fieldtest::LE32;
using fieldtest::Utf16Field;

// A version 1.1 book data file, field by field: magic, the 4464-byte older
// profile (title at 200, page 512 x 768 at 1402, one photo counted at 1408)
// and one photo entry (512-byte name, no extra data).
std::string OldVersionBookData() {
  std::string profile(4464, '\0');
  profile.replace(200, 400, Utf16Field(u"Old book", 200));
  profile[1402] = 0x00, profile[1403] = 0x02;
  profile[1404] = 0x00, profile[1405] = 0x03;
  profile.replace(1408, 4, LE32(1));
  return "Brambleworx ProfileDataFile V1.1" + profile + Utf16Field(u"a.jpg", 256) + LE32(0);
}

int ExitCodeOf(const DriverRun& run) {
  size_t at = run.output.rfind(L"\nexit ");
  return at == std::wstring::npos ? -1 : _wtoi(run.output.c_str() + at + 6);
}

Rect WindowRectOf(const DriverRun& run) {
  Rect r = {-1, -1, -1, -1};
  size_t at = run.output.find(L"rect ");
  if (at != std::wstring::npos)
    swscanf(run.output.c_str() + at, L"rect %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom);
  return r;
}

DWORD StyleOf(const DriverRun& run) {
  size_t at = run.output.find(L" style ");
  return at == std::wstring::npos ? 0 : DWORD(wcstoul(run.output.c_str() + at + 7, nullptr, 16));
}

bool Has(const DriverRun& run, const std::wstring& text) { return run.output.find(text) != std::wstring::npos; }

RECT WorkArea() {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

constexpr const wchar_t* kFrame = L"wait-window class:PagewrightFrame 15000";
constexpr const wchar_t* kEscape = L" post 256 27 0";  // WM_KEYDOWN VK_ESCAPE
constexpr const wchar_t* kClose = L" post 16 0 0";     // WM_CLOSE

class PagewrightRun : public ::testing::Test {
 protected:
  bwtest::TempDir dir;
  StoredRect stored;
};

TEST_F(PagewrightRun, WithoutAStoredRectTheFrameIsCentredFramelessAndShaped) {
  std::wstring book = MakeBookFolder(dir, L"00000001", u"Sample");
  stored.Write({0, 0, 0, 0});
  DriverRun run = RunDriver(StartEditor(QuotedArg(book)) + L" " + kFrame + L" sleep 500 window-info screenshot " +
                            Shot(L"pagewright_edit") + kEscape + L" expect-exit 0 10000");
  RECT want = EditFrameRect({0, 0, 0, 0}, WorkArea());
  EXPECT_TRUE(WindowRectOf(run) == (Rect{int(want.left), int(want.top), int(want.right), int(want.bottom)}))
      << run.output;
  EXPECT_TRUE(StyleOf(run) & WS_POPUP) << run.output;
  EXPECT_EQ(StyleOf(run) & WS_CAPTION, 0u) << run.output;
  EXPECT_TRUE(Has(run, L"region complex") || Has(run, L"region simple")) << run.output;
  // Esc closed it: the exit code is the packed position and "rect" holds the window.
  EXPECT_EQ(ExitCodeOf(run), PackWindowPosition(want.left, want.top)) << run.output;
  EXPECT_TRUE(stored.Read() == (Rect{int(want.left), int(want.top), int(want.right), int(want.bottom)}));
}

TEST_F(PagewrightRun, AStoredRectIsWhereTheFrameOpensAndClosingReturnsIt) {
  std::wstring book = MakeBookFolder(dir, L"00000002", u"Stored");
  stored.Write({100, 50, 1100, 818});
  DriverRun run = RunDriver(StartEditor(QuotedArg(book)) + L" " + kFrame + L" window-info" + kClose +
                            L" expect-exit 3276900 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(WindowRectOf(run) == (Rect{100, 50, 1100, 818})) << run.output;
  EXPECT_TRUE(stored.Read() == (Rect{100, 50, 1100, 818}));
}

TEST_F(PagewrightRun, ASecondEditStartEndsAtOnceAndBringsTheFirstForward) {
  std::wstring book = MakeBookFolder(dir, L"00000003", u"First");
  std::wstring other = MakeBookFolder(dir, L"00000004", u"Second");
  stored.Write({0, 0, 0, 0});
  std::wstring second = L"\"\\\"" + bwtest::BinFile(L"Pagewright.bin") + L"\\\" " + QuotedArg(other) + L"\"";
  DriverRun run = RunDriver(StartEditor(QuotedArg(book)) + L" " + kFrame + L" sleep 300 take-foreground foreground run " +
                            second + L" 20000 sleep 300 foreground" + kClose + L" expect-exit 0 10000");
  EXPECT_TRUE(Has(run, L"run exit 0 after")) << run.output;
  size_t first = run.output.find(L"foreground no"), last = run.output.rfind(L"foreground yes");
  EXPECT_NE(first, std::wstring::npos) << run.output;
  EXPECT_NE(last, std::wstring::npos) << run.output;
  // The second start ended while the first editor was still open (it closes
  // only after), so it did not wait for it: no time limit, which a busy
  // machine would break.
  EXPECT_LT(first, last) << run.output;
}

TEST_F(PagewrightRun, AnInvalidPathIsToldAndTheStoredRectStays) {
  stored.Write({10, 20, 1034, 788});
  std::wstring missing = dir / L"no such book";
  DriverRun run = RunDriver(StartEditor(QuotedArg(missing)) + L" wait-window class:#32770 screenshot " +
                            Shot(L"pagewright_invalid_path") + L" msgbox press OK expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const wchar_t* text = IsJapaneseSystem() ? L"msgbox text: 無効なパラメータです。" : L"msgbox text: Error in invalid parameters.";
  EXPECT_TRUE(Has(run, text)) << run.output;
  EXPECT_TRUE(stored.Read() == (Rect{10, 20, 1034, 788}));
}

TEST_F(PagewrightRun, ViewerModeOnADataFileKeepsNoRectAndEndsWithZero) {
  // A book with a spread: a book without one draws nothing and has no shape.
  std::wstring book = booktest::WriteBookFolder(dir / L"00000005", 1, false);
  stored.Write({1, 2, 3, 4});
  DriverRun run = RunDriver(StartEditor(QuotedArg(book + L"\\data") + L" nobanner") + L" " + kFrame +
                            L" sleep 700 window-info screenshot " + Shot(L"pagewright_viewer") + kEscape +
                            L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  RECT want = ViewerFrameRect(512, 768, WorkArea());
  EXPECT_TRUE(WindowRectOf(run) == (Rect{int(want.left), int(want.top), int(want.right), int(want.bottom)}))
      << run.output;
  EXPECT_TRUE(Has(run, L"region complex") || Has(run, L"region simple")) << run.output;
  EXPECT_TRUE(stored.Read() == (Rect{1, 2, 3, 4}));
}

TEST_F(PagewrightRun, ViewerModeTakesNoSingleInstanceLock) {
  std::wstring book = MakeBookFolder(dir, L"00000008", u"Twice");
  std::wstring data = QuotedArg(book + L"\\data");
  std::wstring second = L"\"\\\"" + bwtest::BinFile(L"Pagewright.bin") + L"\\\" " + data + L" nobanner\"";
  DriverRun run = RunDriver(StartEditor(data + L" nobanner") + L" " + kFrame + L" run " + second + L" 3000" + kEscape +
                            L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, L"run still running")) << run.output;  // the second viewer ran beside the first
}

TEST_F(PagewrightRun, AnOldBookDataFileIsWrittenBackAsVersion20) {
  std::wstring book = dir / L"00000006";
  CreateFolderPath(book);
  ASSERT_TRUE(bwtest::WriteBytes(book + L"\\data", OldVersionBookData()));
  DriverRun run = RunDriver(StartEditor(QuotedArg(book)) + L" " + kFrame + L" sleep 300" + kClose +
                            L" expect-exit 0 10000");
  EXPECT_NE(ExitCodeOf(run), -1) << run.output;
  std::string bytes = bwtest::ReadBytes(book + L"\\data");
  ASSERT_GE(bytes.size(), kBookDataMinimum20);
  EXPECT_EQ(bytes.substr(0, 32), "Brambleworx ProfileDataFile V2.0");
  auto profile = std::make_unique<_BOOKPROFILE>();
  BookDataContents contents;
  ASSERT_EQ(ParseBookData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *profile, contents),
            BookDataStatus::kRead);
  EXPECT_TRUE(profile->Title() == u"Old book");
  EXPECT_EQ(contents.photoNames, std::vector<std::u16string>{u"a.jpg"});
}

TEST_F(PagewrightRun, ARefusedBookDataFileIsKeptAsideBeforeTheBookIsSaved) {
  std::wstring book = dir / L"00000007";
  CreateFolderPath(book);
  const std::string refused = "Not a book data file at all, and too short for one.";
  ASSERT_TRUE(bwtest::WriteBytes(book + L"\\data", refused));
  DriverRun run = RunDriver(StartEditor(QuotedArg(book)) + L" " + kFrame + L" sleep 300" + kClose +
                            L" msgbox press-id 1 expect-exit 0 10000");
  EXPECT_NE(ExitCodeOf(run), -1) << run.output;
  std::string kept;
  for (const std::wstring& name : bwtest::FilesIn(book))
    if (IsKeptBookDataName(name)) kept = bwtest::ReadBytes(book + L"\\" + name);
  EXPECT_EQ(kept, refused) << run.output;
  EXPECT_EQ(bwtest::ReadBytes(book + L"\\data").substr(0, 32), "Brambleworx ProfileDataFile V2.0");
}

// A copy of the program in a folder of its own, with its settings in
// "reg.ini" beside it (portable mode), for the starts without an argument.
class ProgramCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    program = dir / L"Pagewright.bin";
    ASSERT_TRUE(CopyFileW(bwtest::BinFile(L"Pagewright.bin").c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(WritePrivateProfileStringW(L"rect", L"left", L"30", (dir / L"reg.ini").c_str()));
  }
  std::wstring IniValue(const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"rect", key, L"", value, 64, (dir / L"reg.ini").c_str());
    return value;
  }
  bwtest::TempDir dir;
  std::wstring program;
};

TEST_F(ProgramCopy, TheDefaultBookAsksBeforeItEndsAndEndsWithZero) {
  DriverRun run = RunDriver(Start(program, L"") + L" " + kFrame + L" sleep 300" + kEscape +
                            L" msgbox press-id 6 expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, IsJapaneseSystem() ? L"msgbox text: 終了しますか?" : L"msgbox text: Are you sure to exit?"))
      << run.output;
  // "rect" went back as it was read; the default book was saved beside the program.
  EXPECT_EQ(IniValue(L"left"), L"30");
  EXPECT_EQ(PathExists(dir / L"data\\data"), kPathFile);
}

// Started on a folder that holds no book, the editor says which book it
// opened instead; a photo added there is copied into that book's folder, so
// the next start finds it, and nothing is written beside the user's photos.
TEST_F(ProgramCopy, AFolderWithoutABookSaysWhichBookOpenedAndItsPhotosAreFoundAgain) {
  const std::wstring empty = dir / L"empty", photos = dir / L"photos", photo = dir / L"photos\\holiday.jpg";
  ASSERT_TRUE(CreateFolderPath(empty) && CreateFolderPath(photos));
  ASSERT_TRUE(booktest::SaveJpeg(photo, 320, 240, RGB(10, 120, 200)));
  const std::wstring dialog = L" wait-window class:#32770 10000";
  DriverRun run = RunDriver(Start(program, QuotedArg(empty)) + L" msgbox 15000 press-id 1 " + kFrame +
                                L" item 59648 command 315" + dialog + L" sleep 300 type " + photo +
                                L" key 13 sleep 1500 " + kFrame + kClose + L" msgbox press-id 6 expect-exit 0 15000",
                            60000);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The message names the folder given and the default book (the prefix's
  // own spelling of the temporary folder may differ from ours).
  const std::wstring format = LoadStringPair(IDS_OPENED_DEFAULT_BOOK_JA, IDS_OPENED_DEFAULT_BOOK_EN);
  EXPECT_TRUE(Has(run, L"msgbox text: " + format.substr(0, format.find(L"%s")))) << run.output;
  EXPECT_TRUE(Has(run, L"\\empty")) << run.output;
  EXPECT_TRUE(Has(run, L".dir\\data")) << run.output;
  CBook book;
  ASSERT_EQ(LoadBookData(&book, dir / L"data", nullptr, FALSE), 1);
  ASSERT_EQ(book.GetImageCount(), 1);
  std::wstring stored;
  book.GetImageInfo(0, &stored, nullptr, nullptr);
  EXPECT_EQ(stored, dir / L"data\\holiday.jpg");
  EXPECT_EQ(bwtest::ReadBytes(stored), bwtest::ReadBytes(photo));
  EXPECT_EQ(bwtest::FilesIn(photos), std::vector<std::wstring>{L"holiday.jpg"});
  EXPECT_EQ(PathExists(photos + L"\\cache"), kPathMissing);
  EXPECT_TRUE(bwtest::FilesIn(empty).empty());
}

TEST_F(ProgramCopy, ACopiedBookBelowTheProgramOpensInViewerMode) {
  std::wstring data = MakeBookFolder(dir, L"data", u"Copied");
  DriverRun run = RunDriver(Start(program, L"") + L" " + kFrame + L" sleep 500 window-info" + kEscape +
                            L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  RECT want = ViewerFrameRect(512, 768, WorkArea());
  EXPECT_TRUE(WindowRectOf(run) == (Rect{int(want.left), int(want.top), int(want.right), int(want.bottom)}))
      << run.output;
  EXPECT_EQ(IniValue(L"top"), L"");  // viewer mode writes no "rect"
}

}  // namespace

// Viewer mode on a five-spread book, through the navigation bar, keys and
// the wheel: slider positions are read from the bar's trackbar (TBM_GETPOS).
std::vector<int> SliderResults(const DriverRun& run) {
  std::vector<int> results;
  for (size_t at = run.output.find(L"result "); at != std::wstring::npos; at = run.output.find(L"result ", at + 1))
    results.push_back(_wtoi(run.output.c_str() + at + 7));
  return results;
}

Rect SecondRect(const DriverRun& run) {
  Rect r = {-1, -1, -1, -1};
  size_t first = run.output.find(L"rect ");
  size_t at = first == std::wstring::npos ? first : run.output.find(L"rect ", first + 1);
  if (at != std::wstring::npos)
    swscanf(run.output.c_str() + at, L"rect %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom);
  return r;
}

constexpr const wchar_t* kBar = L" wait-window class:BwNavigationBar 5000";
constexpr const wchar_t* kSliderPos = L" item 3687 send 1024 0 0";  // TBM_GETPOS
// Waits (10 s at most) until the slider shows the spread a turn ends on.
std::wstring SliderReaches(int spread) {
  return std::wstring(kBar) + L" item 3687 wait-result 1024 0 0 " + std::to_wstring(spread) + L" 10000";
}

TEST_F(PagewrightRun, ViewerReadsAFiveSpreadBook) {
  std::wstring book = booktest::WriteBookFolder(dir / L"00000007", 5, false);
  ASSERT_FALSE(book.empty());
  std::wstring frame = std::wstring(L" ") + kFrame;
  DriverRun run = RunDriver(
      StartEditor(QuotedArg(book + L"\\data") + L" nobanner") + frame + L" sleep 700 window-info text" + kBar +
      L" window-info" + kSliderPos + kBar + L" item 3684 post 245 0 0" + SliderReaches(1) + frame +
      L" post 256 35 0" + SliderReaches(6) + frame + L" screenshot " + Shot(L"pagewright_back_cover") +
      L" post 256 36 0" + SliderReaches(0) + frame + L" wheel -120 2 5" + SliderReaches(1) +
      // A second turn would come within the time of one.
      L" sleep 1500" + kBar + kSliderPos + frame + L" screenshot " + Shot(L"pagewright_spread") + kEscape +
      L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The frame: the viewer's size, centred, shaped like the open book.
  RECT want = ViewerFrameRect(512, 768, WorkArea());
  Rect frameRect = WindowRectOf(run);
  EXPECT_TRUE(frameRect == (Rect{int(want.left), int(want.top), int(want.right), int(want.bottom)})) << run.output;
  EXPECT_TRUE(Has(run, L"region complex")) << run.output;
  EXPECT_TRUE(Has(run, IsJapaneseSystem() ? L"text \"題名未設定\"" : L"text \"no title\"")) << run.output;
  // The bar: 400 x 20, centred under the book window (which fills the frame).
  Rect bar = SecondRect(run);
  EXPECT_EQ(bar.right - bar.left, 400) << run.output;
  EXPECT_EQ(bar.bottom - bar.top, 20) << run.output;
  EXPECT_EQ(bar.left + bar.right, frameRect.left + frameRect.right) << run.output;
  EXPECT_EQ(bar.top, std::min(frameRect.bottom, int(WorkArea().bottom) - 20)) << run.output;
  // Front cover 0; next button 1; End the back cover (6); Home 0; two wheel
  // steps 5 ms apart turn once, and no more.
  EXPECT_EQ(SliderResults(run), (std::vector<int>{0, 1, 6, 0, 1, 1})) << run.output;
}

TEST_F(PagewrightRun, RightToLeftViewerStartsAtTheRightEnd) {
  std::wstring book = booktest::WriteBookFolder(dir / L"00000008", 5, true);
  ASSERT_FALSE(book.empty());
  DriverRun run = RunDriver(StartEditor(QuotedArg(book + L"\\data") + L" nobanner") + L" " + kFrame +
                            L" sleep 700" + kBar + kSliderPos + L" " + kFrame + L" screenshot " +
                            Shot(L"pagewright_rtl_front_cover") + kEscape + L" expect-exit 0 10000");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(SliderResults(run), (std::vector<int>{6})) << run.output;
}

// The main view of a book with photos, as the user sees it: a screenshot,
// then a command that needs a selected photo, with the list's selection taken
// away, says that none is selected.
TEST_F(PagewrightRun, TheMainViewShowsTheBookAndAsksForASelection) {
  std::wstring book = booktest::WriteBookFolder(dir / L"00000005", 3, false);
  ASSERT_FALSE(book.empty());
  stored.Write({0, 0, 0, 0});
  const std::wstring frame = kFrame;
  DriverRun run = RunDriver(StartEditor(QuotedArg(book)) + L" " + frame + L" sleep 1500 screenshot " +
                            Shot(L"pagewright_main_view") + L" item 59648 item 300 post 390 -1 0 sleep 200 " + frame +
                            L" command 305 msgbox press OK" + kEscape + L" wait-exit 10000");
  RECT want = EditFrameRect({0, 0, 0, 0}, WorkArea());
  EXPECT_EQ(ExitCodeOf(run), PackWindowPosition(want.left, want.top)) << run.output;
  const wchar_t* text = IsJapaneseSystem() ? L"msgbox text: 画像が選択されていません。" : L"msgbox text: Image is not selected.";
  EXPECT_TRUE(Has(run, text)) << run.output;
}

// A damaged data file that still names the first photo leaves the other
// photos of the folder to the start-up import, which runs behind its progress
// window: a close while it runs waits for it and then ends the process, and
// the data file stays a readable book.
TEST_F(PagewrightRun, ClosingDuringTheStartUpImportEndsTheProcess) {
  std::wstring book = booktest::WriteBookFolder(dir / L"00000008", 1, false);
  ASSERT_FALSE(book.empty());
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(CopyFileW((book + L"\\p0.jpg").c_str(), (book + L"\\q" + std::to_wstring(i) + L".jpg").c_str(), TRUE));
  std::string data = bwtest::ReadBytes(book + L"\\data");
  ASSERT_GT(data.size(), kBookDataMinimum20 + kPhotoEntryBytes + 100);
  ASSERT_TRUE(bwtest::WriteBytes(book + L"\\data", data.substr(0, kBookDataMinimum20 + kPhotoEntryBytes + 100)));

  DriverRun run = RunDriver(StartEditor(QuotedArg(book)) + L" wait-window progress 15000 " + kFrame + L" sleep 300" +
                            kClose + L" wait-exit 10000");
  EXPECT_NE(ExitCodeOf(run), -1) << run.output;
  std::string bytes = bwtest::ReadBytes(book + L"\\data");
  auto profile = std::make_unique<_BOOKPROFILE>();
  BookDataContents contents;
  EXPECT_EQ(ParseBookData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *profile, contents),
            BookDataStatus::kRead);
  EXPECT_FALSE(contents.photoNames.empty());
}
