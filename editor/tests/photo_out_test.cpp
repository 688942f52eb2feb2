// Photos out of the book through the main view: saved into a folder, copied
// to the image clipboard and pasted into a second editor's book, hostile
// clipboard blocks, and the slideshow choice.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "editor/shell/child_view.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/photo_out.h"
#include "editor/shell/portable/image_clip_block.h"
#include "editor/shell/tn_rules.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/image_slideshow.h"
#include "editor/viewers/navigation_bar.h"
#include "editor/viewers/slideshow_frame.h"
#include "foundation/img.h"
#include "foundation/image.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "foundation/tests/portable/jpeg_test_files.h"
#include "framework/application.h"
#include "framework/clipboard.h"
#include "resources/editor_ids.h"
#include "resources/photo_order_ids.h"
#include "resources/photo_out_ids.h"

namespace {

using booktest::TestApp;

// A book folder with the given photos (paths relative to the folder, or
// "null<n>" blanks), saved as its "data".
std::wstring MakeBook(const std::wstring& folder, const std::vector<std::wstring>& entries) {
  CreateFolderPath(folder);
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetTitle(u"Out test");
  book.m_profile.SetLayoutChoice(1, 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  int colour = 0;
  for (const std::wstring& entry : entries) {
    std::wstring path = JoinPath(folder, entry), parent;
    if (entry.rfind(L"null", 0) != 0 || entry.find(L'.') != std::wstring::npos) {
      GetPathFolder(path, parent);
      CreateFolderPath(parent);
      EXPECT_TRUE(booktest::SaveJpeg(path, 160 + 8 * colour, 120, RGB(50 * colour % 256, 90, 200)));
      ++colour;
    }
    book.AddImage(path);
  }
  EXPECT_EQ(SaveBookData(folder, &book), 1);
  return folder;
}

class PhotoOutTest : public ::testing::Test {
 protected:
  void Open(const std::vector<std::wstring>& entries) {
    SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
    for (const wchar_t* key : {L"left", L"top", L"right", L"bottom"}) WriteProfileIntEx(L"rect", key, 0, false);
    folder = MakeBook(dir / L"00000001", entries);
    frame = booktest::StartEditorInProcess(app, folder);
    ASSERT_TRUE(frame);
    bwtest::PumpMessagesFor(200);
  }
  void TearDown() override {
    SetPhotoChooser(nullptr);
    SetBrowseForFolderHookForTesting(nullptr);
    if (app) app->End();
  }
  CChildView& view() { return frame->m_wndView; }
  void Command(UINT id) { SendMessageW(view().hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  std::wstring Photo(int index) {
    std::wstring path;
    TheBookWnd()->GetImageInfo(index, &path, nullptr, nullptr);
    return path;
  }
  void PutOnClipboard(UINT format, const std::string& bytes) {
    CClipboard clipboard(view().hwnd());
    ASSERT_TRUE(clipboard.IsOpen());
    clipboard.Empty();
    ASSERT_TRUE(clipboard.Put(format, bytes.data(), bytes.size()));
  }

  bwtest::TempDir dir;
  std::wstring folder;
  std::unique_ptr<TestApp> app;
  CMainFrame* frame = nullptr;
};

TEST_F(PhotoOutTest, SaveAllWritesEveryPhotoByteForByteAndSkipsOnlyBlanks) {
  Open({L"a.jpg", L"null1", L"nullarbor.jpg", L"other\\a.jpg", L"b.jpg"});
  ASSERT_EQ(TheBookWnd()->GetImageCount(), 5);
  const std::wstring target = dir / L"saved";
  CreateFolderPath(target);
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(target, L"b.jpg"), "the user's older b"));
  SetBrowseForFolderHookForTesting([&](std::wstring& out, const std::wstring&) {
    out = target;
    return true;
  });
  bwtest::MessageRecorder answers(IDYES);
  bwtest::CommandToDialog chooser(IDC_SAVE_ALL, IDOK, [](HWND dialog) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SAVE_CHOSEN)));  // chosen in the browser
    SendDlgItemMessageW(dialog, IDC_SAVE_SELECTED, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(dialog, IDC_SAVE_ALL, BM_SETCHECK, BST_CHECKED, 0);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    bwtest::SaveWindowScreenshot(dialog, IsJapaneseSystem() ? L"save_images_ja" : L"save_images_en");
  });
  Command(ID_VIEW_SAVE_IMAGES);
  ASSERT_TRUE(chooser.done());
  // The folder held a file: the question, saying that a file of the same
  // name is overwritten, came once and was answered Yes.
  ASSERT_EQ(answers.texts().size(), 1u);
  EXPECT_EQ(answers.texts()[0],
            IsJapaneseSystem()
                ? L"指定したフォルダにファイルまたはフォルダが存在します。\n"
                  L"このフォルダ内に保存するファイルと同名のファイルがある場合、保存するファイルで上書きされます。\n"
                  L"保存を実行してよろしいですか?"
                : L"There are some files or folders in the selected folder.\n"
                  L"A file in this folder with the same name as a file being saved is overwritten by the saved file.\n"
                  L"Are you sure to save?");
  EXPECT_EQ(bwtest::FilesIn(target), (std::vector<std::wstring>{L"a.jpg", L"a_0.jpg", L"b.jpg", L"nullarbor.jpg"}));
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(target, L"a.jpg")), bwtest::ReadBytes(Photo(0)));
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(target, L"nullarbor.jpg")), bwtest::ReadBytes(Photo(2)));
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(target, L"a_0.jpg")), bwtest::ReadBytes(Photo(3)));
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(target, L"b.jpg")), bwtest::ReadBytes(Photo(4)));
}

