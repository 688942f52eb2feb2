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

// Pixels [left, right) x [top, bottom).
struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

// ResamplePixels writing only the destination pixels inside `part` (the rest
// stay as they are), in `bands` bands of rows that run at once
// (parallel_bands.h). Every pixel written is the one ResamplePixels gives.
bool ResamplePixelsPart(const BgrPixels& src, const BgrPixels& dst, ResampleFilter filter, PixelRect part,
                        int32_t bands);
// How many bands a resampling into that many pixels is worth here.
int32_t ResampleBands(int64_t dstPixels);

// The destination pixels of a resampling from `src` to `dst` pixels that read
// a source pixel inside `changed`: the part to resample again after a change.
PixelRect ResampledPart(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                        ResampleFilter filter, PixelRect changed);
// The smallest rectangle holding every pixel that differs between two images
// of the same size; empty when they are equal.
PixelRect ChangedPixels(const BgrPixels& a, const BgrPixels& b);
