// The shelf list and the book list in a small host window that plays the
// view: real mouse drags under Xvfb, the drag messages the host receives,
// row heights, titles cut with "..", and screenshots of both lists.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/img.h"
#include "foundation/messages.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "manager/shell/shelf_lists.h"
#include "manager/storage/book_entry.h"
#include "manager/storage/shelf.h"

namespace {

using bwtest::PumpMessagesFor;
using bwtest::PumpUntil;

// A message as the host received it, kept so that a test can look at it after the mouse has
// finished.
struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The view: holds both lists, answers the hit tests as the view does and
// records the moves and notifications the lists post.
class HostView : public CWindow {
 public:
  explicit HostView(const ShelfListOptions& options) : shelves(options), books(options) {}
  // The lists notify the host while they go (focus loss): they must go
  // while the host's members still exist.
  ~HostView() override { Destroy(); }

  // Puts the lists side by side, 10 pixels apart. The book list is 540 pixels high and its rows
  // are 100, so five books fit whole and need no scrolling, while twelve do. False when a window
  // cannot be made.
  bool Open() {
    RECT frame = {60, 60, 60 + 820, 60 + 600};
    if (!Create(nullptr, L"Lists", WS_POPUP | WS_VISIBLE | WS_BORDER, 0, frame)) return false;
    RECT shelfRect = {0, 0, 300, 300}, bookRect = {310, 0, 810, 540};
    if (!shelves.Create(hwnd(), shelfRect) || !books.Create(hwnd(), bookRect)) return false;
    SetForegroundWindow(hwnd());
    return true;
  }

