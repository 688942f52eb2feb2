// The hover preview: the image cycler on its own, and the main view showing
// its pictures beside a cursor resting on a book's cover.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "foundation/paths.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "manager/shell/image_cycler.h"
#include "manager/storage/book_entry.h"
#include "manager/tests/storage_fixture.h"
#include "manager/tests/view_fixture.h"

namespace {

using mtest::MakeBook;
using mtest::Numbered;

bool WriteJpeg(const std::wstring& path, int cx, int cy, COLORREF colour) {
  CImg img;
  return img.Create(cx, cy, 24) && FillImage(&img, cx, cy, colour) && img.SaveAsJpeg(path);
}

// A loader that records the order of the photos asked for.
struct RecordingLoader {
  std::mutex lock;
  std::vector<std::wstring> asked;
  std::atomic<DWORD> delay{0};
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~RecordingLoader() { CloseHandle(entered); }
  size_t Count() {
    std::lock_guard<std::mutex> g(lock);
    return asked.size();
  }
  CImageCycler::PhotoLoader Loader(bool readable = true) {
    return [this, readable](const std::wstring& path) -> std::unique_ptr<CImg> {
      {
        std::lock_guard<std::mutex> g(lock);
        asked.push_back(path);
      }
      SetEvent(entered);
      if (delay) Sleep(delay);
      if (!readable) return nullptr;
      auto img = std::make_unique<CImg>();
      if (!img->Create(8, 8, 24)) return nullptr;
      return img;
    };
  }
};

TEST(ImageCycler, LoadsThePhotosInOrderAndWrapsAround) {
  RecordingLoader rec;
  CImageCycler cycler;
  cycler.SetLoader(rec.Loader());
  cycler.SetStepInterval(20);
  ASSERT_TRUE(cycler.Start());
  cycler.SetPhotos({L"a", L"b", L"c"});
  ASSERT_TRUE(bwtest::PumpUntil([&] { return rec.Count() >= 7; }));
  cycler.Stop();
  EXPECT_FALSE(cycler.IsRunning());
  std::vector<std::wstring> first(rec.asked.begin(), rec.asked.begin() + 7);
  EXPECT_EQ(first, (std::vector<std::wstring>{L"a", L"b", L"c", L"a", L"b", L"c", L"a"}));
  EXPECT_TRUE(cycler.Current());

  // A new book starts again at its first photo; none drops the picture.
  cycler.SetPhotos({});
  EXPECT_FALSE(cycler.Current());
}

TEST(ImageCycler, StopIsPromptEvenDuringALoad) {
  for (DWORD delay : {0u, 300u}) {
    RecordingLoader rec;
    rec.delay = delay;
    CImageCycler cycler;
    cycler.SetLoader(rec.Loader());
    // A minute's step: a stop that waited for the next step, or for
    // nothing to do, would take a minute or for ever; a prompt one takes
    // the load in hand and the time a busy machine adds.
    cycler.SetStepInterval(60000);
    ASSERT_TRUE(cycler.Start());
    if (delay) {
      cycler.SetPhotos({L"slow"});
      ASSERT_EQ(WaitForSingleObject(rec.entered, 2000), WAIT_OBJECT_0);
    } else {
      Sleep(50);  // idle, nothing to load
    }
    const DWORD t0 = GetTickCount();
    cycler.Stop();
    EXPECT_LT(GetTickCount() - t0, 5000u) << delay;
    EXPECT_FALSE(cycler.IsRunning());
    ASSERT_TRUE(cycler.Start());  // and starts again
    cycler.Stop();
  }
}

TEST(ImageCycler, UnreadablePhotosShowNothingAndTheThreadRests) {
  bwtest::TempDir dir;
  const std::wstring good = dir.path() + L"\\good.jpg", corrupt = dir.path() + L"\\corrupt.jpg",
                     missing = dir.path() + L"\\missing.jpg", huge = dir.path() + L"\\huge.jpg";
  ASSERT_TRUE(WriteJpeg(good, 40, 30, RGB(200, 40, 40)));
  ASSERT_TRUE(WriteJpeg(huge, 4000, 3000, RGB(40, 200, 40)));
  bwtest::WriteBytes(corrupt, std::string("\xFF\xD8\xFF\xE0 not really a photo", 24));

  // A huge photo comes out fitted into the preview size.
  std::unique_ptr<CImg> big = LoadPreviewPhoto(huge);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->GetWidth(), kPreviewSide);
  EXPECT_EQ(big->GetHeight(), 96);
  EXPECT_FALSE(LoadPreviewPhoto(corrupt));
  EXPECT_FALSE(LoadPreviewPhoto(missing));

  struct Case {
    std::vector<std::wstring> photos;
    bool shows;
  } cases[] = {{{corrupt, missing}, false}, {{missing, corrupt, good}, true}};
  for (const Case& c : cases) {
    std::atomic<int> loads{0};
    CImageCycler cycler;
    cycler.SetLoader([&](const std::wstring& path) {
      ++loads;
      return LoadPreviewPhoto(path);
    });
    cycler.SetStepInterval(10);
    ASSERT_TRUE(cycler.Start());
    cycler.SetPhotos(c.photos);
    if (c.shows) {
      ASSERT_TRUE(bwtest::PumpUntil([&] { return cycler.Current() != nullptr; }, 3000));
      EXPECT_EQ(cycler.Current()->GetWidth(), 40);
    } else {
      ASSERT_TRUE(bwtest::PumpUntil([&] { return loads >= int(c.photos.size()); }, 3000));
      Sleep(300);
      EXPECT_EQ(loads, int(c.photos.size()));  // each tried once, then rest
      EXPECT_FALSE(cycler.Current());
      EXPECT_FALSE(cycler.Waiting());
    }
    cycler.Stop();
  }
}

