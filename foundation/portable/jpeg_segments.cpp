#include "foundation/portable/jpeg_segments.h"

#include <cstring>

namespace {

// A file of nothing but empty segments would otherwise be walked to its end;
// real photos have a few hundred segments at most before the picture data.
constexpr int kMaxSegments = 65536;

bool IsFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

template <typename Wanted>
bool FindSegment(ByteSource& file, Wanted wanted, std::vector<uint8_t>& payload) {
  uint8_t head[4];
  if (!file.ReadAt(0, head, 2) || head[0] != 0xFF || head[1] != 0xD8) return false;
  const uint64_t fileSize = file.Size();
  uint64_t pos = 2;
  for (int i = 0; i < kMaxSegments; ++i) {
    if (!file.ReadAt(pos, head, 4) || head[0] != 0xFF) return false;
    pos += 4;
    const uint32_t length = uint32_t(head[2]) << 8 | head[3];
    if (length < 2) return false;  // the length counts its own two bytes
    const uint32_t n = length - 2;
    // The segment and the six bytes after it must lie inside the file.
    const uint64_t left = fileSize > pos ? fileSize - pos : 0;
    if (left < 6 || left - 6 < n) return false;
    if (wanted(head[1])) {
      payload.resize(n);
      return n == 0 || file.ReadAt(pos, payload.data(), n);
    }
    if (head[1] == 0xDA || head[1] == 0xD9) return false;
    pos += n;
  }
  return false;
}

}  // namespace

bool MemoryByteSource::ReadAt(uint64_t offset, void* out, size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  if (size) memcpy(out, data_ + offset, size);
  return true;
}

bool IsExifJpeg(ByteSource& file) {
  uint8_t head[64];
  if (file.Size() < sizeof head || !file.ReadAt(0, head, sizeof head)) return false;
  for (int i = 3; i <= 34; ++i) {
    if (head[i] == 0xE1 && memcmp(head + i + 3, "Exif", 4) == 0) return true;
  }
  return false;
}

bool FindJpegSegment(ByteSource& file, uint8_t marker, std::vector<uint8_t>& payload) {
  return FindSegment(file, [marker](uint8_t code) { return code == marker; }, payload);
}

bool ReadJpegFrameInfo(ByteSource& file, JpegFrameInfo& info) {
  std::vector<uint8_t> sof;
  if (!FindSegment(file, IsFrameHeader, sof) || sof.size() < 6) return false;
  info.precision = sof[0];
  info.height = sof[1] << 8 | sof[2];
  info.width = sof[3] << 8 | sof[4];
  info.components = sof[5];
  return true;
}
