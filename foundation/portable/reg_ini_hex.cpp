/*
 * Converts bytes to hexadecimal text and back, high digit first in both directions, so decoding an
 * encoded string restores the bytes.
 */
#include "foundation/portable/reg_ini_hex.h"

namespace {
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}
}  // namespace

std::u16string EncodeHexPairs(const uint8_t* data, size_t size) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[data[i] >> 4]);
    text.push_back(kDigits[data[i] & 15]);
  }
  return text;
}

std::vector<uint8_t> DecodeHexPairs(const std::u16string& text) {
  std::vector<uint8_t> bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    int hi = HexDigit(text[2 * i]);
    int lo = HexDigit(text[2 * i + 1]);
    // The high digit decides first: "5G" gives 5, not 0x50, while "G5" gives 0 although its low
    // digit is valid.
    if (hi < 0)
      bytes[i] = 0;
    else if (lo < 0)
      bytes[i] = uint8_t(hi);
    else
      bytes[i] = uint8_t(hi << 4 | lo);
  }
  return bytes;
}
