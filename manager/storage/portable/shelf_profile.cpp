/*
 * Moves the shelf profile between its file and the block in memory. Both have the same layout, so
 * each direction is a plain copy behind the magic, and only the value at 600 is adjusted on the
 * way in.
 */
#include "manager/storage/portable/shelf_profile.h"

#include <algorithm>
#include <cstring>

const char kShelfProfileMagic[] = "Brambleworx BksProfDataFile V1.0";
static_assert(sizeof(kShelfProfileMagic) == kShelfMagicSize + 1);

void _BKSPROFILE::Init() {
  memset(bytes, 0, sizeof(bytes));
  SetValue600(100);
}

bool ReadShelfProfileFile(const uint8_t* data, size_t size, _BKSPROFILE& profile) {
  if (size < kShelfMagicSize || memcmp(data, kShelfProfileMagic, kShelfMagicSize) != 0) return false;
  // Bytes past the block are ignored. After a short file the rest of the block keeps what it held,
  // so it should be initialised beforehand.
  memcpy(profile.bytes, data + kShelfMagicSize, std::min(size - kShelfMagicSize, kShelfProfileSize));
  // Zero has to be handled first, or the next line would turn it into 10 instead of 100; a 5 does
  // become 10.
  if (profile.Value600() == 0) profile.SetValue600(100);
  if (profile.Value600() < 10) profile.SetValue600(10);
  return true;
}

void WriteShelfProfileFile(const _BKSPROFILE& profile, ByteSink& sink) {
  sink.Write(kShelfProfileMagic, kShelfMagicSize);
  sink.Write(profile.bytes, kShelfProfileSize);
}
