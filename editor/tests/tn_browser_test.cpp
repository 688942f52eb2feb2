// The thumbnail browser's grid keeps its last drawing and moves it on a
// scroll step, drawing only the rows that come into view: after any run of
// steps the window must show exactly what a whole new drawing shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book.h"
#include "editor/shell/tn_creator.h"
#include "editor/shell/tn_dlg.h"
#include "editor/shell/tn_rules.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "resources/photo_order_ids.h"

namespace {

// The grid's client area as the window shows it.
std::vector<uint8_t> GridPixels(HWND grid) {
  RECT client;
  GetClientRect(grid, &client);
  CImg shot;
  if (!shot.Create(client.right, client.bottom, 24)) return {};
  HDC window = GetDC(grid);
  HDC dc = shot.GetDC();
  BitBlt(dc, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
  shot.ReleaseDC();
  ReleaseDC(grid, window);
  std::vector<uint8_t> pixels;
  for (int y = 0; y < client.bottom; ++y) {
    const auto* row = static_cast<const uint8_t*>(shot.GetPixelAddress(0, y));
    pixels.insert(pixels.end(), row, row + 3 * client.right);
  }
  return pixels;
}

// A book of `count` photos, each its own colour, six to a spread; with
// `cached` every photo has its cache picture.
void FillBook(CBook& book, const std::wstring& folder, int count, bool cached) {
  const std::wstring cache = JoinPath(folder, L"cache");
  ASSERT_TRUE(CreateFolderPath(cache));
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetLayoutChoice(5, 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  for (int i = 0; i < count; ++i) {
    const std::wstring name = FormatText(L"p%03d.jpg", i);
    CImg photo;
    ASSERT_TRUE(photo.Create(64, 48, 24));
    ASSERT_TRUE(FillImage(&photo, 64, 48, RGB(40 * (i % 6), 255 - 9 * i, 7 * i)));
    ASSERT_TRUE(photo.SaveAsJpeg(JoinPath(folder, name)));
    if (cached) {
      ASSERT_TRUE(photo.SaveAsJpeg(JoinPath(cache, name)));
    }
    book.AddImage(JoinPath(folder, name));
  }
}

class TnBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProfileRegistryKey(L"Brambleworx", L"Pagewright");
    for (const wchar_t* key : {L"left", L"top", L"right", L"bottom"}) WriteProfileIntEx(L"tdrect", key, 0, false);
    WriteProfileIntEx(L"app", L"tnsize", 128, false);
  }

  // Opens the browser (in the copy mode unless told) on `book`.
  void Open(CBook& book, CTnCreator* workers, int mode = kTnChooseCopy) {
    dialog = std::make_unique<CTnDlg>(nullptr, book, mode, -1, nullptr);
    dialog->SetWorkers(workers);
    ASSERT_TRUE(dialog->CreateModeless(nullptr));
    ShowWindow(dialog->hwnd(), SW_SHOW);
    UpdateWindow(dialog->hwnd());
  }
  void TearDown() override {
    if (dialog) dialog->Destroy();
  }

  bwtest::TempDir dir;
  std::unique_ptr<CTnDlg> dialog;
};

TEST_F(TnBrowser, ScrollStepsShowWhatAWholeDrawingShows) {
  CBook book;
  FillBook(book, dir.path(), 60, true);
  Open(book, nullptr);
  CTnList* list = dialog->List();
  HWND grid = list->hwnd();
  ASSERT_TRUE(bwtest::PumpUntil([&] { return list->PendingThumbnails() == 0; }));
  ASSERT_GT(list->ScrollRange(), 3 * list->Grid().cellHeight);
  const std::vector<uint8_t> top = GridPixels(grid);
  const int cell = list->Grid().cellHeight;
  struct Step {
    const char* what;
    int code;  // a scroll bar code, or -1 for a position
    int pos;
  };
  const Step steps[] = {
      {"a line down", SB_LINEDOWN, 0},   {"another line down", SB_LINEDOWN, 0}, {"a line up", SB_LINEUP, 0},
      {"to part of a row", -1, cell + 37}, {"a few pixels up", -1, cell + 5},  {"more than a page", -1, 3 * cell + 80},
      {"to the end", SB_BOTTOM, 0},       {"to the top", SB_TOP, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.code >= 0)
      SendMessageW(grid, WM_VSCROLL, step.code, 0);
    else
      list->ScrollTo(step.pos);
    ASSERT_TRUE(bwtest::PumpUntil([&] { return list->PendingThumbnails() == 0; }));
    UpdateWindow(grid);
    const std::vector<uint8_t> stepped = GridPixels(grid);
    ASSERT_FALSE(stepped.empty());
    EXPECT_EQ(stepped == top, list->ScrollPos() == 0);
    list->Redraw();
    UpdateWindow(grid);
    EXPECT_TRUE(GridPixels(grid) == stepped);
  }
}

// While the workers fill the cache, the grid shows empty cells and draws
// each picture once its file is made; the workers are held from the
// opening to the first paint, then go on.
TEST_F(TnBrowser, CellsWaitForTheWorkersWhoAreHeldOnlyUntilTheFirstPaint) {
  CBook book;
  FillBook(book, dir.path(), 24, false);
  CTnCreator workers(dir.path(), 2);
  std::atomic<int> decodedBeforePaint{0};
  std::atomic<bool> painted{false};
  workers.SetDecodeHook([&](const std::wstring&) {
    if (!painted) ++decodedBeforePaint;
  });
  workers.Resume();
  dialog = std::make_unique<CTnDlg>(nullptr, book, kTnChooseCopy, -1, nullptr);
  dialog->SetWorkers(&workers);
  // Any photo already begun when the hold came is finished; no new one starts.
  bwtest::PumpMessagesFor(300);
  const int begun = decodedBeforePaint.load();
  bwtest::PumpMessagesFor(300);
  EXPECT_EQ(decodedBeforePaint.load(), begun);
  EXPECT_LT(begun, 24);
  ASSERT_TRUE(dialog->CreateModeless(nullptr));
  ShowWindow(dialog->hwnd(), SW_SHOW);
  UpdateWindow(dialog->hwnd());
  painted = true;
  CTnList* list = dialog->List();
  ASSERT_TRUE(bwtest::PumpUntil([&] { return workers.IsFinished() && list->PendingThumbnails() == 0; }, 60000));
  EXPECT_EQ(workers.PhotosDecoded(), 24);
  // What the grid shows is what a whole new drawing shows.
  HWND grid = list->hwnd();
  const std::vector<uint8_t> shown = GridPixels(grid);
  list->Redraw();
  UpdateWindow(grid);
  EXPECT_TRUE(GridPixels(grid) == shown);
  workers.Stop();
}

// While the workers fill the cache, the photos in view are made before the
// rest of the folder: opened at the end of the book, the grid is complete
// while most photos still wait for their turn.
TEST_F(TnBrowser, TheWorkersMakeThePhotosInViewFirst) {
  constexpr int kPhotos = 60;
  CBook book;
  FillBook(book, dir.path(), kPhotos, false);
  CTnCreator workers(dir.path(), 1);
  workers.SetDecodeHook([](const std::wstring&) { Sleep(40); });  // a camera photo's decode takes long
  workers.Resume();
  dialog = std::make_unique<CTnDlg>(nullptr, book, kTnChooseCopy, kPhotos - 1, nullptr);
  dialog->SetWorkers(&workers);
  ASSERT_TRUE(dialog->CreateModeless(nullptr));
  ShowWindow(dialog->hwnd(), SW_SHOW);
  UpdateWindow(dialog->hwnd());
  CTnList* list = dialog->List();
  std::vector<int> inView;
  auto complete = [&] {
    RECT client;
    GetClientRect(list->hwnd(), &client);
    inView.clear();
    for (int i = 0; i < kPhotos; ++i) {
      const RECT cell = list->CellRect(i);
      if (cell.top < client.bottom && cell.top + list->Grid().cellHeight > 0) inView.push_back(i);
    }
    for (int i : inView)
      if (PathExists(JoinPath(dir.path(), FormatText(L"cache\\p%03d.jpg", i))) != kPathFile) return false;
    return IsWindowVisible(list->hwnd()) && !inView.empty() && list->PendingThumbnails() == 0;
  };
  ASSERT_TRUE(bwtest::PumpUntil(complete, 30000));
  EXPECT_GT(list->ScrollPos(), 0);
  EXPECT_LT(workers.PhotosDecoded(), long(inView.size()) + 10) << inView.size() << " in view";
  workers.Stop();
}

// The tool of the tool tip under a point of the grid (-1: none).
INT_PTR TipToolAt(HWND tip, HWND grid, POINT p) {
  TTHITTESTINFOW hit = {};
  hit.hwnd = grid;
  hit.pt = p;
  hit.ti.cbSize = TTTOOLINFOW_V2_SIZE;
  return SendMessageW(tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)) ? INT_PTR(hit.ti.uId) : -1;
}

