/*
 * Scales sizes with the aspect kept and picks a JPEG decoding scale. FitSize and FillSize make the
 * same comparison to find the side that limits the scale, and take opposite branches; ScaledSide
 * rounds and keeps results within 1 to INT32_MAX.
 */
#include "foundation/portable/image_fit.h"

namespace {

// Products in 64 bits: sizes near the 32-bit limit must not wrap.
int64_t Product(int32_t a, int32_t b) { return static_cast<int64_t>(a) * b; }

int32_t ScaledSide(int32_t side, int32_t to, int32_t from) {
  const double v = static_cast<double>(side) * to / from + 0.5;
  if (v < 1) return 1;
  if (v > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

PixelSize FitSize(PixelSize size, int32_t cx, int32_t cy, bool enlarge) {
  if (size.cx == 0 || size.cy == 0) return size;
  if (!enlarge && size.cx <= cx && size.cy <= cy) return size;
  // Compares cx / size.cx with cy / size.cy without dividing. For 400x300 into 100x100, 30000 <
  // 40000 makes the width the limit and gives 100x75; FillSize gives 133x100.
  if (Product(cx, size.cy) < Product(cy, size.cx)) return {ScaledSide(cx, 1, 1), ScaledSide(size.cy, cx, size.cx)};
  return {ScaledSide(size.cx, cy, size.cy), ScaledSide(cy, 1, 1)};
}

PixelSize FillSize(PixelSize size, int32_t cx, int32_t cy) {
  if (size.cx == 0 || size.cy == 0) return size;
  if (Product(cx, size.cy) < Product(cy, size.cx)) return {ScaledSide(size.cx, cy, size.cy), ScaledSide(cy, 1, 1)};
  return {ScaledSide(cx, 1, 1), ScaledSide(size.cy, cx, size.cx)};
}

JpegScale ChooseJpegScale(PixelSize image, PixelSize thumbnail, PixelSize want) {
  if (want.cx == 0 || want.cy == 0 || want.cx >= image.cx / 2 || want.cy >= image.cy / 2) return JpegScale::kWhole;
  // Tested from the smallest decode up, since a size that passes for an eighth also passes for a
  // quarter. For a 4000x3000 photo, 400x300 gives an eighth and 500x375 a quarter.
  if (want.cx < thumbnail.cx && want.cy < thumbnail.cy) return JpegScale::kThumbnail;
  if (want.cx < image.cx / 8 && want.cy < image.cy / 8) return JpegScale::kEighth;
  if (want.cx < image.cx / 4 && want.cy < image.cy / 4) return JpegScale::kQuarter;
  return JpegScale::kHalf;
}

int JpegScaleDenominator(JpegScale scale) {
  switch (scale) {
    case JpegScale::kHalf: return 2;
    case JpegScale::kQuarter: return 4;
    case JpegScale::kEighth: return 8;
    default: return 1;
  }
}
