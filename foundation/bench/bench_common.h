// What every benchmark shares: camera-like photos (noise grain, never flat
// bands, which decode unusually fast), the machine's load as the host reports
// it, the clocks, the peak memory, and median / p95 / maximum of a series.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/paths.h"
#include "foundation/portable/jpeg_codec.h"

namespace bench {

// A 24-megapixel camera-like JPEG: smooth colour gradients under per-pixel
// grain, quality 92 (about 10 MB, as a camera writes). `seed` varies the
// grain and the gradients so that photos differ. Empty when encoding fails.
inline std::vector<uint8_t> CameraPhotoJpeg(uint32_t seed = 0, int width = 6000, int height = 4000) {
  std::vector<uint8_t> pixels(size_t(width) * 3 * size_t(height));
  uint32_t noise = 12345u + seed * 7919u;
  const int shift = int(seed % 97);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &pixels[size_t(width) * 3 * size_t(y)];
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = int(noise >> 27);  // 0..31 of grain
      row[x * 3] = uint8_t(((x + shift) / 24 + n) & 0xFF);
      row[x * 3 + 1] = uint8_t((y / 16 + n + shift) & 0xFF);
      row[x * 3 + 2] = uint8_t(((x + y) / 40 + n) & 0xFF);
    }
  }
  std::vector<uint8_t> jpeg;
  if (!EncodeJpeg(BgrPixels{pixels.data(), width * 3, width, height}, 92, jpeg)) jpeg.clear();
  return jpeg;
}

inline bool WriteCameraPhoto(const std::wstring& path, uint32_t seed = 0, int width = 6000, int height = 4000) {
  const std::vector<uint8_t> jpeg = CameraPhotoJpeg(seed, width, height);
  return !jpeg.empty() && WriteFileData(path, jpeg.data(), jpeg.size());
}

// Writes the first photo and copies it for the others (the decoder's work is
// the same); `paths` gets them all.
inline bool WriteCameraPhotos(const std::wstring& folder, const wchar_t* stem, int count,
                              std::vector<std::wstring>& paths, int width = 6000, int height = 4000) {
  for (int i = 0; i < count; ++i) {
    paths.push_back(JoinPath(folder, stem + std::to_wstring(i) + L".jpg"));
    if (i == 0 ? !WriteCameraPhoto(paths[0], 0, width, height)
               : !CopyFileW(paths[0].c_str(), paths.back().c_str(), FALSE))
      return false;
  }
  return true;
}

// The folder `name` in the system's temporary folder with `count` camera
// photos `stem`0.jpg, `stem`1.jpg... in it (`paths` gets them); the
// benchmark deletes it at its end. Empty, said on the output, when the
// photos cannot be written.
inline std::wstring TempPhotoFolder(const wchar_t* name, const wchar_t* stem, int count,
                                    std::vector<std::wstring>& paths) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = JoinPath(temp, name);
  CreateFolderPath(folder);
  if (!WriteCameraPhotos(folder, stem, count, paths)) {
    std::printf("cannot write the photos\n");
    return {};
  }
  return folder;
}

// "6000 x 4000 px, 10.3 MB" of a photo file.
inline std::string DescribePhoto(const std::wstring& path, int width = 6000, int height = 4000) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  double mb = 0;
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    mb = double((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow) / 1e6;
  char text[96];
  std::snprintf(text, sizeof(text), "%d x %d px, %.2f MB (camera-like grain, quality 92)", width, height, mb);
  return text;
}

// The host's /proc/loadavg (Wine maps the root to drive Z:), its first three
// fields; "unknown" elsewhere.
inline std::string Load() {
  FILE* f = _wfopen(L"Z:\\proc\\loadavg", L"r");
  if (!f) return "unknown";
  char a[32] = {}, b[32] = {}, c[32] = {};
  const int n = fscanf(f, "%31s %31s %31s", a, b, c);
  fclose(f);
  return n == 3 ? std::string(a) + " " + b + " " + c : "unknown";
}

inline void PrintLoad(const char* when) {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  std::printf("load (1/5/15 min, %lu processors) %s: %s\n", info.dwNumberOfProcessors, when, Load().c_str());
}

// Milliseconds between two readings of the performance counter (the clock
// the programs' step times use), and the counter now in milliseconds.
inline double Millis(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}
inline double NowMs() {
  LARGE_INTEGER zero = {}, now;
  QueryPerformanceCounter(&now);
  return Millis(zero, now);
}

inline double SecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// This process's peak committed memory.
inline double PeakMegabytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return double(counters.PeakPagefileUsage) / 1048576.0;
}

// The middle value (of an even count, the upper of the two); 0 when empty.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The p-th fraction of the sorted values by nearest rank (1.0: the maximum);
// 0 when empty.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = size_t(double(v.size()) * p + 0.999);
  return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}

struct Stats {
  double median = 0, p95 = 0, max = 0;
  size_t count = 0;
};

inline Stats Summarise(const std::vector<double>& v) {
  return {Median(v), Percentile(v, 0.95), Percentile(v, 1.0), v.size()};
}

// "median 9.7 ms, p95 11.0 ms, max 14.2 ms (30)"
inline std::string Format(const Stats& s) {
  char text[128];
  std::snprintf(text, sizeof(text), "median %.1f ms, p95 %.1f ms, max %.1f ms (%zu)", s.median, s.p95, s.max, s.count);
  return text;
}
inline std::string Format(const std::vector<double>& v) { return Format(Summarise(v)); }

}  // namespace bench
