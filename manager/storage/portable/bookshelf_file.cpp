/*
 * Reads and writes the container that carries a whole shelf: a 32-byte magic, two parts with a
 * length before each, then books with a length before each. Reader and writer share one length
 * form, 32 bits in little-endian order. Reading goes strictly forward, so the header has to be
 * consumed before the first book length is asked for, and between books the caller keeps the count
 * of bytes still left.
 */
#include "manager/storage/portable/bookshelf_file.h"

#include <cstring>

const char kBookshelfMagic[] = "Brambleworx Bookshelf File  V1.0";
static_assert(sizeof(kBookshelfMagic) == kBookshelfMagicSize + 1);

namespace {

bool ReadU32(ByteSource& source, uint32_t& v) {
  uint8_t b[4];
  if (source.Read(b, 4) != 4) return false;
  v = GetLE32(b);
  return true;
}

bool ReadFilePart(ByteSource& source, uint64_t& remaining, std::vector<uint8_t>& out) {
  uint32_t size = 0;
  if (remaining < 4 || !ReadU32(source, size)) return false;
  remaining -= 4;
  // Checked before the resize, so a damaged length cannot allocate more than the bytes said to
  // remain.
  if (size > remaining) return false;
  out.resize(size);
  if (size && source.Read(out.data(), size) != size) return false;
  remaining -= size;
  return true;
}

}  // namespace

bool HasBookshelfMagic(const uint8_t* data, size_t size) {
  return size >= kBookshelfMagicSize && memcmp(data, kBookshelfMagic, kBookshelfMagicSize) == 0;
}

bool ReadBookshelfHeader(ByteSource& source, uint64_t length, BookshelfHeader& out) {
  uint8_t magic[kBookshelfMagicSize];
  if (length < kBookshelfMagicSize || source.Read(magic, sizeof(magic)) != sizeof(magic) ||
      !HasBookshelfMagic(magic, sizeof(magic)))
    return false;
  uint64_t remaining = length - kBookshelfMagicSize;
  return ReadFilePart(source, remaining, out.shelfProfile) && ReadFilePart(source, remaining, out.shelfInfo);
}

NextBook ReadNextBookLength(ByteSource& source, uint64_t remaining, uint32_t& length) {
  // A tail of one to three bytes is too short for a length and counts as the end, not as a book
  // cut short.
  if (remaining < 4 || !ReadU32(source, length)) return NextBook::kEnd;
  // The subtraction cannot wrap, since at least 4 bytes remain here. With 10 remaining, a length
  // of 6 is a book and 7 is cut short.
  return length <= remaining - 4 ? NextBook::kBook : NextBook::kCutShort;
}

void WriteBookshelfHeader(const BookshelfHeader& header, ByteSink& sink) {
  sink.Write(kBookshelfMagic, kBookshelfMagicSize);
  WriteBookLength(uint32_t(header.shelfProfile.size()), sink);
  sink.Write(header.shelfProfile.data(), header.shelfProfile.size());
  WriteBookLength(uint32_t(header.shelfInfo.size()), sink);
  sink.Write(header.shelfInfo.data(), header.shelfInfo.size());
}

void WriteBookLength(uint32_t length, ByteSink& sink) {
  uint8_t b[4];
  PutLE32(b, length);
  sink.Write(b, 4);
}
