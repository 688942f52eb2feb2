// The shelf profile: the 4096-byte block of a shelf and its file "tomepile"
// (32-byte magic, then the block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bookmodel/portable/byte_io.h"

constexpr size_t kShelfProfileSize = 4096;
constexpr size_t kShelfMagicSize = 32;
constexpr size_t kShelfFileSize = kShelfMagicSize + kShelfProfileSize;
extern const char kShelfProfileMagic[];  // "Brambleworx BksProfDataFile V1.0"

namespace shelf_offset {
constexpr size_t kTitle = 200, kId = 400, kValue600 = 600;
}
constexpr size_t kShelfTextUnits = 100;

struct _BKSPROFILE {
  alignas(4) uint8_t bytes[kShelfProfileSize];

  // Zero, except the value at 600 (100).
  void Init();
  std::u16string Title() const { return GetUtf16Field(bytes + shelf_offset::kTitle, kShelfTextUnits); }
  void SetTitle(const std::u16string& t) { PutUtf16Field(bytes + shelf_offset::kTitle, kShelfTextUnits, t); }
  std::u16string Id() const { return GetUtf16Field(bytes + shelf_offset::kId, kShelfTextUnits); }
  void SetId(const std::u16string& t) { PutUtf16Field(bytes + shelf_offset::kId, kShelfTextUnits, t); }
  uint16_t Value600() const { return GetLE16(bytes + shelf_offset::kValue600); }
  void SetValue600(uint16_t v) { PutLE16(bytes + shelf_offset::kValue600, v); }
};
static_assert(sizeof(_BKSPROFILE) == kShelfProfileSize);

// Takes a "tomepile" file's bytes into the block. A file shorter than the
// magic or with another magic changes nothing and gives false; a block cut
// short fills only the bytes it holds. Afterwards the value at 600 reads 100
// for 0 and at least 10 otherwise.
bool ReadShelfProfileFile(const uint8_t* data, size_t size, _BKSPROFILE& profile);
void WriteShelfProfileFile(const _BKSPROFILE& profile, ByteSink& sink);
