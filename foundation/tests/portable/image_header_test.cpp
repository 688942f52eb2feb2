// Picture sizes from headers, against headers built here from the formats'
// own layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/portable/image_header.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Most significant byte first, as PNG stores its numbers: 640 goes out as 00 00 02 80. The counter
// is signed so that the loop can end at -8.
void Be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
// Only the low 16 bits are written and higher ones are dropped, which lets Le32 pass its two
// halves, low half first.
void Le16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Le32(Bytes& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

// The 13 counts the IHDR data alone: two 4-byte sizes and the five bytes after them. The last four
// zeros stand in the CRC's place.
Bytes Png(uint32_t w, uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Be32(b, 13);
  for (char c : std::string("IHDR")) b.push_back(uint8_t(c));
  Be32(b, w);
  Be32(b, h);
  b.insert(b.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});  // depth, colour type, methods, CRC (not checked)
  return b;
}

Bytes Gif(uint16_t w, uint16_t h) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Le16(b, w);
  Le16(b, h);
  b.insert(b.end(), {0, 0, 0});
  return b;
}

// A negative height marks rows stored top-down. It is written as its two's complement, so -17
// becomes 0xFFFFFFEF and the reader has to give back 17.
Bytes Bmp(int32_t w, int32_t h) {
  Bytes b = {'B', 'M'};
  Le32(b, 54);
  Le32(b, 0);
  Le32(b, 54);
  Le32(b, 40);
  Le32(b, uint32_t(w));
  Le32(b, uint32_t(h));
  Le16(b, 1);
  Le16(b, 24);
  for (int i = 0; i < 6; ++i) Le32(b, 0);
  return b;
}

// SOI, an APP0 segment, a frame header and the start of the scan.
Bytes Jpeg(uint16_t w, uint16_t h, uint8_t sof = 0xC0) {
  // A segment's length counts its own two bytes, so 0x10 covers them and the 14 that follow. A
  // reader that skips by this length lands on the next 0xFF.
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  // The frame header holds height before width. Its length 0x11 is 2 + 6 + 3 components of 3
  // bytes.
  b.insert(b.end(), {0xFF, sof, 0x00, 0x11, 8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 3});
  for (int c = 1; c <= 3; ++c) b.insert(b.end(), {uint8_t(c), 0x11, 0});
  // Start of scan, a little entropy-coded data, end of image.
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0, 0x12, 0x34, 0xFF, 0xD9});
  return b;
}

struct SizeCase {
  const char* name;
  Bytes bytes;
  ImageFormat format;
  bool ok;
  PixelSize size;
};

TEST(ImageHeader, SizesOfEachFormat) {
  // The limit on JPEG pixels is inclusive: 20000 x 15000 is 300,000,000 and passes, while one more
  // row is refused.
  const SizeCase cases[] = {
      {"jpeg baseline", Jpeg(4000, 3000), ImageFormat::kJpeg, true, {4000, 3000}},
      {"jpeg progressive", Jpeg(300, 200, 0xC2), ImageFormat::kJpeg, true, {300, 200}},
      {"jpeg zero height", Jpeg(300, 0), ImageFormat::kJpeg, false, {}},
      {"jpeg of the most pixels a photo has", Jpeg(20000, 15000), ImageFormat::kJpeg, true, {20000, 15000}},
      {"jpeg beyond them", Jpeg(20000, 15001), ImageFormat::kJpeg, false, {}},
      {"png", Png(640, 480), ImageFormat::kPng, true, {640, 480}},
      {"png huge", Png(0x7FFFFFFF, 10), ImageFormat::kPng, false, {}},
      {"png zero", Png(0, 10), ImageFormat::kPng, false, {}},
      {"gif", Gif(65535, 7), ImageFormat::kGif, true, {65535, 7}},
      {"gif zero", Gif(5, 0), ImageFormat::kGif, false, {}},
      {"bmp bottom-up", Bmp(33, 17), ImageFormat::kBmp, true, {33, 17}},
      {"bmp top-down", Bmp(33, -17), ImageFormat::kBmp, true, {33, 17}},
      {"unknown", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, ImageFormat::kUnknown, false, {}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SniffImageFormat(c.bytes.data(), c.bytes.size()), c.format);
    // No case expects -1, so a reader that returns true without filling in the size fails.
    PixelSize found{-1, -1};
    EXPECT_EQ(ReadImageHeaderSize(c.bytes.data(), c.bytes.size(), found), c.ok);
    if (c.ok) {
      EXPECT_EQ(found, c.size);
    }
  }
}

// A cut file may still succeed once its size fields are complete: a GIF has them after 10 of its
// 13 bytes. What must not happen is success with another size.
TEST(ImageHeader, EveryTruncationIsRefusedOrRight) {
  for (const Bytes& whole : {Jpeg(123, 45), Png(123, 45), Gif(123, 45), Bmp(123, 45)}) {
    for (size_t n = 0; n <= whole.size(); ++n) {
      Bytes cut(whole.begin(), whole.begin() + n);  // its own buffer, so reading past it is caught
      PixelSize found;
      if (ReadImageHeaderSize(cut.data(), cut.size(), found)) {
        EXPECT_EQ(found, (PixelSize{123, 45})) << n;
      }
    }
  }
  PixelSize found;
  EXPECT_FALSE(ReadImageHeaderSize(nullptr, 0, found));
}

}  // namespace
