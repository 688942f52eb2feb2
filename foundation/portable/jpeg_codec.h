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

// Decodes a JPEG (colour, grey or CMYK) to 24-bit pixels at the scale
// ChooseJpegScale gives for `want` (0 x 0: whole), from the embedded thumbnail
// when that is chosen and has the photo's aspect. Other component counts,
// truncated data and images beyond the size limit give false.
struct JpegDecodeResult {
  PixelSize fullSize;     // of the photo, from its header
  PixelSize decodedSize;  // of the pixels handed to the allocator
  JpegScale scale = JpegScale::kWhole;
};
bool DecodeJpegScaled(const uint8_t* data, size_t size, PixelSize want, BgrPixelsAllocator& allocator,
                      JpegDecodeResult& result);

// Bytes handed out in order, a piece at a time (a file read as it goes).
class JpegByteReader {
 public:
  virtual ~JpegByteReader() = default;
  // Up to `size` bytes into `into`; 0 at the end or when reading fails.
  virtual size_t Read(uint8_t* into, size_t size) = 0;
};

// DecodeJpegScaled of the bytes the reader gives, read in 64 KB pieces: the
// file is never held whole, and the result (pixels, sizes, refusals of
// truncated and hostile data) is the same as from the whole bytes. With
// `fitAspect` the wanted size is that of the photo fitted into `want` with
// its aspect, which is what a caller that fits it afterwards needs.
bool DecodeJpegScaled(JpegByteReader& reader, PixelSize want, BgrPixelsAllocator& allocator,
                      JpegDecodeResult& result, bool fitAspect = false);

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
// The same from the bytes a reader gives, read in 64 KB pieces, written
// into memory of `out`'s capacity when the result fits (reserve about the
// source's length); `out` is replaced only on success.
bool TransformJpegLossless(JpegByteReader& reader, JpegTransform transform, std::vector<uint8_t>& out);

// The limit of the library's large arrays, in bytes, for every later use
// (0: the product's own). A fuzz target sets one far below its own memory
// limit. Returns the previous setting.
long SetJpegLibraryMemoryLimitForTesting(long bytes);

// Asked before each growth of the encoders' output to `size` bytes: false
// fails the growth (tests inject failures through it; null: every growth
// goes ahead). Returns the previous one.
using JpegOutputGrowth = bool (*)(size_t size);
JpegOutputGrowth SetJpegOutputGrowthForTesting(JpegOutputGrowth grow);