TEST_F(PhotoOutTest, ChosenPhotosAreSavedAndASavedNothingAsksNothing) {
  Open({L"a.jpg", L"b.jpg", L"c.jpg"});
  const std::wstring target = dir / L"chosen";
  CreateFolderPath(target);
  SetBrowseForFolderHookForTesting([&](std::wstring& out, const std::wstring&) {
    out = target;
    return true;
  });
  SetPhotoChooser([](HWND, int mode, int selected, std::vector<int32_t>& chosen) {
    EXPECT_EQ(mode, kChooseToSave);
    chosen = {0, 2};
    return true;
  });
  bwtest::MessageRecorder answers(IDYES);
  bwtest::CommandToDialog chooser(IDC_SAVE_CHOSEN, IDOK, [](HWND dialog) {
    SendDlgItemMessageW(dialog, IDC_SAVE_SELECTED, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(dialog, IDC_SAVE_CHOSEN, BM_SETCHECK, BST_CHECKED, 0);
  });
  Command(ID_VIEW_SAVE_IMAGES);
  ASSERT_TRUE(chooser.done());
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(bwtest::FilesIn(target), (std::vector<std::wstring>{L"a.jpg", L"c.jpg"}));
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(target, L"c.jpg")), bwtest::ReadBytes(Photo(2)));
}

// The thumbnail browser the view opens, watched and played from a thread of
// the test: the window thread runs the browser's modal loop.
struct BrowserRun {
  HWND browser = nullptr;
  std::wstring caption, okText, help;
  bool cancelShown = true, deleteShown = false;
  bool closedByUser = false;
};

BOOL CALLBACK TakeBrowser(HWND window, LPARAM out) noexcept {
  if (!IsWindowVisible(window) || !GetDlgItem(window, IDC_TN_LIST)) return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

HWND FindBrowser(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(thread, TakeBrowser, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// A cell of the grid on the screen (thumbnails of the default size).
RECT CellOnScreen(HWND browser, int index) {
  HWND list = GetDlgItem(browser, IDC_TN_LIST);
  RECT client = {};
  GetClientRect(list, &client);
  const TnGrid grid = GridForSize(kDefaultTnSize);
  RECT cell = GridCell(index, GridColumns(client.right, grid), GetScrollPos(list, SB_VERT), grid);
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&cell), 2);
  return cell;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// What the cell shows below its name: the selection's colour or white.
COLORREF CellBackground(HWND browser, int index) {
  const RECT cell = CellOnScreen(browser, index);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, cell.left + 1, cell.top + GridForSize(kDefaultTnSize).pictureHeight + 18);
  ReleaseDC(nullptr, screen);
  return colour;
}

// The grid shows exactly `chosen` of `count` cells selected.
bool ShowsChosen(HWND browser, int count, const std::vector<int>& chosen) {
  for (int i = 0; i < count; ++i) {
    const bool selected = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
    if (CellBackground(browser, i) != (selected ? RGB(255, 170, 174) : RGB(255, 255, 255))) return false;
  }
  return true;
}

// Real input into the browser about to open: a click on the first photo of
// `chosen`, Ctrl+clicks on the others, each waited for on the screen; then
// the dialog's state is noted and a screenshot `shot` saved, and its OK
// button clicked. Call on the window thread; join once the command returned.
std::thread ChooseInBrowser(BrowserRun& run, int count, std::vector<int> chosen, std::wstring shot) {
  using Step = bwtest::InputStep;
  const DWORD thread = GetCurrentThreadId();
  auto cell = [&run](int index) { return [&run, index] { return Centre(CellOnScreen(run.browser, index)); }; };
  std::vector<Step> steps;
  steps.push_back({.kind = Step::kWait, .until = [&run, thread, count] {
                     run.browser = FindBrowser(thread);
                     if (!run.browser) return false;
                     const COLORREF first = CellBackground(run.browser, 0);
                     return count > 0 && (first == RGB(255, 255, 255) || first == RGB(255, 170, 174));
                   }});
  for (size_t i = 0; i < chosen.size(); ++i) {
    const bool ctrl = i > 0;
    steps.push_back({.kind = Step::kMove, .where = cell(chosen[i])});
    if (ctrl) steps.push_back({.kind = Step::kKeyDown, .key = VK_CONTROL});
    steps.push_back({.kind = Step::kDown});
    steps.push_back({.kind = Step::kUp});
    if (ctrl) steps.push_back({.kind = Step::kKeyUp, .key = VK_CONTROL});
    const std::vector<int> shown(chosen.begin(), chosen.begin() + i + 1);
    steps.push_back({.kind = Step::kWait, .until = [&run, count, shown] { return ShowsChosen(run.browser, count, shown); }});
  }
  steps.push_back({.kind = Step::kWait, .until = [&run, shot] {
                     run.caption = TextOf(run.browser);
                     run.okText = TextOf(GetDlgItem(run.browser, IDOK));
                     run.help = TextOf(GetDlgItem(run.browser, IDC_TN_HELP));
                     run.cancelShown = IsWindowVisible(GetDlgItem(run.browser, IDCANCEL));
                     run.deleteShown = IsWindowVisible(GetDlgItem(run.browser, IDC_TN_DELETE));
                     bwtest::SaveWindowScreenshot(run.browser, shot);
                     return true;
                   }});
  auto ok = [&run] {
    RECT r = {};
    GetWindowRect(GetDlgItem(run.browser, IDOK), &r);
    return Centre(r);
  };
  steps.push_back({.kind = Step::kMove, .where = ok});
  steps.push_back({.kind = Step::kDown});
  steps.push_back({.kind = Step::kUp});
  // The click is taken before the dialog has ended: wait for its end (up to
  // 10 s). A browser still open then (input gone astray) is closed, so the
  // test fails instead of waiting forever.
  steps.push_back({.kind = Step::kWait, .until = [&run] { return !IsWindow(run.browser); }});
  steps.push_back({.kind = Step::kWait, .until = [&run] {
                     run.closedByUser = !IsWindow(run.browser);
                     if (!run.closedByUser) PostMessageW(run.browser, WM_CLOSE, 0, 0);
                     return true;
                   }});
  return bwtest::PlayOnThread(std::move(steps));
}

// `command` with the photos `chosen` clicked in the browser it opens, whose
// screenshot is saved as `shot` with the language's suffix.
BrowserRun ThroughBrowser(const std::function<void()>& command, std::vector<int> chosen, const std::wstring& shot) {
  WriteAppProfileInt(L"app", L"tnsize", kDefaultTnSize);
  BrowserRun run;
  std::thread player = ChooseInBrowser(run, TheBookWnd()->GetImageCount(), std::move(chosen),
                                       shot + (IsJapaneseSystem() ? L"_ja" : L"_en"));
  command();
  player.join();
  return run;
}

TEST_F(PhotoOutTest, SelectItemsAndSaveSavesThePhotosClickedInTheBrowser) {
  Open({L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg"});
  const std::wstring target = dir / L"chosen";
  CreateFolderPath(target);
  SetBrowseForFolderHookForTesting([&](std::wstring& out, const std::wstring&) {
    out = target;
    return true;
  });
  bwtest::MessageRecorder answers(IDYES);
  bwtest::CommandToDialog chooser(IDC_SAVE_CHOSEN, IDOK, [](HWND dialog) {
    SendDlgItemMessageW(dialog, IDC_SAVE_SELECTED, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(dialog, IDC_SAVE_CHOSEN, BM_SETCHECK, BST_CHECKED, 0);
  });
  const BrowserRun run = ThroughBrowser([&] { Command(ID_VIEW_SAVE_IMAGES); }, {1, 3}, L"browser_save");
  const bool japanese = IsJapaneseSystem();
  ASSERT_TRUE(chooser.done());
  ASSERT_TRUE(run.closedByUser);
  EXPECT_EQ(run.caption, japanese ? L"保存" : L"Images");
  EXPECT_EQ(run.okText, L"保存");
  EXPECT_EQ(run.help, japanese ? L"保存したい画像をクリックして「保存」ボタンを押してください（ShiftキーやCtrlキーで複数選択可能です）。"
                                 L"ドラッグアンドドロップで並べ替えもできます。画像をダブルクリックすると、拡大表示します。"
                               : L"Select thumbnails to save photos.");
  EXPECT_FALSE(run.cancelShown);
  EXPECT_TRUE(run.deleteShown);
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(bwtest::FilesIn(target), (std::vector<std::wstring>{L"b.jpg", L"d.jpg"}));
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(target, L"b.jpg")), bwtest::ReadBytes(Photo(1)));
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(target, L"d.jpg")), bwtest::ReadBytes(Photo(3)));
  EXPECT_EQ(TheBookWnd()->GetImageCount(), 4);
}

