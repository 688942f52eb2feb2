// The main view's dialogs under Xvfb with real clicks, against a real data
// root: the book operations (the chooser, the separate dialog's steppers and
// preview, separating and combining through command 229) and the settings
// dialog's data-folder move (command 227).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book_data.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/storage_env.h"
#include "framework/application.h"
#include "framework/testing/gui_support.h"
#include "manager/dialogs/book_operations.h"
#include "manager/dialogs/settings_dialog.h"
#include "manager/shell/child_view.h"
#include "manager/shell/main_frame.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/tests/dialog_player.h"
#include "manager/tests/storage_fixture.h"
#include "manager/tests/view_fixture.h"
#include "resources/manager_operations_ids.h"
#include "resources/manager_settings_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

using mtest::Answers;
using mtest::Centre;
using mtest::DialogPlayer;
using mtest::DialogStep;
using mtest::Numbered;
using mtest::TextOf;

// Added to screenshot names so that a Japanese and an English run do not overwrite each other's
// pictures.
std::wstring Suffix() { return IsJapaneseSystem() ? L"_ja" : L"_en"; }
std::wstring ChooserCaption() { return IsJapaneseSystem() ? L"操作の選択" : L"Select Operation"; }
std::wstring SeparateCaption() { return IsJapaneseSystem() ? L"１冊を２冊に分ける" : L"Separate Book"; }
// Each spread covers two pages, so spread index 20 starts at page 41 and its label begins "41,42".
std::wstring PageLabel(int first) {
  return std::to_wstring(first) + L"," + std::to_wstring(first + 1) + (IsJapaneseSystem() ? L" ページ" : L" page");
}

// "path=size:hash" of every file under `folder`, sorted: short enough to
// show when it differs. Thumbnail caches, which drawing a book's pages
// fills, are left out.
std::vector<std::string> Snapshot(const std::wstring& folder) {
  std::vector<std::string> out;
  for (const std::string& entry : mtest::FolderSnapshot(folder)) {
    // The first '=' ends the path; the file's bytes after it may hold more of them.
    const size_t eq = entry.find('=');
    if (entry.substr(0, eq).find("\\cache\\") != std::string::npos) continue;
    const std::string bytes = entry.substr(eq + 1);
    // std::hash need only agree with itself within one run of the program, which is enough for
    // comparing before with after.
    out.push_back(entry.substr(0, eq) + "=" + std::to_string(bytes.size()) + ":" +
                  std::to_string(std::hash<std::string>()(bytes)));
  }
  return out;
}

// A JPEG of one colour, so that every photo's bytes differ.
bool WriteJpeg(const std::wstring& path, COLORREF colour) {
  CImg image;
  return image.Create(160, 120, 24) && FillImage(&image, 160, 120, colour) && image.SaveAsJpeg(path);
}

// A book of `photos` real JPEG photos, `perSpread` to a spread.
void MakePhotoBook(const std::wstring& folder, const std::string& tag, int photos, int perSpread) {
  // MakeBook writes short text files under the photo names and saves the book; the loop then
  // replaces those files with real JPEGs of the same names. Edition 3 is also what the tests set
  // before they load such a book.
  mtest::MakeBook(folder, tag, photos, perSpread, 3);
  // Red repeats every 7 photos and green every 9, so a pair of them comes back only after 63. Blue
  // tells a book tagged "a" from the others, so mixed-up sources show in the bytes.
  for (int i = 0; i < photos; ++i)
    WriteJpeg(folder + L"\\" + mtest::ToW(tag) + L"_" + std::to_wstring(i) + L".jpg",
              RGB(40 + 30 * (i % 7), 200 - 20 * (i % 9), tag[0] == 'a' ? 60 : 180));
}

TEST(BookOperations, ChooserGivesEachChoice) {
  const struct {
    int radio;
    int want;
  } cases[] = {{IDC_FUNCTION_SEPARATE, 0}, {IDC_FUNCTION_COMBINE, 1}, {IDC_FUNCTION_DUPLICATE, 2}};
  for (const auto& c : cases) {
    // Outside the choices 0 to 2, so a dialog that stored nothing would be noticed.
    int result = -1;
    bool firstChecked = false;
    CFunctionSelDlg dialog(&result);
    // A step holds a caption, an optional condition and an action. The action refers to `player`
    // inside its own initialiser, which works because it runs only when the dialog is up, in
    // DoModal.
    DialogPlayer player({{ChooserCaption(), nullptr, [&](HWND dlg) {
                            // Read before the click below changes the selection: it records the
                            // dialog's own default.
                            firstChecked = IsDlgButtonChecked(dlg, IDC_FUNCTION_SEPARATE) == BST_CHECKED;
                            if (c.want == 1) {
                              EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, L"manager_function_sel" + Suffix()));
                            }
                            player.ClickItems(dlg, {c.radio, IDOK});
                          }}});
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_TRUE(firstChecked);
    EXPECT_EQ(result, c.want) << c.radio;
  }
  // Cancel leaves the caller's value.
  int kept = 7;
  CFunctionSelDlg cancelled(&kept);
  DialogPlayer player({{ChooserCaption(), nullptr, [&](HWND dlg) { player.ClickItems(dlg, {IDC_FUNCTION_COMBINE, IDCANCEL}); }}});
  EXPECT_EQ(cancelled.DoModal(nullptr), IDCANCEL);
  EXPECT_EQ(kept, 7);
}

