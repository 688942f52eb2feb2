// The main view: its layout formulas and tables, and the real view of an
// editor started in this process in edit mode (children by id, enabling,
// the drop hint, commands on the photo list).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <cwchar>

#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/tests/own_layout_book.h"
#include "bookmodel/tests/photo_names.h"
#include "editor/shell/child_view.h"
#include "editor/shell/exif_dlg.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/view_layout.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/image.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/portable/file_names.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/storage_env.h"
#include "foundation/wide_text.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "foundation/tests/portable/exif_test_builder.h"
#include "framework/clipboard.h"
#include "resources/book_objects_ids.h"
#include "resources/bookmodel_ids.h"
#include "resources/foundation_ids.h"
#include "resources/editor_ids.h"
#include "resources/rich_text_editor_ids.h"

namespace {

// Looks a place up by id and returns the first match. An absent id gives a rectangle of four -1s,
// which Has recognises by its left edge, so a place whose left edge really was -1 would count as
// absent.
RECT Find(const std::vector<ChildPlace>& places, UINT id) {
  for (const ChildPlace& p : places)
    if (p.id == id) return p.rect;
  return RECT{-1, -1, -1, -1};
}

bool Has(const std::vector<ChildPlace>& places, UINT id) { return Find(places, id).left != -1; }

// RECT has no operator== of its own, so the four edges are compared by hand. EXPECT_TRUE around
// this reports only that two rectangles differ; the caller streams an id where it matters which
// one.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(MainViewLayout, ButtonsAndListFollowTheWidthAndTheSizeLevel) {
  // The arguments are client width, client height, size level and edition. The top-right buttons
  // hang on the right edge: the close button starts at 1024 - 25 = 999 and the home page button at
  // 1024 - 88 = 936, both 17 pixels square.
  auto l0 = ComputeViewLayout(1024, 768, 0, 0);
  EXPECT_TRUE(Same(Find(l0, ID_VIEW_HOME_PAGE), RECT{936, 6, 953, 23}));
  EXPECT_TRUE(Same(Find(l0, ID_VIEW_CLOSE), RECT{999, 6, 1016, 23}));
  EXPECT_TRUE(Same(Find(l0, IDC_PHOTO_LIST), RECT{26, 63, 341, 734}));
  EXPECT_TRUE(Same(Find(l0, ID_VIEW_BOOK_SETTINGS), RECT{351, 43, 511, 67}));
  // f = 7: the bottom row.
  EXPECT_TRUE(Same(Find(l0, ID_VIEW_ADD_IMAGES), RECT{33, 738, 103, 756}));
  EXPECT_TRUE(Same(Find(l0, ID_VIEW_OPEN_IMAGE), RECT{264, 738, 334, 756}));
  // Left column from y0 = 186; the plain editor has no search or cover button.
  EXPECT_EQ(Find(l0, ID_VIEW_MOVE_TOP).top, 186);
  // Below the top button come 54 pixels and then one step of 32, so this one sits at 186 + 54 + 32
  // = 272.
  EXPECT_EQ(Find(l0, ID_VIEW_ROTATE_RIGHT).top, 186 + 54 + 32);
  EXPECT_EQ(Find(l0, ID_VIEW_EXIF).top, Find(l0, ID_VIEW_THUMB_SIZE).top + 32);

  // Each size level widens the list by 20 pixels: 315 at level 0 (26 to 341) becomes 315 + 5 * 20
  // = 415. The book settings button keeps its 10 pixels from the list and so moves from 351 to
  // 451.
  auto l5 = ComputeViewLayout(1024, 768, 5, 0);
  EXPECT_EQ(Find(l5, IDC_PHOTO_LIST).right - Find(l5, IDC_PHOTO_LIST).left, 415);
  EXPECT_EQ(Find(l5, ID_VIEW_BOOK_SETTINGS).left, 451);
  // Rows grow by the same 20 pixels a level, 76 + 5 * 20 = 176. Level 7 is out of range and falls
  // back to the height of level 0, not to the highest level.
  EXPECT_EQ(ListItemHeight(5), 176);
  EXPECT_EQ(ListItemHeight(7), 76);
}

// The two lists of a case are samples, not the full set of an edition. A button named in neither
// list is simply not checked, so one added to an edition passes here until it is entered.
TEST(MainViewLayout, EachEditionHasItsOwnButtons) {
  struct Case {
    int edition;
    std::vector<UINT> present, absent;
  };
  const Case cases[] = {
      {1, {ID_VIEW_BOOK_FILE, ID_VIEW_INSERT_BLANK}, {ID_VIEW_WEB_BOOK, ID_VIEW_DISC, ID_VIEW_PRINT, ID_VIEW_SLIDESHOW}},
      {9, {ID_VIEW_PRINT, ID_VIEW_SLIDESHOW, ID_VIEW_SEARCH, ID_VIEW_COVER_PHOTO}, {ID_VIEW_WEB_BOOK, ID_VIEW_DISC}},
      {0, {ID_VIEW_WEB_BOOK, ID_VIEW_DISC, ID_VIEW_SLIDESHOW}, {ID_VIEW_PRINT, ID_VIEW_INSERT_BLANK, ID_VIEW_SEARCH}},
      {3, {ID_VIEW_PRINT, ID_VIEW_INSERT_BLANK, ID_VIEW_WEB_BOOK}, {ID_VIEW_SEARCH, ID_VIEW_COVER_PHOTO}},
  };
  for (const Case& c : cases) {
    auto places = ComputeViewLayout(1024, 768, 0, c.edition);
    for (UINT id : c.present) EXPECT_TRUE(Has(places, id)) << c.edition << " " << id;
    for (UINT id : c.absent) EXPECT_FALSE(Has(places, id)) << c.edition << " " << id;
  }
  // Edition 9 keeps its top-right buttons in one row.
  auto nine = ComputeViewLayout(1024, 768, 0, 9);
  // Both buttons share the top 73 and the bottom 97, which is what makes them one row; each is 160
  // wide, and the slideshow button ends 12 pixels short of the right edge of 1024.
  EXPECT_TRUE(Same(Find(nine, ID_VIEW_SLIDESHOW), RECT{852, 73, 1012, 97}));
  EXPECT_TRUE(Same(Find(nine, ID_VIEW_PRINT), RECT{500, 73, 660, 97}));
}

