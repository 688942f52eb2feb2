// The photo list in a window standing in for the main view: row heights by
// size level, the rows of a blank and a missing photo, and dragging a photo
// onto a window standing in for the book window.
#include "editor/viewers/img_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "bookmodel/book.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"

namespace {

constexpr int kBookTarget = 7;

std::wstring Lang() { return IsJapaneseSystem() ? L"_ja" : L"_en"; }

// The main view's part in the drag: the book window is a target, the rest of
// the view is none.
class ViewStandIn : public CWindow {
 public:
  bool Open() {
    const RECT r = {100, 100, 1000, 700};
    if (!Create(nullptr, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, r)) return false;
    book = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 500, 50, 350, 500, hwnd(),
                           nullptr, nullptr, nullptr);
    SetForegroundWindow(hwnd());
    return book != nullptr;
  }
  HWND book = nullptr;
  std::vector<LPARAM> drops;
  int questions = 0;
  int selectionChanges = 0;

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestMainViewStandIn";
    spec.background = CreateSolidBrush(RGB(245, 250, 254));
    return spec;
  }
  bool OnMessage(Msg& m) override {
    if (m.id != WM_IMGLIST_DRAG) return false;
    if (m.wParam == kImgListAskTarget) {
      ++questions;
      POINT p;
      RECT r;
      GetCursorPos(&p);
      GetWindowRect(book, &r);
      m.result = PtInRect(&r, p) ? kBookTarget : -1;
    } else if (m.wParam == kImgListDrop) {
      drops.push_back(m.lParam);
    }
    return true;
  }
  bool OnCommand(UINT id, UINT code, HWND) override {
    if (id == kImgListId && code == LBN_SELCHANGE) ++selectionChanges;
    return id == kImgListId;
  }
};

class ImgListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrimeImageCodecs();
    book_.m_strBookDir = dir_.path();
    book_.m_bOwnFolder = 1;
    book_.m_profile.SetPageSize(512, 768);
    book_.m_profile.SetLayoutChoice(1, 0);  // two photos a spread
    book_.m_profile.SetOldLayoutCode(255);
    book_.ApplyLayoutToBook();
    const COLORREF colours[] = {RGB(220, 120, 60), RGB(60, 110, 200), RGB(255, 255, 255), RGB(70, 160, 90)};
    const wchar_t* names[] = {L"IMG_0001 with a long name that will not fit.jpg", L"b.jpg", L"null.jpg", L"gone.jpg"};
    for (int i = 0; i < 4; ++i) {
      CImg photo;
      const std::wstring path = dir_ / names[i];
      ASSERT_TRUE(photo.Create(640, 480, 24) && FillImage(&photo, 640, 480, colours[i]) && photo.SaveAsJpeg(path));
      book_.AddImage(path);
    }
    DeleteFileW((dir_ / L"gone.jpg").c_str());
    book_.SetSearchHit(1, true);  // marked
    ASSERT_TRUE(view_.Open());
    list_.SetBook(&book_);
    ASSERT_TRUE(list_.CreateList(view_.hwnd(), {20, 20, 420, 580}));
    list_.FillFromBook();
    bwtest::PumpMessagesFor(100);
  }

  POINT RowCentre(int row) {
    RECT r;
    SendMessageW(list_.hwnd(), LB_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list_.hwnd(), &p);
    return p;
  }
  COLORREF ScreenPixel(POINT p) {
    CImg shot;
    if (!CaptureScreenRect(&shot, {p.x, p.y, p.x + 1, p.y + 1})) return CLR_INVALID;
    const auto* bgr = static_cast<const uint8_t*>(shot.GetPixelAddress(0, 0));
    return RGB(bgr[2], bgr[1], bgr[0]);
  }
  POINT ListPoint(int x, int y) {
    POINT p = {x, y};
    ClientToScreen(list_.hwnd(), &p);
    return p;
  }

  bwtest::TempDir dir_;
  CBook book_;
  ViewStandIn view_;
  CImgList list_;
};