// Steps a 25-spread book from spread 0 to spread 20 with two clicks, then checks the buttons there
// and the index handed back.
TEST(BookOperations, SeparateDialogStepsTenAtATime) {
  bwtest::TempDir dir;
  MakePhotoBook(dir / L"book", "s", 25, 1);
  CBook book;
  book.m_nEdition = 3;
  ASSERT_EQ(LoadBookData(&book, dir / L"book", nullptr, FALSE), 1);
  ASSERT_EQ(book.GetSpreadCount(), 25);
  int result = -1;
  std::wstring label;
  bool steppers[5] = {};
  CSeparateDlg dialog(&result, &book);
  // The condition keeps its own copy of the label, because the player calls it long after the
  // temporary string passed in is gone.
  auto labelIs = [](const std::wstring& want) {
    return [want](HWND dlg) { return TextOf(GetDlgItem(dlg, IDC_SEPARATE_LABEL)) == want; };
  };
  DialogPlayer player({
      {SeparateCaption(), labelIs(PageLabel(1)),
       [&](HWND dlg) {
         // At the first spread there is nothing to go back to, so both backward steppers are off.
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_SEPARATE_PREV10)));
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_SEPARATE_PREV)));
         // Separating before the first spread would change nothing.
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
         player.ClickItems(dlg, {IDC_SEPARATE_NEXT10, IDC_SEPARATE_NEXT10});
       }},
      {SeparateCaption(), labelIs(PageLabel(41)),
       [&](HWND dlg) {
         // This step starts only when the label shows page 41, so both clicks have been handled by
         // now.
         label = TextOf(GetDlgItem(dlg, IDC_SEPARATE_LABEL));
         int k = 0;
         // All five are expected to be enabled, the ten-step one too: from spread 20 only four
         // more follow, yet it can still be used.
         for (int id : {IDC_SEPARATE_PREV10, IDC_SEPARATE_PREV, IDC_SEPARATE_NEXT, IDC_SEPARATE_NEXT10, IDOK})
           steppers[k++] = IsWindowEnabled(GetDlgItem(dlg, id)) != 0;
         // Paints the dialog and its children at once, so the screenshot does not catch a
         // half-drawn preview.
         RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
         EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, L"manager_separate" + Suffix()));
         player.ClickItems(dlg, {IDOK});
       }},
  });
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  EXPECT_EQ(player.done(), 2u);
  // The result is the zero-based index of the spread shown: 0 + 10 + 10 = 20.
  EXPECT_EQ(result, 20);
  EXPECT_EQ(label, PageLabel(41));
  for (bool enabled : steppers) EXPECT_TRUE(enabled);
}

// Runs the real main frame on a temporary data root. A test first writes its books, then calls
// Open, then sets `player` with the steps to play, and only then sends the command, because the
// dialogs open while the command is being handled.
class BookOperationsView : public ::testing::Test, public mtest::StorageTest {
 protected:
  BookOperationsView() { CreateFolderPath(Shelf()); }
  // Also puts things right after a test that an ASSERT ended early: the cursor may still be
  // confined to the list and a progress factory may still be set. The frame is destroyed before
  // the application object that made it, and the storage environment, a base class, goes last.
  ~BookOperationsView() override {
    ClipCursor(nullptr);
    if (app) app->DestroyMainFrame();
    app.reset();
    SetProgressFactory(nullptr);
  }
  std::wstring Root() { return dir.path() + L"\\root"; }
  std::wstring Shelf() { return Numbered(Root(), 0); }
  std::wstring Book(int i) { return Numbered(Shelf(), i); }