// Records which tool each text request of the grid's tool tip is for.
class TipRequests {
 public:
  explicit TipRequests(HWND grid) : grid_(grid) { SetWindowSubclass(grid_, Proc, 1, reinterpret_cast<DWORD_PTR>(this)); }
  ~TipRequests() { RemoveWindowSubclass(grid_, Proc, 1); }
  std::vector<INT_PTR> tools;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW)
      reinterpret_cast<TipRequests*>(self)->tools.push_back(INT_PTR(reinterpret_cast<NMHDR*>(lParam)->idFrom));
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  HWND grid_;
};

// In the editions with the information choice every thumbnail has a tool
// of its own over its cell, which follows the scrolling; the mouse resting
// on a thumbnail asks for that thumbnail's text.
TEST_F(TnBrowser, EachThumbnailHasItsOwnToolTipThatFollowsTheScroll) {
  CBook book;
  FillBook(book, dir.path(), 40, true);
  book.m_nEdition = 7;
  Open(book, nullptr);
  CTnList* list = dialog->List();
  HWND grid = list->hwnd(), tip = list->ToolTip();
  ASSERT_NE(tip, nullptr);
  ASSERT_GT(list->ScrollRange(), list->Grid().cellHeight);
  RECT client;
  GetClientRect(grid, &client);
  for (int scroll : {0, list->Grid().cellHeight + 30}) {
    SCOPED_TRACE(scroll);
    list->ScrollTo(scroll);
    ASSERT_EQ(list->ScrollPos(), scroll);
    int visible = 0;
    for (int i = 0; i < list->Count(); ++i) {
      const RECT cell = list->CellRect(i);
      if (cell.bottom <= 0 || cell.top >= client.bottom) continue;
      ++visible;
      const POINT centre = {(cell.left + cell.right) / 2,
                            (std::max<LONG>(cell.top, 0) + std::min<LONG>(cell.bottom, client.bottom)) / 2};
      EXPECT_EQ(TipToolAt(tip, grid, centre), i);
    }
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), visible);
  }
  // Right of the last column there is no thumbnail and no tool.
  const int columns = list->Columns();
  if (columns * list->Grid().cellWidth < client.right - 2) {
    EXPECT_EQ(TipToolAt(tip, grid, POINT{client.right - 1, 10}), -1);
  }

  TipRequests requests(grid);
  const int rest = 2 * list->Columns() + 1;  // the second thumbnail of the first whole row
  const RECT cell = list->CellRect(rest);
  POINT screen = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ClientToScreen(grid, &screen);
  bwtest::MouseMoveTo(POINT{screen.x - 3, screen.y});
  bwtest::PumpMessagesFor(50);
  bwtest::MouseMoveTo(screen);
  EXPECT_TRUE(bwtest::PumpUntil(
      [&] { return std::find(requests.tools.begin(), requests.tools.end(), INT_PTR(rest)) != requests.tools.end(); },
      5000));
  for (INT_PTR tool : requests.tools) EXPECT_EQ(tool, rest);
  // The answer is empty, so no tip shows.
  NMTTDISPINFOW ask = {};
  ask.hdr = {tip, UINT_PTR(rest), UINT(TTN_GETDISPINFOW)};
  wcscpy(ask.szText, L"stale");
  SendMessageW(grid, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&ask));
  EXPECT_STREQ(ask.lpszText ? ask.lpszText : L"(none)", L"");
}

