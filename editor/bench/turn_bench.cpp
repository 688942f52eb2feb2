// Not a test: the time from a navigation key to the finished paint of the
// next spread in the viewer, for a 1024 x 768 spread of six photos, with warm
// caches (every spread shown once before the timing). Prints the median of
// the turns and, as the reference measured in the same run, the median of a
// plain repaint of the cached spread.
//
//   tools/wine-run.sh build/win64/bin/editor_turn_bench.exe [turns]
#include <windows.h>
#include <ole2.h>

#include <algorithm>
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int turns = argc > 1 ? _wtoi(argv[1]) : 40;
  OleInitialize(nullptr);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = JoinPath(temp, L"turn_bench.tmp");
  CreateFolderPath(folder);

  CBookWnd book;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  book.m_profile.SetPageSize(512, 768);
  book.m_profile.SetSpineWidth(60);
  book.m_profile.SetLayoutChoice(5, 0);  // six photos a spread
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  for (int i = 0; i < 30; ++i) {
    std::wstring photo = JoinPath(folder, L"p" + std::to_wstring(i) + L".jpg");
    if (!WritePhoto(photo, i)) {
      printf("cannot write the photos\n");
      return 1;
    }
    book.AddImage(photo);
  }
  book.m_nViewMode = 101;
  book.m_bFrontCover = 1;
  BenchHost host;
  host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, RECT{100, 100, 1164, 888});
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

  std::vector<double> turnTimes, repaintTimes, passTimes, passCounts, firstFrames;
  LARGE_INTEGER lastFrame = {};
  bool timing = false;
  CFlipAnimation::SetFrameObserver([&](CFlipAnimation&) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (timing && lastFrame.QuadPart) passTimes.push_back(Millis(lastFrame, now));
    lastFrame = now;
  });
  bool forward = true;
  for (int i = 0; i < turns; ++i) {
    if (book.m_nCurSpread >= spreads - 1) forward = false;
    if (book.m_nCurSpread <= 0) forward = true;
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    timing = true;
    lastFrame.QuadPart = 0;
    SendMessageW(book.hwnd(), WM_KEYDOWN, forward ? VK_NEXT : VK_PRIOR, 0);
    timing = false;
    if (CFlipAnimation* anim = book.FlipAnimation()) {
      passCounts.push_back(anim->Stats().passes);
      firstFrames.push_back(anim->Stats().firstFrameMs);
    }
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
  }
  double turn = Median(turnTimes), repaint = Median(repaintTimes);
  printf("spreads %d, turns %d\n", spreads, turns);
  printf("key to painted spread: median %.1f ms\n", turn);
  printf("repaint of the cached spread (reference): median %.1f ms\n", repaint);
  printf("ratio: %.2f\n", repaint > 0 ? turn / repaint : 0.0);
  printf("page turn: median %.1f ms a frame, %.0f frames a turn, first frame after %.1f ms\n", Median(passTimes),
         Median(passCounts), Median(firstFrames));
  CFlipAnimation::SetFrameObserver(nullptr);
  book.Destroy();
  host.Destroy();
  DeleteFolder(folder);
  OleUninitialize();
  return 0;
}
