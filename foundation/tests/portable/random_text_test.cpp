/*
 * Fills text from a counting byte source and checks it with the predicate for the same mode, then
 * pins that predicate to fixed characters at the edges of its sets.
 */
#include "foundation/portable/random_text.h"

#include <gtest/gtest.h>

namespace {
// Walks every byte value, so each mode must reject the ones outside its set.
RandomByteSource Counter() {
  // Copies of the returned function share this counter, which wraps from 255 to 0.
  auto next = std::make_shared<uint8_t>(0);
  return [next] { return (*next)++; };
}
}  // namespace

TEST(RandomText, EveryModeKeepsToItsCharacterSet) {
  for (int mode : {0, 1, 2, 7}) {
    char text[1001];
    FillRandomText(text, 1000, mode, Counter());
    EXPECT_EQ(text[1000], 0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(IsRandomTextChar(text[i], mode)) << "mode " << mode << " at " << i;
  }
}

TEST(RandomText, CharacterSets) {
  EXPECT_TRUE(IsRandomTextChar('z', kRandomAlphanumeric));
  EXPECT_FALSE(IsRandomTextChar('_', kRandomAlphanumeric));
  EXPECT_TRUE(IsRandomTextChar('F', kRandomHex));
  EXPECT_FALSE(IsRandomTextChar('a', kRandomHex));
  EXPECT_TRUE(IsRandomTextChar(' ', 1));
  EXPECT_TRUE(IsRandomTextChar('~', 1));
  EXPECT_FALSE(IsRandomTextChar(127, 1));
  EXPECT_FALSE(IsRandomTextChar(31, 1));
}
