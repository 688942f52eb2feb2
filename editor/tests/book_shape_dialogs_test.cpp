// The book-wide settings dialogs run as the user runs them, in the editor
// started on a fixture book: real clicks, keys and drags played from a timer
// inside each dialog's modal loop; the results read back from the saved book
// data file, the book folder and the profile. Every dialog leaves a
// screenshot per language.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/page_render.h"
#include "bookmodel/portable/layout.h"
#include "editor/dialogs/book_shape_dialogs.h"
#include "editor/dialogs/portable/book_shape.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/tn_creator.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/testing/crash_harness.h"
#include "foundation/testing/test_support.h"
#include "framework/testing/gui_support.h"
#include "resources/book_shape_ids.h"

namespace {

// One thing the user does on the dialog that has control `marker`, once
// `ready` holds.
struct Step {
  // A control id that only the wanted dialog has, which is how Tick tells the nested dialogs
  // apart. While a message box or another dialog is active, GetDlgItem finds no such control and
  // the step waits.
  int marker;
  // Gets the active dialog. It may open a further modal dialog and return only when that one is
  // closed, with later steps played in between.
  std::function<void(HWND)> act;
  // Checked again on each tick until it holds, so a step can wait for the effect of the one
  // before. Null means the step runs as soon as its dialog is active.
  std::function<bool(HWND)> ready = nullptr;
};

// Plays the steps on the dialogs as they come up, one step a tick.
class Script {
 public:
  // The script must exist before the Run... call it plays on, because that call blocks in a modal
  // loop until the dialog ends. A timer without a window posts WM_TIMER to this thread, and the
  // dialog's own message loop dispatches it to OnTimer. WM_TIMER comes after other messages
  // waiting in the queue, so input already queued is normally handled before the next step runs.
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    // A timer procedure gets no user data, so the running script is found through this static. If
    // a second Script is made while an older one lives, it takes over, and the ticks of both
    // timers go to it.
    current_ = this;
    start_ = GetTickCount();
    timer_ = SetTimer(nullptr, 0, 60, OnTimer);
  }
  ~Script() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  // True once the last step has been started, since Tick counts a step before it acts. Tests check
  // it after the dialog has returned, to tell a played script from a dialog that ended early.
  bool Finished() const { return next_ == steps_.size(); }
  bool timedOut = false;

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept {
    // KillTimer does not take back a WM_TIMER that is already queued, so a late tick can arrive
    // after the script is gone. The null check drops it.
    if (current_) current_->Tick();
  }
  void Tick() {
    // A step whose dialog or condition does not come up would leave the test in the modal loop for
    // good. After 60000 ms, a minute from construction, the thread's windows are cancelled on each
    // further tick, so dialogs beneath the first one get their turn too. The unsigned subtraction
    // stays right when the tick count wraps.
    if (GetTickCount() - start_ > 60000) {
      timedOut = true;
      bwtest::CancelThreadWindows();
      return;
    }
    // The active window of this thread is the innermost modal dialog, so steps for a nested dialog
    // reach it and not its disabled owner.
    HWND dlg = GetActiveWindow();
    if (next_ >= steps_.size() || !dlg || !IsWindowVisible(dlg)) return;
    Step& step = steps_[next_];
    if (!GetDlgItem(dlg, step.marker)) return;
    if (step.ready && !step.ready(dlg)) return;
    // Counted before the action because the action may open a modal dialog, whose loop ticks this
    // timer again and re-enters Tick. With the count moved afterwards, the same step would be
    // played a second time inside itself. The reference `step` stays valid, as steps_ is not
    // changed after construction.
    ++next_;
    step.act(dlg);
  }

  static Script* current_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  DWORD start_ = 0;
  UINT_PTR timer_ = 0;
};
Script* Script::current_ = nullptr;

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Takes screen coordinates. The click may be handled after this returns, so a script that depends
// on its effect tests for it in the `ready` of the next step.
void ClickAt(POINT screen) {
  bwtest::MouseMoveTo(screen);
  bwtest::MouseButton(true);
  bwtest::MouseButton(false);
}

// Clicks the middle of the control where it stands on the screen, so the control has to be visible
// and uncovered there.
void Click(HWND dlg, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dlg, id), &r);
  ClickAt(Centre(r));
}

// Replaces an edit's text by typing into it (letters come out lower case).
void Type(HWND dlg, int id, const std::string& text) {
  // The edit needs the focus because keys go to the focused window. Selecting 0 to -1 marks the
  // whole text, so the first key typed replaces it. An empty `text` sends no key and leaves the
  // old content.
  SetFocus(GetDlgItem(dlg, id));
  SendDlgItemMessageW(dlg, id, EM_SETSEL, 0, -1);
  // The virtual-key codes of digits and letters are their upper-case ASCII codes: 's' is sent as
  // 'S' (0x53), '1' as 0x31. This holds for letters, digits and the space, not for punctuation.
  // The cast keeps a negative char out of toupper, where it would be undefined.
  for (char c : text) bwtest::PressKey(WORD(toupper(static_cast<unsigned char>(c))));
}

void ClickListItem(HWND dlg, int id, int index) {
  HWND list = GetDlgItem(dlg, id);
  // Scrolls the item into view first. The rectangle of an item scrolled out lies outside the
  // list's client area, and the click would land on something else.
  SendMessageW(list, LB_SETTOPINDEX, index, 0);
  RECT r;
  SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  // The item's rectangle is in the list's client coordinates. Mapping it to no window turns both
  // corners into the screen coordinates ClickAt needs.
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
  ClickAt(Centre(r));
}

