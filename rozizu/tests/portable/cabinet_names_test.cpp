/*
 * Runs the entry name check over a table of names it must accept and a table it must refuse.
 */
#include "rozizu/portable/cabinet_names.h"

#include <gtest/gtest.h>

namespace {

TEST(CabinetNames, OnlyNamesInsideTheFolderPass) {
  // Dots inside a longer part, as in "a..b", are ordinary characters; only a whole part of ".."
  // climbs.
  for (const char16_t* good : {u"a.txt", u"sub\\b.txt", u"sub/deeper\\c.dll", u"shelfwright.bin", u"..a", u"a..b\\c",
                               u"写真.jpg"}) {
    EXPECT_TRUE(IsSafeCabinetEntryName(good)) << std::string(good, good + std::char_traits<char16_t>::length(good));
  }
  // "sub\.." is refused although it would end inside the folder: parts are judged singly, never
  // resolved.
  for (const char16_t* bad : {u"", u"..\\evil.txt", u"../evil.txt", u"sub\\..\\..\\evil.txt", u"sub\\..",
                              u"\\windows\\evil.txt", u"/evil.txt", u"\\\\server\\share\\evil.txt",
                              u"C:\\evil.txt", u"C:evil.txt", u"a.txt:stream", u"sub\\\\a.txt", u"sub\\", u".\\a.txt",
                              u"CON", u"sub\\nul.txt", u"a?.txt", u"a\x01.txt", u"a.txt.", u"a.txt ",
                              u"sub.\\a.txt", u"sub \\a.txt", u"COM\u00B9\\a.txt", u"a\x7F.txt"}) {
    EXPECT_FALSE(IsSafeCabinetEntryName(bad)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
  }
}

}  // namespace
