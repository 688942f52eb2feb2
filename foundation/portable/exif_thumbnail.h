// Locates the JPEG thumbnail that cameras embed in the EXIF block (APP1
// "Exif", second image file directory) of a JPEG file.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteRange {
  size_t offset = 0;
  size_t length = 0;
};

// True with the thumbnail's place inside `jpeg` when there is one that lies
// wholly inside the bytes given.
bool FindExifThumbnail(const uint8_t* jpeg, size_t size, ByteRange& thumbnail);
