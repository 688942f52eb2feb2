// Frame thumbnails: cache files beside the photos, their staleness and
// damage, the memory budget, and a worker saving caches while frames load.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/thumbnail_cache.h"
#include "foundation/exif_info.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"
#include "bookmodel/tests/pixel_support.h"
#include "foundation/tests/portable/exif_test_builder.h"

namespace {

using namespace pixeltest;
using exiftest::Bytes;
using exiftest::Dir;
using exiftest::JpegParts;
using exiftest::Tiff;

// Reads the size from the file itself, not from a frame, so it shows what was really written. A
// file that cannot be loaded gives 0 x 0.
SIZE FileSize(const std::wstring& path) {
  CImg img;
  if (!LoadImageFile(path, &img)) return {0, 0};
  return {img.GetWidth(), img.GetHeight()};
}

COLORREF CentrePixel(const CImg* img) { return Pixel(*img, img->GetWidth() / 2, img->GetHeight() / 2); }

// A frame whose photo has a temporary folder to itself. The folder is declared first and so
// destroyed last, after the frame. The constructor sets just the path; the photo file may be
// written later or not at all.
struct PhotoFrame {
  bwtest::TempDir dir;
  CFrame frame;
  explicit PhotoFrame(const std::wstring& name) { frame.SetPhoto(dir / name, 4); }
  std::wstring Photo() const { return frame.m_strPhotoPath; }
};

}  // namespace

// The longer side becomes 512, for small photos too: 300 x 200 grows to 512 x 341 (341.3 rounded),
// and 200 x 900 shrinks to 114 x 512 (113.8 rounded).
TEST(ThumbnailCache, CacheCasesBySize) {
  struct Case {
    SIZE photo;
    SIZE thumbnail;
  } cases[] = {{{4000, 3000}, {512, 384}}, {{300, 200}, {512, 341}}, {{200, 900}, {114, 512}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo.cx);
    PhotoFrame f(L"photo.jpg");
    ASSERT_TRUE(WriteSolid(f.Photo(), c.photo.cx, c.photo.cy, RGB(200, 40, 40)));
    // The first request decodes the photo, notes its full size in m_szImage and leaves the
    // thumbnail in the cache folder beside the photo, under the photo's name.
    CImg* thumb = f.frame.GetThumbnail();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetWidth(), c.thumbnail.cx);
    EXPECT_EQ(thumb->GetHeight(), c.thumbnail.cy);
    EXPECT_EQ(f.frame.m_szImage.cx, c.photo.cx);
    EXPECT_EQ(f.frame.m_szImage.cy, c.photo.cy);
    EXPECT_EQ(f.frame.m_strCacheJpg, f.dir / L"cache\\photo.jpg");
    EXPECT_EQ(FileSize(f.frame.m_strCacheJpg).cx, c.thumbnail.cx);
    EXPECT_EQ(FileSize(f.frame.m_strCacheJpg).cy, c.thumbnail.cy);
    EXPECT_TRUE(Near(CentrePixel(thumb), RGB(200, 40, 40)));
    // A second frame of the same photo takes the cache and learns the
    // photo's size from its header.
    CFrame again;
    again.SetPhoto(f.Photo(), 4);
    ASSERT_NE(again.GetThumbnail(), nullptr);
    EXPECT_EQ(again.m_szImage.cx, c.photo.cx);
    EXPECT_EQ(again.m_szImage.cy, c.photo.cy);
  }
}

TEST(ThumbnailCache, StaleAndDamagedCachesAreRebuilt) {
  PhotoFrame f(L"photo.png");
  ASSERT_TRUE(WriteSolid(f.Photo(), 800, 600, RGB(30, 160, 30)));
  CreateFolderPath(f.dir / L"cache");
  // An older version's 256 x 192 cache, then a cache cut off half-way.
  ASSERT_TRUE(WriteSolid(f.frame.m_strCacheJpg, 256, 192, RGB(0, 0, 255)));
  CImg* thumb = f.frame.GetThumbnail();
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 512);
  EXPECT_EQ(thumb->GetHeight(), 384);
  EXPECT_TRUE(Near(CentrePixel(thumb), RGB(30, 160, 30)));
  // The rebuilt thumbnail also replaced the old file, so the next load need not decode the photo
  // again.
  EXPECT_EQ(FileSize(f.frame.m_strCacheJpg).cx, 512);

  std::string whole = bwtest::ReadBytes(f.frame.m_strCacheJpg);
  // Keeps the first third of the JPEG, so the header is whole and still gives the right size; the
  // damage lies in the picture data.
  ASSERT_TRUE(bwtest::WriteBytes(f.frame.m_strCacheJpg, whole.substr(0, whole.size() / 3)));
  // Frees the image in memory and leaves the file, so the next request has to read the damaged
  // cache.
  f.frame.DiscardThumbnail();
  thumb = f.frame.GetThumbnail();
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 512);
  EXPECT_EQ(bwtest::ReadBytes(f.frame.m_strCacheJpg).size(), whole.size());

  // In contrast to DiscardThumbnail, this removes the cache file as well as the image.
  f.frame.DiscardCache();
  EXPECT_EQ(f.frame.m_pThumbnail, nullptr);
  EXPECT_EQ(PathExists(f.frame.m_strCacheJpg), kPathMissing);
}

