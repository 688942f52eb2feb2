// Picture sizes from file headers, without decoding: the JPEG frame header,
// the PNG IHDR chunk, the GIF logical screen and the BMP info header. Opening
// a book of hundreds of photos must not decode every photo to learn its size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/portable/image_fit.h"

enum class ImageFormat { kUnknown, kJpeg, kPng, kGif, kBmp };

// The format by the file's signature (not by its name).
ImageFormat SniffImageFormat(const uint8_t* data, size_t size);

// The size from the header at the start of `data`; false for an unknown
// format, a truncated or damaged header, a side that is 0 or larger than
// kMaxHeaderSide, or a JPEG beyond kMaxPhotoPixels (which no decoder reads).
constexpr int32_t kMaxHeaderSide = 1 << 20;
bool ReadImageHeaderSize(const uint8_t* data, size_t size, PixelSize& out);
