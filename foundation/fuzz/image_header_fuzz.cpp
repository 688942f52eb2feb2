// Any file may be offered as a photo: read its size the way a book does.
#include <cstddef>
#include <cstdint>

#include "foundation/portable/image_header.h"
#include "foundation/portable/jpeg_segments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PixelSize found;
  if (ReadImageHeaderSize(data, size, found) &&
      (found.cx <= 0 || found.cy <= 0 || found.cx > kMaxHeaderSide || found.cy > kMaxHeaderSide))
    __builtin_trap();
  if (SniffImageFormat(data, size) == ImageFormat::kJpeg && ReadImageHeaderSize(data, size, found) &&
      !IsPhotoPixelCount(found.cx, found.cy))
    __builtin_trap();
  return 0;
}
