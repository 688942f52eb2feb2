// Random identifiers and texts: every book and shelf carries a 20-character
// identifier from [0-9A-Za-z], and the manager matches books by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

enum RandomTextMode : int {
  kRandomAlphanumeric = 0,  // 0-9, A-Z, a-z
  kRandomHex = 2,           // 0-9, A-F
  // any other mode: printable characters 32..126
};

constexpr size_t kRandomIdLength = 20;

// Supplies random bytes; each character is drawn from one byte, redrawn until
// it belongs to the mode's set.
using RandomByteSource = std::function<uint8_t()>;

// Writes `length` characters and a zero byte (the buffer holds length + 1).
void FillRandomText(char* buffer, size_t length, int mode, const RandomByteSource& next);
bool IsRandomTextChar(char c, int mode);