TEST_F(PhotoOutTest, CopyToTheClipboardCarriesThePhotosClickedInTheBrowser) {
  Open({L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg"});
  app->m_cfImages = RegisterClipboardFormatW(L"Q7CBDATALUMIMGS");
  bwtest::MessageRecorder answers;
  bwtest::CommandToDialog copy(IDC_CLIPBOARD_COPY, IDC_CLIPBOARD_COPY);
  const BrowserRun run = ThroughBrowser([&] { Command(ID_VIEW_CLIPBOARD); }, {2, 0}, L"browser_copy");
  const bool japanese = IsJapaneseSystem();
  ASSERT_TRUE(copy.done());
  ASSERT_TRUE(run.closedByUser);
  EXPECT_EQ(run.caption, japanese ? L"画像一覧" : L"Images");
  EXPECT_EQ(run.okText, L"OK");
  // This mode has its Japanese help in both languages.
  EXPECT_EQ(run.help, L"コピー対象の画像をクリックして選択してください（ShiftキーやCtrlキーで複数選択可能です）。\n"
                      L"画像をダブルクリックすると、拡大表示します。");
  EXPECT_FALSE(run.cancelShown);
  EXPECT_FALSE(run.deleteShown);
  ASSERT_EQ(answers.texts(), std::vector<std::wstring>{LoadStringPair(IDS_CLIP_COPIED_JA, IDS_CLIP_COPIED_EN)});
  std::vector<unsigned char> block;
  {
    CClipboard clipboard(view().hwnd());
    ASSERT_TRUE(clipboard.Get(app->m_cfImages, block));
  }
  // The chosen photos in book order, byte for byte.
  ClipReadResult read = ReadImageClipBlock(block.data(), block.size());
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[0].photo.name, u"a.jpg");
  EXPECT_EQ(read.records[1].photo.name, u"c.jpg");
  for (int i = 0; i < 2; ++i) {
    const ClipFilePart& part = read.records[i].photo;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + part.offset, part.size),
              bwtest::ReadBytes(Photo(2 * i)));
  }
}

// The editor of edition 1 in a program folder of its own (its "q7data" says
// so), for a second process that shares the image clipboard format.
std::wstring EditionOneProgram(const std::wstring& folder) {
  CreateFolderPath(folder);
  std::wstring program = JoinPath(folder, L"Pagewright.bin");
  EXPECT_TRUE(CopyFileW(bwtest::BinFile(L"Pagewright.bin").c_str(), program.c_str(), FALSE));
  std::string q7data(512, '\0');
  q7data[256] = 1;
  EXPECT_TRUE(bwtest::WriteBytes(JoinPath(folder, L"q7data"), q7data));
  return program;
}