  void Open() {
    app = std::make_unique<CShelfwrightApp>();
    std::wstring programs;
    GetModuleFolder(programs);
    view = mtest::OpenMainFrame(*app, 3, Root(), programs + L"manager_test_programs\\");
    ASSERT_TRUE(view);
    // The book operations work on the selected book, so each test starts from book 0.
    view->SetSelectedBook(0);
  }
  void BookOperations() {
    // SendMessage returns only when the command has been handled, so the chooser and any dialog
    // after it have closed by then. A partner pick, however, is still going on after the return.
    SendMessageW(view->hwnd(), WM_COMMAND, IDC_BOOK_OPERATIONS, 0);
    bwtest::PumpMessagesFor(50);
  }
  // The chooser with one choice clicked, then OK.
  DialogStep Choose(int radio) {
    // The action looks `player` up through `this` when it runs, so a step can be built before the
    // player that will play it exists.
    return {ChooserCaption(), nullptr, [this, radio](HWND dlg) { player->ClickItems(dlg, {radio, IDOK}); }};
  }
  // Every source photo, byte-equal, in the new book.
  void ExpectPhotos(const std::wstring& source, const std::string& tag, int from, int to, const std::wstring& target) {
    for (int i = from; i < to; ++i) {
      const std::wstring name = L"\\" + mtest::ToW(tag) + L"_" + std::to_wstring(i) + L".jpg";
      const std::string bytes = bwtest::ReadBytes(source + name);
      EXPECT_GT(bytes.size(), 100u);
      EXPECT_EQ(bwtest::ReadBytes(target + name), bytes) << std::string(name.begin(), name.end());
    }
  }
  // The book's image names in order, as its data file holds them.
  std::vector<std::wstring> ImageNames(const std::wstring& folder) {
    CBook book;
    book.m_nEdition = 3;
    std::vector<std::wstring> names;
    // A failed load gives an empty list, which then fails the caller's comparison.
    if (LoadBookData(&book, folder, nullptr, FALSE) != 1) return names;
    for (const auto& spread : book.m_arrSpreadPages)
      for (const auto& frame : spread->m_arrFrames) {
        // The last spread can have more frames than images: three photos at two to a spread make
        // four frames but three names. The break leaves only the inner loop, and any later spread
        // stops at its first frame in the same way.
        if (int(names.size()) >= book.GetImageCount()) break;
        std::wstring name;
        GetPathFileName(frame->m_strPhotoPath, name);
        names.push_back(name);
      }
    return names;
  }

  std::unique_ptr<CShelfwrightApp> app;
  CChildView* view = nullptr;
  // A member and not a local, since the steps reach it through `this`.
  std::unique_ptr<DialogPlayer> player;
};

TEST_F(BookOperationsView, SeparateMakesTwoNewBooksAtTheEnd) {
  MakePhotoBook(Book(0), "a", 6, 2);  // three spreads
  MakePhotoBook(Book(1), "b", 2, 2);
  Open();  // reading the books gives them identifiers
  const auto before = Snapshot(Shelf());
  Answers answers;
  // One click on the next-spread button moves the cut to spread 1, so the three spreads divide
  // into one and two, and the six photos into two and four.
  player = std::make_unique<DialogPlayer>(std::vector<DialogStep>{
      Choose(IDC_FUNCTION_SEPARATE),
      {SeparateCaption(), nullptr, [this](HWND dlg) { player->ClickItems(dlg, {IDC_SEPARATE_NEXT, IDOK}); }}});
  BookOperations();
  EXPECT_EQ(player->done(), 2u);
  // The single question comes between the chooser and the separate dialog; answering No there
  // keeps that dialog from opening, as a later test shows.
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], IsJapaneseSystem()
                                  ? L"選択しているブックを２冊に分けます。\n２冊のブックは新しく作られて、元のブックはそのまま残ります。\nよろしいですか?"
                                  : L"Are you sure to separate the selected Book?");
  ASSERT_EQ(view->Store().books().size(), 4u);
  // The new books follow the two old ones as 2 and 3, and the first of them becomes the selected
  // one.
  EXPECT_EQ(view->SelectedBook(), 2);
  EXPECT_EQ(ImageNames(Book(2)), (std::vector<std::wstring>{L"a_0.jpg", L"a_1.jpg"}));
  EXPECT_EQ(ImageNames(Book(3)), (std::vector<std::wstring>{L"a_2.jpg", L"a_3.jpg", L"a_4.jpg", L"a_5.jpg"}));
  ExpectPhotos(Book(0), "a", 0, 2, Book(2));
  ExpectPhotos(Book(0), "a", 2, 6, Book(3));
  EXPECT_EQ(view->Store().books()[2]->m_pBook->GetSpreadCount(), 1);
  EXPECT_EQ(view->Store().books()[3]->m_pBook->GetSpreadCount(), 2);
  // The sources stay as they were.
  auto after = Snapshot(Shelf());
  // Drops the entries of the two new books; rfind with position 0 is a test for a prefix. What is
  // left has to equal the earlier snapshot, so a stray file elsewhere on the shelf would fail too.
  after.erase(std::remove_if(after.begin(), after.end(),
                             [&](const std::string& f) {
                               const std::wstring w(f.begin(), f.end());
                               return w.rfind(Book(2), 0) == 0 || w.rfind(Book(3), 0) == 0;
                             }),
              after.end());
  EXPECT_EQ(after, before);
}

