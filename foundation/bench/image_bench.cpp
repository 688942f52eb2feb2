// Times a 512-pixel thumbnail of one large JPEG two ways: the scaled libjpeg
// decode (CImg::LoadScaled of a ".jpg") and the GDI+ path (the same bytes as
// ".jpeg": full GDI+ decode, then resampling). Prints the median of several
// runs of each and their ratio, plus "key=value" lines for tools/bench-image.sh.
//   foundation_image_bench.exe <photo.jpg> [runs]
// A missing photo is first written as a 6000 x 4000 (24-megapixel) JPEG.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/portable/jpeg_codec.h"

namespace {

double NowMs() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool WritePhoto(const std::wstring& path) {
  const int width = 6000, height = 4000;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * 3 * height);
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &pixels[static_cast<size_t>(width) * 3 * y];
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>(noise >> 27);  // 0..31 of grain
      row[x * 3] = static_cast<uint8_t>((x / 24 + n) & 0xFF);
      row[x * 3 + 1] = static_cast<uint8_t>((y / 16 + n) & 0xFF);
      row[x * 3 + 2] = static_cast<uint8_t>(((x + y) / 40 + n) & 0xFF);
    }
  }
  std::vector<uint8_t> jpeg;
  return EncodeJpeg(BgrPixels{pixels.data(), width * 3, width, height}, 90, jpeg) &&
         WriteFileData(path, jpeg.data(), jpeg.size());
}

template <typename Fn>
double MedianMs(int runs, Fn fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = NowMs();
    if (!fn()) return -1;
    times.push_back(NowMs() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: foundation_image_bench.exe <photo.jpg> [runs]\n");
    return 2;
  }
  const std::wstring photo = argv[1];
  const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 7;
  if (PathExists(photo) != kPathFile && !WritePhoto(photo)) {
    std::fprintf(stderr, "cannot write %ls\n", photo.c_str());
    return 1;
  }
  std::wstring viaGdiplus = photo;
  ReplacePathExt(L".jpeg", viaGdiplus);
  CopyFileW(photo.c_str(), viaGdiplus.c_str(), FALSE);
  InitGDIPlus::Start();

  SIZE full{}, scaledSize{}, gdiplusSize{};
  auto load = [&](const std::wstring& path, SIZE& result) {
    CImg img;
    SIZE want{512, 512};
    if (!img.LoadScaled(path, &want, true, 0, &full)) return false;
    result = {img.GetWidth(), img.GetHeight()};
    return true;
  };
  const double scaled = MedianMs(runs, [&] { return load(photo, scaledSize); });
  unsigned char* bytes = nullptr;
  size_t length = 0;
  double readMs = MedianMs(runs, [&] {
    free(bytes);
    return LoadFileData(photo, bytes, length);
  });
  struct Discard : BgrPixelsAllocator {
    std::vector<uint8_t> pixels;
    BgrPixels Allocate(int32_t w, int32_t h) override {
      pixels.resize(static_cast<size_t>(w) * 3 * h);
      return {pixels.data(), w * 3, w, h};
    }
  } discard;
  const double decodeMs = MedianMs(runs, [&] {
    JpegDecodeResult result;
    return DecodeJpegScaled(bytes, length, {512, 512}, discard, result);
  });
  free(bytes);
  const double gdiplus = MedianMs(std::max(1, runs / 2), [&] { return load(viaGdiplus, gdiplusSize); });
  DeleteFileW(viaGdiplus.c_str());
  if (scaled < 0 || gdiplus < 0) {
    std::fprintf(stderr, "loading failed\n");
    return 1;
  }
  std::printf("photo %ldx%ld, thumbnail %ldx%ld\n", full.cx, full.cy, scaledSize.cx, scaledSize.cy);
  std::printf("scaled libjpeg load: %8.1f ms (median of %d)\n", scaled, runs);
  std::printf("  of which file read: %8.1f ms, 1/8 decode from memory: %.1f ms\n", readMs, decodeMs);
  std::printf("GDI+ load and scale: %8.1f ms (median of %d)\n", gdiplus, std::max(1, runs / 2));
  std::printf("GDI+ / scaled:       %8.1fx\n", gdiplus / scaled);
  std::printf("scaled_ms=%.2f\ngdiplus_ms=%.2f\n", scaled, gdiplus);
  return 0;
}
