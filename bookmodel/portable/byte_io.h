// Little-endian fields and bounded UTF-16 texts of stored records, and the
// sink that writers put their bytes through. Every read names the bytes it
// may touch; nothing here reads past the span it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t GetLE32s(const uint8_t* p) { return int32_t(GetLE32(p)); }
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// A text field of `units` UTF-16 code units: the text up to the first NUL,
// or the whole field when it holds none.
std::u16string GetUtf16Field(const uint8_t* p, size_t units);
// Writes at most units - 1 code units and zero-fills the rest, so the stored
// field always ends in a NUL.
void PutUtf16Field(uint8_t* p, size_t units, const std::u16string& text);

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const void* data, size_t size) = 0;
};

// Collects the bytes in memory, growing in 1 MiB steps so that large photo
// tables do not reallocate per entry.
class VectorSink : public ByteSink {
 public:
  void Write(const void* data, size_t size) override;
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads forward through a span; every step is checked against what remains.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t offset() const { return offset_; }
  size_t remaining() const { return size_ - offset_; }
  bool Has(size_t n) const { return n <= remaining(); }
  const uint8_t* Peek() const { return data_ + offset_; }
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    offset_ += n;
    return true;
  }
  bool ReadLE32(uint32_t& v) {
    if (!Has(4)) return false;
    v = GetLE32(Peek());
    offset_ += 4;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};
