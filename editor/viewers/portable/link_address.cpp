/*
 * Accepts an address by its scheme alone, after refusing control characters anywhere in it.
 */
#include "editor/viewers/portable/link_address.h"

namespace bookview {

namespace {
// Lowers ASCII capitals in `s` but not in `prefix`, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::u16string& s, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != char16_t(prefix[i])) return false;
  }
  return true;
}
}  // namespace

bool IsOpenableAddress(const std::u16string& address) {
  for (char16_t c : address)
    if (c < 0x20 || c == 0x7F) return false;  // no hidden line breaks or NULs
  // The size tests refuse a bare scheme with nothing after it.
  return (StartsWithNoCase(address, "http://") && address.size() > 7) ||
         (StartsWithNoCase(address, "https://") && address.size() > 8) ||
         (StartsWithNoCase(address, "mailto:") && address.size() > 7);
}

}  // namespace bookview