// A selection counts for nothing by itself: with kPhotos it is ignored either way, and with
// kPhotosAndSelection it enables the button only when there are photos too. The case of a
// selection without photos guards that the two conditions are joined by "and".
TEST(MainViewLayout, EnablingByPhotosAndSelection) {
  struct Case {
    EnableRule rule;
    bool photos, selection, enabled;
  };
  const Case cases[] = {
      {EnableRule::kAlways, false, false, true},          {EnableRule::kPhotos, false, true, false},
      {EnableRule::kPhotos, true, false, true},           {EnableRule::kPhotosAndSelection, true, false, false},
      {EnableRule::kPhotosAndSelection, false, true, false}, {EnableRule::kPhotosAndSelection, true, true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsButtonEnabled(c.rule, c.photos, c.selection), c.enabled);
}

TEST(MainViewLayout, ResizingStopsAtTheSmallestFrame) {
  // The start is 1024 by 768. The number after it tells which edges move, the next two are the
  // pointer's travel across and down, and the last two the smallest width and height.
  const RECT start = {100, 100, 1124, 868};
  // 1024 - 124 would be 900, below the least width of 975. The edge being dragged gives way and
  // the opposite one stays, so the left edge is still 100 and the right one ends at 1075.
  RECT r = ResizeFrameRect(start, 7, -124, 0, 975, 480);  // right edge toward 900 wide
  EXPECT_EQ(r.right - r.left, 975);
  EXPECT_EQ(r.left, 100);
  // Here the left edge moves and the right one is the anchor: 1024 - 300 = 724 is too narrow, so
  // the left edge stops at 1124 - 975 = 149. Clamping on the wrong side would push the whole frame
  // across the screen.
  r = ResizeFrameRect(start, 5, 300, 0, 975, 480);  // left edge to the right
  EXPECT_EQ(r.right, 1124);
  EXPECT_EQ(r.right - r.left, 975);
  // This drag moves left and top together and enlarges the frame to 1044 by 798. Neither minimum
  // applies, so both edges follow the pointer exactly and the other two stay.
  r = ResizeFrameRect(start, 1, -20, -30, 975, 480);
  EXPECT_TRUE(Same(r, RECT{80, 70, 1124, 868}));
}

TEST(MainViewLayout, SummaryText) {
  // Sizes are in units of 1048576 bytes, so 1572864 shows as 1.5 MB. Free space below 1024 MB is
  // shown in whole megabytes, here 500.
  EXPECT_EQ(FormatSummaryText(0, false, 3, 1572864, true, true, 500ull << 20), L"3 images(1.5 MB)/free space:500 MB");
  // 3 << 29 bytes is one and a half times 2^30, which shows as 1.5 GB with one decimal. The last
  // case of the test pins the switch itself: exactly 1024 MB already reads 1.0 GB.
  EXPECT_EQ(FormatSummaryText(0, false, 3, 0, true, true, 3ull << 29), L"3 images(0.0 MB)/free space:1.5 GB");
  EXPECT_EQ(FormatSummaryText(0, false, 1, 1048576, false, false, 0), L"1 images(1.0 MB)");
  // The fifth argument decides whether the free space is mentioned. With it set and the sixth one
  // false the text still has its second half, with 0 MB; with both false, as in the case before,
  // that half is left out.
  EXPECT_EQ(FormatSummaryText(0, false, 1, 0, true, false, 0), L"1 images(0.0 MB)/free space:0 MB");
  EXPECT_EQ(FormatSummaryText(2, true, 4, 0, false, false, 0), L"4 枚の写真(0.0 MB)");
  EXPECT_EQ(FormatSummaryText(0, true, 4, 0, true, true, 1024ull << 20), L"4 個の画像(0.0 MB)/ドライブの空き:1.0 GB");
}

// Whatever the title, the proposed name is one the save dialog can write.
TEST(MainViewCommands, TheBookFileNameFromTheTitleCanBeSaved) {
  // Each case is another way for a title to be unusable. Windows reserves device names even with
  // an extension, hence the underscore before "nul.trip"; a forbidden character becomes one
  // underscore; a title of dots alone leaves nothing and gives "book". The long title is cut nine
  // units below the limit, which leaves room for the eight of ".q7folio".
  const struct {
    std::u16string title;
    std::wstring name;
  } cases[] = {
      {u"Holiday", L"Holiday"},
      {u"CON", L"_CON"},
      {u"nul.trip", L"_nul.trip"},
      {u"Sea\u007Fside", L"Sea_side"},
      {u"a:b?", L"a_b_"},
      {u"...", L"book"},
      {std::u16string(300, u'T'), std::wstring(kMaxFileNameUnits - 9, L'T')},
  };
  for (const auto& c : cases) {
    // The name comes back without its extension, so the check adds it first: a stem that is fine
    // alone could still pass the length limit once the extension is there.
    const std::wstring name = BookFileSaveName(c.title);
    EXPECT_EQ(name, c.name);
    EXPECT_TRUE(IsSafeFileName(ToU16(name + L".q7folio")));
  }
}

// The print request is a block of bytes with 16-bit numbers stored low byte first, which the
// shifts below put together. The calls cover no stored request, a stored one of the right size,
// and one of the wrong size.
TEST(MainViewCommands, PrintRequestBlankNamesAndWheelSteps) {
  uint8_t job[kPrintJobSize];
  // Without a stored request the block is filled with defaults, and the three 16-bit numbers at 2,
  // 4 and 6 all take the 3 passed as the last argument but one.
  PreparePrintJob(job, nullptr, 0, false, false, 3, 10);
  EXPECT_EQ(job[0], 1);
  EXPECT_EQ(job[2] | job[3] << 8, 3);
  EXPECT_EQ(job[4] | job[5] << 8, 3);
  EXPECT_EQ(job[6] | job[7] << 8, 3);
  EXPECT_EQ(job[8], 1);
  EXPECT_EQ(job[9], 1);
  EXPECT_EQ(job[10], 0);
  EXPECT_EQ(job[13], 0);
  // Filling the stored request with 7 shows which bytes are kept and which are set anew: byte 0 is
  // still 7 afterwards, while byte 11 has become 0. The number at 2 is set anew as well, to 9, one
  // less than the 10 passed last.
  std::vector<uint8_t> stored(kPrintJobSize, 7);
  PreparePrintJob(job, stored.data(), stored.size(), false, true, 0, 10);
  EXPECT_EQ(job[0], 7);
  EXPECT_EQ(job[2] | job[3] << 8, 9);
  EXPECT_EQ(job[11], 0);
  // A block one byte short is not read in part: byte 0 is the default 1 again and not the stored
  // 7. With the fourth argument true, byte 10 is set and the number at 2 starts from 0 in spite of
  // the 5 passed.
  PreparePrintJob(job, stored.data(), stored.size() - 1, true, false, 5, 10);  // wrong size: defaults
  EXPECT_EQ(job[0], 1);
  EXPECT_EQ(job[10], 1);
  EXPECT_EQ(job[2], 0);

  // Taken names are compared without regard to case, as Windows file names are: "NULL1" occupies
  // number 1, so after null0 and null1 the first free one is null2.
  EXPECT_EQ(NextBlankPath(L"C:\\b", {L"C:\\b\\null0", L"C:\\b\\a.jpg", L"C:\\b\\NULL1"}), L"C:\\b\\null2");
  // The sum carries what is left of a wheel turn from one call to the next. A step is 120 units:
  // 60 gives none, another 60 completes one and leaves 0, and -240 is two steps back. Starting
  // from a fresh sum each time would lose the turns of finely graded wheels.
  int sum = 0;
  EXPECT_EQ(TakeWheelSteps(sum, 60), 0);
  EXPECT_EQ(TakeWheelSteps(sum, 60), 1);
  EXPECT_EQ(TakeWheelSteps(sum, -240), -2);
  // Both paths are quoted, since a blank in "Program Files" would otherwise split the argument.
  // The program folder already ends in a backslash, and the file name is put straight behind it.
  EXPECT_EQ(ActualSizeCommandLine(L"C:\\Program Files\\P\\", L"C:\\b\\data", -2),
            L"\"C:\\Program Files\\P\\Pagewright.bin\" \"C:\\b\\data\" nobanner sp=-2");
}

// The list is split once, at the first row whose kind is above 2. Everything after it belongs
// under the thumbnail header, even a later row of kind 2, so "Late" is not moved back up among the
// main rows.
TEST(ExifDialogLines, MainRowsThenTheRestUnderTheThumbnailHeader) {
  // The record starts zeroed, so the fields not set here are 0 and the texts end properly. The
  // copies are unbounded: label and value have to fit their fields with the terminator.
  auto row = [](int32_t kind, const wchar_t* label, const wchar_t* value) {
    _EXIFINFO r = {};
    r.kind = kind;
    wcscpy(r.label, label);
    wcscpy(r.value, value);
    return r;
  };
  _EXIFINFO rows[] = {row(1, L"File", L"a.jpg"), row(2, L"ISO", L"100"), row(1, L"Make", L"M"),
                      row(3, L"Width", L"160"), row(2, L"Late", L"x")};
  struct Case {
    size_t count;
    bool japanese;
    std::wstring text;
  } cases[] = {
      {5, false, L"<<Image Info>>\nFile\ta.jpg\nISO\t100\nMake\tM\n<<Thumbnail Info>>\nWidth\t160\nLate\tx\n"},
      {3, true, L"<<画像の情報>>\nFile\ta.jpg\nISO\t100\nMake\tM\n"},
      {0, false, L"<<Image Info>>\n"},
  };
  // Taking only the first rows of the same array gives the shorter lists. Three rows stop before
  // the one of kind 3, so there is a single header; no rows at all still give that header.
  for (const Case& c : cases) {
    std::vector<_EXIFINFO*> list;
    for (size_t i = 0; i < c.count; ++i) list.push_back(&rows[i]);
    const std::vector<ExifLine> lines = ExifDialogLines(list, c.japanese);
    EXPECT_EQ(ExifCopyText(lines), c.text) << c.count;
    // Five rows and two headers make 7 lines, three rows and one header 4, and the empty list 1.
    ASSERT_EQ(lines.size(), c.count + (c.count > 3 ? 2 : 1));
    std::vector<int> icons;
    for (const ExifLine& line : lines) icons.push_back(line.icon);
    if (c.count == 5) {
      // A header has icon 3 and each row has its kind as its icon, so the fifth 3 in this list is
      // the second header and the sixth is the row "Width".
      EXPECT_EQ(icons, (std::vector<int>{3, 1, 2, 1, 3, 3, 2}));
    }
  }
  // A label without its terminator stops at the end of its field.
  _EXIFINFO full = row(1, L"", L"v");
  std::fill(std::begin(full.label), std::end(full.label), L'L');
  EXPECT_EQ(ExifDialogLines({&full}, false)[1].label, std::wstring(256, L'L'));
}

using booktest::TestApp;

// Default place (1024 x 768) and size level 0 for every test; the
// text-entry hint after a first import (its own tests show it) declined.
void ResetSettings() {
  // The registry key is chosen before the values are written. The settings outlast a test, and the
  // tests change some of them, such as the size level that the size button stores, so every start
  // has to put them back.
  SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
  for (const wchar_t* key : {L"left", L"top", L"right", L"bottom"}) WriteProfileIntEx(L"rect", key, 0, false);
  WriteProfileIntEx(L"app", L"tnsize2", 0, false);
  WriteProfileIntEx(L"app", L"dntdspittxtmsg", 1, false);
}

// A book folder listing JPEGs of w x h named `listed`, two to a spread,
// beside JPEGs named `unlisted` that it does not list; `id` is the book's
// identifier.
std::wstring MakeBookOf(const bwtest::TempDir& dir, const std::vector<std::wstring>& listed,
                        const std::vector<std::wstring>& unlisted = {}, int w = 320, int h = 240,
                        const std::wstring& name = L"00000001", const std::u16string& id = u"") {
  // Returns the folder, with the photos and the saved book data in it. The checks are EXPECTs
  // because the fatal ASSERT macros of the test library work only in functions that return
  // nothing.
  std::wstring folder = dir / name;
  CreateFolderPath(folder);
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetBookId(id);
  book.m_profile.SetTitle(u"View test");
  book.m_profile.SetAuthor(u"Someone");
  book.m_profile.SetLayoutChoice(1, 0);
  book.m_profile.SetOldLayoutCode(255);
  // The layout is applied before the first photo is added, as the photos go into the frames of the
  // layout chosen above.
  book.ApplyLayoutToBook();
  // The listed names come first, so the index alone tells below whether a file is added to the
  // book or only written beside it.
  std::vector<std::wstring> names = listed;
  names.insert(names.end(), unlisted.begin(), unlisted.end());
  for (size_t i = 0; i < names.size(); ++i) {
    std::wstring path = JoinPath(folder, names[i]);
    // The red part steps by 40 and wraps at 256, for example 7 * 40 = 280 gives 24, so
    // neighbouring photos differ in colour and in their bytes.
    EXPECT_TRUE(booktest::SaveJpeg(path, w, h, RGB(40 * i % 256, 120, 200)));
    if (i < listed.size()) book.AddImage(path);
  }
  EXPECT_EQ(SaveBookData(folder, &book), 1);
  return folder;
}

// A book folder with `photos` JPEGs of w x h, two to a spread.
std::wstring MakeBook(const bwtest::TempDir& dir, int photos, int w = 320, int h = 240,
                      const std::wstring& name = L"00000001", const std::u16string& id = u"") {
  // Names the photos p0.jpg, p1.jpg and so on in list order; the tests build the paths of single
  // photos from that numbering.
  std::vector<std::wstring> names;
  for (int i = 0; i < photos; ++i) names.push_back(L"p" + std::to_wstring(i) + L".jpg");
  return MakeBookOf(dir, names, {}, w, h, name, id);
}

// Runs a real editor on a book in a temporary folder. A test sets bookName and bookId, if it needs
// others, before Open, which writes the book and starts the editor. Then it sends commands to the
// view and looks at the windows, the open book or the files. A test may also end the editor itself
// and read the saved book back.
class MainViewTest : public ::testing::Test {
 protected:
  void Open(int photos, int w = 320, int h = 240) {
    // The settings are put back before the editor starts, since the start reads the window place
    // and the size level from them. The pumping at the end lets messages posted during the start
    // arrive before a test looks at anything.
    ResetSettings();
    folder = MakeBook(dir, photos, w, h, bookName, bookId);
    frame = booktest::StartEditorInProcess(app, folder);
    ASSERT_TRUE(frame);
    bwtest::PumpMessagesFor(200);
  }
  void TearDown() override {
    // A test that ends the editor itself also resets the pointer, so that it is not ended a second
    // time here.
    if (app) app->End();
  }
  CChildView& view() { return frame->m_wndView; }
  // Gives the child's rectangle in the coordinates of the view, the ones ComputeViewLayout works
  // in. A missing child gives four -1s, which no expected place equals, so it shows up as a failed
  // comparison.
  RECT ChildRect(UINT id) {
    RECT r = {-1, -1, -1, -1};
    HWND child = GetDlgItem(view().hwnd(), int(id));
    if (!child) return r;
    GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates. The null source window means the screen, and
    // the 2 converts both corners of the rectangle in one call.
    MapWindowPoints(nullptr, view().hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  bool Enabled(UINT id) { return IsWindowEnabled(GetDlgItem(view().hwnd(), int(id))) != 0; }
  // The message is sent, not posted, so the command has run to its end when this returns. A
  // command that opens a modal dialog returns only after the dialog closes; whatever is to close
  // it has to be in place beforehand. A disabled button does not hold the command back, as the
  // message goes to the view directly.
  void Command(UINT id) { SendMessageW(view().hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  // Declared before the editor and therefore destroyed after it: the folder still exists while the
  // editor shuts down and saves into it.
  bwtest::TempDir dir;
  std::wstring folder;
  std::wstring bookName = L"00000001";
  std::u16string bookId;
  // Held by pointer so that one test can end the editor and start it again on the same folder.
  std::unique_ptr<TestApp> app;
  // Belongs to the running editor and is not valid after it is ended; a new start has to set it
  // again.
  CMainFrame* frame = nullptr;
};

TEST_F(MainViewTest, ChildrenSitWhereTheLayoutSaysAtBothSizeLevels) {
  Open(4);
  RECT client;
  GetClientRect(view().hwnd(), &client);
  // The numbers below hold for a client width of 1024 only, so another width ends the test here
  // with a clear reason instead of a row of wrong places.
  ASSERT_EQ(client.right, 1024);
  // The edition is taken from the running editor, so the loop fits whichever edition the test is
  // built for; the fixed rectangles after it check the formula against real numbers.
  for (const ChildPlace& p : ComputeViewLayout(client.right, client.bottom, 0, TheApp()->m_nEdition))
    EXPECT_TRUE(Same(ChildRect(p.id), p.rect)) << p.id;
  EXPECT_TRUE(Same(ChildRect(ID_VIEW_HOME_PAGE), RECT{936, 6, 953, 23}));
  EXPECT_EQ(ChildRect(ID_VIEW_BOOK_SETTINGS).left, 351);
  bwtest::SaveWindowScreenshot(frame->hwnd(), IsJapaneseSystem() ? L"main_view_ja" : L"main_view_en");

  // Each click goes one level up, and from 5 the next one returns to 0. The level is looked at in
  // four places: the view, the width of the list, the height of its rows and the stored setting.
  for (int i = 0; i < 5; ++i) Command(ID_VIEW_THUMB_SIZE);
  EXPECT_EQ(view().SizeLevel(), 5);
  EXPECT_EQ(ChildRect(IDC_PHOTO_LIST).right - ChildRect(IDC_PHOTO_LIST).left, 415);
  EXPECT_EQ(ChildRect(ID_VIEW_BOOK_SETTINGS).left, 451);
  EXPECT_EQ(SendMessageW(view().List(), LB_GETITEMHEIGHT, 0, 0), 176);
  EXPECT_EQ(GetAppProfileInt(L"app", L"tnsize2", -1), 5u);
  Command(ID_VIEW_THUMB_SIZE);
  EXPECT_EQ(view().SizeLevel(), 0);
}

TEST_F(MainViewTest, ButtonsFollowPhotosAndSelection) {
  Open(3);
  EXPECT_FALSE(IsWindowVisible(view().HelpWnd().hwnd()));
  // Opening a book with photos selects the first, so the buttons that need a selection start
  // enabled.
  ASSERT_EQ(view().Selection(), 0);
  EXPECT_TRUE(Enabled(ID_VIEW_MOVE_UP));
  EXPECT_TRUE(Enabled(ID_VIEW_DELETE));
  // A list box sends no LBN_SELCHANGE when its selection is changed by a message, so the view has
  // to be told to update its buttons. Index -1 takes the selection away.
  SendMessageW(view().List(), LB_SETCURSEL, WPARAM(-1), 0);
  view().UpdateControls();
  EXPECT_FALSE(Enabled(ID_VIEW_MOVE_UP));
  EXPECT_FALSE(Enabled(ID_VIEW_OPEN_IMAGE));
  // Deleting stays possible without a selection, as does scrolling to a spread: these two need
  // photos only.
  EXPECT_TRUE(Enabled(ID_VIEW_DELETE));
  EXPECT_TRUE(Enabled(ID_VIEW_SCROLL_TO_SPREAD));

  // Without a selection the commands that need one only say so.
  bwtest::MessageRecorder recorder;
  // These commands reach the view although some of their buttons are disabled, so each handler has
  // to check the selection itself. Four commands must give exactly four messages.
  for (UINT id : {ID_VIEW_MOVE_UP, ID_VIEW_ROTATE_RIGHT, ID_VIEW_COVER_PHOTO, ID_VIEW_EXIF}) Command(id);
  ASSERT_EQ(recorder.messages().size(), 4u);
  for (const auto& m : recorder.messages())
    EXPECT_EQ(m.text, IsJapaneseSystem() ? L"画像が選択されていません。\n画像をクリックして選択してください。"
                                         : L"Image is not selected.");
}

TEST_F(MainViewTest, AnEmptyBookShowsTheDropHintAndOnlyTheAlwaysButtons) {
  Open(0);
  EXPECT_TRUE(IsWindowVisible(view().HelpWnd().hwnd()));
  EXPECT_FALSE(IsWindowVisible(view().BookFrame()));
  // The hint text is looked up in the same string pair as the editor uses, so the comparison holds
  // on Japanese and other systems alike.
  EXPECT_EQ(view().HelpWnd().helpText(), LoadStringPair(IDS_DROP_HINT_JA, IDS_DROP_HINT_EN));
  EXPECT_FALSE(Enabled(ID_VIEW_DELETE));
  EXPECT_FALSE(Enabled(ID_VIEW_BOOK_FILE));
  EXPECT_TRUE(Enabled(ID_VIEW_ADD_IMAGES));
  EXPECT_TRUE(Enabled(ID_VIEW_MANAGER));
  // The hint sits in the middle of the list area.
  RECT hint, list;
  // Both rectangles are in screen coordinates and can be compared directly. The hint is 150 wide
  // in a list of 315; on the right, 20 pixels beyond the list's edge are still accepted.
  GetWindowRect(view().HelpWnd().hwnd(), &hint);
  GetWindowRect(view().List(), &list);
  EXPECT_EQ(hint.right - hint.left, 150);
  EXPECT_GT(hint.left, list.left);
  EXPECT_LT(hint.right, list.right + 20);
  bwtest::SaveWindowScreenshot(frame->hwnd(), IsJapaneseSystem() ? L"main_view_empty_ja" : L"main_view_empty_en");

  // Commands on spreads say there are none.
  bwtest::MessageRecorder recorder;
  Command(ID_VIEW_ACTUAL_SIZE);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text, LoadStringPair(IDS_NO_SPREADS_JA, IDS_NO_SPREADS_EN));
}

TEST_F(MainViewTest, DeletingAllPhotosKeepsAnOutsideMusicFileAndShowsTheHint) {
  Open(3);
  CBookWnd* book = TheBookWnd();
  std::wstring outside = dir / L"my music.wav";
  ASSERT_TRUE(bwtest::WriteBytes(outside, "RIFF...."));
  // Two music files: one in the book's folder, which goes with the photos, and one outside that
  // the book only points to. The path set here makes the outside one the current music, so a
  // deletion that followed the path would remove the user's own file.
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(folder, L"bgm"), "RIFF...."));
  book->m_strBgmPath = outside;
  {
    // Answers the question before the deletion with yes. Its block ends right after the call, so
    // messages are caught for the deletion only.
    bwtest::MessageRecorder yes(IDYES);
    view().DeleteAllPhotos();
  }
  EXPECT_EQ(PathExists(outside), kPathFile);
  EXPECT_EQ(PathExists(JoinPath(folder, L"bgm")), kPathMissing);
  EXPECT_TRUE(book->m_strBgmPath.empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PathExists(JoinPath(folder, L"p" + std::to_wstring(i) + L".jpg")), kPathMissing);
  EXPECT_TRUE(book->m_profile.Title().empty());
  EXPECT_TRUE(book->m_profile.Author().empty());
  EXPECT_EQ(SendMessageW(view().List(), LB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(IsWindowVisible(view().HelpWnd().hwnd()));
  // Saved at once: the file holds no photo.
  CBook reread;
  // Read from the file and not from the open book, which would be empty even if nothing had been
  // saved.
  ASSERT_EQ(LoadBookData(&reread, folder, nullptr, FALSE), 1);
  EXPECT_EQ(reread.GetImageCount(), 0);
}

TEST_F(MainViewTest, DeletingOneMovingAndBlanks) {
  Open(4);
  CBookWnd* book = TheBookWnd();
  std::wstring first;
  // Remembers p0. After one step down and the jump to the bottom the order is p1, p2, p3, p0, and
  // the selection has gone with it from 0 through 1 to 3.
  book->GetImageInfo(0, &first, nullptr, nullptr);
  // Down from the top, then to the bottom: the photo follows the selection.
  Command(ID_VIEW_MOVE_DOWN);
  EXPECT_EQ(view().Selection(), 1);
  Command(ID_VIEW_MOVE_BOTTOM);
  EXPECT_EQ(view().Selection(), 3);
  std::wstring now;
  book->GetImageInfo(3, &now, nullptr, nullptr);
  EXPECT_EQ(now, first);
  Command(ID_VIEW_MOVE_DOWN);  // already at the bottom
  EXPECT_EQ(view().Selection(), 3);

  // Two blanks: null0 and null1 before the selected photo.
  SendMessageW(view().List(), LB_SETCURSEL, 1, 0);
  // Each blank goes in at the selected row, 1, and the selection stays at that row. The second one
  // therefore lands before the first: null1 is at 1, null0 at 2, and the photo that was selected
  // moves on to 3.
  Command(ID_VIEW_INSERT_BLANK);
  Command(ID_VIEW_INSERT_BLANK);
  EXPECT_EQ(book->GetImageCount(), 6);
  std::wstring blank;
  book->GetImageInfo(1, &blank, nullptr, nullptr);
  EXPECT_EQ(blank, JoinPath(folder, L"null1"));
  book->GetImageInfo(2, &blank, nullptr, nullptr);
  EXPECT_EQ(blank, JoinPath(folder, L"null0"));

  // The cover photo toggles back to none.
  Command(ID_VIEW_COVER_PHOTO);
  // The profile holds the index of the selected photo, here 1, and -1 for none; the same command
  // on the same photo takes it back.
  EXPECT_EQ(book->m_profile.I32(3896), 1);
  Command(ID_VIEW_COVER_PHOTO);
  EXPECT_EQ(book->m_profile.I32(3896), -1);

  // One photo deleted: into the trash or gone, never left in the folder.
  SendMessageW(view().List(), LB_SETCURSEL, 0, 0);
  std::wstring victim;
  book->GetImageInfo(0, &victim, nullptr, nullptr);
  {
    bwtest::MessageRecorder yes(IDYES);
    view().DeleteSelectedPhoto();
  }
  EXPECT_EQ(book->GetImageCount(), 5);
  EXPECT_EQ(SendMessageW(view().List(), LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(PathExists(victim), kPathMissing);

  // The thumbnail browser's deletion: indices 0 and 2.
  std::vector<int32_t> indices = {0, 2};
  // The list of indices is a local vector passed by its address, so the message has to be sent:
  // posted, it would be handled when the vector may be gone. Both indices count in the list as it
  // was before the deletion, and 5 photos become 3.
  SendMessageW(view().hwnd(), WM_VIEW_DELETE_LIST, 0, reinterpret_cast<LPARAM>(&indices));
  EXPECT_EQ(book->GetImageCount(), 3);
  EXPECT_EQ(SendMessageW(view().List(), LB_GETCOUNT, 0, 0), 3);
}

TEST_F(MainViewTest, RotationTurnsTheJpegLosslessly) {
  // Sides of different length make a quarter turn visible in the size: 16 by 8 becomes 8 by 16,
  // and the turn back restores it.
  Open(1, 16, 8);
  std::wstring photo = JoinPath(folder, L"p0.jpg");
  Command(ID_VIEW_ROTATE_RIGHT);
  CImg img;
  SIZE size = {0, 0};
  ASSERT_TRUE(LoadImageFileGetSize(photo, &img, &size));
  EXPECT_EQ(size.cx, 8);
  EXPECT_EQ(size.cy, 16);
  Command(ID_VIEW_ROTATE_LEFT);
  ASSERT_TRUE(LoadImageFileGetSize(photo, &img, &size));
  EXPECT_EQ(size.cx, 16);
  EXPECT_EQ(size.cy, 8);
  // Nothing left beside the photo.
  int copies = 0;
  // Finding the prefix at position 0 is a "starts with" test. It counts the photo itself and any
  // working copy named after it, so exactly one has to be left.
  for (const std::wstring& name : bwtest::FilesIn(folder))
    if (name.rfind(L"p0", 0) == 0) ++copies;
  EXPECT_EQ(copies, 1);
}

// The summary's size is the book folder's, photos or none, and it follows an
// attached file deleted from the spread's menu.
TEST_F(MainViewTest, TheSummarySizeCountsCoversAndFollowsADeletedAttachment) {
  Open(0);
  CBookWnd* book = TheBookWnd();
  ASSERT_TRUE(book && book->hwnd());
  // Cuts out the text between the brackets of the summary. If a bracket is missing the whole
  // summary is returned, so a failed comparison prints what was really shown.
  auto shownSize = [&] {
    const std::wstring text = view().SummaryText();
    const size_t open = text.find(L'('), close = text.find(L')');
    return open == std::wstring::npos || close == std::wstring::npos ? text : text.substr(open + 1, close - open - 1);
  };
  // Formats the measured folder size just as the summary does, in megabytes with one decimal.
  // Differences under a tenth of a megabyte are invisible to this test.
  auto folderSize = [&] {
    uint64_t bytes = 0;
    GetFolderSize(bytes, folder);
    return FormatText(L"%.1f MB", double(bytes) / 1048576.0);
  };
  // The cover is 1 MB and the attachment below 2 MB, far above the rounding, so leaving out either
  // one or keeping a stale size changes the text.
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(folder, L"frontcover.jpg"), std::string(1 << 20, 'c')));
  const std::wstring attached = JoinPath(folder, L"add\\clip.wmv");
  ASSERT_TRUE(CreateFolderPath(JoinPath(folder, L"add")));
  ASSERT_TRUE(bwtest::WriteBytes(attached, std::string(2 << 20, 'm')));
  auto add = std::make_unique<_SPADD>();
  add->path = ToU16(attached);
  // The attachment is put into the book behind the view's back, so the refresh message is what
  // makes the summary measure the folder again.
  book->m_arrAddFiles.push_back(std::move(add));
  SendMessageW(view().hwnd(), WM_VIEW_REFRESH, 0, 0);  // as after any change of the book
  const std::wstring before = folderSize();
  EXPECT_EQ(shownSize(), before) << "a book of covers and attachments shows their size";

  // The menu command acts on the attachment at this index, which opening the menu would otherwise
  // have set.
  book->m_nMenuIndex = 0;
  SendMessageW(book->hwnd(), WM_COMMAND, ID_OBJ_DELETE_ATTACHMENT, 0);
  ASSERT_EQ(PathExists(attached), kPathMissing);
  // Shows that the deletion changed the text at all; without it a summary that was never refreshed
  // could pass the next check.
  ASSERT_NE(folderSize(), before);
  EXPECT_EQ(shownSize(), folderSize());
}

TEST_F(MainViewTest, TheBookFileCommandWritesTheEditableFile) {
  Open(2);
  std::wstring path = dir / L"out.q7folio";
  ASSERT_TRUE(view().WriteBookFileTo(path));
  std::string bytes = bwtest::ReadBytes(path);
  EXPECT_NE(bytes.find("DoduvFileE"), std::string::npos);
}

// An export ended half-way left its new file beside the user's file and a web
// book's page folder in the temporary folder, each named in the settings:
// the editor's next start removes them, and the records.
TEST_F(MainViewTest, TheNextStartRemovesWhatAnExportEndedHalfWayLeft) {
  // The records are written before Open, so the key has to be chosen here first. Open resets other
  // settings but not these two, and they are still there when the editor starts.
  SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
  const std::wstring left = dir / L"bw1A2F.tmp";
  ASSERT_TRUE(bwtest::WriteBytes(left, "half a book file"));
  ASSERT_TRUE(WriteProfileStringEx(L"app", L"bookfiletmp", left.c_str(), false));
  std::wstring pages;
  // Only a free name in the temporary folder is needed; the next line makes a folder under it,
  // with one page inside so that the removal has to deal with a folder that is not empty.
  MakeTempFileName(pages, L".tmp");
  ASSERT_TRUE(CreateFolderPath(pages));
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(pages, L"00000000.jpg"), "a page"));
  ASSERT_TRUE(WriteProfileStringEx(L"app", L"webpagestmp", pages.c_str(), false));
  Open(2);
  EXPECT_EQ(PathExists(left), kPathMissing);
  EXPECT_EQ(GetProfileStringEx(L"app", L"bookfiletmp", false), L"");
  EXPECT_EQ(PathExists(pages), kPathMissing);
  EXPECT_EQ(GetProfileStringEx(L"app", L"webpagestmp", false), L"");
}

// A book file that cannot be written is told once, naming the file and the
// reason; the older file of that name keeps its bytes and nothing else is
// left beside it.
TEST_F(MainViewTest, ABookFileThatCannotBeWrittenIsToldAndTheOlderFileStays) {
  Open(2);
  bwtest::SmallDisk disk(128);
  ASSERT_FALSE(disk.path().empty()) << disk.error();
  const std::wstring path = disk / L"book.q7folio";
  const std::string older(20000, 'o');
  ASSERT_TRUE(bwtest::WriteBytes(path, older));
  CBookWnd* book = TheBookWnd();
  std::wstring photo;
  book->GetImageInfo(0, &photo, nullptr, nullptr);
  const std::wstring music = dir / L"music.mp3";  // more than the disk holds
  ASSERT_TRUE(bwtest::WriteBytes(music, std::string(300000, 'm')));
  const std::wstring told = LoadStringPair(IDS_FILE_NOT_WRITTEN_JA, IDS_FILE_NOT_WRITTEN_EN);
  const std::wstring unreadable = LoadStringPair(IDS_FILE_NOT_READ_JA, IDS_FILE_NOT_READ_EN);
  const struct {
    const char* what;
    bool large;        // the music fills the disk
    bool photoHeld;    // another program holds the first photo
    std::wstring reason;
  } cases[] = {
      {"full disk", true, false, LoadStringPair(IDS_DISK_FULL_JA, IDS_DISK_FULL_EN)},
      {"unreadable photo", false, true, FormatText(unreadable.c_str(), photo.c_str())},
  };
  // Both cases run on the same file, one after the other. Each must leave it exactly as it was, or
  // the next would start from a damaged one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    book->m_strBgmPath = c.large ? music : L"";
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.photoHeld) {
      // Share mode 0 keeps every other open of the photo from succeeding while this handle exists,
      // so writing the book file fails at reading it. The handle is closed after the attempt,
      // because the last part needs the photo readable.
      held = CreateFileW(photo.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    bwtest::MessageRecorder recorder;
    EXPECT_FALSE(view().WriteBookFileTo(path));
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    // Comparing the whole list checks the text and the number together: a second message, or none,
    // fails as well. The reason is itself a finished text set into the outer one.
    EXPECT_EQ(recorder.texts(), std::vector<std::wstring>{FormatText(told.c_str(), path.c_str(), c.reason.c_str())});
    EXPECT_EQ(bwtest::ReadBytes(path), older);
    // The only file on the disk is the older one, so a partly written new file has been removed
    // after the failure.
    EXPECT_EQ(bwtest::FilesIn(disk.path()), std::vector<std::wstring>{L"book.q7folio"});
  }
  // With room and every photo readable, the new file takes the old one's place.
  book->m_strBgmPath.clear();
  bwtest::MessageRecorder recorder;
  EXPECT_TRUE(view().WriteBookFileTo(path));
  EXPECT_TRUE(recorder.texts().empty());
  // The 27 units compared are the whole heading of the file, product name, file kind and version.
  // The older file was all 'o', so this also proves that it was replaced.
  EXPECT_EQ(bwtest::ReadBytes(path).compare(0, 27, "Brambleworx DoduvFileE V2.0"), 0);
  EXPECT_EQ(bwtest::FilesIn(disk.path()), std::vector<std::wstring>{L"book.q7folio"});
}

}  // namespace

namespace {

TEST_F(MainViewTest, DraggingTheRightEdgeStopsAtTheSmallestWidth) {
  Open(2);
  RECT before;
  GetWindowRect(frame->hwnd(), &before);
  const int y = (before.top + before.bottom) / 2;
  SetForegroundWindow(frame->hwnd());
  // The drag starts 4 pixels inside the right edge, where the frame takes hold for resizing. It
  // asks for 1024 - 150 = 874, below the least width, so the frame stops at 975.
  bwtest::DragAndPump({before.right - 4, y}, {before.right - 4 - 150, y}, 10, 30);
  RECT after;
  GetWindowRect(frame->hwnd(), &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right - after.left, 975);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  // The children follow the new width.
  RECT close;
  GetWindowRect(GetDlgItem(view().hwnd(), ID_VIEW_CLOSE), &close);
  // The close button starts 25 pixels before the right edge, just as 999 does at a width of 1024,
  // so the children were laid out for the clamped width and not for the one asked for.
  EXPECT_EQ(close.left - after.left, 975 - 25);
}

}  // namespace

namespace {

TEST_F(MainViewTest, ImportCopiesBesideTheBookUnderFreeNamesAtTheChosenPlace) {
  Open(5);
  // Set after Open, which leaves this value alone, and put back to 1 at the end because it would
  // stay for later tests.
  WriteProfileIntEx(L"app", L"import", 0, false);  // as given
  CBookWnd* book = TheBookWnd();
  std::wstring outside = dir / L"outside";
  CreateFolderPath(outside);
  FileList files;
  for (const wchar_t* name : {L"a.jpg", L"p1.jpg", L"c.jpg"}) {
    std::wstring path = JoinPath(outside, name);
    ASSERT_TRUE(booktest::SaveJpeg(path, 32, 24, RGB(200, 10, 10)));
    files.push_back(path);
  }
  std::wstring infoExt;
  GetTextFileExt(TheApp()->m_nEdition, infoExt);
  // The text file with the photo's stem has to travel with the photo; it is looked for in the
  // book's folder further down.
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(outside, L"a" + infoExt), "info"));
  files.push_back(JoinPath(folder, L"p0.jpg"));  // already the book's own
  // Position 2 puts the four files at 2 to 5, in the order given, and 5 + 4 makes 9. The last one
  // is already in the folder: it is listed again under its own path, now at 0 and at 5, without a
  // second copy.
  view().ImportFiles(files, 2);
  ASSERT_EQ(book->GetImageCount(), 9);
  std::vector<std::wstring> paths;
  for (int i = 0; i < 9; ++i) {
    std::wstring p;
    book->GetImageInfo(i, &p, nullptr, nullptr);
    paths.push_back(p);
  }
  EXPECT_EQ(paths[2], JoinPath(folder, L"a.jpg"));
  // The book's p1.jpg keeps its name; the new one gets a free one beside it.
  EXPECT_NE(paths[3], JoinPath(folder, L"p1.jpg"));
  // Only the beginning "p1_" is fixed. The rest of the free name is left open, and the check that
  // the file exists shows that the name in the book is the one really written.
  EXPECT_EQ(paths[3].rfind(JoinPath(folder, L"p1_"), 0), 0u);
  EXPECT_EQ(PathExists(paths[3]), kPathFile);
  EXPECT_EQ(paths[4], JoinPath(folder, L"c.jpg"));
  EXPECT_EQ(paths[5], JoinPath(folder, L"p0.jpg"));
  EXPECT_EQ(PathExists(JoinPath(folder, L"a" + infoExt)), kPathFile);
  EXPECT_EQ(PathExists(JoinPath(outside, L"a.jpg")), kPathFile);  // copied, not moved
  // The selection moves to the first of the imported photos.
  EXPECT_EQ(view().Selection(), 2);
  EXPECT_EQ(SendMessageW(view().List(), LB_GETCOUNT, 0, 0), 9);
  CBook reread;
  ASSERT_EQ(LoadBookData(&reread, folder, nullptr, FALSE), 1);
  EXPECT_EQ(reread.GetImageCount(), 9);
  WriteProfileIntEx(L"app", L"import", 1, false);
}