TEST_F(PhotoOutTest, ThreePhotosCopiedHerePasteIntoASecondEditorsBook) {
  Open({L"a.jpg", L"b.jpg", L"c.jpg", L"d.jpg"});
  app->m_cfImages = RegisterClipboardFormatW(L"Q7CBDATALUMIMGS");
  std::wstring infoExt;
  GetTextFileExt(1, infoExt);
  std::wstring info = Photo(1);
  ReplacePathExt(infoExt, info);
  ASSERT_TRUE(bwtest::WriteBytes(info, "side information of b"));
  SetPhotoChooser([](HWND, int mode, int selected, std::vector<int32_t>& chosen) {
    EXPECT_EQ(mode, kChooseToCopy);
    chosen = {0, 1, 3};
    return true;
  });
  {
    bwtest::MessageRecorder answers;
    bwtest::CommandToDialog copy(IDC_CLIPBOARD_COPY, IDC_CLIPBOARD_COPY, [](HWND dialog) {
      bwtest::SaveWindowScreenshot(dialog, IsJapaneseSystem() ? L"image_clipboard_ja" : L"image_clipboard_en");
    });
    Command(ID_VIEW_CLIPBOARD);
    ASSERT_TRUE(copy.done());
    ASSERT_EQ(answers.texts(), std::vector<std::wstring>{LoadStringPair(IDS_CLIP_COPIED_JA, IDS_CLIP_COPIED_EN)});
  }
  std::vector<unsigned char> block;
  {
    CClipboard clipboard(view().hwnd());
    ASSERT_TRUE(clipboard.Get(app->m_cfImages, block));
  }
  ClipReadResult read = ReadImageClipBlock(block.data(), block.size());
  ASSERT_EQ(read.records.size(), 3u);
  EXPECT_TRUE(read.records[1].hasSide);

  // A second editor of the same edition pastes them into its own book.
  const std::wstring program = EditionOneProgram(dir / L"program");
  const std::wstring second = MakeBook(dir / L"00000002", {L"x.jpg"});
  app->End();
  app.reset();
  bwtest::DriverRun run = bwtest::RunDriver(
      L"start \"\\\"" + program + L"\\\" \\\"" + second + L"\\\"\" wait-window class:PagewrightFrame 15000 item 59648 command " +
          std::to_wstring(ID_VIEW_CLIPBOARD) + L" wait-window class:#32770 command " +
          std::to_wstring(IDC_CLIPBOARD_PASTE) +
          // Once the dialog is gone the paste runs on the window thread and
          // dispatches nothing but paints: the Close waits behind it.
          L" wait-gone 15000 wait-window class:PagewrightFrame post 16 0 0 wait-exit 15000",
      60000);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  CBook pasted;
  ASSERT_EQ(LoadBookData(&pasted, second, nullptr, FALSE), 1) << run.output;
  ASSERT_EQ(pasted.GetImageCount(), 4) << run.output;
  const wchar_t* names[] = {L"a.jpg", L"b.jpg", L"d.jpg"};
  for (int i = 0; i < 3; ++i) {
    std::wstring path;
    pasted.GetImageInfo(i, &path, nullptr, nullptr);
    std::wstring name;
    GetPathFileName(path, name);
    EXPECT_EQ(name, names[i]);
    EXPECT_EQ(bwtest::ReadBytes(path), bwtest::ReadBytes(JoinPath(folder, names[i])));
  }
  std::wstring pastedInfo = JoinPath(second, L"b.jpg");
  ReplacePathExt(infoExt, pastedInfo);
  EXPECT_EQ(bwtest::ReadBytes(pastedInfo), "side information of b");
}

// An independent record builder for hostile blocks.
std::string Record(const std::u16string& name, const std::string& data, uint32_t declared) {
  std::string out(reinterpret_cast<const char*>(&declared), 4);
  std::string field(512, '\0');
  for (size_t i = 0; i < name.size() && i < 256; ++i) {
    field[2 * i] = char(name[i] & 0xFF);
    field[2 * i + 1] = char(name[i] >> 8);
  }
  return out + field + std::string(24, '\x01') + data + std::string(4, '\0');
}

TEST_F(PhotoOutTest, HostileBlocksAddNothingAndWriteNothingOutsideTheTemporaryFolder) {
  Open({L"a.jpg"});
  app->m_cfImages = RegisterClipboardFormatW(L"Q7CBDATALUMIMGS");
  const std::string jpeg = bwtest::ReadBytes(Photo(0));
  wchar_t tempRoot[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tempRoot);
  const std::vector<std::wstring> before = bwtest::FilesIn(tempRoot);
  const std::vector<std::wstring> bookBefore = bwtest::FilesIn(folder);
  const std::string cases[] = {
      Record(u"..\\evil.jpg", jpeg, uint32_t(jpeg.size())),
      Record(u"C:\\evil.jpg", jpeg, uint32_t(jpeg.size())),
      Record(u"a:evil.jpg", jpeg, uint32_t(jpeg.size())),
      Record(std::u16string(300, u'e'), jpeg, uint32_t(jpeg.size())),
      Record(u"huge.jpg", jpeg, 0xFFFFFF00u),
      Record(u"cut.jpg", jpeg, uint32_t(jpeg.size())).substr(0, 700),
      std::string(100, '\x7F'),
  };
  for (const std::string& block : cases) {
    PutOnClipboard(app->m_cfImages, block);
    bwtest::MessageRecorder answers;
    bwtest::CommandToDialog paste(IDC_CLIPBOARD_PASTE, IDC_CLIPBOARD_PASTE);
    Command(ID_VIEW_CLIPBOARD);
    EXPECT_TRUE(paste.done());
    EXPECT_EQ(TheBookWnd()->GetImageCount(), 1);
    EXPECT_TRUE(answers.texts().empty());
  }
  EXPECT_EQ(bwtest::FilesIn(tempRoot), before);
  EXPECT_EQ(bwtest::FilesIn(folder), bookBefore);
  std::wstring parent;
  GetPathFolder(folder, parent);
  EXPECT_NE(PathExists(JoinPath(parent, L"evil.jpg")), kPathFile);
}

TEST_F(PhotoOutTest, ThePlainEditorHasNoImageFormatToCopyOrPaste) {
  Open({L"a.jpg"});
  app->m_cfImages = 0;
  SetPhotoChooser([](HWND, int, int, std::vector<int32_t>& chosen) {
    chosen = {0};
    return true;
  });
  bwtest::MessageRecorder answers;
  {
    bwtest::CommandToDialog copy(IDC_CLIPBOARD_COPY, IDC_CLIPBOARD_COPY);
    Command(ID_VIEW_CLIPBOARD);
  }
  {
    bwtest::CommandToDialog paste(IDC_CLIPBOARD_PASTE, IDC_CLIPBOARD_PASTE);
    Command(ID_VIEW_CLIPBOARD);
  }
  EXPECT_EQ(answers.texts(), (std::vector<std::wstring>{LoadStringPair(IDS_CLIP_COPY_FAILED_JA, IDS_CLIP_COPY_FAILED_EN),
                                                        LoadStringPair(IDS_CLIP_EMPTY_JA, IDS_CLIP_EMPTY_EN)}));
}

TEST_F(PhotoOutTest, TheSlideshowChoiceCancelledStartsNothing) {
  Open({L"a.jpg", L"b.jpg"});
  bool photosChecked = false;
  bwtest::CommandToDialog cancel(IDC_SLIDESHOW_BOOK, IDCANCEL, [&](HWND dialog) {
    photosChecked = IsDlgButtonChecked(dialog, IDC_SLIDESHOW_IMAGES) == BST_CHECKED;
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    bwtest::SaveWindowScreenshot(dialog, IsJapaneseSystem() ? L"slideshow_choice_ja" : L"slideshow_choice_en");
  });
  Command(ID_VIEW_SLIDESHOW);
  ASSERT_TRUE(cancel.done());
  EXPECT_TRUE(photosChecked);  // the photo slideshow comes preselected
  EXPECT_TRUE(IsWindowVisible(frame->hwnd()));
  EXPECT_FALSE(IsIconic(frame->hwnd()));
}

int Channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// The photo's colour times alpha, channel by channel, within JPEG's error.
bool NearColour(uint32_t pixel, COLORREF colour, int alpha) {
  const int want[3] = {GetRValue(colour) * alpha / 255, GetGValue(colour) * alpha / 255, GetBValue(colour) * alpha / 255};
  return std::abs(Channel(pixel, 16) - want[0]) <= 8 && std::abs(Channel(pixel, 8) - want[1]) <= 8 &&
         std::abs(Channel(pixel, 0) - want[2]) <= 8;
}

TEST_F(PhotoOutTest, ThePhotoSlideshowShowsThePhotoFadedGoesFullScreenAndBackAndCloseEndsIt) {
  Open({L"a.jpg"});
  const COLORREF colour = RGB(200, 120, 40);
  ASSERT_TRUE(booktest::SaveJpeg(Photo(0), 800, 600, colour));
  uint32_t steady = 0, faded = 0;
  int fadedAlpha = -1, frames = 0, fullScreenFrames = 0;
  bool clicked = false, editorEnabledDuringShow = true, sawFullScreen = false, altEnter = false, gaveUp = false;
  // Played input can be lost on a busy machine: a step not taken within a
  // few seconds is played again, and a show that never gets there is closed,
  // so that the test fails instead of running on.
  const DWORD started = GetTickCount();
  DWORD played = 0;
  std::thread clicker;
  int intervalShown = 0, intervalOverSlider = 0;
  SetSlideshowFrameHookForTesting([&](const SlideshowFrameInfo& info) {
    ++frames;
    if (info.intervalText.right > info.intervalText.left) {
      ++intervalShown;
      if (info.intervalText.right + 4 > info.slider.left) ++intervalOverSlider;
    }
    if (!gaveUp && GetTickCount() - started > 90000) {
      gaveUp = true;
      PostMessageW(info.window, WM_CLOSE, 0, 0);
    }
    const bool replay = played && GetTickCount() - played > 4000;
    editorEnabledDuringShow = editorEnabledDuringShow && IsWindowEnabled(frame->hwnd());
    if (info.hasPhoto && info.alpha > 40 && info.alpha < 215 && fadedAlpha < 0) {
      fadedAlpha = info.alpha;
      faded = info.centrePixel;
    }
    if (info.hasPhoto && info.alpha == 255 && !steady) {
      steady = info.centrePixel;
    }
    // The show went full screen with its first photo: Alt+Enter takes it back
    // to its window once a fade was seen, and Close ends it there.
    if (!info.windowed && info.backBuffer.cx == GetSystemMetrics(SM_CXSCREEN)) {
      sawFullScreen = true;
      ++fullScreenFrames;
    }
    if (steady && fadedAlpha >= 0 && fullScreenFrames >= 10 && !info.windowed && (!altEnter || replay)) {
      if (!altEnter)
        bwtest::SaveWindowScreenshot(info.window, IsJapaneseSystem() ? L"photo_slideshow_ja" : L"photo_slideshow_en");
      altEnter = true;
      played = GetTickCount();
      SetForegroundWindow(info.window);
      if (clicker.joinable()) clicker.join();
      clicker = std::thread([] {
        INPUT keys[4] = {};
        const WORD order[4] = {VK_MENU, VK_RETURN, VK_RETURN, VK_MENU};
        for (int i = 0; i < 4; ++i) {
          keys[i].type = INPUT_KEYBOARD;
          keys[i].ki.wVk = order[i];
          keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
        }
        SendInput(4, keys, sizeof(INPUT));
      });
    }
    // Windowed again until the next photo is loaded ahead (which goes full
    // screen once more): Close is pressed there.
    if (altEnter && info.windowed && (!clicked || replay)) {
      clicked = true;
      played = GetTickCount();
      if (clicker.joinable()) clicker.join();
      POINT close = {(info.closeButton.left + info.closeButton.right) / 2,
                     (info.closeButton.top + info.closeButton.bottom) / 2};
      ClientToScreen(info.window, &close);
      clicker = std::thread([close] {
        bwtest::MouseMoveTo(close);
        Sleep(100);
        bwtest::MouseButton(true);
        Sleep(100);
        bwtest::MouseButton(false);
      });
    }
  });
  bwtest::CommandToDialog start(IDC_SLIDESHOW_IMAGES, IDOK);
  bwtest::MessageRecorder messages;
  Command(ID_VIEW_SLIDESHOW);
  SetSlideshowFrameHookForTesting(nullptr);
  if (clicker.joinable()) clicker.join();
  ASSERT_TRUE(start.done());
  EXPECT_FALSE(gaveUp) << "the show did not end by its Close button; frames " << frames;
  EXPECT_TRUE(messages.texts().empty());
  EXPECT_TRUE(sawFullScreen);
  // The interval's value stands clear of the slider.
  EXPECT_GT(intervalShown, 0);
  EXPECT_EQ(intervalOverSlider, 0);
  ASSERT_TRUE(clicked) << frames;
  EXPECT_TRUE(NearColour(steady, colour, 255)) << std::hex << steady;
  ASSERT_GE(fadedAlpha, 0);
  EXPECT_TRUE(NearColour(faded, colour, fadedAlpha)) << std::hex << faded << " alpha " << std::dec << fadedAlpha;
  // The editor was held still during the show and answers again after it.
  EXPECT_FALSE(editorEnabledDuringShow);
  EXPECT_TRUE(IsWindowEnabled(frame->hwnd()));
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(frame->hwnd(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer));
  EXPECT_EQ(FindWindowW(L"BrambleworxSlideShow", nullptr), nullptr);
}

TEST(BookSlideshowCommandLine, TheProgramPathIsQuoted) {
  EXPECT_EQ(BookSlideshowCommandLine(L"C:\\Program Files\\Pagewright", L"D:\\books\\00000001", -2),
            L"\"C:\\Program Files\\Pagewright\\Pagewright.bin\" \"D:\\books\\00000001\\data\" nobanner ss sp=-2");
  EXPECT_EQ(BookSlideshowCommandLine(L"C:\\p\\", L"D:\\b", 3), L"\"C:\\p\\Pagewright.bin\" \"D:\\b\\data\" nobanner ss sp=3");
}

}  // namespace