void ChooseCombo(HWND dlg, int id, int index) {
  // CB_SETCURSEL sends no notification, so the CBN_SELCHANGE that a user's choice would cause is
  // sent by hand. Both are sent, not posted: the dialog has reacted when this returns, and callers
  // read its controls straight away.
  SendDlgItemMessageW(dlg, id, CB_SETCURSEL, index, 0);
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void Shot(HWND hwnd, const std::wstring& name) {
  // Paints the window and its children before returning, so the picture does not show a state from
  // before the last change.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  bwtest::SaveWindowScreenshot(hwnd, name + (IsJapaneseSystem() ? L"_ja" : L"_en"));
}

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

// The bytes of a 300 x 400 picture in one colour, made through a file because SaveAsJpeg writes to
// a path. Different colours let the tests tell covers apart by their bytes. If a step fails the
// result is an empty string.
std::string Jpeg(COLORREF colour) {
  bwtest::TempDir tmp;
  CImg photo;
  const std::wstring path = tmp / L"c.jpg";
  if (!photo.Create(300, 400, 24) || !FillImage(&photo, 300, 400, colour) || !photo.SaveAsJpeg(path)) return {};
  return bwtest::ReadBytes(path);
}

using booktest::SilentWav;

// The layout command's first two dialogs: the custom layout, then `kind`
// of it (half page, spread, from a file; 0 takes the dialog's own choice),
// followed by the steps `then`.
std::vector<Step> ToCustomEditor(int kind, std::vector<Step> then = {}) {
  // The first step is recognised by the custom layout button of the first dialog, the second by a
  // control of the dialog that asks for the kind. Both press OK, so the next step in `then` must
  // name a marker of the editor that follows.
  std::vector<Step> steps = {{IDC_LAYOUT_CUSTOM,
                              [](HWND d) {
                                Click(d, IDC_LAYOUT_CUSTOM);
                                Click(d, IDOK);
                              }},
                             {IDC_USER_FILE, [kind](HWND d) {
                                // `kind` is captured by value because the step runs long after
                                // ToCustomEditor has returned.
                                if (kind) Click(d, kind);
                                Click(d, IDOK);
                              }}};
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

// The spread's picture in the custom layout editor's preview, on the screen,
// as the editor fits it.
RECT SpreadInPreview(HWND dlg) {
  // Repeats the editor's own placing, so a change there must be followed here or the clicks miss.
  // The spread is taken as two pages of 512 x 768, which holds as long as the book has that page
  // size. The rest of the box is split evenly: a picture of 400 x 300 in a box of 400 x 320 starts
  // 10 pixels below the top.
  RECT box;
  GetWindowRect(GetDlgItem(dlg, IDC_UL_PREVIEW), &box);
  SIZE size = {2 * 512, 768};
  ScaleToFit(&size, box.right - box.left, box.bottom - box.top, true);
  const LONG left = box.left + (box.right - box.left - size.cx) / 2;
  const LONG top = box.top + (box.bottom - box.top - size.cy) / 2;
  return {left, top, left + size.cx, top + size.cy};
}

// The font dialog answered with Tahoma in `colour`.
BookShapePickers TahomaPicker(COLORREF colour) {
  // Stands in for the modal font dialog, which a script could not answer through a marker of ours.
  // Returning true means the user pressed OK. The file and colour pickers stay null.
  return {nullptr,
          [colour](HWND, LOGFONTW& f, COLORREF& c) {
            wcscpy(f.lfFaceName, L"Tahoma");
            c = colour;
            return true;
          },
          nullptr};
}

// The files that differ between two folder trees, by name.
std::wstring Differences(const std::map<std::wstring, std::string>& a, const std::map<std::wstring, std::string>& b) {
  // Empty when both trees hold the same files with the same bytes. Callers pass the present tree
  // first and the earlier one second: a bare name is then a new or changed file, and "(gone)"
  // marks one that has disappeared.
  std::wstring out;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) out += name + L" ";
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += name + L" (gone) ";
  return out;
}

// The last line of a message: the path of a kept copy.
std::wstring LastLine(const std::wstring& text) { return text.substr(text.rfind(L'\n') + 1); }

// Opened for reading with no sharing: nobody else reads it while it lives.
class FileLock {
 public:
  // Share mode 0 makes other attempts to open, replace or delete the file fail with a sharing
  // violation. The open itself fails if someone else already has the file open, which Held
  // reports.
  explicit FileLock(const std::wstring& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~FileLock() { Release(); }
  bool Held() const { return file_ != INVALID_HANDLE_VALUE; }
  // May be called more than once: the handle is set to invalid after closing, so the destructor
  // does not close it again.
  void Release() {
    if (Held()) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_;
};

// Starts the editor on a fresh book folder for each test and gives it the book window. Tests
// compare Saved() or the raw profile bytes before and after a dialog, or load the folder into a
// second CBook to see what reached the disk.
class BookShapeDialogs : public ::testing::Test {
 protected:
  void SetUp() override { Open(false); }
  // The pickers and the sound probe are set for the whole process, and some refer to locals of the
  // test body that has just ended. They are cleared so the next test does not call them. app_ is
  // still null if Open failed before making it.
  void TearDown() override {
    SetBookShapePickers({});
    SetSoundOutputProbe({});
    if (app_) app_->End();
  }

  void Open(bool rightToLeft) {
    // SetUp has already opened a left-to-right book, so a test that calls Open(true) has a running
    // editor, which must end before another is started. The second book gets a folder name of its
    // own in the same temporary folder.
    if (app_) app_->End();
    // The page renderer, whatever renderer earlier tests of this process put in.
    SetSpreadRenderer([](CBook& book, int index) {
      _RENDERINFO info;
      info.profile = &book.m_profile;
      info.index = index;
      info.collect = 1;
      info.quality = 1;
      return RenderPageImage(&info, &book);
    });
    folder_ = booktest::WriteBookFolder(dir_ / (rightToLeft ? L"00000002" : L"00000001"), 3, rightToLeft);
    ASSERT_FALSE(folder_.empty());
    app_ = std::make_unique<booktest::TestApp>(std::vector<std::wstring>{bwtest::BinFile(L"Pagewright.bin"), folder_});
    ASSERT_TRUE(app_->Start());
    ASSERT_TRUE(bwtest::PumpUntil([] { return TheBookWnd() && TheBookWnd()->hwnd(); }));
    // Belongs to the running app, so it is fetched anew on each Open and must not be used after
    // app_->End().
    book_ = TheBookWnd();
    // Whatever place earlier runs stored: the whole book on the screen, in front.
    SetWindowPos(Parent(), HWND_TOP, 0, 0, 1100, 900, SWP_SHOWWINDOW);
    // The scripts work with real mouse and key input and with GetActiveWindow, which need the
    // editor in front. The pump lets the window settle before the test takes measures or
    // screenshots.
    SetForegroundWindow(Parent());
    bwtest::PumpMessagesFor(300);
  }

  HWND Parent() const { return app_->MainWindow()->hwnd(); }

  // The book saved as the editor saves it, and every file of its folder.
  std::map<std::wstring, std::string> Saved() {
    // Saving first means that a comparison of two results covers what the book holds in memory,
    // not just what a dialog wrote to the folder. Comparing this way relies on an unchanged book
    // being saved with the same bytes.
    EXPECT_EQ(SaveBookData(folder_, book_), 1);
    std::map<std::wstring, std::string> files;
    for (const std::wstring& name : bwtest::FilesIn(folder_)) files[name] = bwtest::ReadBytes(JoinPath(folder_, name));
    return files;
  }

  void ShowSpread(int spread) {
    // Waits until the turn is idle, the wanted spread is the current one and no cover shows. A
    // screenshot or pixel comparison made earlier could catch a page in the middle of turning.
    book_->GoToSpread(spread, FALSE);
    // The turn ends inside GoToSpread; the pump takes what it posted.
    ASSERT_TRUE(bwtest::PumpUntil([&] {
      return book_->m_nTurnState == bookview::kTurnIdle && book_->GetPosition().current == spread &&
             !book_->GetPosition().CoverShows();
    }));
  }

  bwtest::TempDir dir_;
  std::wstring folder_;
  std::unique_ptr<booktest::TestApp> app_;
  CBookWnd* book_ = nullptr;
};

TEST_F(BookShapeDialogs, PredefinedLayoutReflowsTheSpreads) {
  // Groups are counted from 0, so index 3 is the group with four frames. The test picks its second
  // layout, slot 1, and needs at least two to be there.
  const _LAYOUTGROUP& four = GetLayoutGroups()[3];
  ASSERT_GE(four.layouts, 2);
  bool emptyGroupRefused = false, numberControlsOff = false;
  Script script({
      {IDC_LAYOUT_CUSTOM,
       [](HWND d) {
         Shot(d, L"layout_kind");
         Click(d, IDOK);
       }},
      {IDC_LAYOUT_GROUP,
       [&](HWND d) {
         Shot(d, L"layout_predefined");
         ChooseCombo(d, IDC_LAYOUT_GROUP, 2);  // three frames: no layouts
         // Can be read at once because ChooseCombo sends its messages. A group without layouts
         // must leave the list empty and OK disabled, so no layout can be accepted from it.
         emptyGroupRefused = !Enabled(d, IDOK) && SendDlgItemMessageW(d, IDC_LAYOUT_LIST, LB_GETCOUNT, 0, 0) == 0;
         ChooseCombo(d, IDC_LAYOUT_GROUP, 3);
         // A real click, so the next step waits until the list reports item 1 as selected before
         // it unticks the page numbers.
         ClickListItem(d, IDC_LAYOUT_LIST, 1);
       }},
      {IDC_LAYOUT_GROUP, [](HWND d) { Click(d, IDC_SHOW_PAGE_NUMBER); },
       [](HWND d) { return SendDlgItemMessageW(d, IDC_LAYOUT_LIST, LB_GETCURSEL, 0, 0) == 1; }},
      {IDC_LAYOUT_GROUP,
       [&](HWND d) {
         // Runs once the check box reads unticked. With the page numbers off, their place, offset
         // and font must be disabled too.
         numberControlsOff = !Enabled(d, IDC_PAGE_NUMBER_A) && !Enabled(d, IDC_PAGE_NUMBER_OFFSET) &&
                             !Enabled(d, IDC_PAGE_NUMBER_FONT);
         Click(d, IDOK);
       },
       [](HWND d) { return IsDlgButtonChecked(d, IDC_SHOW_PAGE_NUMBER) == BST_UNCHECKED; }},
  });
  EXPECT_TRUE(RunPageLayoutSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(emptyGroupRefused);
  EXPECT_TRUE(numberControlsOff);
  EXPECT_TRUE(book_->m_profile.PageNumbersHidden());
  EXPECT_EQ(book_->m_profile.LayoutGroup(), 3);
  EXPECT_EQ(book_->m_profile.LayoutSlot(), 1);
  ASSERT_GE(book_->GetSpreadCount(), 2);
  // The open book is laid out again without being reopened: its first spread has the four frames
  // of the chosen slot, at that slot's photo positions.
  EXPECT_EQ(book_->m_arrSpreadPages[0]->m_arrFrames.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(book_->m_arrSpreadPages[0]->m_arrFrames[size_t(i)]->m_position.photo, four.slots[1].areas[i].photo);
  Saved();
  // A fresh book read from the folder shows that the choice was stored, not just kept in memory.
  CBook reread;
  ASSERT_EQ(LoadBookData(&reread, folder_, nullptr, FALSE), 1);
  EXPECT_EQ(reread.m_profile.LayoutGroup(), 3);
  EXPECT_EQ(reread.m_profile.LayoutSlot(), 1);
  ShowSpread(0);
  Shot(book_->hwnd(), L"layout_predefined_book");
}

TEST_F(BookShapeDialogs, CancelInTheLayoutDialogsChangesNothing) {
  const auto before = Saved();
  // A copy of the raw profile, taken after Saved() so that anything saving itself changes there is
  // already in it. The dialogs write into the book's profile while they are open, so Cancel has to
  // bring back these bytes.
  const std::vector<uint8_t> profile(book_->m_profile.bytes, book_->m_profile.bytes + kProfileSize);
  SetBookShapePickers({nullptr, [](HWND, LOGFONTW& f, COLORREF& c) {
                         wcscpy(f.lfFaceName, L"Tahoma");
                         c = RGB(200, 0, 0);
                         return true;
                       },
                       nullptr});
  {
    Script script({
        {IDC_LAYOUT_CUSTOM, [](HWND d) { Click(d, IDOK); }},
        {IDC_LAYOUT_GROUP,
         [](HWND d) {
           // Changes the group, the layout and the number font, so Cancel has three things to
           // undo.
           ChooseCombo(d, IDC_LAYOUT_GROUP, 0);
           ClickListItem(d, IDC_LAYOUT_LIST, 0);
           Click(d, IDC_PAGE_NUMBER_FONT);
         }},
        {IDC_LAYOUT_GROUP, [](HWND d) { Click(d, IDCANCEL); }},
    });
    EXPECT_FALSE(RunPageLayoutSettings(Parent(), *book_));
    EXPECT_TRUE(script.Finished());
  }
  {
    // The second round goes through the half-page editor, where the mirror is ticked and an area
    // added before Cancel. The first script ended with its block, so this one has the timer to
    // itself.
    Script script({
        {IDC_LAYOUT_CUSTOM,
         [](HWND d) {
           Click(d, IDC_LAYOUT_CUSTOM);
           Click(d, IDOK);
         }},
        {IDC_USER_FILE,
         [](HWND d) {
           Shot(d, L"layout_custom_kind");
           Click(d, IDC_USER_HALF_PAGE);
           Click(d, IDOK);
         }},
        {IDC_UL_SMALL_PREVIEW,
         [](HWND d) {
           Shot(d, L"layout_custom_half");
           Click(d, IDC_UL_MIRROR);
           Click(d, IDC_UL_ADD);
         }},
        {IDC_UL_SMALL_PREVIEW, [](HWND d) { Click(d, IDCANCEL); }},
    });
    EXPECT_FALSE(RunPageLayoutSettings(Parent(), *book_));
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_EQ(std::memcmp(profile.data(), book_->m_profile.bytes, kProfileSize), 0);
  EXPECT_EQ(Saved(), before);
}

TEST_F(BookShapeDialogs, DrawnUserLayoutBecomesLayout2) {
  std::thread drag;
  // Read before the dialog runs, since OK replaces the book's areas. The saved layout must have
  // one more.
  int areasBefore = int(book_->m_arrFramePos.size());
  // Screen pixels, not layout units. A preview w pixels wide makes them 96 * 10000 / w units: at w
  // = 1000 the area moves by 960, from 500 to about 1460.
  int dx = 96;
  Script script(ToCustomEditor(0, {
      {IDC_UL_PREVIEW, [](HWND d) { Click(d, IDC_UL_ADD); }},
      {IDC_UL_PREVIEW,
       [&](HWND d) {
         // The middle of the new area's picture (500..2250 x 4125..5875).
         const RECT spread = SpreadInPreview(d);
         // Areas are stored in ten-thousandths of the spread on both axes. The centre of 500..2250
         // is 1375 and that of 4125..5875 is 5000, so in a preview of 1000 x 750 the drag starts
         // 137 pixels right of and 375 below its corner.
         const LONG w = spread.right - spread.left, h = spread.bottom - spread.top;
         POINT from = {spread.left + LONG(1375LL * w / 10000), spread.top + LONG(5000LL * h / 10000)};
         // Played from another thread because the dialog's thread is busy in its own drag loop
         // until the button comes up, and could not send the moves itself.
         drag = bwtest::DragOnThread(from, {from.x + dx, from.y});
       }},
      {IDC_UL_PREVIEW,
       [&](HWND d) {
         // The wait before this step saw a left edge above 600, where the new area began at 500.
         // The move has thus been taken, and the join has little left to wait for.
         drag.join();
         Shot(d, L"layout_custom_spread");
         Click(d, IDC_PAGE_NUMBER_A);
         Click(d, IDOK);
       },
       // The drag's loop holds the timer back until the button is up.
       [&](HWND d) { return drag.joinable() && GetDlgItemInt(d, IDC_UL_LEFT, nullptr, FALSE) > 600; }},
  }));
  EXPECT_TRUE(RunPageLayoutSettings(Parent(), *book_));
  // If the script stopped before its join, the thread is still joinable here, and destroying it in
  // that state would end the whole process.
  if (drag.joinable()) drag.join();
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(book_->m_profile.UsesUserLayout());
  EXPECT_EQ(book_->m_profile.U8(profile_offset::kUserLayout), 1);
  // The drawn layout is kept in the book's own folder as layout.2. It is read back with the
  // program's parser, so the test also covers the file's form.
  const std::string file = bwtest::ReadBytes(JoinPath(folder_, L"layout.2"));
  std::vector<CFramePos> areas;
  ASSERT_EQ(ParseLayoutFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), areas, nullptr),
            LayoutFileResult::kRead);
  ASSERT_EQ(int(areas.size()), areasBefore + 1);
  // Moved right by about dx pixels of the preview, its size kept.
  EXPECT_GT(areas.back().photo.left, 600);
  // 1750 is 2250 - 500, the size a new area starts with. The 30 units allow for rounding to
  // pixels: in a preview 1000 pixels wide one pixel is 10 units.
  EXPECT_NEAR(areas.back().photo.right - areas.back().photo.left, 1750, 30);
  EXPECT_NEAR(areas.back().photo.top, 4125, 30);
  EXPECT_EQ(book_->m_arrSpreadPages[0]->m_arrFrames.size(), areas.size());
  Saved();
  CBook reread;
  ASSERT_EQ(LoadBookData(&reread, folder_, nullptr, FALSE), 1);
  EXPECT_TRUE(reread.m_profile.UsesUserLayout());
  // The page numbers' place chosen in the editor outlives the layout file.
  EXPECT_EQ(book_->m_profile.PageNumberStyle().position, 4);
  // The second book is told its folder by hand before ApplyLayoutToBook, which must then give it
  // as many areas as layout.2 holds and leave the place of the page numbers alone.
  reread.m_strBookDir = folder_;
  reread.m_bOwnFolder = 1;
  reread.ApplyLayoutToBook();
  EXPECT_EQ(reread.m_profile.PageNumberStyle().position, 4);
  EXPECT_EQ(reread.m_arrFramePos.size(), areas.size());
  ShowSpread(0);
  Shot(book_->hwnd(), L"layout_custom_book");
}

// The position edits: a left beyond the spread is clamped and written back,
// a width of 0 is ignored; a drag on the selected area's corner resizes it
// without selecting anew.
TEST_F(BookShapeDialogs, EditsAndCornerHandleOfTheSelectedArea) {
  std::thread drag;
  RECT preview = {};
  POINT corner = {};
  Script script(ToCustomEditor(0, {
      {IDC_UL_PREVIEW,
       [&](HWND d) {
         // Kept for the later steps, which work out their mouse positions from it.
         preview = SpreadInPreview(d);
         Click(d, IDC_UL_ADD);
       }},
      // Select the new area's picture (at 500..2250 x 4125..5875) with a click.
      {IDC_UL_PREVIEW,
       [&](HWND) {
         // In a preview of 1000 x 750 the click goes to (137, 375), the middle of the picture, and
         // the corner is taken at (224, 439). The 1 taken off keeps the corner point inside the
         // picture, as the right and bottom edges are the first pixels outside it.
         const int w = preview.right - preview.left, h = preview.bottom - preview.top;
         ClickAt({preview.left + 1375 * w / 10000, preview.top + 5000 * h / 10000});
         corner = {preview.left + 2250 * w / 10000 - 1, preview.top + 5875 * h / 10000 - 1};
       }},
      {IDC_UL_PREVIEW,
       [&](HWND) { drag = bwtest::DragOnThread(corner, {corner.x + 40, corner.y + 20}); },
       [](HWND d) { return GetDlgItemInt(d, IDC_UL_LEFT, nullptr, FALSE) == 500; }},
      {IDC_UL_PREVIEW,
       [&](HWND d) {
         // Reached when the width has grown past 1750, so the corner drag has resized the area and
         // not moved or reselected it.
         drag.join();
         // Tab takes the focus out of the edit after typing. The next step waits for the 12000 to
         // come back as 10000, the far edge of the spread.
         Type(d, IDC_UL_LEFT, "12000");
         bwtest::PressKey(VK_TAB);
       },
       [&](HWND d) { return drag.joinable() && GetDlgItemInt(d, IDC_UL_WIDTH, nullptr, FALSE) > 1750; }},
      {IDC_UL_PREVIEW,
       [](HWND d) {
         // The 0 must not reach the area: the width checked at the end is still the one the corner
         // gave it. OK is pressed only once the focus has left this edit.
         Type(d, IDC_UL_WIDTH, "0");
         bwtest::PressKey(VK_TAB);
       },
       [](HWND d) { return GetDlgItemInt(d, IDC_UL_LEFT, nullptr, FALSE) == 10000; }},
      {IDC_UL_PREVIEW, [](HWND d) { Click(d, IDOK); },
       [](HWND d) { return GetFocus() != GetDlgItem(d, IDC_UL_WIDTH); }},
  }));
  EXPECT_TRUE(RunPageLayoutSettings(Parent(), *book_));
  if (drag.joinable()) drag.join();
  EXPECT_TRUE(script.Finished());
  const std::string file = bwtest::ReadBytes(JoinPath(folder_, L"layout.2"));
  std::vector<CFramePos> areas;
  ASSERT_EQ(ParseLayoutFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), areas, nullptr),
            LayoutFileResult::kRead);
  // The two areas the layout started with and the one added here.
  ASSERT_EQ(areas.size(), 3u);
  const SpreadRect photo = areas.back().photo;
  // Just the left edge is clamped. With the width above 1750 still in place, the right edge lies
  // beyond 11750, outside the spread.
  EXPECT_EQ(photo.left, 10000);
  EXPECT_NEAR(photo.top, 4125, 30) << "the corner moved only the right and bottom edges";
  EXPECT_GT(photo.right - photo.left, 1750) << "widened by the corner, kept by the width of 0";
  EXPECT_GT(photo.bottom - photo.top, 1750);
}

// A right-to-left book edited as a half page whose right page becomes the
// mirror: the book shows the left page as the editor did, the right page
// mirrored.
TEST_F(BookShapeDialogs, HalfPageMirrorInARightToLeftBook) {
  Open(true);
  ASSERT_FALSE(book_->m_profile.UserLayoutMirrored());
  // Copied by value, as OK replaces m_arrFramePos.
  const SpreadRect firstBefore = book_->m_arrFramePos[0].photo;
  Script script(ToCustomEditor(IDC_USER_HALF_PAGE, {
      {IDC_UL_SMALL_PREVIEW, [](HWND d) { Click(d, IDC_UL_MIRROR); }},
      {IDC_UL_SMALL_PREVIEW,
       [](HWND d) {
         Shot(d, L"layout_custom_half_mirror");
         Click(d, IDOK);
       },
       [](HWND d) { return IsDlgButtonChecked(d, IDC_UL_MIRROR) == BST_CHECKED; }},
  }));
  EXPECT_TRUE(RunPageLayoutSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(book_->m_profile.UserLayoutMirrored());
  // Two areas a spread: the first kept (the editor showed it mirrored within
  // the page and it was mirrored back), its copy mirrored across the spread.
  ASSERT_EQ(book_->m_arrFramePos.size(), 2u);
  const SpreadRect first = book_->m_arrFramePos[0].photo, copy = book_->m_arrFramePos[1].photo;
  // A page is 5000 units wide, half the spread. An area at 500..2250 before would now be at
  // 2750..4500, mirrored within its page, and its copy at 5500..7250, mirrored across the whole
  // spread of 10000.
  EXPECT_EQ(first.left, 5000 - firstBefore.right);
  EXPECT_EQ(first.right, 5000 - firstBefore.left);
  EXPECT_EQ(copy.left, 10000 - first.right);
  EXPECT_EQ(copy.right, 10000 - first.left);
  ShowSpread(0);
  Shot(book_->hwnd(), L"layout_custom_half_mirror_book");

  // The predefined layouts are shown as a right-to-left book lays them out.
  Script predefined({
      {IDC_LAYOUT_CUSTOM,
       [](HWND d) {
         // The book has a user layout by now, so the predefined kind is clicked and not left to
         // the dialog's own choice.
         Click(d, IDC_LAYOUT_DEFAULT);
         Click(d, IDOK);
       }},
      {IDC_LAYOUT_GROUP,
       [](HWND d) {
         ChooseCombo(d, IDC_LAYOUT_GROUP, 1);  // two frames: pictures beside texts
         Shot(d, L"layout_predefined_right_to_left");
         Click(d, IDCANCEL);
       }},
  });
  EXPECT_FALSE(RunPageLayoutSettings(Parent(), *book_));
  EXPECT_TRUE(predefined.Finished());
}

// "Save Layout File" to a place that cannot be written: said so, and the book
// gets the layout all the same; a changed page-number check box is not taken.
TEST_F(BookShapeDialogs, FailedLayoutFileSaveIsReportedAndTheLayoutApplied) {
  // The folder in this path does not exist, so writing the file fails after the picker has
  // answered as if the user had chosen it.
  const std::wstring nowhere = dir_ / L"no such folder\\mine.q7layout";
  SetBookShapePickers({[&](HWND, bool, const std::wstring&, const wchar_t*, std::wstring& path) {
                         path = nowhere;
                         return true;
                       },
                       nullptr, nullptr});
  bwtest::MessageRecorder messages;
  Script script(ToCustomEditor(0, {
      {IDC_UL_PREVIEW,
       [](HWND d) {
         Click(d, IDC_SHOW_PAGE_NUMBER);
         // Saving the file also ends the editor as accepted: the script presses no OK, yet the
         // command returns true.
         Click(d, IDC_UL_SAVE_FILE);
       }},
  }));
  EXPECT_TRUE(RunPageLayoutSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  ASSERT_EQ(messages.texts().size(), 1u);
  // Just one message comes, and it names the path that could not be written.
  EXPECT_NE(messages.texts()[0].find(nowhere), std::wstring::npos);
  EXPECT_TRUE(book_->m_profile.UsesUserLayout());
  EXPECT_EQ(PathExists(JoinPath(folder_, L"layout.2")), kPathFile);
  EXPECT_FALSE(book_->m_profile.PageNumbersHidden());
}

TEST_F(BookShapeDialogs, UnreadableLayoutFileKeepsTheBooksLayout) {
  const std::wstring bad = dir_ / L"bad.Q7LAYOUT";
  ASSERT_TRUE(bwtest::WriteBytes(bad, "not a layout"));
  SetBookShapePickers({[&](HWND, bool, const std::wstring&, const wchar_t*, std::wstring& path) {
                         path = bad;
                         return true;
                       },
                       nullptr, nullptr});
  const auto before = Saved();
  const auto framePos = book_->m_arrFramePos;
  bwtest::MessageRecorder messages;
  // No editor step follows. After the file is refused the command ends by itself with false, and
  // neither the areas in memory nor the saved files differ from before.
  Script script(ToCustomEditor(IDC_USER_FILE));
  EXPECT_FALSE(RunPageLayoutSettings(Parent(), *book_));
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(messages.texts()[0], LoadStringPair(IDS_LAYOUT_READ_FAILED_JA, IDS_LAYOUT_READ_FAILED_EN));
  EXPECT_EQ(book_->m_arrFramePos, framePos);
  EXPECT_EQ(Saved(), before);
}

TEST_F(BookShapeDialogs, CoverTitleAndAuthorReachTheFrontCover) {
  Script script({
      {IDC_COVER_TITLE,
       [](HWND d) {
         Shot(d, L"cover_settings");
         // Typed without Shift, so the title is lower case. The next step waits for its six
         // characters before it moves the focus to the author, and the last one for the author's
         // three.
         Type(d, IDC_COVER_TITLE, "summer");
       }},
      {IDC_COVER_TITLE, [](HWND d) { Type(d, IDC_COVER_AUTHOR, "ann"); },
       [](HWND d) { return GetWindowTextLengthW(GetDlgItem(d, IDC_COVER_TITLE)) == 6; }},
      {IDC_COVER_TITLE,
       [](HWND d) {
         Shot(d, L"cover_settings_typed");
         Click(d, IDOK);
       },
       [](HWND d) { return GetWindowTextLengthW(GetDlgItem(d, IDC_COVER_AUTHOR)) == 3; }},
  });
  EXPECT_TRUE(RunCoverSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(book_->m_profile.Title(), u"summer");
  EXPECT_EQ(book_->m_profile.Author(), u"ann");
  Saved();
  CBook reread;
  ASSERT_EQ(LoadBookData(&reread, folder_, nullptr, FALSE), 1);
  EXPECT_EQ(reread.m_profile.Title(), u"summer");
  ASSERT_TRUE(book_->m_bFrontCover);
  bwtest::PumpMessagesFor(300);
  Shot(book_->hwnd(), L"cover_front_book");
}

TEST_F(BookShapeDialogs, CoverCancelPutsFilesAndProfileBack) {
  // The book starts with a front and a back cover but no spine. Cancel must therefore both bring
  // back files that Initialize removed and take away one the dialog added.
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(folder_, L"frontcover.jpg"), Jpeg(RGB(200, 30, 30))));
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(folder_, L"backcover.jpg"), Jpeg(RGB(30, 30, 200))));
  const std::wstring dropped = dir_ / L"spine source.jpg";
  ASSERT_TRUE(bwtest::WriteBytes(dropped, Jpeg(RGB(30, 200, 30))));
  const auto before = Saved();
  const std::vector<uint8_t> profile(book_->m_profile.bytes, book_->m_profile.bytes + kProfileSize);
  // Initialize asks a question first. The recorder answers it in place of a message box, and IDYES
  // lets Initialize go on.
  bwtest::MessageRecorder answers(IDYES, IDOK);
  const std::wstring spine = JoinPath(folder_, L"spine.jpg"), front = JoinPath(folder_, L"frontcover.jpg");
  Script script({
      {IDC_COVER_TITLE, [](HWND d) { Type(d, IDC_COVER_TITLE, std::string(120, 'x')); }},
      {IDC_COVER_TITLE,
       [&](HWND d) {
         // The edit is compared with the profile while the dialog is still open: typing goes into
         // the book at once, cut at the same 99 characters in both.
         EXPECT_EQ(book_->m_profile.Title(), std::u16string(99, u'x')) << "typing stops at 99 characters";
         Click(d, IDC_COVER_SHOW_AUTHOR);
         booktest::DropOnWell(d, IDC_COVER_SPINE, dropped);
       },
       [](HWND d) { return GetWindowTextLengthW(GetDlgItem(d, IDC_COVER_TITLE)) == 99; }},
      {IDC_COVER_TITLE, [](HWND d) { Click(d, IDC_COVER_INITIALIZE); },
       [&](HWND) { return PathExists(spine) == kPathFile; }},
      {IDC_COVER_TITLE, [](HWND d) { Click(d, IDCANCEL); },
       [&](HWND) { return PathExists(front) != kPathFile && PathExists(spine) != kPathFile; }},
  });
  EXPECT_FALSE(RunCoverSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(std::memcmp(profile.data(), book_->m_profile.bytes, kProfileSize), 0);
  EXPECT_EQ(Saved(), before);
}

// Each control of the cover dialog used once, then Cancel: the whole book
// folder and the profile are as they were. The dialog opens with the book's
// title and author in their edits.
TEST_F(BookShapeDialogs, CoverCancelAfterAnyControlLeavesTheFolderAsItWas) {
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(folder_, L"frontcover.jpg"), Jpeg(RGB(200, 30, 30))));
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(folder_, L"backcover.jpg"), Jpeg(RGB(30, 30, 200))));
  const std::wstring dropped = dir_ / L"new cover.jpg";
  ASSERT_TRUE(bwtest::WriteBytes(dropped, Jpeg(RGB(30, 200, 30))));
  // Set through the model and then saved, so the texts belong to the state that Cancel has to
  // return to.
  bookshape::SetCoverTitle(book_->m_profile, u"Summer by the sea");
  bookshape::SetCoverAuthor(book_->m_profile, u"Ann Lee of the valley");
  Saved();
  // The book's own files: the thumbnail workers fill the cache folder at
  // their own pace, from pictures the book keeps anyway.
  const auto bookFiles = [&] {
    auto tree = bwtest::FolderTree(folder_);
    // rfind with position 0 tests whether the name starts with "cache\\".
    std::erase_if(tree, [](const auto& entry) { return entry.first.rfind(L"cache\\", 0) == 0; });
    return tree;
  };
  const auto before = bookFiles();
  const std::vector<uint8_t> profile(book_->m_profile.bytes, book_->m_profile.bytes + kProfileSize);
  BookShapePickers pickers = TahomaPicker(RGB(200, 0, 0));
  pickers.colour = [](HWND, COLORREF& c) {
    c = RGB(1, 2, 3);
    return true;
  };
  SetBookShapePickers(pickers);
  // One recorder serves all the cases, so the count at the end covers them together: Initialize
  // asks its one question and the other controls ask none.
  bwtest::MessageRecorder answers(IDYES, IDOK);
  const auto drop = [&](int place) {
    // `place` is copied because the step outlives this call. `dropped` is taken by reference and
    // lives to the end of the test.
    return [&, place](HWND d) { booktest::DropOnWell(d, place, dropped); };
  };
  const auto click = [](int id) { return [id](HWND d) { Click(d, id); }; };
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
  } cases[] = {
      {"title typed", [](HWND d) { Type(d, IDC_COVER_TITLE, "new"); }},
      {"author typed", [](HWND d) { Type(d, IDC_COVER_AUTHOR, "someone"); }},
      {"title shown", click(IDC_COVER_SHOW_TITLE)},
      {"author shown", click(IDC_COVER_SHOW_AUTHOR)},
      {"every style",
       [](HWND d) {
         // Relies on the style buttons having consecutive ids.
         for (int id = IDC_COVER_STYLE_FIRST; id <= IDC_COVER_STYLE_LAST; ++id) Click(d, id);
       }},
      {"title font", click(IDC_COVER_TITLE_FONT)},
      {"author font", click(IDC_COVER_AUTHOR_FONT)},
      {"cover colour", click(IDC_COVER_COLOUR)},
      {"initialize", click(IDC_COVER_INITIALIZE)},
      {"front cover dropped", drop(IDC_COVER_FRONT)},
      {"spine dropped", drop(IDC_COVER_SPINE)},
      {"back cover dropped", drop(IDC_COVER_BACK)},
  };
  // The book is not set up again between the cases. Anything one case leaves behind shows in its
  // own checks, under the name given to SCOPED_TRACE.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring title, author;
    DWORD acted = 0;
    Script script({
        {IDC_COVER_TITLE,
         [&](HWND d) {
           wchar_t text[128] = {};
           GetDlgItemTextW(d, IDC_COVER_TITLE, text, 128);
           title = text;
           GetDlgItemTextW(d, IDC_COVER_AUTHOR, text, 128);
           author = text;
           c.act(d);
           // Taken after the action, which may have run a picker, so the wait that follows is
           // counted from its end.
           acted = GetTickCount();
         }},
        // The change has reached the book (the previews are rebuilt with it).
        {IDC_COVER_TITLE, [](HWND d) { Click(d, IDCANCEL); },
         [&](HWND) {
           // Cancel waits for a change in the profile or the files. Where neither differs, for
           // instance when an action ends on the value the book already had, 1500 ms are enough to
           // go on.
           return std::memcmp(profile.data(), book_->m_profile.bytes, kProfileSize) != 0 ||
                  bookFiles() != before || GetTickCount() - acted > 1500;
         }},
    });
    EXPECT_FALSE(RunCoverSettings(Parent(), *book_));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(title, L"Summer by the sea");
    EXPECT_EQ(author, L"Ann Lee of the valley");
    EXPECT_EQ(std::memcmp(profile.data(), book_->m_profile.bytes, kProfileSize), 0);
    EXPECT_EQ(Differences(bookFiles(), before), L"");
    // Saved once more because a change left in memory would reach the folder only now.
    Saved();
    EXPECT_EQ(Differences(bookFiles(), before), L"") << "saved after Cancel";
  }
  EXPECT_TRUE(answers.messages().size() == 1u) << "Initialize asks once";
}

