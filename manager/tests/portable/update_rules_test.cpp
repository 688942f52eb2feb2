/*
 * Checks the rules an update goes through: parsing the offered version and the package length from
 * text replies, comparing the version with the installed one, and choosing the package name. Both
 * parsers report failure through their result, so a parsed value is used only after that result
 * has been checked.
 */
#include "manager/storage/portable/update_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateRules, NewerOnlyWhenTheFirstDifferingFieldIsLarger) {
  const ProgramVersion installed{1, 2, 3, 4};
  struct Case {
    const char* reply;
    bool newer;
  };
  const Case cases[] = {
      {"01020304", false},  // the same version
      {"01020305", true},   {"01030000", true},
      {"00ff0000", false},  // the major field decides first
      {"01020303", false},  {"020000FF", true},
  };
  for (const Case& c : cases) {
    ProgramVersion offered;
    ASSERT_TRUE(ParseVersionReply(c.reply, offered)) << c.reply;
    EXPECT_EQ(c.newer, IsNewerVersion(offered, installed)) << c.reply;
  }
}

TEST(UpdateRules, VersionReplyIsEightHexDigits) {
  ProgramVersion v;
  ASSERT_TRUE(ParseVersionReply("0aFf1003", v));
  EXPECT_EQ(10, v.major);
  EXPECT_EQ(255, v.minor);
  EXPECT_EQ(16, v.build);
  EXPECT_EQ(3, v.revision);
  for (const char* bad : {"", "0102030", "010203045", "0102030g", "01 02 03", "-1020304"}) {
    EXPECT_FALSE(ParseVersionReply(bad, v)) << bad;
  }
  // The explicit size of 8 keeps the NUL, so the text has the right length and fails on its
  // content. The literal is split because \0304 would be read as the octal escape \030 followed by
  // a 4.
  EXPECT_FALSE(ParseVersionReply(std::string("0102\0" "304", 8), v));
}

// White space around the number is accepted, but not inside it. The limit itself passes, while
// 536870913 and a number too large for 64 bits are refused.
TEST(UpdateRules, LengthReplyIsAPositiveBoundedDecimal) {
  uint64_t n = 0;
  ASSERT_TRUE(ParseLengthReply("123456", n));
  EXPECT_EQ(123456u, n);
  ASSERT_TRUE(ParseLengthReply(" 42\r\n", n));
  EXPECT_EQ(42u, n);
  ASSERT_TRUE(ParseLengthReply(std::to_string(kMaxPackageBytes), n));
  for (const char* bad : {"", "0", " ", "-5", "12x", "1 2", "0x10", "536870913", "99999999999999999999999"}) {
    EXPECT_FALSE(ParseLengthReply(bad, n)) << bad;
  }
}

// Portable mode selects .cab, otherwise .msi. Editions 1, 3 and 4 add _E when the language is not
// Japanese; 2, 7 and 9 keep the plain name even then.
TEST(UpdateRules, PackageNamesByEditionLanguageAndMode) {
  struct Case {
    int edition;
    bool japanese, portable;
    const char16_t* name;
  };
  const Case cases[] = {
      {3, false, true, u"Q7StewardSetup_E.cab"}, {3, true, true, u"Q7StewardSetup.cab"},
      {3, false, false, u"Q7StewardSetup_E.msi"}, {1, true, false, u"Q7LumenSetup.msi"},
      {1, false, true, u"Q7LumenSetup_E.cab"},   {2, false, false, u"Q7RampartSetup.msi"},
      {4, false, false, u"Q7TomepileSetup_E.msi"}, {4, true, true, u"Q7TomepileSetup.cab"},
      {7, false, true, u"Q7OZKSetup.cab"},       {9, false, false, u"Q7VurozezIDSetup.msi"},
      {0, true, false, u"Q7TomepileSetup.msi"},  // any other code is the tomepile edition
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::u16string(c.name), UpdatePackageName(c.edition, c.japanese, c.portable)) << c.edition;
  }
}

}  // namespace