TEST_F(BookOperationsView, CombineTakesThePartnerClickedInTheList) {
  MakePhotoBook(Book(0), "a", 3, 2);  // its last spread has one empty frame
  MakePhotoBook(Book(1), "b", 2, 2);
  Open();  // reading the books gives them identifiers
  const auto before = Snapshot(Shelf());
  Answers answers;
  player = std::make_unique<DialogPlayer>(std::vector<DialogStep>{Choose(IDC_FUNCTION_COMBINE)});
  BookOperations();
  // First the confirmation, then the request to click a partner.
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_EQ(answers.texts[1], IsJapaneseSystem() ? L"相手先をクリックして選択してください。"
                                                 : L"Please choose a Book to add by clickking.");
  // The command has returned with the pick still open; the combine itself starts from the click
  // further down.
  ASSERT_TRUE(view->m_bPickingPartner);
  EXPECT_EQ(view->m_nCombineFirst, 0);
  // The cursor stays over the book list meanwhile.
  HWND list = GetDlgItem(view->hwnd(), IDC_BOOK_LIST);
  RECT clip, listRect;
  GetClipCursor(&clip);
  GetWindowRect(list, &listRect);
  EXPECT_TRUE(EqualRect(&clip, &listRect));

  RECT row;
  // The row's rectangle is in the list's own coordinates, while Click takes screen positions,
  // hence the conversion.
  SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  POINT partner = {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(list, &partner);
  player->Click({partner});
  // The click and the combine it starts need this thread to handle messages, so it pumps here for
  // up to ten seconds before it joins the player.
  ASSERT_TRUE(bwtest::PumpUntil([&] { return view->Store().books().size() == 3; }, 10000));
  player->Join();
  EXPECT_FALSE(view->m_bPickingPartner);
  GetClipCursor(&clip);
  EXPECT_FALSE(EqualRect(&clip, &listRect));
  EXPECT_EQ(view->SelectedBook(), 2);
  // Book "a" fills three of its four frames. The "null0" entry takes the fourth, so that the first
  // photo of "b" begins a new spread.
  EXPECT_EQ(ImageNames(Book(2)), (std::vector<std::wstring>{L"a_0.jpg", L"a_1.jpg", L"a_2.jpg", L"null0", L"b_0.jpg",
                                                             L"b_1.jpg"}));
  ExpectPhotos(Book(0), "a", 0, 3, Book(2));
  ExpectPhotos(Book(1), "b", 0, 2, Book(2));
  auto after = Snapshot(Shelf());
  after.erase(std::remove_if(after.begin(), after.end(),
                             [&](const std::string& f) { return std::wstring(f.begin(), f.end()).rfind(Book(2), 0) == 0; }),
              after.end());
  EXPECT_EQ(after, before);
}

// Takes this thread's messages as the program's own loop does (the frame
// hands the view the keys its children get) until `done` holds.
bool PumpAsTheProgramUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
  for (const DWORD start = GetTickCount();;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!PreTranslateThroughChain(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    // Tested only when the queue is empty, so the messages already waiting have had their effect.
    if (done()) return true;
    // The unsigned difference stays right when the tick count wraps to zero. The condition gets
    // one last look at the end.
    if (GetTickCount() - start >= timeoutMs) return done();
    // Sleeps until input arrives or 10 ms pass, so a condition changed without a message is still
    // noticed soon.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Every way out of the pick of a partner ends it without combining and frees
// the cursor: Escape (which then does not ask to exit), a click on the book
// already chosen, a change of shelf, another window in front. A click on
// another book afterwards only selects it.
TEST_F(BookOperationsView, EveryWayOutOfThePartnerPickFreesTheCursor) {
  MakePhotoBook(Book(0), "a", 2, 2);
  MakePhotoBook(Book(1), "b", 2, 2);
  // A second shelf with a book of its own gives the change of shelf somewhere to go.
  MakePhotoBook(Numbered(Numbered(Root(), 1), 0), "c", 2, 2);
  Open();
  HWND frame = GetParent(view->hwnd());
  HWND list = GetDlgItem(view->hwnd(), IDC_BOOK_LIST);
  HWND shelves = GetDlgItem(view->hwnd(), IDC_SHELF_LIST);
  ASSERT_EQ(view->Store().shelves().size(), 2u);
  auto rowCentre = [&](int row) {
    RECT r;
    SendMessageW(list, LB_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
  };
  // A player without steps, used only for its mouse click. Join waits for the clicking to finish;
  // the caller then pumps for the effect.
  auto click = [&](POINT at) {
    DialogPlayer clicker(std::vector<DialogStep>{});
    clicker.Click({at});
    clicker.Join();
  };
  // A window of another thread, as another program's, comes to the front.
  std::atomic<bool> otherDone{false};
  std::thread other;
  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"escape", [&] { bwtest::PressKey(VK_ESCAPE); }},
      {"same book", [&] { click(rowCentre(0)); }},
      {"another shelf",
       [&] {
         // With the focus in the shelf list, the Down key moves from shelf 0 to shelf 1.
         SetFocus(shelves);
         bwtest::PressKey(VK_DOWN);
       }},
      {"another window",
       [&] {
         // A window belongs to the thread that creates it, so this thread also pumps its messages
         // and destroys it, once `otherDone` is set.
         other = std::thread([&] {
           HWND w = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE | WS_CAPTION, 300, 300, 200, 100,
                                    nullptr, nullptr, nullptr, nullptr);
           SetForegroundWindow(w);
           while (!otherDone) bwtest::PumpMessagesFor(20);
           DestroyWindow(w);
         });
       }},
  };
  for (const auto& [name, leave] : ways) {
    // The way that changes the shelf leaves shelf 1 on show; the next one needs shelf 0 again.
    if (view->m_nCurShelf != 0) view->SelectShelf(0);
    view->SetSelectedBook(0);
    // The frame has to be in front with the focus in the list: the key press goes to the focused
    // window, and losing the foreground is itself one of the ways out.
    SetForegroundWindow(frame);
    SetFocus(list);
    Answers answers;
    player = std::make_unique<DialogPlayer>(std::vector<DialogStep>{Choose(IDC_FUNCTION_COMBINE)});
    BookOperations();
    player.reset();
    ASSERT_TRUE(view->m_bPickingPartner) << name;
    RECT clip, listRect;
    GetWindowRect(list, &listRect);
    GetClipCursor(&clip);
    // If the cursor were not confined now, the later check that it is free would prove nothing.
    ASSERT_TRUE(EqualRect(&clip, &listRect)) << name;
    // The questions so far belong to starting the pick; any beyond this number come from leaving
    // it.
    const size_t asked = answers.texts.size();

    leave();
    EXPECT_TRUE(PumpAsTheProgramUntil([&] { return !view->m_bPickingPartner; })) << name;
    GetClipCursor(&clip);
    EXPECT_FALSE(EqualRect(&clip, &listRect)) << name;
    EXPECT_EQ(view->m_nCombineFirst, -1) << name;
    // Only the last way starts the thread. It is joined before the next ASSERT can return, because
    // destroying a std::thread that is still joinable ends the process.
    if (other.joinable()) {
      otherDone = true;
      other.join();
    }
    // Gives a late question, such as the one about exiting, 100 ms to appear before the count is
    // compared.
    PumpAsTheProgramUntil([] { return false; }, 100);
    EXPECT_EQ(answers.texts.size(), asked) << name << ": nothing more was asked";
    ASSERT_TRUE(IsWindow(frame)) << name;

    if (view->m_nCurShelf != 0) view->SelectShelf(0);
    SetForegroundWindow(frame);
    click(rowCentre(1));
    EXPECT_TRUE(bwtest::PumpUntil([&] { return view->SelectedBook() == 1; })) << name;
    // The selection alone could come just before a combine, so this allows time for one before the
    // books are counted.
    bwtest::PumpMessagesFor(200);
    EXPECT_EQ(view->Store().books().size(), 2u) << name << ": combined after the pick ended";
  }
  EXPECT_TRUE(bwtest::SaveWindowScreenshot(frame, L"manager_partner_pick_ended" + Suffix()));
}

// A one-spread book cannot be separated; every cancel leaves the shelf alone.
TEST_F(BookOperationsView, NothingChangesWithoutAChoice) {
  // One photo at two to a spread makes a single spread, which leaves no place to cut.
  MakePhotoBook(Book(0), "a", 1, 2);
  MakePhotoBook(Book(1), "b", 2, 2);
  Open();  // reading the books gives them identifiers
  const auto before = Snapshot(Shelf());
  // Starts as true, so the check after the runs also fails if the step that clears it was not
  // played.
  bool steppers = true;
  const std::vector<std::pair<std::string, std::vector<DialogStep>>> runs = {
      {"one spread: nothing to separate",
       {Choose(IDC_FUNCTION_SEPARATE),
        {SeparateCaption(), nullptr,
         [&](HWND dlg) {
           // Becomes true again if even one of the five buttons is enabled.
           steppers = false;
           for (int id : {IDC_SEPARATE_PREV10, IDC_SEPARATE_PREV, IDC_SEPARATE_NEXT, IDC_SEPARATE_NEXT10, IDOK})
             steppers = steppers || IsWindowEnabled(GetDlgItem(dlg, id));
           EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, L"manager_separate_one_spread" + Suffix()));
           player->ClickItems(dlg, {IDCANCEL});
         }}}},
      {"separate dialog cancelled",
       {Choose(IDC_FUNCTION_SEPARATE),
        {SeparateCaption(), nullptr, [&](HWND dlg) { player->ClickItems(dlg, {IDCANCEL}); }}}},
      {"chooser cancelled",
       {{ChooserCaption(), nullptr, [&](HWND dlg) { player->ClickItems(dlg, {IDC_FUNCTION_COMBINE, IDCANCEL}); }}}},
  };
  for (const auto& [name, steps] : runs) {
    Answers answers;
    player = std::make_unique<DialogPlayer>(steps);
    BookOperations();
    EXPECT_EQ(player->done(), steps.size()) << name;
    player.reset();
    EXPECT_EQ(view->Store().books().size(), 2u) << name;
  }
  EXPECT_FALSE(steppers);
  // Questions answered No, and the partner pick cancelled.
  for (int radio : {IDC_FUNCTION_SEPARATE, IDC_FUNCTION_COMBINE, IDC_FUNCTION_DUPLICATE}) {
    // Each of the three operations asks its own question first, and No ends it there: one
    // question, and no further dialog for the player to handle.
    Answers answers(IDNO);
    player = std::make_unique<DialogPlayer>(std::vector<DialogStep>{Choose(radio)});
    BookOperations();
    player.reset();
    EXPECT_EQ(answers.texts.size(), 1u) << radio;
  }
  {
    // Yes to the combine, then Cancel at the request to click a partner, so the pick does not
    // begin.
    Answers answers(IDYES, IDCANCEL);
    player = std::make_unique<DialogPlayer>(std::vector<DialogStep>{Choose(IDC_FUNCTION_COMBINE)});
    BookOperations();
    player.reset();
    EXPECT_EQ(answers.texts.size(), 2u);
    EXPECT_FALSE(view->m_bPickingPartner);
  }
  EXPECT_EQ(view->Store().books().size(), 2u);
  // Equal contents as well as equal names: a cancelled operation may not rewrite a book either.
  EXPECT_EQ(Snapshot(Shelf()), before);
}

