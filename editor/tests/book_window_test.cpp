// The book window in viewer mode under Xvfb, driven by real input.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_frame.h"
#include "editor/viewers/navigation_bar.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"

using booktest::ViewerBook;

namespace {

std::wstring Lang() { return IsJapaneseSystem() ? L"_ja" : L"_en"; }

// Tests a point given in book-window coordinates against the host's window region. GetWindowRgn
// copies into a region that must already exist, hence the empty one made first, which the function
// also has to delete. The copied region is measured from the host's top-left corner while
// MapWindowPoints yields client coordinates, so the two agree only as long as the host has no
// caption or border.
bool InHostRegion(const ViewerBook& v, int x, int y) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(v.host.hwnd(), region);
  POINT p = {x, y};
  MapWindowPoints(v.book->hwnd(), v.host.hwnd(), &p, 1);
  bool inside = PtInRegion(region, p.x, p.y) != FALSE;
  DeleteObject(region);
  return inside;
}

// Sends real mouse input at a book-window point. The move is pumped before the button goes down,
// so the window has handled the new position first; the longer pump afterwards lets the click's
// effects finish before the caller checks them.
void Click(const ViewerBook& v, int x, int y) {
  bwtest::MouseMoveTo(v.ScreenPoint(x, y));
  bwtest::PumpMessagesFor(30);
  bwtest::MouseButton(true);
  bwtest::MouseButton(false);
  bwtest::PumpMessagesFor(150);
}

void Key(WORD key) {
  bwtest::PressKey(key);
  bwtest::PumpMessagesFor(150);
}

// Asks the tooltip control for the text of the book window's tool. The control finds a tool by
// hwnd and uId together, and here both are the book window's handle. The 80 passed along is the
// buffer's length in characters, including the terminator.
std::wstring ToolTipText(const ViewerBook& v) {
  wchar_t buffer[80] = {};
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.hwnd = v.book->hwnd();
  tool.uId = reinterpret_cast<UINT_PTR>(v.book->hwnd());
  tool.lpszText = buffer;
  SendMessageW(v.book->ToolTip(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
  return buffer;
}

// Reads the colour actually on the screen, so it sees the result of painting, and also any window
// lying over the point. Callers pass screen coordinates and must pump messages first so that
// pending painting is done.
COLORREF ScreenPixel(POINT p) {
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

}  // namespace

TEST(BookWindow, ViewerModeGeometryRegionAndBar) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5));
  RECT book;
  GetWindowRect(v.book->hwnd(), &book);
  RECT host;
  GetWindowRect(v.host.hwnd(), &host);
  EXPECT_EQ(book.left, host.left);
  // The window is larger than the 1024 x 768 spread checked below: 1064 - 1024 leaves 40 pixels of
  // width and 788 - 768 leaves 20 of height for what surrounds the pages.
  EXPECT_EQ(book.right - book.left, 1064);
  EXPECT_EQ(book.bottom - book.top, 788);
  EXPECT_DOUBLE_EQ(v.book->m_dZoom, 1.0);
  // The page viewer covers the spread; the region only the cover and stack.
  RECT page;
  GetWindowRect(v.book->PageWnd()->hwnd(), &page);
  EXPECT_EQ(page.right - page.left, 1024);
  EXPECT_EQ(page.bottom - page.top, 768);
  EXPECT_GT(v.host.regionsTaken, 0);
  EXPECT_TRUE(InHostRegion(v, 700, 100)) << "front cover";
  // A closed book shows paper on one side only, so the half of the spread without a cover is cut
  // out of the host window.
  EXPECT_FALSE(InHostRegion(v, 300, 100)) << "left of the front cover";
  EXPECT_TRUE(InHostRegion(v, 1030, 100)) << "right stack";
  EXPECT_FALSE(InHostRegion(v, 1062, 100)) << "beyond the stack";
  // The bar: 400 x 20, centred under the book window, slider at the front cover.
  RECT bar;
  GetWindowRect(v.Bar(), &bar);
  EXPECT_EQ(bar.right - bar.left, 400);
  EXPECT_EQ(bar.bottom - bar.top, 20);
  EXPECT_EQ((bar.left + bar.right) / 2, (book.left + book.right) / 2);
  // The bar hangs directly below the book unless that would push it off the screen. On a screen
  // 768 pixels high it would sit at 748 instead of the book's bottom edge.
  EXPECT_EQ(bar.top, std::min(book.bottom, LONG(GetSystemMetrics(SM_CYSCREEN) - 20)));
  EXPECT_TRUE(GetWindowLongW(v.Bar(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(v.SliderPos(), 0);
  // Five spreads plus the two covers give seven positions, 0 to 6. Position 0 is the front cover,
  // so the buttons that lead back are disabled and the next button is not.
  EXPECT_EQ(SendMessageW(GetDlgItem(v.Bar(), IDC_BAR_SLIDER), TBM_GETRANGEMAX, 0, 0), 6);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(v.Bar(), IDC_BAR_FIRST)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(v.Bar(), IDC_BAR_PREVIOUS)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(v.Bar(), IDC_BAR_NEXT)));
  EXPECT_TRUE(IsWindow(GetDlgItem(v.Bar(), IDC_BAR_HIDE)));
  EXPECT_TRUE(IsWindow(GetDlgItem(v.Bar(), IDC_BAR_CLOSE)));
  // An untitled book.
  wchar_t caption[64] = {};
  GetWindowTextW(v.host.hwnd(), caption, 64);
  EXPECT_STREQ(caption, IsJapaneseSystem() ? L"題名未設定" : L"no title");
  bwtest::SaveWindowScreenshot(v.host.hwnd(), L"book_front_cover" + Lang());
  bwtest::SaveWindowScreenshot(v.Bar(), L"navigation_bar" + Lang());
}

