// JPEG decoding at reduced scale, encoding and lossless transformation, on
// libjpeg (IJG API 62). Everything works on bytes in memory; every failure of
// the library (damaged, truncated or hostile data) is a false result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/portable/bgr_pixels.h"
#include "foundation/portable/image_fit.h"

struct JpegHeader {
  PixelSize size;
  int components = 0;  // 1 grey, 3 colour, 4 CMYK
  bool progressive = false;
};

// Reads the frame header only.
bool ReadJpegHeader(const uint8_t* data, size_t size, JpegHeader& header);

// Decodes a three-component JPEG to 24-bit pixels at the scale ChooseJpegScale
// gives for `want` (0 x 0: whole), from the embedded thumbnail when that is
// chosen and has the photo's aspect. Grey and CMYK images, truncated data and
// images beyond the size limit give false.
struct JpegDecodeResult {
  PixelSize fullSize;     // of the photo, from its header
  PixelSize decodedSize;  // of the pixels handed to the allocator
  JpegScale scale = JpegScale::kWhole;
};
bool DecodeJpegScaled(const uint8_t* data, size_t size, PixelSize want, BgrPixelsAllocator& allocator,
                      JpegDecodeResult& result);

// The largest decoded image accepted, in bytes of 24-bit rows: a hostile
// header must not drive an allocation, and a 32-bit process has little room.
uint64_t MaxDecodedBytes();

// Baseline JPEG with 2x2 chroma subsampling at quality 0..100.
bool EncodeJpeg(const BgrPixels& pixels, int quality, std::vector<uint8_t>& out);

// The library's transformation codes.
enum class JpegTransform : int {
  kNone = 0,
  kFlipHorizontal = 1,
  kFlipVertical = 2,
  kTranspose = 3,
  kTransverse = 4,
  kRotate90 = 5,
  kRotate180 = 6,
  kRotate270 = 7,
};

// Rearranges the DCT coefficients without re-encoding, as the library's
// jpegtran does with "-copy all -trim": partial blocks at the right and bottom
// edges that cannot be moved are dropped, every marker (EXIF, ICC, comments)
// is kept, the EXIF image size follows the new size. Library warnings do not
// fail the transformation.
bool TransformJpegLossless(const uint8_t* data, size_t size, JpegTransform transform, std::vector<uint8_t>& out);

// The allocator of the encoders' growing output block (realloc, or null to
// restore it); tests inject failures through it. Returns the previous one.
using JpegOutputRealloc = void* (*)(void*, size_t);
JpegOutputRealloc SetJpegOutputReallocForTesting(JpegOutputRealloc grow);