// The settings dialog, a child of the view: its controls lie on the pages.
BOOL CALLBACK FindControl(HWND child, LPARAM param) noexcept {
  // `param` carries the wanted id in and the window found out. Returning TRUE goes on with the
  // enumeration, FALSE ends it at the first visible match.
  auto* found = reinterpret_cast<std::pair<int, HWND>*>(param);
  if (GetDlgCtrlID(child) != found->first || !IsWindowVisible(child)) return TRUE;
  found->second = child;
  return FALSE;
}
// GetDlgItem looks at direct children only, whereas EnumChildWindows also goes down into the
// pages. The result is null while the control's page is hidden, and the steps below use that to
// tell which page is showing.
HWND VisibleControl(HWND dlg, int id) {
  std::pair<int, HWND> found = {id, nullptr};
  EnumChildWindows(dlg, FindControl, reinterpret_cast<LPARAM>(&found));
  return found.second;
}
POINT TabCentre(HWND dlg, int tab) {
  HWND tabs = GetDlgItem(dlg, IDC_SETTINGS_TAB);
  RECT r = {};
  SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(tab), reinterpret_cast<LPARAM>(&r));
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tabs, &p);
  return p;
}

// Two shelves with different titles, the first holding one book, so that a move can be checked by
// what the lists show. The constructor only prepares the disk; each test calls Open itself.
class SettingsDialogView : public BookOperationsView {
 protected:
  SettingsDialogView() {
    CreateFolderPath(Numbered(Root(), 1));
    MakePhotoBook(Book(0), "a", 2, 2);
    for (int s = 0; s < 2; ++s) {
      CBks shelf;
      // Loaded before the title is set, so that Save writes the title into the shelf's own data.
      shelf.Load(Numbered(Root(), s));
      shelf.SetTitle(s == 0 ? L"Family" : L"Travel");
      shelf.Save(Numbered(Root(), s));
    }
  }
  std::vector<std::wstring> Titles() {
    std::vector<std::wstring> titles;
    for (const auto& shelf : view->Store().shelves()) {
      std::wstring t;
      shelf->GetTitle(t);
      titles.push_back(t);
    }
    return titles;
  }
  // Runs the settings command: the data-folder tab, `folder` typed into its
  // edit, OK. A refused folder keeps the dialog open on its page, the folder
  // in the edit for the user to mend: then Cancel. True when it stayed open.
  bool MoveDataFolderTo(const std::wstring& folder, const std::wstring& shot, bool moveData = true) {
    bool stayed = false;
    // All three steps wait for the same caption, so their conditions separate them: none for the
    // opening page, a visible path edit for the data-folder page, and the focus in that edit for a
    // refusal.
    player = std::make_unique<DialogPlayer>(std::vector<DialogStep>{
        {L"設定", nullptr,
         [this, shot](HWND dlg) {
           if (!shot.empty()) {
             EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, shot + L"_backup" + Suffix()));
           }
           player->Click({TabCentre(dlg, 3)});
         }},
        {L"設定", [](HWND dlg) { return VisibleControl(dlg, IDC_DATADIR_PATH) != nullptr; },
         [this, folder, shot, moveData](HWND dlg) {
           HWND edit = VisibleControl(dlg, IDC_DATADIR_PATH);
           // Kept before the new folder is typed over it, so a test can compare it with the root
           // in use.
           path = TextOf(edit);
           SetWindowTextW(edit, folder.c_str());
           // BM_SETCHECK changes the box directly, without the click notification a mouse click
           // would send.
           if (!moveData) SendMessageW(VisibleControl(dlg, IDC_DATADIR_MOVE), BM_SETCHECK, BST_UNCHECKED, 0);
           UpdateWindow(dlg);
           if (!shot.empty()) {
             EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, shot + L"_datadir" + Suffix()));
           }
           player->ClickItems(dlg, {IDOK});
         }},
        // The refusal gives the edit the focus (before OK the tab had it).
        {L"設定",
         [](HWND dlg) {
           // GetFocus reports only the calling thread's focus, so this condition has to run on the
           // dialog's thread.
           HWND edit = VisibleControl(dlg, IDC_DATADIR_PATH);
           return edit && GetFocus() == edit;
         },
         [this, folder, shot, &stayed](HWND dlg) {
           stayed = true;
           EXPECT_EQ(SendMessageW(GetDlgItem(dlg, IDC_SETTINGS_TAB), TCM_GETCURSEL, 0, 0), 3);
           EXPECT_EQ(TextOf(VisibleControl(dlg, IDC_DATADIR_PATH)), folder);
           if (!shot.empty()) {
             EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, shot + L"_refused" + Suffix()));
           }
           player->ClickItems(dlg, {IDCANCEL});
         }}});
    SendMessageW(view->hwnd(), WM_COMMAND, IDC_SETTINGS, 0);
    bwtest::PumpMessagesFor(50);
    // The third step plays only after a refusal, so the count confirms which way the dialog ended.
    EXPECT_EQ(player->done(), stayed ? 3u : 2u);
    // The last step holds a reference to the local `stayed`, so the player goes before this
    // function returns.
    player.reset();
    return stayed;
  }
  std::wstring path;  // the data-folder edit as the dialog opened
};

