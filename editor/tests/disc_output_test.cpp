// Disc and folder output of the main view (command 425): the copy's layout,
// the empty-folder rule, failures that take away only what the copy made,
// Discscribe's run on a temporary folder and the messages for its exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/disc_output.h"
#include "editor/shell/child_view.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "resources/editor_ids.h"
#include "resources/foundation_ids.h"

namespace {

using booktest::TestApp;

bool Ja() { return IsJapaneseSystem(); }

// The folder dialog answered with the listed folders, one per call.
struct Browses {
  explicit Browses(std::vector<std::wstring> folders) : folders_(std::move(folders)) {
    SetBrowseForFolderHookForTesting([this](std::wstring& out, const std::wstring& title) {
      titles.push_back(title);
      if (next_ >= folders_.size()) return false;
      out = folders_[next_++];
      return true;
    });
  }
  ~Browses() { SetBrowseForFolderHookForTesting(nullptr); }
  std::vector<std::wstring> titles;

 private:
  std::vector<std::wstring> folders_;
  size_t next_ = 0;
};

// Takes the file's bytes as UTF-16 units, relying on the two-byte wchar_t of Windows. A byte-order
// mark would stay in the text, and an odd last byte is dropped.
std::wstring Utf16File(const std::wstring& path) {
  std::string bytes = bwtest::ReadBytes(path);
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

class DiscOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
    book = booktest::WriteBookFolder(dir / L"00000001", 2, false);
    ASSERT_FALSE(book.empty());
    // A photo whose name holds characters a format or a path could trip on.
    oddName = L"写真 %s&%d #1.jpg";
    ASSERT_TRUE(CopyFileW(JoinPath(book, L"p0.jpg").c_str(), JoinPath(book, oddName).c_str(), FALSE));
    // The program folder the copy takes its files from.
    programs = dir / L"programs";
    CreateFolderPath(programs);
    ASSERT_TRUE(bwtest::WriteBytes(JoinPath(programs, L"Pagewright.bin"), "the program"));
    ASSERT_TRUE(bwtest::WriteBytes(JoinPath(programs, L"ijl15.dll"), "the jpeg library"));
    ASSERT_TRUE(bwtest::WriteBytes(JoinPath(programs, L"q7data"), std::string(257, '\4')));
    ASSERT_TRUE(CopyFileW(bwtest::BinFile(L"disc_test_programs\\Discscribe.exe").c_str(),
                          JoinPath(programs, L"Discscribe.exe").c_str(), FALSE));

    app = std::make_unique<TestApp>(std::vector<std::wstring>{bwtest::BinFile(L"Pagewright.bin"), book});
    ASSERT_TRUE(app->Start());
    // Changed only after Start, so the application launches from its real path while the copy
    // takes its files from the prepared folder.
    app->m_strProgramPath = JoinPath(programs, L"Pagewright.bin");
    frame = static_cast<CMainFrame*>(app->MainWindow());
    ASSERT_TRUE(bwtest::PumpUntil([&] { return view().HelpWnd().hwnd() != nullptr; }));
    bwtest::PumpMessagesFor(200);
    // Added to the open book after loading, so this photo is the last one and is known only to the
    // running book, not to the data file in the source folder.
    ASSERT_TRUE(TheBookWnd()->AddImage(JoinPath(book, oddName)));
  }
  // TearDown runs even when an assertion in SetUp failed, possibly before the application was
  // made.
  void TearDown() override {
    if (app) app->End();
  }
  CChildView& view() { return frame->m_wndView; }

  // Runs command 425 with the chooser's button pressed (and its picture taken).
  void RunCommand(UINT button) {
    bwtest::CommandToDialog press(IDC_SAVE_TO_DISK, button, [](HWND chooser) {
      bwtest::SaveWindowScreenshot(chooser, Ja() ? L"disc_chooser_ja" : L"disc_chooser_en");
    });
    SendMessageW(view().hwnd(), WM_COMMAND, MAKEWPARAM(ID_VIEW_DISC, BN_CLICKED), 0);
    EXPECT_TRUE(press.done());
  }

