// Times a 512-pixel thumbnail of one large JPEG two ways: the scaled libjpeg
// decode (CImg::LoadScaled of a ".jpg", read from the file a piece at a time)
// and the GDI+ path (the same bytes as ".jpeg": full GDI+ decode, then
// resampling), and the lossless turn of the photo by 90 degrees (written
// beside it as ".rotated.jpg"), in rounds after one round of warming up.
// Prints the median of each, the scaled load's two stages, their ratio, and
// "key=value" lines for tools/bench-image.sh.
//   foundation_image_bench.exe <photo.jpg> [rounds] [turn folder]
// With a turn folder, every round hands the machine to the host before the
// thumbnail and before the turns: it writes "turn" there holding "djpeg",
// "jpegtran" or "jpegtran-sync" (jpegtran, then its file forced to the disk
// as ours is) and waits until the host has run that reference and deleted
// the file, so that the references are measured between our rounds.
// A missing photo is first written as a 6000 x 4000 (24-megapixel) JPEG.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/bench/bench_common.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/portable/jpeg_codec.h"
#include "foundation/portable/jpeg_memory.h"

namespace {

// Milliseconds of one call, or -1 when it failed.
template <typename Fn>
double Time(Fn fn) {
  const double start = bench::NowMs();
  return fn() ? bench::NowMs() - start : -1;
}

class FileReader : public JpegByteReader {
 public:
  explicit FileReader(const std::wstring& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~FileReader() override { CloseHandle(file_); }
  size_t Read(uint8_t* into, size_t size) override {
    DWORD read = 0;
    return ReadFile(file_, into, DWORD(size), &read, nullptr) ? read : 0;
  }

 private:
  HANDLE file_;
};

class ImageAllocator : public BgrPixelsAllocator {
 public:
  explicit ImageAllocator(CImage& image) : image_(image) {}
  BgrPixels Allocate(int32_t width, int32_t height) override {
    return image_.Create(width, height, 24) ? image_.Pixels() : BgrPixels{};
  }