// A cover that cannot be put back: Cancel says where the copy of the
// original is, and the copy stays.
TEST_F(BookShapeDialogs, ACoverThatCannotBePutBackIsToldAndItsCopyKept) {
  const std::string red = Jpeg(RGB(200, 30, 30));
  const std::wstring front = JoinPath(folder_, L"frontcover.jpg"), dropped = dir_ / L"green.jpg";
  ASSERT_TRUE(bwtest::WriteBytes(front, red));
  ASSERT_TRUE(bwtest::WriteBytes(dropped, Jpeg(RGB(30, 200, 30))));
  std::unique_ptr<FileLock> lock;
  bwtest::MessageRecorder messages;
  Script script({
      {IDC_COVER_TITLE,
       [&](HWND d) {
         booktest::DropOnWell(d, IDC_COVER_FRONT, dropped);
       }},
      // The copy back cannot take the cover's place: the cover is held open.
      {IDC_COVER_TITLE,
       [&](HWND d) {
         // Taken only after the drop has replaced the red cover, or the dialog could not have
         // written it. From here on the file can be neither replaced nor deleted, so Cancel cannot
         // put the old one back.
         lock = std::make_unique<FileLock>(front);
         Click(d, IDCANCEL);
       },
       [&](HWND) { return bwtest::ReadBytes(front) != red; }},
  });
  EXPECT_FALSE(RunCoverSettings(Parent(), *book_));
  // The handle is closed as soon as the dialog has returned, so the cover is free again for the
  // checks and the clean-up.
  lock.reset();
  EXPECT_TRUE(script.Finished());
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_NE(messages.texts()[0].find(front), std::wstring::npos) << messages.texts()[0];
  // The message ends with the path of the kept copy on a line of its own. That copy must hold the
  // original bytes, and as the dialog leaves it behind on purpose, the test deletes it.
  const std::wstring kept = LastLine(messages.texts()[0]);
  EXPECT_EQ(bwtest::ReadBytes(kept), red) << kept;
  DeleteFileW(kept.c_str());
}

