// Settings text from a portable settings file that anyone may have edited.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/portable/reg_ini_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) memcpy(text.data(), data, text.size() * 2);
  std::vector<uint8_t> bytes = DecodeHexPairs(text);
  if (bytes.size() != text.size() / 2) __builtin_trap();
  // Whatever was read writes back as text that reads the same bytes again.
  if (DecodeHexPairs(EncodeHexPairs(bytes.data(), bytes.size())) != bytes) __builtin_trap();
  return 0;
}