TEST_F(ImgListTest, RowsGrowTwentyPixelsASizeLevel) {
  EXPECT_EQ(list_.GetCount(), 4);
  const struct {
    int level, readBack, height;
  } cases[] = {{0, 0, 76}, {1, 1, 96}, {2, 2, 116}, {3, 3, 136}, {4, 4, 156}, {5, 5, 176}, {7, 0, 76}, {-1, 0, 76}};
  for (const auto& c : cases) {
    list_.SetSizeLevel(c.level);
    EXPECT_EQ(list_.GetSizeLevel(), c.readBack) << c.level;
    EXPECT_EQ(SendMessageW(list_.hwnd(), LB_GETITEMHEIGHT, 0, 0), c.height) << c.level;
  }
}

TEST_F(ImgListTest, RowsShowColoursPicturesAndTheBlankAndMissingPhotos) {
  list_.SetSizeLevel(1);
  list_.SetCurSel(0);
  bwtest::PumpMessagesFor(200);
  bwtest::SaveWindowScreenshot(view_.hwnd(), L"img_list_rows" + Lang());
  const int h = CImgList::RowHeight(1);
  // Row backgrounds beside the numbers: selected, marked, plain.
  EXPECT_EQ(ScreenPixel(ListPoint(25, 4)), RGB(255, 234, 238));
  EXPECT_EQ(ScreenPixel(ListPoint(25, h + 4)), RGB(255, 255, 128));
  EXPECT_EQ(ScreenPixel(ListPoint(25, 2 * h + 4)), RGB(229, 234, 238));
  // Picture box centre: the photo, or white for the blank and the missing one.
  const int cx = 34 + 3 + (20 + 94) / 2, cy = 3 + (20 + 70) / 2;
  const COLORREF first = ScreenPixel(ListPoint(cx, cy));
  EXPECT_LT(abs(GetRValue(first) - 220) + abs(GetGValue(first) - 120) + abs(GetBValue(first) - 60), 24);
  EXPECT_EQ(ScreenPixel(ListPoint(cx, 3 * h + cy)), RGB(255, 255, 255));
}

