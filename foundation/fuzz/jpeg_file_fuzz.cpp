// JPEG files as cameras, phones and strangers write them: the EXIF thumbnail
// search, the header read, the scaled decode and the lossless turn must stay
// inside the bytes and refuse what they cannot use; bitmap headers likewise.
// The decode and the turn from a reader (files are read a piece at a time)
// must give what they give from the whole bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/portable/bmp_header.h"
#include "foundation/portable/exif_thumbnail.h"
#include "foundation/portable/jpeg_codec.h"
#include "foundation/portable/jpeg_segments.h"

namespace {

constexpr long kFuzzLibraryMemoryLimit = 32L << 20;

// Decoded pixels are kept small so that a run stays fast.
class SmallAllocator : public BgrPixelsAllocator {
 public:
  BgrPixels Allocate(int32_t width, int32_t height) override {
    if (int64_t{width} * height > 4096 * 4096) return {};
    pixels_.assign(static_cast<size_t>(width) * 3 * height, 0);
    return {pixels_.data(), width * 3, width, height};
  }
  std::vector<uint8_t> pixels_;
};

// Pieces of a size the input chooses, so that piece ends fall anywhere.
class PieceReader : public JpegByteReader {
 public:
  PieceReader(const uint8_t* data, size_t size) : data_(data), size_(size), piece_(1 + size % 4093) {}
  size_t Read(uint8_t* into, size_t size) override {
    const size_t n = std::min({size, piece_, size_ - at_});
    if (n) std::memcpy(into, data_ + at_, n);
    at_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_, piece_, at_ = 0;
};

bool Same(const JpegDecodeResult& a, const JpegDecodeResult& b) {
  return a.scale == b.scale && a.fullSize == b.fullSize && a.decodedSize == b.decodedSize;
}

}  // namespace

// The library's arrays are held far below the fuzzer's own memory limit
// (2 GB), which a progressive file the product accepts may nearly fill, and
// then walk for many seconds. Under this limit the largest progressive file
// let through (about 10 megapixels) takes a fraction of a second.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetJpegLibraryMemoryLimitForTesting(kFuzzLibraryMemoryLimit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteRange thumb;
  if (FindExifThumbnail(data, size, thumb) && (thumb.offset > size || thumb.length > size - thumb.offset))
    __builtin_trap();
  PixelSize bmp;
  ReadBmpSize(data, size, bmp);
  SmallAllocator pixels, streamedPixels;
  JpegDecodeResult result, streamed;
  const bool decoded = DecodeJpegScaled(data, size, {16, 16}, pixels, result);
  PieceReader reader(data, size);
  if (DecodeJpegScaled(reader, {16, 16}, streamedPixels, streamed) != decoded ||
      (decoded && (!Same(result, streamed) || pixels.pixels_ != streamedPixels.pixels_)))
    __builtin_trap();
  JpegHeader header;
  if (!ReadJpegHeader(data, size, header)) return 0;
  // Nothing beyond the pixels of a photo is read.
  if (!IsPhotoPixelCount(header.size.cx, header.size.cy) ||
      (decoded && !IsPhotoPixelCount(result.fullSize.cx, result.fullSize.cy)))
    __builtin_trap();
  std::vector<uint8_t> turned, streamedTurned;
  if (int64_t{header.size.cx} * header.size.cy <= 1024 * 1024) {
    const bool ok = TransformJpegLossless(data, size, JpegTransform::kRotate90, turned);
    PieceReader turnReader(data, size);
    if (TransformJpegLossless(turnReader, JpegTransform::kRotate90, streamedTurned) != ok ||
        (ok && turned != streamedTurned))
      __builtin_trap();
  }
  return 0;
}
