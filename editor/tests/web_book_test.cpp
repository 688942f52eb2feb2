// The web book command of an editor started in this process: the upload to a
// local server standing in for the maker's web service, its questions and
// limits, the page opened from the reply, the management page and the choice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bookmodel/book_file.h"
#include "editor/shell/child_view.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/img.h"
#include "foundation/internet.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/storage_env.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/local_http_server.h"
#include "foundation/testing/test_support.h"
#include "resources/bookmodel_ids.h"
#include "resources/foundation_ids.h"
#include "resources/editor_ids.h"

namespace {

using booktest::TestApp;

// The profile follows the 27 characters of the magic directly. Offsets such as 1404 and 1408 below
// count from the end of the magic, so 1408 is byte 1435 of the file.
constexpr size_t kMagicSize = 27, kProfileSize = 65536;

// At namespace scope because the check is a plain function without captures; SetUp sets it back to
// true for each test.
bool g_online = true;
bool Network() { return g_online; }

std::wstring Text(UINT japaneseId, UINT englishId) { return LoadStringPair(japaneseId, englishId); }

// Clears the whole fixed field before copying, so a shorter text leaves no tail of a longer one.
// The text must be shorter than kUserInfoTextUnits.
void SetRecordText(char16_t* field, const std::u16string& text) {
  std::memset(field, 0, kUserInfoTextUnits * sizeof(char16_t));
  std::memcpy(field, text.data(), text.size() * sizeof(char16_t));
}

// The temporary files of this process's kind (".tmp") now in the temp folder.
std::vector<std::wstring> TempFiles() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::vector<std::wstring> out;
  for (const std::wstring& name : bwtest::FilesIn(temp))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".tmp") == 0) out.push_back(name);
  return out;
}

// The book file without its random id, which differs from copy to copy.
std::string WithoutBookId(std::string bytes) {
  // Zeroes the 200 bytes after the magic, 27 to 226, in a copy; a file shorter than 227 bytes
  // comes back as it is.
  if (bytes.size() >= kMagicSize + 200) std::memset(&bytes[kMagicSize], 0, 200);
  return bytes;
}

