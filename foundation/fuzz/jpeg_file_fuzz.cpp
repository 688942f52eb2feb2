// JPEG files as cameras, phones and strangers write them: the EXIF thumbnail
// search, the header read, the scaled decode and the lossless turn must stay
// inside the bytes and refuse what they cannot use; bitmap headers likewise.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/portable/bmp_header.h"
#include "foundation/portable/exif_thumbnail.h"
#include "foundation/portable/jpeg_codec.h"

namespace {

// Decoded pixels are kept small so that a run stays fast.
class SmallAllocator : public BgrPixelsAllocator {
 public:
  BgrPixels Allocate(int32_t width, int32_t height) override {
    if (int64_t{width} * height > 4096 * 4096) return {};
    pixels_.assign(static_cast<size_t>(width) * 3 * height, 0);
    return {pixels_.data(), width * 3, width, height};
  }

 private:
  std::vector<uint8_t> pixels_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteRange thumb;
  if (FindExifThumbnail(data, size, thumb) && (thumb.offset > size || thumb.length > size - thumb.offset))
    __builtin_trap();
  PixelSize bmp;
  ReadBmpSize(data, size, bmp);
  JpegHeader header;
  if (!ReadJpegHeader(data, size, header)) return 0;
  SmallAllocator pixels;
  JpegDecodeResult result;
  DecodeJpegScaled(data, size, {16, 16}, pixels, result);
  std::vector<uint8_t> turned;
  if (int64_t{header.size.cx} * header.size.cy <= 1024 * 1024)
    TransformJpegLossless(data, size, JpegTransform::kRotate90, turned);
  return 0;
}