namespace {

std::wstring Shot(const std::wstring& name) {
  std::wstring path = JoinPath(bwtest::ScreenshotDir(), name + (IsJapaneseSystem() ? L"_ja" : L"_en") + L".png");
  wchar_t full[MAX_PATH] = {};
  if (GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr)) path = full;
  return bwtest::Quoted(path);
}

long long Result(const bwtest::DriverRun& run, size_t nth) {
  size_t at = 0;
  for (size_t i = 0; i <= nth; ++i) {
    at = run.output.find(L"result ", at);
    if (at == std::wstring::npos) return -1;
    at += 7;
  }
  return _wtoi64(run.output.c_str() + at);
}

TEST(BookSlideshowRun, TheSecondEditorTurnsPagesByItselfAndEscapeEndsIt) {
  bwtest::TempDir dir;
  const std::wstring book = booktest::WriteBookFolder(dir / L"00000001", 3, false);
  const std::wstring program = bwtest::BinFile(L"Pagewright.bin");
  const std::wstring turns = L" wait-window class:PagewrightSlideshow send " + std::to_wstring(kSlideshowTurnsQuery) + L" 0 0";
  // The slider down to 3 s (the shortest), as the arrow keys leave it.
  bwtest::DriverRun run = bwtest::RunDriver(
      L"start \"\\\"" + program + L"\\\" \\\"" + book + L"\\data\\\" nobanner ss sp=-2\"" +
          L" wait-window class:PagewrightSlideshow 15000 item " + std::to_wstring(IDC_SLIDESHOW_SLIDER) + L" send " +
          std::to_wstring(TBM_SETPOS) + L" 1 3 wait-window class:PagewrightSlideshow post " +
          std::to_wstring(WM_HSCROLL) + L" " + std::to_wstring(TB_THUMBPOSITION) + L" 0" + turns +
          L" wait-result " + std::to_wstring(kSlideshowTurnsQuery) + L" 0 0 2 30000 command " + std::to_wstring(IDC_SLIDESHOW_PAUSE) + L" sleep 500 screenshot " +
          Shot(L"book_slideshow") + L" screen wait-window class:PagewrightFrame post 256 27 0 expect-exit 0 10000",
      60000);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Result(run, 1), 0) << run.output;   // before the first interval ended
  EXPECT_EQ(Result(run, 2), 2) << run.output;   // turned by itself, at 3 s + a turn each
}

