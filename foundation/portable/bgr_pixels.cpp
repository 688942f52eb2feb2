/*
 * Scales BGR images, three bytes a pixel, in two passes: weights are worked out once per
 * destination column and once per destination row, source rows are resampled across into a small
 * ring of byte rows, and those are then blended down into the destination. The weight tables are
 * shared read-only by the bands, while each band builds its own ring and writes its own
 * destination rows. The same tables also answer the reverse question, which destination pixels a
 * changed source rectangle reaches, so a caller can find the difference between two images, map it
 * to the destination and resample just that part.
 */
#include "foundation/portable/bgr_pixels.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/portable/parallel_bands.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

// Keys' cubic convolution with a = -0.5 (Catmull-Rom).
double Cubic(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  // The inner piece gives 1 at 0 and 0.5625 at 0.5; the outer piece goes below zero, to -0.0625 at
  // 1.5. Sums can therefore leave the byte range and have to be clamped.
  if (x < 1) return ((a + 2) * x - (a + 3)) * x * x + 1;
  if (x < 2) return (((x - 5) * x + 8) * x - 4) * a;
  return 0;
}

// The source pixels that make one destination pixel, with their weights.
struct Taps {
  // Destination pixel i reads `count[i]` source pixels starting at `first[i]`; its weights start
  // at `weights[i * stride]`, and unused places stay zero.
  std::vector<int32_t> first;
  std::vector<int32_t> count;
  std::vector<float> weights;  // `stride` per destination pixel
  int32_t stride = 0;
};

Taps MakeTaps(int32_t inSize, int32_t outSize, ResampleFilter filter) {
  Taps taps;
  const double scale = static_cast<double>(inSize) / outSize;
  taps.first.resize(outSize);
  taps.count.resize(outSize);
  if (filter == ResampleFilter::kNearest) {
    taps.stride = 1;
    taps.weights.assign(outSize, 1.0f);
    for (int32_t i = 0; i < outSize; ++i) {
      // Takes the source pixel under the centre of the destination pixel: from 4 pixels to 2, the
      // scale is 2 and pixels 1 and 3 are read.
      taps.first[i] = std::min<int32_t>(inSize - 1, static_cast<int32_t>((i + 0.5) * scale));
      taps.count[i] = 1;
    }
    return taps;
  }
  const double radius = filter == ResampleFilter::kBicubic ? 2.0 : 1.0;
  const double stretch = std::max(scale, 1.0);  // widen the kernel when reducing
  const double support = radius * stretch;
  // The most source pixels the support can touch, since a centre off the pixel grid adds one. The
  // ring of rows relies on this bound too.
  taps.stride = static_cast<int32_t>(std::ceil(support)) * 2 + 1;
  taps.weights.assign(static_cast<size_t>(outSize) * taps.stride, 0.0f);
  for (int32_t i = 0; i < outSize; ++i) {
    // Reducing 4 pixels to 2 with the bilinear filter gives support 2 and stride 5. Pixel 0 has
    // its centre at 1 and reads source pixels 0 to 2 with raw weights 0.75, 0.75 and 0.25, which
    // are then divided by their sum, 1.75.
    const double center = (i + 0.5) * scale;
    const int32_t lo = std::max<int32_t>(0, static_cast<int32_t>(std::floor(center - support)));
    const int32_t hi = std::min<int32_t>(inSize, static_cast<int32_t>(std::ceil(center + support)));
    float* w = &taps.weights[static_cast<size_t>(i) * taps.stride];
    double sum = 0;
    int32_t n = 0;
    for (int32_t j = lo; j < hi && n < taps.stride; ++j, ++n) {
      const double x = (j + 0.5 - center) / stretch;
      w[n] = static_cast<float>(filter == ResampleFilter::kBicubic ? Cubic(x) : Triangle(x));
      sum += w[n];
    }
    if (sum == 0) {  // a point between kernels: take the nearest pixel
      n = 1;
      w[0] = 1;
      taps.first[i] = std::min<int32_t>(inSize - 1, static_cast<int32_t>(center));
    } else {
      // Weights adding up to 1 keep a flat colour flat, also at the borders, where the taps
      // outside the image were cut off.
      for (int32_t k = 0; k < n; ++k) w[k] = static_cast<float>(w[k] / sum);
      taps.first[i] = lo;
    }
    taps.count[i] = n;
  }
  return taps;
}

