// The print wizard run as the user runs it: every page is a real dialog,
// driven by button clicks from a timer inside its own modal loop, and the
// print goes end to end into a PostScript file printer of the test prefix.
#include "editor/dialogs/print_wizard.h"

#include <dlgs.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/portable/print_plan.h"
#include "bookmodel/print_driver.h"
#include "bookmodel/tests/pixel_support.h"
#include "editor/dialogs/print_pages.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_printer.h"
#include "foundation/testing/test_support.h"
#include "resources/print_wizard_ids.h"

namespace {

enum class Page { kNone, kKind, kOneSpread, kOneSpreadStyle, kRange, kRangeStyle, kPrinter, kContactSheet };

// Tells a page by a control that marks it out, so it works in both languages. cmb4 is an id from
// the system's common dialogs, so the printer page must also have the Back button. GetDlgItem
// finds hidden controls too, so a match does not mean that the page is on screen yet.
Page Identify(HWND dlg) {
  auto has = [dlg](int id) { return GetDlgItem(dlg, id) != nullptr; };
  if (has(IDC_CLG_ROWS)) return Page::kContactSheet;
  if (has(cmb4) && has(IDC_PRINT_BACK)) return Page::kPrinter;
  if (has(IDC_PRINT_COVER)) return Page::kKind;
  if (has(IDC_PRINT_STEP_UP10)) return Page::kOneSpread;
  if (has(IDC_PRINT_LEFT_PAGE)) return Page::kOneSpreadStyle;
  if (has(IDC_PRINT_ALL_PAGES)) return Page::kRange;
  if (has(IDC_PRINT_HALF_DUPLEX)) return Page::kRangeStyle;
  return Page::kNone;
}

// There is no default case, so a compiler that checks enum switches can point out a page added
// without a name.
const wchar_t* NameOf(Page page) {
  switch (page) {
    case Page::kKind: return L"print_kind";
    case Page::kOneSpread: return L"print_one_spread";
    case Page::kOneSpreadStyle: return L"print_one_spread_style";
    case Page::kRange: return L"print_range";
    case Page::kRangeStyle: return L"print_range_style";
    case Page::kPrinter: return L"print_printer";
    case Page::kContactSheet: return L"print_contact_sheet";
    case Page::kNone: break;
  }
  return L"print_unknown";
}

// What the user does on one page.
struct Step {
  Page page;
  std::function<void(HWND)> act;
};

// Clicks the buttons in order, as posted mouse clicks on each button.
std::function<void(HWND)> Click(std::vector<int> ids) {
  // The list is copied into the closure because the step runs long after the call that made it.
  return [ids](HWND dlg) {
    // Posting lets the timer callback return at once; the page's own loop then handles the clicks
    // in order. The buttons are looked up now, while the page surely exists.
    for (int id : ids) PostMessageW(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
  };
}

// Plays a script on the pages as they come up; every page met is recorded
// and shown once in a screenshot per language.
class Script {
 public:
  // The script must exist before the modal call, since that call blocks until the pages are
  // closed. A timer without a window is served by whichever message loop runs on this thread, here
  // the page's own. Its callback gets no object pointer, so current_ carries it, and one script at
  // a time can be active.
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    current_ = this;
    start_ = GetTickCount();
    timer_ = SetTimer(nullptr, 0, 40, OnTimer);
  }
  ~Script() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  std::vector<Page> seen;
  std::vector<std::wstring> failures;
  // True once every step has been started. A run that ends early, or stops on an unexpected page,
  // stays short of the count.
  bool Finished() const { return next_ == steps_.size(); }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept {
    if (current_) current_->Tick();
  }
  // Looks at the active window and acts once on each page that comes up. A page is left for a
  // later tick as long as it is unknown or not visible.
  void Tick() {
    HWND dlg = GetActiveWindow();
    // The unsigned difference stays right even when the tick counter wraps round to zero. After a
    // minute each further tick cancels again, but the failure is noted once, so a page that never
    // appears ends the test instead of hanging it.
    if (GetTickCount() - start_ > 60000) {
      if (failures.empty() || failures.back() != L"timed out") failures.push_back(L"timed out");
      bwtest::CancelThreadWindows();
      return;
    }
    // Remembering the handle keeps the 40 ms timer from playing the next step on a page that is
    // still working through its clicks.
    if (!dlg || dlg == last_) return;
    const Page page = Identify(dlg);
    if (page == Page::kNone || !IsWindowVisible(dlg)) return;
    // Set only after the checks above, so a dialog met while it is still being built gets another
    // chance on the next tick.
    last_ = dlg;
    seen.push_back(page);
    // Paints the page and its controls right now, so the picture shows it complete and before the
    // step changes it.
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Static, so it spans all the scripts of the test run: a page is pictured on its first
    // appearance and not again.
    static std::set<Page> shot;
    if (shot.insert(page).second)
      bwtest::SaveWindowScreenshot(dlg, std::wstring(NameOf(page)) + (IsJapaneseSystem() ? L"_ja" : L"_en"));
    // Covers both a wrong page and one page too many. Cancelling lets the modal loop end, and
    // next_ stays put, so a wrong page also leaves Finished() false.
    if (next_ >= steps_.size() || steps_[next_].page != page) {
      failures.push_back(std::wstring(L"unexpected page ") + NameOf(page));
      PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    // The counter moves on before the step runs. A step that sends messages may start a nested
    // loop and so another tick, which must not find the same step again.
    steps_[next_++].act(dlg);
  }

  static Script* current_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  HWND last_ = nullptr;
  DWORD start_ = 0;
  UINT_PTR timer_ = 0;
};
Script* Script::current_ = nullptr;

class PrintWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldRegIni_ = GetRegIniPath();
    SetRegIniPath(dir_ / L"reg.ini");  // the wizard's two settings stay in this test
    book_.m_bUseRegIni = 1;
    book_.m_strBookDir = dir_.path();
    book_.m_profile.SetPageSize(512, 768);
    book_.m_profile.SetLayoutChoice(1, 0);  // two photos a spread: the halves differ in the previews
    book_.m_profile.SetOldLayoutCode(255);
    book_.ApplyLayoutToBook();
    // Sends the print into a file that the tests read back afterwards, so it has to be set before
    // the wizard runs.
    SetPrintWizardOutputFile(output_);
  }
  // Both settings live outside the fixture and would carry over into later tests. This runs before
  // the members are destroyed, so neither path points into the temporary folder when dir_ goes.
  void TearDown() override {
    SetPrintWizardOutputFile(L"");
    SetRegIniPath(oldRegIni_);
  }
  // Photo i's colour: each of 30 photos differs from every other by more
  // than 20 in one channel at least.
  static COLORREF PhotoColour(int i) {
    // The remainder plus 20 keeps each channel within 20 to 239, away from black and from the
    // white of the paper. Photo 0 is (60, 80, 170) and photo 1 is (97, 171, 223).
    return RGB((37 * i + 40) % 220 + 20, (91 * i + 60) % 220 + 20, (53 * i + 150) % 220 + 20);
  }
  // Small photos of different colours, placed by the book's layout.
  void AddPhotos(int count) {
    for (int n = 0; n < count; ++n) {
      // The counter runs on over several calls, so file names and colours do not repeat when
      // photos are added one at a time.
      const int i = photos_++;
      CImg photo;
      ASSERT_TRUE(photo.Create(40, 30, 24));
      ASSERT_TRUE(FillImage(&photo, 40, 30, PhotoColour(i)));
      const std::wstring path = dir_ / (L"p" + std::to_wstring(i) + L".jpg");
      ASSERT_TRUE(photo.SaveAsJpeg(path));
      book_.AddImage(path);
    }
  }
  // How many photos fill a spread is left to the layout, so photos are added singly until the book
  // is long enough. A failed ASSERT leaves only AddPhotos; without the check for it this loop
  // would go on forever, as the book would stop growing.
  void AddSpreads(int spreads) {
    while (book_.GetSpreadCount() < spreads && !HasFatalFailure()) AddPhotos(1);
  }
  // The default -1 tells a setting that was not stored from a stored 0, which is a real choice.
  int Setting(const wchar_t* key) { return GetProfileIntEx(L"app", key, -1, true); }
  // RunPrintWizard blocks while the script's timer plays the pages, so failures are gathered in
  // the script and reported here. The result says whether something was printed; a cancelled run
  // and the CD image both give false.
  bool Run(Script& script) {
    bool printed = RunPrintWizard(nullptr, book_, &job_);
    for (const std::wstring& f : script.failures) ADD_FAILURE() << std::string(f.begin(), f.end());
    EXPECT_TRUE(script.Finished());
    return printed;
  }
  // Counts the page marks that PostScript printer output carries, one for each page. The colon
  // matters: it keeps the total in "%%Pages:" from being counted as a page.
  size_t PrintedPages() { return bwtest::CountOf(bwtest::ReadBytes(output_), "%%Page:"); }

