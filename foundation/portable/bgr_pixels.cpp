#include "foundation/portable/bgr_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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
  if (x < 1) return ((a + 2) * x - (a + 3)) * x * x + 1;
  if (x < 2) return (((x - 5) * x + 8) * x - 4) * a;
  return 0;
}

// The source pixels that make one destination pixel, with their weights.
struct Taps {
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
      taps.first[i] = std::min<int32_t>(inSize - 1, static_cast<int32_t>((i + 0.5) * scale));
      taps.count[i] = 1;
    }
    return taps;
  }
  const double radius = filter == ResampleFilter::kBicubic ? 2.0 : 1.0;
  const double stretch = std::max(scale, 1.0);  // widen the kernel when reducing
  const double support = radius * stretch;
  taps.stride = static_cast<int32_t>(std::ceil(support)) * 2 + 1;
  taps.weights.assign(static_cast<size_t>(outSize) * taps.stride, 0.0f);
  for (int32_t i = 0; i < outSize; ++i) {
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
      for (int32_t k = 0; k < n; ++k) w[k] = static_cast<float>(w[k] / sum);
      taps.first[i] = lo;
    }
    taps.count[i] = n;
  }
  return taps;
}

uint8_t Clamp(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Rows of the source resampled across to the destination's width, made when
// first asked for and kept in a ring of as many rows as one destination row
// takes: a few rows of memory however tall the image.
class AcrossRows {
 public:
  AcrossRows(const BgrPixels& src, int32_t width, const Taps& across, int32_t ringRows)
      : src_(src), width_(width), across_(across), pitch_(static_cast<size_t>(width) * 3),
        rows_(pitch_ * ringRows), held_(ringRows, -1) {
#if defined(__SSE2__)
    pixels_.resize(static_cast<size_t>(src.width) * 4);
#endif
  }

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
    for (int32_t x = 0; x < src_.width; ++x)
      _mm_storeu_ps(&pixels_[x * 4], _mm_setr_ps(float(in[x * 3]), float(in[x * 3 + 1]), float(in[x * 3 + 2]), 0.0f));
    for (int32_t x = 0; x < width_; ++x) {
      const float* w = &across_.weights[static_cast<size_t>(x) * across_.stride];
      const float* p = &pixels_[static_cast<size_t>(across_.first[x]) * 4];
      __m128 sum = _mm_setzero_ps();
      for (int32_t k = 0; k < across_.count[x]; ++k)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(p + k * 4)));
      const __m128i v = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(sum, half), low), high));
      alignas(16) int32_t c[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(c), v);
      out[x * 3] = static_cast<uint8_t>(c[0]);
      out[x * 3 + 1] = static_cast<uint8_t>(c[1]);
      out[x * 3 + 2] = static_cast<uint8_t>(c[2]);
    }
#else
    for (int32_t x = 0; x < width_; ++x) {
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

  const BgrPixels& src_;
  int32_t width_;
  const Taps& across_;
  size_t pitch_;
  std::vector<uint8_t> rows_;
  std::vector<int32_t> held_;  // the source row each slot holds, -1 for none
#if defined(__SSE2__)
  std::vector<float> pixels_;  // the source row being resampled, four floats a pixel
#endif
};

}  // namespace

ResampleFilter ResampleFilterForQuality(int quality) {
  switch (quality) {
    case 0: return ResampleFilter::kBicubic;
    case 2: return ResampleFilter::kNearest;
    default: return ResampleFilter::kBilinear;
  }
}

bool ResamplePixels(const BgrPixels& src, const BgrPixels& dst, ResampleFilter filter) {
  if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0 || !src.row0 || !dst.row0) return false;
  try {
    const Taps across = MakeTaps(src.width, dst.width, filter);
    const Taps down = MakeTaps(src.height, dst.height, filter);
    // Across into rows of the destination's width, then down.
    AcrossRows mid(src, dst.width, across, down.stride);
    const size_t midPitch = static_cast<size_t>(dst.width) * 3;
    std::vector<float> acc(midPitch);
    std::vector<const uint8_t*> rows(down.stride);
    for (int32_t y = 0; y < dst.height; ++y) {
      const float* w = &down.weights[static_cast<size_t>(y) * down.stride];
      const int32_t taps = down.count[y];
      for (int32_t k = 0; k < taps; ++k) rows[k] = mid.Row(down.first[y] + k);
      uint8_t* out = dst.Row(y);
      size_t i = 0;
#if defined(__SSE2__)
      // Four bytes at a time, each summed over the rows in the same order
      // as below.
      const __m128i zero = _mm_setzero_si128();
      const __m128 half = _mm_set1_ps(0.5f), low = _mm_setzero_ps(), high = _mm_set1_ps(255.0f);
      for (; i + 4 <= midPitch; i += 4) {
        __m128 sum = _mm_setzero_ps();
        for (int32_t k = 0; k < taps; ++k) {
          int32_t four;
          std::memcpy(&four, rows[k] + i, 4);
          const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
          sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_cvtepi32_ps(wide)));
        }
        const __m128i v = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(sum, half), low), high));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, zero), zero);
        const int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + i, &packed, 4);
      }
#endif
      std::fill(acc.begin() + i, acc.end(), 0.0f);
      for (int32_t k = 0; k < taps; ++k)
        for (size_t j = i; j < midPitch; ++j) acc[j] += w[k] * rows[k][j];
      for (; i < midPitch; ++i) out[i] = Clamp(acc[i]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
