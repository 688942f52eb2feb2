// 24-bit pixel rows (blue, green, red) held by someone else: a device-
// independent bitmap, a decoder's output. `pitch` is the distance from one
// row to the next, negative for bottom-up storage.
#pragma once

#include <cstddef>
#include <cstdint>

struct BgrPixels {
  uint8_t* row0 = nullptr;  // the top row
  ptrdiff_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* Row(int32_t y) const { return row0 + pitch * y; }
};

// Where a decoder puts its rows: returns the pixels of a new width x height
// image, or an empty view when it cannot be had.
class BgrPixelsAllocator {
 public:
  virtual ~BgrPixelsAllocator() = default;
  virtual BgrPixels Allocate(int32_t width, int32_t height) = 0;
};

// Resampling filters, by the quality numbers the image operations take:
// 0 bicubic, 1 bilinear, 2 nearest neighbour.
enum class ResampleFilter { kBicubic, kBilinear, kNearest };
ResampleFilter ResampleFilterForQuality(int quality);

// Scales `src` to the size of `dst`; a reduction averages every source pixel
// it covers. False when a side is not positive or memory runs out.
bool ResamplePixels(const BgrPixels& src, const BgrPixels& dst, ResampleFilter filter);
