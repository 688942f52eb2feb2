// The image clipboard block: photos, each with its optional side information
// file, carried between two editors of the same edition. Any program can put
// bytes under the format, so the reader trusts nothing: every length is
// checked against the bytes that remain and every name is reduced to a plain
// file name before it is used.
//
// One record (little-endian), the next following directly:
//   0     uint32 n        the photo's length
//   4     512 bytes       its name, 256 UTF-16 units, zero-terminated
//   516   3 x uint64      creation, last-access, last-write times (FILETIME)
//   540   n bytes         the photo
//   540+n uint32 m        the side file's length, 0 when there is none
//   (m > 0: 512-byte name, 3 times, m bytes, as above)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kClipNameUnits = 256;
constexpr size_t kClipHeaderSize = 4 + kClipNameUnits * 2 + 24;  // 540

struct ClipFileTimes {
  uint64_t created = 0, accessed = 0, written = 0;
};

// One file of a record as found in a block: its bytes lie at
// block + offset .. + size.
struct ClipFilePart {
  std::u16string name;  // already a safe plain name
  ClipFileTimes times;
  size_t offset = 0;
  uint32_t size = 0;
};

struct ClipRecord {
  ClipFilePart photo;
  bool hasSide = false;
  ClipFilePart side;
};

// What the block gave: the usable records and how many were passed over
// (an unsafe name, a name without its terminating zero).
struct ClipReadResult {
  std::vector<ClipRecord> records;
  size_t skipped = 0;
  bool truncated = false;  // the walk met a record that runs past the end
};

// Walks the block from its start while a whole header remains. A photo
// length of 0 ends the walk (the zero tail some clipboards round up to);
// a record running past the end ends it as truncated.
ClipReadResult ReadImageClipBlock(const uint8_t* data, size_t size);

// The name when it is a safe file name (foundation/portable/file_names.h)
// that fits the block's name field, else empty.
std::u16string SafeClipFileName(const std::u16string& name);

// Appends one record. The name is cut to 255 units. Throws std::bad_alloc
// when the block cannot grow (the caller reports it); false, with the block
// unchanged, when the photo is empty or a file is too long for the 32-bit
// length field. Callers that know the total reserve it first.
struct ClipFileIn {
  std::u16string name;
  ClipFileTimes times;
  const uint8_t* data = nullptr;
  size_t size = 0;
};
bool AppendImageClipRecord(std::vector<uint8_t>& block, const ClipFileIn& photo, const ClipFileIn* side);
