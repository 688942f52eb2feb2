/*
 * Checks hex encoding and decoding against fixed results first, then feeds one into the other,
 * because a round trip alone would hide an error they share.
 */
#include "foundation/portable/reg_ini_hex.h"

#include <gtest/gtest.h>

TEST(RegIniHex, EncodesUpperCasePairsRunTogether) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00};
  EXPECT_EQ(EncodeHexPairs(bytes, 3), u"0AFF00");
  EXPECT_EQ(EncodeHexPairs(nullptr, 0), u"");
}

TEST(RegIniHex, DecodesPairsIgnoringAnOddLastDigit) {
  // A pair cut short by a bad digit keeps its value so far, unshifted: F- gives 0x0F, not 0xF0.
  struct Case {
    std::u16string text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {u"", {}},
      {u"0aff0", {0x0A, 0xFF}},
      {u"0AFF00", {0x0A, 0xFF, 0x00}},
      {u"7", {}},
      {u"0G", {0x00}},  // digits as far as they go
      {u"G0", {0x00}},
      {u"F-", {0x0F}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHexPairs(c.text), c.bytes);
}

TEST(RegIniHex, RoundTripsEveryByteValue) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
  EXPECT_EQ(DecodeHexPairs(EncodeHexPairs(all.data(), all.size())), all);
}