  // Declared before the application so that it is destroyed after it, when nothing holds files in
  // the folder any more.
  bwtest::TempDir dir;
  std::wstring book, programs, oddName;
  std::unique_ptr<TestApp> app;
  CMainFrame* frame = nullptr;
};

// Compared byte for byte: a bare line feed between the lines and none at the end. The program
// starts with the copy's own book, the "data" file inside the "data" folder.
const std::string kAutorun = "[autorun]\nOPEN=Pagewright.exe data\\data";

TEST_F(DiscOutputTest, AFolderOutputHoldsTheBookItsPagesAndTheProgram) {
  const std::wstring out = dir / L"out";
  CreateFolderPath(JoinPath(out, L"empty"));  // an empty subfolder still counts as empty
  bwtest::MessageRecorder answers(IDYES, IDOK);
  // The trailing backslash checks that a chosen path in that form still gives the same layout as
  // one without it.
  Browses browses({out + L"\\"});
  RunCommand(IDC_SAVE_TO_DISK);

  ASSERT_EQ(answers.texts().size(), 2u);
  EXPECT_EQ(answers.texts()[0], LoadResourceString(DiscQuestionId(Ja(), TheApp()->m_nEdition, 0)));
  if (!Ja()) {
    EXPECT_EQ(answers.texts()[0], L"This will create Book CD(DVD).\n\nDo you want to continue?");
  }
  EXPECT_EQ(answers.texts()[1], Ja() ? L"処理が完了しました。" : L"The process has been completed.");
  ASSERT_EQ(browses.titles.size(), 1u);
  EXPECT_EQ(browses.titles[0], Ja() ? L"保存先のフォルダを選択してください。" : L"Select the destination folder.");

  // The book's files must arrive unchanged. Its data file is the exception, because the copy's
  // version has to name photos at their new place.
  for (const std::wstring& name : bwtest::FilesIn(book)) {
    if (name == L"data") continue;  // written anew
    EXPECT_EQ(bwtest::ReadBytes(JoinPath(out + L"\\data", name)), bwtest::ReadBytes(JoinPath(book, name))) << name;
  }
  const int spreads = TheBookWnd()->GetSpreadCount();
  ASSERT_GT(spreads, 0);
  // One rendered picture per spread, numbered from zero with eight digits, so the first is
  // 00000000.jpg.
  EXPECT_EQ(bwtest::FilesIn(out + L"\\data\\scache").size(), size_t(spreads));
  for (int i = 0; i < spreads; ++i)
    EXPECT_EQ(PathExists(out + FormatText(L"\\data\\scache\\%08d.jpg", i)), kPathFile) << i;
  // The copy gives the program the .exe name that the autorun file starts, although its source
  // here is Pagewright.bin.
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\Pagewright.exe"), "the program");
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\ijl15.dll"), "the jpeg library");
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\q7data"), std::string(257, '\4'));
  // The prepared program folder has no such library, and its absence neither stops the copy nor
  // leaves a file behind.
  EXPECT_EQ(PathExists(out + L"\\d3dx9_32.dll"), kPathMissing);
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\autorun.inf"), kAutorun);
  EXPECT_EQ(bwtest::FilesIn(out), (std::vector<std::wstring>{L"Pagewright.exe", L"autorun.inf", L"data", L"empty",
                                                              L"ijl15.dll", L"q7data"}));

  // The copy's book data file names the current photos, all inside the copy.
  CBook copy;
  ASSERT_EQ(LoadBookData(&copy, out + L"\\data", nullptr, TRUE), 1);
  ASSERT_EQ(copy.GetImageCount(), TheBookWnd()->GetImageCount());
  for (int i = 0; i < copy.GetImageCount(); ++i) {
    std::wstring path;
    ASSERT_TRUE(copy.GetImageInfo(i, &path, nullptr, nullptr));
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // begins with the copy's data folder.
    EXPECT_EQ(path.rfind(out + L"\\data\\", 0), 0u) << path;
    EXPECT_EQ(PathExists(path), kPathFile) << path;
  }
  std::wstring last;
  copy.GetImageInfo(copy.GetImageCount() - 1, &last, nullptr, nullptr);
  EXPECT_EQ(last, out + L"\\data\\" + oddName);
}

