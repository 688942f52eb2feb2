// The book data file "data": magic, profile block, photo table and the four
// object blocks. Version 2.0 is written; every older version is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bookmodel/portable/book_profile.h"
#include "bookmodel/portable/byte_io.h"
#include "bookmodel/portable/spread_objects.h"

enum class BookDataVersion {
  kEdit10,  // "Brambleworx Doduv Edit File V1.0"
  kEdit11,  // "Brambleworx Doduv Edit File V1.1"
  kData11,  // "Brambleworx ProfileDataFile V1.1" .. "V2.0"
  kData12,
  kData13,
  kData14,
  kData15,
  kData16,
  kData20,
};

constexpr size_t kBookDataMagicSize = 32;
constexpr size_t kPhotoNameUnits = 256;
constexpr size_t kPhotoNameBytes = 512;
constexpr size_t kPhotoEntryBytes = 516;  // name and the length of the extra data after it
constexpr size_t kBookDataMinimum20 = kBookDataMagicSize + kProfileSize;     // 65568
constexpr size_t kBookDataMinimumOld = kBookDataMagicSize + kOldProfileSize;  // 4496

struct BookDataVersionInfo {
  BookDataVersion version;
  const char* magic;
  size_t profileBytes;  // 65536, or the leading 4464 of today's block
  bool namesOnly;       // version 1.0: 512-byte entries without the extra length
  int objectBlocks;     // how many of clip art, added files, links, shapes follow
};
// The version of a file that starts with `data`, or null for a magic not in
// the table or a file shorter than its version's minimum.
const BookDataVersionInfo* IdentifyBookData(const uint8_t* data, size_t size);

struct BookDataContents {
  BookDataVersion version = BookDataVersion::kData20;
  // The names as stored, in book order (bounded by their field, with or
  // without a terminator). The table ends at the first entry that does not
  // lie wholly within the file.
  std::vector<std::u16string> photoNames;
  int objectBlocks = 0;  // blocks the version carries
  std::vector<_SPCA> clipArts;
  std::vector<_SPADD> addFiles;
  std::vector<_SPLINK> links;
  std::vector<_SPSHAPE> shapes;
};

enum class BookDataStatus { kRead, kRefused };
// Reads a whole file. On kRead the version's profile bytes have been copied
// into `profile` (the later bytes keep their values) and, for versions up to
// 1.5, the 16-bit value at 4298 moved into the 32-bit field at 4404. The
// profile's image count is left as stored; `out` holds what the file holds.
// On kRefused nothing is changed.
BookDataStatus ParseBookData(const uint8_t* data, size_t size, _BOOKPROFILE& profile, BookDataContents& out);

// Version 2.0. The profile is written as given, except that its image count
// is the number of names; records whose spread is not below `spreadCount`
// are left out (negative spreads are every-spread objects and stay).
void WriteBookDataBytes(const _BOOKPROFILE& profile, const std::vector<std::u16string>& photoNames,
                        int32_t spreadCount, const std::vector<_SPCA>& clipArts,
                        const std::vector<_SPADD>& addFiles, const std::vector<_SPLINK>& links,
                        const std::vector<_SPSHAPE>& shapes, ByteSink& sink);

// Keeps the records that a saved file holds: spread below `spreadCount`.
template <class Record>
std::vector<Record> RecordsToSave(const std::vector<Record>& records, int32_t spreadCount) {
  std::vector<Record> kept;
  for (const Record& r : records)
    if (r.Spread() < spreadCount) kept.push_back(r);
  return kept;
}

// A file's photo name reduced to a bare file name that stays inside the
// photo folder: the part after the last '\\' or '/' when it is a safe file
// name (foundation/portable/file_names.h), else empty.
std::u16string SafePhotoFileName(const std::u16string& stored);

// The manager's stored new-book defaults. "pisettings2" is used only when it
// holds exactly 65536 bytes; it takes from them the fields at 4404, 4460,
// 4304, 4303, 3772 (92), 3864, 4308 (92) and 4400.
bool ApplyManagerDefaults(_BOOKPROFILE& profile, const uint8_t* block, size_t size);
// An older 4464-byte "pisettings" value (at least that long) as the
// 65536-byte "pisettings2" block; empty when too short.
std::vector<uint8_t> ConvertOldManagerDefaults(const uint8_t* block, size_t size);