  // The centre of a row, shifted by dx and dy, in screen coordinates as the mouse functions need
  // them. LB_GETITEMRECT answers in the list's client coordinates, hence the conversion. The row
  // has to be scrolled into view for the point to hit it.
  POINT ScreenPoint(const COwnerDrawList& list, int row, int dx = 0, int dy = 0) const {
    RECT r;
    SendMessageW(list.hwnd(), LB_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    POINT p = {(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
    ClientToScreen(list.hwnd(), &p);
    return p;
  }

  // The finished moves only, in the order received; the WM_COMMAND notifications kept in the same
  // vector are left out.
  std::vector<Posted> Moves() const {
    std::vector<Posted> out;
    for (const Posted& p : posted) {
      if ((p.message == WM_BOOK_DRAG || p.message == WM_SHELF_DRAG) && p.wParam != 0) out.push_back(p);
    }
    return out;
  }
  int SelectionChanges(UINT id) const {
    int n = 0;
    for (const Posted& p : posted) {
      // Adds the comparison itself, 1 or 0. A control's WM_COMMAND has its id in the low word of
      // wParam and the notification code in the high word.
      n += p.message == WM_COMMAND && LOWORD(p.wParam) == id && HIWORD(p.wParam) == LBN_SELCHANGE;
    }
    return n;
  }

  CBksList shelves;
  CBookList books;
  int currentShelf = 0;
  // Counts over the whole life of the host and is not reset between drags, so the picture is noted
  // during the first drag that gets to three hit tests.
  int hitTests = 0;
  std::vector<Posted> posted;
  // The drag picture as the third hit test of a drag saw it.
  bool pictureShown = false;
  BYTE pictureAlpha = 0;
  RECT pictureRect = {};

 protected:
  // Looks for the drag picture among the top-level windows by its class name. It has to be read
  // while the drag is going on, so the hit test calls this and the test checks the stored values
  // later. Without a visible picture, alpha and rectangle keep their zeros.
  void NoteDragPicture() {
    HWND picture = FindWindowW(L"BwMovWnd", nullptr);
    pictureShown = picture && IsWindowVisible(picture);
    if (!pictureShown) return;
    DWORD flags = 0;
    GetLayeredWindowAttributes(picture, nullptr, &pictureAlpha, &flags);
    GetWindowRect(picture, &pictureRect);
    bwtest::SaveWindowScreenshot(hwnd(), L"manager_lists_dragging" + std::wstring(IsJapaneseSystem() ? L"_ja" : L"_en"));
  }
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestListHost";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    // One message id has two uses. With wParam 0 the list asks where the cursor is and needs the
    // answer in m.result at once; any other wParam reports a drop, which is only recorded, so no
    // row really moves in these tests.
    if (m.id == WM_BOOK_DRAG || m.id == WM_SHELF_DRAG) {
      if (m.wParam == 0) {
        if (++hitTests == 3) NoteDragPicture();
        m.result = m.id == WM_BOOK_DRAG ? BookDragHitTest(books.hwnd(), shelves.hwnd(), currentShelf)
                                        : ShelfDragHitTest(shelves.hwnd());
      } else {
        posted.push_back({m.id, m.wParam, m.lParam});
      }
      return true;
    }
    // A notification from a control carries its window handle in lParam, while menu and
    // accelerator commands have 0 there and are skipped. Returning false leaves the message to the
    // usual handling.
    if (m.id == WM_COMMAND && m.lParam) posted.push_back({m.id, m.wParam, m.lParam});
    return false;
  }
};

struct ShelfListsTest : ::testing::Test {
  ShelfListsTest() {
    // Covers are plain 60 x 90 pictures, so no book files are needed. The red part follows the
    // title's length: "Book 1" has 6 units, 6 * 20 % 200 is 120, and red becomes 160. The renderer
    // is shared by all books, so the destructor takes it off again.
    SetFrontCoverRenderer([](CBook& book) -> std::unique_ptr<CImg> {
      auto page = std::make_unique<CImg>();
      const int shade = int(book.m_profile.Title().size() * 20 % 200);
      if (!page->Create(60, 90, 24) || !FillImage(page.get(), 60, 90, RGB(40 + shade, 90, 160))) return nullptr;
      return page;
    });
  }
  ~ShelfListsTest() override { SetFrontCoverRenderer(nullptr); }

  // A host with `shelfCount` shelves and `bookCount` books, shown and painted.
  std::unique_ptr<HostView> MakeHost(int shelfCount, int bookCount, ShelfListOptions options = {}) {
    auto host = std::make_unique<HostView>(options);
    // The lists are given plain pointers into these stores, so a store may be cleared only when no
    // earlier host is alive. Tests that make several hosts keep each one local to its loop round
    // for this reason.
    shelfStore.clear();  // the previous host is gone
    bookStore.clear();
    for (int i = 0; i < shelfCount; ++i) {
      auto shelf = std::make_unique<CBks>();
      shelf->SetTitle(L"Shelf " + std::to_wstring(i + 1));
      shelf->m_nBookCount = i * 3;
      shelfStore.push_back(std::move(shelf));
    }
    for (int i = 0; i < bookCount; ++i) {
      auto book = std::make_unique<CBok>(options.edition, false);
      std::wstring title = L"Book " + std::to_wstring(i + 1);
      // Copies unit by unit from wchar_t to char16_t, which fits because both are 16 bits wide on
      // Windows.
      book->m_pBook->m_profile.SetTitle(std::u16string(title.begin(), title.end()));
      bookStore.push_back(std::move(book));
    }
    // A window that cannot be made gives null, which the tests check before they use the host.
    if (!host->Open()) return nullptr;
    for (auto& s : shelfStore) host->shelves.AddItem(s.get());
    for (auto& b : bookStore) host->books.AddItem(b.get());
    host->shelves.SetSelection(0);
    host->books.SetSelection(0);
    UpdateWindow(host->hwnd());
    // Lets the messages left over from creating and showing the windows run out before a test
    // moves the mouse.
    PumpMessagesFor(200);
    return host;
  }

  // Plays a drag with the real mouse and waits until the list has answered.
  void Drag(HostView& host, POINT from, POINT to) {
    // The mouse is played on a second thread because this one must keep dispatching messages, or
    // the list would never see the input. The wait ends when the input is played and no window of
    // this thread holds the mouse, or after 20 seconds.
    std::atomic<bool> played{false};
    std::thread player = bwtest::DragOnThread(from, to, 8, 30, &played);
    // The release was taken and the drop handled (what it posts is
    // dispatched in the same pass).
    PumpUntil([&] { return played && !GetCapture(); }, 20000);
    // The player writes to `played`, a local of this function, so it must have ended before the
    // function returns.
    player.join();
  }

  // Owners of what the lists show. A test can change a shelf here after MakeHost, and the list
  // uses the new data the next time it paints or makes a tip.
  std::vector<std::unique_ptr<CBks>> shelfStore;
  std::vector<std::unique_ptr<CBok>> bookStore;
};

std::wstring LanguageSuffix() { return IsJapaneseSystem() ? L"_ja" : L"_en"; }

TEST_F(ShelfListsTest, DroppingABookOnABookOrAShelfPostsTheMove) {
  // Both ways to drop a book: onto another book, reported with wParam 1, and onto a shelf,
  // reported with wParam 2.
  const struct {
    int book;
    bool ontoShelf;
    int target;
    WPARAM wParam;
  } cases[] = {{3, false, 0, 1}, {2, true, 4, 2}};
  for (const auto& c : cases) {
    auto host = MakeHost(6, 5);
    ASSERT_TRUE(host);
    POINT from = host->ScreenPoint(host->books, c.book);
    POINT to = c.ontoShelf ? host->ScreenPoint(host->shelves, c.target) : host->ScreenPoint(host->books, c.target);
    Drag(*host, from, to);
    auto moves = host->Moves();
    ASSERT_EQ(moves.size(), 1u) << c.book;
    EXPECT_EQ(moves[0].message, WM_BOOK_DRAG);
    EXPECT_EQ(moves[0].wParam, c.wParam);
    // The dragged row is in the low word and the target row in the high word: book 2 dropped on
    // shelf 4 gives 0x00040002.
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(c.book, c.target));
    EXPECT_GT(host->hitTests, 0);
    // The cover followed the cursor at 75 % opacity.
    EXPECT_TRUE(host->pictureShown);
    // 75 % of the full 255 is 191.25, stored as 191.
    EXPECT_EQ(host->pictureAlpha, 191);
    EXPECT_EQ(host->pictureRect.right - host->pictureRect.left, bookStore[c.book]->GetCover()->GetWidth());
    EXPECT_GE(host->SelectionChanges(kBookListId), 1);
    EXPECT_EQ(host->books.Selection(), c.book);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(ShelfListsTest, APressThatMovesSixPixelsOrLessOnlySelects) {
  auto host = MakeHost(6, 5);
  ASSERT_TRUE(host);
  POINT from = host->ScreenPoint(host->books, 2);
  Drag(*host, from, {from.x + 4, from.y + 4});  // 5.7 pixels
  EXPECT_TRUE(host->Moves().empty());
  // No hit test at all shows that the drag never began, which says more than a drag that began and
  // found no target.
  EXPECT_EQ(host->hitTests, 0);
  EXPECT_EQ(host->books.Selection(), 2);
  EXPECT_GE(host->SelectionChanges(kBookListId), 1);
  // The list box ended its own press tracking: moving the mouse with the
  // button up selects nothing.
  bwtest::MouseMoveTo(host->ScreenPoint(host->books, 4));
  PumpMessagesFor(200);
  EXPECT_EQ(host->books.Selection(), 2);
}

TEST_F(ShelfListsTest, DroppingAShelfOnAnotherShelfPostsTheMove) {
  auto host = MakeHost(6, 2);
  ASSERT_TRUE(host);
  Drag(*host, host->ScreenPoint(host->shelves, 1), host->ScreenPoint(host->shelves, 3));
  auto moves = host->Moves();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].message, WM_SHELF_DRAG);
  EXPECT_EQ(moves[0].wParam, 1u);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(1, 3));
  EXPECT_GE(host->SelectionChanges(kShelfListId), 1);
}

TEST_F(ShelfListsTest, NoMoveOnTheDraggedRowTheCurrentShelfOrOutsideTheView) {
  const struct {
    int edition;
    bool outside;
    bool backOnto;  // back onto a book after leaving the view
  } cases[] = {{4, false, false}, {1, true, true}};
  for (const auto& c : cases) {
    ShelfListOptions options;
    options.edition = c.edition;
    auto host = MakeHost(6, 5, options);
    ASSERT_TRUE(host);
    POINT from = host->ScreenPoint(host->books, 1);
    if (!c.outside) {
      // The current shelf (0) and the dragged row itself are no targets.
      Drag(*host, from, host->ScreenPoint(host->shelves, 0));
      // The release is 20 pixels below the centre of a 100 pixel row: far enough to count as a
      // drag, yet still on the row it started from.
      Drag(*host, from, host->ScreenPoint(host->books, 1, 0, 20));
    } else {
      // Leaving the view ends a book drag at once (not in edition 4): the
      // release over book 3 moves nothing.
      RECT frame;
      GetWindowRect(host->hwnd(), &frame);
      using bwtest::InputStep;
      // Each move waits for the step it starts: the press for the list's
      // drag loop (it holds the mouse), the first move for the drag picture
      // (a new window under the pointer, whose arrival Wine reports as a
      // move of its own), and leaving the view for the loop to let go of the
      // mouse; only then back in.
      const DWORD windowThread = GetCurrentThreadId();
      // GetCapture sees only the mouse capture of the thread that calls it. Asking with the window
      // thread's id gives the right answer from the player thread too. When the query fails the
      // result is null, the same as for no capture.
      auto capture = [windowThread] {
        GUITHREADINFO info = {sizeof info};
        return GetGUIThreadInfo(windowThread, &info) ? info.hwndCapture : nullptr;
      };
      HWND list = host->books.hwnd();
      auto dragBegun = [&capture, list] { return capture() == list; };
      auto pictureShown = [] {
        HWND picture = FindWindowW(L"BwMovWnd", nullptr);
        return picture && IsWindowVisible(picture);
      };
      auto dragEnded = [&capture] { return capture() == nullptr; };
      std::atomic<bool> played{false};
      // The points are worked out here, on the window thread, before the playing starts. The
      // button stays down from the second step to the last, so coming back over book 3 would count
      // as a drop if the drag were still alive.
      std::thread player = bwtest::PlayOnThread({{InputStep::kMove, from},
                                                 {InputStep::kDown, from},
                                                 {InputStep::kWait, {}, dragBegun},
                                                 {InputStep::kMove, {from.x, from.y + 20}},
                                                 {InputStep::kWait, {}, pictureShown},
                                                 {InputStep::kMove, {frame.right + 30, from.y}},
                                                 {InputStep::kWait, {}, dragEnded},
                                                 {InputStep::kMove, host->ScreenPoint(host->books, 3)},
                                                 {InputStep::kUp, host->ScreenPoint(host->books, 3)}},
                                                40, &played);
      PumpUntil([&] { return played && !GetCapture(); }, 20000);
      player.join();
    }
    EXPECT_TRUE(host->Moves().empty()) << c.edition;
  }
}

TEST_F(ShelfListsTest, DraggingNearTheBottomScrollsTheBookList) {
  auto host = MakeHost(2, 12);
  ASSERT_TRUE(host);
  RECT list;
  GetWindowRect(host->books.hwnd(), &list);
  POINT from = host->ScreenPoint(host->books, 1);
  // Five pixels above the lower edge of the list. Twelve rows of 100 pixels do not fit into its
  // 540, so there is something left to scroll to.
  POINT zone = {from.x, list.bottom - 5};
  // Held in the zone until the list has scrolled two rows (or 10 s passed).
  HWND books = host->books.hwnd();
  // Asks the list for its first visible row, waiting at most a second for the reply. A timeout
  // returns 0 and counts as not yet scrolled, so a busy window thread cannot hold up the player
  // for good.
  auto scrolled = [books] {
    DWORD_PTR top = 0;
    return SendMessageTimeoutW(books, LB_GETTOPINDEX, 0, 0, SMTO_NORMAL, 1000, &top) && top >= 2;
  };
  using bwtest::InputStep;
  std::atomic<bool> played{false};
  // The move by 30 pixels starts the drag before the pointer enters the zone. There the mouse
  // rests, so the scrolling has to come from the time spent in the zone and not from further mouse
  // moves.
  std::thread player = bwtest::PlayOnThread({{InputStep::kMove, from},
                                             {InputStep::kDown, from},
                                             {InputStep::kMove, {from.x, from.y + 30}},
                                             {InputStep::kMove, zone},
                                             {InputStep::kWait, {}, scrolled},
                                             {InputStep::kUp, zone}},
                                            40, &played);
  PumpUntil([&] { return played && !GetCapture(); }, 20000);
  player.join();
  int top = int(SendMessageW(host->books.hwnd(), LB_GETTOPINDEX, 0, 0));
  EXPECT_GE(top, 2);  // one step per 250 ms in the zone
  EXPECT_LT(top, 12);
}

TEST_F(ShelfListsTest, RowHeightsFollowTheEdition) {
  const struct {
    int edition;
    int shelfRow;
  } cases[] = {{1, 20}, {2, 40}, {3, 20}, {4, 20}, {7, 20}, {9, 40}};
  // A new host for each edition, because the options are handed over when the lists are
  // constructed. Only the shelf rows differ, 40 pixels in editions 2 and 9 and 20 in the others;
  // book rows are 100 in all of them.
  for (const auto& c : cases) {
    ShelfListOptions options;
    options.edition = c.edition;
    auto host = MakeHost(2, 2, options);
    ASSERT_TRUE(host);
    EXPECT_EQ(SendMessageW(host->shelves.hwnd(), LB_GETITEMHEIGHT, 0, 0), c.shelfRow) << c.edition;
    EXPECT_EQ(SendMessageW(host->books.hwnd(), LB_GETITEMHEIGHT, 0, 0), 100) << c.edition;
  }
}

TEST_F(ShelfListsTest, ALongShelfTitleIsCutWithDotsAndMarked) {
  auto host = MakeHost(3, 3);
  ASSERT_TRUE(host);
  shelfStore[1]->SetTitle(std::wstring(60, L'W'));
  shelfStore[2]->SetTitle(L"");
  // Set beforehand so that the check below proves painting also clears the mark of a title that
  // fits, and does not only set it for one that was cut. UpdateWindow paints before it returns, so
  // the marks can be read right after it.
  shelfStore[0]->m_bTitleShortened = 1;
  InvalidateRect(host->shelves.hwnd(), nullptr, TRUE);
  UpdateWindow(host->shelves.hwnd());
  EXPECT_EQ(shelfStore[0]->m_bTitleShortened, 0);
  EXPECT_EQ(shelfStore[1]->m_bTitleShortened, 1);
  EXPECT_EQ(shelfStore[2]->m_bTitleShortened, 0);

  HDC dc = GetDC(nullptr);
  bool shortened = false;
  std::wstring cut = FitWithDots(dc, std::wstring(60, L'W'), 100, &shortened);
  EXPECT_TRUE(shortened);
  // At least three units means that one letter or more is left in front of the two dots.
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 2), L"..");
  SIZE size;
  // Measured in the same device context, and so the same font, that the text was cut for; the dots
  // count towards the 100 pixels.
  GetTextExtentPoint32W(dc, cut.c_str(), int(cut.size()), &size);
  EXPECT_LE(size.cx, 100);
  // `shortened` is still true from the call before, so this also shows that a fitting text resets
  // it.
  EXPECT_EQ(FitWithDots(dc, L"W", 100, &shortened), L"W");
  EXPECT_FALSE(shortened);
  ReleaseDC(nullptr, dc);
}

