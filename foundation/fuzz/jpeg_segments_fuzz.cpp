// Any file may be offered as a photo: walk its segments as the reader does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/portable/jpeg_segments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryByteSource file(data, size);
  IsExifJpeg(file);
  for (uint8_t marker : {uint8_t(0xE1), uint8_t(0xFE), uint8_t(0xDA)}) {
    std::vector<uint8_t> payload;
    if (FindJpegSegment(file, marker, payload) && payload.size() > size) __builtin_trap();
  }
  JpegFrameInfo frame;
  if (ReadJpegFrameInfo(file, frame) && (frame.width > 65535 || frame.height > 65535)) __builtin_trap();
  return 0;
}
