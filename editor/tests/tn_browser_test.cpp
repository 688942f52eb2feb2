// The thumbnail browser's grid keeps its last drawing and moves it on a
// scroll step, drawing only the rows that come into view: after any run of
// steps the window must show exactly what a whole new drawing shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "editor/shell/tn_creator.h"
#include "editor/shell/tn_dlg.h"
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

  // Opens the browser in the copy mode on `book`.
  void Open(CBook& book, CTnCreator* workers) {
    dialog = std::make_unique<CTnDlg>(nullptr, book, kTnChooseCopy, -1, nullptr);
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

// The information choice exists only in the editions that offer it, right
// of its label on the bottom row and next to it in the tab order, whatever
// the stored size of the dialog.
TEST_F(TnBrowser, TheInformationChoiceSitsBesideItsLabelInItsEditions) {
  for (int key : {0, 1}) WriteProfileIntEx(L"tdrect", key ? L"right" : L"bottom", key ? 1000 : 760, false);
  const struct {
    int edition;
    int items;  // -1: no choice
  } cases[] = {{0, -1}, {2, 11}, {7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edition);
    CBook book;
    FillBook(book, dir.path() + L"\\e" + std::to_wstring(c.edition), 4, true);
    book.m_nEdition = c.edition;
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
                                                       (IsJapaneseSystem() ? L"_ja" : L"_en"));
    }
    dialog->Destroy();
    dialog.reset();
  }
}

}  // namespace
