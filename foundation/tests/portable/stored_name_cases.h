// Stored paths and the file name each must give (empty: refused), for every
// reader that turns a name from stored bytes into a name inside its folder
// (book data files, book files, the object clipboard, and the rule they all
// call): one table, so a reader that stops going through the rule fails on
// every case the rule is known by.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace nametest {

struct StoredNameCase {
  std::u16string stored, name;
};

inline const std::vector<StoredNameCase>& StoredNameCases() {
  static const std::vector<StoredNameCase> cases = {
      // The last part of a path, whatever its separators.
      {u"a.jpg", u"a.jpg"},
      {u"C:\\Users\\me\\a.jpg", u"a.jpg"},
      {u"..\\..\\evil.exe", u"evil.exe"},
      {u"d/e/f.jpg", u"f.jpg"},
      {u"C:/tmp/a b.rtf", u"a b.rtf"},
      {u"\\\\server\\share\\g.jpg", u"g.jpg"},
      {u"写真.jpg", u"写真.jpg"},
      {u"console.jpg", u"console.jpg"},
      {u"COM10", u"COM10"},
      {u"com10.txt", u"com10.txt"},
      {std::u16string(255, u'a'), std::u16string(255, u'a')},
      // No name, or one that would leave the folder.
      {u"", u""},
      {u".", u""},
      {u"..", u""},
      {u"x\\.", u""},
      {u"x\\..", u""},
      {u"C:\\dir\\", u""},
      {u"dir\\", u""},
      {u"C:a.jpg", u""},
      {u"a:b", u""},
      {u"a.jpg:stream", u""},
      {u"C:\\book\\note.txt:stream", u""},
      // Names Windows would change or refuse.
      {u"name.", u""},
      {u"x\\name.", u""},
      {u"a.jpg ", u""},
      {u"tab\tname", u""},
      {std::u16string(u"bad\x01name"), u""},
      {u"a*b", u""},
      {u"what?.jpg", u""},
      {u"a|b", u""},
      {u"a<b>", u""},
      {std::u16string(256, u'a'), u""},
      // Devices, in any case, with or without an extension.
      {u"CON", u""},
      {u"x/CON", u""},
      {u"x\\CON", u""},
      {u"con.txt", u""},
      {u"nul.jpg", u""},
      {u"NUL.jpg", u""},
      {u"com1.JPG", u""},
      {u"COM1", u""},
      {u"Lpt9", u""},
      {u"lpt9.dat", u""},
      {u"x\\COM\u00B9.jpg", u""},
  };
  return cases;
}

// The text with every unit outside printable ASCII as \uXXXX, for a
// failure's message.
inline std::string Printable(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(c));
      out += hex;
    }
  }
  return out;
}

}  // namespace nametest