TEST_F(DiscOutputTest, AFolderWithFilesIsRefusedAndAskedForAgain) {
  const std::wstring full = dir / L"full", out = dir / L"out";
  // The file lies one level down. The folder is refused all the same, so the check for emptiness
  // looks into subfolders and does not stop at their presence.
  CreateFolderPath(JoinPath(full, L"deep"));
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(full, L"deep\\keep.txt"), "mine"));
  CreateFolderPath(out);
  bwtest::MessageRecorder answers(IDYES, IDOK);
  Browses browses({full, out});
  RunCommand(IDC_SAVE_TO_DISK);
  EXPECT_EQ(browses.titles.size(), 2u);
  // The question, the refusal and the completion message. The second title recorded above shows
  // that the refusal led back to the folder dialog instead of ending the command.
  ASSERT_EQ(answers.texts().size(), 3u);
  EXPECT_EQ(answers.texts()[1], Ja() ? L"指定したフォルダにファイルまたはフォルダが存在します。\n"
                                     L"何も入っていないフォルダを指定してください。"
                                   : L"Select an empty folder.");
  EXPECT_EQ(bwtest::FilesIn(full), std::vector<std::wstring>{L"deep"});
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(full, L"deep\\keep.txt")), "mine");
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\autorun.inf"), kAutorun);

  // Cancelling the folder dialog ends the command without a message.
  bwtest::MessageRecorder again(IDYES, IDOK);
  Browses none({});
  RunCommand(IDC_SAVE_TO_DISK);
  EXPECT_EQ(again.texts().size(), 1u);  // the question only
}

TEST_F(DiscOutputTest, AFailedCopyTakesAwayOnlyWhatTheCopyMade) {
  // Without the program file the copy cannot be completed, though the chosen folder and the
  // question are in order.
  ASSERT_TRUE(DeleteFileW(JoinPath(programs, L"Pagewright.bin").c_str()));
  // A chosen folder that holds nothing but a folder of the user's: the copy
  // goes, the user's folder stays.
  const std::wstring kept = dir / L"kept";
  CreateFolderPath(JoinPath(kept, L"mine"));
  {
    bwtest::MessageRecorder answers(IDYES, IDOK);
    Browses browses({kept});
    RunCommand(IDC_SAVE_TO_DISK);
    // The question, then the copy that failed: the program and where it was to go.
    const std::wstring format = LoadStringPair(IDS_COPY_ERROR_JA, IDS_COPY_ERROR_EN);
    // The first text is compared with itself, so what is really checked is that there are exactly
    // two messages and what the second one says. The test for an empty list keeps the index valid
    // when no message came at all.
    EXPECT_EQ(answers.texts(),
              (std::vector<std::wstring>{answers.texts().empty() ? L"" : answers.texts()[0],
                                         FormatText(format.c_str(), TheApp()->m_strProgramPath.c_str(),
                                                    JoinPath(kept, L"Pagewright.exe").c_str())}));
  }
  EXPECT_EQ(bwtest::FilesIn(kept), std::vector<std::wstring>{L"mine"});

  // An empty chosen folder goes with the failed copy.
  const std::wstring out = dir / L"out";
  CreateFolderPath(out);
  {
    bwtest::MessageRecorder answers(IDYES, IDOK);
    Browses browses({out});
    RunCommand(IDC_SAVE_TO_DISK);
  }
  EXPECT_EQ(PathExists(out), kPathMissing);

  // Our programs decode JPEG themselves and run without an edition file, so
  // a program folder without "ijl15.dll" and "q7data" still gives a copy.
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(programs, L"Pagewright.bin"), "the program"));
  ASSERT_TRUE(DeleteFileW(JoinPath(programs, L"ijl15.dll").c_str()));
  ASSERT_TRUE(DeleteFileW(JoinPath(programs, L"q7data").c_str()));
  // The failed copy above removed this folder, so it is made again. PrepareBookCopy is then called
  // directly, without the question or the dialogs.
  CreateFolderPath(out);
  CCopyTarget target(out, false);
  EXPECT_TRUE(view().PrepareBookCopy(target, view().hwnd()));
  EXPECT_EQ(bwtest::ReadBytes(out + L"\\Pagewright.exe"), "the program");
  EXPECT_EQ(PathExists(out + L"\\ijl15.dll"), kPathMissing);
  EXPECT_EQ(PathExists(out + L"\\q7data"), kPathMissing);
}