class HoverPreview : public ::testing::Test, public mtest::StorageTest {
 protected:
  HoverPreview() {
    GetModuleFolder(programs);
    programs += L"manager_test_programs\\";
    CreateFolderPath(Root());
    SetFrontCoverRenderer([](CBook&) -> std::unique_ptr<CImg> {
      auto page = std::make_unique<CImg>();
      if (!page->Create(60, 90, 24) || !FillImage(page.get(), 60, 90, RGB(70, 110, 170))) return nullptr;
      return page;
    });
  }
  ~HoverPreview() override {
    if (app) app->DestroyMainFrame();
    app.reset();
    SetFrontCoverRenderer(nullptr);
  }
  std::wstring Root() { return dir.path() + L"\\root"; }

  std::wstring programs;
  std::unique_ptr<CShelfwrightApp> app;
};

TEST_F(HoverPreview, RestingOnACoverShowsThePhotosBesideTheCursor) {
  const std::wstring shelf = Numbered(Root(), 0);
  CreateFolderPath(shelf);
  for (int b = 0; b < 2; ++b) {
    const std::wstring book = Numbered(shelf, b);
    MakeBook(book, "book" + std::to_string(b), 3, 1, 3);
    // Real photos, one big, in the book's frames.
    const COLORREF colours[] = {RGB(220, 80, 60), RGB(60, 160, 90), RGB(70, 90, 200)};
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(WriteJpeg(book + L"\\book" + std::to_wstring(b) + L"_" + std::to_wstring(i) + L".jpg",
                            i == 0 ? 2400 : 160, i == 0 ? 1600 : 120, colours[i]));
  }
  app = std::make_unique<CShelfwrightApp>();
  CChildView* view = mtest::OpenMainFrame(*app, 3, Root(), programs);
  ASSERT_TRUE(view);
  HWND frame = app->Frame()->hwnd();
  SetForegroundWindow(frame);
  bwtest::PumpUntil([&] { return app->m_bAppActive != 0 && GetActiveWindow() == frame; }, 2000);
  app->m_bAppActive = 1;

  HWND list = GetDlgItem(view->hwnd(), kBookListId);
  ASSERT_TRUE(list);
  RECT item;
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)), LB_ERR);
  POINT cover = {item.left + 37 + 47, item.top + 50};  // the middle of the second book's cover
  ClientToScreen(list, &cover);
  HWND preview = view->m_wndPreview.hwnd();
  ASSERT_TRUE(preview);

  bwtest::MouseMoveTo(cover);
  const DWORD t0 = GetTickCount();
  ASSERT_TRUE(bwtest::PumpUntil([&] { return IsWindowVisible(preview) != 0; }, 2000));
  EXPECT_LT(GetTickCount() - t0, 1200u);
  RECT r;
  GetWindowRect(preview, &r);
  EXPECT_EQ(r.left, cover.x + 16);
  EXPECT_LE(r.right - r.left, kPreviewSide);
  EXPECT_LE(r.bottom - r.top, kPreviewSide);
  EXPECT_LE(std::abs((r.top + r.bottom) / 2 - cover.y), 1);
  EXPECT_EQ(r.right - r.left, kPreviewSide);  // the big first photo, fitted
  bwtest::PumpMessagesFor(300);
  RECT shot = {0, 0, 0, 0};
  GetWindowRect(frame, &shot);
  shot.right = std::max(shot.right, r.right + 10);
  EXPECT_TRUE(bwtest::SaveScreenPng(shot, bwtest::ScreenshotDir() + L"\\manager_hover_preview.png"));

  // The next photo follows about a second later (a smaller one).
  ASSERT_TRUE(bwtest::PumpUntil(
      [&] {
        GetWindowRect(preview, &r);
        return r.right - r.left == 128 && r.bottom - r.top == 96;
      },
      3000));

  // Off the list: the preview goes at the next tick.
  RECT listRect;
  GetWindowRect(list, &listRect);
  bwtest::MouseMoveTo({listRect.left - 30, listRect.top + 10});
  EXPECT_TRUE(bwtest::PumpUntil([&] { return !IsWindowVisible(preview); }, 1000));

  // Back on a cover, then the shelf changes under it: no preview of a stale book.
  bwtest::MouseMoveTo(cover);
  ASSERT_TRUE(bwtest::PumpUntil([&] { return IsWindowVisible(preview) != 0; }, 2000));
  view->DetachLists();
  EXPECT_FALSE(IsWindowVisible(preview));
  view->RefreshBookList();
  bwtest::PumpMessagesFor(600);
  EXPECT_TRUE(view->m_cycler.IsRunning());
  // Destroying the view stops and joins the thread (the fixture does it).
}

}  // namespace
