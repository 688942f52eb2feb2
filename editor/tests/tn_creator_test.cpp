// The background thumbnail workers on a generated book folder: 24 large
// JPEG photos, a PNG, a text file and the blank placeholder "null.jpg".
#include "editor/shell/tn_creator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "bookmodel/thumbnail_cache.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace {

constexpr int kJpegPhotos = 24;
constexpr int kPhotos = kJpegPhotos + 1;  // and the PNG

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(5);
  }
  return true;
}

std::wstring PhotoName(int i) { return L"photo" + std::to_wstring(i) + L".jpg"; }

// A 3000 x 2000 photo with some detail for the decoder, written once and
// copied: copies decode the same as separate files.
class BookFolder {
 public:
  BookFolder() {
    CImg photo;
    EXPECT_TRUE(photo.Create(3000, 2000, 24));
    for (int y = 0; y < 2000; ++y) {
      uint8_t* row = static_cast<uint8_t*>(photo.GetPixelAddress(0, y));
      for (int x = 0; x < 3000; ++x) {
        row[3 * x] = uint8_t(x / 12);
        row[3 * x + 1] = uint8_t(y / 8);
        row[3 * x + 2] = uint8_t((x ^ y) & 0xFF);
      }
    }
    const std::wstring first = dir_ / PhotoName(0);
    EXPECT_TRUE(photo.SaveAsJpeg(first));
    for (int i = 1; i < kJpegPhotos; ++i) EXPECT_TRUE(CopyFileW(first.c_str(), (dir_ / PhotoName(i)).c_str(), FALSE));
    CImg png;
    EXPECT_TRUE(png.Create(800, 600, 24) && FillImage(&png, 800, 600, RGB(30, 140, 220)));
    EXPECT_TRUE(png.Save(dir_ / L"picture.png"));
    EXPECT_TRUE(bwtest::WriteBytes(dir_ / L"notes.txt", "not a photo"));
    EXPECT_TRUE(CopyFileW(first.c_str(), (dir_ / L"null.jpg").c_str(), FALSE));
  }
  const std::wstring& path() const { return dir_.path(); }
  std::wstring Cache(const std::wstring& name) const { return dir_ / (L"cache\\" + name); }
  std::vector<std::wstring> PhotoCacheFiles() const {
    std::vector<std::wstring> files;
    for (int i = 0; i < kJpegPhotos; ++i) files.push_back(Cache(PhotoName(i)));
    files.push_back(Cache(L"picture.jpg"));
    return files;
  }
  std::wstring AddPhoto(const std::wstring& name) const {
    CopyFileW((dir_ / PhotoName(0)).c_str(), (dir_ / name).c_str(), FALSE);
    return dir_ / name;
  }

 private:
  bwtest::TempDir dir_;
};

// Records which photos the workers decode.
struct DecodeLog {
  std::mutex lock;
  std::vector<std::wstring> photos;
  void Hook(CTnCreator& creator) {
    creator.SetDecodeHook([this](const std::wstring& photo) {
      std::lock_guard<std::mutex> hold(lock);
      photos.push_back(photo);
    });
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return photos.size();
  }
};

class ThumbnailWorkers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrimeImageCodecs(); }
  BookFolder book_;
};

class ThumbnailWorkerCount : public ThumbnailWorkers, public ::testing::WithParamInterface<int> {};

