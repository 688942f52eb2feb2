// The shelf disc (command 232): the current shelf staged with the programs
// in an empty folder or in a temporary folder that a stand-in Discscribe
// "burns", and the notices on the way.
#include <gtest/gtest.h>

#include "bookmodel/disc_output.h"
#include "foundation/img.h"
#include "foundation/image.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "manager/shell/child_view.h"
#include "manager/shell/main_frame.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/tests/storage_fixture.h"
#include "manager/tests/view_fixture.h"
#include "resources/foundation_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

using mtest::Numbered;

bool Ja() { return IsJapaneseSystem(); }

// A book of `photos` real JPEG photos, one a spread.
void MakePhotoBook(const std::wstring& folder, const std::string& tag, int photos) {
  mtest::MakeBook(folder, tag, photos, 1, 3);
  for (int i = 0; i < photos; ++i) {
    CImg photo;
    // Red grows by 30 with the photo's index, and blue is 40 for a tag starting with "a" and 200
    // for others, so photos swapped between pages or books differ in their bytes. A failed ASSERT
    // leaves only this helper; the calling test runs on.
    ASSERT_TRUE(photo.Create(64, 48, 24) && FillImage(&photo, 64, 48, RGB(30 * i, 90, tag[0] == 'a' ? 40 : 200)));
    ASSERT_TRUE(photo.SaveAsJpeg(folder + L"\\" + mtest::ToW(tag) + L"_" + std::to_wstring(i) + L".jpg"));
  }
}

// Lays out an installation under the fixture's temporary folder: a programs folder beside a data
// root with shelf 0. A test makes its books first, then calls Open, then sends the command.
class ShelfDisc : public ::testing::Test, public mtest::StorageTest {
 protected:
  ShelfDisc() {
    programs = dir.path() + L"\\programs\\";
    CreateFolderPath(programs);
    // Short known texts take the place of the programs, so a copy is recognised by its content
    // even under another name. Discscribe.exe is copied from the built test programs instead,
    // because the disc test has it started as a process.
    bwtest::WriteBytes(programs + L"shelfwright.bin", "the manager");
    bwtest::WriteBytes(programs + L"pagewright.bin", "the editor");
    bwtest::WriteBytes(programs + L"ijl15.dll", "the jpeg library");
    CopyFileW(bwtest::BinFile(L"disc_test_programs\\Discscribe.exe").c_str(), (programs + L"Discscribe.exe").c_str(),
              FALSE);
    // Shelf 0 exists even when a test adds no book, so the empty shelf test meets a shelf without
    // books and not a missing folder.
    CreateFolderPath(Shelf());
  }
  ~ShelfDisc() override {
    // The frame is destroyed while the app object still exists, and `view` must not be used after
    // that. The progress factory is set outside the fixture, so it is cleared here and does not
    // reach the next test.
    if (app) app->DestroyMainFrame();
    app.reset();
    SetProgressFactory(nullptr);
  }
  std::wstring Root() { return dir.path() + L"\\root"; }
  std::wstring Shelf() { return Numbered(Root(), 0); }

  void Open() {
    app = std::make_unique<CShelfwrightApp>();
    view = mtest::OpenMainFrame(*app, 3, Root(), programs);
    ASSERT_TRUE(view);
  }
  // Command 232 with the chooser's button pressed (0: no chooser expected).
  void ShelfDiscCommand(UINT button) {
    // The presser has to be in place before the command goes out: SendMessageW returns only when
    // the handler is through with its dialogs. done() then tells whether the chooser was answered,
    // and with button 0 it must be false.
    bwtest::CommandToDialog press(IDC_SAVE_TO_DISK, button);
    SendMessageW(view->hwnd(), WM_COMMAND, IDC_SHELF_DISC, 0);
    EXPECT_EQ(press.done(), button != 0);
  }

  std::wstring programs;
  std::unique_ptr<CShelfwrightApp> app;
  CChildView* view = nullptr;
};

