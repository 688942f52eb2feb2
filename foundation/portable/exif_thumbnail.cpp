/*
 * Walks the marker segments of a JPEG to the first APP1 block that opens with "Exif", then follows
 * the TIFF directories inside it to the thumbnail's offset and length. Tiff does the
 * bounds-checked reads in the block's byte order. ThumbnailInExif works in offsets from the TIFF
 * header, and FindExifThumbnail turns its result into an offset from the start of the JPEG. The
 * output range is written only on success.
 */
#include "foundation/portable/exif_thumbnail.h"

#include <cstring>

namespace {

constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr uint8_t kMarkerApp1 = 0xE1;
constexpr uint16_t kTagCompression = 0x0103;
constexpr uint16_t kTagThumbnailOffset = 0x0201;
constexpr uint16_t kTagThumbnailLength = 0x0202;
constexpr uint16_t kCompressionJpeg = 6;
constexpr size_t kIfdEntrySize = 12;

// The TIFF structure inside the EXIF block, in its own byte order.
struct Tiff {
  const uint8_t* data;
  size_t size;
  bool bigEndian;

  bool U16(size_t at, uint16_t& v) const {
    // Testing at > size first keeps size - at from wrapping; with size 10, at 9 leaves one byte
    // and is refused.
    if (at > size || size - at < 2) return false;
    v = bigEndian ? static_cast<uint16_t>(data[at] << 8 | data[at + 1])
                  : static_cast<uint16_t>(data[at + 1] << 8 | data[at]);
    return true;
  }
  bool U32(size_t at, uint32_t& v) const {
    uint16_t a, b;
    if (!U16(at, a) || !U16(at + 2, b)) return false;
    v = bigEndian ? (uint32_t{a} << 16 | b) : (uint32_t{b} << 16 | a);
    return true;
  }
  // The offset of the directory that follows the one at `ifd`, 0 for none.
  bool NextIfd(size_t ifd, uint32_t& next) const {
    uint16_t count;
    if (!U16(ifd, count)) return false;
    return U32(ifd + 2 + size_t{count} * kIfdEntrySize, next);
  }
  // A SHORT or LONG value held in the entry itself.
  bool FindValue(size_t ifd, uint16_t tag, uint32_t& value) const {
    uint16_t count;
    if (!U16(ifd, count)) return false;
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = ifd + 2 + i * kIfdEntrySize;
      uint16_t t, type;
      if (!U16(entry, t) || !U16(entry + 2, type)) return false;
      if (t != tag) continue;
      // A SHORT fills just the first two bytes of the four-byte value field, so a big-endian 6
      // read as a LONG would come out as 6 << 16 = 393216.
      if (type == 3) {
        uint16_t v;
        if (!U16(entry + 8, v)) return false;
        value = v;
        return true;
      }
      return type == 4 && U32(entry + 8, value);
    }
    return false;
  }
};

bool ThumbnailInExif(const uint8_t* tiffData, size_t tiffSize, ByteRange& range) {
  if (tiffSize < 8) return false;
  Tiff tiff{tiffData, tiffSize, false};
  if (tiffData[0] == 'M' && tiffData[1] == 'M') {
    tiff.bigEndian = true;
  } else if (tiffData[0] != 'I' || tiffData[1] != 'I') {
    return false;
  }
  uint32_t ifd0, ifd1, offset, length, compression;
  if (!tiff.U32(4, ifd0) || !tiff.NextIfd(ifd0, ifd1) || ifd1 == 0) return false;
  // A compression tag that is missing or unreadable is let through; only a value that was read and
  // is not JPEG ends the search.
  if (tiff.FindValue(ifd1, kTagCompression, compression) && compression != kCompressionJpeg) return false;
  if (!tiff.FindValue(ifd1, kTagThumbnailOffset, offset) || !tiff.FindValue(ifd1, kTagThumbnailLength, length))
    return false;
  // The length is compared with what is left after the offset, because offset + length could wrap
  // in 32 bits.
  if (length == 0 || offset > tiffSize || length > tiffSize - offset) return false;
  range.offset = offset;
  range.length = length;
  return true;
}

}  // namespace

bool FindExifThumbnail(const uint8_t* jpeg, size_t size, ByteRange& thumbnail) {
  if (size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  size_t pos = 2;
  while (size - pos >= 4) {
    if (jpeg[pos] != 0xFF) return false;
    const uint8_t marker = jpeg[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == kMarkerSos || marker == kMarkerEoi) return false;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      pos += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker: 00 10 means 16, so the body has 14
    // bytes and the next marker is 18 bytes on.
    const size_t length = size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3];
    if (length < 2 || length > size - pos - 2) return false;
    const uint8_t* body = jpeg + pos + 4;
    const size_t bodySize = length - 2;
    static constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == kMarkerApp1 && bodySize > sizeof kExif && std::memcmp(body, kExif, sizeof kExif) == 0) {
      ByteRange inTiff;
      // The first Exif block decides: without a usable thumbnail in it, later segments are not
      // tried.
      if (!ThumbnailInExif(body + sizeof kExif, bodySize - sizeof kExif, inTiff)) return false;
      thumbnail.offset = static_cast<size_t>(body - jpeg) + sizeof kExif + inTiff.offset;
      thumbnail.length = inTiff.length;
      return true;
    }
    pos += 2 + length;
  }
  return false;
}