// Runs the command with process-wide hooks in place of the renderer, message boxes, address opener
// and network check. The hooks collect what they see in opened, messages and pagesRecord; a test
// steers a run through answer, refuse, noisePages and g_online, and clears the lists itself
// between runs.
class WebBookCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    // Both language pages share one handler, which copies answer when a request arrives. A test
    // can therefore change the reply between two uploads.
    for (const char* page : {"/upload.php", "/upload_e.php"})
      server.Handle(page, [this](const bwtest::LocalHttpServer::Request&) { return answer; });
    SetMakerWebHostForTesting(L"127.0.0.1:" + std::to_wstring(server.port()));
    g_online = true;
    SetNetworkCheckForTesting(Network);
    SetWebAddressOpenerForTesting([this](const std::wstring& url) {
      opened.push_back(url);
      openedAt = GetTickCount();
    });
    // Small plain pages keep the files small and the writing quick; noise
    // pages make a large file.
    SetBookPageRenderer([this](CBook& rendered, const _BOOKPROFILE&, int index, std::vector<RenderedMedia>&) {
      // Sampled while a page is being made, because the record is gone from the settings once the
      // upload ends.
      const std::wstring record = GetProfileStringEx(L"app", kWebPagesFolderKey, rendered.m_bUseRegIni != 0);
      if (!record.empty()) pagesRecord = record;
      auto image = std::make_unique<CImg>();
      // A noise page holds 2400 x 768 x 3 = 5,529,600 bytes of pixels, so four of them make
      // 22,118,400, above 20 MB (20,971,520).
      const int w = noisePages ? 2400 : index >= 0 ? 32 : 16, h = noisePages ? 768 : 24;
      if (!image->Create(w, h, 24) || !FillImage(image.get(), w, h, RGB(30, 90 + index % 100, 160)))
        return std::unique_ptr<CImg>();
      uint32_t seed = 12345u + uint32_t(index);
      for (int y = 0; noisePages && y < h; ++y) {
        auto* row = static_cast<uint8_t*>(image->GetPixelAddress(0, y));
        // Takes the top byte of each step, since the low bits of such a generator repeat after
        // short cycles and would compress.
        for (int x = 0; x < 3 * w; ++x) row[x] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
      }
      return image;
    });
    // Answers at once instead of showing a box that would wait for a user. A Yes/No question gets
    // No only when its full text equals refuse, otherwise Yes; other boxes get OK.
    SetMessageBoxHook([this](HWND, const std::wstring& text, const std::wstring&, UINT type) {
      messages.push_back(text);
      if ((type & MB_TYPEMASK) != MB_YESNO) return IDOK;
      return text == refuse ? IDNO : IDYES;
    });
    folder = booktest::WriteBookFolder(dir / L"00000001", 2, false);
    frame = booktest::StartEditorInProcess(app, folder);
    ASSERT_TRUE(frame);
    bwtest::PumpMessagesFor(200);
    SetRecordText(app->m_userInfo.name, u"Taro Yamada Jr");
    SetRecordText(app->m_userInfo.mail, u"taro.web@example.jp");
    // Taken after the start, so files the editor made by then belong to the baseline and only
    // those left by an upload count.
    tempBefore = TempFiles();
  }
  void TearDown() override {
    if (app) app->End();
    // The end of the main window posted the quit that ends the process; it
    // must not end the next test's dialogs.
    bwtest::PumpMessagesFor(50);
    // Three of the hooks capture the fixture, so they must be taken out before it is destroyed.
    SetMessageBoxHook(nullptr);
    SetBookPageRenderer(nullptr);
    SetWebAddressOpenerForTesting(nullptr);
    SetNetworkCheckForTesting(nullptr);
    SetMakerWebHostForTesting(L"");
  }
  CChildView& view() { return frame->m_wndView; }
  CBookWnd& book() { return *TheBookWnd(); }
  std::wstring Page(const wchar_t* japanese, const wchar_t* other) { return IsJapaneseSystem() ? japanese : other; }
  // Expects the name and mail set in SetUp, with spaces sent as plus signs. The local folder hides
  // the member of that name; its characters are narrowed one by one, so it must be plain ASCII.
  std::string Query() {
    std::wstring folder = app->m_strWebFolder;
    return "?action=upload&product=" + std::string(folder.begin(), folder.end()) +
           "&mail=taro.web@example.jp&name=Taro+Yamada+Jr";
  }
  // The questions every upload asks, in order, before the writing.
  std::vector<std::wstring> UsualQuestions() {
    std::wstring ask = FormatText(Text(IDS_ASK_WEB_UPLOAD_JA, IDS_ASK_WEB_UPLOAD_EN).c_str(), app->m_strBookWord.c_str());
    std::vector<std::wstring> out = {ask};
    if (IsJapaneseSystem()) out.push_back(LoadResourceString(IDS_WEB_SLOW_LINE_JA));
    return out;
  }
  std::string Uploaded() {
    // The body of the latest request. After a refused upload this is still the earlier body, so
    // the log count has to be checked as well.
    std::vector<bwtest::LocalHttpServer::Request> requests = server.Requests();
    return requests.empty() ? std::string() : requests.back().body;
  }
  // The web book of the book as it is now, written by the writer itself.
  std::string ReferenceFile() {
    std::wstring path = dir / L"reference.bin";
    BookFileRequest request;
    request.book = &book();
    request.flags = kBookFileWeb;
    EXPECT_EQ(WriteBookFile(nullptr, path, request), 1);
    return bwtest::ReadBytes(path);
  }

  bwtest::TempDir dir;
  bwtest::LocalHttpServer server;
  bwtest::LocalHttpServer::Response answer;
  std::vector<std::wstring> opened, messages, tempBefore;
  std::wstring refuse;  // the question answered No
  std::wstring pagesRecord;  // the settings' record of the page folder while a page was made
  bool noisePages = false;
  DWORD openedAt = 0;
  std::wstring folder;
  // Declared after dir and server, so the editor is destroyed before the book folder and the
  // server it uses.
  std::unique_ptr<TestApp> app;
  CMainFrame* frame = nullptr;
};