// Adding a half before the cast rounds to nearest: 99.6 becomes 100. Limiting comes before the
// cast because converting an out-of-range float to a byte is undefined.
uint8_t Clamp(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Rows of the source resampled across to the destination's columns
// [x0, x1), made when first asked for and kept in a ring of as many rows as
// one destination row takes: a few rows of memory however tall the image.
class AcrossRows {
 public:
  AcrossRows(const BgrPixels& src, int32_t width, const Taps& across, int32_t ringRows, int32_t x0, int32_t x1)
      : src_(src), across_(across), x0_(x0), x1_(x1), pitch_(static_cast<size_t>(width) * 3),
        rows_(pitch_ * ringRows), held_(ringRows, -1) {
    // Finds the span of source columns that the wanted destination columns read, so that a narrow
    // part doesn't convert whole source rows.
    for (int32_t x = x0; x < x1; ++x) {
      sx0_ = std::min(sx0_, across.first[x]);
      sx1_ = std::max(sx1_, across.first[x] + across.count[x]);
    }
#if defined(__SSE2__)
    pixels_.resize(static_cast<size_t>(src.width) * 4);
#endif
  }

  // The pointer stays good until a row that shares its slot is asked for. Up to `ringRows`
  // consecutive rows fall in different slots: with 5 slots, rows 3 to 7 use slots 3, 4, 0, 1 and
  // 2. Neighbouring destination rows mostly need the same source rows, which are then found here
  // already made.
  const uint8_t* Row(int32_t y) {
    const size_t slot = static_cast<size_t>(y) % held_.size();
    uint8_t* out = &rows_[pitch_ * slot];
    if (held_[slot] != y) {
      Make(y, out);
      held_[slot] = y;
    }
    return out;
  }

 private:
  void Make(int32_t y, uint8_t* out) {
    const uint8_t* in = src_.Row(y);
#if defined(__SSE2__)
    // Blue, green and red side by side in one register: every channel sees
    // the same float operations in the same order as one at a time.
    const __m128 half = _mm_set1_ps(0.5f), low = _mm_setzero_ps(), high = _mm_set1_ps(255.0f);
    for (int32_t x = sx0_; x < sx1_; ++x)
      _mm_storeu_ps(&pixels_[x * 4], _mm_setr_ps(float(in[x * 3]), float(in[x * 3 + 1]), float(in[x * 3 + 2]), 0.0f));
    for (int32_t x = x0_; x < x1_; ++x) {
      const float* w = &across_.weights[static_cast<size_t>(x) * across_.stride];
      const float* p = &pixels_[static_cast<size_t>(across_.first[x]) * 4];
      __m128 sum = _mm_setzero_ps();
      for (int32_t k = 0; k < across_.count[x]; ++k)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(p + k * 4)));
      // The same rounding and limits as Clamp; the conversion truncates, so the half must be added
      // first.
      const __m128i v = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(sum, half), low), high));
      alignas(16) int32_t c[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(c), v);
      out[x * 3] = static_cast<uint8_t>(c[0]);
      out[x * 3 + 1] = static_cast<uint8_t>(c[1]);
      out[x * 3 + 2] = static_cast<uint8_t>(c[2]);
    }
#else
    for (int32_t x = x0_; x < x1_; ++x) {
      const float* w = &across_.weights[static_cast<size_t>(x) * across_.stride];
      const uint8_t* p = in + static_cast<size_t>(across_.first[x]) * 3;
      float b = 0, g = 0, r = 0;
      for (int32_t k = 0; k < across_.count[x]; ++k, p += 3) {
        b += w[k] * p[0];
        g += w[k] * p[1];
        r += w[k] * p[2];
      }
      out[x * 3] = Clamp(b);
      out[x * 3 + 1] = Clamp(g);
      out[x * 3 + 2] = Clamp(r);
    }
#endif
  }

  // Both are held by reference, so the image and the weights must outlive this object.
  const BgrPixels& src_;
  const Taps& across_;
  int32_t x0_, x1_;
  int32_t sx0_ = INT32_MAX, sx1_ = 0;  // the source columns they read
  size_t pitch_;
  std::vector<uint8_t> rows_;
  std::vector<int32_t> held_;  // the source row each slot holds, -1 for none
