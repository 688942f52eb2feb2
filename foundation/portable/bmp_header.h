// The pixel size stored in a Windows bitmap file's header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/portable/image_fit.h"

// Reads the 14-byte file header when the data starts with "BM" (else the
// info header is taken from the start), then a 40-byte BITMAPINFOHEADER or a
// 12-byte BITMAPCOREHEADER. The height of a top-down bitmap is returned as a
// positive number.
bool ReadBmpSize(const uint8_t* data, size_t size, PixelSize& out);