TEST_F(SettingsDialogView, AFolderInsideTheDataRootIsRefused) {
  Open();
  const auto before = Snapshot(Root());
  // A drive root typed with a separator more ("Z:" and two backslashes) is
  // refused like a folder inside the data root.
  for (const std::wstring& inside : {Root() + L"\\sub", Root() + L"\\00000001", std::wstring(L"Z:\\\\")}) {
    // The folder is created first, so that its place and not its absence is the reason for the
    // refusal.
    CreateFolderPath(inside);
    Answers answers;
    EXPECT_TRUE(MoveDataFolderTo(inside, inside == Root() + L"\\sub" ? L"manager_settings" : L""));
    EXPECT_EQ(path, Root());
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], IsJapaneseSystem() ? L"ルートフォルダは設定できません。" : L"Error in invalid folder path.");
    EXPECT_EQ(app->m_strDataRoot, Root());
    // Still empty: a refused folder may not be stored as the setting either.
    EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), L"");
  }
  RemoveDirectoryW((Root() + L"\\sub").c_str());
  EXPECT_EQ(Snapshot(Root()), before);
  EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"Family", L"Travel"}));
  // The same root written otherwise is no change at all.
  Answers none;
  // False means that OK closed the dialog. Together with the empty list of messages below, this
  // shows that a trailing separator or other letter case counts as the same folder and asks
  // nothing.
  EXPECT_FALSE(MoveDataFolderTo(Root() + L"\\", L""));
  std::wstring upper = Root();
  CharUpperW(upper.data());
  EXPECT_FALSE(MoveDataFolderTo(upper, L""));
  EXPECT_TRUE(none.texts.empty());
  EXPECT_EQ(app->m_strDataRoot, Root());
}