 private:
  CImage& image_;
};

// Gives the machine to the host for its reference run of `what`.
void HostTurn(const std::wstring& folder, const char* what) {
  if (folder.empty()) return;
  const std::wstring turn = JoinPath(folder, L"turn");
  std::wstring writing = turn + L".new";
  if (!WriteFileData(writing, what, std::strlen(what)) || !MoveFileExW(writing.c_str(), turn.c_str(), MOVEFILE_REPLACE_EXISTING))
    return;
  for (int waited = 0; GetFileAttributesW(turn.c_str()) != INVALID_FILE_ATTRIBUTES && waited < 120000; ++waited)
    Sleep(1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: foundation_image_bench.exe <photo.jpg> [rounds] [turn folder]\n");
    return 2;
  }
  const std::wstring photo = argv[1];
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 7;
  const std::wstring turnFolder = argc > 3 ? argv[3] : L"";
  if (PathExists(photo) != kPathFile && !bench::WriteCameraPhoto(photo)) {
    std::fprintf(stderr, "cannot write %ls\n", photo.c_str());
    return 1;
  }
  std::wstring viaGdiplus = photo;
  ReplacePathExt(L".jpeg", viaGdiplus);
  CopyFileW(photo.c_str(), viaGdiplus.c_str(), FALSE);
  InitGDIPlus::Start();

  SIZE full{}, scaledSize{}, decodedSize{};
  // `decoded` returns the size before resampling.
  auto load = [&](const std::wstring& path, SIZE& result, SIZE& decoded) {
    CImg img;
    SIZE want{512, 512};
    if (!img.LoadScaled(path, &want, true, 0, &full)) return false;
    result = {img.GetWidth(), img.GetHeight()};
    decoded = want;
    return true;
  };
  std::vector<double> scaled, gdiplus, decode, resample, rotate, rotateInMemory, rotateFresh, rotateFreshWritten;
  std::wstring rotated = photo;
  ReplacePathExt(L".rotated.jpg", rotated);
  bool failed = false;
  for (int round = 0; round <= rounds && !failed; ++round) {
    HostTurn(round > 0 ? turnFolder : L"", "djpeg");
    const double s = Time([&] { return load(photo, scaledSize, decodedSize); });
    // The two stages of the same load: the scaled decode alone, then the
    // resampling of what it gave to the thumbnail's size.
    CImg decoded;
    const double d8 = Time([&] {
      FileReader reader(photo);
      ImageAllocator allocator(decoded);
      JpegDecodeResult result;
      return DecodeJpegScaled(reader, {512, 512}, allocator, result, true);
    });
    const double r = Time([&] { return decoded.Resample(scaledSize, 0); });
    const double g = Time([&] {
      SIZE size{}, decoded{};
      return load(viaGdiplus, size, decoded);
    });
    HostTurn(round > 0 ? turnFolder : L"", "jpegtran");
    const double t = Time([&] { return RotateJpegLossless(photo, rotated, kJpegRotateRight); });
    // Its first stage alone: read and turned in memory, not written.
    auto turnInMemory = [&] {
      FileReader reader(photo);
      std::vector<uint8_t> turned;
      turned.reserve(16u << 20);
      return TransformJpegLossless(reader, JpegTransform::kRotate90, turned);
    };
    const double tm = Time(turnInMemory);
    // The same with nothing kept from an earlier turn, as the first turn of
    // a process runs: every page of its arrays is touched fresh.
    jpeg_memory::ReleaseKept();
    const double tc = Time(turnInMemory);
    // The headline: a whole turn as the user's command makes it, nothing kept
    // from an earlier one, written beside the photo, flushed and replacing.
    HostTurn(round > 0 ? turnFolder : L"", "jpegtran-sync");
    jpeg_memory::ReleaseKept();
    const double tw = Time([&] { return RotateJpegLossless(photo, rotated, kJpegRotateRight); });
    failed = s < 0 || g < 0 || d8 < 0 || r < 0 || t < 0 || tm < 0 || tc < 0 || tw < 0;
    if (round == 0) continue;  // warming up: code, caches and the heap
    rotate.push_back(t);
    rotateInMemory.push_back(tm);
    rotateFresh.push_back(tc);
    rotateFreshWritten.push_back(tw);
    scaled.push_back(s);
    decode.push_back(d8);
    resample.push_back(r);
    gdiplus.push_back(g);
  }
  DeleteFileW(viaGdiplus.c_str());
  if (failed) {
    std::fprintf(stderr, "loading failed\n");
    return 1;
  }
  const double scaledMs = bench::Median(scaled), gdiplusMs = bench::Median(gdiplus);
  std::printf("photo %ldx%ld, decoded %ldx%ld, thumbnail %ldx%ld\n", full.cx, full.cy, decodedSize.cx, decodedSize.cy,
              scaledSize.cx, scaledSize.cy);
  std::printf("photo: %s\n", bench::DescribePhoto(photo, int(full.cx), int(full.cy)).c_str());
  std::printf("scaled libjpeg load: %s\n", bench::Format(scaled).c_str());
  std::printf("  of which streamed scaled decode: %.1f ms, resampling to the thumbnail: %.1f ms\n", bench::Median(decode),
              bench::Median(resample));
  std::printf("GDI+ load and scale: %s\n", bench::Format(gdiplus).c_str());
  std::printf("GDI+ / scaled:       %8.1fx\n", gdiplusMs / scaledMs);
  std::printf("lossless turn by 90 degrees, nothing kept, written and flushed (headline): %s\n",
              bench::Format(rotateFreshWritten).c_str());
  std::printf("lossless turn by 90 degrees right after another (memory kept): %.1f ms (median of %d rounds)\n",
              bench::Median(rotate), rounds);
  std::printf("  of which read and turned in memory: %.1f ms (the rest: written beside, flushed to disk, replacing)\n",
              bench::Median(rotateInMemory));
  std::printf("  in memory with no memory kept from an earlier turn (a process's first): %.1f ms\n",
              bench::Median(rotateFresh));
  std::printf("scaled_ms=%.2f\ngdiplus_ms=%.2f\nrotate_ms=%.2f\nrotate_memory_ms=%.2f\nrotate_fresh_ms=%.2f\n"
              "rotate_headline_ms=%.2f\nrotate_headline_p95_ms=%.2f\nrotate_headline_max_ms=%.2f\n",
              scaledMs, gdiplusMs, bench::Median(rotate), bench::Median(rotateInMemory), bench::Median(rotateFresh),
              bench::Median(rotateFreshWritten), bench::Percentile(rotateFreshWritten, 0.95),
              bench::Percentile(rotateFreshWritten, 1.0));
  return 0;
}