// Takes this thread's messages as the program's own loop does (the main
// frame routes input to the book window) until a message of `kind` was
// taken; returns the window it was aimed at.
HWND TakeUntil(UINT kind) {
  HWND target = nullptr;
  for (DWORD start = GetTickCount(); !target && GetTickCount() - start < 5000;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == kind && !target) target = msg.hwnd;
      if (!PreTranslateThroughChain(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (!target) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return target;
}

void Wheel(int delta) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_WHEEL;
  input.mi.mouseData = DWORD(delta);
  SendInput(1, &input, sizeof input);
}

// The slideshow's bar is its only control: keys, the wheel and clicks on the
// book turn nothing, the bar still does.
TEST(BookSlideshow, TheBookIgnoresKeysTheWheelAndClicks) {
  bwtest::TempDir dir;
  const std::wstring book = booktest::WriteBookFolder(dir / L"00000001", 4, false);
  auto app = std::make_unique<TestApp>(
      std::vector<std::wstring>{bwtest::BinFile(L"Pagewright.bin"), book + L"\\data", L"nobanner", L"ss", L"sp=1"});
  ASSERT_TRUE(app->Start());
  ASSERT_TRUE(bwtest::PumpUntil([] { return TheBookWnd() && TheBookWnd()->hwnd() && IsWindowVisible(TheBookWnd()->hwnd()); }));
  CBookWnd* shown = TheBookWnd();
  EXPECT_EQ(shown->NavigationBar()->hwnd(), nullptr);
  SendMessageW(app->m_wndSlideshow.hwnd(), WM_COMMAND, IDC_SLIDESHOW_PAUSE, 0);
  HWND frame = app->MainWindow()->hwnd();
  SetForegroundWindow(frame);
  bwtest::PumpMessagesFor(100);
  RECT r;
  GetWindowRect(shown->hwnd(), &r);
  const int y = (r.top + r.bottom) / 2;
  // Over either page: a click there turns outside a slideshow.
  const POINT pages[] = {{r.left + (r.right - r.left) / 4, y}, {r.left + 3 * (r.right - r.left) / 4, y}};
  auto stillAtSpread1 = [&] {
    bookview::BookPosition p = shown->GetPosition();
    return p.current == 1 && !p.CoverShows() && shown->m_nTurnState == bookview::kTurnIdle;
  };
  auto ofTheBook = [&](HWND h) { return h == shown->hwnd() || IsChild(shown->hwnd(), h); };
  ASSERT_TRUE(stillAtSpread1());
  for (WORD key : {VK_NEXT, VK_PRIOR, VK_RIGHT, VK_LEFT, VK_HOME, VK_END}) {
    SCOPED_TRACE(key);
    bwtest::PressKey(key);
    EXPECT_NE(TakeUntil(WM_KEYUP), nullptr);
    EXPECT_TRUE(stillAtSpread1());
  }
  for (POINT at : pages) {
    bwtest::MouseMoveTo(at);
    Wheel(-WHEEL_DELTA);
    EXPECT_TRUE(ofTheBook(TakeUntil(WM_MOUSEWHEEL)));
    EXPECT_TRUE(stillAtSpread1());
    bwtest::MouseButton(true);
    EXPECT_TRUE(ofTheBook(TakeUntil(WM_LBUTTONDOWN)));
    bwtest::MouseButton(false);
    EXPECT_TRUE(ofTheBook(TakeUntil(WM_LBUTTONUP)));
    EXPECT_TRUE(stillAtSpread1());
  }
  SetCursor(nullptr);
  SendMessageW(shown->hwnd(), WM_SETCURSOR, WPARAM(shown->hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  SendMessageW(app->m_wndSlideshow.hwnd(), WM_COMMAND, IDC_SLIDESHOW_NEXT, 0);
  EXPECT_TRUE(bwtest::PumpUntil([&] { return shown->GetPosition().current == 2; }));
  app->End();
  app.reset();
  CBookWnd::SetSlideshowMode(false);
}

}  // namespace

namespace {

// Wine's per-program DLL choice: Direct3D 9 and D3DX 9 disabled for the editor.
class NoDirect3D {
 public:
  NoDirect3D() {
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
    for (const wchar_t* dll : {L"d3d9", L"d3dx9_32"}) RegSetValueExW(key_, dll, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), 2);
  }
  ~NoDirect3D() {
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\Pagewright.bin\\DllOverrides";
  HKEY key_ = nullptr;
};

// Runs the photo slideshow from the main view until `onFrame` has closed it
// (or 90 seconds passed: then it is closed and false returned).
bool RunSlideshow(CChildView& view, const std::function<void(const SlideshowFrameInfo&)>& onFrame) {
  const DWORD started = GetTickCount();
  bool gaveUp = false;
  SetSlideshowFrameHookForTesting([&](const SlideshowFrameInfo& info) {
    if (gaveUp) return;
    if (GetTickCount() - started > 90000) {
      gaveUp = true;
      PostMessageW(info.window, WM_CLOSE, 0, 0);
      return;
    }
    onFrame(info);
  });
  bwtest::CommandToDialog start(IDC_SLIDESHOW_IMAGES, IDOK);
  SendMessageW(view.hwnd(), WM_COMMAND, MAKEWPARAM(ID_VIEW_SLIDESHOW, BN_CLICKED), 0);
  SetSlideshowFrameHookForTesting(nullptr);
  return start.done() && !gaveUp;
}

void PostClick(HWND window, const RECT& button) {
  const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// A GIF of one colour, built here byte by byte (Wine's GDI+ writes GIFs
// without their picture data): a 256-colour palette whose first entry is the
// colour, every pixel 0, as 9-bit LZW codes with a clear code often enough
// that the code size never grows. With `transparentEntry` the palette has a
// transparent entry (one no pixel uses): such a GIF decodes with an alpha
// channel.
std::string OneColourGif(int width, int height, COLORREF colour, bool transparentEntry = false) {
  std::string gif = "GIF89a";
  auto u16 = [&](int v) {
    gif += char(v & 0xFF);
    gif += char(v >> 8 & 0xFF);
  };
  u16(width);
  u16(height);
  gif += char(0xF7);  // a global palette of 256 entries
  gif += '\0';
  gif += '\0';
  for (int i = 0; i < 256; ++i) {
    const COLORREF c = i == 0 ? colour : RGB(i, i, i);
    gif += char(GetRValue(c));
    gif += char(GetGValue(c));
    gif += char(GetBValue(c));
  }
  if (transparentEntry) gif += std::string("\x21\xF9\x04\x01\x00\x00\x01\x00", 8);
  gif += ',';
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  gif += '\0';
  gif += char(8);  // the smallest code size: codes start at 9 bits
  std::string data;
  uint32_t bits = 0;
  int count = 0;
  auto code = [&](uint32_t value) {
    bits |= value << count;
    for (count += 9; count >= 8; count -= 8, bits >>= 8) data += char(bits & 0xFF);
  };
  code(256);  // clear
  for (int i = 0, run = 0; i < width * height; ++i) {
    if (++run == 250) {
      code(256);
      run = 1;
    }
    code(0);
  }
  code(257);  // end
  if (count > 0) data += char(bits & 0xFF);
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    gif += char(n);
    gif += data.substr(at, n);
  }
  gif += '\0';
  gif += ';';
  return gif;
}

// Every kind of photo the import takes shows in its colour: PNG, BMP, GIF
// (a palette picture) and TIFF through the system's decoders, grey and CMYK JPEGs through the
// JPEG library. Next is pressed once each photo stands.
TEST_F(PhotoOutTest, ThePhotoSlideshowShowsEveryKindOfPhotoTheEditorImports) {
  struct Kind {
    const wchar_t* name;
    COLORREF colour;
  } kinds[] = {{L"a.png", RGB(200, 40, 40)},
               {L"b.bmp", RGB(40, 200, 40)},
               {L"c.gif", RGB(51, 102, 204)},
               {L"e.gif", RGB(204, 102, 51)},  // with a transparent entry
               {L"d.tif", RGB(200, 200, 40)},
               {L"grey.jpg", RGB(128, 128, 128)},
               {L"cmyk.jpg", RGB(255, 128, 0)}};
  std::vector<std::wstring> names;
  for (const Kind& k : kinds) names.push_back(k.name);
  Open(names);
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const std::wstring path = Photo(int(i));
    if (i == 2 || i == 3) {
      ASSERT_TRUE(bwtest::WriteBytes(path, OneColourGif(320, 240, kinds[i].colour, i == 3)));
    } else if (i == 5) {
      ASSERT_TRUE(bwtest::WriteBytes(path, jpegtest::Write({.width = 320, .height = 240, .components = 1, .fill = {128}})));
    } else if (i == 6) {
      // Adobe's inverted inks: no cyan, half magenta, full yellow, no black.
      ASSERT_TRUE(bwtest::WriteBytes(
          path, jpegtest::Write({.width = 320, .height = 240, .components = 4, .fill = {255, 128, 0, 255}})));
    } else {
      CImg picture;
      ASSERT_TRUE(picture.Create(320, 240, 24) && FillImage(&picture, 320, 240, kinds[i].colour));
      ASSERT_TRUE(picture.Save(path)) << i;
    }
  }
  // The centre of each photo at full opacity, in the order shown.
  std::vector<uint32_t> shown;
  int lastSwitch = -1;
  bwtest::MessageRecorder messages;
  EXPECT_TRUE(RunSlideshow(view(), [&](const SlideshowFrameInfo& info) {
    if (!info.hasPhoto || info.alpha != 255 || info.switches == lastSwitch) return;
    lastSwitch = info.switches;
    shown.push_back(info.centrePixel);
    if (shown.size() == std::size(kinds)) PostMessageW(info.window, WM_CLOSE, 0, 0);
    else PostClick(info.window, info.nextButton);
  })) << shown.size();
  EXPECT_TRUE(messages.texts().empty());
  ASSERT_EQ(shown.size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); ++i)
    EXPECT_TRUE(NearColour(shown[i], kinds[i].colour, 255)) << kinds[i].name << " " << std::hex << shown[i];
}

// A PDF among the photos (the import takes them) is no picture: the show
// passes it by rather than showing its file-type icon.
TEST_F(PhotoOutTest, ThePhotoSlideshowSkipsAFileThatIsNoPicture) {
  Open({L"a.png", L"b.pdf", L"c.png"});
  const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 40, 200)};
  for (int i : {0, 2}) {
    CImg picture;
    ASSERT_TRUE(picture.Create(320, 240, 24) && FillImage(&picture, 320, 240, colours[i / 2]));
    ASSERT_TRUE(picture.Save(Photo(i))) << i;
  }
  ASSERT_TRUE(bwtest::WriteBytes(Photo(1), "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"));
  // Three photos shown at full opacity: the first, the third, the first again.
  std::vector<uint32_t> shown;
  int lastSwitch = -1;
  EXPECT_TRUE(RunSlideshow(view(), [&](const SlideshowFrameInfo& info) {
    if (!info.hasPhoto || info.alpha != 255 || info.switches == lastSwitch) return;
    lastSwitch = info.switches;
    shown.push_back(info.centrePixel);
    if (shown.size() == 3) PostMessageW(info.window, WM_CLOSE, 0, 0);
    else PostClick(info.window, info.nextButton);
  })) << shown.size();
  ASSERT_EQ(shown.size(), 3u);
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_TRUE(NearColour(shown[i], colours[i % 2], 255)) << i << " " << std::hex << shown[i];
}

