// Not a test: a cold thumbnail cache filled by the editor's workers, for
// tools/bench-cache-fill.sh, which runs it in turn with vipsthumbnail.
//
//   editor_cache_fill_bench.exe make FOLDER COUNT   writes COUNT photos of 6000 x 4000 (24 MP)
//   editor_cache_fill_bench.exe fill FOLDER         empties FOLDER\cache, fills it with one
//                                                   worker per processor and prints
//                                                   "fill <ms> ms <photos> photos <decoded> decoded <workers> workers"
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "editor/shell/tn_creator.h"
#include "foundation/img.h"
#include "foundation/paths.h"

namespace {

bool MakePhotos(const std::wstring& folder, int count) {
  if (!CreateFolderPath(folder)) return false;
  CImg photo;
  constexpr int kWidth = 6000, kHeight = 4000;
  if (!photo.Create(kWidth, kHeight, 24)) return false;
  // Smooth areas with detail, as a camera's picture has: not a flat colour
  // (which decodes unrealistically fast), not noise (unrealistically slow).
  for (int y = 0; y < kHeight; ++y) {
    auto* row = static_cast<uint8_t*>(photo.GetPixelAddress(0, y));
    for (int x = 0; x < kWidth; ++x) {
      row[3 * x] = uint8_t(x / 24 + ((x * y) >> 12 & 15));
      row[3 * x + 1] = uint8_t(y / 16);
      row[3 * x + 2] = uint8_t((x ^ y) >> 3);
    }
  }
  const std::wstring first = JoinPath(folder, L"photo0000.jpg");
  if (!photo.SaveAsJpeg(first)) return false;
  for (int i = 1; i < count; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"photo%04d.jpg", i);
    if (!CopyFileW(first.c_str(), JoinPath(folder, name).c_str(), FALSE)) return false;
  }
  return true;
}

int Fill(const std::wstring& folder) {
  DeleteFolder(JoinPath(folder, L"cache"));
  std::vector<std::wstring> photos;
  ListFolder(folder, photos, false, false);
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  CTnCreator creator(folder, int(system.dwNumberOfProcessors));
  LARGE_INTEGER f, start, end;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&start);
  creator.Resume();
  while (!creator.IsFinished()) Sleep(1);
  QueryPerformanceCounter(&end);
  creator.Stop();
  printf("fill %.0f ms %zu photos %ld decoded %d workers\n", 1000.0 * double(end.QuadPart - start.QuadPart) / double(f.QuadPart),
         photos.size(), creator.PhotosDecoded(), creator.WorkerCount());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && wcscmp(argv[1], L"make") == 0) return MakePhotos(argv[2], _wtoi(argv[3])) ? 0 : 1;
  if (argc >= 3 && wcscmp(argv[1], L"fill") == 0) {
    PrimeImageCodecs();
    return Fill(argv[2]);
  }
  fprintf(stderr, "usage: make FOLDER COUNT | fill FOLDER\n");
  return 2;
}