TEST_F(DiscOutputTest, DiscOutputRunsDiscscribeOnACompleteTemporaryCopyAndRemovesIt) {
  ASSERT_TRUE(bwtest::WriteBytes(JoinPath(programs, L"d3dx9_32.dll"), "d3d"));
  const std::wstring log = dir / L"discscribe.log";
  // The settings travel through the environment, which the started process inherits: where to
  // write its log and which exit code to return. They are cleared later so that other tests in
  // this process do not see them.
  SetEnvironmentVariableW(L"BW_FAKE_DISCSCRIBE_LOG", log.c_str());
  SetEnvironmentVariableW(L"BW_FAKE_DISCSCRIBE_EXIT", L"0xC0AA0202");
  bwtest::MessageRecorder answers(IDYES, IDOK);
  RunCommand(IDC_WRITE_TO_DISC);
  SetEnvironmentVariableW(L"BW_FAKE_DISCSCRIBE_EXIT", nullptr);

  std::wstring text = Utf16File(log);
  ASSERT_FALSE(text.empty());
  // The log holds the command line on its first line, the folder on its second, and further on a
  // line starting with "complete". The expected command line is built from the logged folder,
  // since the temporary name is not known in advance.
  const std::wstring commandLine = text.substr(0, text.find(L'\n'));
  text = text.substr(commandLine.size() + 1);
  const std::wstring folder = text.substr(0, text.find(L'\n'));
  EXPECT_EQ(commandLine, DiscscribeCommandLine(programs, folder));
  EXPECT_NE(text.find(L"\ncomplete"), std::wstring::npos);
  EXPECT_EQ(folder.substr(folder.size() - 4), L".tmp");
  // The log shows that the folder was complete while the tool ran; by the time the command returns
  // it must be gone, even though the tool reported an error.
  EXPECT_EQ(PathExists(folder), kPathMissing);

  // The question, the size of the copy in MB, and the result for the exit code set above.
  ASSERT_EQ(answers.texts().size(), 3u);
  EXPECT_NE(answers.texts()[1].find(L" MB"), std::wstring::npos);
  EXPECT_EQ(answers.texts()[2], Ja() ? L"CD(DVD)書き込み時にエラーが発生しました。\nディスクが入っていません。(C0AA0202)"
                                   : L"Error in burning CD(DVD).\nThere is no media in the device.(C0AA0202)");

  // Cancel at the size question: nothing is written, the folder goes.
  DeleteFileW(log.c_str());
  bwtest::MessageRecorder cancel(IDYES, IDCANCEL);
  RunCommand(IDC_WRITE_TO_DISC);
  EXPECT_EQ(PathExists(log), kPathMissing);
  EXPECT_EQ(cancel.texts().size(), 2u);
  SetEnvironmentVariableW(L"BW_FAKE_DISCSCRIBE_LOG", nullptr);
}