#if defined(__SSE2__)
  std::vector<float> pixels_;  // the source row being resampled, four floats a pixel
#endif
};

// Destination rows [y0, y1), columns [x0, x1): across, then down.
void ResampleRows(const BgrPixels& src, const BgrPixels& dst, const Taps& across, const Taps& down, int32_t x0,
                  int32_t x1, int32_t y0, int32_t y1) {
  // The ring has `down.stride` slots, so the rows gathered for one destination row can't overwrite
  // each other. Being local to the call, it needs no locking between bands.
  AcrossRows mid(src, dst.width, across, down.stride, x0, x1);
  const size_t begin = static_cast<size_t>(x0) * 3, end = static_cast<size_t>(x1) * 3;
  // Indexed by the byte offset in the row, like the output, so the places before `begin` go
  // unused.
  std::vector<float> acc(end);
  std::vector<const uint8_t*> rows(down.stride);
  for (int32_t y = y0; y < y1; ++y) {
    const float* w = &down.weights[static_cast<size_t>(y) * down.stride];
    const int32_t taps = down.count[y];
    for (int32_t k = 0; k < taps; ++k) rows[k] = mid.Row(down.first[y] + k);
    uint8_t* out = dst.Row(y);
    size_t i = begin;
#if defined(__SSE2__)
    // Four bytes at a time, each summed over the rows in the same order as
    // below.
    const __m128i zero = _mm_setzero_si128();
    const __m128 half = _mm_set1_ps(0.5f), low = _mm_setzero_ps(), high = _mm_set1_ps(255.0f);
    // Stops before a group would cross `end`, leaving the bytes right of the part untouched. Three
    // pixels are 9 bytes: two groups here and one byte for the plain loop below.
    for (; i + 4 <= end; i += 4) {
      __m128 sum = _mm_setzero_ps();
      for (int32_t k = 0; k < taps; ++k) {
        int32_t four;
        std::memcpy(&four, rows[k] + i, 4);
        // Widens four bytes to four 32-bit integers, ready for conversion to float.
        const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_cvtepi32_ps(wide)));
      }
      const __m128i v = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(sum, half), low), high));
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, zero), zero);
      const int32_t packed = _mm_cvtsi128_si32(bytes);
      std::memcpy(out + i, &packed, 4);
    }
#endif
    // `i` now stands at the first byte not yet written; the sums from there on are cleared for
    // each row.
    std::fill(acc.begin() + i, acc.end(), 0.0f);
    for (int32_t k = 0; k < taps; ++k)
      for (size_t j = i; j < end; ++j) acc[j] += w[k] * rows[k][j];
    for (; i < end; ++i) out[i] = Clamp(acc[i]);
  }
}

// The destination indices [lo, hi) whose taps reach into source [from, to).
void Reaching(const Taps& taps, int32_t from, int32_t to, int32_t* lo, int32_t* hi) {
  // With no match the result is `lo` = n and `hi` = 0, an inverted range. Taps count as reaching
  // even when their weight is zero, which can make the range slightly too wide but not too narrow.
  const int32_t n = static_cast<int32_t>(taps.first.size());
  *lo = n;
  *hi = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (taps.first[i] < to && taps.first[i] + taps.count[i] > from) {
      *lo = std::min(*lo, i);
      *hi = i + 1;
    }
  }
}

}  // namespace

ResampleFilter ResampleFilterForQuality(int quality) {
  switch (quality) {
    case 0: return ResampleFilter::kBicubic;
    case 2: return ResampleFilter::kNearest;
    // Quality 1 and any unknown value, negative ones included.
    default: return ResampleFilter::kBilinear;
  }
}

bool ResamplePixels(const BgrPixels& src, const BgrPixels& dst, ResampleFilter filter) {
  return ResamplePixelsPart(src, dst, filter, PixelRect{0, 0, dst.width, dst.height}, 1);
}

