// Not a test: the thumbnail browser on a book of 2000 photos whose cache is
// warm (every cache file made, no thumbnail in memory). Scrolls line by line
// to the end with scroll input posted from another thread at 30 steps a
// second and prints the median, p95 and maximum of a step (from its post to
// the end of its paint, with what the grid's thread does after it until the
// next step: the scroll bar's redraw, the read-ahead and taking in the
// pictures read ahead), next to a whole new drawing of the grid with its
// thumbnails in memory measured in the same run, the photos still drawn as
// empty cells, and the memory and GDI objects of the process after reaching
// the end.
//
//   tools/wine-run.sh build/win64/bin/editor_browser_bench.exe [photos]
//
// With "cold": 200 camera-like photos of 24 megapixels, the background
// workers running (one per processor) when a posted command opens the
// browser modally over a visible window as the editor's sort command does,
// right after the sort method's choice; in turn with the cache emptied
// (cold) and filled (warm), RUNS times each. Prints the opening (the choice's
// OK to the first screen with every visible thumbnail drawn, and to the grid
// painted) and the longest time the window's thread spent between taking two
// messages from its queue (a message hook notes each one taken; a thread
// posts a probe every 2 ms so that waiting for a message never counts), in
// the opening and until every thumbnail is shown; median, p95 and maximum.
//
//   tools/wine-run.sh build/win64/bin/editor_browser_bench.exe cold [runs]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cwchar>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "editor/bench/bench_support.h"
#include "editor/shell/tn_creator.h"
#include "editor/shell/tn_dlg.h"
#include "foundation/bench/bench_common.h"
#include "framework/dialog.h"
#include "framework/window.h"
#include "resources/photo_order_ids.h"
#include "foundation/img.h"
#include "foundation/paths.h"

namespace {

// Wine without a window manager (Xvfb) waits two seconds for one whenever a
// managed window is withdrawn, unless the prefix turns the hand-off off.
bool WindowManagerHandOff() {
  wchar_t value[8] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return true;
  return value[0] != L'N' && value[0] != L'n';
}

long long FileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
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

// What the window's thread does between taking two messages from its queue:
// a hook sees every message taken, and a thread posts a probe every few
// milliseconds, so that a gap is time spent busy, never time spent waiting
// for a message.
constexpr UINT kOpenBrowser = WM_APP + 0x100;
constexpr UINT kProbe = WM_APP + 0x101;

struct QueueWatch {
  static QueueWatch* current;
  CTnList* list = nullptr;
  double complete = -1;  // the choice's OK to the first screen with every visible picture drawn
  HWND grid = nullptr;  // its first paint ends the opening
  LARGE_INTEGER last = {}, opened = {};
  UINT lastId = 0;
  bool gridPainting = false, gridPainted = false;
  double longest = 0, opening = 0, openingLongest = 0;
  UINT longestId = 0;
  int taken = 0, takenAtOpening = 0;
  struct Gap {
    double ms, at;  // at: since the command was posted (the choice shown, then its OK taken)
    UINT after;
  };
  std::vector<Gap> opening_, long_;  // over 10 ms in the opening, over 30 ms after it
  LARGE_INTEGER posted = {};