TEST_F(ImgListTest, DragOntoTheBookWindowPostsTheDropWithTargetAndIndex) {
  RECT book;
  GetWindowRect(view_.book, &book);
  const POINT to = {(book.left + book.right) / 2, (book.top + book.bottom) / 2};
  // The drag picture is looked at halfway, from the thread that drags: this
  // one runs the list's drag loop meanwhile.
  BYTE alpha = 0;
  RECT picture = {};
  const POINT from = RowCentre(1);
  std::thread drag([&] {
    bwtest::MouseMoveTo(from);
    Sleep(30);
    bwtest::MouseButton(true);
    Sleep(30);
    for (int i = 1; i <= 10; ++i) {
      bwtest::MouseMoveTo({from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10});
      Sleep(30);
      if (i != 5) continue;
      // On a busy machine the list may take the moves late: wait for its
      // picture to show.
      HWND shown = nullptr;
      for (const DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(10)) {
        shown = FindWindowW(L"BwMovWnd", nullptr);
        if (shown && IsWindowVisible(shown) && GetLayeredWindowAttributes(shown, nullptr, &alpha, nullptr) && alpha)
          break;
      }
      if (shown) {
        GetWindowRect(shown, &picture);
        RECT screen;
        GetWindowRect(view_.hwnd(), &screen);
        bwtest::SaveScreenPng(screen, JoinPath(bwtest::ScreenshotDir(), L"img_list_drag" + Lang() + L".png"));
      }
    }
    bwtest::MouseButton(false);
  });
  EXPECT_TRUE(bwtest::PumpUntil([&] { return !view_.drops.empty(); }, 5000));
  drag.join();
  EXPECT_EQ(alpha, 191);  // 75 %
  // The 640 x 480 photo fitted into the 94 x 70 picture box of level 0.
  EXPECT_EQ(picture.bottom - picture.top, 70);
  EXPECT_NEAR(picture.right - picture.left, 93, 1);
  bwtest::PumpMessagesFor(100);
  ASSERT_EQ(view_.drops.size(), 1u);
  EXPECT_EQ(view_.drops[0], LPARAM((kBookTarget << 16) | 1));
  EXPECT_GT(view_.questions, 0);
  EXPECT_EQ(list_.GetCurSel(), 1);
  EXPECT_GE(view_.selectionChanges, 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ImgListTest, ReleasingWhereTheViewHasNoTargetDropsNothing) {
  // Down the list to its last row: the view answers -1 there.
  bwtest::DragAndPump(RowCentre(0), RowCentre(2), 10, 30);
  EXPECT_GT(view_.questions, 0);
  EXPECT_TRUE(view_.drops.empty());
  EXPECT_EQ(list_.GetCurSel(), 0);
}

TEST_F(ImgListTest, ClickWithoutMovingSelectsAndNeverAsksForATarget) {
  // On a thread of its own: the list runs its wait for a drag on this one.
  std::thread click = bwtest::DragOnThread(RowCentre(2), RowCentre(2), 1, 30);
  bwtest::PumpUntil([&] { return view_.selectionChanges > 0; }, 2000);
  click.join();
  bwtest::PumpMessagesFor(100);
  EXPECT_EQ(list_.GetCurSel(), 2);
  EXPECT_EQ(view_.questions, 0);
  EXPECT_TRUE(view_.drops.empty());
  // The list box is not left tracking the mouse: a later move selects nothing.
  bwtest::MouseMoveTo(RowCentre(3));
  bwtest::PumpMessagesFor(150);
  EXPECT_EQ(list_.GetCurSel(), 2);
}

TEST_F(ImgListTest, DragOutOfTheViewEndsTheLoopWithoutADrop) {
  const POINT outside = {1150, 400};  // right of the view
  bwtest::DragAndPump(RowCentre(0), outside, 10, 30);
  EXPECT_TRUE(view_.drops.empty());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(FindWindowW(L"BwMovWnd", nullptr), nullptr);  // the drag picture is gone
}

// With Ctrl or Shift held a press only selects.
TEST_F(ImgListTest, PressWithCtrlOrShiftNeverDrags) {
  for (WORD key : {WORD(VK_CONTROL), WORD(VK_SHIFT)}) {
    std::thread drag([&] {
      INPUT input = {};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      // The key goes down after the pointer arrives: under Wine a pointer
      // move takes the modifier state of the X server, where it is up.
      const POINT from = RowCentre(1), to = RowCentre(3);
      bwtest::MouseMoveTo(from);
      Sleep(30);
      SendInput(1, &input, sizeof input);
      Sleep(30);
      bwtest::MouseButton(true);
      Sleep(30);
      for (int i = 1; i <= 10; ++i) {
        bwtest::MouseMoveTo({from.x, from.y + (to.y - from.y) * i / 10});
        Sleep(30);
      }
      bwtest::MouseButton(false);
      input.ki.dwFlags = KEYEVENTF_KEYUP;
      SendInput(1, &input, sizeof input);
    });
    bwtest::PumpMessagesFor(800);
    drag.join();
    bwtest::PumpMessagesFor(100);
    EXPECT_EQ(view_.questions, 0) << key;
    EXPECT_TRUE(view_.drops.empty()) << key;
  }
}

// Resting at the bottom edge of the list scrolls it a row per 250 ms.
TEST_F(ImgListTest, DragRestingAtTheBottomEdgeScrollsTheList) {
  list_.SetSizeLevel(5);  // 176-pixel rows: the fourth row is out of sight
  bwtest::PumpMessagesFor(100);
  ASSERT_EQ(SendMessageW(list_.hwnd(), LB_GETTOPINDEX, 0, 0), 0);
  RECT client;
  GetClientRect(list_.hwnd(), &client);
  const POINT edge = ListPoint(client.right / 2, client.bottom - client.bottom / 40);
  std::thread drag([&] {
    bwtest::MouseMoveTo(RowCentre(0));
    Sleep(30);
    bwtest::MouseButton(true);
    Sleep(30);
    bwtest::MouseMoveTo({edge.x, edge.y - 30});
    Sleep(30);
    bwtest::MouseMoveTo(edge);
    Sleep(700);
    bwtest::MouseButton(false);
  });
  bwtest::PumpMessagesFor(1200);
  drag.join();
  bwtest::PumpMessagesFor(100);
  EXPECT_GE(SendMessageW(list_.hwnd(), LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_TRUE(view_.drops.empty());
}

}  // namespace