// A photo named like one of the book's own files, or with the stem of a
// photo of the book (which names that photo's caption), comes in under a
// name of its own: each keeps its own picture and caption, and the cover,
// the music and the other photo's caption stay as they were (absent ones
// absent).
TEST_F(MainViewTest, AnImportedPhotoTakesNoneOfTheBooksFilesAndNoOtherPhotosCaption) {
  Open(2);
  WriteProfileIntEx(L"app", L"import", 0, false);  // as given
  CBookWnd* book = TheBookWnd();
  std::wstring infoExt;
  GetTextFileExt(TheApp()->m_nEdition, infoExt);
  const std::wstring first = dir / L"first", second = dir / L"second";
  ASSERT_TRUE(CreateFolderPath(first) && CreateFolderPath(second));
  // Writes a photo and, unless the caption is empty, a text file with the same stem beside it.
  // Sharing the stem is what ties a caption to its photo, and why IMG_1.png and IMG_1.jpg would
  // share one.
  auto photo = [&](const std::wstring& path, COLORREF colour, const std::string& caption) {
    std::wstring info = path;
    ReplacePathExt(infoExt, info);
    return booktest::SaveJpeg(path, 48, 32, colour) && (caption.empty() || bwtest::WriteBytes(info, caption));
  };
  // The book's IMG_1.jpg and its caption.
  ASSERT_TRUE(photo(JoinPath(first, L"IMG_1.jpg"), RGB(0, 0, 200), "jpg caption"));
  // Position -1 puts the photo at the end, which is why each row below finds its new photo at the
  // old count.
  view().ImportFiles({JoinPath(first, L"IMG_1.jpg")}, -1);
  const std::wstring cover = JoinPath(folder, L"frontcover.jpg"), music = JoinPath(folder, L"bgm");
  const std::wstring img1 = JoinPath(folder, L"IMG_1.jpg"), img1Caption = JoinPath(folder, L"IMG_1" + infoExt);
  ASSERT_EQ(bwtest::ReadBytes(img1Caption), "jpg caption");
  // The files of the book a photo must not take: their bytes, "-" when absent.
  auto bookFiles = [&] {
    // A snapshot by path, taken before and after each import and compared as a whole. The "-"
    // keeps an absent file apart from an empty one, so a file created where there was none is
    // noticed too.
    std::map<std::wstring, std::string> files;
    for (const std::wstring& file : {cover, music, img1, img1Caption})
      files[file] = PathExists(file) == kPathFile ? bwtest::ReadBytes(file) : "-";
    return files;
  };

  struct Row {
    const char* what;
    std::wstring source;
    std::string caption;
  } rows[] = {
      {"a photo named like the cover, into a book without one", JoinPath(second, L"frontcover.jpg"),
       "cover-named caption"},
      {"a picture named like the music, into a book without music", JoinPath(second, L"bgm"), ""},
      {"a photo with the stem of a photo of the book", JoinPath(second, L"IMG_1.png"), "png caption"},
      {"the book's own cover chosen as a photo", cover, ""},
  };
  // The sources of the first three rows are made here; the fourth is the book's own cover and
  // exists only once its row begins.
  ASSERT_TRUE(photo(rows[0].source, RGB(200, 0, 0), rows[0].caption));
  ASSERT_TRUE(photo(rows[1].source, RGB(0, 200, 0), rows[1].caption));
  ASSERT_TRUE(photo(rows[2].source, RGB(200, 0, 200), rows[2].caption));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The cover is set only for the last row, since the first row needs a book without one. It
    // happens before the snapshot, so the new cover counts as part of the state that must not
    // change.
    if (row.source == cover) {
      ASSERT_TRUE(book->SetFrontCoverImage(JoinPath(first, L"IMG_1.jpg")));
    }
    const std::map<std::wstring, std::string> before = bookFiles();
    const int count = book->GetImageCount();
    const std::string bytes = bwtest::ReadBytes(row.source);
    view().ImportFiles({row.source}, -1);
    ASSERT_EQ(book->GetImageCount(), count + 1);
    std::wstring path, wanted, name;
    book->GetImageInfo(count, &path, nullptr, nullptr);
    GetPathFileName(path, name);
    GetPathFileName(row.source, wanted);
    // Compared without case, because Windows would take a name that differs only in case for the
    // same file.
    EXPECT_NE(_wcsicmp(name.c_str(), wanted.c_str()), 0) << name;
    EXPECT_EQ(bwtest::ReadBytes(path), bytes);
    std::wstring caption = path;
    ReplacePathExt(infoExt, caption);
    // A missing caption reads as an empty text, so the rows without a caption also check that the
    // photo did not pick up someone else's.
    EXPECT_EQ(PathExists(caption) == kPathFile ? bwtest::ReadBytes(caption) : "", row.caption);
    EXPECT_EQ(bookFiles(), before);
  }
  // The next start reads every photo back, none taken for a file of the book.
  CBook reread;
  ASSERT_EQ(LoadBookData(&reread, folder, nullptr, FALSE), 1);
  EXPECT_EQ(booktest::PhotoFileNames(reread), booktest::PhotoFileNames(*book));
  // Two photos from the start, IMG_1 and the four rows: 2 + 1 + 4 = 7.
  EXPECT_EQ(reread.GetImageCount(), 2 + 1 + int(std::size(rows)));
  WriteProfileIntEx(L"app", L"import", 1, false);
}