// A cover picture that cannot be written into the book is told, naming the
// cover's file and the reason; the cover stays as it was (an older picture
// byte for byte, none where there was none) and nothing of the write is left.
TEST_F(BookShapeDialogs, ACoverThatCannotBeWrittenIsToldAndTheOldOneStays) {
  // Just the front cover exists beforehand, so the cases cover both a picture that must survive
  // and places that must stay empty.
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(folder_, L"frontcover.jpg"), Jpeg(RGB(200, 30, 30))));
  const std::wstring dropped = dir_ / L"green.jpg";
  ASSERT_TRUE(bwtest::WriteBytes(dropped, Jpeg(RGB(30, 200, 30))));
  // The failing step is the cover's: no thumbnail worker writes meanwhile.
  ASSERT_TRUE(bwtest::PumpUntil([] {
    const CTnCreator* creator = TheApp()->ThumbnailCreator();
    return !creator || creator->IsFinished();
  }));
  const struct {
    const char* what;
    int well;
    const wchar_t* file;
  } cases[] = {
      {"a front cover over an older one", IDC_COVER_FRONT, L"frontcover.jpg"},
      {"a new spine", IDC_COVER_SPINE, L"spine.jpg"},
      {"a new back cover", IDC_COVER_BACK, L"backcover.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring file = JoinPath(folder_, c.file);
    const bool existed = PathExists(file) == kPathFile;
    const std::string before = bwtest::ReadBytes(file);
    // The names are compared afterwards to show that the failed write left no partial or temporary
    // file.
    const auto files = bwtest::FilesIn(folder_);
    bwtest::MessageRecorder messages;
    std::optional<bwtest::FailingStep> failing;
    bool stepFailed = false;
    Script script({
        {IDC_COVER_TITLE,
         [&](HWND d) {
           // Set up right before the drop, so that opening the dialog does not use up the failure.
           // The number 1 makes the first step fail.
           failing.emplace(1);
           booktest::DropOnWell(d, c.well, dropped);
         }},
        {IDC_COVER_TITLE,
         [&](HWND d) {
           // Read before the reset destroys the object. The failure is switched off ahead of OK so
           // that what OK itself does can succeed.
           stepFailed = failing->Failed();
           failing.reset();
           Click(d, IDOK);
         },
         [&](HWND) { return !messages.messages().empty(); }},
    });
    EXPECT_TRUE(RunCoverSettings(Parent(), *book_));
    // Needed when the script stopped before its second step; otherwise the failure would still be
    // in force in the checks below. On an empty optional it does nothing.
    failing.reset();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(stepFailed);
    // Exactly one message, with the cover's path in the book and the disk-full reason, not the
    // path of the dropped picture.
    EXPECT_EQ(messages.texts(), std::vector<std::wstring>{WriteErrorText(file, WriteErrorReason(ERROR_DISK_FULL))});
    EXPECT_EQ(PathExists(file) == kPathFile, existed);
    EXPECT_EQ(bwtest::ReadBytes(file), before);
    EXPECT_EQ(bwtest::FilesIn(folder_), files);
  }
}

