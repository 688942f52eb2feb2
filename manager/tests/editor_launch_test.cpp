/*
 * Starts the editor for a book through CShelfStore and checks what reached the program: its
 * command line, the window title and the exit code's effect on the frame. The fixture builds a
 * root with one shelf and one book, and passes settings to a fake editor through environment
 * variables. That program writes a log, which Recorded splits into command line and title. Tests
 * that read the log delete it just before the start they check, so an old record can't pass for a
 * new one.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "bookmodel/recycle_folder.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "manager/shell/editor_launch.h"
#include "manager/storage/shelf_store.h"
#include "manager/tests/portable/stream_builder.h"
#include "manager/tests/storage_fixture.h"

namespace {

using mtest::MakeBook;
using mtest::Numbered;

// Stands in for the main window without creating one. Its fixed answers turn up in the results:
// the handle as "mngchwnd=BEEF" on the command line, the rectangle as left 10 and bottom 788 in
// the "rect" settings.
class FakeFrame : public EditorFrame {
 public:
  HWND ViewHandle() override { return reinterpret_cast<HWND>(uintptr_t(0xBEEF)); }
  RECT WindowRect() override { return {10, 20, 1034, 788}; }
  void Hide() override { hidden = true; }
  void Show() override { hidden = false; }
  void MoveTo(const RECT& r) override { moves.push_back(r); }
  bool hidden = false;
  std::vector<RECT> moves;
};

struct LaunchCase {
  const char* what;
  int edition;
  bool emptyBook;
  bool edit;
  bool recycle;
  // A swprintf format with two %ls, filled in this order: the root as it stands for the book's
  // path, then its short form for bookroot.
  const wchar_t* tail;  // after the program
};

class EditorLaunch : public ::testing::Test, public mtest::StorageTest {
 protected:
  // The variables must be set before the editor starts, because a child process gets its copy of
  // the environment at that moment.
  EditorLaunch() {
    GetModuleFolder(programs);
    programs += L"manager_test_programs\\";
    log = dir.path() + L"\\editor.log";
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_LOG", log.c_str());
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_KEY", L"Software\\BrambleworxManagerTest\\ManagerStorage\\app");
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_EXIT", L"0");
  }
  // A null value removes the variable, so later tests in this process don't inherit it.
  ~EditorLaunch() override {
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_LOG", nullptr);
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_KEY", nullptr);
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_EXIT", nullptr);
  }
  // Makes shelf 00000000 with book 00000000 in it and selects that book, so a test can start the
  // editor at once. The store is given a plain pointer to the recycle folder and a callback that
  // uses this fixture's frame. Callers therefore declare the recycle folder before the store, so
  // that it is destroyed after it.
  std::unique_ptr<CShelfStore> Open(int edition, CRecycleFolder* recycle, bool emptyBook) {
    std::wstring shelf = Numbered(Root(), 0);
    CreateFolderPath(shelf);
    mtest::Put(shelf + L"\\tomepile", testbuild::ShelfProfileFile(u"My shelf", u"ShelfId"));
    MakeBook(Numbered(shelf, 0), "a", emptyBook ? 0 : 2);
    ShelfStoreSettings s;
    s.dataRoot = Root();
    s.programFolder = programs;
    s.edition = edition;
    s.recycle = recycle;
    s.runEditor = [this](CShelfStore& store, bool edit) { return RunEditorForBook(store, &frame, edit); };
    auto store = std::make_unique<CShelfStore>(s);
    store->LoadShelves(0);
    store->SelectBook(0);
    return store;
  }
  // Worked out afresh on each call, so a test that changes rootName must do so before it calls
  // Open or builds a recycle folder.
  std::wstring Root() { return dir.path() + L"\\" + rootName; }
  // The recorded command line after the program, and the title the editor saw.
  std::pair<std::wstring, std::wstring> Recorded() {
    std::string raw = bwtest::ReadBytes(log);
    // The log is UTF-16, two bytes to a character, hence the halved size.
    std::wstring text(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / 2);
    size_t line = text.find(L'\n');
    std::wstring command = text.substr(0, line), title = text.substr(line + 1);
    if (!title.empty() && title.back() == L'\n') title.pop_back();
    std::wstring program = L"\"" + programs + L"Pagewright.bin\" ";
    EXPECT_EQ(command.compare(0, program.size(), program), 0) << command;
    // The check above doesn't stop the test, so min keeps substr from throwing when the command is
    // shorter than the program's name.
    return {command.substr(std::min(program.size(), command.size())), title};
  }

  std::wstring programs, log, rootName = L"root";
  FakeFrame frame;
};

TEST_F(EditorLaunch, CommandLines) {
  // Editing passes the book's folder; viewing passes the "data" file inside it, plus "nobanner".
  // Edition decides first: 4 views even when asked to edit. In edition 3 an empty book is edited
  // even when a view was asked for.
  const LaunchCase cases[] = {
      {"edit", 3, false, true, false, L"\"%ls\\00000000\\00000000\" bookroot=\"%ls\" mngchwnd=BEEF"},
      {"view", 3, false, false, false, L"\"%ls\\00000000\\00000000\\data\" nobanner bookroot=\"%ls\" mngchwnd=BEEF"},
      {"view with recycle", 3, false, false, true,
       L"\"%ls\\00000000\\00000000\\data\" nobanner bookroot=\"%ls\" recycle mngchwnd=BEEF"},
      {"edition 4 always views", 4, false, true, false,
       L"\"%ls\\00000000\\00000000\\data\" nobanner bookroot=\"%ls\" mngchwnd=BEEF"},
      {"empty book opens for editing", 3, true, false, false, L"\"%ls\\00000000\\00000000\" bookroot=\"%ls\" mngchwnd=BEEF"},
      {"empty book in edition 4 views", 4, true, false, false,
       L"\"%ls\\00000000\\00000000\\data\" nobanner bookroot=\"%ls\" mngchwnd=BEEF"},
  };
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a bare root, so no book from the case before is left in it.
    DeleteFolder(Root());
    CreateFolderPath(Root());
    CRecycleFolder recycle(Root());
    auto store = Open(c.edition, c.recycle ? &recycle : nullptr, c.emptyBook);
    DeleteFileW(log.c_str());
    EXPECT_EQ(store->RunEditorForBook(c.edit), 0);
    wchar_t shortRoot[256] = {};
    // The folder must exist by now, as the call fails on a missing path. On a volume without short
    // names it gives back the long path, and the expected text still fits.
    GetShortPathNameW(Root().c_str(), shortRoot, 256);
    wchar_t expected[2048];
    swprintf(expected, 2048, c.tail, Root().c_str(), shortRoot);
    auto [command, title] = Recorded();
    EXPECT_EQ(command, expected);
    EXPECT_EQ(title, L"My shelf");
    std::wstring after;
    // The shelf title is there while the editor runs, as the log shows, and is empty again once
    // the call returns.
    GetProfileBksTitle(after, false);
    EXPECT_EQ(after, L"");
    EXPECT_FALSE(frame.hidden);
  }
}

// On a drive without short names the data root keeps its blanks; it
// reaches the editor whole as the system splits its command line, and the
// editor's trash is that root's "recycle". (With short names: CommandLines.)
TEST_F(EditorLaunch, TheDataRootReachesTheEditorWhole) {
  const struct {
    const char* what;
    const wchar_t* root;
  } cases[] = {
      {"a blank", L"my library"},
      {"two blanks side by side", L"photo  books"},
      {"a blank and a trailing backslash", L"my library\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rootName = c.root;
    env.noShortNames = true;
    CRecycleFolder recycle(Root());
    auto store = Open(3, &recycle, false);
    DeleteFileW(log.c_str());
    EXPECT_EQ(store->RunEditorForBook(true), 0);
    const std::wstring command = Recorded().first;
    int count = 0;
    // The program's name is already cut off, so the book's path is parsed by the rules for a
    // program name. That does no harm: it is quoted and ends in a digit, not a backslash.
    wchar_t** argv = CommandLineToArgvW(command.c_str(), &count);
    ASSERT_TRUE(argv);
    // Copied out first, because argv and its strings share the one block that LocalFree releases.
    std::vector<std::wstring> args(argv, argv + count);
    LocalFree(argv);
    std::wstring given;
    for (const std::wstring& a : args)
      if (a.rfind(L"bookroot=", 0) == 0) given = a.substr(9);
    // The editor's trash: the long form of the root it was given.
    wchar_t longRoot[MAX_PATH] = {};
    // Fails with 0 for a path that doesn't exist, such as "...\my" if "my library" were split at
    // its blank.
    EXPECT_GT(GetLongPathNameW(given.c_str(), longRoot, MAX_PATH), 0u) << command;
    EXPECT_EQ(JoinPath(longRoot, L"recycle"), JoinPath(Root(), L"recycle")) << command;
    EXPECT_EQ(given, Root());
    // The whole list is compared because a backslash before a closing quote would escape it, and
    // "recycle" and the handle would be swallowed into bookroot.
    EXPECT_EQ(args, (std::vector<std::wstring>{Numbered(Numbered(Root(), 0), 0), L"bookroot=" + given, L"recycle",
                                               L"mngchwnd=BEEF"}))
        << command;
    env.noShortNames = false;
  }
}

// The editor learns of the local link's objects from its command line, after
// everything else; without a link nothing is added.
TEST_F(EditorLaunch, TheLinkFollowsTheCommandLineWhenItExists) {
  auto store = Open(3, nullptr, false);
  for (bool client : {false, true}) {
    SCOPED_TRACE(client ? "server and client" : "server");
    mtest::LocalLink link(client);
    ASSERT_TRUE(link.ok);
    // The address is written in decimal as a signed 64-bit number. Starting the expected text at
    // mngchwnd also proves that nothing stands between the handle and the link, or after it.
    std::wstring expected = L" mngchwnd=BEEF pAppSvr=" + std::to_wstring(int64_t(uintptr_t(TheAppServer())));
    if (client) expected += L" pAppCli=" + std::to_wstring(int64_t(uintptr_t(TheAppClient())));
    DeleteFileW(log.c_str());
    EXPECT_EQ(store->RunEditorForBook(false), 0);
    const std::wstring command = Recorded().first;
    // Without this the subtraction below could wrap round to a huge offset.
    ASSERT_GE(command.size(), expected.size());
    EXPECT_EQ(command.substr(command.size() - expected.size()), expected) << command;
  }
  // Each link ended with its pass of the loop, so the same store now starts the editor with none.
  ASSERT_FALSE(TheAppServer());
  ASSERT_FALSE(TheAppClient());
  DeleteFileW(log.c_str());
  store->RunEditorForBook(false);
  const std::wstring command = Recorded().first;
  EXPECT_EQ(command.find(L"pApp"), std::wstring::npos) << command;
}

// Both conditions are needed: code 0 with a good rectangle moves nothing, nor does a nonzero code
// with an all-zero rectangle. A negative code counts as nonzero.
TEST_F(EditorLaunch, TheFrameMovesOnlyForACodeAndARectangle) {
  struct Case {
    const wchar_t* code;
    RECT saved;
    bool moves;
  } cases[] = {
      {L"0", {100, 100, 900, 700}, false},
      {L"6553700", {0, 0, 0, 0}, false},
      {L"6553700", {100, 100, 900, 700}, true},
      {L"-2", {5, 6, 7, 8}, true},
  };
  for (const Case& c : cases) {
    DeleteFolder(Root());
    auto store = Open(3, nullptr, false);
    frame.moves.clear();
    // Replaces the fixture's "0" and holds for both starts below.
    SetEnvironmentVariableW(L"BW_FAKE_EDITOR_EXIT", c.code);
    // What the editor leaves in "rect" when it ends; the edit start writes the
    // manager's own rectangle first.
    store->RunEditorForBook(false);
    WriteAppProfileInt(L"rect", L"left", c.saved.left);
    WriteAppProfileInt(L"rect", L"top", c.saved.top);
    WriteAppProfileInt(L"rect", L"right", c.saved.right);
    WriteAppProfileInt(L"rect", L"bottom", c.saved.bottom);
    // Drops any move made by the first start, so only the second is counted.
    frame.moves.clear();
    // The exit code comes back signed: "-2" is returned as -2.
    EXPECT_EQ(store->RunEditorForBook(false), _wtoi(c.code));
    ASSERT_EQ(frame.moves.size(), c.moves ? 1u : 0u) << c.code;
    if (c.moves) {
      EXPECT_EQ(frame.moves[0].right, c.saved.right);
    }
  }
}

TEST_F(EditorLaunch, EditWritesTheFrameRectangleAndReadsTheBookAgain) {
  auto store = Open(3, nullptr, false);
  store->EditSelectedBook();
  // The default of 0 differs from both expected values, so a setting that was never written fails
  // here.
  EXPECT_EQ(GetAppProfileInt(L"rect", L"left", 0), 10u);
  EXPECT_EQ(GetAppProfileInt(L"rect", L"bottom", 0), 788u);
  ASSERT_EQ(store->books().size(), 1u);
  EXPECT_EQ(store->books()[0]->m_pBook->m_profile.Title(), u"a");
}

TEST_F(EditorLaunch, AddBookOpensTheNewBookForEditing) {
  auto store = Open(3, nullptr, false);
  ASSERT_EQ(store->AddBook(), 1);
  ASSERT_EQ(store->books().size(), 2u);
  EXPECT_EQ(PathExists(Numbered(Numbered(Root(), 0), 1) + L"\\data"), kPathFile);
  auto [command, title] = Recorded();
  EXPECT_EQ(command.compare(0, 1, L"\""), 0);
  // The quote right after the number shows that the folder was passed, not its "data" file, which
  // means editing rather than viewing.
  EXPECT_NE(command.find(L"00000000\\00000001\" bookroot="), std::wstring::npos) << command;
}

}  // namespace