// For a media file the cache is a small bitmap. Its 32 x 32 would be stale for a photo, but here
// it must be kept, since the movie cannot be decoded to make another.
TEST(ThumbnailCache, MediaIconCacheIsNotStale) {
  PhotoFrame f(L"movie.wmv");
  ASSERT_TRUE(bwtest::WriteBytes(f.Photo(), "not really a movie"));
  CreateFolderPath(f.dir / L"cache");
  ASSERT_TRUE(WriteSolid(f.frame.m_strCacheBmp, 32, 32, RGB(10, 20, 200)));
  CImg* thumb = f.frame.GetThumbnail();
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 32);
  // No tolerance is needed, as a bitmap stores its colours without loss.
  EXPECT_TRUE(Near(CentrePixel(thumb), RGB(10, 20, 200), 0));
  EXPECT_EQ(PathExists(f.frame.m_strCacheBmp), kPathFile);
  EXPECT_EQ(PathExists(f.frame.m_strCacheJpg), kPathMissing);
}

// A file called null.jpg gives a white 100 x 100 picture without being read, and not even the
// cache folder is created for it.
TEST(ThumbnailCache, NullPhotoWritesNoCache) {
  PhotoFrame f(L"null.jpg");  // the blank placeholder, not even on disk
  CImg* thumb = f.frame.GetThumbnail();
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 100);
  EXPECT_EQ(thumb->GetHeight(), 100);
  EXPECT_TRUE(Near(CentrePixel(thumb), RGB(255, 255, 255), 0));
  EXPECT_EQ(PathExists(f.dir / L"cache"), kPathMissing);
  CFrame empty;  // a frame without a photo has nothing to show
  EXPECT_EQ(empty.GetThumbnail(), nullptr);
}

TEST(ThumbnailCache, ShootingDateFromExifElseFileTime) {
  bwtest::TempDir dir;
  Tiff t(true);
  // Builds a JPEG with the given text in EXIF tag 0x9003, DateTimeOriginal, which belongs in the
  // sub-directory the Exif pointer leads to and not beside the maker's name.
  auto taken = [&](const std::string& time) {
    JpegParts parts;
    parts.tiff = t.Build(Dir{{t.Ascii(0x010F, "Maker"), t.ExifPointer(Dir{{t.Ascii(0x9003, time)}})}});
    Bytes b = exiftest::Jpeg(parts);
    return std::string(b.begin(), b.end());
  };
  struct Case {
    const wchar_t* name;
    std::string exifTime;  // empty: a photo without EXIF
    std::wstring expected;
  } cases[] = {
      {L"dated.jpg", "2009:05:17 10:22:31", L"2009-05-17 10:22:31"},
      {L"short.jpg", "2009:05", L"2009:05"},
      {L"plain.png", "", L""},
  };
  // A full EXIF time gets dashes in its date, a short one comes back as it stands, and a photo
  // without EXIF takes the time of its file. All three return 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = dir / c.name;
    if (c.exifTime.empty())
      WriteSolid(path, 8, 8, RGB(0, 0, 0));
    else
      ASSERT_TRUE(bwtest::WriteBytes(path, taken(c.exifTime)));
    CFrame frame;
    frame.SetPhoto(path, 4);
    std::wstring date, fileDate;
    EXPECT_EQ(frame.GetShootingDate(date), 1);
    ASSERT_TRUE(GetFileDateText(path, fileDate));
    EXPECT_EQ(date, c.expected.empty() ? fileDate : c.expected);
  }
}

