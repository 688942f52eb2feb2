// Rich text arrives inside imported book files: any bytes at all.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/portable/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (bool textPass : {false, true}) {
    RichTextTokenizer tokens(input, textPass);
    size_t last = 0;
    for (RichTextToken t = tokens.Next(); t.kind != RichTextToken::kEnd; t = tokens.Next()) {
      // Every token takes at least one byte, so the walk ends.
      if (tokens.position() <= last || tokens.position() > size) __builtin_trap();
      last = tokens.position();
      if (t.kind == RichTextToken::kWord && t.text.find_first_of("\\;{}\r\n") != std::string::npos)
        __builtin_trap();
      if (t.text.size() > size) __builtin_trap();
    }
  }
  return 0;
}
