// Not a test: a cold thumbnail cache filled by the editor's workers, for
// tools/bench-cache-fill.sh, which runs it in turn with vipsthumbnail.
//
//   editor_cache_fill_bench.exe make FOLDER COUNT   writes COUNT camera-like photos of 6000 x 4000
//                                                   (grain, quality 92) and the book's data file
//   editor_cache_fill_bench.exe fill FOLDER         empties FOLDER\cache, fills it with one
//                                                   worker per processor and prints
//                                                   "fill <ms> ms <photos> photos <decoded> decoded <workers> workers"
//   editor_cache_fill_bench.exe open FOLDER         empties FOLDER\cache and starts the editor
//                                                   (Pagewright.bin beside this program) on the
//                                                   book as a user does, watching from outside:
//                                                   the book shown (its list holds every photo),
//                                                   each cache file's arrival, the first screen of
//                                                   the list with every visible row's picture drawn,
//                                                   and how long the editor's window took to answer
//                                                   a message sent every 2 ms meanwhile; prints
//                                                   "open <last> ms <photos> photos first-screen <ms> ms
//                                                   longest-wait <ms> ms at <ms> ms first-file <ms> ms"
//                                                   (times from the book shown), then closes it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "editor/bench/bench_support.h"
#include "editor/shell/tn_creator.h"
#include "foundation/bench/bench_common.h"
#include "foundation/img.h"
#include "foundation/paths.h"

namespace {

bool MakePhotos(const std::wstring& folder, int count) {
  std::vector<std::wstring> photos;
  if (!CreateFolderPath(folder) || !bench::WriteCameraPhotos(folder, L"photo", count, photos)) return false;
  printf("photos: %d of %s\n", count, bench::DescribePhoto(photos[0]).c_str());
  return WriteBookDataFile(folder, photos);
}

std::vector<std::wstring> Photos(const std::wstring& folder) {
  std::vector<std::wstring> all, photos;
  ListFolder(folder, all, false, false);
  for (const std::wstring& name : all) {
    std::wstring ext;
    GetPathExt(name, ext);
    if (_wcsicmp(ext.c_str(), L".jpg") == 0) photos.push_back(name);
  }
  return photos;
}

int Fill(const std::wstring& folder) {
  DeleteFolder(JoinPath(folder, L"cache"));
  const std::vector<std::wstring> photos = Photos(folder);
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

// Sends the window an empty message every 2 ms from its own thread and notes
// the longest answer: a message that waits in the editor's queue.
struct Prober {
  HWND target = nullptr;
  volatile LONG running = 1;
  double longest = 0, longestAt = 0, since = 0;
  static DWORD WINAPI Run(void* p) {
    auto* self = static_cast<Prober*>(p);
    while (self->running) {
      const double start = bench::NowMs();
      DWORD_PTR result = 0;
      SendMessageTimeoutW(self->target, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
      const double took = bench::NowMs() - start;
      if (took > self->longest) {
        self->longest = took;
        self->longestAt = start - self->since;
      }
      Sleep(2);
    }
    return 0;
  }
};

// Every picture box of the list's visible rows shows a photo: camera-like
// grain gives many colours where a missing thumbnail leaves one (the white
// box, or the row's colour before the first paint).
bool VisibleRowsDrawn(HWND list, int* rows) {
  RECT client;
  if (!GetClientRect(list, &client)) return false;
  const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  const int top = int(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  HDC screen = GetDC(nullptr);
  bool drawn = true;
  *rows = 0;
  for (int i = top; i < count && drawn; ++i) {
    RECT item;
    if (SendMessageW(list, LB_GETITEMRECT, WPARAM(i), LPARAM(&item)) == LB_ERR || item.top >= client.bottom) break;
    if (item.bottom > client.bottom) break;  // only whole rows
    ++*rows;
    // The middle of the picture box (37 pixels in, 3 down, at least 94 x 70).
    POINT centre = {item.left + 37 + 47, item.top + 3 + 35};
    ClientToScreen(list, &centre);
    std::vector<COLORREF> seen;
    for (int dy = -12; dy <= 12; dy += 6)
      for (int dx = -12; dx <= 12; dx += 6) {
        const COLORREF c = GetPixel(screen, centre.x + dx, centre.y + dy) & 0xFFFFFF;
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    drawn = seen.size() >= 6;
  }
  ReleaseDC(nullptr, screen);
  return drawn && *rows > 0;
}

int Open(const std::wstring& folder) {
  DeleteFolder(JoinPath(folder, L"cache"));
  const std::vector<std::wstring> photos = Photos(folder);
  PROCESS_INFORMATION pi = {};
  const double started = bench::NowMs();
  if (!StartEditor(folder, pi)) {
    fprintf(stderr, "cannot start the editor\n");
    return 1;
  }
  // The book shown: the frame visible and its list holding every photo.
  HWND frame = nullptr, list = nullptr;
  double shown = 0;
  while (bench::NowMs() - started < 60000) {
    if (!frame) frame = FindWindowW(L"PagewrightFrame", nullptr);
    if (frame && !list) {
      HWND view = GetDlgItem(frame, 0xE900);
      if (view) list = GetDlgItem(view, 300);
    }
    if (list && IsWindowVisible(frame) && SendMessageW(list, LB_GETCOUNT, 0, 0) == LRESULT(photos.size())) {
      shown = bench::NowMs();
      break;
    }
    Sleep(1);
  }
  if (!shown) {
    fprintf(stderr, "the book was not shown\n");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  Prober prober;
  prober.target = frame;
  prober.since = shown;
  HANDLE probing = CreateThread(nullptr, 0, Prober::Run, &prober, 0, nullptr);
  const std::wstring cache = JoinPath(folder, L"cache");
  double firstFile = -1, last = -1, firstScreen = -1;
  int rows = 0;
  size_t made = 0;
  while (bench::NowMs() - shown < 120000 && (made < photos.size() || firstScreen < 0)) {
    std::vector<std::wstring> files;
    if (PathExists(cache) == kPathFolder) ListFolder(cache, files, false, false);
    const double now = bench::NowMs() - shown;
    if (files.size() != made) {
      if (made == 0) firstFile = now;
      made = files.size();
      if (made >= photos.size()) last = now;
    }
    if (firstScreen < 0 && VisibleRowsDrawn(list, &rows)) firstScreen = now;
    Sleep(5);
  }
  prober.running = 0;
  WaitForSingleObject(probing, INFINITE);
  CloseHandle(probing);
  printf("open %.0f ms %zu photos first-screen %.0f ms (%d rows) longest-wait %.0f ms at %.0f ms first-file %.0f ms "
         "(window shown %.0f ms after the start; the book shown at %.1f ms of the performance counter)\n",
         last, photos.size(), firstScreen, rows, prober.longest, prober.longestAt, firstFile, shown - started, shown);
  PostMessageW(frame, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return last < 0 ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && wcscmp(argv[1], L"make") == 0) return MakePhotos(argv[2], _wtoi(argv[3])) ? 0 : 1;
  if (argc >= 3 && wcscmp(argv[1], L"fill") == 0) {
    PrimeImageCodecs();
    return Fill(argv[2]);
  }
  if (argc >= 3 && wcscmp(argv[1], L"open") == 0) return Open(argv[2]);
  fprintf(stderr, "usage: make FOLDER COUNT | fill FOLDER | open FOLDER\n");
  return 2;
}
