// The manager's main window in the test program under Xvfb: the frame's
// placement, the view's layout and enabling, list keys and wheel, and the
// commands against a real data root (with the test editor beside it).
#include <gtest/gtest.h>

#include <atomic>

#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "framework/testing/gui_support.h"
#include "manager/shell/child_view.h"
#include "manager/shell/main_frame.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/portable/bookshelf_file.h"
#include "manager/tests/dialog_player.h"
#include "manager/tests/portable/stream_builder.h"
#include "manager/tests/storage_fixture.h"
#include "manager/tests/view_fixture.h"
#include "resources/manager_shell_ids.h"

namespace {

using mtest::MakeBook;
using mtest::Numbered;

TEST(MainFrame, PlacementTable) {
  struct Case {
    RECT stored, work;
    bool dataBeside;
    RECT want;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 1280, 700}, false, {128, 0, 1152, 700}},
      {{0, 0, 0, 0}, {0, 0, 1600, 1000}, false, {288, 116, 1312, 884}},
      {{0, 0, 0, 0}, {0, 0, 800, 400}, false, {-112, -40, 912, 440}},  // shifted in below
      {{-50, 10, 1000, 600}, {0, 0, 1280, 1000}, false, {0, 10, 1050, 600}},
      {{10, 10, 984, 600}, {0, 0, 1280, 1000}, false, {128, 116, 1152, 884}},  // 974 wide
      {{100, 50, 1100, 818}, {0, 0, 1280, 1000}, false, {100, 50, 1100, 818}},
      {{100, 50, 1100, 818}, {0, 0, 1280, 1000}, true, {128, 116, 1152, 884}},
      {{2000, 50, 3000, 818}, {0, 0, 1280, 1000}, false, {128, 116, 1152, 884}},  // off the work area
  };
  for (const Case& c : cases) {
    RECT got = MainFrameRect(c.stored, c.work, c.dataBeside);
    RECT want = c.want;
    if (want.left < 0) OffsetRect(&want, -want.left, 0);
    if (want.top < 0) OffsetRect(&want, 0, -want.top);
    EXPECT_TRUE(EqualRect(&got, &want)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

// A second start hands its file only to a visible manager, and only a path
// the atom table takes.
TEST(MainFrame, HandOverNeedsAVisibleWindowAndAnAtom) {
  const std::wstring title = L"Shelfwright hand-over test";
  HWND window = CreateWindowExW(0, L"STATIC", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  const std::wstring file = L"C:\\books\\a.q7folio";
  EXPECT_FALSE(HandOverToRunningInstance(title, file));  // hidden: as while the editor runs
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, window, WM_MANAGER_OPEN_FILE, WM_MANAGER_OPEN_FILE, PM_REMOVE));
  EXPECT_EQ(GlobalFindAtomW(file.c_str()), 0);

  ShowWindow(window, SW_SHOWNA);
  EXPECT_FALSE(HandOverToRunningInstance(title, L""));  // no file: only the foreground
  EXPECT_FALSE(PeekMessageW(&msg, window, WM_MANAGER_OPEN_FILE, WM_MANAGER_OPEN_FILE, PM_REMOVE));
  const std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
  EXPECT_FALSE(HandOverToRunningInstance(title, tooLong));
  EXPECT_FALSE(PeekMessageW(&msg, window, WM_MANAGER_OPEN_FILE, WM_MANAGER_OPEN_FILE, PM_REMOVE));

  ASSERT_TRUE(HandOverToRunningInstance(title, file));
  ASSERT_TRUE(PeekMessageW(&msg, window, WM_MANAGER_OPEN_FILE, WM_MANAGER_OPEN_FILE, PM_REMOVE));
  wchar_t name[300] = {};
  EXPECT_GT(GlobalGetAtomNameW(ATOM(msg.wParam), name, 300), 0u);
  EXPECT_EQ(std::wstring(name), file);
  GlobalDeleteAtom(ATOM(msg.wParam));
  DestroyWindow(window);
}

class MainView : public ::testing::Test, public mtest::StorageTest {
 protected:
  MainView() {
    GetModuleFolder(programs);
    programs += L"manager_test_programs\\";
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_LOG", (dir.path() + L"\\editor.log").c_str());
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_EXIT", L"0");
    CreateFolderPath(Root());
  }
  ~MainView() override {
    if (app) app->DestroyMainFrame();
    app.reset();
    SetProgressFactory(nullptr);
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_LOG", nullptr);
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_EXIT", nullptr);
  }
  std::wstring Root() { return dir.path() + L"\\root"; }
  std::wstring Shelf(int i) { return Numbered(Root(), i); }

  // The frame as the program makes it, with the view's client 1004 x 700.
  void Open(int edition = 3) {
    app = std::make_unique<CShelfwrightApp>();
    app->m_bSampleOffer = sampleOffer;
    app->m_strStartFile = startFile;
    view = mtest::OpenMainFrame(*app, edition, Root(), programFolder.empty() ? programs : programFolder);
    ASSERT_TRUE(view);
    frame = app->Frame();
    view->SetNameAsker([this](std::wstring& name) {
      name = nextName;
      return true;
    });
    view->SetFileChooser([this](bool, const std::wstring&, std::wstring& path) {
      path = nextFile;
      return true;
    });
  }
  RECT ControlRect(int id) {
    RECT r = {0, 0, 0, 0};
    HWND control = GetDlgItem(view->hwnd(), id);
    if (!control) return {-1, -1, -1, -1};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, view->hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(view->hwnd(), id)) != 0; }
  void Command(int id) {
    SendMessageW(view->hwnd(), WM_COMMAND, id, 0);
    bwtest::PumpMessagesFor(50);
  }
  std::wstring TitleOfShelf(int i) {
    CBks shelf;
    shelf.Load(Shelf(i));
    std::wstring t;
    shelf.GetTitle(t);
    return t;
  }

  std::wstring programs;
  std::unique_ptr<CShelfwrightApp> app;
  CMainFrame* frame = nullptr;
  CChildView* view = nullptr;
  std::wstring nextName, nextFile, startFile, programFolder;
  int sampleOffer = 0;
};