TEST_F(WebBookCommand, UploadsTheWebBookWithTheUserAndOpensThePageOfTheReply) {
  answer.body = "webbook/b0001/index.htmlhtml0";
  // The reply comes after 200 ms, so the minimum of 1000 ms checked below has to come from the
  // command's own wait.
  answer.delayMs = 200;
  const DWORD start = GetTickCount();
  view().UploadWebBook(view().hwnd());

  const std::vector<std::string> log = server.Log();
  ASSERT_EQ(log.size(), 1u);
  std::wstring page = Page(L"upload.php", L"upload_e.php");
  EXPECT_EQ(log[0], "POST /" + std::string(page.begin(), page.end()) + Query());
  const std::string body = Uploaded();
  ASSERT_GT(body.size(), kMagicSize + kProfileSize);
  EXPECT_EQ(body.compare(0, kMagicSize, "Brambleworx Doduv File V2.0"), 0);
  // The whole upload must equal a file written directly from the same book; only the random id is
  // left out.
  EXPECT_EQ(WithoutBookId(body), WithoutBookId(ReferenceFile()));

  // ".htmlhtml0" loses its last five characters; the page opens a second
  // after the upload began at the earliest.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], L"http://127.0.0.1:" + std::to_wstring(server.port()) + L"/webbook/b0001/index.html");
  EXPECT_GE(openedAt - start, 1000u);
  EXPECT_EQ(messages, UsualQuestions());
  EXPECT_EQ(TempFiles(), tempBefore);
  // The page folder was named in the settings while it was there, for the
  // next start should the editor end half-way.
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring pagesFolder;
  GetPathFolder(pagesRecord, pagesFolder);
  EXPECT_EQ(JoinPath(pagesFolder, L""), JoinPath(temp, L"")) << std::string(pagesRecord.begin(), pagesRecord.end());
  // Once the upload has ended, both the folder and its record must be gone, so the next start has
  // nothing left to remove.
  EXPECT_EQ(PathExists(pagesRecord), kPathMissing);
  EXPECT_EQ(GetProfileStringEx(L"app", kWebPagesFolderKey, book().m_bUseRegIni != 0), L"");
}

// Uses 101 spreads, the first count over the limit of 100. Refusing a limit question must stop the
// upload, while accepting it sends a reduced file: 100 spreads, or pages of height 768.
TEST_F(WebBookCommand, MoreThanAHundredSpreadsAndHighPagesAreAskedAndLimited) {
  while (book().GetSpreadCount() < 101) book().m_arrSpreadPages.push_back(std::make_unique<CSpreadPage>());
  answer.body = "webbook/b0002.html";
  const std::wstring limit = Text(IDS_WEB_SPREAD_LIMIT_JA, IDS_WEB_SPREAD_LIMIT_EN);

  refuse = limit;
  view().UploadWebBook(view().hwnd());
  EXPECT_TRUE(server.Log().empty());
  EXPECT_TRUE(opened.empty());

  refuse.clear();
  messages.clear();
  view().UploadWebBook(view().hwnd());
  std::vector<std::wstring> asked = UsualQuestions();
  asked.insert(asked.begin() + 1, limit);
  EXPECT_EQ(messages, asked);
  const std::string body = Uploaded();
  ASSERT_GT(body.size(), kMagicSize + kProfileSize);
  int32_t imageCount = 0;
  // Copied out because the count lies at the odd file offset 27 + 1408 = 1435, where a direct read
  // would be unaligned.
  std::memcpy(&imageCount, body.data() + kMagicSize + 1408, 4);
  EXPECT_EQ(imageCount, 200);  // two pages for each of 100 spreads
  EXPECT_EQ(opened.size(), 1u);

  // Pages higher than 768 are asked too; the file carries them lowered.
  book().m_profile.SetPageSize(512, 1024);
  const std::wstring height = Text(IDS_WEB_HEIGHT_LIMIT_JA, IDS_WEB_HEIGHT_LIMIT_EN);
  refuse = height;
  messages.clear();
  view().UploadWebBook(view().hwnd());
  EXPECT_EQ(server.Log().size(), 1u);
  EXPECT_EQ(messages.back(), height);
  refuse.clear();
  view().UploadWebBook(view().hwnd());
  ASSERT_EQ(server.Log().size(), 2u);
  uint16_t pageHeight = 0;
  std::memcpy(&pageHeight, Uploaded().data() + kMagicSize + 1404, 2);
  EXPECT_EQ(pageHeight, 768);
}