TEST_F(SettingsDialogView, AMoveIntoAnEmptySiblingCopiesTheDataAndReloads) {
  Open();
  const std::wstring moved = dir.path() + L"\\moved";
  // A 0-byte file only: still an empty folder.
  ASSERT_TRUE(mtest::Put(moved + L"\\note.txt", ""));
  std::vector<std::string> before;
  // Cuts the root off each path, so that entries from the old and the new place can be compared
  // directly.
  for (const std::string& entry : Snapshot(Root())) before.push_back(entry.substr(Root().size()));
  Answers answers;
  EXPECT_FALSE(MoveDataFolderTo(moved, L""));
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], L"本当にデータフォルダを移動しますか?");
  EXPECT_EQ(app->m_strDataRoot, moved);
  // The move is complete only when the old root is gone as well as copied.
  EXPECT_EQ(PathExists(Root()), kPathMissing);
  EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), moved);
  std::vector<std::string> after;
  // Leaves out the note that lay in the target beforehand; everything else there has to match the
  // old root.
  for (const std::string& entry : Snapshot(moved))
    if (entry.rfind("\\note.txt=", moved.size()) != moved.size()) after.push_back(entry.substr(moved.size()));
  EXPECT_EQ(after, before);
  EXPECT_EQ(PathExists(moved + L"\\note.txt"), kPathFile);
  // The lists show the same shelves, read from the new root.
  EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"Family", L"Travel"}));
  EXPECT_EQ(view->Store().ShelfFolder(0), Numbered(moved, 0));
  EXPECT_EQ(SendMessageW(GetDlgItem(view->hwnd(), IDC_SHELF_LIST), LB_GETCOUNT, 0, 0), 2);
  ASSERT_EQ(view->Store().books().size(), 1u);
  // The open book's own folder has to follow the move too, or a later save would go to the old
  // place.
  EXPECT_EQ(view->Store().books()[0]->m_pBook->m_strBookDir, Numbered(Numbered(moved, 0), 0));
}