// An editor left open on its folder while the manager gave that folder to
// the next book (one before it deleted or moved) writes nothing over that
// book at its close: the edited book goes to a file beside the folder, and
// the user is told where. A folder that still holds the book, or no book at
// all, is saved into as always.
TEST_F(MainViewTest, AtCloseAFolderThatHoldsAnotherBookIsNotWrittenOver) {
  struct Row {
    const char* what;
    bool anotherBook, dataGone;
  } rows[] = {{"another book moved into the folder", true, false},
              {"the folder still holds the book", false, false},
              {"the folder lost its data file", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The loop variable refers into the array, so the difference of the addresses is the row
    // number. Each row gets a shelf of its own, and nothing left by one row can be taken for the
    // result of the next.
    const std::wstring shelf = L"shelf" + std::to_wstring(&row - rows);
    bookName = shelf + L"\\00000001";
    bookId = u"EDITED-BOOK-00000001";
    Open(2);
    std::string other;
    if (row.anotherBook) {
      // The book after it takes its number, as the manager's renumbering does.
      const std::wstring next = MakeBook(dir, 1, 320, 240, shelf + L"\\00000002", u"OTHER-BOOK-000000002");
      // The bytes of the other book are kept before the folders are exchanged, to compare after
      // the close. The editor's folder is moved away first, which frees its name for the other
      // book while the editor stays open on that path.
      other = bwtest::ReadBytes(JoinPath(next, L"data"));
      ASSERT_TRUE(MoveFileW(folder.c_str(), (dir / (shelf + L"\\moved")).c_str()));
      ASSERT_TRUE(MoveFileW(next.c_str(), folder.c_str()));
    }
    if (row.dataGone) {
      ASSERT_TRUE(DeleteFileW(JoinPath(folder, L"data").c_str()));
    }
    // The changed title marks the version in the editor, so wherever the book is found afterwards
    // it can be told from the one saved at the start.
    TheBookWnd()->m_profile.SetTitle(u"Edited");
    // Has to exist before the editor is ended, as the message about the other place comes during
    // the close.
    bwtest::MessageRecorder messages;
    app->End();
    app.reset();
    // The file stands beside the folder, with the folder's name and ".data" added. In the two
    // other cases it must not appear at all.
    const std::wstring aside = dir / (shelf + L"\\00000001.data");
    CBook saved;
    if (row.anotherBook) {
      EXPECT_EQ(bwtest::ReadBytes(JoinPath(folder, L"data")), other);
      EXPECT_EQ(messages.texts(), std::vector<std::wstring>{FormatText(
                                      LoadStringPair(IDS_BOOK_SAVED_ASIDE_JA, IDS_BOOK_SAVED_ASIDE_EN).c_str(),
                                      folder.c_str(), aside.c_str())});
      ASSERT_EQ(LoadBookData(&saved, aside, nullptr, FALSE), 1);
    } else {
      EXPECT_TRUE(messages.texts().empty());
      EXPECT_EQ(PathExists(aside), kPathMissing);
      ASSERT_EQ(LoadBookData(&saved, folder, nullptr, FALSE), 1);
    }
    EXPECT_TRUE(saved.m_profile.Title() == u"Edited");
    EXPECT_TRUE(saved.m_profile.BookId() == u"EDITED-BOOK-00000001");
    EXPECT_EQ(booktest::PhotoFileNames(saved), (std::vector<std::wstring>{L"p0.jpg", L"p1.jpg"}));
  }
}

TEST_F(MainViewTest, PhotosDroppedOnTheHintFillAnEmptyBook) {
  Open(0);
  std::wstring outside = dir / L"drop";
  CreateFolderPath(outside);
  ASSERT_TRUE(booktest::SaveJpeg(JoinPath(outside, L"d.jpg"), 32, 24, RGB(10, 200, 10)));
  auto list = std::make_unique<FileList>(FileList{JoinPath(outside, L"d.jpg")});
  // The list is handed over with the message, and the view imports it when the message is taken
  // from the queue. Nothing has happened yet when this returns, hence the wait for the count and
  // the short pumping after it for the windows to change places.
  ASSERT_TRUE(PostFileList(view().hwnd(), std::move(list)));
  ASSERT_TRUE(bwtest::PumpUntil([] { return TheBookWnd()->GetImageCount() == 1; }));
  bwtest::PumpMessagesFor(300);
  EXPECT_FALSE(IsWindowVisible(view().HelpWnd().hwnd()));
  EXPECT_TRUE(IsWindowVisible(view().BookFrame()));
  EXPECT_EQ(PathExists(JoinPath(folder, L"d.jpg")), kPathFile);
}

}  // namespace