// The limit is 5 x 1024 x 1024 = 5,242,880 bytes, and a file of exactly that size still goes.
TEST_F(WebBookCommand, MusicUpToFiveMegabytesGoesAndOneByteMoreIsRefused) {
  answer.body = "webbook/b0003.html";
  const struct {
    size_t size;
    bool uploaded;
  } cases[] = {{5242880, true}, {5242881, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::wstring music = dir / (L"music" + std::to_wstring(c.size) + L".mp3");
    ASSERT_TRUE(bwtest::WriteBytes(music, std::string(c.size, 'm')));
    book().m_strBgmPath = music;
    messages.clear();
    opened.clear();
    const size_t before = server.Log().size();
    view().UploadWebBook(view().hwnd());
    EXPECT_EQ(server.Log().size(), before + (c.uploaded ? 1 : 0));
    EXPECT_EQ(opened.size(), c.uploaded ? 1u : 0u);
    const std::wstring refused = Text(IDS_WEB_MUSIC_LIMIT_JA, IDS_WEB_MUSIC_LIMIT_EN);
    EXPECT_EQ(!messages.empty() && messages.back() == refused, !c.uploaded);
    if (c.uploaded) {
      EXPECT_NE(Uploaded().find(std::string(4096, 'm')), std::string::npos);
    }
    EXPECT_EQ(TempFiles(), tempBefore);
  }
}

TEST_F(WebBookCommand, ABookFileOverTwentyMegabytesIsNotSent) {
  noisePages = true;
  book().m_profile.bytes[1817] = 1;  // lossless pages: noise keeps its size
  view().UploadWebBook(view().hwnd());
  EXPECT_TRUE(server.Log().empty());
  EXPECT_TRUE(opened.empty());
  ASSERT_FALSE(messages.empty());
  const std::wstring& told = messages.back();
  const std::wstring format = Text(IDS_WEB_FILE_LIMIT_JA, IDS_WEB_FILE_LIMIT_EN);
  EXPECT_EQ(told.substr(0, format.find(L"%.1f")), format.substr(0, format.find(L"%.1f")));
  EXPECT_NE(told.find(L"20 MB"), std::wstring::npos);
  EXPECT_EQ(TempFiles(), tempBefore);
}

// The first reply names a good page, but status 500 decides and gives -7. The others arrive with
// status 200 and give -10 because the text is no plain path.
TEST_F(WebBookCommand, AFailedTransferOrAReplyThatIsNoPageOpensNothing) {
  const struct {
    int status;
    const char* reply;
    int code;
  } cases[] = {
      {500, "webbook/b0004.html", -7},
      {200, "http://elsewhere.example/b.html", -10},
      {200, "", -10},
      {200, "webbook/b.html\r\nSet-Cookie: x", -10},
  };
  const std::wstring failed = Text(IDS_WEB_TRANSFER_FAILED_JA, IDS_WEB_TRANSFER_FAILED_EN);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    answer.status = c.status;
    answer.body = c.reply;
    messages.clear();
    view().UploadWebBook(view().hwnd());
    EXPECT_TRUE(opened.empty());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), FormatText(failed.c_str(), c.code));
    EXPECT_EQ(TempFiles(), tempBefore);
  }
  // Without a network nothing is written or sent.
  g_online = false;
  messages.clear();
  const size_t sent = server.Log().size();
  view().UploadWebBook(view().hwnd());
  // Exactly one message is expected: without a network the command stops before the usual
  // questions.
  EXPECT_EQ(messages, std::vector<std::wstring>{Text(IDS_NO_NETWORK_JA, IDS_NO_NETWORK_EN)});
  EXPECT_EQ(server.Log().size(), sent);
}