// The drag picture's window takes the shape of the stacked thumbnails: the
// black between them is no part of it.
TEST_F(TnBrowser, TheDragPictureWindowIsShapedLikeItsStackOfThumbnails) {
  // A landscape photo that fills its cell and a portrait one that does not.
  const std::wstring cache = JoinPath(dir.path(), L"cache");
  ASSERT_TRUE(CreateFolderPath(cache));
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = dir.path();
  book.m_profile.SetLayoutChoice(5, 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  const SIZE sizes[] = {{256, 192}, {96, 128}, {256, 192}};
  for (int i = 0; i < 3; ++i) {
    const std::wstring name = FormatText(L"p%d.jpg", i);
    CImg photo;
    ASSERT_TRUE(photo.Create(sizes[i].cx, sizes[i].cy, 24) &&
                FillImage(&photo, sizes[i].cx, sizes[i].cy, RGB(200, 60 * i, 40)));
    ASSERT_TRUE(photo.SaveAsJpeg(JoinPath(dir.path(), name)) && photo.SaveAsJpeg(JoinPath(cache, name)));
    book.AddImage(JoinPath(dir.path(), name));
  }
  Open(book, nullptr, kTnDragSort);
  CTnList* list = dialog->List();
  HWND grid = list->hwnd();
  ASSERT_TRUE(bwtest::PumpUntil([&] { return list->PendingThumbnails() == 0; }));
  auto centre = [&](int index) {
    const RECT cell = list->CellRect(index);
    POINT p = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    ClientToScreen(grid, &p);
    return p;
  };
  // Thumbnails 0 and 1 chosen with a click and a Shift click (posted: a
  // modifier key played through SendInput does not reach the mouse messages
  // under Wine here), then dragged from 1 to below the last row, where there
  // is no photo: nothing moves.
  auto click = [&](int index, WPARAM keys) {
    const RECT cell = list->CellRect(index);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    PostMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    PostMessageW(grid, WM_LBUTTONUP, keys, at);
  };
  click(0, 0);
  click(1, MK_SHIFT);
  ASSERT_TRUE(bwtest::PumpUntil([&] { return list->Selection() == std::vector<uint8_t>{1, 1, 0}; }));
  RECT shapeBox = {}, windowRect = {};
  int kind = ERROR;
  bool inGap = true, inPieces = false;
  using Step = bwtest::InputStep;
  // (Pressed away from the last click, or the two would make a double click.)
  std::vector<Step> steps = {{Step::kMove, {centre(1).x + 12, centre(1).y + 12}}, {Step::kDown}};
  const POINT from = {centre(1).x + 12, centre(1).y + 12};
  for (int i = 1; i <= 4; ++i) steps.push_back({Step::kMove, {from.x, from.y + 20 * i}});
  // While the button is down, the shape is read from the window itself.
  const TnGrid& g = list->Grid();
  const std::vector<RECT> pieces = DragPictureRects({{g.size, g.pictureHeight}, {72, 96}}, g);
  Step look{Step::kWait};
  look.until = [&] {
    HWND drag = FindWindowW(L"BwMovWnd", nullptr);
    if (!drag || !IsWindowVisible(drag)) return false;
    GetWindowRect(drag, &windowRect);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    kind = GetWindowRgn(drag, shape);
    GetRgnBox(shape, &shapeBox);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : pieces) {
      HRGN piece = CreateRectRgnIndirect(&r);
      CombineRgn(expected, expected, piece, RGN_OR);
      DeleteObject(piece);
    }
    inPieces = EqualRgn(shape, expected) != FALSE;
    // Right of the portrait thumbnail, below the landscape one: black, cut away.
    inGap = PtInRegion(shape, pieces[1].right + 2, pieces[0].bottom + 2) != FALSE;
    DeleteObject(expected);
    DeleteObject(shape);
    return true;
  };
  steps.push_back(look);
  const RECT last = list->CellRect(2);
  POINT below = {(last.left + last.right) / 2, last.bottom + 20};
  ClientToScreen(grid, &below);
  steps.push_back({Step::kMove, below});
  steps.push_back({Step::kUp});
  std::atomic<bool> finished{false};
  std::thread player = bwtest::PlayOnThread(steps, 20, &finished);
  EXPECT_TRUE(bwtest::PumpUntil([&] { return finished.load(); }, 30000));
  player.join();
  bwtest::PumpMessagesFor(100);
  EXPECT_EQ(kind, COMPLEXREGION);
  EXPECT_TRUE(inPieces) << shapeBox.left << "," << shapeBox.top << "," << shapeBox.right << "," << shapeBox.bottom;
  EXPECT_FALSE(inGap);
  EXPECT_EQ(windowRect.right - windowRect.left, g.size + 8);
  EXPECT_EQ(windowRect.bottom - windowRect.top, g.pictureHeight + 8);
  EXPECT_EQ(FindWindowW(L"BwMovWnd", nullptr), nullptr);
  for (int i = 0; i < 3; ++i) {
    std::wstring path;
    ASSERT_TRUE(book.GetImageInfo(i, &path, nullptr, nullptr));
    EXPECT_EQ(path, JoinPath(dir.path(), FormatText(L"p%d.jpg", i)));
  }
}