// A cover that could not be copied when the dialog opened is changed only
// after a warning that Cancel cannot bring it back.
TEST_F(BookShapeDialogs, ACoverWithoutACopyIsChangedOnlyAfterAWarning) {
  const std::string red = Jpeg(RGB(200, 30, 30));
  const std::wstring front = JoinPath(folder_, L"frontcover.jpg"), dropped = dir_ / L"green.jpg";
  ASSERT_TRUE(bwtest::WriteBytes(front, red));
  ASSERT_TRUE(bwtest::WriteBytes(dropped, Jpeg(RGB(30, 200, 30))));
  // Held while the dialog opens, so the dialog cannot read the cover and has no copy of it to go
  // back to.
  FileLock lock(front);
  ASSERT_TRUE(lock.Held());
  bwtest::MessageRecorder answers(IDNO, IDCANCEL);
  Script script({
      {IDC_COVER_TITLE,
       [&](HWND d) {
         // Released before the drop, so the missing copy is what stands in the way and not the
         // lock. The warning is answered with No, and the red cover must still be there
         // afterwards.
         lock.Release();
         booktest::DropOnWell(d, IDC_COVER_FRONT, dropped);
       }},
      {IDC_COVER_TITLE, [](HWND d) { Click(d, IDCANCEL); }, [&](HWND) { return !answers.messages().empty(); }},
  });
  EXPECT_FALSE(RunCoverSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(answers.texts(),
            std::vector<std::wstring>{LoadStringPair(IDS_NO_BACKUP_COVER_JA, IDS_NO_BACKUP_COVER_EN)});
  EXPECT_EQ(bwtest::ReadBytes(front), red);
}

// Cancel in either custom layout editor puts back the page-number font and
// offset the editor wrote into the book's style.
TEST_F(BookShapeDialogs, CancelInACustomLayoutEditorPutsThePageNumberStyleBack) {
  const auto before = Saved();
  const std::vector<uint8_t> profile(book_->m_profile.bytes, book_->m_profile.bytes + kProfileSize);
  SetBookShapePickers(TahomaPicker(RGB(0, 120, 0)));
  // A copy, so it keeps the style from before the editor changes the book's own.
  const _PAGENUMSTYLE start = book_->m_profile.PageNumberStyle();
  // The steps take a face name starting with T as the sign that Tahoma has arrived. If the book's
  // font began with T already, that wait would pass before the click had done anything.
  ASSERT_NE(start.font.faceName[0], u'T');
  for (int kind : {IDC_USER_HALF_PAGE, IDC_USER_SPREAD}) {
    SCOPED_TRACE(kind);
    Script script(ToCustomEditor(kind, {
        {IDC_UL_ADD, [](HWND d) { Click(d, IDC_PAGE_NUMBER_FONT); }},
        {IDC_UL_ADD,
         [](HWND d) {
           SetFocus(GetDlgItem(d, IDC_PAGE_NUMBER_OFFSET));
           // Works the offset control with the arrow keys. Cancel is pressed once the book's
           // offset differs from the start, which shows that the editor writes to the book while
           // it is open.
           for (int i = 0; i < 3; ++i) bwtest::PressKey(VK_RIGHT);
         },
         [&](HWND) { return book_->m_profile.PageNumberStyle().font.faceName[0] == u'T'; }},
        {IDC_UL_ADD, [](HWND d) { Click(d, IDCANCEL); },
         [&](HWND) { return book_->m_profile.PageNumberStyle().offset != start.offset; }},
    }));
    EXPECT_FALSE(RunPageLayoutSettings(Parent(), *book_));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(std::memcmp(profile.data(), book_->m_profile.bytes, kProfileSize), 0);
  }
  EXPECT_EQ(Saved(), before);
}

TEST_F(BookShapeDialogs, SpreadSizeChangesTheBookWindowsProportions) {
  RECT was;
  GetWindowRect(book_->hwnd(), &was);
  Script script({
      {IDC_SIZE_WIDTH,
       [](HWND d) {
         Shot(d, L"spread_size");
         // The group box shows its caption as written: "&" is no mnemonic.
         std::wstring caption(128, L'\0');
         // GetDlgItemTextW returns the length without the closing zero, so the buffer is cut to
         // the text itself before it is compared.
         caption.resize(size_t(GetDlgItemTextW(d, IDC_SIZE_CAPTION, caption.data(), 128)));
         EXPECT_EQ(caption, IsJapaneseSystem() ? L"実サイズで表示する時のページサイズ(既定値:1024x768)"
                                               : L"Width && Height of Spreadpage(default:1024x768)");
         // The edits hold the size of the spread and the profile that of a page: 1601 becomes
         // 1200, which gives a page width of 600. OK waits for that value.
         Type(d, IDC_SIZE_WIDTH, "1601");  // clamped to 1200
         bwtest::PressKey(VK_TAB);
       }},
      {IDC_SIZE_WIDTH, [](HWND d) { Click(d, IDOK); },
       [this](HWND) { return book_->m_profile.PageWidth() == 600; }},
  });
  EXPECT_TRUE(RunSpreadSizeSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(book_->m_profile.PageWidth(), 600);
  EXPECT_EQ(book_->m_profile.PageHeight(), 768);
  bwtest::PumpMessagesFor(300);
  RECT now;
  GetWindowRect(book_->hwnd(), &now);
  // From 1024 x 768 to 1200 x 768 the ratio goes from about 1.33 to 1.56, a factor of 1.17. Asking
  // for 1.1 leaves room for the window's frame and rounding.
  const double before = double(was.right - was.left) / (was.bottom - was.top);
  const double after = double(now.right - now.left) / (now.bottom - now.top);
  EXPECT_GT(after, before * 1.1) << "the book window is wider for its height";
  Saved();
  CBook reread;
  ASSERT_EQ(LoadBookData(&reread, folder_, nullptr, FALSE), 1);
  EXPECT_EQ(reread.m_profile.PageWidth(), 600);
  Shot(book_->hwnd(), L"spread_size_book");
}

TEST_F(BookShapeDialogs, HeightTrackbarStepsOfEightAndTheSpine) {
  Script script({
      {IDC_SIZE_HEIGHT_BAR, [this](HWND d) {
         HWND bar = GetDlgItem(d, IDC_SIZE_HEIGHT_BAR);
         // Sends what a trackbar sends while its thumb is dragged to 503. The height goes down to
         // a whole step of eight, 62 * 8 = 496. As the messages are sent, profile and edit can be
         // checked on the next lines.
         SendMessageW(d, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 503), reinterpret_cast<LPARAM>(bar));
         SendMessageW(d, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
         EXPECT_EQ(book_->m_profile.PageHeight(), 496);
         EXPECT_EQ(GetDlgItemInt(d, IDC_SIZE_HEIGHT, nullptr, FALSE), 496u);
         // The spine width depends on the page height, so it has to be worked out again with it
         // and not left at the old value.
         EXPECT_EQ(book_->m_profile.SpineWidth(), book_->GetSpineWidth(book_->m_profile));
         Click(d, IDOK);
       }},
  });
  const int spineBefore = book_->m_profile.SpineWidth();
  EXPECT_TRUE(RunSpreadSizeSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(book_->m_profile.PageHeight(), 496);
  EXPECT_NE(book_->m_profile.SpineWidth(), spineBefore);
}

TEST_F(BookShapeDialogs, SpreadSizeCancelRestoresTheProfile) {
  const auto before = Saved();
  const std::vector<uint8_t> profile(book_->m_profile.bytes, book_->m_profile.bytes + kProfileSize);
  Script script({
      {IDC_SIZE_HEIGHT,
       [](HWND d) {
         // 501 comes out as 500, which is no multiple of 8: a typed height is rounded otherwise
         // than a dragged one. Waiting for 500 makes sure that the change is in the profile before
         // Cancel undoes it.
         Type(d, IDC_SIZE_HEIGHT, "501");
         bwtest::PressKey(VK_TAB);
       }},
      {IDC_SIZE_HEIGHT, [](HWND d) { Click(d, IDCANCEL); },
       [this](HWND) { return book_->m_profile.PageHeight() == 500; }},
  });
  EXPECT_FALSE(RunSpreadSizeSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(std::memcmp(profile.data(), book_->m_profile.bytes, kProfileSize), 0);
  EXPECT_EQ(Saved(), before);
}

// The book window as the screen shows it, on a grid of 40 x 40 points.
std::vector<COLORREF> BookGrid(CBookWnd& book) {
  // The pixels are read from the screen, so a window lying over the book would be read in its
  // place. It is brought to the front, repainted and given 200 ms first.
  SetForegroundWindow(GetAncestor(book.hwnd(), GA_ROOT));
  RedrawWindow(book.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  bwtest::PumpMessagesFor(200);
  RECT r;
  GetWindowRect(book.hwnd(), &r);
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> grid;
  // Takes the middle of each cell, row by row: in a window 800 pixels wide x runs 10, 30, ... 790.
  // That makes 1600 colours in a fixed order, so two grids can be compared index by index.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      grid.push_back(GetPixel(screen, r.left + (r.right - r.left) * (2 * x + 1) / 80,
                              r.top + (r.bottom - r.top) * (2 * y + 1) / 80));
  ReleaseDC(nullptr, screen);
  return grid;
}

TEST_F(BookShapeDialogs, PaperChangesTheProfileAndThePage) {
  ShowSpread(0);
  const std::vector<COLORREF> was = BookGrid(*book_);
  Script script({
      {IDC_PAPER_LIST,
       [](HWND d) {
         // Type first, then the paper, because the list shows the papers of the chosen type. Both
         // are counted from 0.
         ChooseCombo(d, IDC_PAPER_TYPE, 3);
         ClickListItem(d, IDC_PAPER_LIST, 2);
       }},
      {IDC_PAPER_LIST,
       [](HWND d) {
         Shot(d, L"paper");
         Click(d, IDOK);
       },
       [](HWND d) { return SendDlgItemMessageW(d, IDC_PAPER_LIST, LB_GETCURSEL, 0, 0) == 2; }},
  });
  EXPECT_TRUE(RunPaperSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  // Read at their offsets in the profile to pin where the type and the paper are stored. The
  // accessors are checked further down on the reread book.
  EXPECT_EQ(book_->m_profile.U16(3890), 3);
  EXPECT_EQ(book_->m_profile.U16(3892), 2);
  const std::vector<COLORREF> now = BookGrid(*book_);
  size_t changed = 0;
  for (size_t i = 0; i < now.size(); ++i) changed += now[i] != was[i];
  // More than 320 of the 1600 points must differ. The photos stay as they are, so not all of them
  // can be expected to.
  EXPECT_GT(changed, now.size() / 5) << "the paper around the photos changed on screen";
  Shot(book_->hwnd(), L"paper_book");
  Saved();
  CBook reread;
  ASSERT_EQ(LoadBookData(&reread, folder_, nullptr, FALSE), 1);
  EXPECT_EQ(reread.m_profile.PaperType(), 3);
  EXPECT_EQ(reread.m_profile.PaperCell(), 2);
}

TEST_F(BookShapeDialogs, PaperCancelChangesNothing) {
  const auto before = Saved();
  Script script({{IDC_PAPER_LIST, [](HWND d) {
                    // Takes effect before the next line, so Cancel has a changed type to undo.
                    ChooseCombo(d, IDC_PAPER_TYPE, 1);
                    Click(d, IDCANCEL);
                  }}});
  EXPECT_FALSE(RunPaperSettings(Parent(), *book_));
  EXPECT_EQ(Saved(), before);
}

class BookMusic : public BookShapeDialogs {
 protected:
  void SetUp() override {
    // Comes first because the files below go into the folders it sets up, and the picker set here
    // would otherwise have no book to work on.
    BookShapeDialogs::SetUp();
    wav_ = dir_ / L"tune.wav";
    ASSERT_TRUE(bwtest::WriteBytes(wav_, SilentWav()));
    text_ = dir_ / L"notes.txt";
    ASSERT_TRUE(bwtest::WriteBytes(text_, "plain words, no sound"));
    SetBookShapePickers({[this](HWND, bool, const std::wstring&, const wchar_t*, std::wstring& path) {
                           // Read when the button is pressed, not when the picker is set, so a
                           // test can name another file before each dialog.
                           path = chosen_;
                           return true;
                         },
                         nullptr, nullptr});
  }
  // The book's own music has this fixed name without an extension, whatever the chosen file was
  // called.
  std::wstring Bgm() const { return JoinPath(folder_, L"bgm"); }
  std::wstring wav_, text_, chosen_;
};

TEST_F(BookMusic, SelectStoresTheBooksOwnBgmThatPlays) {
  chosen_ = wav_;
  Script script({
      {IDC_BGM_SELECT,
       [](HWND d) {
         Shot(d, L"music");
         Click(d, IDC_BGM_SELECT);
       }},
      {IDC_BGM_SELECT, [](HWND d) { Click(d, IDOK); }, [](HWND d) { return Enabled(d, IDC_BGM_PLAY); }},
  });
  EXPECT_TRUE(RunMusicSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  // The chosen file is copied into the book byte for byte. The empty path checked next means that
  // the book uses its own copy and refers to no file elsewhere.
  EXPECT_EQ(bwtest::ReadBytes(Bgm()), SilentWav());
  EXPECT_TRUE(book_->m_strBgmPath.empty());
  EXPECT_EQ(book_->PlayBgm(), 1) << "the null sound device plays it";
  book_->StopBgm();

  // The book opened in the viewer plays its music.
  Saved();
  // Ends the editor and with it the window behind book_, so from here on the book is reached
  // through TheBookWnd(). The new app is given the book's data file, not its folder, and must
  // start the music by itself within 10 seconds.
  app_->End();
  app_ = std::make_unique<booktest::TestApp>(
      std::vector<std::wstring>{bwtest::BinFile(L"Pagewright.bin"), folder_ + L"\\data"});
  ASSERT_TRUE(app_->Start());
  EXPECT_TRUE(bwtest::PumpUntil([] { return TheBookWnd() && TheBookWnd()->MusicStarts() > 0; }, 10000));
}

TEST_F(BookMusic, NoSoundFileIsRefusedAndRemoved) {
  chosen_ = text_;
  bwtest::MessageRecorder messages;
  Script script({
      {IDC_BGM_SELECT, [](HWND d) { Click(d, IDC_BGM_SELECT); }},
      {IDC_BGM_SELECT, [](HWND d) { Click(d, IDOK); }, [&](HWND) { return !messages.messages().empty(); }},
  });
  // OK still ends the dialog with true. The refusal shows in the message and in the missing "bgm"
  // file.
  EXPECT_TRUE(RunMusicSettings(Parent(), *book_));
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(messages.texts()[0], LoadStringPair(IDS_BGM_NOT_SOUND_JA, IDS_BGM_NOT_SOUND_EN));
  EXPECT_NE(PathExists(Bgm()), kPathFile);
}

// A refused choice leaves the music the book had, its own "bgm" or a file it
// refers to elsewhere, whichever button ends the dialog.
TEST_F(BookMusic, ARefusedChoiceKeepsTheOldMusicOnOkAndOnCancel) {
  // The old music has a length of its own, given by the 0.3, and its bytes serve as the mark that
  // it was kept.
  const std::string old = SilentWav(0.3);
  const std::wstring elsewhere = dir_ / L"elsewhere.wav";
  ASSERT_TRUE(bwtest::WriteBytes(elsewhere, old));
  struct Case {
    const char* what;
    UINT button;
    bool ownBgm;
  } cases[] = {{"own bgm, OK", IDOK, true},
               {"own bgm, Cancel", IDCANCEL, true},
               {"music elsewhere, OK", IDOK, false},
               {"music elsewhere, Cancel", IDCANCEL, false}};
  chosen_ = text_;
  // A file of the user's under the name of the music's trial copy (the import
  // takes a photo of any name): the dialog's own trial never takes its place.
  const std::wstring users = Bgm() + L".new";
  ASSERT_TRUE(bwtest::WriteBytes(users, "the user's"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a "bgm" and writes one only if it needs it, so nothing is carried
    // over from the case before.
    DeleteFileW(Bgm().c_str());
    if (c.ownBgm) {
      ASSERT_TRUE(bwtest::WriteBytes(Bgm(), old));
    }
    std::vector<std::wstring> filesBefore;
    ListFolder(folder_, filesBefore, false, false);
    book_->m_strBgmPath = c.ownBgm ? L"" : elsewhere;
    bwtest::MessageRecorder messages;
    Script script({
        {IDC_BGM_SELECT, [](HWND d) { Click(d, IDC_BGM_SELECT); }},
        {IDC_BGM_SELECT, [&](HWND d) { Click(d, c.button); }, [&](HWND) { return !messages.messages().empty(); }},
    });
    // The result tells how the dialog was closed, not whether the music changed: OK gives true
    // even after a refused choice.
    EXPECT_EQ(RunMusicSettings(Parent(), *book_), c.button == IDOK);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(messages.texts(), std::vector<std::wstring>{LoadStringPair(IDS_BGM_NOT_SOUND_JA, IDS_BGM_NOT_SOUND_EN)});
    std::wstring music;
    // GetBgmPath gives the file that is really used: the book's own when the stored path is empty,
    // else the one referred to.
    book_->GetBgmPath(music);
    EXPECT_EQ(music, c.ownBgm ? Bgm() : elsewhere);
    EXPECT_EQ(bwtest::ReadBytes(music), old);
    EXPECT_EQ(PathExists(Bgm()) == kPathFile, c.ownBgm);
    EXPECT_EQ(bwtest::ReadBytes(elsewhere), old);
    EXPECT_EQ(bwtest::ReadBytes(users), "the user's");
    std::vector<std::wstring> filesAfter;
    ListFolder(folder_, filesAfter, false, false);
    // Counting the files shows that no trial copy stays under some other name, either.
    EXPECT_EQ(filesAfter.size(), filesBefore.size()) << "the trial copy is left";
  }
}

// Without a sound output a file is still judged by its header: a sound file
// stays as the music with a word that it cannot be played here, anything
// else is refused.
TEST_F(BookMusic, WithoutASoundOutputOnlyASoundFileIsKept) {
  SetSoundOutputProbe([] { return false; });
  // A WAV of a coding no decoder here takes: sound that cannot be played.
  std::string odd = SilentWav();
  // In this WAV header bytes 20 and 21 are the format tag, low byte first, so it reads 0x1234
  // where plain PCM has 1. The rest of the header stays valid, so it still counts as a sound file.
  odd[20] = 0x34, odd[21] = 0x12;
  const std::wstring oddWav = dir_ / L"odd.wav";
  ASSERT_TRUE(bwtest::WriteBytes(oddWav, odd));
  struct Case {
    std::wstring file;
    UINT ja, en;
    bool kept;
  } cases[] = {{text_, IDS_BGM_NOT_SOUND_JA, IDS_BGM_NOT_SOUND_EN, false},
               {oddWav, IDS_BGM_NO_OUTPUT_JA, IDS_BGM_NO_OUTPUT_EN, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file.begin(), c.file.end()));
    chosen_ = c.file;
    bwtest::MessageRecorder messages;
    Script script({
        {IDC_BGM_SELECT, [](HWND d) { Click(d, IDC_BGM_SELECT); }},
        {IDC_BGM_SELECT, [](HWND d) { Click(d, IDOK); }, [&](HWND) { return !messages.messages().empty(); }},
    });
    EXPECT_TRUE(RunMusicSettings(Parent(), *book_));
    EXPECT_EQ(messages.texts(), std::vector<std::wstring>{LoadStringPair(c.ja, c.en)});
    EXPECT_EQ(PathExists(Bgm()) == kPathFile, c.kept);
    if (c.kept) {
      // Kept unchanged, so it can play on a machine that has an output and a decoder for it.
      EXPECT_EQ(bwtest::ReadBytes(Bgm()), odd);
    }
  }
}

// The music that cannot be put back: Cancel says where its copy is kept. The
// music that could not be copied at the start is deleted only after a warning.
TEST_F(BookMusic, CancelThatCannotRestoreIsToldAndAChangeWithoutACopyIsWarned) {
  // The book has its own music before the dialog opens, so the dialog has something to copy and
  // Delete is enabled.
  ASSERT_TRUE(bwtest::WriteBytes(Bgm(), SilentWav()));
  {
    bwtest::MessageRecorder messages;
    Script script({
        {IDC_BGM_SELECT, [](HWND d) { Click(d, IDC_BGM_DELETE); }, [](HWND d) { return Enabled(d, IDC_BGM_DELETE); }},
        {IDC_BGM_SELECT,
         [&](HWND d) {
           // The music cannot come back: a folder stands in its place.
           CreateDirectoryW(Bgm().c_str(), nullptr);
           Click(d, IDCANCEL);
         },
         [](HWND d) { return !Enabled(d, IDC_BGM_DELETE); }},
    });
    EXPECT_FALSE(RunMusicSettings(Parent(), *book_));
    // Cleared away before the second half, which writes a file under the same name.
    RemoveDirectoryW(Bgm().c_str());
    EXPECT_TRUE(script.Finished());
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts()[0].find(Bgm()), std::wstring::npos) << messages.texts()[0];
    // The last line of the message gives the path of the copy. It must hold the deleted music, and
    // it is removed here because the dialog leaves it.
    const std::wstring kept = LastLine(messages.texts()[0]);
    EXPECT_EQ(bwtest::ReadBytes(kept), SilentWav()) << kept;
    DeleteFileW(kept.c_str());
  }
  ASSERT_TRUE(bwtest::WriteBytes(Bgm(), SilentWav()));
  // Keeps the dialog from copying the music when it opens. The first step releases it before
  // Delete is clicked, so the warning comes from the missing copy and not from a file in use.
  FileLock lock(Bgm());
  ASSERT_TRUE(lock.Held());
  bwtest::MessageRecorder answers(IDNO, IDCANCEL);
  Script script({
      {IDC_BGM_SELECT,
       [&](HWND d) {
         lock.Release();
         Click(d, IDC_BGM_DELETE);
       },
       [](HWND d) { return Enabled(d, IDC_BGM_DELETE); }},
      {IDC_BGM_SELECT, [](HWND d) { Click(d, IDCANCEL); }, [&](HWND) { return !answers.messages().empty(); }},
  });
  EXPECT_FALSE(RunMusicSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(answers.texts(), std::vector<std::wstring>{LoadStringPair(IDS_NO_BACKUP_BGM_JA, IDS_NO_BACKUP_BGM_EN)});
  // No to the warning means that Delete does nothing, so the file is there unchanged even though
  // it could not have been restored.
  EXPECT_EQ(bwtest::ReadBytes(Bgm()), SilentWav());
}

TEST_F(BookMusic, DeleteLeavesTheUsersOwnFileAndCancelRestoresTheBgm) {
  // Music the book refers to elsewhere: Delete clears the reference only.
  book_->m_strBgmPath = wav_;
  // OK waits until Delete is disabled again, the sign that the dialog no longer has any music to
  // delete.
  Script script({
      {IDC_BGM_SELECT, [](HWND d) { Click(d, IDC_BGM_DELETE); }, [](HWND d) { return Enabled(d, IDC_BGM_DELETE); }},
      {IDC_BGM_SELECT, [](HWND d) { Click(d, IDOK); }, [](HWND d) { return !Enabled(d, IDC_BGM_DELETE); }},
  });
  EXPECT_TRUE(RunMusicSettings(Parent(), *book_));
  EXPECT_TRUE(script.Finished());
  // The user's file lies outside the book, so it must survive while the book's reference to it is
  // emptied.
  EXPECT_EQ(bwtest::ReadBytes(wav_), SilentWav());
  EXPECT_TRUE(book_->m_strBgmPath.empty());

  // The book's own music deleted, then Cancel: back byte for byte.
  ASSERT_TRUE(bwtest::WriteBytes(Bgm(), SilentWav()));
  const auto before = Saved();
  // The first script is still alive, but this one becomes the current script when it is made, so
  // the ticks of both timers play its steps.
  Script again({
      {IDC_BGM_SELECT, [](HWND d) { Click(d, IDC_BGM_DELETE); }, [](HWND d) { return Enabled(d, IDC_BGM_DELETE); }},
      {IDC_BGM_SELECT, [](HWND d) { Click(d, IDCANCEL); }, [](HWND d) { return !Enabled(d, IDC_BGM_DELETE); }},
  });
  EXPECT_FALSE(RunMusicSettings(Parent(), *book_));
  EXPECT_TRUE(again.Finished());
  EXPECT_EQ(Saved(), before);
}

}  // namespace