TEST(BookWindow, ClicksKeysButtonsAndSlider) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5));
  // The outer sixths of the spread turn pages (the middle moves the window).
  Click(v, 1000, 300);
  EXPECT_EQ(v.SliderPos(), 1) << "right page of the front cover";
  Click(v, 1000, 300);
  EXPECT_EQ(v.SliderPos(), 2);
  // The point is still inside the 788-pixel-high window, so the click does reach the book; it just
  // lies past the 768 rows of the spread.
  Click(v, 1000, 772);
  EXPECT_EQ(v.SliderPos(), 2) << "below the spread nothing turns";
  Click(v, 20, 300);
  EXPECT_EQ(v.SliderPos(), 1) << "left page";
  bwtest::SaveWindowScreenshot(v.host.hwnd(), L"book_inner_spread" + Lang());
  bwtest::SaveWindowScreenshot(v.Bar(), L"navigation_bar_spread" + Lang());
  Key(VK_END);
  EXPECT_EQ(v.SliderPos(), 6);
  EXPECT_TRUE(v.book->m_bBackCover);
  bwtest::SaveWindowScreenshot(v.host.hwnd(), L"book_back_cover" + Lang());
  Key(VK_PRIOR);
  EXPECT_EQ(v.SliderPos(), 5) << "from the back cover to the last spread";
  Key(VK_HOME);
  EXPECT_EQ(v.SliderPos(), 0);
  Key(VK_NEXT);
  EXPECT_EQ(v.SliderPos(), 1);
  Key(VK_RIGHT);
  EXPECT_EQ(v.SliderPos(), 2);
  // The next button from the front cover.
  Key(VK_HOME);
  // BM_CLICK makes the button act as if pressed and notify its parent, so this exercises the bar's
  // own command handling without depending on where the bar stands on the screen.
  SendMessageW(GetDlgItem(v.Bar(), IDC_BAR_NEXT), BM_CLICK, 0, 0);
  bwtest::PumpMessagesFor(100);
  EXPECT_EQ(v.SliderPos(), 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(v.Bar(), IDC_BAR_PREVIOUS)));
  SendMessageW(GetDlgItem(v.Bar(), IDC_BAR_LAST), BM_CLICK, 0, 0);
  bwtest::PumpMessagesFor(100);
  EXPECT_EQ(v.SliderPos(), 6);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(v.Bar(), IDC_BAR_NEXT)));
  // The slider jumps without a turn.
  HWND slider = GetDlgItem(v.Bar(), IDC_BAR_SLIDER);
  // TBM_SETPOS moves the thumb without telling the parent, so the scroll message a user's drag
  // would cause is sent by hand. Position 3 becomes spread index 2 because position 0 is taken by
  // the front cover. Nothing is pumped before the checks: the jump must be complete when the
  // message returns.
  SendMessageW(slider, TBM_SETPOS, TRUE, 3);
  SendMessageW(v.Bar(), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 3), reinterpret_cast<LPARAM>(slider));
  EXPECT_EQ(v.book->m_nCurSpread, 2);
  EXPECT_FALSE(v.book->m_bFrontCover || v.book->m_bBackCover);
}