// The temporary folder moved elsewhere while it lives.
class TemporaryFolderAt {
 public:
  // Both variables are changed, because GetTempPathW looks at TMP first and then at TEMP. The old
  // values are kept in that order, which the destructor relies on.
  explicit TemporaryFolderAt(const std::wstring& folder) {
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
      wchar_t value[MAX_PATH + 1] = {};
      kept_.push_back(GetEnvironmentVariableW(name, value, MAX_PATH + 1) ? value : L"");
      SetEnvironmentVariableW(name, folder.c_str());
    }
  }
  ~TemporaryFolderAt() {
    SetEnvironmentVariableW(L"TMP", kept_[0].empty() ? nullptr : kept_[0].c_str());
    SetEnvironmentVariableW(L"TEMP", kept_[1].empty() ? nullptr : kept_[1].c_str());
  }

 private:
  std::vector<std::wstring> kept_;
};

TEST_F(WebBookCommand, AWebBookThatCannotBeWrittenIsToldAndLeavesNoTemporaryFile) {
  bwtest::SmallDisk disk(64);
  ASSERT_FALSE(disk.path().empty()) << disk.error();
  {
    // The block ends before the checks, so that TempFiles below lists the usual temp folder again
    // and not the small disk.
    TemporaryFolderAt temp(disk.path());
    view().UploadWebBook(view().hwnd());
  }
  EXPECT_TRUE(server.Log().empty());
  EXPECT_TRUE(opened.empty());
  // The questions, then one message: the file on the full disk and why.
  ASSERT_EQ(messages.size(), UsualQuestions().size() + 1);
  const std::wstring format = Text(IDS_FILE_NOT_WRITTEN_JA, IDS_FILE_NOT_WRITTEN_EN);
  const std::wstring& told = messages.back();
  // The temporary file's name is not known here, so the message is checked from both ends: the
  // format's start with the disk's folder, and the reason as its tail.
  const std::wstring head = format.substr(0, format.find(L"%s")) + disk.path() + L"\\";
  const std::wstring tail = L"\n\n" + Text(IDS_DISK_FULL_JA, IDS_DISK_FULL_EN);
  EXPECT_EQ(told.substr(0, head.size()), head);
  ASSERT_GE(told.size(), tail.size());
  EXPECT_EQ(told.substr(told.size() - tail.size()), tail);
  EXPECT_TRUE(bwtest::FilesIn(disk.path()).empty());
  EXPECT_EQ(TempFiles(), tempBefore);
}

TEST(WebBookPage, OnlyAPlainPathOnTheHostIsAPage) {
  const std::string fits(259 - std::string("http://h.example/").size(), 'x');
  const struct {
    std::string reply;
    const wchar_t* page;  // null: refused
  } cases[] = {
      {"books/7/index.html", L"http://h.example/books/7/index.html"},
      {"b.htmlhtml0", L"http://h.example/b.html"},
      {"b.php?id=7:8", L"http://h.example/b.php?id=7:8"},
      {"", nullptr},
      {"http://other.example/b.html", nullptr},
      {"javascript:alert(1)", nullptr},
      {"books//b.html", nullptr},
      {"/b.html", nullptr},
      {"b\\..\\c.html", nullptr},
      {"b.html\n", nullptr},
      {std::string("b\x01.html"), nullptr},
      {fits + "x", nullptr},
  };
  for (const auto& c : cases) {
    // Starts with a mark, so the check also proves that a refused reply empties out instead of
    // leaving it untouched.
    std::wstring out = L"-";
    EXPECT_EQ(WebBookPageAddress(c.reply.c_str(), L"h.example", out), c.page != nullptr) << c.reply;
    EXPECT_EQ(out, c.page ? c.page : L"") << c.reply;
  }
  std::wstring out;
  ASSERT_TRUE(WebBookPageAddress(fits.c_str(), L"h.example", out));
  EXPECT_EQ(out.size(), 259u);
}

