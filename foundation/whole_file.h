// Whole files read into memory by readers of many files in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file into `bytes`, whose memory is kept from call to call (a
// reader of many files in turn); read while others may write or delete it.
// False, with `bytes` empty, when it cannot be read whole or is longer than
// `maxBytes`.
bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes, uint64_t maxBytes = UINT64_MAX);