// Wheel steps that follow each other too closely count as one turn. The test controls the spacing
// through the time stamps in the input records, not through the moment at which they are sent.
TEST(BookWindow, WheelBurstTurnsOnce) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5));
  bwtest::MouseMoveTo(v.ScreenPoint(1000, 300));
  bwtest::PumpMessagesFor(50);
  INPUT wheel = {};
  wheel.type = INPUT_MOUSE;
  wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
  wheel.mi.mouseData = DWORD(-WHEEL_DELTA);
  // Stamped 5 ms apart, as a fast wheel sends them.
  wheel.mi.time = GetTickCount();
  SendInput(1, &wheel, sizeof wheel);
  wheel.mi.time += 5;
  SendInput(1, &wheel, sizeof wheel);
  // A zero time lets the system stamp the event itself. The later steps use that, with the pump
  // and the Sleep putting them well clear of the one before, so each of them turns a page.
  wheel.mi.time = 0;
  bwtest::PumpMessagesFor(200);
  EXPECT_EQ(v.SliderPos(), 1) << "two steps 5 ms apart turn once";
  Sleep(30);
  SendInput(1, &wheel, sizeof wheel);
  bwtest::PumpMessagesFor(200);
  EXPECT_EQ(v.SliderPos(), 2);
  wheel.mi.mouseData = WHEEL_DELTA;
  Sleep(30);
  SendInput(1, &wheel, sizeof wheel);
  bwtest::PumpMessagesFor(200);
  EXPECT_EQ(v.SliderPos(), 1);
}

// In a right-to-left book the slider is mirrored: the front cover sits at position 6 and reading
// on lowers the number, so Left goes from 6 to 5. The bar's buttons keep following the slider,
// which is why the next button is the disabled one at the start.
TEST(BookWindow, RightToLeftBookStartsAtTheRightEnd) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5, true));
  EXPECT_EQ(v.SliderPos(), 6);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(v.Bar(), IDC_BAR_PREVIOUS)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(v.Bar(), IDC_BAR_NEXT)));
  // The front cover is the left half; the stack lies left of it.
  EXPECT_TRUE(InHostRegion(v, 300, 100));
  EXPECT_FALSE(InHostRegion(v, 700, 100));
  EXPECT_TRUE(InHostRegion(v, 30, 100));
  Key(VK_LEFT);
  EXPECT_EQ(v.book->m_bFrontCover, 0) << "Left turns forward";
  EXPECT_EQ(v.SliderPos(), 5);
  bwtest::SaveWindowScreenshot(v.host.hwnd(), L"book_rtl_spread" + Lang());
}