TEST_P(ThumbnailWorkerCount, CachesEveryPhotoOnceAtMostSide512) {
  ASSERT_EQ(PathExists(book_.path() + L"\\cache"), kPathMissing);
  CTnCreator creator(book_.path(), GetParam());
  DecodeLog log;
  log.Hook(creator);
  creator.Resume();
  ASSERT_TRUE(creator.IsRunning());
  ASSERT_TRUE(WaitFor([&] { return creator.IsFinished(); }));
  EXPECT_TRUE(creator.IsRunning());  // until stopped
  creator.Stop();
  EXPECT_FALSE(creator.IsRunning());

  for (const std::wstring& file : book_.PhotoCacheFiles()) {
    CImg cached;
    ASSERT_TRUE(cached.LoadScaled(file, nullptr, false, 0, nullptr)) << file;
    const bool png = file.find(L"picture") != std::wstring::npos;
    EXPECT_EQ(cached.GetWidth(), 512) << file;
    EXPECT_EQ(cached.GetHeight(), png ? 384 : 341) << file;
  }
  EXPECT_EQ(PathExists(book_.Cache(L"null.jpg")), kPathMissing);
  EXPECT_EQ(PathExists(book_.Cache(L"notes.jpg")), kPathMissing);
  EXPECT_EQ(bwtest::FilesIn(book_.path() + L"\\cache").size(), size_t(kPhotos));  // no temporary left
  EXPECT_EQ(creator.PhotosDecoded(), kPhotos);
  EXPECT_EQ(std::set<std::wstring>(log.photos.begin(), log.photos.end()).size(), size_t(kPhotos));
}

INSTANTIATE_TEST_SUITE_P(Workers, ThumbnailWorkerCount, ::testing::Values(1, 4));

TEST_F(ThumbnailWorkers, PauseHoldsTheWalkAndResumeGoesOnWithoutRestarting) {
  CTnCreator creator(book_.path(), 2);
  DecodeLog log;
  log.Hook(creator);
  creator.Resume();
  ASSERT_TRUE(WaitFor([&] { return creator.PhotosDecoded() >= 3; }));
  creator.Pause();
  const size_t atPause = log.Count();
  Sleep(300);  // the photos in hand are finished
  const size_t held = log.Count();
  EXPECT_LE(held, atPause + 2);  // at most one more started per worker
  Sleep(500);
  EXPECT_EQ(log.Count(), held);
  EXPECT_FALSE(creator.IsFinished());
  creator.Resume();
  ASSERT_TRUE(WaitFor([&] { return creator.IsFinished(); }));
  creator.Stop();
  EXPECT_EQ(creator.PhotosDecoded(), kPhotos);
}

TEST_F(ThumbnailWorkers, StopReturnsAfterThePhotosInHand) {
  for (int workers : {1, 4}) {
    BookFolder book;
    CTnCreator creator(book.path(), workers);
    HANDLE inDecode = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> started{0};
    creator.SetDecodeHook([&](const std::wstring&) {
      ++started;
      SetEvent(inDecode);
      Sleep(200);  // a slow photo
    });
    creator.Resume();
    ASSERT_EQ(WaitForSingleObject(inDecode, 10000), WAIT_OBJECT_0);
    creator.Stop();
    EXPECT_FALSE(creator.IsRunning());
    const int decoded = started.load();
    EXPECT_GE(decoded, 1);
    EXPECT_LE(decoded, workers) << workers << " workers";
    EXPECT_EQ(creator.PhotosDecoded(), decoded);
    // The photos in hand were finished and saved; nothing runs any more.
    EXPECT_EQ(bwtest::FilesIn(book.path() + L"\\cache").size(), size_t(decoded));
    Sleep(100);
    EXPECT_EQ(started.load(), decoded);
    CloseHandle(inDecode);
  }
}

TEST_F(ThumbnailWorkers, ResumeAfterStopCachesOnlyTheNewPhoto) {
  CTnCreator creator(book_.path(), 4);
  creator.Resume();
  ASSERT_TRUE(WaitFor([&] { return creator.IsFinished(); }));
  creator.Stop();
  const std::wstring added = book_.AddPhoto(L"added.jpg");
  DecodeLog log;
  log.Hook(creator);
  creator.Resume();
  ASSERT_TRUE(WaitFor([&] { return creator.IsFinished(); }));
  creator.Stop();
  EXPECT_EQ(log.photos, std::vector<std::wstring>{added});
  EXPECT_EQ(creator.PhotosDecoded(), kPhotos + 1);
  EXPECT_EQ(PathExists(book_.Cache(L"added.jpg")), kPathFile);
}

