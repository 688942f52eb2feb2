/*
 * Converts between a flat byte block and records of a photo and its side file, byte by byte, so
 * the host's byte order does not matter. Reading copies no file contents: the records hold offsets
 * into the caller's block, which must outlive their use. Writing appends one record to a vector
 * and restores its old length on an exception.
 */
#include "editor/shell/portable/image_clip_block.h"

#include "foundation/portable/file_names.h"

namespace {

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

uint64_t Read64(const uint8_t* p) { return uint64_t(Read32(p)) | uint64_t(Read32(p + 4)) << 32; }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, uint32_t(v));
  Put32(out, uint32_t(v >> 32));
}

// Name field and times at `p` (536 bytes). False when the name has no
// terminating zero inside its field.
bool ReadNameAndTimes(const uint8_t* p, ClipFilePart& part) {
  std::u16string raw;
  for (size_t i = 0; i < kClipNameUnits; ++i) {
    char16_t c = char16_t(p[2 * i] | p[2 * i + 1] << 8);
    if (c == 0) {
      // An unsafe name comes out empty while the function still returns true, so callers test for
      // an empty name as well.
      part.name = SafeClipFileName(raw);
      const uint8_t* t = p + kClipNameUnits * 2;
      part.times = {Read64(t), Read64(t + 8), Read64(t + 16)};
      return true;
    }
    raw += c;
  }
  return false;
}

void PutNameAndTimes(std::vector<uint8_t>& out, const ClipFileIn& file) {
  // At most 255 units are copied, so the field ends in at least one zero for the reader to find.
  const size_t units = file.name.size() < kClipNameUnits - 1 ? file.name.size() : kClipNameUnits - 1;
  for (size_t i = 0; i < kClipNameUnits; ++i) {
    char16_t c = i < units ? file.name[i] : 0;
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  Put64(out, file.times.created);
  Put64(out, file.times.accessed);
  Put64(out, file.times.written);
}

}  // namespace

// AppendImageClipRecord does not apply this check, so a name refused here can be written but is
// refused on reading.
std::u16string SafeClipFileName(const std::u16string& name) {
  // A name with a folder in it is refused whole, not cut to its last part.
  return IsSafeFileName(name) && name.size() < kClipNameUnits ? name : std::u16string();
}

ClipReadResult ReadImageClipBlock(const uint8_t* data, size_t size) {
  ClipReadResult result;
  size_t at = 0;
  while (data && size - at >= kClipHeaderSize) {
    const uint8_t* p = data + at;
    const uint32_t n = Read32(p);
    if (n == 0) break;
    ClipRecord record;
    bool named = ReadNameAndTimes(p + 4, record.photo);
    // The photo and the side length that follows it must both lie inside.
    if (size - at - kClipHeaderSize < uint64_t(n) + 4) {
      // With n 10 and 550 bytes in all, 10 remain after the header but 14 are needed; the walk
      // stops and keeps the earlier records.
      result.truncated = true;
      break;
    }
    record.photo.offset = at + kClipHeaderSize;
    record.photo.size = n;
    size_t next = at + kClipHeaderSize + n;
    const uint32_t m = Read32(data + next);
    next += 4;
    if (m > 0) {
      // Name and times take 536 bytes, the header less its length field. Comparing with what
      // remains, instead of adding to next, keeps the sum from wrapping.
      if (size - next < kClipHeaderSize - 4 + uint64_t(m)) {
        result.truncated = true;
        break;
      }
      record.hasSide = true;
      // A bad side name costs only the side file; the photo's own name decides whether the record
      // is kept, and m still moves the walk on.
      if (!ReadNameAndTimes(data + next, record.side) || record.side.name.empty()) record.hasSide = false;
      record.side.offset = next + kClipHeaderSize - 4;
      record.side.size = m;
      next += kClipHeaderSize - 4 + m;
    }
    if (named && !record.photo.name.empty())
      result.records.push_back(std::move(record));
    else
      ++result.skipped;
    at = next;
  }
  return result;
}

bool AppendImageClipRecord(std::vector<uint8_t>& block, const ClipFileIn& photo, const ClipFileIn* side) {
  if (photo.size == 0 || photo.size > UINT32_MAX || (side && side->size > UINT32_MAX)) return false;
  const size_t start = block.size();
  try {
    Put32(block, uint32_t(photo.size));
    PutNameAndTimes(block, photo);
    block.insert(block.end(), photo.data, photo.data + photo.size);
    const bool withSide = side && side->size > 0;
    Put32(block, withSide ? uint32_t(side->size) : 0);
    if (withSide) {
      PutNameAndTimes(block, *side);
      block.insert(block.end(), side->data, side->data + side->size);
    }
  } catch (...) {
    // Drops the half-written record, which would otherwise break the walk for whatever is appended
    // next.
    block.resize(start);
    throw;
  }
  return true;
}
