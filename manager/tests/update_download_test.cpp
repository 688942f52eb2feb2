/*
 * Runs the online update against an HTTP server inside the test process and checks four things:
 * the outcome, the messages, the requests and the files left beside the program. A Service value
 * describes the replies, and Serve turns it into the server's handler. The fixture redirects the
 * service address, the network check and the pause through process-wide hooks, so these have to be
 * set before RunOnlineUpdate and cleared afterwards. MessageRecorder stands in for the user's
 * answers, and a posted WM_CLOSE shows that the manager was asked to close. The last test swaps in
 * its own progress object to watch the download's counting.
 */
#include "manager/storage/update_download.h"

#include <gtest/gtest.h>

#include <algorithm>


#include "foundation/internet.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/user_files.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/local_http_server.h"
#include "foundation/testing/test_support.h"
#include "manager/storage/portable/update_rules.h"
#include "foundation/ui/progress_window.h"
#include "resources/update_ids.h"

namespace {

using bwtest::LocalHttpServer;

bool Online() { return true; }
bool Offline() { return false; }
void NoPause(DWORD) {}
// Has WriteFile's signature so that it can replace it: zero bytes written, the error set, and
// FALSE returned, as on a full disk.
BOOL WINAPI DiskFull(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = 0;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

// What the service answers, by the request's action.
struct Service {
  // One above the "01020304" that the same-version case serves, so a default Service describes a
  // successful update.
  std::string version = "01020305";
  std::string length;  // empty: the package's size
  std::string package = std::string(5000, 'p');
  int packageStatus = 200;
};

struct UpdateCase {
  const char* what;
  Service service;
  UpdateOutcome outcome;
  // Compared in order and by count, so a message too many fails the case as well.
  std::vector<UINT> messages;  // the English ids; the Japanese one is id - 1
  int answer = IDOK;
};

class OnlineUpdate : public ::testing::Test {
 protected:
  OnlineUpdate() {
    // The installed version comes from this program file; the test that deletes it expects a
    // failure before the server is asked anything.
    std::wstring fake = bwtest::BinFile(L"update_test_programs\\shelfwright.bin");
    EXPECT_TRUE(CopyFileW(fake.c_str(), (folder.path() + L"\\shelfwright.bin").c_str(), FALSE));
    SetUpdateServiceUrlForTesting(server.Url("/"));
    SetNetworkCheckForTesting(Online);
    SetUpdatePauseForTesting(NoPause);
    // A message-only window: it has a queue for the posted WM_CLOSE but does not appear on the
    // screen.
    frame = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  // The hooks are cleared here while the server still exists, because members are destroyed only
  // after this body has run.
  ~OnlineUpdate() override {
    SetUpdateServiceUrlForTesting(L"");
    SetNetworkCheckForTesting(nullptr);
    SetUpdatePauseForTesting(nullptr);
    if (frame) DestroyWindow(frame);
  }
  // The handler holds its own copy of `s`, so a temporary such as Serve(Service()) may be passed.
  void Serve(const Service& s) {
    server.Handle("/versioninfo.php", [s](const LocalHttpServer::Request& r) {
      LocalHttpServer::Response reply;
      // The order of the tests matters: "action=getfile" is also the beginning of
      // "action=getfilelen", so the length request has to be recognised before the package
      // request.
      if (r.target.find("action=getversion") != std::string::npos) {
        reply.body = s.version;
      } else if (r.target.find("action=getfilelen") != std::string::npos) {
        reply.body = s.length.empty() ? std::to_string(s.package.size()) : s.length;
      } else if (r.target.find("action=getfile") != std::string::npos) {
        reply.status = s.packageStatus;
        reply.body = s.package;
      } else {
        reply.status = 400;
      }
      return reply;
    });
  }
  // The 3 and the true repeat the arguments the tests give RunOnlineUpdate; if those change, this
  // name has to follow.
  std::wstring Package() const {
    std::u16string name = UpdatePackageName(3, IsJapaneseSystem(), true);
    return folder.path() + L"\\" + std::wstring(name.begin(), name.end());
  }
  // PM_REMOVE takes the message out of the queue, so one case's close request is not counted for
  // the next.
  bool ClosePosted() {
    MSG msg;
    return frame && PeekMessageW(&msg, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE);
  }
  static std::wstring Text(UINT englishId) { return LoadStringPair(englishId - 1, englishId); }

  bwtest::TempDir folder;
  LocalHttpServer server;
  HWND frame = nullptr;
};

std::vector<UpdateCase> Cases() {
  Service same, newer, nineChars, truncated, missing, shortLength;
  same.version = "01020304";
  // Fails before the confirmation, so its row expects the failure message alone.
  nineChars.version = "010203050";
  truncated.length = "8192";  // announces more than arrives
  missing.packageStatus = 404;
  missing.package = "<html>Not Found</html>";
  // The announced length equals the 22 bytes of the error page, so only the 404 status can make
  // this case fail.
  missing.length = std::to_string(missing.package.size());
  shortLength.length = "0";
  return {
      {"same version", same, UpdateOutcome::kUpToDate, {IDS_UPDATE_UP_TO_DATE_EN}},
      {"newer version", newer, UpdateOutcome::kDownloaded, {IDS_UPDATE_CONFIRM_EN, IDS_UPDATE_DOWNLOADED_EN}},
      {"declined", newer, UpdateOutcome::kDeclined, {IDS_UPDATE_CONFIRM_EN}, IDCANCEL},
      {"nine characters", nineChars, UpdateOutcome::kFailed, {IDS_UPDATE_FAILED_EN}},
      {"truncated body", truncated, UpdateOutcome::kFailed, {IDS_UPDATE_CONFIRM_EN, IDS_UPDATE_FAILED_EN}},
      {"404 page", missing, UpdateOutcome::kFailed, {IDS_UPDATE_CONFIRM_EN, IDS_UPDATE_FAILED_EN}},
      {"zero length", shortLength, UpdateOutcome::kFailed, {IDS_UPDATE_CONFIRM_EN, IDS_UPDATE_FAILED_EN}},
  };
}

TEST_F(OnlineUpdate, OutcomesMessagesAndPackageFile) {
  for (const UpdateCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    Serve(c.service);
    bwtest::MessageRecorder recorder(c.answer);
    EXPECT_EQ(c.outcome, RunOnlineUpdate(frame, folder.path(), L"q7steward_e", 3, true));
    // An ASSERT, since the loop below indexes the recorded messages by the expected count.
    ASSERT_EQ(c.messages.size(), recorder.messages().size());
    for (size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(Text(c.messages[i]), recorder.messages()[i].text);
    const bool downloaded = c.outcome == UpdateOutcome::kDownloaded;
    EXPECT_EQ(downloaded, ClosePosted());
    // Only a complete package is ever left beside the program, and nothing else.
    std::vector<std::wstring> expected = {L"shelfwright.bin"};
    if (downloaded) {
      EXPECT_EQ(c.service.package, bwtest::ReadBytes(Package()));
      // The comparison depends on order: the package's bare name, without folder and backslash, is
      // expected ahead of the program.
      expected.insert(expected.begin(), Package().substr(folder.path().size() + 1));
    }
    EXPECT_EQ(expected, bwtest::FilesIn(folder.path()));
    // A package left here would make the next case end as kAlreadyThere instead of reaching its
    // download.
    DeleteFileW(Package().c_str());
  }
}

TEST_F(OnlineUpdate, RequestsNameTheProductAndThePortableMode) {
  Serve(Service());
  bwtest::MessageRecorder recorder(IDOK);
  ASSERT_EQ(UpdateOutcome::kDownloaded, RunOnlineUpdate(frame, folder.path(), L"q7steward_e", 3, true));
  // Whole request lines are compared, so the order of the parameters counts: the version request
  // puts the action before hddmode, the other two after it.
  const std::vector<std::string> expected = {
      "POST /versioninfo.php?product=q7steward_e&action=getversion&hddmode=1",
      "POST /versioninfo.php?product=q7steward_e&hddmode=1&action=getfilelen",
      "POST /versioninfo.php?product=q7steward_e&hddmode=1&action=getfile",
  };
  EXPECT_EQ(expected, server.Log());
}

TEST_F(OnlineUpdate, AFailedWriteLeavesNoPackage) {
  Serve(Service());
  SetWriteFileFunctionForTesting(DiskFull);
  bwtest::MessageRecorder recorder(IDOK);
  EXPECT_EQ(UpdateOutcome::kFailed, RunOnlineUpdate(frame, folder.path(), L"q7steward_e", 3, true));
  // Cleared before the ASSERT below, which could leave the test early and let the failing writes
  // reach later tests.
  SetWriteFileFunctionForTesting(nullptr);
  ASSERT_EQ(2u, recorder.messages().size());
  EXPECT_EQ(Text(IDS_UPDATE_FAILED_EN), recorder.messages()[1].text);
  EXPECT_FALSE(ClosePosted());
  EXPECT_EQ(std::vector<std::wstring>{L"shelfwright.bin"}, bwtest::FilesIn(folder.path()));
}

TEST_F(OnlineUpdate, AWaitingPackageClosesTheManagerWithoutADownload) {
  Serve(Service());
  // These bytes differ from the served package, so finding them unchanged afterwards shows that
  // nothing was written over them.
  ASSERT_TRUE(bwtest::WriteBytes(Package(), "earlier package"));
  bwtest::MessageRecorder recorder(IDOK);
  EXPECT_EQ(UpdateOutcome::kAlreadyThere, RunOnlineUpdate(frame, folder.path(), L"q7steward_e", 3, true));
  ASSERT_EQ(2u, recorder.messages().size());
  EXPECT_EQ(Text(IDS_UPDATE_ALREADY_THERE_EN), recorder.messages()[1].text);
  EXPECT_TRUE(ClosePosted());
  EXPECT_EQ("earlier package", bwtest::ReadBytes(Package()));
  EXPECT_EQ(1u, server.Log().size());  // the version question only
}

TEST_F(OnlineUpdate, NoConnectionOrNoProgramVersionAskNothing) {
  Serve(Service());
  {
    SetNetworkCheckForTesting(Offline);
    bwtest::MessageRecorder recorder(IDOK);
    EXPECT_EQ(UpdateOutcome::kNoNetwork, RunOnlineUpdate(frame, folder.path(), L"q7steward_e", 3, true));
    ASSERT_EQ(1u, recorder.messages().size());
    EXPECT_EQ(Text(IDS_UPDATE_NO_NETWORK_EN), recorder.messages()[0].text);
    // Restored so that the second block can fail only through the missing program file.
    SetNetworkCheckForTesting(Online);
  }
  {
    DeleteFileW((folder.path() + L"\\shelfwright.bin").c_str());
    bwtest::MessageRecorder recorder(IDOK);
    EXPECT_EQ(UpdateOutcome::kFailed, RunOnlineUpdate(frame, folder.path(), L"q7steward_e", 3, true));
    ASSERT_EQ(1u, recorder.messages().size());
    EXPECT_EQ(Text(IDS_UPDATE_FAILED_EN), recorder.messages()[0].text);
  }
  EXPECT_TRUE(server.Log().empty());
}

// The download's progress window, in kilobytes of the announced length;
// a screenshot halfway (run with the other progress-window tests).
class ProgressWindowUpdate : public OnlineUpdate {
 protected:
  // Passes the progress on to a real window and notes the highest position. The number lives in
  // the test, because this object is gone by the time the test checks it.
  class Watched : public StorageProgress {
   public:
    Watched(int total, int* highest) : window_(nullptr, total, false), total_(total), highest_(highest) {}
    bool SetPos(int done) override {
      *highest_ = std::max(*highest_, done);
      // With a total of 1024 the picture is due from position 512 on, and waits further until the
      // window is visible.
      if (!shot_ && done * 2 >= total_ && IsWindowVisible(window_.hwnd())) {
        shot_ = true;
        bwtest::PumpMessagesFor(50);
        EXPECT_TRUE(bwtest::SaveWindowScreenshot(window_.hwnd(), L"update_download_progress"));
      }
      return window_.SetPos(done);
    }
    ~Watched() override { EXPECT_TRUE(shot_); }

   private:
    WindowProgress window_;
    int total_;
    int* highest_;
    bool shot_ = false;
  };
};

TEST_F(ProgressWindowUpdate, DownloadCountsKilobytesOfTheAnnouncedLength) {
  Service s;
  // 1,048,576 bytes are 1024 kilobytes, the total and the final position expected below.
  s.package = std::string(1024 * 1024, 'p');
  Serve(s);
  int total = 0, highest = 0;
  SetProgressFactory([&](int t, bool cancellable) -> std::unique_ptr<StorageProgress> {
    total = t;
    EXPECT_FALSE(cancellable);
    return std::make_unique<Watched>(t, &highest);
  });
  bwtest::MessageRecorder recorder(IDOK);
  EXPECT_EQ(UpdateOutcome::kDownloaded, RunOnlineUpdate(frame, folder.path(), L"q7steward_e", 3, true));
  // The factory refers to this test's local variables, so it is removed before they go out of
  // scope.
  SetProgressFactory(nullptr);
  EXPECT_EQ(1024, total);
  EXPECT_EQ(1024, highest);
}

}  // namespace
