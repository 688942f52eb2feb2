// Imports a book file of many large photos and copies the same bytes plainly
// two ways (Wine's CopyFileW, and the plain read/write loop of the book-file
// benchmark: 1 MB pieces read and written, then flushed), in alternating
// order for several rounds, each after the disk has written back what ran
// before it, printing the median, p95 and maximum of each, the ratios and the
// peak memory. Run by hand:
//   tools/wine-run.sh build/win64/bin/manager_import_benchmark.exe [photos] [MB per photo] [rounds]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/bench/bench_common.h"
#include "foundation/paths.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/shelf_store.h"

namespace {

struct Random {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

bool Append(HANDLE file, const void* data, size_t size) {
  DWORD written = 0;
  return WriteFile(file, data, DWORD(size), &written, nullptr) && written == size;
}

bool AppendU32(HANDLE file, uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return Append(file, b, 4);
}

// Under Wine the host's memory counters are readable through drive Z:. Waits
// (at most 60 s) until the dirty and writeback pages have stayed few for a
// second, so that no run pays for the writing of the one before it (a plain
// copy under Wine starts writing its file to disk when it closes it); false
// when the host does not say.
bool WaitForQuietDisk() {
  int quiet = 0;
  for (int waited = 0; waited < 600 && quiet < 10; ++waited) {
    FILE* f = _wfopen(L"Z:\\proc\\meminfo", L"r");
    if (!f) return false;
    char line[256];
    unsigned long long pending = 0, kb = 0;
    while (fgets(line, sizeof(line), f))
      if (sscanf(line, "Dirty: %llu", &kb) == 1 || sscanf(line, "Writeback: %llu", &kb) == 1) pending += kb;
    fclose(f);
    quiet = pending < 64 * 1024 ? quiet + 1 : 0;
    Sleep(100);
  }
  return true;
}

// The plain read/write loop of the book-file benchmark, into `target`.
bool CopyByLoop(const std::wstring& source, const std::wstring& target) {
  HANDLE in = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  HANDLE out = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  bool ok = out != INVALID_HANDLE_VALUE;
  std::vector<char> buffer(1 << 20);
  DWORD got = 0, written = 0;
  while (ok && ReadFile(in, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got)
    ok = WriteFile(out, buffer.data(), got, &written, nullptr) && written == got;
  if (out != INVALID_HANDLE_VALUE) {
    ok = FlushFileBuffers(out) && ok;
    CloseHandle(out);
  }
  CloseHandle(in);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int photos = argc > 1 ? _wtoi(argv[1]) : 200;
  const size_t photoBytes = size_t(argc > 2 ? _wtoi(argv[2]) : 8) * 1048576;
  const int rounds = std::max(argc > 3 ? _wtoi(argv[3]) : 5, 1);
  std::wstring work;
  MakeTempFileName(work, L".bench");
  CreateFolderPath(work + L"\\photos");
  CreateFolderPath(work + L"\\root\\00000000");

  // Photos of JPEG-like random bytes, then the editable book file holding them.
  std::vector<uint8_t> buffer(photoBytes);
  Random random;
  const std::wstring bookFile = work + L"\\bench.q7folio";
  HANDLE out = CreateFileW(bookFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::string header = "Brambleworx DoduvFileE V2.0";
  header.resize(27 + 65536, '\0');
  // Every book file the editor writes carries a fresh identifier; without one
  // the import would have to make one and save the data file again.
  const char id[] = "BenchBook0123456789Z";
  for (size_t c = 0; c + 1 < sizeof(id); ++c) header[27 + 2 * c] = id[c];
  Append(out, header.data(), header.size());
  for (int i = 0; i < photos; ++i) {
    for (size_t k = 0; k + 8 <= buffer.size(); k += 8) *reinterpret_cast<uint64_t*>(&buffer[k]) = random.Next();
    buffer[0] = 0xFF, buffer[1] = 0xD8;
    wchar_t name[256] = {};
    swprintf(name, 256, L"IMG_%04d.JPG", i);
    WriteFileData(work + L"\\photos\\" + name, buffer.data(), buffer.size());
    std::vector<uint16_t> field(256, 0);
    for (int c = 0; name[c]; ++c) field[size_t(c)] = uint16_t(name[c]);
    uint8_t tag = 0;
    Append(out, &tag, 1);
    Append(out, field.data(), 512);
    AppendU32(out, uint32_t(buffer.size()));
    Append(out, buffer.data(), buffer.size());
    AppendU32(out, 0);
  }
  // On disk before the rounds start, like a book file the user picks.
  FlushFileBuffers(out);
  CloseHandle(out);
  buffer.clear();
  buffer.shrink_to_fit();
  uint64_t length = 0;
  GetFileLength(length, bookFile);
  const double before = bench::PeakMegabytes();

  ShelfStoreSettings settings;
  settings.dataRoot = work + L"\\root";
  CShelfStore store(settings);
  store.LoadShelves(0);
  const std::wstring copy = work + L"\\copy.q7folio";
  std::vector<double> imports, copies;
  bool imported = true;
  auto runImport = [&] {
    WaitForQuietDisk();
    auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> profile(65536);
    imported = imported && IdentifyBookFile(bookFile, 4, profile.data()) && store.ImportBookFile(profile.data(), bookFile);
    imports.push_back(bench::SecondsSince(start));
    // Emptied for the next round (not timed).
    while (!store.books().empty() && store.DeleteBook(0)) {
    }
  };
  auto runCopy = [&] {
    WaitForQuietDisk();
    auto start = std::chrono::steady_clock::now();
    CopyFileW(bookFile.c_str(), copy.c_str(), FALSE);
    copies.push_back(bench::SecondsSince(start));
    DeleteFileW(copy.c_str());
  };
  std::vector<double> loops;
  auto runLoop = [&] {
    WaitForQuietDisk();
    auto start = std::chrono::steady_clock::now();
    CopyByLoop(bookFile, copy);
    loops.push_back(bench::SecondsSince(start));
    DeleteFileW(copy.c_str());
  };
  bench::PrintLoad("at the start");
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      runImport();
      runCopy();
      runLoop();
    } else {
      runLoop();
      runCopy();
      runImport();
    }
  }
  const double afterImport = bench::PeakMegabytes();
  const double importSeconds = bench::Median(imports), copySeconds = bench::Median(copies);

  printf("book file: %d photos of %.1f MB, %.1f MB in all; imported: %s\n", photos, photoBytes / 1048576.0,
         length / 1048576.0, imported ? "yes" : "NO");
  const double loopSeconds = bench::Median(loops);
  auto seconds = [](const std::vector<double>& v) {
    char text[96];
    snprintf(text, sizeof(text), "median %.2f s, p95 %.2f s, max %.2f s", bench::Percentile(v, 0.5),
             bench::Percentile(v, 0.95), bench::Percentile(v, 1.0));
    return std::string(text);
  };
  printf("%d rounds:\n  import %s\n  CopyFileW %s\n  read/write loop %s\n", rounds, seconds(imports).c_str(),
         seconds(copies).c_str(), seconds(loops).c_str());
  printf("ratio of medians: import / CopyFileW %.2f, import / read-write loop %.2f (target 1.5 or less)\n",
         copySeconds > 0 ? importSeconds / copySeconds : 0.0, loopSeconds > 0 ? importSeconds / loopSeconds : 0.0);
  for (int round = 0; round < rounds; ++round)
    printf("  round %d: import %.2f s, CopyFileW %.2f s, loop %.2f s\n", round + 1, imports[size_t(round)],
           copies[size_t(round)], loops[size_t(round)]);
  printf("peak memory: %.1f MB before the imports, %.1f MB after them (growth %.1f MB)\n", before, afterImport,
         afterImport - before);
  bench::PrintLoad("at the end");
  DeleteFolder(work);
  return imported ? 0 : 1;
}
