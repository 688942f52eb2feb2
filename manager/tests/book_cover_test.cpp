// The book list's cover: the rendered front cover fitted into 94 x 94.
#include <gtest/gtest.h>

#include "manager/storage/book_entry.h"
#include "manager/tests/storage_fixture.h"

namespace {

struct CoverTest : ::testing::Test, mtest::StorageTest {
  ~CoverTest() override { SetFrontCoverRenderer(nullptr); }
  // Renders a page of `size` in one colour, counting the calls.
  void RenderPagesOf(SIZE size) {
    SetFrontCoverRenderer([this, size](CBook&) -> std::unique_ptr<CImg> {
      ++renders;
      if (size.cx == 0) return nullptr;
      auto page = std::make_unique<CImg>();
      if (!page->Create(size.cx, size.cy, 24) || !FillImage(page.get(), size.cx, size.cy, RGB(200, 40, 10)))
        return nullptr;
      return page;
    });
  }
  int renders = 0;
};

TEST_F(CoverTest, FitsThePageInto94By94AndKeepsIt) {
  const struct {
    SIZE page, cover;
  } cases[] = {
      {{600, 300}, {94, 47}},
      {{20, 40}, {47, 94}},  // small covers are enlarged
      {{94, 94}, {94, 94}},
      {{2000, 10}, {94, 1}},
  };
  for (const auto& c : cases) {
    RenderPagesOf(c.page);
    renders = 0;
    CBok entry(3, false);
    CImg* cover = entry.GetCover();
    ASSERT_NE(cover, nullptr) << c.page.cx;
    EXPECT_EQ(cover->GetWidth(), c.cover.cx);
    EXPECT_EQ(cover->GetHeight(), c.cover.cy);
    EXPECT_EQ(cover->GetBPP(), 24);
    const uint8_t* pixel = static_cast<const uint8_t*>(cover->GetPixelAddress(c.cover.cx / 2, c.cover.cy / 2));
    EXPECT_EQ(RGB(pixel[2], pixel[1], pixel[0]), RGB(200, 40, 10));
    EXPECT_EQ(entry.GetCover(), cover);
    EXPECT_EQ(renders, 1);
  }
}

TEST_F(CoverTest, NoCoverWhenRenderingFailsOrTheBookIsUnreadable) {
  RenderPagesOf({0, 0});
  CBok entry(3, false);
  EXPECT_EQ(entry.GetCover(), nullptr);
  EXPECT_EQ(entry.GetCover(), nullptr);
  EXPECT_EQ(renders, 2);  // tried again on the next draw

  RenderPagesOf({50, 50});
  renders = 0;
  CBok unreadable(3, false);
  mtest::Put(dir.path() + L"\\b\\data", "not a data file");
  unreadable.LoadFromFolder(dir.path(), dir.path() + L"\\b");
  ASSERT_FALSE(unreadable.IsReadable());
  EXPECT_EQ(unreadable.GetCover(), nullptr);
  EXPECT_EQ(renders, 0);

}

// The page renderer's front cover of a new book: one 512 x 768 page.
TEST_F(CoverTest, ThePageRendererDrawsTheCover) {
  CBok entry(3, false);
  CImg* cover = entry.GetCover();
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->GetHeight(), 94);
  EXPECT_NEAR(cover->GetWidth(), 63, 1);
  EXPECT_EQ(cover->GetBPP(), 24);
}

}  // namespace