namespace {

// Cancels the first dialog that becomes active, remembering it.
HWND g_cancelledDialog = nullptr;
// A timer callback, so it also runs inside the message loop of a modal dialog, which is what lets
// it close a dialog the test is waiting in. "#32770" is the window class of Windows dialogs. The
// cancel is posted so that the callback returns before the dialog goes, and a remembered dialog
// makes all later ticks do nothing.
void CALLBACK CancelActiveDialog(HWND, UINT, UINT_PTR, DWORD) noexcept {
  HWND active = GetActiveWindow();
  wchar_t cls[16] = {};
  if (g_cancelledDialog || !active || !GetClassNameW(active, cls, 16) || wcscmp(cls, L"#32770") != 0) return;
  g_cancelledDialog = active;
  PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
}

// The selected photo's rows in the information dialog, and its copy button.
TEST_F(MainViewTest, TheExifDialogListsTheSelectedPhotosRowsAndCopiesThemAsText) {
  Open(2);
  // The second photo gains EXIF data with a thumbnail directory.
  const std::wstring photo = JoinPath(folder, L"p1.jpg");
  std::string jpeg = bwtest::ReadBytes(photo);
  ASSERT_GT(jpeg.size(), 2u);
  exiftest::Tiff t(false);
  const exiftest::Dir exif{{t.Ascii(0x9003, "2009:05:17 10:22:31"), t.Short(0x8827, 200)}};
  const exiftest::Dir ifd1{{t.Short(0x0103, 6), t.Long(0x011A, 72)}};
  const exiftest::Bytes tiff =
      t.Build(exiftest::Dir{{t.Ascii(0x010F, "Maker"), t.Ascii(0x0110, "Model X"), t.ExifPointer(exif)}}, &ifd1,
              exiftest::Thumbnail(16, 12));
  // The head of an APP1 segment: marker FF E1, then the length with its high byte first. The
  // length counts its own 2 bytes and the 6 of the "Exif" mark besides the data, hence the 8.
  std::string app1 = {char(0xFF), char(0xE1), char((tiff.size() + 8) >> 8), char((tiff.size() + 8) & 0xFF)};
  // The length 6 is given because the mark ends in two zero bytes, which would be lost if the text
  // were read up to its first zero.
  app1 += std::string("Exif\0\0", 6) + std::string(tiff.begin(), tiff.end());
  // The segment goes in straight after the first two bytes, the start marker of a JPEG; the rest
  // of the picture follows unchanged.
  ASSERT_TRUE(bwtest::WriteBytes(photo, jpeg.substr(0, 2) + app1 + jpeg.substr(2)));
  // The file was changed outside the editor, so rows already read for this photo have to be
  // dropped before they are asked for again.
  TheBookWnd()->DiscardImageExif(1);
  SendMessageW(view().List(), LB_SETCURSEL, 1, 0);

  const std::vector<_EXIFINFO*>* rows = TheBookWnd()->GetImageExif(1);
  ASSERT_TRUE(rows);
  const bool japanese = IsJapaneseSystem();
  // Expected: the header, the leading rows of kinds 1 and 2, the thumbnail header, the rest.
  std::vector<std::pair<int, std::wstring>> expected = {{3, japanese ? L"<<画像の情報>>" : L"<<Image Info>>"}};
  std::wstring text = expected[0].second + L"\n";
  size_t i = 0;
  // One index runs through both passes. The first takes rows until one has a kind above 2, the
  // second takes all that remain, and its header is added only if something does. The list and the
  // copied text are built side by side so that they hold the same rows.
  for (bool thumb : {false, true}) {
    if (thumb && i < rows->size()) {
      expected.push_back({3, japanese ? L"<<縮小画像の情報>>" : L"<<Thumbnail Info>>"});
      text += expected.back().second + L"\n";
    }
    for (; i < rows->size() && (thumb || (*rows)[i]->kind <= 2); ++i) {
      expected.push_back({(*rows)[i]->kind, std::wstring((*rows)[i]->label) + L"|" + (*rows)[i]->value});
      text += std::wstring((*rows)[i]->label) + L"\t" + (*rows)[i]->value + L"\n";
    }
  }
  ASSERT_GT(expected.size(), 4u);
  // Makes sure that there is a thumbnail row; without one the second header would be missing from
  // both sides and go untested.
  ASSERT_TRUE(std::any_of(rows->begin(), rows->end(), [](const _EXIFINFO* r) { return r->kind == 3; }));

  std::vector<std::pair<int, std::wstring>> shown;
  std::wstring title, copied;
  std::vector<std::wstring> headings;
  // Set up before the command, which does not return while the dialog is open. The function given
  // here runs on the open dialog, and IDOK then closes it.
  bwtest::CommandToDialog closer(IDC_EXIF_LIST, IDOK, [&](HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_EXIF_LIST);
    const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
      wchar_t cells[2][256] = {};
      for (int column = 0; column < 2; ++column) {
        LVITEMW cell = {};
        cell.iSubItem = column;
        cell.pszText = cells[column];
        cell.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&cell));
      }
      LVITEMW icon = {};
      icon.mask = LVIF_IMAGE;
      icon.iItem = item;
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&icon));
      // A header line has no text in its second column and is kept as it is; a row is joined with
      // "|", the form used for the expected list.
      shown.push_back({icon.iImage, cells[1][0] ? std::wstring(cells[0]) + L"|" + cells[1] : cells[0]});
    }
    // Both columns have a caption and room for their texts.
    for (int column = 0; column < 2; ++column) {
      wchar_t heading[32] = {};
      LVCOLUMNW col = {};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = heading;
      col.cchTextMax = 32;
      SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&col));
      headings.push_back(heading);
      EXPECT_GT(col.cx, 30) << column;
    }
    wchar_t caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    title = caption;
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    bwtest::SaveWindowScreenshot(dialog, japanese ? L"exif_dialog_ja" : L"exif_dialog_en");
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXIF_COPY, BN_CLICKED), 0);
    CClipboard clipboard(dialog);
    std::vector<unsigned char> bytes;
    // The clipboard block may be larger than the text, so the copy stops at the first zero and at
    // the end of the block at the latest. A block too short for the text and its terminator leaves
    // the result empty, and the comparison after the dialog fails.
    if (clipboard.Get(CF_UNICODETEXT, bytes) && bytes.size() >= (text.size() + 1) * sizeof(wchar_t)) {
      const wchar_t* chars = reinterpret_cast<const wchar_t*>(bytes.data());
      copied.assign(chars, wcsnlen(chars, bytes.size() / sizeof(wchar_t)));
    }
  });
  Command(ID_VIEW_EXIF);
  ASSERT_TRUE(closer.done());
  EXPECT_EQ(title, japanese ? L"画像の情報" : L"Image info");
  EXPECT_EQ(headings, (japanese ? std::vector<std::wstring>{L"項目", L"値"} : std::vector<std::wstring>{L"Item", L"Value"}));
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(copied, text);
}