// While a photo shows, the one after the next is decoded too: Next finds
// the following photo decoded on the very frame it switches in, so that
// an impatient viewer waits only for its upload.
TEST_F(PhotoOutTest, AtASwitchTheFollowingPhotoIsAlreadyDecoded) {
  Open({L"a.jpg", L"b.jpg", L"c.jpg"});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(booktest::SaveJpeg(Photo(i), 4000, 3000, RGB(60 * i, 100, 200)));
  DWORD readySince = 0;
  int clickedAt = -1;  // the switch count when Next was clicked
  std::vector<bool> decodedAtSwitch;
  EXPECT_TRUE(RunSlideshow(view(), [&](const SlideshowFrameInfo& info) {
    if (clickedAt >= 0) {
      if (info.switches == clickedAt) return;
      decodedAtSwitch.push_back(info.nextDecoded);
      clickedAt = -1;
      readySince = 0;
      if (decodedAtSwitch.size() == 3) PostMessageW(info.window, WM_CLOSE, 0, 0);
      return;
    }
    // A patient viewer: the next photo loaded and a second passed.
    if (!info.hasPhoto || info.alpha != 255 || !info.loadedAhead) return;
    if (!readySince) readySince = GetTickCount();
    if (GetTickCount() - readySince < 1000) return;
    clickedAt = info.switches;
    PostClick(info.window, info.nextButton);
  })) << decodedAtSwitch.size();
  ASSERT_EQ(decodedAtSwitch.size(), 3u);
  for (size_t i = 0; i < decodedAtSwitch.size(); ++i) EXPECT_TRUE(decodedAtSwitch[i]) << i;
}

// Escape, Close and Alt+F4 from full screen: the device is back in windowed
// mode before it goes, as the device (reset again, presenting windowed) and
// the window tell it after the way back.
TEST_F(PhotoOutTest, EveryWayOutOfTheFullScreenSlideshowReturnsToWindowedModeFirst) {
  Open({L"a.jpg"});
  enum Way { kEscape, kCloseButton, kAltF4 };
  for (Way way : {kEscape, kCloseButton, kAltF4}) {
    int ends = 0;
    bool sent = false;
    int resetsInFullScreen = 0;
    SlideshowEndInfo atEnd;
    SetSlideshowEndHookForTesting([&](const SlideshowEndInfo& end) {
      ++ends;
      atEnd = end;
    });
    EXPECT_TRUE(RunSlideshow(view(), [&](const SlideshowFrameInfo& info) {
      if (sent || info.windowed || !info.hasPhoto) return;
      sent = true;
      resetsInFullScreen = info.resets;
      if (way == kEscape) PostMessageW(info.window, WM_KEYDOWN, VK_ESCAPE, 0);
      else if (way == kCloseButton) PostClick(info.window, info.closeButton);
      else PostMessageW(info.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    })) << way;
    SetSlideshowEndHookForTesting(nullptr);
    EXPECT_TRUE(sent) << way;
    EXPECT_EQ(ends, 1) << way;
    EXPECT_TRUE(atEnd.deviceWindowed) << way;
    EXPECT_GT(atEnd.resets, resetsInFullScreen) << way << ": no reset on the way back";
    EXPECT_TRUE(atEnd.framed) << way;
    EXPECT_EQ(FindWindowW(L"BrambleworxSlideShow", nullptr), nullptr) << way;
    EXPECT_TRUE(IsWindowEnabled(frame->hwnd())) << way;
  }
}

TEST(PhotoSlideshowRun, WithoutDirect3DTheEditorStartsAndTheSlideshowSaysItCannotRun) {
  bwtest::TempDir dir;
  NoDirect3D disabled;
  const std::wstring book = booktest::WriteBookFolder(dir / L"00000001", 2, false);
  const std::wstring program = bwtest::BinFile(L"Pagewright.bin");
  bwtest::DriverRun run = bwtest::RunDriver(
      L"start \"\\\"" + program + L"\\\" \\\"" + book +
          L"\\\"\" wait-window class:PagewrightFrame 15000 item 59648 command " + std::to_wstring(ID_VIEW_SLIDESHOW) +
          L" wait-window class:#32770 command " + std::to_wstring(IDOK) +
          L" msgbox 5000 press OK wait-window class:PagewrightFrame post 16 0 0 wait-exit 15000",
      60000);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(L"msgbox text: " + LoadStringPair(IDS_SLIDESHOW_UNAVAILABLE_JA, IDS_SLIDESHOW_UNAVAILABLE_EN)),
            std::wstring::npos)
      << run.output;
}

}  // namespace
