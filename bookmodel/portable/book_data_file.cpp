/*
 * Turns the bytes of a book data file into a profile and record lists, and back again. Reading
 * finds the magic in one version table, and the matching row decides how many profile bytes, which
 * photo entry size and how many object blocks follow. No part has a stored position, so each must
 * be consumed exactly before the next can be found. Writing emits the newest layout in the same
 * order. The manager's defaults are handled apart from this, as bare profile blocks.
 */
#include "bookmodel/portable/book_data_file.h"

#include <cstring>

#include "foundation/portable/file_names.h"

namespace {
// Each magic must be exactly 32 characters, since that many bytes are compared and written.
// WriteBookDataBytes takes row 8 by index, so the row for version 2.0 must keep that place.
const BookDataVersionInfo kVersions[] = {
    {BookDataVersion::kEdit10, "Brambleworx Doduv Edit File V1.0", kOldProfileSize, true, 0},
    {BookDataVersion::kEdit11, "Brambleworx Doduv Edit File V1.1", kOldProfileSize, false, 0},
    {BookDataVersion::kData11, "Brambleworx ProfileDataFile V1.1", kOldProfileSize, false, 0},
    {BookDataVersion::kData12, "Brambleworx ProfileDataFile V1.2", kOldProfileSize, false, 1},
    {BookDataVersion::kData13, "Brambleworx ProfileDataFile V1.3", kOldProfileSize, false, 2},
    {BookDataVersion::kData14, "Brambleworx ProfileDataFile V1.4", kOldProfileSize, false, 3},
    {BookDataVersion::kData15, "Brambleworx ProfileDataFile V1.5", kOldProfileSize, false, 4},
    {BookDataVersion::kData16, "Brambleworx ProfileDataFile V1.6", kOldProfileSize, false, 4},
    {BookDataVersion::kData20, "Brambleworx ProfileDataFile V2.0", kProfileSize, false, 4},
};

// The comparison relies on the declaration order of the enum, where both edit versions come before
// kData11.
bool KeepsValueAt4298(BookDataVersion v) { return v <= BookDataVersion::kData15; }
}  // namespace

const BookDataVersionInfo* IdentifyBookData(const uint8_t* data, size_t size) {
  if (size < kBookDataMagicSize) return nullptr;
  for (const BookDataVersionInfo& info : kVersions) {
    if (memcmp(data, info.magic, kBookDataMagicSize) != 0) continue;
    // A matching magic ends the search, so a file too short for its version is refused. An older
    // file needs 32 + 4464 = 4496 bytes; one of 4495 gives null.
    return size >= kBookDataMagicSize + info.profileBytes ? &info : nullptr;
  }
  return nullptr;
}

BookDataStatus ParseBookData(const uint8_t* data, size_t size, _BOOKPROFILE& profile, BookDataContents& out) {
  const BookDataVersionInfo* info = IdentifyBookData(data, size);
  // Must stay ahead of every write to profile and out, so that a refused file changes neither.
  if (!info) return BookDataStatus::kRefused;
  out = BookDataContents();
  out.version = info->version;
  out.objectBlocks = info->objectBlocks;
  memcpy(profile.bytes, data + kBookDataMagicSize, info->profileBytes);
  // Runs after the copy because it reads the old value from the profile just filled. It replaces
  // the four bytes the file held at 4404.
  if (KeepsValueAt4298(info->version))
    profile.SetI32(profile_offset::kManagerInt4404, profile.U16(profile_offset::kOld4404));

  // The photo table: every entry must lie wholly within the file; the count
  // never sizes an allocation, and each entry consumes at least 512 bytes.
  ByteCursor cursor(data, size);
  cursor.Skip(kBookDataMagicSize + info->profileBytes);
  // A negative count runs no loop and leaves the table complete, so the object blocks are then
  // read straight after the profile.
  int32_t count = profile.ImageCount();
  size_t entryBytes = info->namesOnly ? kPhotoNameBytes : kPhotoEntryBytes;
  bool tableComplete = true;
  for (int32_t i = 0; i < count; ++i) {
    if (!cursor.Has(entryBytes)) {
      tableComplete = false;
      break;
    }
    // The pointer stays on this entry while the cursor moves on, which lets the extra length be
    // read after the skip.
    const uint8_t* entry = cursor.Peek();
    out.photoNames.push_back(GetUtf16Field(entry, kPhotoNameUnits));
    cursor.Skip(entryBytes);
    if (!info->namesOnly) {
      uint32_t extra = GetLE32(entry + kPhotoNameBytes);
      if (!cursor.Skip(extra)) {
        tableComplete = false;
        break;
      }
    }
  }
  if (!tableComplete) return BookDataStatus::kRead;  // the blocks after a cut table are not there to read

  const uint8_t* rest = cursor.Peek();
  size_t left = cursor.remaining();
  // The start and the remaining size move together by what the block used, so the next block
  // begins where this one ended.
  auto readBlock = [&](auto& records) {
    size_t used = ReadObjectBlock(rest, left, records);
    rest += used;
    left -= used;
  };
  // The order is fixed by the format. Version 1.3 carries two blocks, so its links and shapes stay
  // empty.
  if (info->objectBlocks >= 1) readBlock(out.clipArts);
  if (info->objectBlocks >= 2) readBlock(out.addFiles);
  if (info->objectBlocks >= 3) readBlock(out.links);
  if (info->objectBlocks >= 4) readBlock(out.shapes);
  return BookDataStatus::kRead;
}

