// The text form of binary settings in the portable settings file: every byte
// as two upper-case hexadecimal digits, run together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::u16string EncodeHexPairs(const uint8_t* data, size_t size);

// Reads text.size() / 2 pairs; an odd last digit is ignored and lower case is
// accepted. A pair that is not hexadecimal reads as far as its digits go
// (as strtoul would: "0G" is 0, "G0" is 0).
std::vector<uint8_t> DecodeHexPairs(const std::u16string& text);
