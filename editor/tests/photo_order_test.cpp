// Ordering many photos: the browser's rules, an import that a Close cannot
// break, the background thumbnail workers of the editor, and the sort, the
// click order and the browser's delete driven from outside on a book of 40
// photos whose shooting dates run against their names.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/tests/photo_names.h"
#include "editor/shell/child_view.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/photo_search.h"
#include "editor/shell/portable/startup_rules.h"
#include "editor/shell/tn_creator.h"
#include "editor/shell/tn_rules.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/img.h"
#include "foundation/image.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "foundation/tests/portable/exif_test_builder.h"
#include "resources/photo_order_ids.h"

namespace {

// The browser's rules.

TEST(TnRules, RectangleSizeStepsAndGrid) {
  const RECT work = {0, 0, 1280, 1000};
  struct RectCase {
    RECT stored, want;
  } rects[] = {
      {{100, 50, 1000, 750}, {100, 50, 1000, 750}},
      {{0, 0, 0, 0}, {240, 200, 1040, 800}},          // nothing stored
      {{10, 10, 710, 510}, {240, 200, 1040, 800}},     // 700 x 500
      {{3000, 10, 3900, 710}, {240, 200, 1040, 800}},  // off the screen
      {{-50, -20, 850, 680}, {0, 0, 850, 680}},        // the part on the screen, moved to 0
  };
  for (const RectCase& c : rects) {
    const RECT r = RepairBrowserRect(c.stored, work);
    EXPECT_TRUE(EqualRect(&r, &c.want)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  EXPECT_EQ(StepTnSize(36, TB_LINEUP, 64), 32);  // below the slider's own 64
  EXPECT_EQ(StepTnSize(32, TB_LINEUP, 64), 32);
  EXPECT_EQ(StepTnSize(128, TB_PAGEDOWN, 64), 144);
  EXPECT_EQ(StepTnSize(508, TB_PAGEDOWN, 64), 512);
  EXPECT_EQ(StepTnSize(128, TB_THUMBTRACK, 300), 300);

  const TnGrid g = GridForSize(128);
  EXPECT_EQ(g.cellWidth, 132);
  EXPECT_EQ(g.pictureHeight, 96);
  EXPECT_EQ(g.cellHeight, 116);
  EXPECT_EQ(GridForSize(50).pictureHeight, 38);  // 37.5 rounds up
  EXPECT_EQ(GridColumns(700, g), 5);
  EXPECT_EQ(GridColumns(100, g), 1);
  EXPECT_EQ(GridScrollRange(11, 5, 300, g), 3 * 116 - 300);
  EXPECT_EQ(GridScrollRange(3, 5, 300, g), 0);
  const RECT cell = GridCell(7, 5, 20, g);
  EXPECT_EQ(cell.left, 2 * 132);
  EXPECT_EQ(cell.top, 116 - 20);
  EXPECT_EQ(GridHit({2 * 132 + 5, 116 - 20 + 5}, 11, 5, 20, g, 700), 7);
  EXPECT_EQ(GridHit({2 * 132 + 5, 2 * 116 + 5}, 11, 5, 0, g, 700), -1);  // past the last photo
  EXPECT_EQ(GridHit({5 * 132 + 5, 5}, 11, 5, 0, g, 700), -1);            // right of the last column
}

TEST(TnRules, ClickSelectionClickOrderAndDropOrder) {
  struct SelectCase {
    std::vector<uint8_t> before;
    int index;
    bool shift, ctrl;
    std::vector<uint8_t> after;
  } selects[] = {
      {{0, 0, 0, 0, 0}, 2, false, false, {0, 0, 1, 0, 0}},
      {{1, 0, 0, 0, 0}, 2, false, false, {0, 0, 1, 0, 0}},
      {{1, 0, 0, 0, 0}, 3, false, true, {1, 0, 0, 1, 0}},
      {{0, 0, 0, 0, 0}, 3, true, false, {0, 0, 0, 1, 0}},
      {{0, 1, 0, 0, 1}, 3, true, false, {0, 1, 1, 1, 0}},  // from the first selected on
      {{0, 0, 1, 0, 1}, 0, true, false, {1, 1, 1, 1, 1}},  // to the last selected one
  };
  for (const SelectCase& c : selects) {
    std::vector<uint8_t> s = c.before;
    ClickSelect(s, c.index, c.shift, c.ctrl);
    EXPECT_EQ(s, c.after) << c.index;
  }

  ClickOrder clicks(5);
  EXPECT_TRUE(clicks.Click(3, false));
  EXPECT_TRUE(clicks.Click(1, false));
  EXPECT_FALSE(clicks.Click(3, false));  // numbered once only
  EXPECT_EQ(clicks.Order(), (PhotoOrder{3, 1, 0, 2, 4}));
  EXPECT_EQ(clicks.Numbers(), (std::vector<int32_t>{2, 1, 3, 0, 4}));
  ClickOrder shifted(5);
  EXPECT_TRUE(shifted.Click(2, true));  // the first Shift click starts at number 3
  EXPECT_EQ(shifted.Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(shifted.Click(0, false));
  EXPECT_TRUE(shifted.Click(4, true));  // later Shift clicks are plain clicks
  EXPECT_EQ(shifted.Order(), (PhotoOrder{0, 1, 2, 4, 3}));

  // Two selected photos dropped on one before them go in front of it, in
  // their order; dropped on one after the pressed photo they go behind it.
  EXPECT_EQ(DropOrder({0, 0, 0, 1, 1}, 1, 3), (PhotoOrder{0, 3, 4, 1, 2}));
  EXPECT_EQ(DropOrder({1, 0, 1, 0, 0}, 3, 0), (PhotoOrder{1, 3, 0, 2, 4}));
  EXPECT_EQ(DropOrder({0, 1, 0, 0, 1}, 2, 4), (PhotoOrder{0, 1, 4, 2, 3}));
}

TEST(TnRules, InformationChoicesFollowTheEditionAndTheBook) {
  _BOOKPROFILE profile{};
  EXPECT_TRUE(TnInfoChoices(3, profile).empty());
  const std::vector<TnInfoChoice> fixed = {{L"ファイル名", -1}, {L"写真-大分類", 0}, {L"写真区分", 1},
                                           {L"工種", 2},        {L"種別", 3},        {L"細別", 4},
                                           {L"写真タイトル", 5}, {L"工種区分予備", 7}, {L"撮影箇所", 9},
                                           {L"施工管理値", 11},  {L"請負者説明文", 12}};
  EXPECT_EQ(TnInfoChoices(2, profile), fixed);
  // The book's own captions stand in for the defaults where it sets them.
  profile.SetSortItemName(2, u"部屋");
  profile.SetSortItemName(6, u"備考");
  struct Case {
    int edition, ledger;
    std::vector<std::wstring> items;
  } cases[] = {
      {7, 0, {L"カテゴリ1", L"部屋", L"カテゴリ3", L"カテゴリ4", L"カテゴリ5", L"備考"}},
      {7, 2, {L"カテゴリ1", L"部屋", L"カテゴリ3", L"カテゴリ4", L"カテゴリ5", L"備考"}},
      {2, 2, {L"工事名称", L"部屋", L"工事種目", L"施工内容", L"その他1", L"備考"}},
      {2, 1, {L"工事名称", L"部屋", L"工事種目", L"施工内容", L"カテゴリ1", L"備考"}},
  };
  for (const Case& c : cases) {
    profile.SetU8(profile_offset::kLedgerVariant, uint8_t(c.ledger));
    std::vector<TnInfoChoice> want = {{L"ファイル名", -1}};
    for (int i = 0; i < 6; ++i) want.push_back({c.items[size_t(i)], 15 + i});
    EXPECT_EQ(TnInfoChoices(c.edition, profile), want) << c.edition << " " << c.ledger;
  }
  profile.SetU8(profile_offset::kLedgerVariant, 0);
  EXPECT_EQ(TnInfoChoices(2, profile), fixed);  // the ledger kinds without items ignore the captions
}

TEST(TnRules, TheDragPictureIsTheStackOfFittedPictures) {
  const TnGrid g = GridForSize(128);  // 128 x 96
  const std::vector<RECT> rects = DragPictureRects({{128, 96}, {64, 96}, {0, 0}, {256, 96}}, g);
  const std::vector<RECT> want = {{0, 0, 128, 96},     // fills its cell
                                  {40, 8, 104, 104},   // centred across
                                  {32, 16, 128, 112},  // no picture: the square fitted to 96 x 96
                                  {24, 48, 152, 96}};  // fitted to 128 x 48, centred down
  ASSERT_EQ(rects.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(EqualRect(&rects[i], &want[i]))
        << i << ": " << rects[i].left << "," << rects[i].top << "," << rects[i].right << "," << rects[i].bottom;
}

// Books of photos.

// The editor's stored settings as a fresh start finds them.
void ResetSettings() {
  SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
  for (const wchar_t* key : {L"left", L"top", L"right", L"bottom"}) {
    WriteProfileIntEx(L"rect", key, 0, false);
    WriteProfileIntEx(L"tdrect", key, 0, false);
  }
  WriteProfileIntEx(L"app", L"tnsize", 128, false);
  WriteProfileIntEx(L"app", L"tnsize2", 0, false);
  WriteProfileIntEx(L"app", L"import", 0, false);
}

// A small JPEG that decodes, with an EXIF date of capture when one is given.
bool SavePhoto(const std::wstring& path, int w, int h, COLORREF colour, const std::string& exifDate = "") {
  CImg photo;
  if (!photo.Create(w, h, 24) || !FillImage(&photo, w, h, colour) || !photo.SaveAsJpeg(path)) return false;
  if (exifDate.empty()) return true;
  std::string jpeg = bwtest::ReadBytes(path);
  exiftest::Tiff t(false);
  const exiftest::Dir exif{{t.Ascii(0x9003, exifDate)}};
  const exiftest::Bytes tiff = t.Build(exiftest::Dir{{t.Ascii(0x010F, "Maker"), t.ExifPointer(exif)}});
  std::string app1 = {char(0xFF), char(0xE1), char((tiff.size() + 8) >> 8), char((tiff.size() + 8) & 0xFF)};
  app1 += std::string("Exif\0\0", 6) + std::string(tiff.begin(), tiff.end());
  return bwtest::WriteBytes(path, jpeg.substr(0, 2) + app1 + jpeg.substr(2));
}

// A book folder of `count` photos p00.jpg... in name order whose shooting
// dates run the other way (p00 the latest).
std::wstring MakeDatedBook(const std::wstring& folder, int count) {
  CreateFolderPath(folder);
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetTitle(u"Dated");
  book.m_profile.SetLayoutChoice(1, 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  for (int i = 0; i < count; ++i) {
    const std::wstring path = JoinPath(folder, FormatText(L"p%02d.jpg", i));
    char date[32];
    snprintf(date, sizeof date, "2015:03:01 10:%02d:00", 59 - i);
    EXPECT_TRUE(SavePhoto(path, 160, 120, RGB(6 * i % 256, 200 - 4 * i, 90 + 3 * i), date));
    book.AddImage(path);
  }
  EXPECT_EQ(SaveBookData(folder, &book), 1);
  return folder;
}

std::vector<std::wstring> NamesInDataFile(const std::wstring& folder) {
  CBook book;
  if (LoadBookData(&book, folder, nullptr, FALSE) != 1) return {};
  return booktest::PhotoFileNames(book);
}

using booktest::TestApp;

class EditorInProcess : public ::testing::Test {
 protected:
  void Open(const std::wstring& book) {
    ResetSettings();
    frame = booktest::StartEditorInProcess(app, book);
    ASSERT_TRUE(frame);
  }
  void TearDown() override {
    if (app) app->End();
  }
  CChildView& view() { return frame->m_wndView; }

  bwtest::TempDir dir;
  std::unique_ptr<TestApp> app;
  CMainFrame* frame = nullptr;
};

TEST_F(EditorInProcess, ACloseDuringAnImportWaitsForItAndTheDataFileListsEveryPhoto) {
  const std::wstring folder = MakeDatedBook(dir / L"00000001", 2);
  Open(folder);
  const std::wstring outside = dir / L"outside";
  CreateFolderPath(outside);
  FileList files;
  for (int i = 0; i < 60; ++i) {
    files.push_back(JoinPath(outside, FormatText(L"n%02d.jpg", i)));
    ASSERT_TRUE(SavePhoto(files.back(), 640, 480, RGB(i * 8, 50, 50)));
  }
  // Another thread closes the editor as soon as the first photo is in the
  // book folder: its message arrives while the import looks for paints.
  const HWND frameWnd = frame->hwnd();
  std::atomic<bool> frameDisabled{false}, closeReturned{false}, frameAliveAfterClose{false};
  std::thread closer([&] {
    const DWORD start = GetTickCount();
    while (PathExists(JoinPath(folder, L"n00.jpg")) != kPathFile && GetTickCount() - start < 20000) Sleep(1);
    frameDisabled = !IsWindowEnabled(frameWnd);
    SendMessageW(frameWnd, WM_CLOSE, 0, 0);
    closeReturned = true;
    frameAliveAfterClose = IsWindow(frameWnd) != FALSE;
  });
  view().ImportFiles(files, -1);
  const bool importedAll = TheBookWnd()->GetImageCount() == 62;
  const bool enabledAfter = IsWindowEnabled(frameWnd) != FALSE;
  // (A close that came only after the import is handled here; the checks
  // below then fail rather than the test hanging.)
  bwtest::PumpUntil([&] { return closeReturned.load(); }, 20000);
  closer.join();
  EXPECT_TRUE(importedAll);
  EXPECT_TRUE(frameDisabled);
  EXPECT_TRUE(closeReturned);
  EXPECT_TRUE(frameAliveAfterClose);
  EXPECT_TRUE(enabledAfter);
  // The deferred close follows the import and ends the editor.
  ASSERT_TRUE(bwtest::PumpUntil([&] { return !IsWindow(frameWnd); }, 10000));
  const std::vector<std::wstring> names = NamesInDataFile(folder);
  ASSERT_EQ(names.size(), 62u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(names[2 + i], FormatText(L"n%02d.jpg", i));
}

TEST_F(EditorInProcess, TheWorkersFillTheCacheOnceInputRestsAndStopAtAnImport) {
  const std::wstring folder = MakeDatedBook(dir / L"00000002", 6);
  Open(folder);
  CTnCreator* creator = TheApp()->ThumbnailCreator();
  ASSERT_NE(creator, nullptr);
  EXPECT_EQ(creator->Folder(), folder);
  // Fresh input holds them: the timer pauses them.
  TheApp()->m_dwLastInputTick = GetTickCount();
  bwtest::PumpMessagesFor(300);
  EXPECT_TRUE(!creator->IsRunning() || creator->IsPaused());
  // Five seconds without input (as the clock sees it) let them run.
  TheApp()->m_dwLastInputTick = GetTickCount() - 6000;
  ASSERT_TRUE(bwtest::PumpUntil([&] { return creator->IsRunning() && creator->IsFinished(); }, 15000));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(PathExists(JoinPath(folder, FormatText(L"cache\\p%02d.jpg", i))), kPathFile) << i;
  // A move message with the pointer at rest (a window shown under it) is no
  // input; a move of the pointer and a key are, and pause them again.
  POINT pointer;
  GetCursorPos(&pointer);
  MSG rest = {view().List(), WM_MOUSEMOVE, 0, 0, GetTickCount(), pointer};
  frame->PreTranslateMessage(rest);  // the pointer's place is known from here on
  creator->Resume();
  frame->PreTranslateMessage(rest);
  EXPECT_FALSE(creator->IsPaused());
  MSG moved = {view().List(), WM_MOUSEMOVE, 0, 0, GetTickCount(), POINT{pointer.x + 5, pointer.y}};
  frame->PreTranslateMessage(moved);
  EXPECT_TRUE(creator->IsPaused());
  creator->Resume();
  MSG key = {view().List(), WM_KEYDOWN, VK_SHIFT, 0};
  frame->PreTranslateMessage(key);
  EXPECT_TRUE(creator->IsPaused());
  // An import stops them; the next quiet tick walks the folder again.
  const std::wstring added = dir / L"added.jpg";
  ASSERT_TRUE(SavePhoto(added, 64, 48, RGB(1, 2, 3)));
  view().ImportFiles({added}, -1);
  EXPECT_FALSE(creator->IsRunning());
  TheApp()->m_dwLastInputTick = GetTickCount() - 6000;
  ASSERT_TRUE(bwtest::PumpUntil([&] { return PathExists(JoinPath(folder, L"cache\\added.jpg")) == kPathFile; }, 15000));
}

// The workers fill the cache of the book being edited, wherever it lies, and
// never write into a read-only copy (a distributed copy, known by its marker
// folder beside the program).
TEST_F(EditorInProcess, WorkersComeForTheEditedBookAndNotForAReadOnlyCopy) {
  std::wstring programFolder;
  GetPathFolder(bwtest::BinFile(L"Pagewright.bin"), programFolder);
  const std::wstring defaultBook = JoinPath(programFolder, L"data"), marker = JoinPath(programFolder, L"rampartdata");
  // Other tests of this program may have left a default book beside it.
  DeleteFolder(defaultBook);
  ASSERT_NE(PathExists(defaultBook), kPathFolder);
  struct Tidy {
    std::wstring a, b;
    ~Tidy() {
      DeleteFolder(a);
      DeleteFolder(b);
    }
  } tidy{defaultBook, marker};
  {
    // Started without a book: the default book beside the program.
    ResetSettings();
    frame = booktest::StartEditorInProcess(app, L"");
    ASSERT_TRUE(frame);
    CTnCreator* creator = TheApp()->ThumbnailCreator();
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(_wcsicmp(creator->Folder().c_str(), defaultBook.c_str()), 0) << creator->Folder();
    app->End();
    app.reset();
    DeleteFolder(defaultBook);
  }
  ASSERT_TRUE(CreateFolderPath(marker));
  const std::wstring folder = MakeDatedBook(dir / L"00000003", 3);
  Open(folder);
  EXPECT_EQ(TheApp()->ThumbnailCreator(), nullptr);
  app->End();
  app.reset();
}

// Photos added to the default book are copied into its folder beside the
// program; each way of deleting them removes those copies and leaves the
// user's photos where they lie.
TEST_F(EditorInProcess, DeletingFromTheDefaultBookRemovesItsCopiesAndNeverTheUsersPhotos) {
  std::wstring programFolder;
  GetPathFolder(bwtest::BinFile(L"Pagewright.bin"), programFolder);
  const std::wstring defaultBook = JoinPath(programFolder, L"data");
  DeleteFolder(defaultBook);  // other tests of this program may have left one
  ASSERT_NE(PathExists(defaultBook), kPathFolder);
  struct Tidy {
    std::wstring folder;
    ~Tidy() { DeleteFolder(folder); }
  } tidy{defaultBook};
  ResetSettings();
  frame = booktest::StartEditorInProcess(app, L"");
  ASSERT_TRUE(frame);
  const std::wstring mine = dir / L"mine";
  ASSERT_TRUE(CreateFolderPath(mine));
  FileList photos;
  for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg"}) {
    photos.push_back(JoinPath(mine, name));
    ASSERT_TRUE(SavePhoto(photos.back(), 64, 48, RGB(90, 120, 150)));
  }
  view().ImportFiles(photos, -1);
  CBookWnd* book = TheBookWnd();
  ASSERT_EQ(book->GetImageCount(), 4);
  for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg"})
    ASSERT_EQ(PathExists(JoinPath(defaultBook, name)), kPathFile) << name;

  auto copyAt = [&](int index) {
    std::wstring path;
    EXPECT_TRUE(book->GetImageInfo(index, &path, nullptr, nullptr));
    EXPECT_EQ(_wcsicmp(path.substr(0, defaultBook.size()).c_str(), defaultBook.c_str()), 0) << path;
    return path;
  };
  bwtest::MessageRecorder yes(IDYES);
  // The selected photo, after the question.
  std::wstring copy = copyAt(1);
  SendMessageW(view().List(), LB_SETCURSEL, 1, 0);
  view().DeleteSelectedPhoto();
  EXPECT_EQ(PathExists(copy), kPathMissing) << copy;
  // Those chosen in the browser.
  copy = copyAt(0);
  view().DeletePhotos({0});
  EXPECT_EQ(PathExists(copy), kPathMissing) << copy;
  // All of them.
  view().DeleteAllPhotos();
  EXPECT_EQ(book->GetImageCount(), 0);
  for (const wchar_t* name : {L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg"})
    EXPECT_EQ(PathExists(JoinPath(defaultBook, name)), kPathMissing) << name;
  EXPECT_EQ(yes.messages().size(), 2u);
  for (const std::wstring& photo : photos) EXPECT_EQ(PathExists(photo), kPathFile) << photo;
  app->End();
  app.reset();
}

// From outside, through the driver.

std::wstring Shot(const std::wstring& name) {
  std::wstring path = JoinPath(bwtest::ScreenshotDir(), name + (IsJapaneseSystem() ? L"_ja" : L"_en") + L".png");
  wchar_t full[MAX_PATH] = {};
  if (GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr)) path = full;
  return bwtest::Quoted(path);
}

std::wstring StartEditor(const std::wstring& args) {
  return L"start \"\\\"" + bwtest::BinFile(L"Pagewright.bin") + L"\\\" " + args + L"\"";
}
std::wstring QuotedArg(const std::wstring& path) { return L"\\\"" + path + L"\\\""; }

constexpr const wchar_t* kFrame = L" wait-window class:PagewrightFrame 15000";
constexpr const wchar_t* kDialog = L" wait-window class:#32770";
constexpr const wchar_t* kCloseAndEnd = L" wait-window class:PagewrightFrame post 16 0 0 wait-exit 15000";

// Waits for the window of the program with this title (Japanese or English).
std::wstring WaitFor(const wchar_t* japanese, const wchar_t* english) {
  return L" wait-window " + bwtest::Quoted(IsJapaneseSystem() ? japanese : english);
}

// Sets a radio button of the current dialog with a click.
std::wstring Choose(int radio) { return L" item " + std::to_wstring(radio) + L" send 245 0 0" + kDialog; }

// A click on the thumbnail at `index` of the browser's first row (128-pixel
// thumbnails: cells 132 x 116), with the key flags of the message.
std::wstring ClickThumb(int index, int keys = 0) {
  const int x = 132 * index + 66, y = 58;
  const std::wstring at = std::to_wstring(keys) + L" " + std::to_wstring(MAKELPARAM(x, y));
  return L" post 513 " + at + L" post 514 " + at;
}

class PhotoOrderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    book = MakeDatedBook(dir / L"00000001", 40);
    for (int i = 0; i < 40; ++i) byName.push_back(FormatText(L"p%02d.jpg", i));
  }
  bwtest::TempDir dir;
  std::wstring book;
  std::vector<std::wstring> byName;
};

TEST_F(PhotoOrderRun, SortByDatePutsTheDataFileInShootingOrder) {
  const bwtest::DriverRun run = bwtest::RunDriver(
      StartEditor(QuotedArg(book)) + kFrame + L" command 310" + kDialog + L" screenshot " + Shot(L"sort_choice") +
          Choose(1560) + L" command 1 msgbox press-id 6" + kCloseAndEnd,
      60000);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::wstring> byDate(byName.rbegin(), byName.rend());
  EXPECT_EQ(NamesInDataFile(book), byDate);
  EXPECT_EQ(GetProfileIntEx(L"app", L"sorttype", -1, false), 3);
}

TEST_F(PhotoOrderRun, TheClickOrderModeGivesTheClickedOrder) {
  const bwtest::DriverRun run = bwtest::RunDriver(
      StartEditor(QuotedArg(book)) + kFrame + L" command 310" + kDialog + Choose(1555) + L" command 1" +
          WaitFor(L"並べ替え", L"Sort photos") +
          L" sleep 500 item 2481" + ClickThumb(4) + ClickThumb(2) + ClickThumb(3, MK_SHIFT) + kDialog +
          L" sleep 300 screenshot " + Shot(L"browser_click_order") + L" command 1 msgbox press-id 6" + kCloseAndEnd,
      60000);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The Shift click on 3 numbers 0 and 1 (not yet numbered, before it) first.
  std::vector<std::wstring> want = {byName[4], byName[2], byName[0], byName[1], byName[3]};
  want.insert(want.end(), byName.begin() + 5, byName.end());
  EXPECT_EQ(NamesInDataFile(book), want);
}

// The data root as the manager passes it: in quotation marks, whole with its
// blank (a drive without short names); the trash is that root's.
TEST_F(PhotoOrderRun, TheBrowsersDeleteModeMovesExactlyTheChosenPhotosToTheTrash) {
  const std::wstring root = dir / L"photo library";
  ASSERT_TRUE(CreateFolderPath(root));
  const bwtest::DriverRun run = bwtest::RunDriver(
      StartEditor(QuotedArg(book) + L" bookroot=" + QuotedArg(root) + L" recycle") + kFrame + L" command 302" + kDialog +
          Choose(652) + L" command 1" + WaitFor(L"削除", L"Images") + L" sleep 500 item 2481" + ClickThumb(1) +
          ClickThumb(3, MK_CONTROL) + ClickThumb(4, MK_CONTROL) + kDialog + L" sleep 300 screenshot " +
          Shot(L"browser_delete") + L" command 30216 command 1" + kCloseAndEnd,
      60000);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::wstring> want = byName;
  for (int i : {4, 3, 1}) want.erase(want.begin() + i);
  EXPECT_EQ(NamesInDataFile(book), want);
  EXPECT_EQ(bwtest::FilesIn(JoinPath(root, L"recycle")),
            (std::vector<std::wstring>{byName[1], byName[3], byName[4]}));
  for (int i : {1, 3, 4}) EXPECT_EQ(PathExists(JoinPath(book, byName[i])), kPathMissing);
}

}  // namespace

namespace {

TEST(PhotoSearch, NameDateRangeAndCaption) {
  EXPECT_EQ(NormalizeDay(L"2024/5/31"), L"2024-05-31");
  EXPECT_EQ(NormalizeDay(L"2024:05:31 10:22:31"), L"2024-05-31");
  for (const wchar_t* bad : {L"", L"31.5.2024", L"2024-13-01", L"24-05-31", L"2024-05", L"x"})
    EXPECT_EQ(NormalizeDay(bad), L"") << bad;
  const auto caption = [] { return std::wstring(L"Kitchen Wall, north side"); };
  struct Case {
    PhotoQuery q;
    bool match;
  } cases[] = {
      {{L"IMG", L"", L"", L""}, true},
      {{L"dsc", L"", L"", L""}, false},
      {{L"", L"2015-03-01", L"2015-03-01", L""}, true},
      {{L"", L"2015-03-02", L"", L""}, false},
      {{L"", L"", L"2015-02-28", L""}, false},
      {{L"", L"", L"", L"WALL"}, true},
      {{L"img", L"2015-01-01", L"", L"roof"}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PhotoMatches(c.q, L"img_0042.JPG", L"2015-03-01 10:59:00", caption), c.match) << c.q.name;
}

// Files no decoder of ours reads are refused by their bytes, whatever their
// names, and named in one message; the pictures beside them come in (a TIFF
// through the system's decoders), and the summary counts their size at once.
TEST_F(EditorInProcess, AnImportRefusesWhatNoDecoderReadsNamesItAndTheSummaryFollows) {
  const std::wstring folder = MakeDatedBook(dir / L"00000004", 2);
  Open(folder);
  bwtest::PumpMessagesFor(300);  // the summary drawn with the book as it was loaded
  const std::wstring outside = dir / L"outside";
  CreateFolderPath(outside);
  FileList files;
  for (const wchar_t* name : {L"real.jpg", L"notes.jpg", L"big.bmp", L"letter.png", L"scan.tif", L"list.txt"})
    files.push_back(JoinPath(outside, name));
  ASSERT_TRUE(SavePhoto(files[0], 64, 48, RGB(1, 2, 3)));
  ASSERT_TRUE(bwtest::WriteBytes(files[1], "These are my notes, not a photo."));
  CImg big;  // 2.1 MB as a BMP
  ASSERT_TRUE(big.Create(1000, 700, 24) && FillImage(&big, 1000, 700, RGB(9, 99, 199)) && big.Save(files[2]));
  ASSERT_TRUE(bwtest::WriteBytes(files[3], "\x89PNG\r\n\x1a\n but nothing of a picture after it"));
  CImg scan;
  ASSERT_TRUE(scan.Create(80, 60, 24) && FillImage(&scan, 80, 60, RGB(200, 0, 0)) && scan.Save(files[4]));
  ASSERT_TRUE(bwtest::WriteBytes(files[5], "plain text"));
  bwtest::MessageRecorder messages;
  view().ImportFiles(files, -1);
  bwtest::PumpMessagesFor(300);
  const std::vector<std::wstring> names = NamesInDataFile(folder);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"p00.jpg", L"p01.jpg", L"real.jpg", L"big.bmp", L"scan.tif"}));
  for (const wchar_t* refused : {L"notes.jpg", L"letter.png", L"list.txt"})
    EXPECT_EQ(PathExists(JoinPath(folder, refused)), kPathMissing) << refused;
  ASSERT_EQ(messages.texts().size(), 1u);
  const std::wstring text = messages.texts()[0];
  for (const wchar_t* refused : {L"notes.jpg", L"letter.png", L"list.txt"})
    EXPECT_NE(text.find(refused), std::wstring::npos) << refused;
  for (const wchar_t* taken : {L"real.jpg", L"big.bmp", L"scan.tif"}) EXPECT_EQ(text.find(taken), std::wstring::npos);
  // "5 images(2.1 MB)...": the book folder as it is now.
  uint64_t bytes = 0;
  ASSERT_TRUE(GetFolderSize(bytes, folder));
  const std::wstring megabytes = FormatText(L"(%.1f MB)", double(bytes) / 1048576.0);
  EXPECT_GE(double(bytes) / 1048576.0, 2.0);
  EXPECT_NE(view().SummaryText().find(megabytes), std::wstring::npos) << view().SummaryText() << " " << megabytes;
}

TEST_F(EditorInProcess, ASearchMarksItsHitsAndAnImportClearsThem) {
  const std::wstring folder = MakeDatedBook(dir / L"00000003", 6);
  Open(folder);
  CBookWnd* book = TheBookWnd();
  // p00 is the latest (10:59), p05 the earliest (10:54) of 2015-03-01.
  EXPECT_EQ(view().ApplySearch({L"p0", L"2015-03-01", L"2015-03-01", L""}), 6);
  EXPECT_EQ(view().ApplySearch({L"P03", L"", L"", L""}), 1);
  EXPECT_TRUE(book->GetSearchHit(3));
  EXPECT_FALSE(book->GetSearchHit(2));
  EXPECT_EQ(view().Selection(), 3);
  EXPECT_EQ(view().ApplySearch({L"", L"2015-03-02", L"", L""}), 0);
  EXPECT_FALSE(book->HasSearchHits());
  view().ApplySearch({L"p01", L"", L"", L""});
  const std::wstring added = dir / L"added.jpg";
  ASSERT_TRUE(SavePhoto(added, 64, 48, RGB(1, 2, 3)));
  view().ImportFiles({added}, -1);
  EXPECT_FALSE(book->HasSearchHits());
}

}  // namespace

namespace {

TEST_F(EditorInProcess, DraggingAThumbnailInTheBrowserReordersAndSavesTheBook) {
  const std::wstring folder = MakeDatedBook(dir / L"00000004", 8);
  Open(folder);
  WriteAppProfileInt(L"app", L"sorttype", 0);
  bwtest::CommandToDialog choose(IDC_SORT_DRAG, IDOK);
  // Played from this thread's point of view: the browser's modal loop runs
  // here and the player waits for it to take each step.
  std::atomic<bool> played{false};
  HWND dialog = nullptr, grid = nullptr;
  DWORD found = 0;
  const auto centre = [&](int i) {
    POINT origin = {0, 0};
    ClientToScreen(grid, &origin);
    return POINT{origin.x + 132 * i + 66, origin.y + 58};
  };
  using Step = bwtest::InputStep;
  std::vector<Step> steps = {
      {Step::kWait, {}, [&] {
         dialog = FindWindowW(L"#32770", IsJapaneseSystem() ? L"並べ替え" : L"Sort photos");
         grid = dialog ? GetDlgItem(dialog, IDC_TN_LIST) : nullptr;
         found = GetTickCount();
         return grid != nullptr;
       }},
      {Step::kWait, {}, [&] { return GetTickCount() - found >= 400; }},  // the grid's first paint
      {Step::kMove, {}, nullptr, 0, [&] { return centre(4); }},
      {Step::kDown, {}}};
  for (int i = 1; i <= 10; ++i) {
    steps.push_back({Step::kMove, {}, nullptr, 0, [&, i] {
                       POINT from = centre(4), to = centre(1);
                       return POINT{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10};
                     }});
  }
  steps.push_back({Step::kUp, {}});
  steps.push_back({Step::kWait, {}, [&] {
                     if (!grid) return true;
                     played = true;
                     PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                     return true;
                   }});
  std::thread player = bwtest::PlayOnThread(std::move(steps), 30);
  view().OnSort();
  player.join();
  ASSERT_TRUE(played);
  EXPECT_EQ(NamesInDataFile(folder), (std::vector<std::wstring>{L"p00.jpg", L"p04.jpg", L"p01.jpg", L"p02.jpg",
                                                                L"p03.jpg", L"p05.jpg", L"p06.jpg", L"p07.jpg"}));
  EXPECT_EQ(SendMessageW(view().List(), LB_GETCOUNT, 0, 0), 8);
}

}  // namespace

namespace {

// Writes `text` as the profile's wide string at `offset`.
void SetProfileText(CBook& book, size_t offset, const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    book.m_profile.bytes[offset + 2 * i] = uint8_t(text[i] & 0xFF);
    book.m_profile.bytes[offset + 2 * i + 1] = uint8_t(text[i] >> 8);
  }
}

// The item captions of the information choice, read by a timer while the
// dialog is modal, which then cancels it.
std::vector<std::wstring> g_sortInfoCaptions;

void CALLBACK ReadSortInfoCaptions(HWND, UINT, UINT_PTR, DWORD) noexcept {
  HWND dialog = GetActiveWindow();
  if (!dialog || !GetDlgItem(dialog, IDC_SORT_INFO_FIRST) || !g_sortInfoCaptions.empty()) return;
  for (int item = IDC_SORT_INFO_FIRST; item <= IDC_SORT_INFO_LAST; ++item) {
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog, item, text, 64);
    g_sortInfoCaptions.push_back(text);
  }
  bwtest::SaveWindowScreenshot(dialog, std::wstring(L"sort_info_") + (IsJapaneseSystem() ? L"ja" : L"en"));
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(EditorInProcess, TheInformationChoiceShowsTheBooksItemNamesAndKeepsTheOrder) {
  const std::wstring folder = MakeDatedBook(dir / L"00000005", 4);
  Open(folder);
  CBookWnd* book = TheBookWnd();
  TheApp()->m_nEdition = 2;
  book->m_profile.bytes[4300] = 2;  // a ledger book: sorting by an information item is offered
  const wchar_t* names[] = {L"工事名称", L"建物名称", L"工事種目", L"施工内容", L"その他1", L"撮影箇所"};
  const size_t offsets[] = {2352, 2392, 2432, 2472, 2512, 4418};
  for (int i = 0; i < 6; ++i) SetProfileText(*book, offsets[i], names[i]);
  WriteAppProfileInt(L"app", L"sorttype", 2);
  // One dialog helper at a time: the method choice through it, the item
  // choice by a timer of this test.
  g_sortInfoCaptions.clear();
  bwtest::CommandToDialog method(IDC_SORT_INFO, IDOK, [](HWND dialog) {
    bwtest::SaveWindowScreenshot(dialog, std::wstring(L"sort_method_info_") + (IsJapaneseSystem() ? L"ja" : L"en"));
  });
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadSortInfoCaptions);
  view().OnSort();
  KillTimer(nullptr, timer);
  EXPECT_TRUE(method.done());
  EXPECT_EQ(g_sortInfoCaptions, std::vector<std::wstring>(std::begin(names), std::end(names)));
  EXPECT_EQ(NamesInDataFile(folder), (std::vector<std::wstring>{L"p00.jpg", L"p01.jpg", L"p02.jpg", L"p03.jpg"}));
}

}  // namespace