TEST(ThumbnailCache, MemoryStaysWithinTheBudget) {
  // The budget holds for the whole process, so it is put back at the end.
  const ThumbnailBudget saved = GetThumbnailBudget();
  bwtest::TempDir dir;
  ASSERT_TRUE(WriteSolid(dir / L"p.png", 512, 64, RGB(90, 90, 90)));
  // The photo's longer side is already 512, so the thumbnail keeps its 512 x 64 pixels. At three
  // bytes each that makes 98304 bytes.
  const size_t one = 512 * 64 * 3;
  // Earlier tests may have left thumbnails in memory, so the limits are counted from here and not
  // from zero.
  const size_t before = ThumbnailsInMemory();
  // Leaves room in bytes for three more thumbnails of this size, so loading eight must free some
  // on the way.
  SetThumbnailBudget({before * one + 3 * one, before + 2});
  {
    std::vector<std::unique_ptr<CFrame>> frames;
    for (int i = 0; i < 8; ++i) {
      frames.push_back(std::make_unique<CFrame>());
      frames.back()->SetPhoto(dir / L"p.png", 4);
      ASSERT_NE(frames.back()->GetThumbnail(), nullptr);
      // Checked after each load, because the budget has to hold at all times and not just at the
      // end.
      EXPECT_LE(ThumbnailsInMemory(), before + 3);
    }
    // The oldest were freed and come back from the cache on demand.
    EXPECT_EQ(frames[0]->m_pThumbnail, nullptr);
    EXPECT_NE(frames[7]->m_pThumbnail, nullptr);
    // A pointer got from GetThumbnail may be freed when another frame loads, so the frame is asked
    // again instead of keeping the old one.
    ASSERT_NE(frames[0]->GetThumbnail(), nullptr);
    EXPECT_EQ(frames[0]->GetThumbnail()->GetWidth(), 512);
  }
  // The frames went out of scope with the block above; the count can return to its start just
  // after that.
  EXPECT_EQ(ThumbnailsInMemory(), before);  // frames that go free their thumbnails
  SetThumbnailBudget(saved);
}

// A worker keeps replacing the cache file while the frame reloads it: every
// thumbnail the frame gets is a whole picture.
TEST(ThumbnailCache, SaverRacingTheLoaderNeverGivesATruncatedThumbnail) {
  // A strip of 512 x 16 already has the thumbnail's width, so photo and cache files have the same
  // size and no load counts as stale.
  PhotoFrame f(L"strip.png");
  ASSERT_TRUE(WriteSolid(f.Photo(), 512, 16, RGB(0, 200, 0)));
  // The worker's pictures are red and blue and the photo is green, so all three are valid results:
  // a frame that finds no usable cache may decode the photo.
  CImg red, blue;
  ASSERT_TRUE(red.Create(512, 16, 24) && FillImage(&red, 512, 16, RGB(220, 0, 0)));
  ASSERT_TRUE(blue.Create(512, 16, 24) && FillImage(&blue, 512, 16, RGB(0, 0, 220)));
  std::atomic<bool> stop{false};
  std::atomic<int> saves{0};
  // Writes red and blue in turn to the path the frame reads from, pausing a millisecond between
  // saves so that the loader gets its turn.
  std::thread saver([&] {
    for (int i = 0; !stop; ++i) {
      SaveThumbnailCacheFile(i % 2 ? red : blue, f.frame.m_strCacheJpg);
      saves = i + 1;
      Sleep(1);
    }
  });
  int bad = 0;
  for (int round = 0; round < 1000; ++round) {
    // Without this the frame would return the image it already holds, and the file would be read
    // just once.
    f.frame.DiscardThumbnail();
    CImg* thumb = f.frame.GetThumbnail();
    if (!thumb || thumb->GetWidth() != 512 || thumb->GetHeight() != 16) {
      ++bad;
      continue;
    }
    // Left and right ends of the last row: a cut-off JPEG decodes grey there.
    COLORREF left = Pixel(*thumb, 2, 14), right = Pixel(*thumb, 509, 14);
    bool whole = false;
    // Both ends must match the same colour. Different ends would mean a mix of two saves; the
    // tolerance of 40 allows for JPEG loss.
    for (COLORREF c : {RGB(220, 0, 0), RGB(0, 0, 220), RGB(0, 200, 0)}) whole |= Near(left, c, 40) && Near(right, c, 40);
    if (!whole) ++bad;
  }
  // Must come before join, as the worker loops until it sees the flag.
  stop = true;
  saver.join();
  EXPECT_EQ(bad, 0);
  EXPECT_GT(saves, 100);  // the two really raced
}

