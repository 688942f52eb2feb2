// Tooltips, popup menus from resources, the clipboard and dropped files.
#include <gtest/gtest.h>

#include <thread>

#include "framework/testing/gui_support.h"
#include "framework/clipboard.h"
#include "framework/controls.h"
#include "framework/tests/test_ids.h"
#include "framework/window.h"

namespace {

class PlainWindow : public CWindow {
 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestPlainWindow";
    return spec;
  }
};

// Holds one tool of each kind, a child window and a rectangle inside the parent, and lets the
// native control do the counting.
TEST(Helpers, ToolTipHoldsItsTools) {
  PlainWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"w", WS_OVERLAPPEDWINDOW, 0, {0, 0, 200, 100}));
  HWND button = CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD, 0, 0, 20, 20, w.hwnd(), nullptr, nullptr, nullptr);
  CToolTip tip;
  ASSERT_TRUE(tip.Create(w.hwnd()));
  EXPECT_TRUE(tip.AddTool(button, L"a button"));
  EXPECT_TRUE(tip.AddTool(5, {0, 0, 10, 10}, L""));
  EXPECT_EQ(SendMessageW(tip.hwnd(), TTM_GETTOOLCOUNT, 0, 0), 2);
}

TEST(Helpers, PopupMenuFromResourceReturnsTheChosenCommand) {
  PlainWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {0, 0, 200, 100}));
  // The keys come from a second thread because the menu call blocks this one until an item is
  // chosen. The 300 ms give the menu time to open first.
  std::thread keys([] {
    Sleep(300);
    bwtest::PressKey(VK_DOWN);
    Sleep(50);
    // The first Down selects the first item, this one the second, which Enter then chooses.
    bwtest::PressKey(VK_DOWN);
    Sleep(50);
    bwtest::PressKey(VK_RETURN);
  });
  bool prepared = false;
  UINT command = TrackPopupMenuFromResource(w.hwnd(), IDM_TEST_POPUP, 0, {50, 50}, [&](HMENU menu) {
    prepared = GetMenuItemCount(menu) == 2;
  });
  // Joined before the checks, since destroying a thread object that is still joinable ends the
  // process.
  keys.join();
  EXPECT_TRUE(prepared);
  EXPECT_EQ(command, UINT(ID_TEST_SECOND));
}

TEST(Helpers, ClipboardKeepsPrivateBytes) {
  UINT format = RegisterClipboardFormatW(L"BwTestFormat");
  // The zero in third place would cut the data short if it were handled as text, so the length 4
  // is passed explicitly.
  const char bytes[] = "\x01\x02\x00\x03";
  {
    // The inner scope ends this object before the one below opens the clipboard again.
    CClipboard clipboard(nullptr);
    ASSERT_TRUE(clipboard.IsOpen());
    ASSERT_TRUE(clipboard.Empty());
    ASSERT_TRUE(clipboard.Put(format, bytes, 4));
  }
  EXPECT_TRUE(CClipboard::Has(format));
  CClipboard clipboard(nullptr);
  std::vector<unsigned char> out;
  ASSERT_TRUE(clipboard.Get(format, out));
  // At least 4, not exactly 4, because a global memory block can be larger than the size asked
  // for.
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(0, memcmp(out.data(), bytes, 4));
}

TEST(Helpers, DroppedFilesLeaveOutPathsOverTheLimit) {
  // 3 + 600 = 603 characters, over the limit of 512 passed below. It stands in the middle, so the
  // path after it must still come through in order.
  std::wstring longPath = L"C:\\" + std::wstring(600, L'a');
  HGLOBAL block = BuildFileDropBlock({L"C:\\one.jpg", longPath, L"C:\\two.jpg"}, {0, 0});
  auto paths = TakeDroppedFiles(static_cast<HDROP>(block), 512);
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\one.jpg", L"C:\\two.jpg"}));
}

}  // namespace
