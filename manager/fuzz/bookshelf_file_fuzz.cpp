// Bookshelf framing and the shelf profile of any bytes.
#include <cstdint>

#include "manager/storage/portable/bookshelf_file.h"
#include "manager/storage/portable/shelf_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _BKSPROFILE profile;
  profile.Init();
  ReadShelfProfileFile(data, size, profile);
  profile.Title();
  profile.Id();

  MemorySource source(data, size);
  BookshelfHeader header;
  if (!ReadBookshelfHeader(source, size, header)) return 0;
  // The header's 40 bytes and its two blocks are used up: a 100-byte input with blocks of 10 and
  // 20 leaves 30.
  uint64_t remaining = size - (40 + header.shelfProfile.size() + header.shelfInfo.size());
  uint32_t m = 0;
  std::vector<uint8_t> piece;
  while (ReadNextBookLength(source, remaining, m) == NextBook::kBook) {
    // The length field's four bytes count too, so the total stays in step with the source.
    remaining -= 4;
    piece.resize(m);
    if (source.Read(piece.data(), m) != m) __builtin_trap();
    remaining -= m;
  }
  return 0;
}