namespace {

// The method dialog starts on the stored method only when that choice shows
// and acts for this edition and book, else on the first; the information
// choice shows in its editions and is enabled only where it acts.
TEST_F(EditorInProcess, TheSortMethodStartsOnAChoiceThatShowsAndActs) {
  const std::wstring folder = MakeDatedBook(dir / L"00000006", 3);
  Open(folder);
  CBookWnd* book = TheBookWnd();
  struct Case {
    int edition, ledger, stored;
    int checked;
    bool infoShown, infoEnabled;
  } cases[] = {
      {1, 0, 2, IDC_SORT_DRAG, false, false},  {1, 2, 2, IDC_SORT_DRAG, false, false},
      {1, 0, 9, IDC_SORT_DRAG, false, false},  {1, 0, -1, IDC_SORT_DRAG, false, false},
      {1, 0, 4, IDC_SORT_NAME, false, false},  {2, 0, 2, IDC_SORT_DRAG, true, false},
      {9, 0, 3, IDC_SORT_DATE, true, false},   {2, 2, 2, IDC_SORT_INFO, true, true},
      {7, 0, 2, IDC_SORT_INFO, true, true},    {7, 0, 5, IDC_SORT_DRAG, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edition " << c.edition << " ledger " << c.ledger << " stored " << c.stored);
    TheApp()->m_nEdition = c.edition;
    book->m_profile.bytes[4300] = uint8_t(c.ledger);
    WriteAppProfileInt(L"app", L"sorttype", c.stored);
    std::vector<int> checked;
    bool shown = false, enabled = false;
    {
      bwtest::CommandToDialog cancel(IDC_SORT_DRAG, IDCANCEL, [&](HWND dialog) {
        for (int id : {IDC_SORT_DRAG, IDC_SORT_CLICK, IDC_SORT_INFO, IDC_SORT_DATE, IDC_SORT_NAME})
          if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) checked.push_back(id);
        shown = IsWindowVisible(GetDlgItem(dialog, IDC_SORT_INFO)) != FALSE;
        enabled = IsWindowEnabled(GetDlgItem(dialog, IDC_SORT_INFO)) != FALSE;
      });
      view().OnSort();
      EXPECT_TRUE(cancel.done());
    }
    EXPECT_EQ(checked, std::vector<int>{c.checked});
    EXPECT_EQ(shown, c.infoShown);
    if (c.infoShown) {
      EXPECT_EQ(enabled, c.infoEnabled);
    }
  }
}

}  // namespace