TEST_F(ShelfListsTest, BookRowsShowTheEditionsProperties) {
  CBok plain(4, false);
  // The line break inside the title comes out as a single space, since the row has one line for
  // it.
  plain.m_pBook->m_profile.SetTitle(u"Holiday\r\nat sea");
  // The row shows twice the page width, 2 * 512 = 1024, with the height unchanged.
  plain.m_pBook->m_profile.SetPageSize(512, 768);
  auto lines = BookRowLines(*plain.m_pBook, 4);
  ASSERT_EQ(lines.size(), 4u);
  bool japanese = IsJapaneseSystem();
  EXPECT_EQ(lines[0].first, japanese ? L"タイトル:" : L"Title:");
  EXPECT_EQ(lines[0].second, L"Holiday at sea");
  EXPECT_EQ(lines[1].second, japanese ? L"設定されていません" : L"not defined");
  EXPECT_EQ(lines[2].second, L"1024 x 768 (pixel)");
  EXPECT_EQ(lines[3].first, japanese ? L"画像数" : L"Images");

  CBok ledger(2, false);
  _BOOKPROFILE& p = ledger.m_pBook->m_profile;
  // In edition 2 the labels of the first two rows come from the book's own profile, with a colon
  // added. The first value is left empty and shows the "not set" text; the second row shows the
  // title. These lines are Japanese on any system language.
  p.SetText(profile_offset::kLedgerLabelRow1, kLedgerLabelUnits, u"工事名");
  p.SetText(profile_offset::kLedgerRow1Value, kProfileTextUnits, u"");
  p.SetText(profile_offset::kLedgerLabelRow2, kLedgerLabelUnits, u"件名");
  p.SetTitle(u"North bridge");
  lines = BookRowLines(*ledger.m_pBook, 2);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].first, L"工事名:");
  EXPECT_EQ(lines[0].second, L"設定されていません");
  EXPECT_EQ(lines[1].first, L"件名:");
  EXPECT_EQ(lines[1].second, L"North bridge");
  EXPECT_EQ(lines[5].first, L"写真数:");
  EXPECT_EQ(lines[5].second, L"0 枚");
  EXPECT_EQ(lines[6].second, L"0.0 MB");
}