  // Must stay ahead of output_, whose initial value is built from this folder; members are
  // initialised in the order of their declaration.
  bwtest::TempDir dir_;
  std::wstring output_ = dir_ / L"out.ps";
  std::wstring oldRegIni_;
  CBook book_;
  _PRINTJOB job_;
  int photos_ = 0;
};

TEST_F(PrintWizardTest, ContactSheetOfThirtyPhotosAtFourByFiveIsTwoPages) {
  bwtest::TestPrinter printer;
  ASSERT_TRUE(printer.installed());
  AddPhotos(30);
  std::wstring sheetsShown;
  Script script({
      {Page::kKind, Click({IDC_PRINT_THUMBNAILS, IDOK})},
      {Page::kPrinter, Click({IDOK})},
      {Page::kContactSheet,
       [&](HWND dlg) {
         // The lists begin at 2, so the value 4 is entry 2 and 5 is entry 3. Selecting by message
         // does not notify the dialog as a user's choice would, so the notification is sent by
         // hand. Both are sent, not posted, so the sheet count is up to date when it is read
         // below.
         auto choose = [dlg](int id, int value) {
           HWND combo = GetDlgItem(dlg, id);
           SendMessageW(combo, CB_SETCURSEL, WPARAM(value - 2), 0);
           SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
         };
         choose(IDC_CLG_COLUMNS, 4);
         choose(IDC_CLG_ROWS, 5);
         wchar_t text[32] = {};
         GetDlgItemTextW(dlg, IDC_CLG_SHEETS, text, 32);
         sheetsShown = text;
         UpdateWindow(dlg);
         bwtest::SaveWindowScreenshot(dlg, IsJapaneseSystem() ? L"print_contact_4x5_ja" : L"print_contact_4x5_en");
         PostMessageW(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
       }},
  });
  EXPECT_TRUE(Run(script));
  EXPECT_EQ(sheetsShown, L"2枚");
  EXPECT_EQ(PrintedPages(), 2u);
  EXPECT_EQ(job_.contactSheet, 1);
  EXPECT_EQ(Setting(L"printsel"), 3);

  // The sheets as printed: each photo's colour in the middle of its cell,
  // row by row in book order, 20 on the first sheet and 10 on the second.
  PrinterDevice device(bwtest::kTestPrinterName, nullptr);
  HDC dc = device.Dc();
  ASSERT_NE(dc, nullptr);
  const SIZE dev = device.Size();
  PrintMapping map;
  ASSERT_TRUE(FitImageOnDevice(book_.m_profile.PageWidthForUse(), book_.m_profile.PageHeightForUse(), dev.cx, dev.cy,
                               &map));
  // The grid is rebuilt from the same printer and page size, in the logical units of the mapping,
  // so the expected cells follow the paper instead of being written out as numbers.
  const ContactGrid grid = ContactGridFor(map.windowWidth, map.windowHeight, 4, 5);
  constexpr int kDpi = 50;
  // A logical point of the sheet on the rendered page, whose paper has the
  // printer's unprintable edge around the device's area.
  auto onPage = [&](double x, double y) {
    // Works in three steps: logical units to device dots, plus the unprintable edge, then device
    // dots to pixels of the picture. At 300 dots an inch, dot 600 lands on pixel 600 x 50 / 300 =
    // 100. Without the edge the points would sit too far to the left and top.
    return POINT{LONG((GetDeviceCaps(dc, PHYSICALOFFSETX) + x * dev.cx / map.windowWidth) * kDpi /
                      GetDeviceCaps(dc, LOGPIXELSX)),
                 LONG((GetDeviceCaps(dc, PHYSICALOFFSETY) + y * dev.cy / map.windowHeight) * kDpi /
                      GetDeviceCaps(dc, LOGPIXELSY))};
  };
  for (int sheet = 0; sheet < 2; ++sheet) {
    const std::wstring png = dir_ / (L"sheet" + std::to_wstring(sheet + 1) + L".png");
    ASSERT_TRUE(bwtest::RenderPostScriptPage(output_, png, sheet + 1, kDpi));
    CImg page;
    ASSERT_TRUE(LoadImageFile(png, &page));
    CopyFileW(png.c_str(), JoinPath(bwtest::ScreenshotDir(), L"print_contact_sheet" + std::to_wstring(sheet + 1) +
                                                                 (IsJapaneseSystem() ? L"_ja.png" : L"_en.png"))
                               .c_str(),
              FALSE);
    // The second condition ends the last sheet early: sheet 1 starts at photo 20, so it stops
    // after i = 9 and leaves its empty cells unchecked.
    for (int i = 0; i < grid.PerSheet() && sheet * grid.PerSheet() + i < 30; ++i) {
      const int photo = sheet * grid.PerSheet() + i;
      int x = 0, y = 0;
      // Cells fill from left to right, then down. Photo 23 is i = 3 on the second sheet, which is
      // column 3, row 0.
      ContactCellOrigin(grid, map.windowWidth, map.windowHeight, i % grid.columns, i / grid.columns, &x, &y);
      const POINT centre = onPage(x + grid.cellWidth / 2, y + grid.cellHeight / 2);
      // The tolerance of 10 leaves room for JPEG and rendering loss. Two photos differ by more
      // than 20 in some channel, so a photo in the wrong cell still fails.
      EXPECT_TRUE(pixeltest::Near(pixeltest::Pixel(page, centre.x, centre.y), PhotoColour(photo), 10))
          << "photo " << photo << " at " << centre.x << "," << centre.y << " shows 0x" << std::hex
          << pixeltest::Pixel(page, centre.x, centre.y);
    }
  }
}

// Goes back once from the range page, once from its options and once from the printer page. The
// choices must survive: the range is read again on return, and half pages with duplex must still
// hold after the printer page was left and entered again.
TEST_F(PrintWizardTest, RangeInHalfPagesWithDuplexThroughEveryBackPrintsSevenPages) {
  bwtest::TestPrinter printer;
  ASSERT_TRUE(printer.installed());
  AddSpreads(3);
  std::wstring summary, duplexNote;
  Script script({
      {Page::kKind, Click({IDC_PRINT_RANGE, IDOK})},
      {Page::kRange, Click({IDC_PRINT_BACK})},  // back to the kind page
      {Page::kKind, Click({IDC_PRINT_RANGE, IDOK})},
      {Page::kRange, Click({IDC_PRINT_SELECT_RANGE, IDC_PRINT_END_UP, IDC_PRINT_END_UP, IDOK})},  // 0..2
      {Page::kRangeStyle, Click({IDC_PRINT_BACK})},
      {Page::kRange,
       [&](HWND dlg) {  // the range chosen before is still there
         wchar_t text[64] = {};
         GetDlgItemTextW(dlg, IDC_PRINT_RANGE_SUMMARY, text, 64);
         summary = text;
         PostMessageW(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
       }},
      {Page::kRangeStyle, Click({IDC_PRINT_HALF_DUPLEX, IDOK})},
      {Page::kPrinter, Click({IDC_PRINT_BACK})},  // back to the range options
      {Page::kRangeStyle, Click({IDOK})},
      {Page::kPrinter,
       [&](HWND dlg) {  // with duplex the Japanese page asks to set it in the printer's properties
         wchar_t text[256] = {};
         GetDlgItemTextW(dlg, IDC_PRINT_DUPLEX_NOTE, text, 256);
         duplexNote = text;
         bwtest::SaveWindowScreenshot(dlg, IsJapaneseSystem() ? L"print_printer_duplex_ja" : L"print_printer_duplex_en");
         PostMessageW(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
       }},
  });
  EXPECT_TRUE(Run(script));
  // Spread n holds pages 2n + 1 and 2n + 2, so spreads 0 to 2 read as pages 1,2 to 5,6.
  EXPECT_EQ(summary, IsJapaneseSystem() ? L"1,2 ～ 5,6 ページ" : L"from page 1,2 to page 5,6");
  EXPECT_EQ(job_.firstSpread, 0);
  EXPECT_EQ(job_.lastSpread, 2);
  EXPECT_EQ(job_.halfPages, 1);
  EXPECT_EQ(job_.duplex, 1);
  EXPECT_EQ(PrintedPages(), 7u);  // a blank sheet, then six pages
  // The text must be there in Japanese and empty in English. A control that does not exist also
  // reads as empty, so this holds whether the English page lacks the note or leaves it blank.
  EXPECT_EQ(duplexNote.empty(), !IsJapaneseSystem());
  EXPECT_EQ(Setting(L"printsel"), 0);
  // A 0 here means that the setting was written, as a missing one would read as -1.
  EXPECT_EQ(Setting(L"prntdlgprev"), 0);
}

TEST_F(PrintWizardTest, OneSpreadBackPathsEndInCancelWithoutPrinting) {
  AddSpreads(3);
  std::wstring chosen;
  Script script({
      {Page::kKind, Click({IDC_PRINT_ONE_SPREAD, IDOK})},
      {Page::kOneSpread, Click({IDC_PRINT_BACK})},
      {Page::kKind, Click({IDC_PRINT_ONE_SPREAD, IDOK})},
      {Page::kOneSpread, Click({IDC_PRINT_STEP_UP, IDC_PRINT_STEP_UP, IDOK})},
      {Page::kOneSpreadStyle, Click({IDC_PRINT_BACK})},
      {Page::kOneSpread,
       [&](HWND dlg) {
         wchar_t text[64] = {};
         GetDlgItemTextW(dlg, IDC_PRINT_CHOSEN_TEXT, text, 64);
         chosen = text;
         PostMessageW(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
       }},
      {Page::kOneSpreadStyle, Click({IDC_PRINT_RIGHT_PAGE, IDOK})},
      {Page::kPrinter, Click({IDC_PRINT_BACK})},  // to the options, not the chooser
      {Page::kOneSpreadStyle, Click({IDC_PRINT_RIGHT_PAGE, IDOK})},
      {Page::kPrinter, Click({IDCANCEL})},
  });
  bwtest::TestPrinter printer;
  ASSERT_TRUE(printer.installed());
  EXPECT_FALSE(Run(script));
  EXPECT_EQ(chosen, IsJapaneseSystem() ? L"5,6 ページ" : L"page 5,6");
  // A first spread of -1 marks a one-spread job, and the last spread then holds the chosen one:
  // two steps up from 0 is 2. The mask 2 below stands for the right page.
  EXPECT_EQ(job_.firstSpread, -1);
  EXPECT_EQ(job_.lastSpread, 2);
  EXPECT_EQ(job_.pageMask, 2);
  EXPECT_EQ(job_.halfPages, 1);
  // The kind is stored although the print was cancelled, because the cancel came on a later page
  // than the one where it was chosen.
  EXPECT_EQ(Setting(L"printsel"), 1);
  EXPECT_TRUE(bwtest::ReadBytes(output_).empty());
}

TEST_F(PrintWizardTest, CdImagePrintsNothingAndSaysSo) {
  bwtest::TestPrinter printer;
  ASSERT_TRUE(printer.installed());
  AddPhotos(2);
  // The kind page offers the CD image for this edition, so it must be set before the wizard builds
  // the page.
  book_.m_nEdition = 2;
  bool cdShown = false;
  Script script({
      {Page::kKind,
       [&](HWND dlg) {
         cdShown = IsWindowVisible(GetDlgItem(dlg, IDC_PRINT_CD_IMAGE)) != FALSE;
         bwtest::SaveWindowScreenshot(dlg, IsJapaneseSystem() ? L"print_kind_cd_ja" : L"print_kind_cd_en");
         Click({IDC_PRINT_CD_IMAGE, IDOK})(dlg);
       }},
      {Page::kPrinter, Click({IDOK})},
  });
  // Made before the run so that it catches the message that comes after the printer page. An
  // ordinary message box would not be recognised as a page, and the script would wait for its time
  // limit.
  bwtest::MessageRecorder messages;
  EXPECT_FALSE(Run(script));
  EXPECT_TRUE(cdShown);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].text, LoadStringPair(IDS_PRINT_NOTHING_JA, IDS_PRINT_NOTHING_EN));
  EXPECT_TRUE(bwtest::ReadBytes(output_).empty());
  // The choice reaches the record and the settings even though nothing is printed.
  EXPECT_EQ(job_.cdImage, 1);
  EXPECT_EQ(Setting(L"printsel"), 4);
}

TEST_F(PrintWizardTest, StoredCdChoiceOutsideEditionTwoStartsOnTheRange) {
  WriteProfileIntEx(L"app", L"printsel", 4, true);
  book_.m_nEdition = 4;
  AddPhotos(2);
  // Both start as the opposite of what is expected, so the test fails if the step never runs.
  bool cdShown = true, rangeChecked = false;
  Script script({
      {Page::kKind,
       [&](HWND dlg) {
         cdShown = IsWindowVisible(GetDlgItem(dlg, IDC_PRINT_CD_IMAGE)) != FALSE;
         rangeChecked = IsDlgButtonChecked(dlg, IDC_PRINT_RANGE) == BST_CHECKED;
         PostMessageW(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
       }},
  });
  EXPECT_FALSE(Run(script));
  EXPECT_FALSE(cdShown);
  EXPECT_TRUE(rangeChecked);
  EXPECT_EQ(Setting(L"printsel"), 4);  // cancel stores nothing
}

// Opens the range page by itself with its own record. Through the wizard this range could not
// arrive, because choosing a range on the kind page resets the record to spreads 0 and 0.
TEST_F(PrintWizardTest, InvalidRangeKeepsTheRangePageOpenWithItsMessage) {
  AddSpreads(4);
  _PRINTJOB job;
  job.firstSpread = 3, job.lastSpread = 1;  // ends before it starts
  bwtest::MessageRecorder messages;
  bool stillOpen = false;
  Script script({
      {Page::kRange,
       [&](HWND dlg) {
         // Sent and not posted: both clicks have been handled completely when the next line asks
         // whether the page is still there. The Cancel below is posted so that the page closes
         // after this step has returned.
         SendMessageW(GetDlgItem(dlg, IDC_PRINT_SELECT_RANGE), BM_CLICK, 0, 0);
         SendMessageW(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
         stillOpen = IsWindow(dlg) && IsWindowVisible(dlg);
         PostMessageW(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
       }},
  });
  CPrintMultiPageDlg1 page(nullptr, DialogTemplate(IDD_PRINT_MULTI1_JA, IDD_PRINT_MULTI1_EN), &job, book_);
  EXPECT_EQ(page.DoModal(), IDCANCEL);
  // Checked here because this test calls DoModal directly and so does not pass through Run.
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].text, IsJapaneseSystem() ? L"指定範囲が不正です。" : L"Error in invalid range.");
  // The mask keeps just the icon bits, so the choice of buttons in the message does not matter.
  EXPECT_EQ(messages.messages()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
  EXPECT_EQ(job.firstSpread, 3);  // untouched
}

}  // namespace
