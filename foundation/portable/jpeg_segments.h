// The marker segments at the head of a JPEG file: enough of the format to
// find one segment's payload without decoding the picture. Works on any
// ByteSource, so a photo of many megabytes is read only as far as its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Random access to the bytes of a file or a buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Copies `size` bytes from `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* out, size_t size) = 0;
};

class MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// At least 64 bytes, and within them an APP1 marker byte (E1) at offset 3..34
// followed three bytes later by "Exif": an EXIF segment right after the
// start-of-image marker, allowing for earlier segments of up to 31 bytes.
bool IsExifJpeg(ByteSource& file);

// The payload of the first segment with `marker` before the picture data
// (start of scan or end of image ends the search); false when there is none.
bool FindJpegSegment(ByteSource& file, uint8_t marker, std::vector<uint8_t>& payload);

// Picture size from the first frame header (SOF0-3, SOF5-7, SOF9-11, SOF13-15).
struct JpegFrameInfo {
  int width = 0;
  int height = 0;
  int components = 0;
  int precision = 0;  // bits per sample
};
bool ReadJpegFrameInfo(ByteSource& file, JpegFrameInfo& info);

// The most pixels a photo may declare: twice the largest camera files (about
// 150 megapixels). A header that declares more is broken or hostile, and
// every reader refuses it before it allocates or works by that size.
constexpr int64_t kMaxPhotoPixels = 300'000'000;
constexpr bool IsPhotoPixelCount(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPhotoPixels / height;
}