// `part` is in destination pixels and is clipped to the destination; an empty part succeeds
// without writing. Source rows are still being read while destination rows are written, so the two
// images must not share pixels. When memory runs out the result is false, and some rows may
// already have been written.
bool ResamplePixelsPart(const BgrPixels& src, const BgrPixels& dst, ResampleFilter filter, PixelRect part,
                        int32_t bands) {
  if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0 || !src.row0 || !dst.row0) return false;
  part = {std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, dst.width),
          std::min(part.bottom, dst.height)};
  if (part.Empty()) return true;
  try {
    // Made for the full sizes even when the part is small, so that its pixels line up with those
    // of a whole-image run.
    const Taps across = MakeTaps(src.width, dst.width, filter);
    const Taps down = MakeTaps(src.height, dst.height, filter);
    const int32_t rows = part.bottom - part.top;
    bands = std::clamp(bands, 1, rows);
    std::atomic<bool> ok{true};
    const std::function<void(int32_t)> band = [&](int32_t b) {
      // Neighbouring bands share their boundary, so no row is left out or done twice: 10 rows in 3
      // bands split at 0, 3, 6 and 10. The 64-bit product can't overflow.
      const int32_t y0 = part.top + static_cast<int32_t>(int64_t(rows) * b / bands);
      const int32_t y1 = part.top + static_cast<int32_t>(int64_t(rows) * (b + 1) / bands);
      // The exception is caught inside the band, since one escaping on another thread would not
      // reach the outer handler. The flag is atomic because several bands may clear it.
      try {
        ResampleRows(src, dst, across, down, part.left, part.right, y0, y1);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    };
    // `band` refers to locals of this call, so every band must have finished before `ok` is read
    // and returned.
    RunBands(bands, band);
    return ok;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int32_t ResampleBands(int64_t dstPixels) {
  // Below some 64 thousand pixels a band costs more to hand over than it saves.
  const int64_t worth = dstPixels / 65536;
  // An image of 1920 by 1080 pixels gives 31, then limited by the thread count; a small one gives
  // 1.
  return static_cast<int32_t>(std::clamp<int64_t>(worth, 1, BandThreads()));
}

PixelRect ResampledPart(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                        ResampleFilter filter, PixelRect changed) {
  changed = {std::max(changed.left, 0), std::max(changed.top, 0), std::min(changed.right, srcWidth),
             std::min(changed.bottom, srcHeight)};
  if (changed.Empty() || dstWidth <= 0 || dstHeight <= 0) return {};
  try {
    PixelRect part;
    // Uses the tables the resampling itself uses, so both agree on which pixels are read. With the
    // nearest filter a change may reach nothing: from 4 columns to 2, column 0 isn't read, and the
    // result is empty.
    Reaching(MakeTaps(srcWidth, dstWidth, filter), changed.left, changed.right, &part.left, &part.right);
    Reaching(MakeTaps(srcHeight, dstHeight, filter), changed.top, changed.bottom, &part.top, &part.bottom);
    return part.Empty() ? PixelRect{} : part;
  } catch (const std::bad_alloc&) {
    return {0, 0, dstWidth, dstHeight};  // all of it, to be sure
  }
}

PixelRect ChangedPixels(const BgrPixels& a, const BgrPixels& b) {
  // Starts inverted, so the first differing row sets every edge and identical images end up empty.
  PixelRect changed{a.width, a.height, 0, 0};
  if (a.width != b.width || a.height != b.height) return {0, 0, std::max(a.width, b.width), std::max(a.height, b.height)};
  const size_t bytes = static_cast<size_t>(a.width) * 3;
  for (int32_t y = 0; y < a.height; ++y) {
    const uint8_t* p = a.Row(y);
    const uint8_t* q = b.Row(y);
    // Past this check the row has a differing byte, which is what stops the two unbounded scans
    // below.
    if (std::memcmp(p, q, bytes) == 0) continue;
    size_t first = 0, last = bytes - 1;
    while (p[first] == q[first]) ++first;
    while (p[last] == q[last]) --last;
    // Byte offsets become pixel columns: a first difference at byte 7 lies in pixel 2. The right
    // edge is exclusive, hence the added 1.
    changed.left = std::min(changed.left, static_cast<int32_t>(first / 3));
    changed.right = std::max(changed.right, static_cast<int32_t>(last / 3) + 1);
    changed.top = std::min(changed.top, y);
    changed.bottom = y + 1;
  }
  return changed.Empty() ? PixelRect{} : changed;
}