TEST_F(MainViewTest, ThePrintCommandOpensTheWizardAndACancelKeepsTheStoredRequest) {
  Open(2);
  // Reads the stored request as a string for an easy comparison. The buffer it receives is the
  // caller's to free with delete[]; with nothing stored the result is empty.
  auto stored = [] {
    BYTE* data = nullptr;
    UINT size = 0;
    GetAppProfileBinary(L"app", L"print", data, size);
    std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    delete[] data;
    return bytes;
  };
  const std::string before = stored();
  g_cancelledDialog = nullptr;
  // The timer belongs to no window and ticks in the message loop of the wizard, which runs inside
  // the Command below. Without it the test would wait in the wizard for good.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, CancelActiveDialog);
  Command(ID_VIEW_PRINT);
  KillTimer(nullptr, timer);
  // Proves that a dialog did open; otherwise an unchanged request would say nothing about
  // cancelling.
  ASSERT_NE(g_cancelledDialog, nullptr);
  EXPECT_EQ(stored(), before);  // nothing printed, nothing kept
}

}  // namespace

// A double click on a photo in the list turns to its spread and opens the
// text of its frame in the rich-text editor.
TEST_F(MainViewTest, ADoubleClickOnAPhotoOpensItsFramesText) {
  Open(4);
  RECT item;
  ASSERT_NE(SendMessageW(view().List(), LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item)), LB_ERR);
  POINT at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(view().List(), &at);
  int spreadShown = -1;
  // The spread is noted while the text editor is open, and the cancel closes it. The front cover
  // is recorded as -2, so a spread number left over behind the cover cannot pass for the right
  // one.
  bwtest::CommandToDialog close(IDC_RTF_EDIT, IDCANCEL, [&](HWND) {
    spreadShown = TheBookWnd()->m_bFrontCover ? -2 : TheBookWnd()->m_nCurSpread;
  });
  // The clicks come from another thread because this one has to keep handling messages, including
  // those of the dialog the second click opens. The short pauses keep both clicks within the
  // double-click time.
  std::thread clicks([at] {
    bwtest::MouseMoveTo(at);
    Sleep(50);
    for (int i = 0; i < 2; ++i) {
      bwtest::MouseButton(true);
      Sleep(20);
      bwtest::MouseButton(false);
      Sleep(20);
    }
  });
  EXPECT_TRUE(bwtest::PumpUntil([&] { return close.done(); }, 8000));
  clicks.join();
  bwtest::PumpMessagesFor(200);
  // Two photos to a spread put rows 2 and 3 on the spread with index 1, as 3 / 2 = 1.
  EXPECT_EQ(spreadShown, 1);
}

