// Writes the editable book file of a book of many large photos and copies the
// same bytes plainly into one file, printing the median time of each, their
// ratio and the peak memory. Run by hand:
//   tools/wine-run.sh build/win64/bin/bookmodel_book_file_benchmark.exe [photos] [MB per photo] [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_file.h"
#include "foundation/bench/bench_common.h"
#include "foundation/paths.h"

namespace {

// The plain copy: every file of the folder appended to one file.
bool CopyIntoOneFile(const std::vector<std::wstring>& files, const std::wstring& target) {
  // CREATE_ALWAYS empties a file already at the target, so the result holds this copy alone.
  HANDLE out = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  for (const std::wstring& f : files) {
    HANDLE in = CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    DWORD got = 0, written = 0;
    // At the end of a file ReadFile succeeds with got at 0, which ends the loop. A failed or short
    // write clears ok, and no later file is read.
    while (ok && in != INVALID_HANDLE_VALUE && ReadFile(in, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got)
      ok = WriteFile(out, buffer.data(), got, &written, nullptr) && written == got;
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  }
  // The flush stands first so that it runs even after a failed write. It also puts the time of
  // getting the data to disk into the measured copy.
  ok = FlushFileBuffers(out) && ok;
  CloseHandle(out);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int photos = argc > 1 ? _wtoi(argv[1]) : 200;
  // Widened to size_t before the multiplication, so large sizes don't overflow int; the default 8
  // gives 8388608 bytes.
  const size_t photoBytes = size_t(argc > 2 ? _wtoi(argv[2]) : 8) * 1048576;  // a 24-megapixel JPEG
  // At least one run, so the medians have a value to work on.
  const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : 3;
  std::wstring work;
  MakeTempFileName(work, L".bench");
  // The book gets a subfolder, which keeps both output files out of the folder being packed.
  // Without a ".tmp" ending, the book's destructor leaves it alone, and DeleteFolder(work) removes
  // it.
  const std::wstring folder = work + L"\\book";
  CreateFolderPath(folder);

  CBook book;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  std::vector<std::wstring> files;
  std::vector<uint32_t> bytes(photoBytes / 4);
  // Must not be zero: the shifts and xors below would then yield zeros forever.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < photos; ++i) {
    for (uint32_t& b : bytes) {
      // The state runs on from photo to photo, so the files differ, and the noise leaves
      // compression next to nothing to gain.
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      b = uint32_t(state);
    }
    wchar_t name[32];
    swprintf(name, 32, L"\\photo%04d.jpg", i);
    files.push_back(folder + name);
    if (!WriteFileData(files.back(), bytes.data(), bytes.size() * 4)) {
      wprintf(L"cannot write the photos into %ls\n", folder.c_str());
      DeleteFolder(work);
      return 1;
    }
    // Only paths are derived from the name here, so the noise need not be a real JPEG.
    book.AddImage(files.back());
  }
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
  // through the measured writes.
  std::vector<uint32_t>().swap(bytes);
  const double before = bench::PeakMegabytes();

  std::vector<double> writes, copies;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    if (!WriteBookFile(nullptr, work + L"\\book.q7folio", {&book, kBookFileEditable})) {
      wprintf(L"the book file was not written\n");
      DeleteFolder(work);
      return 1;
    }
    writes.push_back(bench::SecondsSince(start));
    // Deleted after the time is taken, so the deletion isn't counted and the next run creates the
    // file anew.
    DeleteFileW((work + L"\\book.q7folio").c_str());
    start = std::chrono::steady_clock::now();
    CopyIntoOneFile(files, work + L"\\copy.bin");
    copies.push_back(bench::SecondsSince(start));
    DeleteFileW((work + L"\\copy.bin").c_str());
  }
  const double after = bench::PeakMegabytes();
  wprintf(L"%d photos of %zu MB, %d runs\n", photos, photoBytes / 1048576, runs);
  wprintf(L"book file: median %.2f s\nplain copy: median %.2f s\nratio: %.2f (target 1.5 or less)\n",
          bench::Median(writes), bench::Median(copies), bench::Median(writes) / bench::Median(copies));
  wprintf(L"peak memory: %.1f MB before, %.1f MB after the writes\n", before, after);
  DeleteFolder(work);
  return 0;
}
