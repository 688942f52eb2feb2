// The web book with a stand-in page renderer: page and image counts, music
// limit, page height, media entries after their page, PNG pages, and the
// temporary page folder gone on every path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_file.h"
#include "bookmodel/portable/book_file_stream.h"
#include "bookmodel/tests/model_prompts.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace {

// Reads four bytes as a little-endian number: 00 03 00 00 gives 768. Without the uint8_t casts a
// char above 0x7F would sign-extend over the higher bytes.
uint32_t U32At(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// The rendered layout read back from its table.
struct WebBook {
  std::string profile, music;
  std::vector<std::string> pages;
  struct Media {
    // Number of pages read before this entry.
    size_t afterPage;
    std::u16string name;
    int32_t show, rect[4];
    std::string bytes;
  };
  std::vector<Media> media;
  std::string links;
  // Stays false unless Parse reaches the link block, so a file that is cut short can be told from
  // a whole one.
  bool ok = false;
};

// Walks the file in its stored order: 27 bytes of signature, 65536 of profile, music behind its
// length, then page and media entries until the link block.
WebBook Parse(const std::string& f) {
  WebBook b;
  const std::string media(kMediaEntryMarker, kEntryMarkerSize), links(kLinkBlockMarker, kEntryMarkerSize);
  if (f.compare(0, 27, "Brambleworx Doduv File V2.0") != 0) return b;
  size_t at = 27;
  b.profile = f.substr(at, 65536);
  at += 65536;
  uint32_t n = U32At(f, at);
  b.music = f.substr(at + 4, n);
  at += 4 + n;
  while (at + 22 <= f.size()) {
    // The markers are tested before anything is read as a length, because a page has no marker of
    // its own and starts straight with its byte count.
    if (f.compare(at, 22, links) == 0) {
      b.links = f.substr(at + 22);
      b.ok = true;
      return b;
    }
    if (f.compare(at, 22, media) == 0) {
      WebBook::Media m;
      m.afterPage = b.pages.size();
      const char16_t* name = reinterpret_cast<const char16_t*>(f.data() + at + 22);
      m.name.assign(name, std::char_traits<char16_t>::length(name));
      // The name sits in a fixed field of 516 bytes, zero-terminated, so the step is the same for
      // a short name. From here show is at 0, the rectangle at 4 to 19, the byte count at 20 and
      // the data at 24.
      at += 22 + 516;
      m.show = int32_t(U32At(f, at));
      for (int i = 0; i < 4; ++i) m.rect[i] = int32_t(U32At(f, at + 4 + 4 * i));
      n = U32At(f, at + 20);
      m.bytes = f.substr(at + 24, n);
      at += 24 + n;
      b.media.push_back(m);
      continue;
    }
    n = U32At(f, at);
    b.pages.push_back(f.substr(at + 4, n));
    at += 4 + n;
  }
  return b;
}

// Other programs may keep such folders too, so tests compare the count before and after a write
// and not with zero.
size_t TempFolderCount() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::vector<std::wstring> folders;
  ListFolder(temp, folders, false, true);
  size_t n = 0;
  for (const std::wstring& f : folders) n += f.size() > 4 && f.compare(f.size() - 4, 4, L".tmp") == 0;
  return n;
}

class WebBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    book.m_strBookDir = dir / L"book";
    CreateFolderPath(book.m_strBookDir);
    book.m_bOwnFolder = 1;
    book.m_profile.SetPageSize(64, 96);
    // A count that fits no test's spreads, so a correct count in the file must come from the
    // writer.
    book.m_profile.SetImageCount(7);
    book.m_profile.SetTitle(u"A\r\nB");
    SetBookPageRenderer([this](CBook& b, const _BOOKPROFILE& profile, int index, std::vector<RenderedMedia>& media) {
      rendered.push_back(index);
      // Pages -3 to 59 come before page 60, which makes 63 steps if one is given after each page.
      if (index == 60 && progress.runs().size() == 1 && !progress.runs()[0].closed)
        stepsAtPage60 = progress.runs()[0].steps.size();
      if (index == failAt) return std::unique_ptr<CImg>();
      // Negative indexes are single pages, 64 pixels wide here; from 0 up they are spreads of two
      // pages, 128 wide.
      int w = profile.PageWidth() * (index >= 0 ? 2 : 1);
      auto image = std::make_unique<CImg>();
      if (!image->Create(w, profile.PageHeight(), 24)) return std::unique_ptr<CImg>();
      FillImage(image.get(), w, profile.PageHeight(), RGB(10, 200, 30));
      if (index == mediaFrameSpread) media.push_back({{4, 4, 40, 40}, movie, 4, 0});
      return image;
    });
  }
  // The renderer captures this fixture, so it must be taken out before the fixture is destroyed.
  void TearDown() override { SetBookPageRenderer(nullptr); }
  void Spreads(int n) {
    for (int i = 0; i < n; ++i) book.m_arrSpreadPages.push_back(std::make_unique<CSpreadPage>());
  }
  // The movie attached to the top-left quarter of a spread, controls shown.
  void AttachMovie(int spread) {
    auto add = std::make_unique<_SPADD>();
    add->spread = spread;
    // In ten-thousandths of the spread: 5000 of 128 pixels is 64, and of 96 pixels 48.
    add->rect = {0, 0, 5000, 5000};
    add->path.assign(movie.begin(), movie.end());
    add->showControls = 1;
    book.m_arrAddFiles.push_back(std::move(add));
  }
  // Parses whatever is at the target afterwards, which after a failed write is the earlier file.
  WebBook Write(int expect = 1) {
    EXPECT_EQ(WriteBookFile(nullptr, target, {&book, kBookFileWeb}), expect);
    return Parse(bwtest::ReadBytes(target));
  }
  // Declared first, because target and movie are built from it and members are initialized in
  // declaration order.
  bwtest::TempDir dir;
  CBook book;
  std::wstring target = dir / L"web.q7folio";
  std::wstring movie = dir / L"book\\clip.wmv";
  std::vector<int> rendered;
  // Both defaults lie outside the indexes rendered, -3 to 99, so nothing fails and no frame media
  // is reported unless a test asks for it.
  int failAt = 1000, mediaFrameSpread = -100;
  bwtest::ProgressRecorder progress;
  size_t stepsAtPage60 = 0;  // progress steps given while that page renders
};

// Spreads stop at 100: three single pages and spreads 0 to 99 make 103 pages, and two images for
// each stored spread make 200.
TEST_F(WebBookTest, HundredTwentySpreadsStoreAHundredAndThreePages) {
  Spreads(120);
  WebBook web = Write();
  ASSERT_TRUE(web.ok);
  EXPECT_EQ(web.pages.size(), 103u);
  EXPECT_EQ(rendered.front(), -3);
  EXPECT_EQ(rendered.back(), 99);
  // The write reports its progress page by page while it runs.
  EXPECT_EQ(stepsAtPage60, 63u);
  ASSERT_EQ(progress.runs().size(), 1u);
  EXPECT_EQ(progress.runs()[0].steps.back(), 103);
  EXPECT_TRUE(progress.runs()[0].closed);
  _BOOKPROFILE p;
  memcpy(p.bytes, web.profile.data(), kProfileSize);
  EXPECT_EQ(p.ImageCount(), 200);
  EXPECT_EQ(p.Title(), u"A  B");
  EXPECT_EQ(uint8_t(web.pages[0][0]), 0xFF);  // JPEG
  EXPECT_EQ(uint8_t(web.pages[0][1]), 0xD8);
  EXPECT_EQ(web.links, std::string(4, '\0'));
}

TEST_F(WebBookTest, MusicOverTheLimitIsLeftOut) {
  Spreads(1);
  bwtest::WriteBytes(book.m_strBookDir + L"\\bgm", std::string(6 << 20, 'm'));
  EXPECT_TRUE(Write().music.empty());
  bwtest::WriteBytes(book.m_strBookDir + L"\\bgm", "small music");
  EXPECT_EQ(Write().music, "small music");
}

