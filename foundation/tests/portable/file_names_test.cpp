/*
 * Pins three functions with tables: one judges a UTF-16 name, one takes the last part of a stored
 * path and one builds a name from free text. The path cases come from the shared header. Non-empty
 * names built from text are fed back to the judging function, so the two rules cannot drift apart.
 */
#include "foundation/portable/file_names.h"

#include <gtest/gtest.h>

#include "foundation/tests/portable/stored_name_cases.h"

namespace {

using nametest::Printable;

TEST(FileNames, OneRuleForEveryStoredName) {
  // The name is a counted string because one row has a null in the middle: the length 3 keeps `a`,
  // the null and `b`, where a plain literal would stop at `a` and count as safe.
  struct Case {
    std::u16string name;
    bool safe;
  } cases[] = {
      {u"a.jpg", true},
      {u"写真 1.jpg", true},
      {u"..a", true},
      {u"a..b", true},
      {u"console.jpg", true},
      {u"COM10", true},
      {u"com10.txt", true},
      {u"LPT", true},
      {u"CONx.txt", true},
      {u"COM\u00B4", true},  // an acute accent, not a superscript digit
      {std::u16string(kMaxFileNameUnits, u'a'), true},
      {std::u16string(kMaxFileNameUnits + 1, u'a'), false},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"name.", false},
      {u"name ", false},
      {u"a\\b", false},
      {u"a/b", false},
      {u"C:a", false},
      {u"a.txt:stream", false},
      {u"a*b", false},
      {u"a?b", false},
      {u"a\"b", false},
      {u"a<b", false},
      {u"a>b", false},
      {u"a|b", false},
      {std::u16string(u"a\u0000b", 3), false},
      {u"a\tb", false},
      {u"a\u001Fb", false},
      {u"a\u007Fb", false},
      {u"CON", false},
      {u"con.txt", false},
      {u"Prn", false},
      {u"aux.a.b", false},
      {u"NUL  .jpg", false},
      {u"conin$", false},
      {u"CONOUT$.log", false},
      {u"COM0", false},
      {u"com1.wmv", false},
      {u"LPT9.dat", false},
      {u"COM\u00B9", false},
      {u"com\u00B2.jpg", false},
      {u"LPT\u00B3", false},
      {u"lpt\u00B9.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << Printable(c.name);
}

TEST(FileNames, AStoredPathGivesItsLastPartWhenThatIsSafe) {
  for (const auto& c : nametest::StoredNameCases()) EXPECT_EQ(SafeFileNameOf(c.stored), c.name) << Printable(c.stored);
}

// A title gives a name the system takes: devices, refused characters and
// trailing dots or blanks never reach the file system.
TEST(FileNames, TextBecomesANameThatCanBeSaved) {
  // maxUnits is one more than the longest result: 4 leaves three units for `abc`, and 1000 is held
  // to kMaxFileNameUnits, again less one. The emoji takes two units, so after `ab` just its first
  // half would fit, and all of it is dropped.
  struct Case {
    std::u16string text;
    size_t maxUnits;
    std::u16string name;
  } cases[] = {
      {u"Summer 2026", kMaxFileNameUnits, u"Summer 2026"},
      {u"CON", kMaxFileNameUnits, u"_CON"},
      {u"lpt1.book", kMaxFileNameUnits, u"_lpt1.book"},
      {u"a\u007Fb", kMaxFileNameUnits, u"a_b"},
      {u"a/b:c*?\"<>|\td", kMaxFileNameUnits, u"a_b_c_______d"},
      {u"trip... ", kMaxFileNameUnits, u"trip"},
      {u" . ", kMaxFileNameUnits, u""},
      {u"", kMaxFileNameUnits, u""},
      {u"abcdef", 4, u"abc"},
      {u"ab\U0001F600", 4, u"ab"},  // half a character is not kept
      {std::u16string(300, u'x'), 1000, std::u16string(kMaxFileNameUnits - 1, u'x')},
  };
  for (const Case& c : cases) {
    const std::u16string name = FileNameFromText(c.text, c.maxUnits);
    EXPECT_EQ(name, c.name) << Printable(c.text);
    // Text such as ` . ` leaves nothing, and IsSafeFileName refuses an empty name, so the
    // cross-check is for results with content.
    if (!name.empty()) {
      EXPECT_TRUE(IsSafeFileName(name)) << Printable(c.text);
    }
  }
}

}  // namespace