TEST_F(ShelfListsTest, ShelfTooltipsOnlyInLedgerEditions) {
  // Fills the info block as stored: the code in two bytes, low byte first, then the text as UTF-16
  // units from offset 2. Code 1000 is 0x03E8 and becomes E8 03. The zeros from assign end the
  // text, which must be short enough to fit the block.
  auto info = [](CBks& shelf, uint16_t code, const std::u16string& text) {
    shelf.m_info.assign(kShelfInfoBlockSize, 0);
    shelf.m_info[0] = uint8_t(code & 0xFF);
    shelf.m_info[1] = uint8_t(code >> 8);
    for (size_t i = 0; i < text.size(); ++i) {
      shelf.m_info[2 + 2 * i] = uint8_t(text[i] & 0xFF);
      shelf.m_info[3 + 2 * i] = uint8_t(text[i] >> 8);
    }
  };
  // The code matters as well as the edition: edition 9 gives a tip for 7 but none for 1000, while
  // edition 2 gives one for 1000. Edition 4 gives none even for 7.
  const struct {
    int edition;
    uint16_t code;
    bool tip;
  } cases[] = {{2, 1000, true}, {9, 1000, false}, {9, 7, true}, {4, 7, false}};
  for (const auto& c : cases) {
    ShelfListOptions options;
    options.edition = c.edition;
    auto host = MakeHost(1, 1, options);
    ASSERT_TRUE(host);
    info(*shelfStore.back(), c.code, u"国土交通省");
    shelfStore.back()->SetTitle(L"現場A");
    std::wstring tip = host->shelves.ToolTipText(0);
    if (c.tip) {
      EXPECT_EQ(tip, L"本棚の名前　：　現場A\n適用要領基準　：　国土交通省") << c.edition;
    } else {
      EXPECT_EQ(tip, L"") << c.edition << " " << c.code;
    }
  }
}

