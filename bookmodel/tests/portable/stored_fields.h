// The little-endian fields of the book's stored files, for tests that build a
// file field by field from its format table, apart from the product's
// writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fieldtest {

// A 32-bit field; a negative value as its two's complement.
inline std::string LE32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
  return s;
}

// A text in a field of `units` UTF-16 units, cut to it or padded with zeros.
inline std::string Utf16Field(const std::u16string& text, size_t units) {
  std::string s(units * 2, '\0');
  for (size_t i = 0; i < text.size() && i < units; ++i) {
    s[2 * i] = char(text[i] & 0xFF);
    s[2 * i + 1] = char(text[i] >> 8);
  }
  return s;
}

}  // namespace fieldtest