// A folder that holds files, taken as the data folder without moving the
// data into it: the question says what may become of them, and No leaves
// everything as it was.
TEST_F(SettingsDialogView, UsingAFolderThatHoldsFilesSaysTheyMayBeLost) {
  Open();
  const std::wstring used = dir.path() + L"\\used";
  ASSERT_TRUE(mtest::Put(used + L"\\letters\\note.txt", "the user's note"));
  std::vector<std::wstring> texts;
  SetMessageBoxHook([&texts](HWND, const std::wstring& text, const std::wstring&, UINT) {
    texts.push_back(text);
    // The text is added before the count is read, so the first question sees 1 and gets Yes, and
    // those after it get No.
    return texts.size() == 1 ? IDYES : IDNO;  // the change itself, then this question
  });
  const bool stayed = MoveDataFolderTo(used, L"", false);
  // The hook refers to the local `texts`, so it is removed before the checks, which may return
  // early.
  SetMessageBoxHook(nullptr);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], IsJapaneseSystem()
                          ? L"指定したフォルダにファイルまたはフォルダが存在します。\n"
                            L"本ソフトに関係の無いフォルダやファイルが存在する場合、それらのフォルダやファイルは失われる危険性があります。\n\n"
                            L"このフォルダをデータフォルダにしてよろしいですか?"
                          : L"There are some files or folders in the selected folder.\n"
                            L"Folders and files in it that do not belong to this software may be lost.\n\n"
                            L"Are you sure to make this folder the data folder?");
  EXPECT_EQ(app->m_strDataRoot, Root());
  EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), L"");
  EXPECT_EQ(bwtest::ReadBytes(used + L"\\letters\\note.txt"), "the user's note");
}

// A copy that fails half-way leaves the old library whole and in use, the
// settings unchanged and the chosen folder as it was, and says so.
TEST_F(SettingsDialogView, AFailedMoveKeepsTheOldLibraryInUse) {
  Open();
  const std::wstring moved = dir.path() + L"\\moved";
  CreateFolderPath(moved);
  const auto before = Snapshot(Root());
  Answers answers;
  // The count is reset so that it starts with the move. Two files have been copied when the third
  // fails, so there is something to clear away in the chosen folder.
  env.copies = 0, env.failCopyAt = 3;
  EXPECT_TRUE(MoveDataFolderTo(moved, L"manager_settings_move_failed"));
  env.failCopyAt = 0;
  // The question about the move comes first, then the copy error.
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_EQ(answers.texts[1], L"ファイルのコピー中にエラーが発生しました。");
  EXPECT_EQ(app->m_strDataRoot, Root());
  EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), L"");
  EXPECT_EQ(Snapshot(Root()), before);
  // The two files already copied are gone again.
  EXPECT_TRUE(Snapshot(moved).empty());
  EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"Family", L"Travel"}));
  EXPECT_EQ(view->Store().ShelfFolder(0), Numbered(Root(), 0));
}

// An old root that cannot be deleted after the move (a file of it in use) is
// tried once more as the shelves load from the new root, then named once.
TEST_F(SettingsDialogView, AnOldRootThatCannotGoIsNamedOnce) {
  Open();
  const std::wstring moved = dir.path() + L"\\moved";
  CreateFolderPath(moved);
  std::vector<std::wstring> files;
  ListFolder(Root(), files, true, false);
  ASSERT_FALSE(files.empty());
  // Read (so copied), never deleted.
  HANDLE held = CreateFileW(files[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle shares reading but not deleting, so the copy can read the file while Windows
  // refuses to delete it, and the old root has to stay.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Answers answers;
  // The move itself counts as done: the dialog closes although the old folder remains.
  EXPECT_FALSE(MoveDataFolderTo(moved, L""));
  // Held until the whole command is over, so that the second attempt at deleting, made as the
  // shelves load, fails too.
  CloseHandle(held);
  // The question and a single notice: the two failed attempts are not reported separately.
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_EQ(answers.texts[1], (IsJapaneseSystem() ? L"データフォルダを移動しましたが、元のフォルダを削除できませんでした。\n"
                                                  : L"The data folder was moved, but the old folder could not be deleted.\n") +
                                  Root());
  EXPECT_EQ(app->m_strDataRoot, moved);
  EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", false), moved);
  EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"Family", L"Travel"}));
}

}  // namespace