// The frames' loader reads cache files without the workers' lock: a file it
// finds must always be whole.
TEST_F(ThumbnailWorkers, ReaderNeverSeesAPartialCacheFile) {
  CTnCreator creator(book_.path(), 4);
  creator.Resume();
  const std::vector<std::wstring> files = book_.PhotoCacheFiles();
  int wholeReads = 0;
  while (!creator.IsFinished()) {
    for (const std::wstring& file : files) {
      // A file being replaced can be missing or refuse to open for a
      // moment; whatever opens must be whole.
      unsigned char* data = nullptr;
      size_t size = 0;
      if (!LoadFileData(file, data, size)) continue;
      const std::string bytes(reinterpret_cast<const char*>(data), size);
      free(data);
      ASSERT_GE(bytes.size(), 4u) << "empty cache file";
      EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
      EXPECT_EQ(uint8_t(bytes[1]), 0xD8);
      EXPECT_EQ(uint8_t(bytes[bytes.size() - 2]), 0xFF);
      EXPECT_EQ(uint8_t(bytes[bytes.size() - 1]), 0xD9);
      CImg picture;
      EXPECT_TRUE(picture.LoadScaled(file, nullptr, false, 0, nullptr));
      ++wholeReads;
    }
  }
  creator.Stop();
  EXPECT_GT(wholeReads, 0);
}

TEST_F(ThumbnailWorkers, CacheFolderThatCannotBeMadeStartsNothing) {
  // A file where the cache folder belongs.
  ASSERT_TRUE(bwtest::WriteBytes(book_.path() + L"\\cache", "in the way"));
  CTnCreator creator(book_.path(), 2);
  EXPECT_FALSE(creator.Start());
  creator.Resume();
  EXPECT_FALSE(creator.IsRunning());
  creator.Pause();
  EXPECT_FALSE(creator.IsPaused());
}

}  // namespace

// A photo on show comes first: a wanted photo is made while input pauses the
// walk, and after the walk has ended (its cache file deleted meanwhile, as a
// turn of the photo does); what the workers cannot make is refused, so that
// the caller makes it itself.
TEST_F(ThumbnailWorkers, WantedPhotosAreMadeWhilePausedAndAfterTheWalk) {
  CTnCreator creator(book_.path(), 2);
  DecodeLog log;
  log.Hook(creator);
  const std::wstring last = book_.path() + L"\\" + PhotoName(kJpegPhotos - 1);
  EXPECT_FALSE(creator.Want(last));  // not running
  ASSERT_TRUE(creator.Start());
  creator.Pause();
  ASSERT_TRUE(creator.Want(last));
  ASSERT_TRUE(WaitFor([&] { return creator.WantedDone() == 1; }));
  EXPECT_EQ(PathExists(book_.Cache(PhotoName(kJpegPhotos - 1))), kPathFile);
  Sleep(300);
  EXPECT_LE(log.Count(), 3u);  // the wanted one, and at most one of the walk's per worker before the pause
  EXPECT_FALSE(creator.Want(book_.path() + L"\\notes.txt"));
  EXPECT_FALSE(creator.Want(L"C:\\elsewhere\\" + PhotoName(0)));

  creator.Resume();
  ASSERT_TRUE(WaitFor([&] { return creator.IsFinished(); }));
  ASSERT_TRUE(DeleteFileW(book_.Cache(PhotoName(0)).c_str()));
  ASSERT_TRUE(creator.Want(book_.path() + L"\\" + PhotoName(0)));
  ASSERT_TRUE(WaitFor([&] { return creator.WantedDone() == 2; }));
  EXPECT_EQ(PathExists(book_.Cache(PhotoName(0))), kPathFile);
  creator.Stop();
}
