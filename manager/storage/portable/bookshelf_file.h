// The bookshelf file: magic, the shelf's "tomepile" and "rampartinfo" files,
// then each book as a length and an editable book file, to the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bookmodel/portable/byte_io.h"
#include "manager/storage/portable/book_file.h"

constexpr size_t kBookshelfMagicSize = 32;
extern const char kBookshelfMagic[];  // "Brambleworx Bookshelf File  V1.0"

bool HasBookshelfMagic(const uint8_t* data, size_t size);

struct BookshelfHeader {
  std::vector<uint8_t> shelfProfile;  // "tomepile" as it lay on disk
  std::vector<uint8_t> shelfInfo;     // "rampartinfo"
};
// Reads the magic and both files of a bookshelf file of `length` bytes; false
// when the magic differs or P or Q runs past the end.
bool ReadBookshelfHeader(ByteSource& source, uint64_t length, BookshelfHeader& out);

enum class NextBook { kEnd, kBook, kCutShort };
// After the header or a book: the next book's length, when a whole length
// lies in the `remaining` bytes. kCutShort: the book runs past the end.
NextBook ReadNextBookLength(ByteSource& source, uint64_t remaining, uint32_t& length);

void WriteBookshelfHeader(const BookshelfHeader& header, ByteSink& sink);
// The length that precedes a book.
void WriteBookLength(uint32_t length, ByteSink& sink);