TEST_F(MainView, LayoutAtClient1004x700) {
  Open(3);
  RECT client;
  GetClientRect(view->hwnd(), &client);
  ASSERT_EQ(client.right, 1004);
  ASSERT_EQ(client.bottom, 700);
  const bool ja = IsJapaneseSystem();
  const int d = ja ? 0 : 16;  // no trash button on other systems: the lists are taller
  RECT shelves = ControlRect(IDC_SHELF_LIST), books = ControlRect(IDC_BOOK_LIST);
  EXPECT_EQ(shelves.left, 26);
  EXPECT_EQ(shelves.top, 63);
  EXPECT_EQ(shelves.right - shelves.left, 431);
  EXPECT_EQ(shelves.bottom - shelves.top, 587 + d);
  EXPECT_EQ(books.left, 469);
  EXPECT_EQ(books.right - books.left, 509);
  EXPECT_EQ(books.bottom - books.top, 587 + d);
  EXPECT_EQ(ControlRect(IDC_RENAME_SHELF).left, 68);
  EXPECT_EQ(ControlRect(IDC_ADD_SHELF).left, 159);
  EXPECT_EQ(ControlRect(IDC_RENAME_SHELF).top, 656 + d);
  EXPECT_EQ(ControlRect(IDC_EDIT_BOOK).left, 507);
  EXPECT_EQ(ControlRect(IDC_EXIT).left, 1004 - 25);
  RECT settings = ControlRect(IDC_SETTINGS);
  if (ja) {
    EXPECT_EQ(ControlRect(IDC_TRASH_FOLDER).left, 14);
    EXPECT_EQ(ControlRect(IDC_TRASH_FOLDER).top, 680);
    EXPECT_FALSE(IsRectEmpty(&settings));
  } else {
    EXPECT_EQ(GetDlgItem(view->hwnd(), IDC_TRASH_FOLDER), nullptr);
    EXPECT_NE(GetDlgItem(view->hwnd(), IDC_SETTINGS), nullptr);
    EXPECT_TRUE(IsRectEmpty(&settings));
  }
}