// The cache is built for the whole book in one call, with no frame asking for a thumbnail.
TEST(ThumbnailCache, BuildThumbnailCacheMakesEveryCacheFile) {
  bwtest::TempDir dir;
  CBook book;
  book.m_strBookDir = dir / L"book";
  CreateFolderPath(book.m_strBookDir);
  book.m_bOwnFolder = 1;
  for (int i = 0; i < 5; ++i) {
    const std::wstring photo = JoinPath(book.m_strBookDir, L"p" + std::to_wstring(i) + L".png");
    ASSERT_TRUE(WriteSolid(photo, 40, 30, RGB(0, 0, 50 * i)));
    book.AddImage(photo);
  }
  book.BuildThumbnailCache();
  // The complete folder listing is compared, so a temporary file left behind would fail the test
  // as well as a missing cache.
  EXPECT_EQ(bwtest::FilesIn(JoinPath(book.m_strBookDir, L"cache")),
            (std::vector<std::wstring>{L"p0.jpg", L"p1.jpg", L"p2.jpg", L"p3.jpg", L"p4.jpg"}));
  ASSERT_NE(book.GetImageThumbnail(4), nullptr);
  // The photos are 40 x 30, so here too small pictures are enlarged to 512.
  EXPECT_EQ(book.GetImageThumbnail(4)->GetWidth(), 512);
  // Removes the cache file of this one photo by its index in the book.
  book.DiscardImageCache(4);
  EXPECT_EQ(PathExists(JoinPath(book.m_strBookDir, L"cache\\p4.jpg")), kPathMissing);
}

// While a thumbnail maker is set, a frame without a cache file hands its
// photo over and decodes nothing itself; the next load after the maker's file
// came takes it. A maker that refuses leaves the frame to decode as before.
TEST(ThumbnailCache, AMakerTakesAMissingCacheFileInsteadOfTheCaller) {
  // Notes each photo it is asked for and answers with accept, so one maker plays both the willing
  // and the refusing case.
  struct Maker : ThumbnailMaker {
    bool accept = true;
    std::vector<std::wstring> wanted;
    bool Want(const std::wstring& photo) override {
      wanted.push_back(photo);
      return accept;
    }
  } maker;
  // Takes the maker out again even when an ASSERT leaves the test early. Being declared after the
  // maker, it is destroyed first, so the maker is still alive when it is unset.
  struct Unset {
    ~Unset() { SetThumbnailMaker(nullptr); }
  } unset;
  SetThumbnailMaker(&maker);
  PhotoFrame f(L"photo.jpg");
  ASSERT_TRUE(WriteSolid(f.Photo(), 800, 600, RGB(20, 160, 40)));
  // Null here does not mean failure: ThumbnailComing tells a frame that waits for the maker from
  // one that has nothing to show.
  EXPECT_EQ(f.frame.GetThumbnail(), nullptr);
  EXPECT_TRUE(f.frame.ThumbnailComing());
  EXPECT_EQ(maker.wanted, std::vector<std::wstring>{f.Photo()});
  EXPECT_EQ(PathExists(f.frame.m_strCacheJpg), kPathMissing);
  // The maker's file (here written as the workers write it) is taken as it is.
  CImg made;
  // 512 x 384 is the right size for a photo of 800 x 600, so the file is not stale. Its blue
  // differs from the green photo and proves that the file was used.
  ASSERT_TRUE(made.Create(512, 384, 24) && FillImage(&made, 512, 384, RGB(1, 2, 250)));
  ASSERT_TRUE(SaveThumbnailCacheFile(made, f.frame.m_strCacheJpg));
  CImg* thumb = f.frame.GetThumbnail();
  ASSERT_NE(thumb, nullptr);
  EXPECT_FALSE(f.frame.ThumbnailComing());
  EXPECT_TRUE(Near(CentrePixel(thumb), RGB(1, 2, 250)));
  // The second load found the file and did not ask the maker again.
  EXPECT_EQ(maker.wanted.size(), 1u);

  maker.accept = false;
  PhotoFrame g(L"other.jpg");
  ASSERT_TRUE(WriteSolid(g.Photo(), 800, 600, RGB(200, 40, 40)));
  // When the maker refuses, the same call decodes the photo at once and writes the cache file
  // itself.
  thumb = g.frame.GetThumbnail();
  ASSERT_NE(thumb, nullptr);
  EXPECT_FALSE(g.frame.ThumbnailComing());
  EXPECT_TRUE(Near(CentrePixel(thumb), RGB(200, 40, 40)));
  EXPECT_EQ(PathExists(g.frame.m_strCacheJpg), kPathFile);
}
