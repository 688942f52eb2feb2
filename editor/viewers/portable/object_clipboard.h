// The block in which the book window puts one spread object on the
// clipboard: an int32 kind, the object record at offset 4, the uint32 length
// L of an attached file at offset 4100 and, for an attached file, its L bytes
// from offset 4104. Any program can write the clipboard, so a block is read
// as hostile input: it is used whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bookmodel/portable/spread_objects.h"

namespace objclip {

constexpr size_t kLengthOffset = 4100;
constexpr size_t kHeaderSize = 4104;

enum Kind : int32_t { kClipArt = 0, kLink = 1, kAttachment = 2, kShape = 3 };

// One copied object: the record of its kind, and an attached file's bytes.
struct ClipObject {
  int32_t kind = kClipArt;
  _SPCA clipArt;
  _SPLINK link;
  _SPADD attachment;
  _SPSHAPE shape;
  std::vector<uint8_t> fileBytes;  // kAttachment only
};

// The block of `object` (a shape whose kind is not 0..3 gives an empty
// block). Throws std::bad_alloc when the file does not fit in memory.
std::vector<uint8_t> WriteBlock(const ClipObject& object);

// The object of a block, or nothing when anything in it is out of order: the
// block shorter than its header, an unknown kind, L past the end of the
// block (or L for an object that carries no file), geometry outside the
// units the editor stores (`kObjectUnitsMin`..`kObjectUnitsMax`) or
// inverted, a shape kind above 4, a link target below -1, or an attached
// file without a usable name.
std::optional<ClipObject> ReadBlock(const uint8_t* data, size_t size);

// The file name an attached file's path ends in: the last component after
// '\' or '/' when it is a safe file name (foundation/portable/file_names.h),
// else empty.
std::u16string PlainFileName(const std::u16string& path);

}  // namespace objclip