  static LRESULT CALLBACK Taken(int code, WPARAM remove, LPARAM lParam) noexcept {
    QueueWatch* w = current;
    if (w && code == HC_ACTION && remove == PM_REMOVE) {
      const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      const double gap = bench::Millis(w->last, now);
      if (gap > w->longest) {
        w->longest = gap;
        w->longestId = w->lastId;
      }
      const Gap noted = {gap, bench::Millis(w->posted, now), w->lastId};
      if (!w->gridPainted) {
        w->openingLongest = std::max(w->openingLongest, gap);
        if (gap > 10) w->opening_.push_back(noted);
      } else if (gap > 30) {
        w->long_.push_back(noted);
      }
      if (w->gridPainted && w->complete < 0 && w->list && w->list->PendingThumbnails() == 0)
        w->complete = bench::Millis(w->opened, now);
      if (w->gridPainting && !w->gridPainted) {
        w->gridPainted = true;
        w->opening = bench::Millis(w->opened, now);
        w->takenAtOpening = w->taken;
      }
      w->gridPainting = w->grid && msg.hwnd == w->grid && msg.message == WM_PAINT;
      w->last = now;
      w->lastId = msg.message;
      ++w->taken;
    }
    return CallNextHookEx(nullptr, code, remove, lParam);
  }
};
QueueWatch* QueueWatch::current = nullptr;

// The grid is made while the command runs: the watch learns it on the way.
LRESULT CALLBACK GridMade(int code, WPARAM wParam, LPARAM lParam) noexcept {
  if (code == HCBT_CREATEWND && QueueWatch::current) {
    const auto* cbt = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
    const wchar_t* name = cbt->lpcs->lpszClass;
    if (name && !IS_INTRESOURCE(name) && wcscmp(name, L"BwTnList") == 0)
      QueueWatch::current->grid = reinterpret_cast<HWND>(wParam);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct Prober {
  volatile LONG running = 1;
  HWND target = nullptr;
};

DWORD WINAPI Probe(void* p) {
  auto* prober = static_cast<Prober*>(p);
  while (prober->running) {
    PostMessageW(prober->target, kProbe, 0, 0);
    Sleep(2);
  }
  return 0;
}

constexpr UINT_PTR kDoneTimer = 1;

// The sort method's choice that comes before the browser: its OK starts
// the opening, and its own end (the dialog destroyed, the view active
// again) falls in the same message.
class MethodChoice : public CDialog {
 public:
  MethodChoice() : CDialog(DialogTemplate(IDD_SEL_SORT_JA, IDD_SEL_SORT_EN)) {}

 protected:
  bool OnInitDialog() override {
    PostMessageW(hwnd(), WM_COMMAND, IDOK, 0);  // taken once the choice is shown
    return true;
  }
  void OnOK() override {
    QueryPerformanceCounter(&QueueWatch::current->opened);
    EndDialog(IDOK);
  }
};

// Stands in for the editor's view: a visible window whose posted command
// runs the browser modally, as the view's sort and delete commands do.
class ColdHost : public CWindow {
 public:
  CTnDlg* dialog = nullptr;
  CTnCreator* creator = nullptr;
  DWORD start = 0;
  bool active = false;

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwBrowserBenchHost";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    if (m.id == kOpenBrowser) {
      MethodChoice choice;
      if (choice.DoModal(hwnd()) != IDOK) return true;
      StartTimer(kDoneTimer, 50);
      dialog->DoModal(hwnd());
      return true;
    }
    // Until the workers are done and the grid shows every visible picture.
    if (m.id == WM_TIMER && m.wParam == kDoneTimer) {
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed > 120000 || (creator->IsFinished() && dialog->List()->PendingThumbnails() == 0 && elapsed > 1000)) {
        StopTimer(kDoneTimer);
        // The opening in steps still ends with the browser in front and the grid focused.
        active = GetActiveWindow() == dialog->hwnd() && GetForegroundWindow() == dialog->hwnd() &&
                 GetFocus() == dialog->List()->hwnd();
        dialog->EndDialog(IDCANCEL);
      }
      return true;
    }
    return false;
  }
};

struct Opening {
  double opening = 0, complete = 0, longestInOpening = 0, longest = 0;
};

constexpr int kPhotos = 200;

// One opening of the browser on `folder`'s book: with the cache emptied
// first (cold) or filled (warm).
int Cold(const std::wstring& folder, CBook& book, bool warm, Opening& result) {
  DeleteFolder(JoinPath(folder, L"cache"));
  ColdHost host;
  if (!host.Create(nullptr, L"bench", WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 1100, 800})) return 1;
  ShowWindow(host.hwnd(), SW_SHOW);
  UpdateWindow(host.hwnd());
  Pump();
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  CTnCreator creator(folder, int(system.dwNumberOfProcessors));
  creator.Resume();
  if (warm)
    while (!creator.IsFinished()) Sleep(5);
  CTnDlg dialog(host.hwnd(), book, kTnChooseCopy, -1, nullptr);
  dialog.SetWorkers(&creator);
  host.dialog = &dialog;
  host.creator = &creator;

  QueueWatch watch;
  QueryPerformanceCounter(&watch.last);
  QueueWatch::current = &watch;
  HHOOK taken = SetWindowsHookExW(WH_GETMESSAGE, QueueWatch::Taken, nullptr, GetCurrentThreadId());
  HHOOK made = SetWindowsHookExW(WH_CBT, GridMade, nullptr, GetCurrentThreadId());
  Prober prober;
  prober.target = host.hwnd();
  HANDLE probing = CreateThread(nullptr, 0, Probe, &prober, 0, nullptr);
  if (!taken || !made || !probing) return 1;
  // Some probes first, so that the gap before the command is the probes'.
  Sleep(20);
  Pump();
  watch = QueueWatch{};
  watch.list = dialog.List();
  host.start = GetTickCount();
  QueryPerformanceCounter(&watch.last);
  watch.posted = watch.last;
  PostMessageW(host.hwnd(), kOpenBrowser, 0, 0);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (msg.message == kOpenBrowser) break;  // the browser has been closed
  }
  prober.running = 0;
  WaitForSingleObject(probing, INFINITE);
  CloseHandle(probing);
  UnhookWindowsHookEx(taken);
  UnhookWindowsHookEx(made);
  QueueWatch::current = nullptr;
  result = {watch.opening, watch.complete, watch.openingLongest, watch.longest};
  printf("%s cache, %d photos of 24 MP, %d workers: first complete screen %.0f ms, grid painted %.0f ms (from the OK, %d messages taken), "
         "longest time between two messages taken %.0f ms in the opening, %.0f ms in all (after 0x%04X; target: at "
         "most 100 ms), all cached after %.1f s\n",
         warm ? "warm" : "cold", kPhotos, creator.WorkerCount(), watch.complete, watch.opening, watch.takenAtOpening, watch.openingLongest, watch.longest,
         watch.longestId, (GetTickCount() - host.start) / 1000.0);
  // Which step took the time: the message taken before it.
  auto list = [](const char* what, const std::vector<QueueWatch::Gap>& gaps) {
    printf("%s:", what);
    for (const QueueWatch::Gap& g : gaps) printf(" %.0f ms after 0x%04X at %.0f ms;", g.ms, g.after, g.at);
    printf("\n");
  };
  list("  opening, times over 10 ms", watch.opening_);
  list("  afterwards, times over 30 ms", watch.long_);
  if (!host.active) printf("  the browser was not active with its grid focused\n");
  creator.Stop();
  host.Destroy();
  Pump();
  return 0;
}

