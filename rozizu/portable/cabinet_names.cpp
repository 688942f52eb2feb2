#include "rozizu/portable/cabinet_names.h"

#include "foundation/portable/file_names.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsRefusedCharacter(char16_t c) {
  return c < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

bool IsSafePart(const std::u16string& part) {
  if (part.empty() || part == u"." || part == u"..") return false;
  return !IsDeviceName(part);
}

}  // namespace

bool IsSafeCabinetEntryName(const std::u16string& name) {
  if (name.empty()) return false;
  std::u16string part;
  for (char16_t c : name) {
    if (IsRefusedCharacter(c)) return false;
    if (IsSeparator(c)) {
      // Also refuses a leading separator (a rooted or UNC name).
      if (!IsSafePart(part)) return false;
      part.clear();
    } else {
      part += c;
    }
  }
  return IsSafePart(part);
}
