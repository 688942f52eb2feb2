#include "foundation/portable/file_names.h"

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

}  // namespace

bool IsDeviceName(const std::u16string& name) {
  std::u16string stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.pop_back();
  std::u16string lower;
  for (char16_t c : stem) lower += LowerAscii(c);
  static const char16_t* const kDevices[] = {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$"};
  for (const char16_t* d : kDevices)
    if (lower == d) return true;
  if (lower.size() == 4 && (lower.compare(0, 3, u"com") == 0 || lower.compare(0, 3, u"lpt") == 0) &&
      lower[3] >= u'0' && lower[3] <= u'9')
    return true;
  return false;
}