TEST_F(MainView, EnablingFollowsShelvesAndBooks) {
  Open(3);
  EXPECT_TRUE(Enabled(IDC_ADD_SHELF));
  for (int id : {IDC_RENAME_SHELF, IDC_DELETE_SHELF, IDC_DUPLICATE_SHELF, IDC_ADD_BOOK, IDC_EDIT_BOOK})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(IsWindowVisible(view->m_wndNoShelfHint.hwnd()));
  EXPECT_FALSE(IsWindowVisible(view->m_wndEmptyShelfHint.hwnd()));

  nextName = L"Holidays";
  Command(IDC_ADD_SHELF);
  EXPECT_EQ(TitleOfShelf(0), L"Holidays");
  EXPECT_TRUE(Enabled(IDC_ADD_BOOK));
  EXPECT_FALSE(Enabled(IDC_EDIT_BOOK));
  EXPECT_FALSE(Enabled(IDC_DELETE_BOOK));
  EXPECT_FALSE(IsWindowVisible(view->m_wndNoShelfHint.hwnd()));
  EXPECT_TRUE(IsWindowVisible(view->m_wndEmptyShelfHint.hwnd()));
  // Centred over the book list area (A + 38, 63, W - 26, H - 50 + d), in screen coordinates.
  RECT hint;
  GetWindowRect(view->m_wndEmptyShelfHint.hwnd(), &hint);
  POINT origin = {0, 0};
  ClientToScreen(view->hwnd(), &origin);
  const int d = IsJapaneseSystem() ? 0 : 16;
  EXPECT_EQ(hint.left - origin.x, (469 + 978 - 150) / 2);
  EXPECT_EQ(hint.top - origin.y, (63 + 650 + d - 80) / 2);
}

