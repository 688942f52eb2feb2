/*
 * Decides whether text can serve as a single Windows file name. IsSafeFileName tests a name as it
 * stands and SafeFileNameOf applies that test to the last part of a path, while FileNameFromText
 * alters its text until the test would pass. Device names are compared with only ASCII letters
 * folded to lower case.
 */
#include "foundation/portable/file_names.h"

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool IsDeviceDigit(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3'; }

bool IsRefusedCharacter(char16_t c) {
  return c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
         c == u'<' || c == u'>' || c == u'|';
}

}  // namespace

bool IsDeviceName(const std::u16string& name) {
  // Only what precedes the first dot counts, less trailing blanks: "CON .tar.gz" comes down to
  // "CON" and matches.
  std::u16string stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.pop_back();
  std::u16string lower;
  for (char16_t c : stem) lower += LowerAscii(c);
  static const char16_t* const kDevices[] = {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$"};
  for (const char16_t* d : kDevices)
    if (lower == d) return true;
  return lower.size() == 4 && (lower.compare(0, 3, u"com") == 0 || lower.compare(0, 3, u"lpt") == 0) &&
         IsDeviceDigit(lower[3]);
}

bool IsSafeFileName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxFileNameUnits) return false;
  for (char16_t c : name)
    if (IsRefusedCharacter(c)) return false;
  if (name.back() == u'.' || name.back() == u' ') return false;
  return !IsDeviceName(name);
}

std::u16string SafeFileNameOf(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"\\/");
  std::u16string name = cut == std::u16string::npos ? path : path.substr(cut + 1);
  return IsSafeFileName(name) ? name : std::u16string();
}

std::u16string FileNameFromText(const std::u16string& text, size_t maxUnits) {
  if (maxUnits > kMaxFileNameUnits) maxUnits = kMaxFileNameUnits;
  // Below 2 nothing fits beside the reserved unit, and 0 - 1 would wrap to a huge length.
  if (maxUnits < 2) return std::u16string();
  std::u16string name = text.substr(0, maxUnits - 1);  // a unit kept for the device name's "_"
  // A pair of UTF-16 units cut in two would leave half a character.
  if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
  for (char16_t& c : name)
    if (IsRefusedCharacter(c)) c = u'_';
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  // Comes after trimming, when the name is settled. With maxUnits 8, "con.txt" uses the 7 units
  // allowed above and grows to the 8 of "_con.txt".
  if (!name.empty() && IsDeviceName(name)) name.insert(0, 1, u'_');
  return name;
}
