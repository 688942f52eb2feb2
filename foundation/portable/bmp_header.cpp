/*
 * Reads a bitmap's pixel size straight from its little-endian header bytes, checking the length
 * before each read and leaving `out` untouched on failure.
 */
#include "foundation/portable/bmp_header.h"

namespace {

uint32_t U32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;

}  // namespace

bool ReadBmpSize(const uint8_t* data, size_t size, PixelSize& out) {
  size_t at = 0;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') at = kFileHeaderSize;
  // Testing `size < at` first keeps `size - at` from wrapping: a 2-byte "BM" has at = 14.
  if (size < at || size - at < 4) return false;
  const uint32_t headerSize = U32(data + at);
  if (headerSize == kInfoHeaderSize && size - at >= kInfoHeaderSize) {
    const int32_t width = static_cast<int32_t>(U32(data + at + 4));
    const int32_t height = static_cast<int32_t>(U32(data + at + 8));
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (width < 0 || height == INT32_MIN) return false;
    out = {width, height < 0 ? -height : height};
    return true;
  }
  if (headerSize == kCoreHeaderSize && size - at >= kCoreHeaderSize) {
    out = {U16(data + at + 4), U16(data + at + 6)};
    return true;
  }
  return false;
}
