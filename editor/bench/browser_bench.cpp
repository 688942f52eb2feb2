// Not a test: the thumbnail browser on a book of 2000 photos whose cache is
// warm (every cache file made, no thumbnail in memory). Scrolls line by line
// to the end and prints the median time of one scroll step (key to painted
// grid, steps 40 ms apart as a user scrolls), next to a whole new drawing of
// the grid with its thumbnails in memory measured in the same run, the
// photos still drawn as empty cells, and the memory and GDI objects of the
// process after reaching the end.
//
//   tools/wine-run.sh build/win64/bin/editor_browser_bench.exe [photos]
//
// With "cold": 200 photos of 24 megapixels without a cache, the background
// workers running (one per processor) when the browser opens; prints the
// opening and the longest time the window did not answer (every message
// after it) until every thumbnail is shown.
//
//   tools/wine-run.sh build/win64/bin/editor_browser_bench.exe cold
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cwchar>
#include <cstdio>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "editor/shell/tn_creator.h"
#include "editor/shell/tn_dlg.h"
#include "foundation/img.h"
#include "foundation/paths.h"

namespace {

constexpr DWORD kStepGapMs = 40;

double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool Picture(CImg& img, int w, int h, int seed) {
  if (!img.Create(w, h, 24)) return false;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(img.GetPixelAddress(0, y));
    for (int x = 0; x < w; ++x) {
      row[3 * x] = uint8_t(x + seed);
      row[3 * x + 1] = uint8_t(y * 2);
      row[3 * x + 2] = uint8_t((x ^ y) + seed * 7);
    }
  }
  return true;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  // Wine leaves PrivateUsage at 0: the committed bytes stand in.
  return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

// A book of `count` copies of the folder's "p0.jpg" (and of its cache
// picture when `cache` is given), six to a spread.
bool FillBook(CBook& book, const std::wstring& folder, const std::wstring& cache, int count) {
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetLayoutChoice(5, 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  const std::wstring photo0 = JoinPath(folder, L"p0.jpg"), thumb0 = JoinPath(cache, L"p0.jpg");
  for (int i = 0; i < count; ++i) {
    const std::wstring name = L"p" + std::to_wstring(i) + L".jpg";
    if (i > 0 && (!CopyFileW(photo0.c_str(), JoinPath(folder, name).c_str(), FALSE) ||
                  (!cache.empty() && !CopyFileW(thumb0.c_str(), JoinPath(cache, name).c_str(), FALSE))))
      return false;
    book.AddImage(JoinPath(folder, name));
  }
  return true;
}

// The longest time one message (the opening included) kept the window busy.
int Cold() {
  constexpr int kPhotos = 200;
  std::wstring folder;
  MakeTempFileName(folder, L".bench");
  if (!CreateFolderPath(folder)) return 1;
  CImg photo;
  const std::wstring first = JoinPath(folder, L"p0.jpg");
  if (!Picture(photo, 6000, 4000, 5) || !photo.SaveAsJpeg(first)) return 1;
  CBook book;
  if (!FillBook(book, folder, L"", kPhotos)) return 1;
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  CTnCreator creator(folder, int(system.dwNumberOfProcessors));
  creator.Resume();
  CTnDlg dialog(nullptr, book, kTnChooseCopy, -1, nullptr);
  dialog.SetWorkers(&creator);
  LARGE_INTEGER a, b, f;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  if (!dialog.CreateModeless(nullptr)) return 1;
  ShowWindow(dialog.hwnd(), SW_SHOW);
  UpdateWindow(dialog.hwnd());
  QueryPerformanceCounter(&b);
  const double open = Ms(a, b);
  double longest = 0;
  UINT longestId = 0;
  const DWORD start = GetTickCount();
  // Until the workers are done and the grid shows every visible picture.
  while (GetTickCount() - start < 120000 &&
         (!creator.IsFinished() || dialog.List()->PendingThumbnails() > 0 || GetTickCount() - start < 1000)) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      QueryPerformanceCounter(&a);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      QueryPerformanceCounter(&b);
      if (Ms(a, b) > longest) {
        longest = Ms(a, b);
        longestId = msg.message;
      }
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  printf("cold cache, %d photos of 24 MP, %d workers: opening %.0f ms, longest message %.0f ms (0x%04X; target: at most 100 ms), "
         "all cached after %.1f s\n",
         kPhotos, creator.WorkerCount(), open, longest, longestId, (GetTickCount() - start) / 1000.0);
  dialog.Destroy();
  creator.Stop();
  DeleteFolder(folder);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && wcscmp(argv[1], L"cold") == 0) {
    PrimeImageCodecs();
    return Cold();
  }
  const int photos = argc > 1 ? std::max(10, _wtoi(argv[1])) : 2000;
  PrimeImageCodecs();
  std::wstring folder;
  MakeTempFileName(folder, L".bench");
  const std::wstring cache = JoinPath(folder, L"cache");
  if (!CreateFolderPath(cache)) return 1;
  // One small photo and one 512 x 384 cache picture, copied for every photo.
  CImg photo, thumb;
  const std::wstring photo0 = JoinPath(folder, L"p0.jpg"), thumb0 = JoinPath(cache, L"p0.jpg");
  if (!Picture(photo, 64, 48, 1) || !photo.SaveAsJpeg(photo0) || !Picture(thumb, 512, 384, 3) ||
      !thumb.SaveAsJpeg(thumb0))
    return 1;
  CBook book;
  if (!FillBook(book, folder, cache, photos)) return 1;
  const size_t before = PrivateBytes();

  CTnDlg dialog(nullptr, book, kTnChooseCopy, -1, nullptr);
  if (!dialog.CreateModeless(nullptr)) return 1;
  ShowWindow(dialog.hwnd(), SW_SHOW);
  UpdateWindow(dialog.hwnd());
  Pump();
  CTnList* list = dialog.List();
  HWND grid = list->hwnd();

  // The anchor: the whole visible grid drawn anew with its thumbnails in memory.
  std::vector<double> repaints;
  for (int i = 0; i < 20; ++i) {
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    list->Redraw();
    UpdateWindow(grid);
    QueryPerformanceCounter(&b);
    repaints.push_back(Ms(a, b));
  }
  std::vector<double> steps;
  int pending = 0;
  while (list->ScrollPos() < list->ScrollRange()) {
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    SendMessageW(grid, WM_VSCROLL, SB_LINEDOWN, 0);
    QueryPerformanceCounter(&b);
    steps.push_back(Ms(a, b));
    pending += list->PendingThumbnails();
    // A user's scroll steps come some 40 ms apart (25 a second).
    const DWORD until = GetTickCount() + kStepGapMs;
    while (GetTickCount() < until) {
      Pump();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  const size_t after = PrivateBytes();
  const double step = Median(steps), repaint = Median(repaints);
  printf("photos %d, columns %d, scroll steps %zu\n", photos, list->Columns(), steps.size());
  printf("scroll step median %.1f ms (target 16 ms: %.2fx), worst %.1f ms; cells left empty on the way %d\n", step,
         step / 16.0, steps.empty() ? 0.0 : *std::max_element(steps.begin(), steps.end()), pending);
  printf("whole-grid drawing, thumbnails in memory: %.1f ms; scroll step / drawing %.2f\n", repaint,
         repaint > 0 ? step / repaint : 0.0);
  printf("private memory: %.0f MB before the browser, %.0f MB at the end (target under 300 MB); GDI objects %lu\n",
         before / 1048576.0, after / 1048576.0, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  dialog.Destroy();
  DeleteFolder(folder);
  return 0;
}
