/*
 * Converts bounded UTF-16 fields to and from little-endian bytes and appends written bytes to a
 * growing buffer.
 */
#include "bookmodel/portable/byte_io.h"

std::u16string GetUtf16Field(const uint8_t* p, size_t units) {
  std::u16string text;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = char16_t(GetLE16(p + 2 * i));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void PutUtf16Field(uint8_t* p, size_t units, const std::u16string& text) {
  // With zero units, units - 1 below would wrap round to a huge limit.
  if (units == 0) return;
  memset(p, 0, units * 2);
  size_t n = text.size() < units - 1 ? text.size() : units - 1;
  for (size_t i = 0; i < n; ++i) PutLE16(p + 2 * i, uint16_t(text[i]));
}

void VectorSink::Write(const void* data, size_t size) {
  constexpr size_t kStep = size_t(1) << 20;
  if (size == 0) return;
  size_t needed = bytes_.size() + size;
  // Rounds up to a whole step: 1,048,577 needed bytes reserve 2,097,152.
  if (needed > bytes_.capacity()) bytes_.reserve((needed + kStep - 1) / kStep * kStep);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}