// The browser's opening, cold and warm, `runs` times each in turn.
int Openings(int runs) {
  std::wstring folder;
  MakeTempFileName(folder, L".bench");
  if (!CreateFolderPath(folder)) return 1;
  const std::wstring first = JoinPath(folder, L"p0.jpg");
  if (!bench::WriteCameraPhoto(first, 5)) return 1;
  CBook book;
  if (!FillBook(book, folder, L"", kPhotos)) return 1;
  printf("inputs: %d photos of 6000 x 4000 pixels, %lld bytes each; load %s\n", kPhotos, FileBytes(first),
         bench::Load().c_str());
  if (WindowManagerHandOff())
    printf("  the Wine prefix hands windows to a window manager: without one (Xvfb) every closed dialog waits 2 s "
           "(tools/wine-run.sh turns it off)\n");
  std::vector<double> complete[2], longest[2];
  for (int i = 0; i < runs; ++i)
    for (int warm = 0; warm < 2; ++warm) {
      Opening o;
      if (Cold(folder, book, warm != 0, o) != 0) return 1;
      complete[warm].push_back(o.complete);
      longest[warm].push_back(o.longest);
    }
  for (int warm = 0; warm < 2; ++warm)
    printf("%s: first complete screen median %.0f ms, p95 %.0f, max %.0f (target %s); longest between two messages "
           "median %.0f ms, p95 %.0f, max %.0f (target 100)\n",
           warm ? "warm" : "cold", bench::Median(complete[warm]), bench::Percentile(complete[warm], 0.95),
           bench::Percentile(complete[warm], 1.0), warm ? "100 ms" : "1 s", bench::Median(longest[warm]),
           bench::Percentile(longest[warm], 0.95), bench::Percentile(longest[warm], 1.0));
  printf("load after: %s\n", bench::Load().c_str());
  DeleteFolder(folder);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && wcscmp(argv[1], L"cold") == 0) {
    PrimeImageCodecs();
    return Openings(argc > 2 ? std::max(1, _wtoi(argv[2])) : 3);
  }
  const int photos = argc > 1 ? std::max(10, _wtoi(argv[1])) : 2000;
  PrimeImageCodecs();
  std::wstring folder;
  MakeTempFileName(folder, L".bench");
  const std::wstring cache = JoinPath(folder, L"cache");
  if (!CreateFolderPath(cache)) return 1;
  // One small photo and one 512 x 384 cache picture, copied for every photo.
  const std::wstring photo0 = JoinPath(folder, L"p0.jpg"), thumb0 = JoinPath(cache, L"p0.jpg");
  if (!bench::WriteCameraPhoto(photo0, 1, 64, 48) || !bench::WriteCameraPhoto(thumb0, 3, 512, 384)) return 1;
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
  // The first screen's pictures in memory.
  for (const DWORD until = GetTickCount() + 10000; list->PendingThumbnails() > 0 && GetTickCount() < until;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    Pump();
  }

  // The anchor: the whole visible grid drawn anew with its thumbnails in memory.
  std::vector<double> repaints;
  for (int i = 0; i < 20; ++i) {
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    list->Redraw();
    UpdateWindow(grid);
    QueryPerformanceCounter(&b);
    repaints.push_back(bench::Millis(a, b));
  }
  // Scroll input from another thread, 30 steps a second, as a wheel or a
  // held key delivers it: a step is timed from its post to the end of its
  // paint, and the grid's work that follows it (the scroll bar's redraw, the
  // read-ahead, the pictures coming in) is added to it.
  struct Poster {
    HWND grid = nullptr;
    volatile LONG running = 1;
    std::vector<LARGE_INTEGER> posted;  // reserved: no reallocation while posting
    volatile LONG count = 0;
    static DWORD WINAPI Run(void* p) {
      auto* self = static_cast<Poster*>(p);
      LARGE_INTEGER f, start;
      QueryPerformanceFrequency(&f);
      QueryPerformanceCounter(&start);
      for (LONG i = 0; self->running && size_t(i) < self->posted.capacity(); ++i) {
        const double due = 1000.0 * i / 30.0;
        for (;;) {
          LARGE_INTEGER now;
          QueryPerformanceCounter(&now);
          const double at = 1000.0 * double(now.QuadPart - start.QuadPart) / double(f.QuadPart);
          if (at >= due) break;
          Sleep(at + 2 < due ? 1 : 0);
        }
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        self->posted.push_back(now);
        InterlockedExchange(&self->count, i + 1);
        PostMessageW(self->grid, WM_VSCROLL, SB_LINEDOWN, 0);
      }
      return 0;
    }
  } poster;
  poster.grid = grid;
  poster.posted.reserve(100000);
  std::vector<double> steps, paints, extras;
  int pending = 0, current = -1;
  LARGE_INTEGER stepEnd = {};
  HANDLE posting = CreateThread(nullptr, 0, Poster::Run, &poster, 0, nullptr);
  if (!posting) return 1;
  auto closeStep = [&] {
    if (current < 0) return;
    paints.push_back(bench::Millis(poster.posted[size_t(current)], stepEnd));
    steps.push_back(paints.back() + extras.back());
  };
  MSG msg;
  const DWORD deadline = GetTickCount() + 600000;
  for (;;) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (list->ScrollPos() >= list->ScrollRange() || GetTickCount() > deadline) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      continue;
    }
    const bool step = msg.hwnd == grid && msg.message == WM_VSCROLL;
    // A step paints before its message returns (the grid updates itself);
    // the grid's other messages (its timers, the pictures read ahead coming
    // in and the paints of cells they fill) belong to the step before them.
    const bool timer = msg.hwnd == grid && !step;
    if (step) {
      closeStep();
      ++current;
      extras.push_back(0);
    }
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    QueryPerformanceCounter(&b);
    if (current >= 0 && step) stepEnd = b;
    if (current >= 0 && timer) extras.back() += bench::Millis(a, b);
    if (step) pending += list->PendingThumbnails();
  }
  // The last step's timers.
  const DWORD settle = GetTickCount() + 300;
  while (GetTickCount() < settle) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      continue;
    }
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    QueryPerformanceCounter(&b);
    if (current >= 0 && msg.hwnd == grid) extras.back() += bench::Millis(a, b);
  }
  closeStep();
  poster.running = 0;
  WaitForSingleObject(posting, INFINITE);
  CloseHandle(posting);
  const size_t after = PrivateBytes();
  const double step = bench::Median(steps), repaint = bench::Median(repaints);
  printf("inputs: %d photos (%ld bytes, 64 x 48), cache pictures 512 x 384 (%lld bytes); load %s\n", photos,
         long(FileBytes(photo0)), FileBytes(thumb0), bench::Load().c_str());
  printf("photos %d, columns %d, scroll steps %zu posted at 30 a second\n", photos, list->Columns(), steps.size());
  printf("scroll step (post to painted, with the scroll bar and read-ahead): median %.1f ms, p95 %.1f ms, max %.1f ms "
         "(target p95 16 ms); post to painted alone: median %.1f, p95 %.1f, max %.1f; cells left empty on the way %d\n",
         step, bench::Percentile(steps, 0.95), bench::Percentile(steps, 1.0), bench::Median(paints), bench::Percentile(paints, 0.95),
         bench::Percentile(paints, 1.0), pending);
  printf("whole-grid drawing, thumbnails in memory: median %.1f ms, p95 %.1f, max %.1f\n", repaint,
         bench::Percentile(repaints, 0.95), bench::Percentile(repaints, 1.0));
  printf("private memory: %.0f MB before the browser, %.0f MB at the end (target under 300 MB); GDI objects %lu\n",
         before / 1048576.0, after / 1048576.0, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  printf("load after: %s\n", bench::Load().c_str());
  dialog.Destroy();
  DeleteFolder(folder);
  return 0;
}
