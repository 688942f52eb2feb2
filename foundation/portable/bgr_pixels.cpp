#include "foundation/portable/bgr_pixels.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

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
    // Horizontal pass into rows of the destination's width, then vertical.
    const size_t midPitch = static_cast<size_t>(dst.width) * 3;
    std::vector<uint8_t> mid(midPitch * src.height);
    for (int32_t y = 0; y < src.height; ++y) {
      const uint8_t* in = src.Row(y);
      uint8_t* out = &mid[midPitch * y];
      for (int32_t x = 0; x < dst.width; ++x) {
        const float* w = &across.weights[static_cast<size_t>(x) * across.stride];
        const uint8_t* p = in + static_cast<size_t>(across.first[x]) * 3;
        float b = 0, g = 0, r = 0;
        for (int32_t k = 0; k < across.count[x]; ++k, p += 3) {
          b += w[k] * p[0];
          g += w[k] * p[1];
          r += w[k] * p[2];
        }
        out[x * 3] = Clamp(b);
        out[x * 3 + 1] = Clamp(g);
        out[x * 3 + 2] = Clamp(r);
      }
    }
    std::vector<float> acc(midPitch);
    for (int32_t y = 0; y < dst.height; ++y) {
      std::fill(acc.begin(), acc.end(), 0.0f);
      const float* w = &down.weights[static_cast<size_t>(y) * down.stride];
      for (int32_t k = 0; k < down.count[y]; ++k) {
        const uint8_t* in = &mid[midPitch * (down.first[y] + k)];
        for (size_t i = 0; i < midPitch; ++i) acc[i] += w[k] * in[i];
      }
      uint8_t* out = dst.Row(y);
      for (size_t i = 0; i < midPitch; ++i) out[i] = Clamp(acc[i]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