// The tip depends on where the pointer rests while the spread stays the same: towards the left
// end, towards the right end, or at the window's outer left edge. A null text stands for the front
// cover, whose wording depends on the system language; the page texts are the same in both.
TEST(BookWindow, ToolTipPerSide) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5));
  v.book->GoToSpread(2, FALSE);
  struct Case {
    int x;
    const wchar_t* text;
  } cases[] = {{100, L"3 page"}, {1000, L"8 page"}, {4, nullptr}};
  for (const Case& c : cases) {
    bwtest::MouseMoveTo(v.ScreenPoint(c.x, 300));
    bwtest::PumpMessagesFor(80);
    std::wstring expected = c.text ? c.text : (IsJapaneseSystem() ? L"表紙" : L"front cover");
    EXPECT_EQ(ToolTipText(v), expected) << c.x;
  }
}

TEST(BookWindow, PlaceholderWhenRenderingFails) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5));
  // The renderer is shared by the whole process. It is swapped after the book has opened with the
  // working one, and the colour check is not a fatal assertion, so the line that puts the test
  // renderer back is reached even when the check fails.
  SetSpreadRenderer([](CBook&, int) -> CImg* { return nullptr; });
  v.book->GoToSpread(1, FALSE);
  bwtest::PumpMessagesFor(100);
  EXPECT_EQ(ScreenPixel(v.ScreenPoint(150, 60)), RGB(98, 0, 255));
  booktest::UseTestRenderer();
}