TEST_F(MainView, WheelAndKeysMoveTheListSelection) {
  for (int i = 0; i < 3; ++i) CreateFolderPath(Shelf(i));
  Open(3);
  HWND list = GetDlgItem(view->hwnd(), IDC_SHELF_LIST);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  view->SelectShelf(1);
  SetFocus(list);
  // 240 in one message from selection 1: two steps up, held at 0.
  SendMessageW(view->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(view->Store().CurrentShelf(), 0);
  // A key aimed at a button reaches the view through the frame.
  SetFocus(list);
  MSG msg = {GetDlgItem(view->hwnd(), IDC_ADD_SHELF), WM_KEYDOWN, VK_DOWN, 0};
  EXPECT_TRUE(frame->PreTranslateMessage(msg));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(app->m_nCurShelf, 1);
}

TEST_F(MainView, CommandsWorkOnTheDataRoot) {
  CreateFolderPath(Shelf(0));
  for (int i = 0; i < 3; ++i) MakeBook(Numbered(Shelf(0), i), "b" + std::to_string(i));
  Open(3);
  ASSERT_EQ(view->Store().books().size(), 3u);
  EXPECT_TRUE(Enabled(IDC_EDIT_BOOK));
  bwtest::MessageRecorder answers(IDYES);

  // Move the last book to the top, then one down.
  view->SetSelectedBook(2);
  Command(IDC_BOOK_TOP);
  EXPECT_EQ(mtest::TagsIn(Shelf(0)), (std::vector<std::string>{"b2", "b0", "b1"}));
  Command(IDC_BOOK_DOWN);
  EXPECT_EQ(mtest::TagsIn(Shelf(0)), (std::vector<std::string>{"b0", "b2", "b1"}));
  EXPECT_EQ(view->SelectedBook(), 1);

  // Open runs the editor for viewing.
  Command(IDC_OPEN_BOOK);
  std::string raw = bwtest::ReadBytes(dir.path() + L"\\editor.log");
  std::wstring log(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / 2);
  EXPECT_NE(log.find(L"00000001\\data\" nobanner"), std::wstring::npos) << log;

  // Delete asks first.
  Command(IDC_DELETE_BOOK);
  ASSERT_FALSE(answers.messages().empty());
  EXPECT_EQ(answers.messages().back().text, IsJapaneseSystem() ? L"本当に選択しているブックを削除しますか?"
                                                               : L"Are you sure to delete the selected Book?");
  EXPECT_EQ(mtest::TagsIn(Shelf(0)), (std::vector<std::string>{"b0", "b1"}));

  // Add makes a book and opens it in the editor.
  Command(IDC_ADD_BOOK);
  EXPECT_EQ(PathExists(Numbered(Shelf(0), 2) + L"\\data"), kPathFile);
  EXPECT_EQ(view->Store().books().size(), 3u);

  // Shelves: rename, duplicate, new, move, delete.
  nextName = L"Family";
  Command(IDC_RENAME_SHELF);
  EXPECT_EQ(TitleOfShelf(0), L"Family");
  Command(IDC_DUPLICATE_SHELF);
  EXPECT_EQ(mtest::TagsIn(Shelf(1)), (std::vector<std::string>{"b0", "b1", ""}));
  nextName = L"Empty";
  Command(IDC_ADD_SHELF);
  EXPECT_EQ(TitleOfShelf(2), L"Empty");
  EXPECT_EQ(view->SelectedShelf(), 2);
  Command(IDC_SHELF_TOP);
  EXPECT_EQ(TitleOfShelf(0), L"Empty");
  EXPECT_EQ(TitleOfShelf(1), L"Family");
  Command(IDC_DELETE_SHELF);
  EXPECT_EQ(TitleOfShelf(0), L"Family");
  EXPECT_EQ(PathExists(Shelf(2)), kPathMissing);
  EXPECT_EQ(SendMessageW(GetDlgItem(view->hwnd(), IDC_SHELF_LIST), LB_GETCOUNT, 0, 0), 2);
}

TEST_F(MainView, DropsFromTheListsMoveBooksAndShelves) {
  CreateFolderPath(Shelf(0));
  CreateFolderPath(Shelf(1));
  for (int i = 0; i < 3; ++i) MakeBook(Numbered(Shelf(0), i), "d" + std::to_string(i));
  Open(3);
  SendMessageW(view->hwnd(), WM_BOOK_DRAG, 1, MAKELPARAM(2, 0));
  EXPECT_EQ(mtest::TagsIn(Shelf(0)), (std::vector<std::string>{"d2", "d0", "d1"}));
  EXPECT_EQ(view->SelectedBook(), 0);
  SendMessageW(view->hwnd(), WM_BOOK_DRAG, 2, MAKELPARAM(1, 1));
  EXPECT_EQ(mtest::TagsIn(Shelf(0)), (std::vector<std::string>{"d2", "d1"}));
  EXPECT_EQ(mtest::TagsIn(Shelf(1)), (std::vector<std::string>{"d0"}));
  SendMessageW(view->hwnd(), WM_SHELF_DRAG, 1, MAKELPARAM(0, 1));
  EXPECT_EQ(mtest::TagsIn(Shelf(0)), (std::vector<std::string>{"d0"}));
  // The hit test over the first shelf row while the second shelf is current.
  HWND shelves = GetDlgItem(view->hwnd(), IDC_SHELF_LIST);
  RECT row;
  SendMessageW(shelves, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  POINT centre = {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(shelves, &centre);
  SetCursorPos(centre.x, centre.y);
  EXPECT_EQ(SendMessageW(view->hwnd(), WM_SHELF_DRAG, 0, 0), 0);
  EXPECT_EQ(SendMessageW(view->hwnd(), WM_BOOK_DRAG, 0, 0), MAKELONG(0xFFFF, 0));
}

TEST_F(MainView, BookAndBookshelfFilesGoOutAndComeBack) {
  CreateFolderPath(Shelf(0));
  for (int i = 0; i < 2; ++i) MakeBook(Numbered(Shelf(0), i), "s" + std::to_string(i), 2, 1, 3);
  Open(3);
  bwtest::MessageRecorder answers(IDYES);
  nextFile = dir.path() + L"\\shelf.q7bks";
  Command(IDC_SAVE_SHELF_FILE);
  std::string bytes = bwtest::ReadBytes(nextFile);
  ASSERT_GE(bytes.size(), kBookshelfMagicSize);
  EXPECT_EQ(bytes.substr(0, kBookshelfMagicSize), std::string(kBookshelfMagic, kBookshelfMagicSize));

  Command(IDC_LOAD_SHELF_FILE);
  EXPECT_EQ(view->Store().shelves().size(), 2u);
  EXPECT_EQ(view->Store().CurrentShelf(), 1);
  EXPECT_EQ(mtest::TagsIn(Shelf(1)).size(), 2u);

  // A book file written by the book model goes into the current shelf.
  CBook book;
  book.m_nEdition = 3;
  ASSERT_EQ(LoadBookData(&book, Numbered(Shelf(0), 0), nullptr, FALSE), 1);
  book.m_bOwnFolder = 1;
  nextFile = dir.path() + L"\\one.q7folio";
  ASSERT_EQ(WriteBookFile(nullptr, nextFile, {&book, kBookFileEditable}), 1);
  Command(IDC_LOAD_BOOK_FILE);
  EXPECT_EQ(PathExists(Numbered(Shelf(1), 2) + L"\\data"), kPathFile);
  EXPECT_EQ(view->Store().books().size(), 3u);

  // An empty shelf has nothing to save.
  nextName = L"nothing";
  Command(IDC_ADD_SHELF);
  nextFile = dir.path() + L"\\empty.q7bks";
  Command(IDC_SAVE_SHELF_FILE);
  EXPECT_EQ(PathExists(nextFile), kPathMissing);
  EXPECT_EQ(answers.messages().back().text,
            IsJapaneseSystem() ? L"ブックが１冊もありません。" : L"There is no Book.");
}

// A bookshelf file of four books imported with the command. A damaged book
// is skipped and the rest come in; a write that fails (the disk filled up,
// or access was denied) ends the import at its book and is told as a write
// failure, naming the file, the system's reason and the books left out;
// the books written before it stay as a shelf.
TEST_F(MainView, AShelfFileImportSkipsADamagedBookAndStopsAtAFailedWrite) {
  auto book = [](int i) {
    const std::u16string n = u"B" + std::u16string(1, char16_t(u'0' + i));
    return testbuild::EStream("2.0", n + u"234567890123456789", n)
        .Image(n + u"a.jpg", "photo a of " + std::to_string(i))
        .Image(n + u"b.jpg", "photo b of " + std::to_string(i));
  };
  const std::string tomepile = testbuild::ShelfProfileFile(u"Trip", u"ShelfId");
  std::vector<std::string> books;
  for (int i = 1; i <= 4; ++i) books.push_back(book(i).bytes());
  const std::string whole = testbuild::BookshelfFile(tomepile, "ledger", books);
  // The third book's second photo cut short inside a length that holds,
  // after its first photo was written.
  const testbuild::EStream third = book(3);
  std::vector<std::string> damaged = books;
  damaged[2] = third.bytes().substr(0, third.ends()[2] - 2);
  const std::string damagedFile = testbuild::BookshelfFile(tomepile, "ledger", damaged);
  std::vector<std::string> notABook = books;
  notABook[1] = "not a book at all";
  const std::string notABookFile = testbuild::BookshelfFile(tomepile, "ledger", notABook);

  CreateFolderPath(Shelf(0));
  Open(3);
  bwtest::MessageRecorder answers(IDYES);  // a Japanese system asks first
  nextFile = dir.path() + L"\\trip.q7bks";
  // The writes of a shelf without books and of each book, counted once.
  auto countWrites = [&](const std::string& file) {
    mtest::Put(nextFile, file);
    mtest::FullDisk counting(-1);
    Command(IDC_LOAD_SHELF_FILE);
    return mtest::FullDisk::Writes();
  };
  // Each book: its own file out of the shelf file, two photos, its data file.
  const int perBook = 4, header = countWrites(testbuild::BookshelfFile(tomepile, "ledger", {}));
  ASSERT_EQ(countWrites(whole), header + 4 * perBook);

  const std::wstring done = IsJapaneseSystem() ? L"処理が完了しました。" : L"The process has been completed.";
  const std::wstring oneNotRead = IsJapaneseSystem() ? L"処理が完了しました。\n読み込めなかったブックが 1 冊あります。"
                                                     : L"The process has been completed.\n1 book(s) could not be read.";
  auto writeFailed = [&](DWORD error, int left) {
    return FormatText(IsJapaneseSystem()
                          ? L"ファイルを書き込めなかったため、本棚ファイルの読み込みを途中で中止しました。\n%s\n\n%s\n\n"
                            L"この本棚ファイルのブックのうち %d 冊は読み込まれていません。"
                          : L"The import of the bookshelf file stopped: a file could not be written.\n%s\n\n%s\n\n"
                            L"%d book(s) of the file were not imported.",
                      nextFile.c_str(), WriteErrorReason(error).c_str(), left);
  };
  const int third0 = header + 2 * perBook + 1;  // the first write of the third book
  struct Case {
    const char* what;
    const std::string& file;
    int failFrom;  // 0: nothing fails
    DWORD error;
    std::vector<std::u16string> imported;
    std::wstring told;
  } cases[] = {
      {"whole", whole, 0, 0, {u"B1", u"B2", u"B3", u"B4"}, done},
      {"a damaged third book", damagedFile, 0, 0, {u"B1", u"B2", u"B4"}, oneNotRead},
      {"a second book that is no book", notABookFile, 0, 0, {u"B1", u"B3", u"B4"}, oneNotRead},
      {"full while the third book leaves the file", whole, third0, ERROR_DISK_FULL, {u"B1", u"B2"},
       writeFailed(ERROR_DISK_FULL, 2)},
      {"full at the third book's photo", whole, third0 + 1, ERROR_DISK_FULL, {u"B1", u"B2"},
       writeFailed(ERROR_DISK_FULL, 2)},
      {"full at the third book's data file", whole, third0 + perBook - 1, ERROR_DISK_FULL, {u"B1", u"B2"},
       writeFailed(ERROR_DISK_FULL, 2)},
      {"access denied at the last book", whole, third0 + perBook, ERROR_ACCESS_DENIED, {u"B1", u"B2", u"B3"},
       writeFailed(ERROR_ACCESS_DENIED, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mtest::Put(nextFile, c.file);
    const size_t shelves = view->Store().shelves().size();
    {
      mtest::FullDisk full(c.failFrom ? c.failFrom : -1, true, c.error);
      Command(IDC_LOAD_SHELF_FILE);
    }
    ASSERT_EQ(view->Store().shelves().size(), shelves + 1);
    const int shelf = int(shelves);
    EXPECT_EQ(view->Store().CurrentShelf(), shelf);
    EXPECT_EQ(TitleOfShelf(shelf), L"Trip");
    std::vector<std::u16string> titles;
    for (const auto& b : view->Store().books())
      titles.push_back(b->IsReadable() ? b->m_pBook->m_profile.Title() : u"<unreadable>");
    EXPECT_EQ(titles, c.imported);
    // As many book folders as books, each whole, and the list shows them.
    std::vector<std::wstring> inShelf;
    ListFolder(Shelf(shelf), inShelf, false, true);
    EXPECT_EQ(inShelf.size(), c.imported.size());
    for (size_t i = 0; i < c.imported.size(); ++i) {
      const std::string n = std::to_string(c.imported[i][1] - u'0');
      EXPECT_EQ(bwtest::ReadBytes(Numbered(Shelf(shelf), int(i)) + L"\\" + mtest::ToW("B" + n + "b.jpg")),
                "photo b of " + n);
    }
    EXPECT_EQ(SendMessageW(GetDlgItem(view->hwnd(), IDC_BOOK_LIST), LB_GETCOUNT, 0, 0), LRESULT(c.imported.size()));
    EXPECT_EQ(answers.messages().back().text, c.told);
    EXPECT_EQ(answers.messages().back().type, UINT(c.failFrom ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
  }
}

TEST_F(MainView, AStartFileGoesIntoTheCurrentShelfOrANewOne) {
  CreateFolderPath(dir.path() + L"\\src");
  MakeBook(dir.path() + L"\\src\\b", "start", 1, 1, 3);
  CBook book;
  book.m_nEdition = 3;
  ASSERT_EQ(LoadBookData(&book, dir.path() + L"\\src\\b", nullptr, FALSE), 1);
  book.m_bOwnFolder = 1;
  const std::wstring file = dir.path() + L"\\start.q7folio";
  ASSERT_EQ(WriteBookFile(nullptr, file, {&book, kBookFileEditable}), 1);
  // Without a shelf the start file gets one, named after the file; with one
  // it goes into the current shelf.
  startFile = file;
  for (bool shelfBefore : {false, true}) {
    SCOPED_TRACE(shelfBefore ? "a shelf" : "no shelf");
    DeleteFolder(Root());
    CreateFolderPath(shelfBefore ? Shelf(0) : Root());
    Open(3);
    ASSERT_EQ(view->Store().shelves().size(), 1u);
    EXPECT_EQ(TitleOfShelf(0), shelfBefore ? L"" : L"start");
    EXPECT_EQ(PathExists(Numbered(Shelf(0), 0) + L"\\data"), kPathFile);
    EXPECT_EQ(view->Store().books().size(), 1u);
    app->DestroyMainFrame();
    app.reset();
  }
}

// The view serves the local link: with a server it runs the watcher and its
// timer drops the clients that stopped ticking; a lost link is told once,
// on the view's own thread.
TEST_F(MainView, TheViewKeepsTheLocalLink) {
  CreateFolderPath(Shelf(0));
  std::atomic<DWORD> now{100000};
  ASSERT_EQ(StartAppServer(0, kLinkLoopback, [&] { return DWORD(now); }), 0);
  const int port = TheAppServer()->Port();
  Open(3);
  ASSERT_TRUE(view->m_pClientWatch);
  EXPECT_TRUE(view->m_pClientWatch->IsRunning());
  {
    CAppCli gone(L"gone", L"127.0.0.1", port);
    ASSERT_TRUE(gone.Hello());
    gone.StartTicking(0);
    ASSERT_TRUE(bwtest::PumpUntil([&] {
      auto clients = TheAppServer()->Clients();
      return clients.size() == 1 && clients[0].ticks > 0;
    }));
  }  // ends without a goodbye
  now += CAppSvr::kExpiryMs + 1;
  EXPECT_TRUE(bwtest::PumpUntil([&] { return TheAppServer()->Clients().empty(); }));

  bwtest::MessageRecorder notices;
  ASSERT_TRUE(StartAppClient(L"me", L"127.0.0.1", port, view->hwnd()));
  ASSERT_TRUE(bwtest::PumpUntil([&] { return !TheAppServer()->Clients().empty(); }));
  StopAppServer();
  ASSERT_TRUE(bwtest::PumpUntil([&] { return !notices.messages().empty(); }, 15000));
  PostMessageW(view->hwnd(), WM_APP_LINK_LOST, 0, 0);
  bwtest::PumpMessagesFor(1500);
  ASSERT_EQ(notices.messages().size(), 1u);
  EXPECT_EQ(notices.messages()[0].text, L"サーバーとの接続が切れました。\nプログラムを終了します。");
  EXPECT_EQ(TheAppClient()->GetState(), CAppCli::kLost);
  StopAppClient();
}

TEST_F(MainView, TheSampleDataIsOfferedOnce) {
  programFolder = dir.path() + L"\\program\\";
  MakeBook(programFolder + L"SAMPLE\\S0000000\\00000000", "sample");
  CreateFolderPath(Shelf(0));
  for (int answer : {IDNO, IDYES}) {
    bwtest::MessageRecorder answers(answer);
    sampleOffer = 1;
    Open(3);
    ASSERT_EQ(answers.messages().size(), 1u);
    EXPECT_EQ(answers.messages()[0].text, L"サンプルのデータをインストールしますか?");
    EXPECT_EQ(app->m_bSampleOffer, 0);
    // Yes: the sample shelf comes after the numbered ones.
    EXPECT_EQ(view->Store().shelves().size(), answer == IDYES ? 2u : 1u);
    EXPECT_EQ(mtest::TagsIn(Shelf(1)), answer == IDYES ? std::vector<std::string>{"sample"} : std::vector<std::string>{});
    app->DestroyMainFrame();
    app.reset();
    DeleteFolder(Shelf(1));
  }
  // A copy that fails brings no part of the sample, and says so.
  bwtest::MessageRecorder answers(IDYES);
  env.copies = 0, env.failCopyAt = 2;
  sampleOffer = 1;
  Open(3);
  env.failCopyAt = 0;
  ASSERT_EQ(answers.messages().size(), 2u);
  EXPECT_NE(answers.messages()[1].text.find(L"SAMPLE"), std::wstring::npos);
  EXPECT_EQ(view->Store().shelves().size(), 1u);
  std::vector<std::wstring> folders;
  ListFolder(Root(), folders, true, true);
  EXPECT_EQ(folders, std::vector<std::wstring>{Shelf(0)});
}

// A shelf profile that cannot be read (damaged, another version's, or held
// by another program while the manager starts) is never written over: not
// at the start, a book's opening, the settings, the shelf's name dialog
// left as it was, a copy of the shelf, its export or the end. A new name
// keeps the old file aside first and tells where.
TEST_F(MainView, AShelfProfileThatCannotBeReadIsNeverWrittenOver) {
  const std::string sound = testbuild::ShelfProfileFile(u"Holidays", u"ShelfId");
  std::string damaged = sound, otherVersion = sound;
  damaged[7] = '\x01';
  otherVersion.replace(28, 4, "V2.0");
  const struct {
    const char* what;
    std::string bytes;
    bool held;
  } cases[] = {
      {"damaged", damaged, false},
      {"another version's", otherVersion, false},
      {"held while the manager starts", sound, true},
  };
  const std::wstring tomepile = Shelf(0) + L"\\tomepile", kept = Shelf(0) + L"\\tomepile.refused";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFolder(Root());
    MakeBook(Numbered(Shelf(0), 0), "b0", 1, 1, 3);
    ASSERT_TRUE(mtest::Put(tomepile, c.bytes));
    mtest::Answers answers;
    auto start = [&] {
      HANDLE held = c.held ? CreateFileW(tomepile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
      EXPECT_EQ(held != INVALID_HANDLE_VALUE, c.held);
      Open(3);
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    };
    start();
    view->SetSelectedBook(0);
    Command(IDC_OPEN_BOOK);
    mtest::DialogPlayer player({{L"設定", nullptr, [&](HWND dlg) { player.ClickItems(dlg, {IDOK}); }}});
    Command(IDC_SETTINGS);
    EXPECT_EQ(player.done(), 1u);
    nextName = L"";  // the name the dialog showed, left as it was
    Command(IDC_RENAME_SHELF);
    Command(IDC_DUPLICATE_SHELF);
    ASSERT_EQ(view->Store().shelves().size(), 2u);
    view->SelectShelf(0);
    nextFile = dir.path() + L"\\shelf.q7bks";
    Command(IDC_SAVE_SHELF_FILE);
    EXPECT_EQ(PathExists(nextFile), kPathFile);
    app->DestroyMainFrame();
    app.reset();
    EXPECT_TRUE(bwtest::ReadBytes(tomepile) == c.bytes);
    EXPECT_TRUE(bwtest::ReadBytes(Shelf(1) + L"\\tomepile") == c.bytes);
    EXPECT_EQ(PathExists(kept), kPathMissing);
    DeleteFileW(nextFile.c_str());

    // A new name: the old file kept aside whole, and the user told where.
    start();
    view->SelectShelf(0);
    nextName = L"Trip";
    const size_t told = answers.texts.size();
    Command(IDC_RENAME_SHELF);
    EXPECT_TRUE(bwtest::ReadBytes(kept) == c.bytes);
    EXPECT_EQ(TitleOfShelf(0), L"Trip");
    EXPECT_EQ(answers.texts.size(), told + 1);
    EXPECT_EQ(answers.texts.size() > told ? answers.texts.back() : L"",
              (IsJapaneseSystem() ? L"本棚の情報ファイルを読み込めなかったため、新しい本棚の名前を書き込む前に、"
                                    L"元のファイルを次のファイルに残しました。\n"
                                  : L"The Bookshelf's information file could not be read, so before the new name of "
                                    L"the Bookshelf was written, the old file was kept in this file:\n") +
                  kept);
    app->DestroyMainFrame();
    app.reset();
    EXPECT_EQ(TitleOfShelf(0), L"Trip");
    EXPECT_TRUE(bwtest::ReadBytes(kept) == c.bytes);
  }
}

// The main window with a shelf of three books, for the eye.
TEST_F(MainView, Screenshot) {
  CreateFolderPath(Shelf(0));
  CBks shelf;
  shelf.Load(Shelf(0));
  shelf.SetTitle(IsJapaneseSystem() ? L"家族の写真" : L"Family photos");
  shelf.Save(Shelf(0));
  CreateFolderPath(Shelf(1));
  for (int i = 0; i < 3; ++i) MakeBook(Numbered(Shelf(0), i), "Book " + std::to_string(i + 1), 2, 1, 3);
  Open(3);
  bwtest::PumpMessagesFor(500);
  RedrawWindow(frame->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  bwtest::PumpMessagesFor(300);
  EXPECT_TRUE(bwtest::SaveWindowScreenshot(frame->hwnd(), IsJapaneseSystem() ? L"manager_main_ja" : L"manager_main_en"));
}

}  // namespace