// The visible tooltip window of this thread, if any.
BOOL CALLBACK FindVisibleTip(HWND window, LPARAM found) {
  // `found` carries the address of the caller's HWND. Returning FALSE stops the enumeration at the
  // first visible tooltip; when there is none, the caller's variable stays as it was.
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (IsWindowVisible(window) && std::wstring(name) == TOOLTIPS_CLASSW) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

TEST_F(ShelfListsTest, HoveringAShelfShowsItsTip) {
  ShelfListOptions options;
  options.edition = 2;
  auto host = MakeHost(3, 1, options);
  ASSERT_TRUE(host);
  shelfStore[1]->SetTitle(L"現場B");
  POINT row = host->ScreenPoint(host->shelves, 1);
  HWND tip = nullptr;
  // Onto the row, then resting there until the tip shows.
  bwtest::MouseMoveTo({row.x - 5, row.y});
  PumpMessagesFor(100);
  bwtest::MouseMoveTo(row);
  for (int i = 0; i < 40 && !tip; ++i) {
    PumpMessagesFor(100);
    EnumThreadWindows(GetCurrentThreadId(), FindVisibleTip, reinterpret_cast<LPARAM>(&tip));
  }
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(bwtest::SaveWindowScreenshot(tip, L"manager_shelf_tip" + LanguageSuffix()));
  wchar_t text[512] = {};
  TTTOOLINFOW info = {};
  // This size leaves out the structure's newest member, so common controls before version 6 accept
  // it too. The tip looks up the tool by window and id together and copies its text into the
  // buffer.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = host->shelves.hwnd();
  info.uId = 1;
  info.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::wstring(text), L"本棚の名前　：　現場B\n適用要領基準　：　");
}

TEST_F(ShelfListsTest, Screenshots) {
  // One edition with low shelf rows and one with high ones. Each picture holds a title too long
  // for its row, and an empty title on the selected shelf.
  for (int edition : {4, 2}) {
    ShelfListOptions options;
    options.edition = edition;
    auto host = MakeHost(5, 4, options);
    ASSERT_TRUE(host);
    shelfStore[1]->SetTitle(std::wstring(40, L'M') + L" long title");
    shelfStore[2]->SetTitle(L"");
    host->books.SetSelection(1);
    host->shelves.SetSelection(2);
    PumpMessagesFor(200);
    InvalidateRect(host->hwnd(), nullptr, TRUE);
    UpdateWindow(host->hwnd());
    PumpMessagesFor(200);
    EXPECT_TRUE(bwtest::SaveWindowScreenshot(
        host->hwnd(), L"manager_lists_edition" + std::to_wstring(edition) + LanguageSuffix()));
  }
}

}  // namespace