// Runs layout, painting and input on sizes that leave nothing to divide by: no spreads, pages of
// height zero, and a 30 x 15 host, which is smaller than the 40 x 20 pixels the book needs around
// its pages. The single-spread book is the smallest ordinary case. Getting through without a crash
// is the main result.
TEST(BookWindow, NothingToDrawNeverDividesByZero) {
  struct Case {
    int spreads;
    uint16_t pageHeight;
    int hostWidth, hostHeight;
  } cases[] = {{0, 768, 1064, 788}, {5, 0, 1064, 788}, {5, 768, 30, 15}, {1, 768, 1064, 788}};
  for (const Case& c : cases) {
    booktest::UseTestRenderer();
    booktest::ViewerHost host;
    ASSERT_TRUE(host.Open(c.hostWidth, c.hostHeight));
    CBookWnd book;
    booktest::MakeBook(book, c.spreads, false);
    book.m_profile.SetPageSize(512, c.pageHeight);
    book.m_nViewMode = 101;
    ASSERT_TRUE(book.CreateIn(host.hwnd()));
    book.FitToParent();
    book.Refresh(TRUE);
    // The messages go straight to the window procedure instead of through real input, so they
    // arrive whatever the size of the window and wherever the focus is.
    for (UINT key : {VK_NEXT, VK_END, VK_HOME, VK_PRIOR}) SendMessageW(book.hwnd(), WM_KEYDOWN, key, 0);
    SendMessageW(book.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    SendMessageW(book.hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    bwtest::PumpMessagesFor(50);
    // Without spreads there is nothing to turn to, so the book must still be on its front cover
    // after all the keys, the wheel step and the button press.
    if (c.spreads == 0) {
      EXPECT_EQ(book.m_bFrontCover, 1);
    }
  }
}

// The frame is not handed the book, yet after Create the book has a window and a navigation bar.
// The book object therefore has to exist before the frame is created.
TEST(BookWindow, EditModeFrameHasNoHideOrClose) {
  booktest::UseTestRenderer();
  booktest::ViewerHost host;
  ASSERT_TRUE(host.Open(1100, 800));
  CBookWnd book;
  booktest::MakeBook(book, 5, false);
  CBookFrame frame;
  ASSERT_TRUE(frame.Create(host.hwnd(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, RECT{0, 0, 1100, 800}));
  bwtest::PumpMessagesFor(100);
  HWND bar = book.NavigationBar()->hwnd();
  ASSERT_TRUE(IsWindow(bar));
  EXPECT_FALSE(GetDlgItem(bar, IDC_BAR_HIDE));
  EXPECT_FALSE(GetDlgItem(bar, IDC_BAR_CLOSE));
  RECT slider;
  GetWindowRect(GetDlgItem(bar, IDC_BAR_SLIDER), &slider);
  EXPECT_EQ(slider.right - slider.left, 196);
  // Edit mode: 1100 x 800 leaves 766 pixels of height (20 + 14 kept free),
  // at the top of the frame.
  RECT r;
  GetWindowRect(book.hwnd(), &r);
  MapWindowPoints(nullptr, frame.hwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, 0);
  // The 766 pixels are the room for the pages; the window adds the same 20 as in viewer mode,
  // where 768 gives 788.
  EXPECT_EQ(r.bottom - r.top, 786);
  // A book without photos shows no bar.
  book.m_profile.SetImageCount(0);
  book.Refresh(TRUE);
  EXPECT_FALSE(IsWindowVisible(bar));
  frame.Destroy();
}

TEST(BookWindow, PublisherAddressOpensOnlyForWebAndMail) {
  struct Case {
    const char16_t* address;
    bool opened;
  } cases[] = {{u"http://example.com/shop", true}, {u"mailto:info@example.com", true},
               {u"C:\\Windows\\System32\\calc.exe", false}, {u"file:///C:/x.bat", false}};
  std::vector<std::wstring> opened;
  // The opener is replaced by one that only records, so no browser or mail program starts. It
  // holds a reference to the local vector and must be reset before the test returns.
  SetAddressOpener([&opened](HWND, const std::wstring& a) { opened.push_back(a); });
  for (const Case& c : cases) {
    opened.clear();
    ViewerBook v;
    v.book->m_profile.SetText(profile_offset::kPublisherAddress, kPublisherAddressUnits, c.address);
    // The clickable rectangle is four 32-bit values stored 4 bytes apart: left 600, top 600, right
    // 800, bottom 700. The click at (700, 650) falls inside it.
    for (int i = 0; i < 4; ++i)
      v.book->m_profile.SetI32(profile_offset::kPublisherRect + 4 * i, std::array<int, 4>{600, 600, 800, 700}[i]);
    ASSERT_TRUE(v.Open(5));
    Click(v, 700, 650);
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
    if (c.opened && !opened.empty()) {
      EXPECT_EQ(opened[0], std::wstring(c.address, c.address + std::char_traits<char16_t>::length(c.address)));
    }
    // An accepted address uses up the click and the cover stays. A refused one leaves an ordinary
    // click on the page, which turns away from the cover.
    EXPECT_EQ(v.book->m_bFrontCover, c.opened ? 1 : 0) << "a link turns no page; a refused one is only page";
  }
  SetAddressOpener(nullptr);
}

TEST(BookWindow, PageTurnSoundDoesNotHoldTheTurn) {
  ViewerBook v;
  v.book->m_profile.bytes[profile_offset::kPageTurnSound] = 1;
  ASSERT_TRUE(v.Open(5));
  // Key pumps for 150 ms after each press, so three turns have to go through in roughly half a
  // second. A turn that waited for its sound to end would leave the slider short of 3.
  for (int i = 0; i < 3; ++i) Key(VK_NEXT);
  EXPECT_EQ(v.SliderPos(), 3);
}

TEST(BookWindow, ViewerMovesByTheMiddleBandAndResizesByCorners) {
  ViewerBook v;
  ASSERT_TRUE(v.Open(5));
  v.book->GoToSpread(2, FALSE);
  RECT before;
  GetWindowRect(v.host.hwnd(), &before);
  // A drag in the middle band moves the window; the bar follows.
  bwtest::DragAndPump(v.ScreenPoint(500, 300), v.ScreenPoint(440, 260));
  RECT after;
  GetWindowRect(v.host.hwnd(), &after);
  EXPECT_EQ(after.left - before.left, -60);
  EXPECT_EQ(after.top - before.top, -40);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(v.SliderPos(), 3) << "a drag is no click";
  RECT book, bar;
  GetWindowRect(v.book->hwnd(), &book);
  GetWindowRect(v.Bar(), &bar);
  EXPECT_EQ(bar.top, book.bottom);
  EXPECT_EQ(bar.left + bar.right, book.left + book.right);
  // The bottom-right corner handle resizes the window; the book refits.
  RECT page;
  GetWindowRect(v.book->PageWnd()->hwnd(), &page);
  // The handle is found from the page window's screen rectangle, 4 pixels in from its corner.
  // These are already screen coordinates and need no ScreenPoint.
  POINT corner = {page.right - 4, page.bottom - 4};
  bwtest::DragAndPump(corner, {corner.x - 200, corner.y - 150});
  RECT resized;
  GetWindowRect(v.host.hwnd(), &resized);
  EXPECT_EQ(resized.right - resized.left, after.right - after.left - 200);
  EXPECT_EQ(resized.bottom - resized.top, after.bottom - after.top - 150);
  EXPECT_LT(v.book->m_dZoom, 1.0);
  EXPECT_EQ(v.SliderPos(), 3);
}

// A fitted viewer resamples a new spread only where it differs from the one
// shown before; what it shows is still the whole resampling of the new spread.
TEST(BookWindow, FittedViewerShowsTheWholeResamplingAfterEachEdit) {
  ViewerBook v;
  // A host smaller than the book's 1064 x 788 forces a zoom below 1, so the page window has to
  // show a resampled image instead of the spread itself.
  v.hostWidth = 900;
  v.hostHeight = 700;
  ASSERT_TRUE(v.Open(5));
  // The test spreads with a box that moves at each edit.
  static int edits;
  edits = 0;
  SetSpreadRenderer([](CBook& b, int index) -> CImg* {
    std::unique_ptr<CImg> img(booktest::RenderTestSpread(b, index));
    if (img && edits) {
      HDC dc = img->GetDC();
      HBRUSH brush = CreateSolidBrush(RGB(40 * edits, 0, 200));
      // Edit 1 covers x from 340 to 460 and edit 2 from 380 to 500. The changed area thus takes in
      // both the strip the box left and the strip it entered.
      const RECT shape = {300 + 40 * edits, 200, 420 + 40 * edits, 330};
      FillRect(dc, &shape, brush);
      DeleteObject(brush);
      img->ReleaseDC();
    }
    return img.release();
  });
  v.book->GoToSpread(1, FALSE);
  bwtest::PumpMessagesFor(100);
  CPageWnd* page = v.book->PageWnd();
  for (edits = 0; edits <= 3; ++edits) {
    page->DiscardShownImage();
    // RDW_UPDATENOW paints before the call returns, so the images read next belong to the current
    // edit.
    RedrawWindow(page->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const CImg* painted = page->PaintedImage();
    ASSERT_TRUE(painted && page->m_pImage) << edits;
    ASSERT_NE(painted, page->m_pImage) << "the spread is shown resampled";
    CImg expected;
    ASSERT_TRUE(expected.Create(painted->GetWidth(), painted->GetHeight(), 24));
    ASSERT_TRUE(ResamplePixels(page->m_pImage->Pixels(), expected.Pixels(), ResampleFilter::kBicubic));
    const BgrPixels got = painted->Pixels(), want = expected.Pixels();
    // Compares the visible bytes of each row, three per pixel, and leaves out any padding at the
    // row's end, which need not match.
    for (int y = 0; y < want.height; ++y)
      ASSERT_EQ(0, memcmp(got.Row(y), want.Row(y), size_t(want.width) * 3)) << "edit " << edits << ", row " << y;
  }
  booktest::UseTestRenderer();
}
