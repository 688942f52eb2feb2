/*
 * Checks the way of a picture from its file bytes to sized pixels: sizes are read from headers, a
 * JPEG scale or embedded thumbnail is chosen, the decoder fills memory it asks of an allocator,
 * and the resampler brings pixels to their final size. Encoding and lossless turning are covered
 * too. Most JPEGs are written in memory by the jpegtest helpers, so damage is made by cutting or
 * patching strings. Decoding and turning from a reader are held to the results for whole bytes.
 * The block cache and the testing hooks are process-wide state, so tests that change them put them
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/portable/bgr_pixels.h"
#include "foundation/portable/bmp_header.h"
#include "foundation/portable/exif_thumbnail.h"
#include "foundation/portable/image_fit.h"
#include "foundation/portable/jpeg_codec.h"
#include "foundation/portable/jpeg_memory.h"
#include "foundation/tests/portable/jpeg_test_files.h"

namespace {

// The pointer borrows the string's memory. A temporary string may be passed, as it lives until the
// end of the call it is written in, but the pointer must not be kept after that.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Gives the decoder its target memory and keeps it for the test to look at. The returned pixels
// point into pixels_, so a second Allocate or the end of this object makes them invalid. An empty
// pixels_ after a refused decode shows that no picture memory was asked for.
class VectorAllocator : public BgrPixelsAllocator {
 public:
  BgrPixels Allocate(int32_t width, int32_t height) override {
    // Rows are padded to a multiple of 4 bytes: a width of 150 takes 450 bytes and gets a pitch of
    // 452.
    pitch_ = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    // Clearing the buffer also gives the padding a fixed value, which lets tests compare two pixel
    // vectors whole.
    pixels_.assign(pitch_ * height, 0);
    return {pixels_.data(), static_cast<ptrdiff_t>(pitch_), width, height};
  }
  std::vector<uint8_t> pixels_;
  size_t pitch_ = 0;
};

TEST(ImageFit, FitAndFillTable) {
  // The fit keeps the aspect inside the box, and a smaller picture grows only with `enlarge`. A
  // size with a zero side comes back unchanged. The row of 2000000000 multiplies two such sides to
  // 4e18, which needs 64-bit arithmetic.
  struct Case {
    PixelSize size;
    int32_t cx, cy;
    bool enlarge;
    PixelSize fit;
  } cases[] = {
      {{640, 480}, 320, 320, false, {320, 240}},
      {{100, 50}, 320, 320, false, {100, 50}},
      {{100, 50}, 320, 320, true, {320, 160}},
      {{4000, 3000}, 300, 300, true, {300, 225}},
      {{3000, 4000}, 512, 512, true, {384, 512}},
      {{0, 50}, 320, 320, true, {0, 50}},
      {{10000, 1}, 100, 100, false, {100, 1}},  // a side never rounds to 0
      {{2000000000, 1000000000}, 2000000000, 2000000000, true, {2000000000, 1000000000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitSize(c.size, c.cx, c.cy, c.enlarge), c.fit) << c.size.cx << "x" << c.size.cy;
  }
  // Filling covers the box where fitting stays inside it: the short side 480 becomes 100 and the
  // long one 640 * 100 / 480 = 133, so it sticks out.
  EXPECT_EQ(FillSize({640, 480}, 100, 100), (PixelSize{133, 100}));
  EXPECT_EQ(FillSize({480, 640}, 100, 100), (PixelSize{100, 133}));
  EXPECT_EQ(FillSize({0, 5}, 100, 100), (PixelSize{0, 5}));
}

TEST(ImageFit, JpegScaleTable) {
  const PixelSize photo{4000, 3000};
  // A fraction is taken when both wanted sides are strictly less than that fraction of the photo.
  // For an eighth the bounds are 500 and 375: 499 x 374 passes, and 500 x 374 falls back to a
  // quarter. The thumbnail follows the same strict rule, so wanting 160 from one 160 wide goes to
  // the photo. A wanted side of 0 asks for the whole photo.
  struct Case {
    PixelSize thumbnail, want;
    JpegScale scale;
  } cases[] = {
      {{}, {200, 150}, JpegScale::kEighth},
      {{}, {1900, 1400}, JpegScale::kHalf},
      {{}, {2000, 1500}, JpegScale::kWhole},  // 2000 is not less than 4000/2
      {{}, {1900, 1500}, JpegScale::kWhole},
      {{}, {999, 700}, JpegScale::kQuarter},
      {{}, {499, 374}, JpegScale::kEighth},
      {{}, {500, 374}, JpegScale::kQuarter},
      {{}, {0, 100}, JpegScale::kWhole},
      {{160, 120}, {150, 100}, JpegScale::kThumbnail},
      {{160, 120}, {160, 100}, JpegScale::kEighth},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseJpegScale(photo, c.thumbnail, c.want), c.scale) << c.want.cx << "x" << c.want.cy;
  }
}

TEST(Resample, FiltersKeepFlatColourAndAverageWhenReducing) {
  // Halving 8 x 8 puts a 2 x 2 piece of the checkerboard under each result pixel, two red samples
  // of 255 and two of 0, so a filter that averages lands near 128. Blue and green are flat and
  // must come back exactly, which fails if the filter weights do not add up to one.
  std::vector<uint8_t> src(8 * 8 * 3), dst(4 * 4 * 3);
  for (int i = 0; i < 64; ++i) {
    src[i * 3] = 10;
    src[i * 3 + 1] = 20;
    src[i * 3 + 2] = ((i % 8) + (i / 8)) % 2 ? 255 : 0;  // a checkerboard in red
  }
  const BgrPixels in{src.data(), 24, 8, 8};
  const BgrPixels out{dst.data(), 12, 4, 4};
  for (ResampleFilter f : {ResampleFilter::kBicubic, ResampleFilter::kBilinear}) {
    ASSERT_TRUE(ResamplePixels(in, out, f));
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(dst[i * 3], 10);
      EXPECT_EQ(dst[i * 3 + 1], 20);
      EXPECT_NEAR(dst[i * 3 + 2], 128, 40) << "filter " << int(f);
    }
  }
  // The nearest filter copies single samples, so an in-between red would mean that it mixes
  // neighbours.
  ASSERT_TRUE(ResamplePixels(in, out, ResampleFilter::kNearest));
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(dst[i * 3 + 2] == 0 || dst[i * 3 + 2] == 255);
  // Bottom-up rows (negative pitch) give the same result as top-down ones.
  std::vector<uint8_t> flipped(dst.size());
  // The data pointer is at the last stored row and the pitch is negative, so Row(0) is the last 12
  // bytes of the buffer and Row(3) the first.
  const BgrPixels outUp{flipped.data() + 3 * 12, -12, 4, 4};
  ASSERT_TRUE(ResamplePixels(in, outUp, ResampleFilter::kNearest));
  for (int y = 0; y < 4; ++y) EXPECT_EQ(0, std::memcmp(outUp.Row(y), out.Row(y), 12));
  // A target without width is refused, not taken as a finished resampling of nothing.
  EXPECT_FALSE(ResamplePixels(in, BgrPixels{dst.data(), 12, 0, 4}, ResampleFilter::kBicubic));
  EXPECT_EQ(ResampleFilterForQuality(0), ResampleFilter::kBicubic);
  EXPECT_EQ(ResampleFilterForQuality(1), ResampleFilter::kBilinear);
  EXPECT_EQ(ResampleFilterForQuality(2), ResampleFilter::kNearest);
  // A quality number outside 0 to 2 falls back to the bilinear filter.
  EXPECT_EQ(ResampleFilterForQuality(7), ResampleFilter::kBilinear);
}

// Every thumbnail and rendered page goes through the resampler: its pixels
// are held to the checksums the first, plain form of it gave (with single
// precision float arithmetic; x87 code rounds otherwise).
TEST(Resample, GivesThePixelsItAlwaysGave) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
  GTEST_SKIP() << "x87 float arithmetic";
#endif
  // The rows mix mild and strong reduction, enlarging, and reducing one way while enlarging the
  // other (333 x 7 to 5 x 200), because each pair of sizes gives other filter weights. A different
  // rounding in any one channel changes the checksum.
  struct Case {
    int32_t sw, sh, dw, dh;
    ResampleFilter filter;
    bool bottomUp;
    uint32_t checksum;
  } cases[] = {
      {750, 500, 512, 341, ResampleFilter::kBicubic, true, 0x2b0e25dbu},
      {100, 80, 37, 23, ResampleFilter::kBilinear, false, 0x334f3b8cu},
      {40, 30, 97, 71, ResampleFilter::kBicubic, false, 0x0585e41cu},
      {64, 64, 20, 60, ResampleFilter::kNearest, true, 0x84b2c45fu},
      {333, 7, 5, 200, ResampleFilter::kBicubic, false, 0xcd6c9889u},
      {3, 3, 1, 1, ResampleFilter::kBilinear, false, 0x6f3c8d12u},
      {31, 17, 30, 16, ResampleFilter::kBicubic, true, 0x3d350327u},
  };
  for (const Case& c : cases) {
    const size_t srcPitch = (static_cast<size_t>(c.sw) * 3 + 3) & ~size_t{3};
    const size_t dstPitch = (static_cast<size_t>(c.dw) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> src(srcPitch * c.sh), dst(dstPitch * c.dh);
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw * 3; ++x) src[srcPitch * y + x] = uint8_t((x * 7 + y * 13 + (x * y) % 31) * 5);
    BgrPixels in{src.data(), static_cast<ptrdiff_t>(srcPitch), c.sw, c.sh};
    // The same memory is now read from its last row upwards, so the resampler sees the picture
    // upside down. The checksums of these rows hold for that flipped picture.
    if (c.bottomUp) in = {src.data() + srcPitch * (c.sh - 1), -static_cast<ptrdiff_t>(srcPitch), c.sw, c.sh};
    const BgrPixels out{dst.data(), static_cast<ptrdiff_t>(dstPitch), c.dw, c.dh};
    ASSERT_TRUE(ResamplePixels(in, out, c.filter));
    uint32_t hash = 2166136261u;  // FNV-1a over the pixel bytes of every row
    // The hash takes the dw * 3 pixel bytes of a row and leaves out the padding, so the pitch has
    // no part in it.
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw * 3; ++x) hash = (hash ^ out.Row(y)[x]) * 16777619u;
    EXPECT_EQ(hash, c.checksum) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
  }
}

// After a change to the source, resampling only the part that reads the
// changed pixels into the last result gives the whole resampling of the
// changed source, and so does a resampling in bands run at once.
TEST(Resample, AChangedPartAndBandsGiveTheWholeResamplingsPixels) {
  // `change` is in source pixels with right and bottom excluded. The rows put it in the middle, in
  // the first and the last corner, where the filter's reach is cut off by the border, and over the
  // whole source.
  struct Case {
    int32_t sw, sh, dw, dh;
    ResampleFilter filter;
    PixelRect change;
  } cases[] = {
      {1024, 768, 873, 655, ResampleFilter::kBicubic, {300, 200, 420, 330}},
      {200, 150, 500, 400, ResampleFilter::kBicubic, {0, 0, 3, 2}},
      {300, 200, 97, 61, ResampleFilter::kBilinear, {290, 190, 300, 200}},
      {64, 64, 20, 60, ResampleFilter::kNearest, {10, 10, 14, 14}},
      {40, 30, 97, 71, ResampleFilter::kBicubic, {0, 0, 40, 30}},
  };
  uint32_t seed = 12345;
  // A fixed seed gives the same noise in every run. The byte comes from bits 16 to 23 because the
  // low bits of such a generator repeat after a short period.
  auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
    // With 1024 pixels the source pitch is 3073, so rows start at unaligned addresses and code
    // that expects a multiple of 4 would show here.
    const size_t srcPitch = size_t(c.sw) * 3 + 1, dstPitch = size_t(c.dw) * 3 + 2;  // odd pitches
    std::vector<uint8_t> before(srcPitch * c.sh), after, shown(dstPitch * c.dh), whole(dstPitch * c.dh),
        banded(dstPitch * c.dh);
    for (uint8_t& b : before) b = next();
    after = before;
    // The exclusive or with a non-zero value changes each byte of the rectangle. Random new bytes
    // could equal the old ones by chance and make the found rectangle smaller than `change`.
    for (int32_t y = c.change.top; y < c.change.bottom; ++y)
      for (int32_t x = c.change.left * 3; x < c.change.right * 3; ++x) after[srcPitch * y + x] ^= 0x5a;
    const BgrPixels src0{before.data(), ptrdiff_t(srcPitch), c.sw, c.sh}, src1{after.data(), ptrdiff_t(srcPitch), c.sw, c.sh};
    const BgrPixels out{shown.data(), ptrdiff_t(dstPitch), c.dw, c.dh}, outWhole{whole.data(), ptrdiff_t(dstPitch), c.dw, c.dh};
    const BgrPixels outBanded{banded.data(), ptrdiff_t(dstPitch), c.dw, c.dh};
    // `out` must hold the result for the old source before the partial run below: pixels outside
    // the part are not written again, and are right only because they were right before.
    ASSERT_TRUE(ResamplePixels(src0, out, c.filter));
    ASSERT_TRUE(ResamplePixels(src1, outWhole, c.filter));

    // The rectangle has to be exact. One too small would leave stale pixels in the result, one too
    // large would just waste work.
    const PixelRect changed = ChangedPixels(src0, src1);
    EXPECT_EQ(changed.left, c.change.left);
    EXPECT_EQ(changed.top, c.change.top);
    EXPECT_EQ(changed.right, c.change.right);
    EXPECT_EQ(changed.bottom, c.change.bottom);
    // Turns the changed source pixels into the target pixels whose filter reads any of them. This
    // is wider than the scaled rectangle, since a filter also reaches neighbouring pixels.
    const PixelRect part = ResampledPart(c.sw, c.sh, c.dw, c.dh, c.filter, changed);
    ASSERT_FALSE(part.Empty());
    // The last argument is the number of bands, here 3 and below 5. Neither the split nor the
    // order in which bands finish may show in the pixels.
    ASSERT_TRUE(ResamplePixelsPart(src1, out, c.filter, part, 3));
    ASSERT_TRUE(ResamplePixelsPart(src1, outBanded, c.filter, PixelRect{0, 0, c.dw, c.dh}, 5));
    for (int32_t y = 0; y < c.dh; ++y) {
      ASSERT_EQ(0, std::memcmp(out.Row(y), outWhole.Row(y), size_t(c.dw) * 3)) << "part, row " << y;
      ASSERT_EQ(0, std::memcmp(outBanded.Row(y), outWhole.Row(y), size_t(c.dw) * 3)) << "bands, row " << y;
    }
    if (c.sw == 1024) {  // a small edit is a small part of the work
      // The change of 120 x 130 scales to about 102 x 111 target pixels, some 11,000, plus the
      // filter's reach. An eighth of the target is about 71,000, so a part that grows to whole
      // rows or columns fails.
      EXPECT_LT(int64_t(part.right - part.left) * (part.bottom - part.top), int64_t(c.dw) * c.dh / 8);
    }
  }
  // Equal pictures give an empty rectangle, and an empty rectangle gives an empty part, so a
  // repaint without changes has nothing to do.
  std::vector<uint8_t> a(30 * 3 * 20, 7);
  const BgrPixels same{a.data(), 90, 30, 20};
  EXPECT_TRUE(ChangedPixels(same, same).Empty());
  EXPECT_TRUE(ResampledPart(30, 20, 60, 40, ResampleFilter::kBicubic, PixelRect{}).Empty());
}

TEST(ExifThumbnail, FoundInBothByteOrdersAndRefusedOutOfRange) {
  const std::string thumb = jpegtest::Write({.width = 16, .height = 12});
  for (bool bigEndian : {false, true}) {
    // The thumbnail is itself a complete JPEG inside the APP1 block, and the found range counts
    // from the start of the file. That is why the substring below can be compared with it
    // directly.
    const std::string file = jpegtest::Write({.width = 64, .height = 48, .app1 = jpegtest::ExifWithThumbnail(thumb, bigEndian)});
    ByteRange range;
    ASSERT_TRUE(FindExifThumbnail(Bytes(file), file.size(), range)) << bigEndian;
    EXPECT_EQ(file.substr(range.offset, range.length), thumb);
    // Cut inside the thumbnail: the block claims more than the file holds.
    EXPECT_FALSE(FindExifThumbnail(Bytes(file), range.offset + 10, range));
  }
  std::string exif = jpegtest::ExifWithThumbnail(thumb, false);
  // The index walks through the EXIF block: 6 bytes of identifier, 26 to the thumbnail's
  // directory, 2 for its entry count, 12 past the first entry and 8 to the value of the second,
  // which is byte 54.
  exif[6 + 26 + 2 + 12 + 8] = '\xF0';  // thumbnail offset far beyond the block
  const std::string file = jpegtest::Write({.app1 = exif});
  ByteRange range;
  EXPECT_FALSE(FindExifThumbnail(Bytes(file), file.size(), range));
  EXPECT_FALSE(FindExifThumbnail(Bytes(thumb), thumb.size(), range));  // no EXIF at all
}

TEST(BmpHeader, SizeTable) {
  auto le32 = [](int32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  // An info header of 40 bytes: its own size, width and height as 32-bit values, then 28 zero
  // bytes. The negative height marks rows stored from the top down.
  const std::string info = le32(40) + le32(300) + le32(-200) + std::string(28, '\0');
  // The older core header of 12 bytes has 16-bit sides, low byte first: 0x2C and 1 make 300, 0xC8
  // and 0 make 200.
  const std::string core = le32(12) + std::string{char(0x2C), 1, char(0xC8), 0} + std::string(4, '\0');
  // "BM" and 12 bytes stand for the 14-byte file header. The info header is also accepted without
  // it, as a bare bitmap in memory has none. The failing rows are a 56-byte header with zeros
  // after its size, a header cut after 20 bytes and a lone letter.
  struct Case {
    std::string bytes;
    bool ok;
    PixelSize size;
  } cases[] = {
      {"BM" + std::string(12, '\0') + info, true, {300, 200}},  // top-down: height made positive
      {info, true, {300, 200}},
      {"BM" + std::string(12, '\0') + core, true, {300, 200}},
      {"BM" + std::string(12, '\0') + le32(56) + std::string(52, '\0'), false, {}},
      {"BM" + std::string(12, '\0') + info.substr(0, 20), false, {}},
      {"B", false, {}},
  };
  for (const Case& c : cases) {
    PixelSize size;
    EXPECT_EQ(ReadBmpSize(Bytes(c.bytes), c.bytes.size(), size), c.ok);
    if (c.ok) {
      EXPECT_EQ(size, c.size);
    }
  }
}

TEST(JpegCodec, DecodesAtTheChosenScale) {
  const std::string file = jpegtest::Write({.width = 400, .height = 300});
  // Decoded sides round up: an eighth of 300 is 37.5 and gives 38. The full size is reported at
  // each scale, so a caller still learns the photo's real size from a reduced decode.
  struct Case {
    PixelSize want, decoded;
    JpegScale scale;
  } cases[] = {
      {{0, 0}, {400, 300}, JpegScale::kWhole},
      {{20, 15}, {50, 38}, JpegScale::kEighth},
      {{90, 70}, {100, 75}, JpegScale::kQuarter},
      {{190, 140}, {200, 150}, JpegScale::kHalf},
  };
  for (const Case& c : cases) {
    VectorAllocator pixels;
    JpegDecodeResult result;
    ASSERT_TRUE(DecodeJpegScaled(Bytes(file), file.size(), c.want, pixels, result));
    EXPECT_EQ(result.scale, c.scale);
    EXPECT_EQ(result.decodedSize, c.decoded);
    EXPECT_EQ(result.fullSize, (PixelSize{400, 300}));
  }
  // Colours come out blue-green-red, close to the source.
  VectorAllocator pixels;
  JpegDecodeResult result;
  ASSERT_TRUE(DecodeJpegScaled(Bytes(file), file.size(), {}, pixels, result));
  // Row 50 is found through the pitch and column 150 through 3 bytes a pixel. Sample counts its
  // channels from red, the pixel from blue, so channel 0 is compared with p[2]. The margin of 6
  // allows for the loss in JPEG.
  const uint8_t* p = &pixels.pixels_[pixels.pitch_ * 50 + 150 * 3];  // away from the ramps' wraps
  EXPECT_NEAR(p[2], jpegtest::Sample(150, 50, 0), 6);
  EXPECT_NEAR(p[1], jpegtest::Sample(150, 50, 1), 6);
  EXPECT_NEAR(p[0], jpegtest::Sample(150, 50, 2), 6);
}

TEST(JpegCodec, UsesTheThumbnailOnlyWhenItHasThePhotosAspect) {
  const std::string thumb = jpegtest::Write({.width = 160, .height = 120});
  // A square thumbnail of a 4:3 photo would show bars or a crop. It is large enough for 150 x 100,
  // so the aspect alone rules it out, and the decoder goes on to an eighth of the photo, 300 x
  // 225.
  const std::string letterboxed = jpegtest::Write({.width = 160, .height = 160});
  for (const auto& [thumbnail, expected] : {std::pair{thumb, JpegScale::kThumbnail}, {letterboxed, JpegScale::kEighth}}) {
    const std::string file =
        jpegtest::Write({.width = 2400, .height = 1800, .app1 = jpegtest::ExifWithThumbnail(thumbnail, true)});
    VectorAllocator pixels;
    JpegDecodeResult result;
    ASSERT_TRUE(DecodeJpegScaled(Bytes(file), file.size(), {150, 100}, pixels, result));
    EXPECT_EQ(result.scale, expected);
    EXPECT_EQ(result.fullSize, (PixelSize{2400, 1800}));
    const PixelSize decoded = expected == JpegScale::kThumbnail ? PixelSize{160, 120} : PixelSize{300, 225};
    EXPECT_EQ(result.decodedSize, decoded);
  }
}

// Grey through the library's conversion; CMYK with Adobe's inverted inks
// (what libjpeg and every Adobe writer store): full samples are no ink.
TEST(JpegCodec, GreyAndCmykDecodeToTheirColours) {
  // In the orange row full cyan and black samples leave red at 255, the middle magenta sample
  // gives green 128 and the zero yellow sample, full ink, takes blue to 0. Half black scales all
  // three: 255 * 128 / 255 = 128.
  struct Case {
    const char* name;
    int components;
    std::vector<uint8_t> fill;
    uint8_t b, g, r;
  } cases[] = {
      {"grey", 1, {90}, 90, 90, 90},
      {"cmyk orange", 4, {255, 128, 0, 255}, 0, 128, 255},
      {"cmyk half black", 4, {255, 255, 255, 128}, 128, 128, 128},
  };
  for (const Case& c : cases) {
    const std::string file = jpegtest::Write({.width = 80, .height = 60, .components = c.components, .fill = c.fill});
    JpegHeader header;
    ASSERT_TRUE(ReadJpegHeader(Bytes(file), file.size(), header)) << c.name;
    EXPECT_EQ(header.components, c.components) << c.name;
    // The empty size decodes the whole picture. For 20 x 15 a quarter of 80 x 60 would be exactly
    // that size, and a fraction must be larger than what is wanted, so a half is taken.
    for (PixelSize want : {PixelSize{}, PixelSize{20, 15}}) {
      VectorAllocator pixels;
      JpegDecodeResult result;
      ASSERT_TRUE(DecodeJpegScaled(Bytes(file), file.size(), want, pixels, result)) << c.name;
      // Reduced by the library's scale that still covers the wanted size.
      EXPECT_EQ(result.decodedSize, (want.cx ? PixelSize{40, 30} : PixelSize{80, 60})) << c.name;
      const uint8_t* centre = pixels.pixels_.data() + size_t(result.decodedSize.cy / 2) * pixels.pitch_ +
                              size_t(result.decodedSize.cx / 2) * 3;
      EXPECT_NEAR(centre[0], c.b, 4) << c.name;
      EXPECT_NEAR(centre[1], c.g, 4) << c.name;
      EXPECT_NEAR(centre[2], c.r, 4) << c.name;
    }
  }
}

TEST(JpegCodec, RefusesDamageAndHostileSizes) {
  VectorAllocator pixels;
  JpegDecodeResult result;
  const std::string progressive = jpegtest::Write({.width = 320, .height = 240, .progressive = true});
  // A progressive file can be reduced as well: 320 x 240 at an eighth is 40 x 30, just above the
  // wanted 30 x 20.
  ASSERT_TRUE(DecodeJpegScaled(Bytes(progressive), progressive.size(), {30, 20}, pixels, result));
  EXPECT_EQ(result.decodedSize, (PixelSize{40, 30}));

  const std::string whole = jpegtest::Write({.width = 320, .height = 240});
  // The cuts leave half a file, 300 bytes, the two bytes of the start marker and nothing. All must
  // be refused; a picture with its lower part missing does not count as decoded.
  for (size_t cut : {whole.size() / 2, size_t{300}, size_t{2}, size_t{0}})
    EXPECT_FALSE(DecodeJpegScaled(Bytes(whole), cut, {}, pixels, result)) << cut;
  for (auto [w, h] : {std::pair{65535, 65535}, {60000, 60000}, {65500, 1}}) {
    // The file is a header that claims a size with no picture behind it. Asking for 512 x 512 as
    // well shows that a reduced decode does not get past the refusal.
    const std::string hostile = jpegtest::BareHeader(uint16_t(w), uint16_t(h));
    for (PixelSize want : {PixelSize{}, PixelSize{512, 512}})
      EXPECT_FALSE(DecodeJpegScaled(Bytes(hostile), hostile.size(), want, pixels, result)) << w;
  }
  EXPECT_FALSE(DecodeJpegScaled(Bytes(std::string("not a jpeg")), 10, {}, pixels, result));
}

// Hands the bytes out in pieces of at most `piece` bytes.
class PieceReader : public JpegByteReader {
 public:
  // The reader keeps a reference, so the string must outlive it. Callers therefore name their cut
  // files instead of passing a temporary.
  PieceReader(const std::string& bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
  size_t Read(uint8_t* into, size_t size) override {
    // at_ never passes the end, so the subtraction cannot wrap. At the end n is 0, which tells the
    // decoder that there is no more.
    const size_t n = std::min({size, piece_, bytes_.size() - at_});
    std::memcpy(into, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::string& bytes_;
  size_t piece_;
  size_t at_ = 0;
};

// Every reader refuses a photo beyond the largest cameras' at its header,
// before any large block.
TEST(JpegCodec, RefusesPhotosOfMorePixelsThanAnyCameraBeforeAllocatingForThem) {
  JpegHeader header;
  // The limit counts pixels, not sides: 20000 x 15000 is 300,000,000 and passes, one more row
  // makes 300,020,000 and fails. 65535 x 65535 is about 4.29e9, beyond a signed 32-bit product,
  // which would turn negative and slip under the limit.
  for (auto [w, h, ok] : {std::tuple{20000, 15000, true}, {20000, 15001, false}, {65535, 65535, false}}) {
    const std::string bare = jpegtest::BareHeader(uint16_t(w), uint16_t(h));
    EXPECT_EQ(ReadJpegHeader(Bytes(bare), bare.size(), header), ok) << w << "x" << h;
  }

  const std::string kept = jpegtest::HugeProgressive();
  // Guards the fixture: these few bytes claim a huge photo, and a changed helper could otherwise
  // make the rest pass for another reason.
  ASSERT_EQ(kept.size(), 834u);
  // Kept blocks are released before the counters are read, so that the comparison at the end
  // starts from an empty cache. Both counters matter: a block could be taken fresh or from the
  // cache.
  jpeg_memory::ReleaseKept();
  const jpeg_memory::Counts before = jpeg_memory::GetCounts();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReadJpegHeader(Bytes(kept), kept.size(), header));
  // The 16 x 16 request would be met by the strongest reduction, yet the refusal must not depend
  // on how little is wanted, since a progressive file needs its full coefficient arrays at any
  // scale.
  for (PixelSize want : {PixelSize{}, PixelSize{512, 512}, PixelSize{16, 16}}) {
    VectorAllocator pixels, streamedPixels;
    JpegDecodeResult result;
    EXPECT_FALSE(DecodeJpegScaled(Bytes(kept), kept.size(), want, pixels, result)) << want.cx;
    PieceReader reader(kept, 1 << 16);
    EXPECT_FALSE(DecodeJpegScaled(reader, want, streamedPixels, result, true)) << want.cx;
    EXPECT_TRUE(pixels.pixels_.empty() && streamedPixels.pixels_.empty());
  }
  std::vector<uint8_t> turned;
  // Turning takes another way through the library than decoding, so its refusal is checked on its
  // own, from bytes and from a reader.
  EXPECT_FALSE(TransformJpegLossless(Bytes(kept), kept.size(), JpegTransform::kRotate90, turned));
  PieceReader turnReader(kept, 1 << 16);
  EXPECT_FALSE(TransformJpegLossless(turnReader, JpegTransform::kRotate270, turned));
  const jpeg_memory::Counts after = jpeg_memory::GetCounts();
  EXPECT_EQ(after.fresh, before.fresh) << "large blocks taken for a refused photo";
  EXPECT_EQ(after.reused, before.reused);
  // The time is printed for information; no limit is set on it, as that would fail on a slow
  // machine.
  std::printf("refused in %lld ms\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                std::chrono::steady_clock::now() - start)
                                                                .count()));
}

// The fuzz targets' limit of the library's arrays: a progressive file whose
// coefficients need more is refused, and the product's limit comes back.
TEST(JpegCodec, ALowerLibraryMemoryLimitRefusesWhatNeedsMore) {
  const std::string progressive = jpegtest::Write({.width = 1024, .height = 1024, .progressive = true});
  VectorAllocator pixels;
  JpegDecodeResult result;
  // The setter returns the limit it replaces, which is how the product's value is saved here and
  // the lowered one is confirmed below. The check in between is an EXPECT: an ASSERT could leave
  // the test early with the low limit still set for later tests.
  const long product = SetJpegLibraryMemoryLimitForTesting(1L << 20);  // the coefficients take 3 MB
  EXPECT_FALSE(DecodeJpegScaled(Bytes(progressive), progressive.size(), {64, 64}, pixels, result));
  EXPECT_EQ(SetJpegLibraryMemoryLimitForTesting(product), 1L << 20);
  EXPECT_TRUE(DecodeJpegScaled(Bytes(progressive), progressive.size(), {64, 64}, pixels, result));
}

// The streamed decode against the whole-bytes decode: the same answer, the
// same sizes and the same pixels, whatever the pieces.
void ExpectStreamedLikeWhole(const std::string& bytes, PixelSize want, size_t piece, const std::string& what) {
  VectorAllocator wholePixels, streamedPixels;
  JpegDecodeResult whole, streamed;
  const bool wholeOk = DecodeJpegScaled(Bytes(bytes), bytes.size(), want, wholePixels, whole);
  PieceReader reader(bytes, piece);
  // The whole-bytes answer is the expected one, also when it is a refusal. An ASSERT in a helper
  // leaves just the helper, so the caller goes on with its next file.
  ASSERT_EQ(DecodeJpegScaled(reader, want, streamedPixels, streamed), wholeOk) << what;
  // After a refusal on both sides there are no sizes or pixels with a meaning to compare.
  if (!wholeOk) return;
  EXPECT_EQ(streamed.scale, whole.scale) << what;
  EXPECT_EQ(streamed.fullSize, whole.fullSize) << what;
  EXPECT_EQ(streamed.decodedSize, whole.decodedSize) << what;
  // The vectors are compared inside EXPECT_TRUE, so a failure prints the short label and not two
  // whole pixel buffers.
  EXPECT_TRUE(streamedPixels.pixels_ == wholePixels.pixels_) << what;
}

TEST(JpegCodec, StreamedDecodeGivesWhatTheWholeBytesGive) {
  const std::string thumb = jpegtest::Write({.width = 160, .height = 120});
  // The EXIF block is well formed and points at half a JPEG. The thumbnail is found but cannot be
  // decoded, and a reader cannot simply start again at the front as the whole-bytes form can, so
  // both must still end with the same picture.
  std::string brokenThumb = thumb;
  brokenThumb.resize(thumb.size() / 2);
  const std::string files[] = {
      jpegtest::Write({.width = 320, .height = 240}),
      jpegtest::Write({.width = 320, .height = 240, .progressive = true}),
      jpegtest::Write({.width = 1600, .height = 1200, .app1 = jpegtest::ExifWithThumbnail(thumb, false)}),
      jpegtest::Write({.width = 1600, .height = 1200, .app1 = jpegtest::ExifWithThumbnail(brokenThumb, true)}),
      jpegtest::Write({.components = 1}),
      jpegtest::Write({.components = 4}),
  };
  // The three sizes lead to the whole photo, to the thumbnail where a file has one that fits, and
  // to a strong reduction.
  const PixelSize wants[] = {{}, {150, 100}, {20, 15}};
  for (size_t f = 0; f < std::size(files); ++f) {
    for (PixelSize want : wants)
      for (size_t piece : {size_t{1}, size_t{777}, size_t{1} << 16})
        ExpectStreamedLikeWhole(files[f], want, piece, "file " + std::to_string(f) + " piece " + std::to_string(piece));
  }
}

TEST(JpegCodec, StreamedDecodeFittingTheAspectTakesTheFractionOfTheFittedSize) {
  const std::string thumb = jpegtest::Write({.width = 160, .height = 120});
  const std::string file =
      jpegtest::Write({.width = 2400, .height = 1800, .app1 = jpegtest::ExifWithThumbnail(thumb, false)});
  // Without fitting, both sides of the box must be covered, so 150 rows are too many for a
  // thumbnail of 120 and the photo is decoded. With fitting, the box is first reduced to the
  // photo's 4:3 shape, which lowers the rows needed. The empty size is not fitted and means the
  // whole photo.
  struct Case {
    PixelSize want;
    bool fitAspect;
    JpegScale scale;
  } cases[] = {
      {{280, 280}, false, JpegScale::kQuarter},  // a square box: 280 rows need a quarter
      {{280, 280}, true, JpegScale::kEighth},    // fitted 280 x 210: an eighth gives 300 x 225
      {{150, 150}, false, JpegScale::kEighth},
      {{150, 150}, true, JpegScale::kThumbnail},  // fitted 150 x 113: the 160 x 120 thumbnail
      {{0, 0}, true, JpegScale::kWhole},
  };
  for (const Case& c : cases) {
    VectorAllocator pixels;
    JpegDecodeResult result;
    // A reader has no way back to the start, so each case needs a new one.
    PieceReader reader(file, 1 << 16);
    ASSERT_TRUE(DecodeJpegScaled(reader, c.want, pixels, result, c.fitAspect));
    EXPECT_EQ(result.scale, c.scale) << c.want.cx << " " << c.fitAspect;
  }
}

TEST(JpegCodec, StreamedDecodeRefusesTruncatedAndHostileFilesAsTheWholeBytesDo) {
  const std::string thumb = jpegtest::Write({.width = 160, .height = 120});
  const std::string withThumb =
      jpegtest::Write({.width = 1600, .height = 1200, .app1 = jpegtest::ExifWithThumbnail(thumb, false)});
  const std::string plain = jpegtest::Write({.width = 320, .height = 240});
  // Cut everywhere in the headers and at points through the scan: a photo
  // whose scan is cut is refused, one whose thumbnail is whole still shows it.
  for (const std::string* file : {&plain, &withThumb}) {
    std::vector<size_t> cuts;
    // The first 700 bytes are cut at each position, which ends the file inside many different
    // header fields. After that, steps of a sixteenth of the file cover the scan, and the last cut
    // lacks one byte.
    for (size_t cut = 0; cut < 700 && cut < file->size(); ++cut) cuts.push_back(cut);
    for (size_t cut = 700; cut < file->size(); cut += file->size() / 16) cuts.push_back(cut);
    cuts.push_back(file->size() - 1);
    for (size_t cut : cuts) {
      const std::string cutFile = file->substr(0, cut);
      for (PixelSize want : {PixelSize{}, PixelSize{150, 100}})
        ExpectStreamedLikeWhole(cutFile, want, 4096, "cut at " + std::to_string(cut));
    }
  }
  VectorAllocator pixels;
  JpegDecodeResult result;
  // The comparison above would also pass if both forms were wrong in the same way. These two
  // decodes state the answers themselves: half a plain photo is refused, while half a photo whose
  // thumbnail came whole in its header shows the thumbnail.
  const std::string half = plain.substr(0, plain.size() / 2);
  PieceReader halfReader(half, 1 << 16);
  EXPECT_FALSE(DecodeJpegScaled(halfReader, {}, pixels, result));
  const std::string thumbOnly = withThumb.substr(0, withThumb.size() / 2);
  PieceReader thumbReader(thumbOnly, 1 << 16);
  ASSERT_TRUE(DecodeJpegScaled(thumbReader, {150, 100}, pixels, result));
  EXPECT_EQ(result.scale, JpegScale::kThumbnail);

  std::string hostile[] = {jpegtest::BareHeader(65535, 65535), jpegtest::BareHeader(60000, 60000),
                           jpegtest::BareHeader(65500, 1), "not a jpeg", ""};
  for (const std::string& bytes : hostile) {
    for (PixelSize want : {PixelSize{}, PixelSize{512, 512}}) {
      PieceReader reader(bytes, 1 << 16);
      EXPECT_FALSE(DecodeJpegScaled(reader, want, pixels, result)) << bytes.size();
      // The same files again in pieces of 3 bytes, now against the whole-bytes decode, including
      // the empty string, where the first read already returns 0.
      ExpectStreamedLikeWhole(bytes, want, 3, "hostile");
    }
  }
}

TEST(JpegCodec, EncodesAtTheGivenQuality) {
  std::vector<uint8_t> rgb(96 * 64 * 3);
  // The pattern jumps strongly between neighbouring bytes, so it is costly to store at high
  // quality. This gives the size comparison below a wide margin; on a flat picture the two files
  // could be nearly equal.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 % 251);
  const BgrPixels pixels{rgb.data(), 96 * 3, 96, 64};
  std::vector<uint8_t> low, high;
  ASSERT_TRUE(EncodeJpeg(pixels, 10, low));
  ASSERT_TRUE(EncodeJpeg(pixels, 95, high));
  EXPECT_LT(low.size() * 2, high.size());
  JpegHeader header;
  ASSERT_TRUE(ReadJpegHeader(high.data(), high.size(), header));
  EXPECT_EQ(header.size, (PixelSize{96, 64}));
  // Pixels without size or memory are refused.
  EXPECT_FALSE(EncodeJpeg(BgrPixels{}, 90, low));
}

TEST(JpegTransform, FourQuarterTurnsGiveTheOriginalAndBadInputFails) {
  // Both sides are multiples of 16, so the picture has no partial blocks at its right and bottom
  // edges. Such blocks cannot be turned exactly, and four turns would then not lead back to the
  // same pixels.
  const std::string original = jpegtest::Write({.width = 64, .height = 48});
  std::vector<uint8_t> turned(original.begin(), original.end());
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> next;
    ASSERT_TRUE(TransformJpegLossless(turned.data(), turned.size(), JpegTransform::kRotate90, next));
    JpegHeader header;
    ASSERT_TRUE(ReadJpegHeader(next.data(), next.size(), header));
    // After the first and third turn (i = 0 and 2) the sides are swapped, after the second and
    // fourth they are back.
    EXPECT_EQ(header.size, i % 2 ? (PixelSize{64, 48}) : (PixelSize{48, 64}));
    turned.swap(next);
  }
  VectorAllocator a, b;
  JpegDecodeResult result;
  // The pixels are compared, not the files, because rewriting may order or code the same
  // coefficients differently.
  ASSERT_TRUE(DecodeJpegScaled(Bytes(original), original.size(), {}, a, result));
  ASSERT_TRUE(DecodeJpegScaled(turned.data(), turned.size(), {}, b, result));
  EXPECT_EQ(a.pixels_, b.pixels_);

  std::vector<uint8_t> out;
  // The bad inputs are a file of another kind, a transform number outside the enumeration and a
  // file cut after 100 bytes. The shared output must still be empty after all three, so a failed
  // turn leaves no partial file.
  EXPECT_FALSE(TransformJpegLossless(Bytes(std::string("GIF89a....")), 10, JpegTransform::kRotate90, out));
  EXPECT_FALSE(TransformJpegLossless(Bytes(original), original.size(), static_cast<JpegTransform>(8), out));
  EXPECT_FALSE(TransformJpegLossless(Bytes(original), 100, JpegTransform::kRotate90, out));
  EXPECT_TRUE(out.empty());
}

// The output fails to grow a second time: both encoders fail cleanly
// (AddressSanitizer in the host build sees any block freed twice or lost),
// and with growth restored they succeed again.
int g_outputGrowths = 0;
// Lets two growths pass and refuses the third. The counter is global because the hook is a plain
// function, and it must be set to 0 before each encoder runs.
bool FailAfterFirstGrowth(size_t) { return ++g_outputGrowths <= 2; }

TEST(JpegCodec, AnOutputBlockThatCannotGrowAgainFailsBothEncoders) {
  // Noise hardly compresses, so the file gets large enough to need the refused growth. The ASSERT
  // on its size below keeps the test from passing with an output that never asks for it.
  std::vector<uint8_t> noise(512 * 512 * 3);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const BgrPixels pixels{noise.data(), 512 * 3, 512, 512};
  std::vector<uint8_t> encoded, turned;
  ASSERT_TRUE(EncodeJpeg(pixels, 95, encoded));
  ASSERT_GT(encoded.size(), 2 * 65536u);  // needs more than two growths

  g_outputGrowths = 0;
  // From here until the old hook is set again the checks are EXPECTs, so that a failure cannot
  // leave the failing hook in place for later tests.
  JpegOutputGrowth previous = SetJpegOutputGrowthForTesting(FailAfterFirstGrowth);
  std::vector<uint8_t> out;
  EXPECT_FALSE(EncodeJpeg(pixels, 95, out));
  // Exactly 3 shows that the encoder stopped at the first refusal and did not ask again.
  EXPECT_EQ(g_outputGrowths, 3);
  g_outputGrowths = 0;
  EXPECT_FALSE(TransformJpegLossless(encoded.data(), encoded.size(), JpegTransform::kRotate90, out));
  EXPECT_EQ(g_outputGrowths, 3);
  EXPECT_TRUE(out.empty());
  SetJpegOutputGrowthForTesting(previous);

  // A success right after the two failures shows that they left nothing broken behind in the
  // encoder's shared state.
  EXPECT_TRUE(TransformJpegLossless(encoded.data(), encoded.size(), JpegTransform::kRotate90, turned));
  JpegHeader header;
  ASSERT_TRUE(ReadJpegHeader(turned.data(), turned.size(), header));
  EXPECT_EQ(header.size, (PixelSize{512, 512}));
}

TEST(JpegMemory, KeepsAGivenBackBlockForARequestItFitsAndFreesItInTime) {
  jpeg_memory::ReleaseKept();
  const size_t mb = size_t{1} << 20;
  void* block = jpeg_memory::Take(4 * mb);
  ASSERT_NE(block, nullptr);
  // Writes to the last byte, so a block shorter than asked for is caught by the sanitizer.
  static_cast<char*>(block)[4 * mb - 1] = 1;
  jpeg_memory::Give(block);
  EXPECT_EQ(jpeg_memory::GetCounts().keptBytes, 4 * mb);
  // A kept block may be at most half again as large as the request: for 2 MB the limit is 3 MB and
  // the 4 MB block is too big, for 3 MB it is 4.5 MB and the block fits. The rows run in this
  // order on one cache, each giving back what it took.
  struct Case {
    size_t size;
    bool same;
  } cases[] = {
      {5 * mb, false},      // too small for it
      {2 * mb, false},      // would waste more than half again
      {3 * mb, true},
      {4 * mb, true},
      {mb / 2, false},      // small blocks are never kept
  };
  for (const Case& c : cases) {
    void* taken = jpeg_memory::Take(c.size);
    ASSERT_NE(taken, nullptr);
    // Comparing addresses is sound because a block still in the cache is not free memory, so a
    // fresh block cannot get its address.
    EXPECT_EQ(taken == block, c.same) << c.size;
    jpeg_memory::Give(taken);
  }
  jpeg_memory::ReleaseKept();
  EXPECT_EQ(jpeg_memory::GetCounts().keptBytes, 0u);

  // A short keeping time makes the release by age testable. The loop looks every 10 ms and stops
  // as soon as the cache is empty; its bound of 5 seconds is for a busy machine and is reached
  // only on failure.
  const int keep = jpeg_memory::SetKeepMillisecondsForTesting(20);
  jpeg_memory::Give(jpeg_memory::Take(2 * mb));
  for (int waited = 0; jpeg_memory::GetCounts().keptBytes != 0 && waited < 5000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(jpeg_memory::GetCounts().keptBytes, 0u);
  jpeg_memory::SetKeepMillisecondsForTesting(keep);
}

// The second turn of a like photo runs on the first one's coefficient
// arrays, and gives the same bytes.
TEST(JpegTransform, ASecondTurnReusesTheFirstOnesMemory) {
  // Starts with an empty cache, so the first turn must take its large blocks fresh and the
  // difference of the counters is the number it needs.
  jpeg_memory::ReleaseKept();
  const std::string photo = jpegtest::Write({.width = 1600, .height = 1200});
  std::vector<uint8_t> first, second;
  const jpeg_memory::Counts before = jpeg_memory::GetCounts();
  ASSERT_TRUE(TransformJpegLossless(Bytes(photo), photo.size(), JpegTransform::kRotate90, first));
  const jpeg_memory::Counts between = jpeg_memory::GetCounts();
  ASSERT_TRUE(TransformJpegLossless(Bytes(photo), photo.size(), JpegTransform::kRotate90, second));
  const jpeg_memory::Counts after = jpeg_memory::GetCounts();
  // Without this check the two below would also pass if no large block had been used at all, as 0
  // equals 0.
  EXPECT_GT(between.fresh, before.fresh);
  EXPECT_EQ(after.fresh, between.fresh);
  // Each block the first turn took fresh is taken from the cache once by the second. One more or
  // less would mean that the two turns ask for different memory.
  EXPECT_EQ(after.reused - between.reused, between.fresh - before.fresh);
  // Reused memory still holds the first photo's coefficients, so equal bytes also show that
  // nothing old leaks into the result.
  EXPECT_TRUE(first == second);
  jpeg_memory::ReleaseKept();
}

// The files jpegtran of the same library version made from the same sources
// (make_jpeg_fixtures.sh) are the expected results, byte for byte.
TEST(JpegTransform, FromAReaderGivesTheBytesTheWholeFileGives) {
  const std::string thumb = jpegtest::Write({.width = 16, .height = 12});
  // The first file has sides that are no multiple of a block, 70 x 50, and carries a thumbnail;
  // the others are progressive and single-component, which the library reads in different ways.
  const std::string files[] = {
      jpegtest::Write({.width = 70, .height = 50, .app1 = jpegtest::ExifWithThumbnail(thumb, true)}),
      jpegtest::Write({.width = 64, .height = 48, .progressive = true}),
      jpegtest::Write({.components = 1}),
  };
  for (const std::string& file : files) {
    // The full length checks success; half a file, 100 bytes and no bytes check that the reader
    // form gives the same answer on damage.
    for (size_t cut : {file.size(), file.size() / 2, size_t{100}, size_t{0}}) {
      const std::string bytes = file.substr(0, cut);
      for (JpegTransform t : {JpegTransform::kRotate90, JpegTransform::kRotate180, JpegTransform::kFlipVertical}) {
        std::vector<uint8_t> whole, streamed;
        const bool ok = TransformJpegLossless(Bytes(bytes), bytes.size(), t, whole);
        PieceReader reader(bytes, 333);
        ASSERT_EQ(TransformJpegLossless(reader, t, streamed), ok) << cut;
        // The outputs are compared after success alone, since a refusal has no bytes to hold
        // against each other.
        if (ok) {
          EXPECT_TRUE(streamed == whole) << cut;
        }
      }
    }
  }
}

TEST(JpegTransform, MatchesJpegtran) {
  const std::string dir = jpegtest::FixtureDir();
  // Missing fixtures fail the test instead of skipping it, so a build that does not provide them
  // is noticed.
  ASSERT_FALSE(dir.empty()) << "BW_JPEG_FIXTURES is not set";
  const std::pair<int, JpegTransform> turns[] = {
      {90, JpegTransform::kRotate90}, {180, JpegTransform::kRotate180}, {270, JpegTransform::kRotate270}};
  for (const char* kind : {"444", "422", "420", "progressive"}) {
    // Names are joined to the directory without a separator, so it must end with one. The turned
    // files add the degrees, as in `420-90.jpg`.
    const std::string source = jpegtest::ReadFile(dir + kind + ".jpg");
    // An empty string stands for a file that could not be read, and is reported with its kind
    // before any turn is tried.
    ASSERT_FALSE(source.empty()) << kind;
    for (const auto& [degrees, transform] : turns) {
      const std::string expected = jpegtest::ReadFile(dir + kind + "-" + std::to_string(degrees) + ".jpg");
      std::vector<uint8_t> out;
      ASSERT_TRUE(TransformJpegLossless(Bytes(source), source.size(), transform, out));
      // Equal bytes are a stricter test than equal pixels: the headers, the tables and the order
      // of the scans must agree as well.
      EXPECT_TRUE(std::string(out.begin(), out.end()) == expected) << kind << " " << degrees;
    }
  }
}

}  // namespace