TEST_F(ShelfDisc, AFolderCopyHoldsTheShelfItsPagesAndThePrograms) {
  MakePhotoBook(Numbered(Shelf(), 0), "a", 2);
  MakePhotoBook(Numbered(Shelf(), 1), "b", 3);
  // The second book's pages were rendered before: they stay as they are.
  ASSERT_TRUE(mtest::Put(Numbered(Shelf(), 1) + L"\\scache\\00000000.jpg", "rendered before"));
  Open();
  const std::wstring out = dir.path() + L"\\out";
  CreateFolderPath(out + L"\\empty");  // empty subfolders do not count
  bwtest::MessageRecorder answers(IDYES, IDOK);
  // Takes the place of the folder dialog: it hands back the chosen folder with a trailing
  // backslash, and true for accepted. It refers to the local `out`, so it is removed before the
  // test ends.
  SetBrowseForFolderHookForTesting([&](std::wstring& folder, const std::wstring&) {
    folder = out + L"\\";
    return true;
  });
  ShelfDiscCommand(IDC_SAVE_TO_DISK);
  SetBrowseForFolderHookForTesting(nullptr);

  ASSERT_EQ(answers.texts().size(), 2u);
  EXPECT_EQ(answers.texts()[0], Ja() ? L"本棚CD(DVD)の作成を開始します。\nよろしいですか?"
                                   : L"Are you sure to create a Bookshelf CD(DVD)?");
  EXPECT_EQ(answers.texts()[1], Ja() ? L"処理が完了しました。" : L"The process has been completed.");
  const std::wstring shelf = out + L"\\stewarddata\\00000000";
  EXPECT_EQ(mtest::TagsIn(shelf), (std::vector<std::string>{"a", "b"}));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(bwtest::ReadBytes(Numbered(shelf, 0) + L"\\a_" + std::to_wstring(i) + L".jpg"),
                                        bwtest::ReadBytes(Numbered(Shelf(), 0) + L"\\a_" + std::to_wstring(i) + L".jpg"));
  // Book "a" came without rendered pages and gets one for each of its two photos. Book "b" has
  // three photos but a single rendered file, and the copy has just that one: an existing scache
  // folder is not filled up.
  EXPECT_EQ(bwtest::FilesIn(Numbered(shelf, 0) + L"\\scache"),
            (std::vector<std::wstring>{L"00000000.jpg", L"00000001.jpg"}));
  EXPECT_EQ(bwtest::FilesIn(Numbered(shelf, 1) + L"\\scache"), std::vector<std::wstring>{L"00000000.jpg"});
  EXPECT_EQ(bwtest::ReadBytes(Numbered(shelf, 1) + L"\\scache\\00000000.jpg"), "rendered before");
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\shelfwright.exe"), "the manager");
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\pagewright.bin"), "the editor");
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\ijl15.dll"), "the jpeg library");
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\autorun.inf"), "[autorun]\nOPEN=Shelfwright.exe");
  // The complete listing also rules out extras: Discscribe.exe lies in the programs folder but
  // does not go into the copy.
  EXPECT_EQ(bwtest::FilesIn(out), (std::vector<std::wstring>{L"autorun.inf", L"empty", L"ijl15.dll", L"pagewright.bin",
                                                              L"shelfwright.exe", L"stewarddata"}));
  // The shelf itself is untouched.
  EXPECT_EQ(PathExists(Numbered(Shelf(), 0) + L"\\scache"), kPathMissing);
}

TEST_F(ShelfDisc, AnEmptyShelfHasNothingToCopy) {
  Open();
  bwtest::MessageRecorder answers(IDYES, IDOK);
  ShelfDiscCommand(0);
  ASSERT_EQ(answers.texts().size(), 1u);
  EXPECT_EQ(answers.texts()[0], Ja() ? L"ブックが１冊もありません。" : L"There is no Book.");
}

TEST_F(ShelfDisc, TheDiscCopyIsBurntByDiscscribeAndGoesAfterwards) {
  MakePhotoBook(Numbered(Shelf(), 0), "a", 1);
  Open();
  const std::wstring log = dir.path() + L"\\discscribe.log";
  // Both variables must be set before the command, since a child process gets its environment when
  // it starts.
  SetEnvironmentVariableW(L"BW_FAKE_DISCSCRIBE_LOG", log.c_str());
  SetEnvironmentVariableW(L"BW_FAKE_DISCSCRIBE_EXIT", L"0");
  {
    bwtest::MessageRecorder answers(IDYES, IDOK);
    ShelfDiscCommand(IDC_WRITE_TO_DISC);
    ASSERT_EQ(answers.texts().size(), 3u);
    EXPECT_NE(answers.texts()[1].find(L" MB"), std::wstring::npos);
    EXPECT_EQ(answers.texts()[2], Ja() ? L"処理が完了しました。" : L"The process has been completed.");
  }
  std::string bytes = bwtest::ReadBytes(log);
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  ASSERT_FALSE(text.empty());
  // The log is three lines of UTF-16: command line, folder, "complete". For "run\ndir\ncomplete\n"
  // first is 3 and second 7, so the folder is the 3 units from 4. The expected command line is
  // built from that folder, as the test cannot know the temporary name beforehand.
  const size_t first = text.find(L'\n'), second = text.find(L'\n', first + 1);
  const std::wstring folder = text.substr(first + 1, second - first - 1);
  EXPECT_EQ(text.substr(0, first), DiscscribeCommandLine(programs, folder));
  EXPECT_EQ(text.substr(second + 1), L"complete\n");
  EXPECT_EQ(PathExists(folder), kPathMissing);

  // A failed staging (no editor program) says so and leaves nothing behind.
  DeleteFileW((programs + L"pagewright.bin").c_str());
  // With the old log gone, a log found after the second command could only come from a new
  // Discscribe run.
  DeleteFileW(log.c_str());
  {
    bwtest::MessageRecorder answers(IDYES, IDOK);
    ShelfDiscCommand(IDC_WRITE_TO_DISC);
    ASSERT_EQ(answers.texts().size(), 2u);
    EXPECT_NE(answers.texts()[1].find(L"pagewright.bin"), std::wstring::npos);
  }
  EXPECT_EQ(PathExists(log), kPathMissing);
  SetEnvironmentVariableW(L"BW_FAKE_DISCSCRIBE_LOG", nullptr);
  SetEnvironmentVariableW(L"BW_FAKE_DISCSCRIBE_EXIT", nullptr);
}

TEST(ShelfDiscMarker, ByEdition) {
  const struct {
    int edition;
    const wchar_t* marker;
  } cases[] = {{2, L"rampartdata"}, {9, L"rampartdata"}, {3, L"stewarddata"}, {7, L"ozkdata"}, {4, L"tomepile"}, {1, L"tomepile"}};
  for (const auto& c : cases) EXPECT_EQ(ShelfDiscMarker(c.edition), c.marker) << c.edition;
}

}  // namespace
