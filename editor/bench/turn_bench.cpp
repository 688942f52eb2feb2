// Not a test: the time from a navigation key to the finished paint of the
// next spread in the viewer, for spreads of six photos at 1024 x 768 and
// 1600 x 1200, with warm caches (every spread shown once before the timing).
// Prints per size the median of the turns and, as the reference measured in
// the same run between the turns, the median of a plain repaint of the
// cached spread; and of the page-turn animation the median frame time,
// frames a turn and the time from the key to the first frame on screen.
//
//   tools/wine-run.sh build/win64/bin/editor_turn_bench.exe [turns] [WxH...]
// A size needs a screen that holds it with the band the pages lift into.
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "editor/bench/bench_support.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/flip_wnd.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "framework/window.h"

namespace {

// A photo with some structure for the decoder: bands of colour.
bool WritePhoto(const std::wstring& path, int seed) {
  CImg img;
  if (!img.Create(1600, 1200, 24)) return false;
  HDC dc = img.GetDC();
  for (int i = 0; i < 12; ++i) {
    HBRUSH b = CreateSolidBrush(RGB((seed * 40 + i * 20) % 256, (i * 37) % 256, (seed * 90 + i * 11) % 256));
    RECT r = {0, i * 100, 1600, i * 100 + 100};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  img.ReleaseDC();
  return img.SaveAsJpeg(path);
}

void WaitForRenderingAhead(const CBookWnd& book) {
  DWORD start = GetTickCount();
  while (book.IsRenderingAhead() && GetTickCount() - start < 5000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    Pump();
  }
}

struct Results {
  double turn = 0, repaint = 0, frame = 0, frames = 0, firstFrame = 0;
};

// Turns the pages of a book of `pageWidth` x `pageHeight` pages (two to a
// spread) in a viewer window that shows them at that size.
bool MeasureSize(const std::wstring& folder, int pageWidth, int pageHeight, int turns, Results& out) {
  CBookWnd book;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  book.m_profile.SetPageSize(pageWidth, pageHeight);
  book.m_profile.SetSpineWidth(60);
  book.m_profile.SetLayoutChoice(5, 0);  // six photos a spread
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  for (int i = 0; i < 30; ++i) book.AddImage(JoinPath(folder, L"p" + std::to_wstring(i) + L".jpg"));
  book.m_nViewMode = 101;
  book.m_bFrontCover = 1;
  // Room above the spread for the lifted pages.
  const int spreadWidth = 2 * pageWidth;
  const int lift = int(std::sqrt(double(spreadWidth) * spreadWidth / 4 + double(pageHeight) * pageHeight)) - pageHeight;
  const int left = 20, top = lift + 20;
  if (left + spreadWidth + 40 > GetSystemMetrics(SM_CXSCREEN) || top + pageHeight + 20 > GetSystemMetrics(SM_CYSCREEN)) {
    printf("%dx%d: needs a screen of at least %dx%d\n", spreadWidth, pageHeight, left + spreadWidth + 40,
           top + pageHeight + 20);
    return false;
  }
  BenchHost host;
  host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
              RECT{left, top, left + spreadWidth + 40, top + pageHeight + 20});
  book.CreateIn(host.hwnd());
  book.FitToParent();
  book.Refresh(TRUE);
  Pump();
  int spreads = book.GetSpreadCount();
  // Warm: every spread once.
  for (int i = 0; i < spreads + 1; ++i) SendMessageW(book.hwnd(), WM_KEYDOWN, VK_NEXT, 0), Pump();
  SendMessageW(book.hwnd(), WM_KEYDOWN, VK_HOME, 0);
  SendMessageW(book.hwnd(), WM_KEYDOWN, VK_NEXT, 0);
  Pump();
  WaitForRenderingAhead(book);

  std::vector<double> turnTimes, repaintTimes, passTimes, passCounts, firstFrames;
  LARGE_INTEGER lastFrame = {}, key = {};
  bool timing = false;
  CFlipAnimation::SetFrameObserver([&](CFlipAnimation&) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (timing && lastFrame.QuadPart) passTimes.push_back(Millis(lastFrame, now));
    if (timing && !lastFrame.QuadPart) firstFrames.push_back(Millis(key, now));
    lastFrame = now;
  });
  bool forward = true;
  for (int i = 0; i < turns; ++i) {
    if (book.m_nCurSpread >= spreads - 1) forward = false;
    if (book.m_nCurSpread <= 0) forward = true;
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    key = a;
    timing = true;
    lastFrame.QuadPart = 0;
    SendMessageW(book.hwnd(), WM_KEYDOWN, forward ? VK_NEXT : VK_PRIOR, 0);
    timing = false;
    if (CFlipAnimation* anim = book.FlipAnimation()) passCounts.push_back(anim->Stats().passes);
    UpdateWindow(host.hwnd());
    Pump();
    GdiFlush();
    QueryPerformanceCounter(&b);
    turnTimes.push_back(Millis(a, b));
    QueryPerformanceCounter(&a);
    book.Refresh(FALSE);
    Pump();
    GdiFlush();
    QueryPerformanceCounter(&b);
    repaintTimes.push_back(Millis(a, b));
    // A reader looks at the spread before the next key: the pages of the
    // next turns are rendered ahead meanwhile.
    WaitForRenderingAhead(book);
  }
  CFlipAnimation::SetFrameObserver(nullptr);
  out = {Median(turnTimes), Median(repaintTimes), Median(passTimes), Median(passCounts), Median(firstFrames)};
  book.Destroy();
  host.Destroy();
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int turns = argc > 1 ? _wtoi(argv[1]) : 40;
  std::vector<std::pair<int, int>> sizes;
  for (int i = 2; i < argc; ++i) {
    int w = 0, h = 0;
    if (swscanf(argv[i], L"%dx%d", &w, &h) == 2 && w > 0 && h > 0) sizes.push_back({w, h});
  }
  if (sizes.empty()) sizes = {{1024, 768}, {1600, 1200}};
  OleInitialize(nullptr);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = JoinPath(temp, L"turn_bench.tmp");
  CreateFolderPath(folder);
  for (int i = 0; i < 30; ++i) {
    if (!WritePhoto(JoinPath(folder, L"p" + std::to_wstring(i) + L".jpg"), i)) {
      printf("cannot write the photos\n");
      return 1;
    }
  }
  printf("turns %d a size, five spreads of six photos, caches warm\n", turns);
  for (auto [w, h] : sizes) {
    Results r;
    if (!MeasureSize(folder, w / 2, h, turns, r)) continue;
    printf("%dx%d: key to painted spread %.1f ms, repaint of the cached spread (reference) %.1f ms, ratio %.2f\n", w,
           h, r.turn, r.repaint, r.repaint > 0 ? r.turn / r.repaint : 0.0);
    printf("%dx%d: page turn %.1f ms a frame (target 16.7), %.0f frames a turn, key to first frame %.1f ms (target 50), "
           "%.2f frames of the turn\n",
           w, h, r.frame, r.frames, r.firstFrame, r.frame > 0 ? r.firstFrame / r.frame : 0.0);
  }
  DeleteFolder(folder);
  OleUninitialize();
  return 0;
}