TEST_F(WebBookTest, TallPagesAreScaledTo768) {
  Spreads(1);
  book.m_profile.SetPageSize(700, 1000);
  WebBook web = Write();
  _BOOKPROFILE p;
  memcpy(p.bytes, web.profile.data(), kProfileSize);
  EXPECT_EQ(p.PageHeight(), 768);
  // 700 x 768 / 1000 is 537.6, rounded up. The spread below is scaled from its own 1400 pixels, so
  // it is 1075 wide and not twice 538.
  EXPECT_EQ(p.PageWidth(), 538);
  ASSERT_EQ(web.pages.size(), 4u);
  CImg page;
  ASSERT_TRUE(LoadImageFromStream(web.pages[3].data(), web.pages[3].size(), &page));
  EXPECT_EQ(page.GetHeight(), 768);
  EXPECT_EQ(page.GetWidth(), 1075);  // 1400 x 768 / 1000
}

TEST_F(WebBookTest, MediaEntriesFollowTheirPage) {
  Spreads(5);
  bwtest::WriteBytes(movie, "MOVIE");
  // The first movie belongs to no spread that is rendered and must yield no entry. The second
  // follows pages -3 to 3, seven in all.
  for (int spread : {-10000000, 3}) AttachMovie(spread);
  mediaFrameSpread = 1;
  WebBook web = Write();
  ASSERT_TRUE(web.ok);
  ASSERT_EQ(web.media.size(), 2u);
  EXPECT_EQ(web.media[0].afterPage, 5u);  // pages -3, -2, -1, 0, 1
  EXPECT_EQ(web.media[0].show, 0);
  EXPECT_EQ(web.media[0].rect[2], 40);
  EXPECT_EQ(web.media[1].afterPage, 7u);  // after spread 3 only, not on every spread
  EXPECT_EQ(web.media[1].name, u"clip.wmv");
  EXPECT_EQ(web.media[1].show, 1);
  EXPECT_EQ(web.media[1].rect[2], 64);  // half of a 128-pixel spread
  EXPECT_EQ(web.media[1].rect[3], 48);
  EXPECT_EQ(web.media[1].bytes, "MOVIE");
}

// With the program's own renderer: an attached movie is entered once, after
// its own spread only (the renderer's frame infos hold frames, not objects).
TEST_F(WebBookTest, RealRendererEntersAttachedMediaOnce) {
  SetBookPageRenderer(nullptr);
  Spreads(5);
  bwtest::WriteBytes(movie, "MOVIE");
  for (int spread : {-1, 3}) AttachMovie(spread);
  WebBook web = Write();
  ASSERT_TRUE(web.ok);
  ASSERT_EQ(web.media.size(), 1u);
  EXPECT_EQ(web.media[0].afterPage, 7u);
}

TEST_F(WebBookTest, PngPagesWhenTheBookAsksForThem) {
  Spreads(1);
  book.m_profile.SetU8(profile_offset::kPngPages, 1);
  WebBook web = Write();
  ASSERT_EQ(web.pages.size(), 4u);
  // The hex escape ends at P, which is no hex digit, so four characters are compared.
  for (const std::string& page : web.pages) EXPECT_EQ(page.compare(0, 4, "\x89PNG"), 0);
}

TEST_F(WebBookTest, FailedPageLeavesNoFileAndNoPageFolder) {
  Spreads(5);
  bwtest::WriteBytes(target, "older");
  const size_t folders = TempFolderCount();
  // Five pages have been rendered by then, so there is work to clean up.
  failAt = 2;
  Write(0);
  EXPECT_EQ(bwtest::ReadBytes(target), "older");
  EXPECT_EQ(TempFolderCount(), folders);
  EXPECT_EQ(bwtest::FilesIn(dir.path()), (std::vector<std::wstring>{L"book", L"web.q7folio"}));
  failAt = 1000;
  Write(1);
  EXPECT_EQ(TempFolderCount(), folders);
}

}  // namespace
