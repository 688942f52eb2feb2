/*
 * Checks image loading, scaling, saving, pixel editing and lossless JPEG turning, mostly on
 * pictures built in memory and written to temporary folders. The scaled-load suite writes its
 * large photo once and its cases share it, while the other tests make their own images. Loads are
 * judged by up to three sizes: the pixels decoded, the finished image and the original photo.
 * Failed loads and turns are also checked for what they leave behind: the earlier image, the
 * earlier file, or no file. Bitmap and JPEG memory is kept beyond a single image, so tests that
 * measure it release what is kept first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/portable/jpeg_memory.h"
#include "foundation/testing/test_support.h"
#include "foundation/tests/portable/jpeg_test_files.h"

// SIZE lives in the global namespace; so must its operators for gtest.
static bool operator==(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }
// Prints {200, 150} as 200x150, both in the values gtest shows on a failure and in the labels
// streamed after a check.
static std::ostream& operator<<(std::ostream& os, SIZE s) { return os << s.cx << "x" << s.cy; }

namespace {

using bwtest::ReadBytes;
using bwtest::TempDir;
using bwtest::WriteBytes;

SIZE SizeOf(const CImage& img) { return {img.GetWidth(), img.GetHeight()}; }

// One 4000 x 3000 photo with a 160 x 120 EXIF thumbnail, as ".jpg" and ".jpeg".
class ScaledLoad : public ::testing::Test {
 protected:
  // Runs once for the suite, as encoding 12 million pixels for each test would be slow. The tests
  // only read these files.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string thumb = jpegtest::Write({.width = 160, .height = 120});
    const std::string photo =
        jpegtest::Write({.width = 4000, .height = 3000, .app1 = jpegtest::ExifWithThumbnail(thumb, false)});
    ASSERT_TRUE(WriteBytes(*dir_ / L"photo.jpg", photo));
    ASSERT_TRUE(WriteBytes(*dir_ / L"photo.jpeg", photo));
    // Just a header line, not a picture. Loading it yields the file type's icon instead.
    ASSERT_TRUE(WriteBytes(*dir_ / L"manual.pdf", "%PDF-1.4\n"));
  }
  // Deleting the TempDir removes the folder. It is held by pointer so that this happens when the
  // suite ends and not at program exit.
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;
};
TempDir* ScaledLoad::dir_ = nullptr;

// The JPEG decoder can shrink by a fixed fraction while decoding, and the rest is done by
// resampling. For 200 x 150 a decode at 1/8 gives 500 x 375, which is large enough. For 2000 x
// 1500 half size would match exactly, yet the whole photo is decoded: the fraction must leave more
// pixels than wanted.
TEST_F(ScaledLoad, SizeTable) {
  struct Case {
    const wchar_t* file;
    SIZE want;
    // When true, the image is fitted inside want with its proportions kept: a 4:3 photo in 300 x
    // 300 becomes 300 x 225. When false it gets exactly the size asked for, even if that distorts
    // it, as with 150 x 100.
    bool fitAspect;
    SIZE decoded;  // what `want` returns
    SIZE image;
    SIZE loaded;
  } cases[] = {
      {L"photo.jpg", {200, 150}, false, {500, 375}, {200, 150}, {4000, 3000}},      // 1/8
      {L"photo.jpg", {1900, 1400}, false, {2000, 1500}, {1900, 1400}, {4000, 3000}},  // 1/2
      {L"photo.jpg", {2000, 1500}, false, {4000, 3000}, {2000, 1500}, {4000, 3000}},  // whole
      {L"photo.jpg", {150, 100}, false, {160, 120}, {150, 100}, {4000, 3000}},        // thumbnail
      {L"photo.jpg", {300, 300}, true, {500, 375}, {300, 225}, {4000, 3000}},
      {L"photo.jpeg", {200, 150}, false, {4000, 3000}, {200, 150}, {4000, 3000}},  // never scaled
      {L"photo.jpg", {0, 0}, false, {4000, 3000}, {4000, 3000}, {4000, 3000}},
      {L"manual.pdf", {64, 64}, false, {32, 32}, {64, 64}, {32, 32}},  // its icon
  };
  // A want of 0 x 0 asks for the full size. The embedded thumbnail is used only when it covers the
  // request: 160 x 120 serves 150 x 100 but not 200 x 150.
  for (const Case& c : cases) {
    CImg img;
    // want goes in as the size asked for and comes back as the size decoded, so each case works on
    // a copy.
    SIZE want = c.want, loaded{};
    ASSERT_TRUE(img.LoadScaled(*dir_ / c.file, &want, c.fitAspect, 0, &loaded)) << c.file;
    EXPECT_EQ(want, c.decoded) << c.file << " " << c.want;
    EXPECT_EQ(SizeOf(img), c.image) << c.file << " " << c.want;
    EXPECT_EQ(loaded, c.loaded) << c.file << " " << c.want;
    EXPECT_EQ(img.GetBPP(), 24);
    EXPECT_TRUE(img.IsDIBSection());
  }
}

TEST(ImageLoad, OtherJpegKindsLoadAndDamagedOnesFailLeavingTheImage) {
  TempDir dir;
  struct Case {
    std::string name, bytes;
    // The huge headers declare 65535 x 65535 and 60000 x 60000 pixels. The latter is 3.6 billion,
    // beyond a signed 32-bit integer, and at 3 bytes a pixel both sizes exceed 32 bits, so
    // arithmetic that wraps could make them look small.
    bool loads;
  } cases[] = {
      {"grey.jpg", jpegtest::Write({.width = 320, .height = 240, .components = 1}), true},
      {"cmyk.jpg", jpegtest::Write({.width = 320, .height = 240, .components = 4}), true},
      {"progressive.jpg", jpegtest::Write({.width = 320, .height = 240, .progressive = true}), true},
      {"truncated.jpg", jpegtest::Write({.width = 320, .height = 240}).substr(0, 2000), false},
      {"huge.jpg", jpegtest::BareHeader(65535, 65535), false},
      {"huge2.jpg", jpegtest::BareHeader(60000, 60000), false},
      {"text.jpg", "not a picture", false},
  };
  for (const Case& c : cases) {
    const std::wstring path = dir / bwtest::Utf8ToWide(c.name);
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    // Runs each file through both ways of loading, at full size and fitted into a box.
    for (SIZE want : {SIZE{}, SIZE{100, 75}}) {
      CImg img;
      // An odd little image stands in the way, so a failed load that had already replaced or
      // emptied it would show.
      ASSERT_TRUE(img.Create(7, 5, 24));
      SIZE w = want;
      EXPECT_EQ(img.LoadScaled(path, &w, true, 0, nullptr), c.loads) << c.name << " " << want;
      if (c.loads) {
        EXPECT_EQ(SizeOf(img), (want.cx ? SIZE{100, 75} : SIZE{320, 240})) << c.name;
      } else {
        EXPECT_EQ(SizeOf(img), (SIZE{7, 5})) << c.name;
      }
    }
    // Nothing keeps the file open.
    EXPECT_TRUE(DeleteFileW(path.c_str())) << c.name << " " << GetLastError();
  }
}

// 640 x 480 fitted into 100 x 100 gives 100 x 75. The size returned in want is that of the decoded
// pixels, here the whole photo.
TEST(ImageLoad, MemoryLoadFitsAndReturnsTheDecodedSize) {
  const std::string photo = jpegtest::Write({.width = 640, .height = 480});
  CImg img;
  SIZE want{100, 100};
  ASSERT_TRUE(LoadImageFromMemory(photo.data(), photo.size(), &want, &img));
  EXPECT_EQ(want, (SIZE{640, 480}));
  EXPECT_EQ(SizeOf(img), (SIZE{100, 75}));
  // The stream load takes no size and replaces the 100 x 75 image with the full one. The failing
  // load after it must leave that one in place.
  ASSERT_TRUE(LoadImageFromStream(photo.data(), photo.size(), &img));
  EXPECT_EQ(SizeOf(img), (SIZE{640, 480}));
  EXPECT_FALSE(LoadImageFromStream("xx", 2, &img));
  EXPECT_EQ(SizeOf(img), (SIZE{640, 480}));
}

TEST(ImageSave, JpegHonoursQualityAndFailureKeepsTheOldFile) {
  TempDir dir;
  CImg img;
  ASSERT_TRUE(img.Create(200, 150, 24));
  // Fills the image with fine detail so that the quality setting matters; a flat colour would
  // compress well at both. The remainder by 251 fits a byte: x = 10, y = 5, c = 1 gives 50 * 4 =
  // 200.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x)
      for (int c = 0; c < 3; ++c) static_cast<uint8_t*>(img.GetPixelAddress(x, y))[c] = uint8_t(x * y * (c + 3) % 251);
  ASSERT_TRUE(img.SaveAsJpeg(dir / L"low.jpg", 10));
  ASSERT_TRUE(img.SaveAsJpeg(dir / L"high.jpg", 95));
  // Quality 10 must take less than half the bytes of quality 95, a gap wide enough not to depend
  // on the encoder's details.
  EXPECT_LT(ReadBytes(dir / L"low.jpg").size() * 2, ReadBytes(dir / L"high.jpg").size());
  CImg back;
  SIZE size{};
  ASSERT_TRUE(LoadImageFileGetSize(dir / L"high.jpg", &back, &size));
  EXPECT_EQ(size, (SIZE{200, 150}));
  EXPECT_FALSE(img.SaveAsJpeg(dir / L"missing\\x.jpg"));
  // A bitmap save through GDI+, then its size from the header.
  ASSERT_TRUE(img.Save(dir / L"copy.bmp"));
  ASSERT_TRUE(GetImageSize(dir / L"copy.bmp", &size));
  EXPECT_EQ(size, (SIZE{200, 150}));
  ASSERT_TRUE(GetImageSize(dir / L"high.jpg", &size));
  EXPECT_EQ(size, (SIZE{200, 150}));
  ASSERT_TRUE(img.Save(dir / L"copy.png"));
  // Cleared first, because the BMP and JPEG checks left the same 200 x 150 here and a call that
  // set nothing would pass.
  size = {};
  ASSERT_TRUE(GetImageSize(dir / L"copy.png", &size));
  EXPECT_EQ(size, (SIZE{200, 150}));
  EXPECT_FALSE(GetImageSize(dir / L"missing.png", &size));
}

TEST(ImageOps, ConvertFlipCopyFill) {
  CImg img;
  ASSERT_TRUE(img.Create(4, 3, 24));
  // The fill covers the given width and height from the top left corner: first the whole image in
  // white, then one row in another colour to tell top from bottom.
  FillImage(&img, 4, 3, RGB(255, 255, 255));
  FillImage(&img, 4, 1, RGB(10, 20, 30));  // the top row
  auto* top = static_cast<uint8_t*>(img.GetPixelAddress(0, 0));
  EXPECT_EQ(top[0], 30);  // blue first
  EXPECT_EQ(top[2], 10);
  // Row 0 of three moves to row 2, so the coloured row is now last and a white one first.
  ASSERT_TRUE(FlipImageVertical(&img));
  EXPECT_EQ(static_cast<uint8_t*>(img.GetPixelAddress(3, 2))[0], 30);
  EXPECT_EQ(static_cast<uint8_t*>(img.GetPixelAddress(3, 0))[0], 255);

  // Right and bottom are not included: 4 - 1 by 3 - 1 gives 3 x 2. Row 1 of the copy is row 2 of
  // the source, the coloured one. The caller owns the returned image.
  std::unique_ptr<CImg> part(CopyImageRect(&img, RECT{1, 1, 4, 3}));
  ASSERT_TRUE(part);
  EXPECT_EQ(SizeOf(*part), (SIZE{3, 2}));
  EXPECT_EQ(static_cast<uint8_t*>(part->GetPixelAddress(0, 1))[0], 30);
  std::unique_ptr<CImg> twin(DuplicateImage(&img));
  ASSERT_TRUE(twin);
  EXPECT_EQ(SizeOf(*twin), (SIZE{4, 3}));

  // A device-dependent bitmap becomes a 24-bit DIB section.
  HDC screen = GetDC(nullptr);
  CImg ddb;
  // The CImg takes over the bitmap, and the screen's device context is needed only to create it,
  // so it can be released at once.
  ddb.Attach(CreateCompatibleBitmap(screen, 8, 8));
  ReleaseDC(nullptr, screen);
  EXPECT_FALSE(ddb.IsDIBSection());
  ASSERT_TRUE(ConvertToDibSection(&ddb));
  EXPECT_TRUE(ddb.IsDIBSection());
  EXPECT_EQ(ddb.GetBPP(), 24);

  for (int quality : {0, 1, 2}) {
    CImg scaled;
    ASSERT_TRUE(scaled.Create(40, 30, 24));
    // 13 x 7 does not have the proportions of 40 x 30; resampling delivers exactly the size asked
    // for at each quality.
    ASSERT_TRUE(scaled.Resample(SIZE{13, 7}, quality));
    EXPECT_EQ(SizeOf(scaled), (SIZE{13, 7}));
  }
}

// A large image's memory is kept for the next of its size, and that one
// starts zero-filled like any new one.
TEST(ImageOps, KeptMemoryComesBackClearedOnlyForItsSize) {
  // Starts from nothing kept, or a block left by an earlier test could be the one handed out.
  ReleaseKeptBitmaps();
  // Used only to compare addresses. After the block below has ended it must not be read through.
  void* bits = nullptr;
  {
    CImg first;
    ASSERT_TRUE(first.Create(1024, 768, 24));
    ASSERT_TRUE(FillImage(&first, 1024, 768, RGB(10, 200, 30)));
    // The image is destroyed at the end of this block, which is what puts its memory aside for the
    // next of 1024 x 768.
    bits = first.GetBits();
  }
  CImg other;
  // 1000 x 768 would fit into the kept block, but only an equal size may take it.
  ASSERT_TRUE(other.Create(1000, 768, 24));
  EXPECT_NE(other.GetBits(), bits);
  CImg again;
  ASSERT_TRUE(again.Create(1024, 768, 24));
  EXPECT_EQ(again.GetBits(), bits);
  // The memory was filled with a colour before, so any byte not cleared would be seen. Each row is
  // checked over 1024 * 3 = 3072 bytes.
  const BgrPixels p = again.Pixels();
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width * 3; ++x) ASSERT_EQ(p.Row(y)[x], 0) << x << "," << y;

  // One kept is taken once: the next of its size is new memory.
  CImg another;
  ASSERT_TRUE(another.Create(1024, 768, 24));
  EXPECT_NE(another.GetBits(), bits);
  ReleaseKeptBitmaps();
}

TEST(ImageOps, ExtensionsFilterAndIcons) {
  std::vector<std::wstring> extensions;
  ASSERT_TRUE(GetImageExtensions(extensions));
  // The list holds extensions in upper case with the dot, yet the filter below accepts "b.jpg":
  // the comparison ignores case.
  EXPECT_NE(std::find(extensions.begin(), extensions.end(), L".JPG"), extensions.end());
  std::vector<std::wstring> paths = {L"C:\\a\\b.jpg", L"C:\\a\\@FrCvr@", L"C:\\a\\c.txt", L"C:\\a\\d.PNG",
                                     L"C:\\a\\e.wmv", L"C:\\a\\noext"};
  // Adds an extension for this call only. Null stands for no additions.
  const std::vector<std::wstring> extra = {L".wmv"};
  // Filters the list in place and keeps its order. The name "@FrCvr@" stays although it has no
  // extension, while "noext" goes. An empty list gives false.
  ASSERT_TRUE(FilterImageFiles(paths, &extra));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\a\\b.jpg", L"C:\\a\\@FrCvr@", L"C:\\a\\d.PNG", L"C:\\a\\e.wmv"}));
  std::vector<std::wstring> none;
  EXPECT_FALSE(FilterImageFiles(none, nullptr));

  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir / L"note.txt", "x"));
  std::unique_ptr<CImg> icon(GetFileIconImage(dir / L"note.txt"));
  ASSERT_TRUE(icon);
  EXPECT_EQ(SizeOf(*icon), (SIZE{32, 32}));
  PrimeImageCodecs();
}

// A photo declaring more pixels than any camera's is refused by every way a
// program reads one, as a damaged photo is, before any large block is taken
// (the system's decoder is never handed it either).
TEST(ImageLoad, APhotoOfMorePixelsThanAnyCameraIsRefusedLikeADamagedOne) {
  const std::string kept = jpegtest::HugeProgressive();
  // Pins the generated file to its expected length: a few hundred bytes that declare an enormous
  // picture.
  ASSERT_EQ(kept.size(), 834u);
  TempDir dir;
  const std::wstring path = dir / L"huge.jpg";
  ASSERT_TRUE(WriteBytes(path, kept));
  // With no blocks kept, a decoder that took a large block would raise fresh. Both counters are
  // compared, so reuse would not go unseen either.
  jpeg_memory::ReleaseKept();
  const jpeg_memory::Counts before = jpeg_memory::GetCounts();
  const ULONGLONG start = GetTickCount64();
  for (SIZE want : {SIZE{}, SIZE{512, 512}, SIZE{94, 94}}) {
    CImg img;
    SIZE w = want;
    EXPECT_FALSE(img.LoadScaled(path, &w, true, 0, nullptr)) << want;
    EXPECT_TRUE(img.IsNull());
    // Set again because the previous call may have written to it.
    w = want;
    EXPECT_FALSE(LoadImageFromMemory(kept.data(), kept.size(), &w, &img)) << want;
  }
  CImg img;
  EXPECT_FALSE(LoadImageFromStream(kept.data(), kept.size(), &img));
  SIZE size{};
  EXPECT_FALSE(GetImageSize(path, &size));
  EXPECT_FALSE(IsReadableImage(path));
  EXPECT_FALSE(RotateJpegLossless(path, dir / L"turned.jpg", kJpegRotateRight));
  EXPECT_EQ(PathExists(dir / L"turned.jpg"), kPathMissing);
  const jpeg_memory::Counts after = jpeg_memory::GetCounts();
  EXPECT_EQ(after.fresh, before.fresh) << "large blocks taken for a refused photo";
  EXPECT_EQ(after.reused, before.reused);
  // Printed for information; no limit is set on the time.
  std::printf("refused in %llu ms\n", GetTickCount64() - start);
}

// Turning writes what jpegtran writes, also for a file named outside the
// system's code page, and never leaves a damaged or half-written file.
TEST(JpegRotation, MatchesJpegtranWithWideNamesAndFailsCleanly) {
  // The kind is appended straight to this string, so it has to end in a path separator.
  const std::string fixtures = jpegtest::FixtureDir();
  ASSERT_FALSE(fixtures.empty()) << "BW_JPEG_FIXTURES is not set";
  TempDir dir;
  const std::wstring photo = dir / L"写真_回転.jpg";
  for (const char* kind : {"444", "420", "progressive"}) {
    const std::string source = jpegtest::ReadFile(fixtures + kind + ".jpg");
    ASSERT_TRUE(WriteBytes(photo, source));
    // Pairs each angle with the code the function takes: 90 with 5, 180 with 6 and 270 with 7. The
    // angle names the expected file.
    for (auto [degrees, code] : {std::pair{90, 5}, {180, 6}, {270, 7}}) {
      const std::wstring turned = dir / (L"回転後_" + std::to_wstring(degrees) + L".jpg");
      ASSERT_TRUE(RotateJpegLossless(photo, turned, code)) << kind << " " << degrees;
      EXPECT_TRUE(ReadBytes(turned) == jpegtest::ReadFile(fixtures + kind + "-" + std::to_string(degrees) + ".jpg"))
          << kind << " " << degrees;
    }
  }
  // The EXIF block stays, with the turned size (483 rows trimmed to 480).
  ASSERT_TRUE(RotateJpegLossless(photo, photo, kJpegRotateRight));
  // Source and destination were the same file here. It held the last kind of the loop, the
  // progressive photo.
  const std::string turned = ReadBytes(photo);
  // The last field read below starts at 0x3C and is 4 bytes long, so it ends at byte 64.
  ASSERT_GT(turned.size(), 64u);
  // The file starts with two bytes of start marker, two of APP1 marker and two of length, which
  // puts the EXIF name at offset 6. The length is passed because the text contains zeros.
  EXPECT_EQ(turned.substr(6, 6), std::string("Exif\0\0", 6));
  // Big-endian width and height: 0x01E0 is 480 and 0x0283 is 643. The quarter turn made the old
  // height the new width, and 480 = 30 x 16 is the part that consists of whole blocks.
  EXPECT_EQ(turned.substr(0x30, 4), std::string("\0\0\x01\xe0", 4));
  EXPECT_EQ(turned.substr(0x3C, 4), std::string("\0\0\x02\x83", 4));

  // A non-JPEG source: no destination, and an existing one stays as it was.
  ASSERT_TRUE(WriteBytes(dir / L"note.jpg", "GIF89a not a jpeg"));
  EXPECT_FALSE(RotateJpegLossless(dir / L"note.jpg", dir / L"new.jpg", kJpegRotateLeft));
  EXPECT_EQ(PathExists(dir / L"new.jpg"), kPathMissing);
  // This time the destination exists, and it must still hold the bytes read into turned above.
  EXPECT_FALSE(RotateJpegLossless(dir / L"note.jpg", photo, kJpegRotateLeft));
  EXPECT_EQ(ReadBytes(photo), turned);
  EXPECT_FALSE(RotateJpegLossless(dir / L"absent.jpg", dir / L"new.jpg", kJpegRotateLeft));
}

}  // namespace
