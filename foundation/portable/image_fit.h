// Size arithmetic of images: fitting a picture into a box and choosing the
// scale at which a JPEG is decoded for a wanted size.
#pragma once

#include <cstdint>

struct PixelSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Keeps the aspect of `size` and fits it inside cx x cy; a size that already
// fits stays unless `enlarge`. Sides are rounded and at least 1; a size with
// a zero side is returned unchanged.
PixelSize FitSize(PixelSize size, int32_t cx, int32_t cy, bool enlarge);
// Keeps the aspect of `size` and covers cx x cy.
PixelSize FillSize(PixelSize size, int32_t cx, int32_t cy);

enum class JpegScale { kWhole, kThumbnail, kHalf, kQuarter, kEighth };

// The cheapest decode that still gives at least the wanted size: a fraction
// (1/2, 1/4, 1/8) or the embedded thumbnail once the wanted size is smaller
// than half the photo in both directions. A wanted size with a zero side
// means the whole image; a thumbnail size of 0 x 0 means there is none.
JpegScale ChooseJpegScale(PixelSize image, PixelSize thumbnail, PixelSize want);

// The denominator of a fractional scale (1 for whole and thumbnail).
int JpegScaleDenominator(JpegScale scale);
