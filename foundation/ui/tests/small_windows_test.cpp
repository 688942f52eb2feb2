// The logo, drag-picture and help windows with real windows, real input and
// real drops under Xvfb.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "foundation/ui/help_wnd.h"
#include "foundation/ui/logo_wnd.h"
#include "foundation/ui/mov_wnd.h"
#include "foundation/ui/tests/ui_test_ids.h"
#include "framework/clipboard.h"
#include "framework/window.h"

namespace {

// Stands in for the window that receives dropped files, and keeps each list in the order of
// arrival.
class Frame : public CWindow {
 public:
  std::vector<FileList> received;

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestSmallWindowsFrame";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    if (m.id != WM_ADD_FILES) return false;
    // The message carries a heap list that now belongs to the receiver; the pointer frees it once
    // the copy is stored.
    std::unique_ptr<FileList> list(reinterpret_cast<FileList*>(m.lParam));
    received.push_back(*list);
    return true;
  }
};

RECT WindowRect(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return r;
}

POINT Centre(HWND hwnd) {
  RECT r = WindowRect(hwnd);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Reads the screen and not the window's own surface, so a window covering the point would show up
// in the result. The point is in screen coordinates.
COLORREF ScreenPixel(POINT p) {
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

std::unique_ptr<CImg> SolidImage(int cx, int cy, COLORREF colour) {
  auto img = std::make_unique<CImg>();
  // A failure is only recorded, and the image is returned all the same, so callers need no null
  // check.
  EXPECT_TRUE(img->Create(cx, cy, 24) && FillImage(img.get(), cx, cy, colour));
  return img;
}

// A drag with real input; the logo's loop runs while this thread pumps.
void Drag(POINT from, POINT to, const std::function<bool()>& arrived) {
  // The input comes from a second thread because this one has to pump messages while the logo
  // handles the drag. The wait ends after five seconds at the latest. The thread must be joined
  // before it goes out of scope, or the program would be terminated; the last pump then handles
  // what is still queued.
  std::thread input = bwtest::DragOnThread(from, to);
  bwtest::PumpUntil(arrived, 5000);
  input.join();
  bwtest::PumpMessagesFor(50);
}

struct SmallWindowsTest : ::testing::Test {
  Frame frame;
  void SetUp() override {
    ASSERT_TRUE(frame.Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {200, 200, 700, 560}));
    SetForegroundWindow(frame.hwnd());
    bwtest::PumpMessagesFor(50);
  }
};

// --- the logo window ----------------------------------------------------

TEST_F(SmallWindowsTest, DraggingTheLogoMovesItsOwnerByTheMouseDeltaUntilRelease) {
  CLogoWnd logo;
  // The logo takes the image over, so the test keeps no pointer to it.
  logo.SetImage(SolidImage(80, 50, RGB(0, 90, 200)));
  ASSERT_TRUE(logo.Create(frame.hwnd(), L"logo", WS_POPUP | WS_VISIBLE, 0, {260, 260, 340, 310}));
  bwtest::PumpMessagesFor(50);
  EXPECT_TRUE(GetWindowLongW(logo.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(ScreenPixel(Centre(logo.hwnd())), RGB(0, 90, 200));

  RECT before = WindowRect(frame.hwnd());
  // Released well outside the logo, which stays where it is.
  POINT from = Centre(logo.hwnd()), to = {from.x + 120, from.y + 75};
  // The logo is 80 by 50, so 120 and 75 from its centre lie far beyond its edges: the owner can
  // only arrive if the logo goes on getting mouse moves from outside itself.
  Drag(from, to, [&] { return WindowRect(frame.hwnd()).left == before.left + 120; });
  RECT after = WindowRect(frame.hwnd());
  EXPECT_EQ(after.left - before.left, 120);
  EXPECT_EQ(after.top - before.top, 75);
  // Same width and height: the owner was moved, not resized.
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  // The drag has to leave no trace: neither the mouse capture nor the focus may stay with the
  // logo.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), frame.hwnd());

  // Released: moving on no longer drags.
  bwtest::MouseMoveTo({to.x + 40, to.y + 40});
  // Gives a drag that was still running the time to move the frame before its place is compared.
  bwtest::PumpMessagesFor(100);
  RECT later = WindowRect(frame.hwnd());
  EXPECT_EQ(later.left, after.left);
  EXPECT_EQ(later.top, after.top);
}

TEST_F(SmallWindowsTest, ALogoInsideAWindowMovesThatWindow) {
  Frame parent;  // a child window of the frame, dragged by its child logo
  // A child's rectangle is relative to the frame's client area, while WindowRect gives screen
  // coordinates. The test compares differences only, so the two do not get mixed.
  ASSERT_TRUE(parent.Create(frame.hwnd(), L"", WS_CHILD | WS_VISIBLE, 0, {20, 20, 220, 170}));
  CLogoWnd logo;
  ASSERT_TRUE(logo.Create(parent.hwnd(), L"", WS_CHILD | WS_VISIBLE, 0, {10, 10, 90, 60}));
  bwtest::PumpMessagesFor(50);
  RECT before = WindowRect(parent.hwnd());
  POINT from = Centre(logo.hwnd());
  Drag(from, {from.x + 30, from.y + 40}, [&] { return WindowRect(parent.hwnd()).top == before.top + 40; });
  RECT after = WindowRect(parent.hwnd());
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 40);
}

TEST_F(SmallWindowsTest, LogoTextInvalidatesOnlyWhenItChanges) {
  CLogoWnd logo;
  ASSERT_TRUE(logo.Create(frame.hwnd(), L"", WS_POPUP | WS_VISIBLE, 0, {260, 260, 340, 310}));
  // Lets the first painting finish; otherwise the update region below could come from the creation
  // and not from the text.
  bwtest::PumpMessagesFor(50);
  logo.SetText(L"Version 1.0.0.0");
  // Checked without pumping in between, since a paint would empty the update region.
  EXPECT_TRUE(GetUpdateRect(logo.hwnd(), nullptr, FALSE));
  // Empties the region by hand, so that whatever the second, equal text invalidated would show.
  ValidateRect(logo.hwnd(), nullptr);
  logo.SetText(L"Version 1.0.0.0");
  EXPECT_FALSE(GetUpdateRect(logo.hwnd(), nullptr, FALSE));
  EXPECT_EQ(logo.text(), L"Version 1.0.0.0");
}

// --- the drag picture -----------------------------------------------------

TEST_F(SmallWindowsTest, DragPictureShowsItsImageStretched) {
  // Stays with the test, as the picture window gets a bare pointer. Declared first, it is
  // destroyed after the window.
  auto img = SolidImage(10, 10, RGB(220, 40, 40));
  CMovWnd picture(img.get());
  ASSERT_TRUE(picture.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, {300, 300, 420, 380}));
  bwtest::PumpMessagesFor(50);
  EXPECT_TRUE(GetWindowLongW(picture.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // Both points lie five pixels inside opposite corners of the 120 by 80 window. Unstretched, the
  // 10 by 10 image would end before 310, 310 and miss the second point.
  EXPECT_EQ(ScreenPixel({305, 305}), RGB(220, 40, 40));
  EXPECT_EQ(ScreenPixel({415, 375}), RGB(220, 40, 40));
}

// --- the help window ------------------------------------------------------

struct HelpWindowTest : SmallWindowsTest {
  // Destroyed before the frame, which belongs to the base class, so its owner and receiver
  // outlives it.
  CHelpWnd help;
  bwtest::TempDir dir;

  // A failed ASSERT in here leaves only this helper, not the test that called it.
  void CreateDropArea() {
    help.EnableDrop(IsJapaneseSystem() ? IDS_TEST_DROP_HINT_JA : IDS_TEST_DROP_HINT_EN, frame.hwnd());
    ASSERT_TRUE(help.Create(frame.hwnd(), L"", WS_POPUP, 0, {375, 340, 525, 420}));
    // Shown as a tip, without activation: Wine with unmanaged windows draws
    // an owned popup under its owner once the owner is activated again.
    ShowWindow(help.hwnd(), SW_SHOWNA);
    bwtest::PumpMessagesFor(50);
  }
  // Makes the missing parent folders as well and returns the full path, in the form in which the
  // posted lists name the files.
  std::wstring File(const std::wstring& relative) {
    std::wstring path = dir / relative;
    CreateFolderPath(path.substr(0, path.find_last_of(L'\\')));
    EXPECT_TRUE(bwtest::WriteBytes(path, "x"));
    return path;
  }
  // A drop as the shell makes it: a CF_HDROP block in WM_DROPFILES.
  void Drop(const std::vector<std::wstring>& paths) {
    HGLOBAL block = BuildFileDropBlock(paths, {10, 10});
    ASSERT_NE(block, nullptr);
    // Sent, so the window has dealt with the drop when the call returns. The list it posts to the
    // receiver is still queued then, and the pump below delivers it.
    SendMessageW(help.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
    bwtest::PumpMessagesFor(50);
  }
};

// Lists are compared sorted, so the tests do not depend on the order in which a folder's files are
// found.
std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(HelpWindowTest, ADropPostsOnlyPicturesAndMediaFiles) {
  CreateDropArea();
  EXPECT_TRUE(GetWindowLongW(help.hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // The upper-case ending checks that case does not matter, and the nested folders that the search
  // goes down more than one level.
  std::wstring photo = File(L"photos\\a.jpg"), png = File(L"photos\\trip\\b.PNG"),
               movie = File(L"photos\\trip\\day 2\\c.wmv"), note = File(L"photos\\notes.txt");
  File(L"photos\\trip\\readme.txt");
  std::wstring single = File(L"single.jpeg"), text = File(L"single.txt");

  // A folder stands for the pictures and media files below it, and other files are left out.
  // missing.jpg has a picture's ending but was never created, so the ending alone is not enough.
  struct Case {
    std::vector<std::wstring> dropped;
    std::vector<std::wstring> posted;  // empty: nothing posted
  } cases[] = {
      {{dir / L"photos"}, {photo, png, movie}},
      {{note, text}, {}},
      {{single, text, dir / L"missing.jpg"}, {single}},
      {{dir / L"photos\\trip", single}, {png, movie, single}},
  };
  for (const Case& c : cases) {
    // The frame lives through all the cases, so lists from the case before have to go first.
    frame.received.clear();
    Drop(c.dropped);
    if (c.posted.empty()) {
      EXPECT_TRUE(frame.received.empty()) << c.dropped[0];
    } else {
      // One drop gives one message, however many files it brings.
      ASSERT_EQ(frame.received.size(), 1u) << c.dropped[0];
      EXPECT_EQ(Sorted(frame.received[0]), Sorted(c.posted)) << c.dropped[0];
    }
  }
}

TEST_F(HelpWindowTest, AListForAReceiverThatIsGoneIsNotPosted) {
  Frame receiver;
  ASSERT_TRUE(receiver.Create(nullptr, L"", WS_POPUP, 0, {0, 0, 10, 10}));
  help.EnableDrop(IDS_TEST_DROP_HINT_EN, receiver.hwnd());
  ASSERT_TRUE(help.Create(frame.hwnd(), L"", WS_POPUP | WS_VISIBLE, 0, {375, 340, 525, 420}));
  // The help window still holds the handle it was given, which no longer names a window.
  receiver.Destroy();
  Drop({File(L"a.jpg")});  // must neither crash nor reach anybody
  EXPECT_TRUE(frame.received.empty());
  EXPECT_FALSE(PostFileList(receiver.hwnd(), std::make_unique<FileList>(FileList{L"x.jpg"})));
  EXPECT_FALSE(PostFileList(nullptr, std::make_unique<FileList>(FileList{L"x.jpg"})));
}

// A window's region is measured from the window's own top left corner, not from the screen's.
bool InRegion(HRGN region, int x, int y) { return PtInRegion(region, x, y) != FALSE; }

TEST_F(HelpWindowTest, KeepsRoundedCornersAfterAResizeUnlessItShowsAPicture) {
  CreateDropArea();
  // Grows the window from 150 by 80 to 220 by 130; a region still cut for the old size would leave
  // out the new right and bottom edges.
  SetWindowPos(help.hwnd(), nullptr, 0, 0, 220, 130, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must already exist, hence the empty one above.
  // COMPLEXREGION means a shape that is more than one rectangle.
  ASSERT_EQ(GetWindowRgn(help.hwnd(), region), COMPLEXREGION);
  // The last pixel is 219, 129. The four corners must be cut off while the middle of each side
  // stays in, which tells rounded corners from a region that is just too small.
  for (POINT corner : {POINT{0, 0}, POINT{219, 0}, POINT{0, 129}, POINT{219, 129}})
    EXPECT_FALSE(InRegion(region, corner.x, corner.y)) << corner.x << "," << corner.y;
  for (POINT edge : {POINT{110, 0}, POINT{0, 65}, POINT{219, 65}, POINT{110, 129}})
    EXPECT_TRUE(InRegion(region, edge.x, edge.y)) << edge.x << "," << edge.y;

  auto img = SolidImage(40, 30, RGB(30, 160, 60));
  help.ShowImage(img.get());
  SetWindowPos(help.hwnd(), nullptr, 0, 0, 160, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // ERROR is the answer for a window without a region. It comes after another resize, so the
  // resize must not bring the rounding back while a picture shows.
  EXPECT_EQ(GetWindowRgn(help.hwnd(), region), ERROR);  // rectangular
  EXPECT_TRUE(help.helpText().empty());
  bwtest::PumpMessagesFor(50);
  EXPECT_EQ(ScreenPixel(Centre(help.hwnd())), RGB(30, 160, 60));
  // This is the test's own copy, not the window's region, so the test has to delete it.
  DeleteObject(region);
}

TEST_F(HelpWindowTest, GivesTheFocusBack) {
  CreateDropArea();
  SetFocus(frame.hwnd());
  // SetFocus delivers its focus messages before it returns, so the result can be checked without
  // pumping.
  SetFocus(help.hwnd());
  EXPECT_EQ(GetFocus(), frame.hwnd());
}

TEST_F(HelpWindowTest, ShowsItsTextCentredInDarkGrey) {
  CreateDropArea();
  std::wstring expected = IsJapaneseSystem() ? L"ドラッグ＆ドロップか\n下の「追加」ボタンで\n写真を追加して\nください。"
                                             : L"Push \"Add\" button below.";
  EXPECT_EQ(help.helpText(), expected);
  UpdateWindow(help.hwnd());
  bwtest::PumpMessagesFor(100);
  EXPECT_TRUE(bwtest::SaveWindowScreenshot(help.hwnd(), IsJapaneseSystem() ? L"help_ja" : L"help_en"));
  // Text pixels only in the middle band; white margins all round.
  RECT r = WindowRect(help.hwnd());
  int dark = 0, darkAtTheEdge = 0;
  HDC screen = GetDC(nullptr);
  // Leaves out the outermost pixel on each side, so that a border is not counted as text.
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x) {
      COLORREF c = GetPixel(screen, x, y);
      // The red part alone decides: in a grey all three parts are equal, and above 0xC0 a pixel
      // counts as background or as the faint rim of a letter.
      if (GetRValue(c) > 0xC0) continue;
      ++dark;
      if (x < r.left + 8 || x >= r.right - 8 || y < r.top + 8 || y >= r.bottom - 8) ++darkAtTheEdge;
    }
  ReleaseDC(nullptr, screen);
  // Without this check a window that drew no text would pass, since it has no dark pixels at the
  // edge either.
  EXPECT_GT(dark, 40);
  EXPECT_EQ(darkAtTheEdge, 0);
}

}  // namespace
