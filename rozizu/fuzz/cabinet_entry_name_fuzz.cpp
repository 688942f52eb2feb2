// Names of the files inside a downloaded update cabinet: whatever the
// cabinet says, a name taken as safe stays inside its folder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "rozizu/portable/cabinet_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string name(size / 2, u'\0');
  if (!name.empty()) memcpy(name.data(), data, name.size() * 2);
  if (!IsSafeCabinetEntryName(name)) return 0;
  if (name.empty() || name[0] == u'\\' || name[0] == u'/' || name.find(u':') != std::u16string::npos) __builtin_trap();
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of(u"\\/", start);
    std::u16string part = name.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (part.empty() || part == u"." || part == u"..") __builtin_trap();
    for (char16_t c : part)
      if (c < 32) __builtin_trap();
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return 0;
}