TEST_F(WebBookCommand, TheManagementPageCarriesTheUserAndIsOnlyOpenedWhenConfirmed) {
  SetRecordText(app->m_userInfo.name, u"Hanako Sato");
  const std::wstring expected =
      MakerWebUrl(Page(L"shelfwright.php", L"shelfwright_e.php") + L"?action=list&product=" + app->m_strWebFolder +
                  L"&mail=taro.web@example.jp&name=Hanako+Sato");
  const std::wstring ask = Text(IDS_ASK_WEB_MANAGEMENT_JA, IDS_ASK_WEB_MANAGEMENT_EN);
  view().OpenWebBookManagement();
  EXPECT_EQ(opened, std::vector<std::wstring>{expected});
  EXPECT_EQ(messages, std::vector<std::wstring>{ask});

  // Three calls that must open nothing follow, each stopped by one cause: the answer No, no
  // network, no mail address. The expected list has one message for each, in this order.
  opened.clear();
  messages.clear();
  refuse = ask;
  view().OpenWebBookManagement();
  g_online = false;
  view().OpenWebBookManagement();
  g_online = true;
  SetRecordText(app->m_userInfo.mail, u"");
  view().OpenWebBookManagement();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(messages, (std::vector<std::wstring>{ask, Text(IDS_NO_NETWORK_JA, IDS_NO_NETWORK_EN),
                                                 Text(IDS_NO_WEB_BOOK_YET_JA, IDS_NO_WEB_BOOK_YET_EN)}));
}

// Acts once on the choice dialog when it is up, from a timer of the dialog's loop.
class ChoicePlayer {
 public:
  // A timer procedure gets no pointer of the caller's, so the object is published through current_
  // before the timer starts. Only one player may live at a time.
  explicit ChoicePlayer(int button) : button_(button) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 50, OnTimer);
  }
  ~ChoicePlayer() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  bool createWasSet = false;
  bool acted = false;

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept {
    ChoicePlayer* self = current_;
    HWND dlg = GetActiveWindow();
    // The timer fires every 50 ms and may come before the dialog is up; the active window is taken
    // for the dialog only if it has the manage button.
    if (!self || self->acted || !dlg || !GetDlgItem(dlg, IDC_WEB_BOOK_MANAGE)) return;
    self->acted = true;
    self->createWasSet = IsDlgButtonChecked(dlg, IDC_WEB_BOOK_CREATE) == BST_CHECKED;
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    bwtest::SaveWindowScreenshot(dlg, IsJapaneseSystem() ? L"web_book_choice_ja" : L"web_book_choice_en");
    // The clicks are posted, so this callback returns before the dialog closes. For the management
    // page the choice is clicked first and OK second, and the queue keeps that order.
    if (self->button_ == IDC_WEB_BOOK_MANAGE) PostMessageW(GetDlgItem(dlg, IDC_WEB_BOOK_MANAGE), BM_CLICK, 0, 0);
    PostMessageW(GetDlgItem(dlg, self->button_ == IDCANCEL ? IDCANCEL : IDOK), BM_CLICK, 0, 0);
  }

  static ChoicePlayer* current_;
  int button_;
  UINT_PTR timer_ = 0;
};
ChoicePlayer* ChoicePlayer::current_ = nullptr;

TEST_F(WebBookCommand, TheChoiceLeadsToTheUploadOrTheManagementPage) {
  // Each way stops at its first message: the upload's question is refused,
  // the management page needs a mail address.
  SetRecordText(app->m_userInfo.mail, u"");
  refuse = UsualQuestions()[0];
  const struct {
    int button;
    std::vector<std::wstring> messages;
  } cases[] = {
      {IDC_WEB_BOOK_CREATE, {refuse}},
      {IDC_WEB_BOOK_MANAGE, {Text(IDS_NO_WEB_BOOK_YET_JA, IDS_NO_WEB_BOOK_YET_EN)}},
      {IDCANCEL, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    messages.clear();
    // Must exist before the command is sent, because SendMessageW returns only after the dialog
    // has closed.
    ChoicePlayer player(c.button);
    SendMessageW(view().hwnd(), WM_COMMAND, MAKEWPARAM(ID_VIEW_WEB_BOOK, BN_CLICKED), 0);
    EXPECT_TRUE(player.acted);
    // Checked in each round, so the upload must be preselected again even after the management
    // page was chosen.
    EXPECT_TRUE(player.createWasSet);
    EXPECT_EQ(messages, c.messages);
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(server.Log().empty());
}

}  // namespace
