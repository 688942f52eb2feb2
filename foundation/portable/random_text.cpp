/*
 * Draws text by rejection: a byte outside the mode's set is discarded, not folded into range, so
 * an even source favours no character; filling ends once the source has supplied enough.
 */
#include "foundation/portable/random_text.h"

bool IsRandomTextChar(char c, int mode) {
  unsigned char u = static_cast<unsigned char>(c);
  bool digit = u >= '0' && u <= '9';
  if (mode == kRandomAlphanumeric) return digit || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
  if (mode == kRandomHex) return digit || (u >= 'A' && u <= 'F');
  return u >= 32 && u <= 126;
}

void FillRandomText(char* buffer, size_t length, int mode, const RandomByteSource& next) {
  for (size_t i = 0; i < length; ++i) {
    char c;
    do {
      c = static_cast<char>(next());
    } while (!IsRandomTextChar(c, mode));
    buffer[i] = c;
  }
  buffer[length] = 0;
}