void WriteBookDataBytes(const _BOOKPROFILE& profile, const std::vector<std::u16string>& photoNames,
                        int32_t spreadCount, const std::vector<_SPCA>& clipArts,
                        const std::vector<_SPADD>& addFiles, const std::vector<_SPLINK>& links,
                        const std::vector<_SPSHAPE>& shapes, ByteSink& sink) {
  sink.Write(kVersions[8].magic, kBookDataMagicSize);
  constexpr size_t kCount = profile_offset::kImageCount;
  uint8_t count[4];
  PutLE32(count, uint32_t(photoNames.size()));
  // The profile goes out in three pieces, with the new count in place of the stored one. The
  // pieces add up to kProfileSize, and the caller's profile is not touched.
  sink.Write(profile.bytes, kCount);
  sink.Write(count, 4);
  sink.Write(profile.bytes + kCount + 4, kProfileSize - kCount - 4);
  uint8_t entry[kPhotoEntryBytes];
  for (const std::u16string& name : photoNames) {
    PutUtf16Field(entry, kPhotoNameUnits, name);
    // No extra data is written, so the next entry follows directly after these 516 bytes.
    PutLE32(entry + kPhotoNameBytes, 0);
    sink.Write(entry, sizeof entry);
  }
  // Same order as the reads in ParseBookData, and all four are written because version 2.0
  // promises four.
  WriteObjectBlock(RecordsToSave(clipArts, spreadCount), sink);
  WriteObjectBlock(RecordsToSave(addFiles, spreadCount), sink);
  WriteObjectBlock(RecordsToSave(links, spreadCount), sink);
  WriteObjectBlock(RecordsToSave(shapes, spreadCount), sink);
}

std::u16string SafePhotoFileName(const std::u16string& stored) { return SafeFileNameOf(stored); }

bool ApplyManagerDefaults(_BOOKPROFILE& profile, const uint8_t* block, size_t size) {
  if (!block || size != kProfileSize) return false;
  namespace po = profile_offset;
  struct Field {
    size_t offset, size;
  };
  static const Field kFields[] = {
      {po::kManagerInt4404, 4},   {po::kManagerByte4460, 1},  {po::kManagerByte4304, 1},
      {po::kManagerByte4303, 1},  {po::kPublisherFont, 92},   {po::kPublisherColour, 4},
      {po::kManagerBlock4308, 92}, {po::kManagerInt4400, 4},
  };
  // Offsets are the same in both blocks, so each field lands where it came from and the rest of
  // the profile keeps its values.
  for (const Field& f : kFields) memcpy(profile.bytes + f.offset, block + f.offset, f.size);
  return true;
}

std::vector<uint8_t> ConvertOldManagerDefaults(const uint8_t* block, size_t size) {
  if (!block || size < kOldProfileSize) return {};
  // The part beyond the old block stays zero, and input bytes past 4464 are dropped. The result
  // has the size that ApplyManagerDefaults insists on.
  std::vector<uint8_t> converted(kProfileSize, 0);
  memcpy(converted.data(), block, kOldProfileSize);
  return converted;
}