// Zero and the small negative codes have texts of their own. Other values are shown in hexadecimal
// after the error text, without leading zeros, so 0x2a ends in "(2A)". Codes without a known
// meaning share one text, and 0xC0AA0401 has an English description in both languages.
TEST(DiscWriterResult, EachExitCodeHasItsMessage) {
  struct Case {
    int code;
    const wchar_t *ja, *en;
    UINT icon;
  };
  const Case cases[] = {
      {0, L"処理が完了しました。", L"The process has been completed.", MB_ICONINFORMATION},
      {-1, L"", L"", MB_ICONINFORMATION},
      {-2, L"CD(DVD)ドライブに入っているディスクは空ではありません。", L"Disc is not empty.", MB_ICONINFORMATION},
      {-3, L"書き込み可能なドライブがありません。", L"There is no recordable device.", MB_ICONINFORMATION},
      {int(0xC0AA0202u), L"CD(DVD)書き込み時にエラーが発生しました。\nディスクが入っていません。(C0AA0202)",
       L"Error in burning CD(DVD).\nThere is no media in the device.(C0AA0202)", MB_ICONERROR},
      {int(0x8004020Du), L"CD(DVD)書き込み時にエラーが発生しました。\n操作がキャンセルされました。(8004020D)",
       L"Error in burning CD(DVD).\nThe user canceled the operation.(8004020D)", MB_ICONERROR},
      {int(0xC0AA0401u),
       L"CD(DVD)書き込み時にエラーが発生しました。\nThere is no write operation currently in progress.(C0AA0401)",
       L"Error in burning CD(DVD).\nThere is no write operation currently in progress.(C0AA0401)", MB_ICONERROR},
      {int(0xDEADBEEFu), L"CD(DVD)書き込み時にエラーが発生しました。\n原因不明のエラーが発生しました。(DEADBEEF)",
       L"Error in burning CD(DVD).\nAn unknown error occured.(DEADBEEF)", MB_ICONERROR},
      {0x2a, L"CD(DVD)書き込み時にエラーが発生しました。\n原因不明のエラーが発生しました。(2A)",
       L"Error in burning CD(DVD).\nAn unknown error occured.(2A)", MB_ICONERROR},
  };
  for (const Case& c : cases) {
    UINT icon = 0;
    EXPECT_EQ(DiscWriterResultText(c.code, &icon), Ja() ? c.ja : c.en) << c.code;
    // Code -1 has an empty text and is not shown at all, so its icon does not matter.
    if (c.code != -1) {
      EXPECT_EQ(icon, c.icon) << c.code;
    }
  }
  bwtest::MessageRecorder recorder;
  // Must record nothing. The count of one after the next call therefore belongs to -3 alone.
  ReportDiscWriterResult(-1);
  EXPECT_TRUE(recorder.messages().empty());
  ReportDiscWriterResult(-3);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].type, UINT(MB_OK | MB_ICONINFORMATION));
}

TEST(DiscWriterResult, SizesBeyondFourGigabytesAndTheQuestionByEdition) {
  EXPECT_EQ(DiscMegabytes(0), 0.0);
  EXPECT_EQ(DiscMegabytes(1536 * 1024), 1.5);
  EXPECT_EQ(DiscMegabytes(5ull << 30), 5120.0);
  // The expected value is exact: the odd 1023 bytes, less than a kilobyte, do not appear in the
  // result. As a fraction of a megabyte they would be about 0.001 and would make the comparison
  // fail.
  EXPECT_EQ(DiscMegabytes((3ull << 40) + 1023), 3.0 * 1024 * 1024);  // past 2 TB too
  // 9 << 29 bytes are 4608 MB and 1 << 19 bytes are half a megabyte, which gives 4608.5.
  EXPECT_EQ(FormatText(L"%.1f MB", DiscMegabytes((9ull << 29) + (1ull << 19))), L"4608.5 MB");

  struct Case {
    bool japanese;
    int edition;
    uint8_t variant;
    UINT id;
  };
  // Outside Japanese the edition and variant make no difference. In Japanese both can count:
  // edition 9 gets the plain question with variant 1 and the ledger one with variant 2, while
  // edition 4 keeps the plain one with variant 2.
  const Case cases[] = {
      {false, 3, 0, IDS_ASK_DISC_EN},        {true, 3, 0, IDS_ASK_DISC_STEWARD_JA}, {true, 7, 2, IDS_ASK_DISC_OZK_JA},
      {true, 2, 2, IDS_ASK_DISC_LEDGER_JA},  {true, 9, 1, IDS_ASK_DISC_JA},         {true, 4, 2, IDS_ASK_DISC_JA},
      {true, 9, 2, IDS_ASK_DISC_LEDGER_JA},  {false, 2, 2, IDS_ASK_DISC_EN},
  };
  for (const Case& c : cases) EXPECT_EQ(DiscQuestionId(c.japanese, c.edition, c.variant), c.id) << c.edition;
  EXPECT_EQ(LoadResourceString(IDS_ASK_DISC_LEDGER_JA), L"工事写真台帳CD(DVD)を作成します。\nよろしいですか?");
}

}  // namespace
