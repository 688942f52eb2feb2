/*
 * Recognises an image by its leading bytes and reads its pixel size from the header without
 * decoding the picture. ReadImageHeaderSize branches on the result of SniffImageFormat, and each
 * format's size passes through Take, which alone writes the output, so a failed read leaves the
 * caller's value unchanged.
 */
#include "foundation/portable/image_header.h"

#include <cstring>

#include "foundation/portable/bmp_header.h"
#include "foundation/portable/jpeg_segments.h"

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Bytes are widened first, as shifting a promoted int by 24 could reach its sign bit.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool Usable(int64_t cx, int64_t cy) { return cx > 0 && cy > 0 && cx <= kMaxHeaderSide && cy <= kMaxHeaderSide; }

bool Take(int64_t cx, int64_t cy, PixelSize& out) {
  // The range is checked in 64 bits before narrowing, so a PNG side of 0x80000000 is still a large
  // positive number here, not a negative one.
  if (!Usable(cx, cy)) return false;
  out = {int32_t(cx), int32_t(cy)};
  return true;
}

}  // namespace

ImageFormat SniffImageFormat(const uint8_t* data, size_t size) {
  if (!data) return ImageFormat::kUnknown;
  // Each signature is compared only when enough bytes are present; a shorter beginning counts as
  // unknown.
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::kJpeg;
  if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return ImageFormat::kPng;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return ImageFormat::kGif;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::kBmp;
  return ImageFormat::kUnknown;
}

bool ReadImageHeaderSize(const uint8_t* data, size_t size, PixelSize& out) {
  switch (SniffImageFormat(data, size)) {
    case ImageFormat::kJpeg: {
      MemoryByteSource source(data, size);
      JpegFrameInfo info;
      return ReadJpegFrameInfo(source, info) && IsPhotoPixelCount(info.width, info.height) &&
             Take(info.width, info.height, out);
    }
    case ImageFormat::kPng:
      // Signature, then the first chunk: length 13, "IHDR", width, height (big-endian).
      if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
      return Take(BigEndian32(data + 16), BigEndian32(data + 20), out);
    case ImageFormat::kGif:
      if (size < 10) return false;
      // GIF stores its sides low byte first: 40 01 is 0x0140, or 320.
      return Take(data[6] | data[7] << 8, data[8] | data[9] << 8, out);
    case ImageFormat::kBmp: {
      PixelSize found;
      return ReadBmpSize(data, size, found) && Take(found.cx, found.cy, out);
    }
    case ImageFormat::kUnknown:
      break;
  }
  return false;
}
