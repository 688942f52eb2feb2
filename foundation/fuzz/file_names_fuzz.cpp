// File names from stored bytes: whatever a file says, a name taken as safe
// is one plain name that reaches a file inside its folder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/portable/file_names.h"

namespace {

bool Refused(char16_t c) { return c < 0x20 || c == 0x7F || std::u16string(u"\\/:*?\"<>|").find(c) != std::u16string::npos; }

void CheckSafe(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxFileNameUnits) __builtin_trap();
  for (char16_t c : name)
    if (Refused(c)) __builtin_trap();
  if (name.back() == u'.' || name.back() == u' ') __builtin_trap();
  // The device's stem before any extension, as Windows finds it.
  std::u16string stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.pop_back();
  for (char16_t& c : stem)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
    if (stem == device) __builtin_trap();
  if (stem.size() == 4 && (stem.compare(0, 3, u"COM") == 0 || stem.compare(0, 3, u"LPT") == 0) &&
      ((stem[3] >= u'0' && stem[3] <= u'9') || stem[3] == u'\u00B9' || stem[3] == u'\u00B2' || stem[3] == u'\u00B3'))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) memcpy(text.data(), data, text.size() * 2);
  if (IsSafeFileName(text)) CheckSafe(text);
  for (size_t units : {size_t(0), size_t(8), kMaxFileNameUnits}) {
    const std::u16string made = FileNameFromText(text, units);
    if (!made.empty()) CheckSafe(made);
    if (made.size() > units) __builtin_trap();
  }
  const std::u16string name = SafeFileNameOf(text);
  if (!name.empty()) {
    CheckSafe(name);
    // It is the path's last part, whole.
    if (name.size() > text.size() || text.compare(text.size() - name.size(), name.size(), name) != 0) __builtin_trap();
    if (name.size() < text.size() && text[text.size() - name.size() - 1] != u'\\' &&
        text[text.size() - name.size() - 1] != u'/')
      __builtin_trap();
  }
  return 0;
}
