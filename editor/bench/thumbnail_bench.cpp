// Not a test: how fast the background workers fill a cold thumbnail cache.
// A folder of 32 photos of 3000 x 2000 (12 MP) is cached from scratch by 1, 2
// and 4 workers in turn, a few rounds each; prints the median thumbnails per
// second, the photos decoded (each photo should be decoded once) and the
// speed-up against one worker measured in the same run.
//
//   tools/wine-run.sh build/win64/bin/editor_thumbnail_bench.exe [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/shell/tn_creator.h"
#include "foundation/bench/bench_common.h"
#include "foundation/img.h"
#include "foundation/paths.h"

namespace {

constexpr int kPhotos = 32;

bool WritePhotos(const std::wstring& folder) {
  CImg photo;
  if (!photo.Create(3000, 2000, 24)) return false;
  for (int y = 0; y < 2000; ++y) {
    auto* row = static_cast<uint8_t*>(photo.GetPixelAddress(0, y));
    for (int x = 0; x < 3000; ++x) {
      row[3 * x] = uint8_t(x / 12);
      row[3 * x + 1] = uint8_t(y / 8);
      row[3 * x + 2] = uint8_t((x ^ y) & 0xFF);
    }
  }
  const std::wstring first = JoinPath(folder, L"photo0.jpg");
  if (!photo.SaveAsJpeg(first)) return false;
  for (int i = 1; i < kPhotos; ++i) {
    const std::wstring copy = JoinPath(folder, L"photo" + std::to_wstring(i) + L".jpg");
    if (!CopyFileW(first.c_str(), copy.c_str(), FALSE)) return false;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 3;
  PrimeImageCodecs();
  std::wstring folder;
  MakeTempFileName(folder, L".bench");
  if (!CreateFolderPath(folder) || !WritePhotos(folder)) {
    fprintf(stderr, "cannot write the photos\n");
    return 1;
  }
  double reference = 0;
  for (int workers : {1, 2, 4}) {
    std::vector<double> rates;
    long decoded = 0;
    for (int round = 0; round < rounds; ++round) {
      DeleteFolder(JoinPath(folder, L"cache"));
      CTnCreator creator(folder, workers);
      LARGE_INTEGER start, end;
      QueryPerformanceCounter(&start);
      creator.Resume();
      while (!creator.IsFinished()) Sleep(2);
      QueryPerformanceCounter(&end);
      creator.Stop();
      rates.push_back(kPhotos * 1000.0 / bench::Millis(start, end));
      decoded = creator.PhotosDecoded();
    }
    const double median = bench::Median(rates);
    if (workers == 1) reference = median;
    printf("%d worker%s: %.1f thumbnails/s (median of %d), %ld photos decoded of %d, %.2fx one worker\n", workers,
           workers == 1 ? "" : "s", median, rounds, decoded, kPhotos, reference > 0 ? median / reference : 0.0);
  }
  DeleteFolder(folder);
  return 0;
}
