// The storage's copies with the program's progress window, under Xvfb: the
// window shows while a copy runs, and a click cancels a cancellable copy
// without touching the sources or leaving a new folder.
#include "foundation/ui/progress_window.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/messages.h"
#include "framework/testing/gui_support.h"
#include "manager/storage/shelf_store.h"
#include "manager/tests/storage_fixture.h"

namespace {

using mtest::FolderSnapshot;
using mtest::MakeBook;
using mtest::Numbered;

BOOL CALLBACK FindShownDialog(HWND hwnd, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

HWND ShownProgressWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, LPARAM(&found));
  return found;
}

// Looks for the progress window before every file copy, and clicks it
// before copy `clickAt`.
class WatchingEnv : public mtest::FaultEnv {
 public:
  bool CopyOneFile(const std::wstring& from, const std::wstring& to) override {
    if (HWND progress = ShownProgressWindow()) {
      ++shownAt;
      if (!screenshot.empty() && copies + 1 == screenshotAt) {
        bwtest::PumpMessagesFor(50);
        EXPECT_TRUE(bwtest::SaveWindowScreenshot(progress, screenshot));
        screenshot.clear();
      }
      if (copies + 1 == clickAt) PostMessageW(progress, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    }
    return FaultEnv::CopyOneFile(from, to);
  }
  int shownAt = 0;  // copies made with the window on show
  int clickAt = 0;
  std::wstring screenshot;  // saved before copy `screenshotAt`
  int screenshotAt = 0;
};

// The paths of the entries that differ (the bytes are long).
std::string Differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string out;
  for (const auto* side : {&a, &b})
    for (const std::string& entry : *side)
      if (std::find(a.begin(), a.end(), entry) == a.end() || std::find(b.begin(), b.end(), entry) == b.end())
        out += entry.substr(0, entry.find('=')) + (side == &a ? " before\n" : " after\n");
  return out;
}

class ProgressWindow : public ::testing::Test, public mtest::StorageTest {
 protected:
  ProgressWindow() {
    SetStorageEnvForTesting(&watch);
    UseProgressWindows(nullptr);
    MakeBook(Book(0), "a", 3, 1);
    MakeBook(Book(1), "b", 2, 1);
    ShelfStoreSettings s;
    s.dataRoot = Root();
    s.edition = 3;
    store = std::make_unique<CShelfStore>(s);
    store->LoadShelves(0);
    store->SaveShelves();  // a duplicated shelf writes its profile first
  }
  ~ProgressWindow() override { SetProgressFactory(nullptr); }
  std::wstring Root() { return dir.path() + L"\\root"; }
  std::wstring Book(int i) { return Numbered(Numbered(Root(), 0), i); }

  WatchingEnv watch;
  std::unique_ptr<CShelfStore> store;
};

TEST_F(ProgressWindow, ACopyShowsTheWindowUntilItEnds) {
  watch.screenshot = L"manager_copy_progress";
  watch.screenshotAt = 5;  // the last file of book "a": the bar is nearly full
  ASSERT_EQ(store->DuplicateBook(0), 1);
  EXPECT_EQ(watch.shownAt, watch.copies);
  EXPECT_GT(watch.copies, 2);
  EXPECT_EQ(ShownProgressWindow(), nullptr);
  EXPECT_EQ(CProgressDlg::OpenCount(), 0);
  EXPECT_EQ(mtest::TagOf(Book(2)), "a");
}

TEST_F(ProgressWindow, AClickCancelsACopyAndLeavesNoTrace) {
  const struct {
    const char* name;
    std::function<int(CShelfStore&)> run;
  } operations[] = {
      {"duplicate book", [](CShelfStore& s) { return s.DuplicateBook(0); }},
      {"duplicate shelf", [](CShelfStore& s) { return s.DuplicateShelf(); }},
      {"combine", [](CShelfStore& s) { return s.CombineBooks(0, 1); }},
  };
  for (const auto& op : operations) {
    SCOPED_TRACE(op.name);
    bwtest::MessageRecorder messages;
    const auto before = FolderSnapshot(Root());
    watch.copies = 0;
    watch.shownAt = 0;
    watch.clickAt = 2;
    EXPECT_EQ(op.run(*store), 0);
    watch.clickAt = 0;
    EXPECT_GE(watch.copies, 2);
    EXPECT_GE(watch.shownAt, 2);
    const auto after = FolderSnapshot(Root());
    EXPECT_TRUE(after == before) << Differences(before, after);
    EXPECT_EQ(PathExists(Book(2)), kPathMissing);
    EXPECT_EQ(PathExists(Numbered(Root(), 1)), kPathMissing);
    EXPECT_EQ(store->books().size(), 2u);
    EXPECT_EQ(store->shelves().size(), 1u);
    EXPECT_TRUE(messages.messages().empty());  // a cancel is not an error
    EXPECT_EQ(CProgressDlg::OpenCount(), 0);
  }
}

}  // namespace