namespace {

// A book lists photos by their names whatever they are (the import takes a
// photo by its bytes): opening and closing it keeps each of them, listed
// still; a file it neither lists nor can use still goes.
TEST_F(MainViewTest, OpeningAndClosingKeepsEveryPhotoTheBookListsWhateverItsName) {
  // This test writes its own book and starts the editor itself instead of calling Open, so it has
  // to reset the settings too.
  ResetSettings();
  const struct {
    const wchar_t* name;
    bool listed;
  } rows[] = {{L"IMG_0001", true}, {L"pic.jpg_large", true}, {L"p0.jpg", true}, {L"IMG_0002", false}};
  std::vector<std::wstring> listed, unlisted;
  for (const auto& row : rows) (row.listed ? listed : unlisted).push_back(row.name);
  folder = MakeBookOf(dir, listed, unlisted, 64, 48);
  std::vector<std::string> bytes;
  // Taken before the editor starts, since the files may be tidied at the start as well as at the
  // close.
  for (const auto& row : rows) bytes.push_back(bwtest::ReadBytes(JoinPath(folder, row.name)));

  frame = booktest::StartEditorInProcess(app, folder);
  ASSERT_TRUE(frame);
  bwtest::PumpMessagesFor(200);
  EXPECT_EQ(TheBookWnd()->GetImageCount(), int(listed.size()));  // none taken twice
  app->End();
  app.reset();

  CBook saved;
  ASSERT_EQ(LoadBookData(&saved, folder, nullptr, FALSE), 1);
  std::vector<std::wstring> names;
  for (int i = 0; i < saved.GetImageCount(); ++i) {
    std::wstring name;
    GetPathFileName(saved.GetImageFrame(i)->m_strPhotoPath, name);
    names.push_back(name);
  }
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::wstring path = JoinPath(folder, rows[i].name);
    // Counting finds both errors at once: a listed photo that was lost gives 0, and one taken in a
    // second time from the folder gives 2.
    EXPECT_EQ(std::count(names.begin(), names.end(), rows[i].name), rows[i].listed ? 1 : 0);
    if (rows[i].listed)
      EXPECT_TRUE(bwtest::ReadBytes(path) == bytes[i]);
    else
      EXPECT_EQ(PathExists(path), kPathMissing);
  }
}