// The information choice exists only in the editions that offer it, right
// of its label on the bottom row and next to it in the tab order, whatever
// the stored size of the dialog.
TEST_F(TnBrowser, TheInformationChoiceSitsBesideItsLabelInItsEditions) {
  for (int key : {0, 1}) WriteProfileIntEx(L"tdrect", key ? L"right" : L"bottom", key ? 1000 : 760, false);
  const struct {
    int edition;
    int items;  // -1: no choice
    int ledger;
  } cases[] = {{0, -1, 0}, {2, 11, 0}, {2, 7, 2}, {7, 7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edition);
    CBook book;
    FillBook(book, dir.path() + L"\\e" + std::to_wstring(c.edition) + L"_" + std::to_wstring(c.ledger), 4, true);
    book.m_nEdition = c.edition;
    book.m_profile.SetU8(profile_offset::kLedgerVariant, uint8_t(c.ledger));
    book.m_profile.SetSortItemName(3, u"棟");
    Open(book, nullptr);
    HWND label = GetDlgItem(dialog->hwnd(), IDC_TN_INFO_LABEL), info = GetDlgItem(dialog->hwnd(), IDC_TN_INFO);
    EXPECT_EQ(IsWindowVisible(label) != FALSE, c.items >= 0);
    if (c.items < 0) {
      EXPECT_EQ(info, nullptr);
    } else {
      ASSERT_NE(info, nullptr);
      EXPECT_TRUE(IsWindowVisible(info));
      EXPECT_EQ(SendMessageW(info, CB_GETCOUNT, 0, 0), c.items);
      RECT l, i, ok;
      GetWindowRect(label, &l);
      GetWindowRect(info, &i);
      GetWindowRect(GetDlgItem(dialog->hwnd(), IDOK), &ok);
      EXPECT_GT(i.left, l.right - 2);
      EXPECT_LT(i.right, ok.left);
      EXPECT_LT(std::abs((i.top + i.bottom) / 2 - (ok.top + ok.bottom) / 2), 6);
      EXPECT_EQ(GetNextDlgTabItem(dialog->hwnd(), GetDlgItem(dialog->hwnd(), IDC_TN_DELETE), FALSE), info);
      bwtest::SaveWindowScreenshot(dialog->hwnd(), L"browser_info_choice_" + std::to_wstring(c.edition) +
                                                       (c.ledger ? L"_kind" + std::to_wstring(c.ledger) : L"") +
                                                       (IsJapaneseSystem() ? L"_ja" : L"_en"));
      // The entries are the book's; the chosen one is kept as the kind.
      const std::vector<TnInfoChoice> choices = TnInfoChoices(c.edition, book.m_profile);
      ASSERT_EQ(int(choices.size()), c.items);
      for (int i = 0; i < c.items; ++i) {
        std::wstring text(size_t(SendMessageW(info, CB_GETLBTEXTLEN, WPARAM(i), 0)), L'\0');
        SendMessageW(info, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
        EXPECT_EQ(text, choices[size_t(i)].text) << i;
        EXPECT_EQ(int(SendMessageW(info, CB_GETITEMDATA, WPARAM(i), 0)), choices[size_t(i)].kind) << i;
      }
      EXPECT_EQ(dialog->InfoKind(), -1);
      SendMessageW(info, CB_SETCURSEL, 2, 0);
      SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_TN_INFO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(info));
      EXPECT_EQ(dialog->InfoKind(), choices[2].kind);
    }
    // The thumbnails' tips of these editions answer with no text.
    HWND tip = dialog->List()->ToolTip();
    EXPECT_EQ(tip != nullptr, c.items >= 0);
    if (tip) {
      EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 4);  // one a thumbnail
      NMTTDISPINFOW ask = {};
      ask.hdr = {tip, 0, UINT(TTN_GETDISPINFOW)};
      wcscpy(ask.szText, L"stale");
      SendMessageW(dialog->List()->hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&ask));
      EXPECT_STREQ(ask.lpszText ? ask.lpszText : L"(none)", L"");
      EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 1024);
    }
    dialog->Destroy();
    dialog.reset();
  }
}

}  // namespace