// A "layout.2" that cannot be read for one run (a later version's, told; a
// locked one) gives the built-in layout's two spreads instead of the book's
// twelve: closing the book then keeps every object and the attached file,
// and with the layout readable again they are on its spreads once more.
TEST_F(MainViewTest, AnUnreadableLayoutForOneRunKeepsEveryObjectAndAttachedFile) {
  ResetSettings();
  const std::wstring unsupported = LoadStringPair(IDS_LAYOUT_UNSUPPORTED_JA, IDS_LAYOUT_UNSUPPORTED_EN);
  for (const bwtest::UnreadableLayoutCase& row : bwtest::kUnreadableLayouts) {
    SCOPED_TRACE(row.what);
    // A new folder for each row, since both the damaged layout and the saved book would otherwise
    // carry over. The editor is ended before the row is over, so the folder is free when it is
    // removed.
    bwtest::TempDir bookDir;
    folder = MakeBook(bookDir, 12, 64, 48);
    {
      CBook book;
      ASSERT_EQ(LoadBookData(&book, folder, nullptr, FALSE), 1);
      book.m_profile.SetLayoutChoice(5, 16);  // six to a spread: two spreads
      // The book gets a layout file of its own with twelve spreads. The choice above applies only
      // while that file cannot be read: 12 photos at six to a spread are then 2 spreads.
      ASSERT_TRUE(bwtest::UseOwnLayoutWithObjects(book));
      ASSERT_EQ(SaveBookData(folder, &book), 1);
    }
    {
      // The layout is unreadable only while this object lives. The block therefore encloses the
      // whole first run, the saving at its close included, and ends before the second start.
      bwtest::UnreadableLayout unreadable(folder, row.locked);
      ASSERT_TRUE(unreadable.made());
      bwtest::MessageRecorder messages;
      frame = booktest::StartEditorInProcess(app, folder);
      ASSERT_TRUE(frame);
      EXPECT_EQ(TheBookWnd()->GetSpreadCount(), 2);
      app->End();
      app.reset();
      const std::vector<std::wstring> told = messages.texts();
      // The two sides must agree: a layout of a later version is told at least once, a locked one
      // is not told by this message.
      EXPECT_EQ(std::count(told.begin(), told.end(), unsupported) > 0, !row.locked);
    }
    EXPECT_EQ(bwtest::ReadBytes(JoinPath(folder, L"add\\doc.pdf")), bwtest::kAttachedBytes);
    frame = booktest::StartEditorInProcess(app, folder);
    ASSERT_TRUE(frame);
    // Twelve spreads show that the book's own layout is in use again, and the objects are compared
    // with the full set put in at the start, so one lost or moved by the close with two spreads is
    // found.
    EXPECT_EQ(TheBookWnd()->GetSpreadCount(), 12);
    EXPECT_EQ(bwtest::ObjectsOf(*TheBookWnd()), bwtest::kOwnLayoutObjects);
    app->End();
    app.reset();
  }
}

}  // namespace
