// Not a test: page turns in the viewer, for spreads of six 24-megapixel
// camera-like photos at 1024 x 768 and 1600 x 1200 (caches warm: every spread
// shown once before the timing). Three ways of turning, each a sweep from the
// front cover to the back cover and back:
//   reader  the next key after the viewer has rendered the pages of the next
//           turns in idle time, as a reader looks at the spread first;
//   quick   the next key as soon as a turn ends, before anything is rendered
//           ahead;
// and the turns to and from the covers apart from those between spreads.
// Prints per size and kind the frame times and the time from the key to the
// first frame on screen (median, p95, max), frames a turn, the key to the
// painted spread against a plain repaint of the cached spread (reference,
// same run), and where a frame's and a first frame's time goes.
//
//   tools/wine-run.sh build/win64/bin/editor_turn_bench.exe [sweeps] [WxH...]
// A size needs a screen that holds it with the band the pages lift into.
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "editor/bench/bench_support.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/flip_wnd.h"
#include "foundation/bench/bench_common.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "framework/window.h"

namespace {

void WaitForRenderingAhead(const CBookWnd& book) {
  DWORD start = GetTickCount();
  while (book.IsRenderingAhead() && GetTickCount() - start < 5000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    Pump();
  }
}

// The figures of one kind of turn.
struct Series {
  std::vector<double> frames, firstFrames, turns, repaints, framesPerTurn;
  std::vector<double> draw, shape, copy, flush, begin, rendered;
  std::vector<double> firstDraw, firstShape, firstCopy, firstFlush;  // the first frame's steps
};

bool IsCover(const CBookWnd& book) { return book.m_bFrontCover || book.m_bBackCover; }

// Turns the pages of a book of `pageWidth` x `pageHeight` pages (two to a
// spread) in a viewer window that shows them at that size.
bool MeasureSize(const std::wstring& folder, int photoCount, int pageWidth, int pageHeight, int sweeps,
                 std::map<std::string, Series>& out) {
  CBookWnd book;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  book.m_profile.SetPageSize(pageWidth, pageHeight);
  book.m_profile.SetSpineWidth(60);
  book.m_profile.SetLayoutChoice(5, 0);  // six photos a spread
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  for (int i = 0; i < photoCount; ++i) book.AddImage(JoinPath(folder, L"p" + std::to_wstring(i) + L".jpg"));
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
  const int spreads = book.GetSpreadCount();
  // Warm: every spread once, then back to the front cover.
  for (int i = 0; i < spreads + 1; ++i) SendMessageW(book.hwnd(), WM_KEYDOWN, VK_NEXT, 0), Pump();
  SendMessageW(book.hwnd(), WM_KEYDOWN, VK_HOME, 0);
  Pump();
  WaitForRenderingAhead(book);

  LARGE_INTEGER lastFrame = {}, key = {};
  bool timing = false;
  Series* series = nullptr;
  CFlipAnimation::SetFrameObserver([&](CFlipAnimation& animation) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (!timing || !series) return;
    const CFlipAnimation::FrameStats& st = animation.Stats();
    if (lastFrame.QuadPart) {
      series->frames.push_back(bench::Millis(lastFrame, now));
      series->draw.push_back(st.drawMs);
      series->shape.push_back(st.shapeMs);
      series->copy.push_back(st.copyMs);
      series->flush.push_back(st.flushMs);
    } else {
      series->firstFrames.push_back(bench::Millis(key, now));
      series->firstDraw.push_back(st.drawMs);
      series->firstShape.push_back(st.shapeMs);
      series->firstCopy.push_back(st.copyMs);
      series->firstFlush.push_back(st.flushMs);
      series->begin.push_back(st.beginMs);
      series->rendered.push_back(st.pagesRendered);
    }
    lastFrame = now;
  });
  // A sweep: front cover to back cover and back, 2 * (spreads + 1) turns.
  for (const char* kind : {"reader", "quick"}) {
    const bool quick = kind[0] == 'q';
    for (int sweep = 0; sweep < sweeps; ++sweep) {
      for (int i = 0; i < 2 * (spreads + 1); ++i) {
        const bool forward = i < spreads + 1;
        const bool fromCover = IsCover(book);
        // Where the key leads: a cover after the last spread either way.
        const bool toCover = forward ? book.m_nCurSpread >= spreads - 1 && !book.m_bFrontCover
                                     : book.m_nCurSpread <= 0 && !book.m_bBackCover;
        series = &out[std::string(kind) + (fromCover || toCover ? " cover" : " spreads")];
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        key = a;
        lastFrame.QuadPart = 0;
        timing = true;
        SendMessageW(book.hwnd(), WM_KEYDOWN, forward ? VK_NEXT : VK_PRIOR, 0);
        timing = false;
        if (CFlipAnimation* anim = book.FlipAnimation()) series->framesPerTurn.push_back(anim->Stats().passes);
        if (quick) continue;  // the next key at once: nothing rendered ahead, nothing pumped
        UpdateWindow(host.hwnd());
        Pump();
        GdiFlush();
        QueryPerformanceCounter(&b);
        series->turns.push_back(bench::Millis(a, b));
        QueryPerformanceCounter(&a);
        book.Refresh(FALSE);
        Pump();
        GdiFlush();
        QueryPerformanceCounter(&b);
        series->repaints.push_back(bench::Millis(a, b));
        // A reader looks at the spread before the next key: the pages of the
        // next turns are rendered ahead meanwhile.
        WaitForRenderingAhead(book);
      }
      Pump();
      WaitForRenderingAhead(book);
    }
  }
  CFlipAnimation::SetFrameObserver(nullptr);
  book.Destroy();
  host.Destroy();
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int sweeps = argc > 1 ? std::max(1, _wtoi(argv[1])) : 3;
  std::vector<std::pair<int, int>> sizes;
  for (int i = 2; i < argc; ++i) {
    int w = 0, h = 0;
    if (swscanf(argv[i], L"%dx%d", &w, &h) == 2 && w > 0 && h > 0) sizes.push_back({w, h});
  }
  if (sizes.empty()) sizes = {{1024, 768}, {1600, 1200}};
  OleInitialize(nullptr);
  const int photoCount = 30;
  std::vector<std::wstring> photos;
  const std::wstring folder = bench::TempPhotoFolder(L"turn_bench.tmp", L"p", photoCount, photos);
  if (folder.empty()) return 1;
  printf("page turns: five spreads of six photos (%s), caches warm, %d sweeps cover to cover and back a kind\n",
         bench::DescribePhoto(photos[0]).c_str(), sweeps);
  bench::PrintLoad("at the start");
  for (auto [w, h] : sizes) {
    std::map<std::string, Series> all;
    if (!MeasureSize(folder, photoCount, w / 2, h, sweeps, all)) continue;
    for (const auto& [kind, r] : all) {
      printf("%dx%d %s: %zu turns, %.0f frames a turn\n", w, h, kind.c_str(), r.firstFrames.size(),
             bench::Percentile(r.framesPerTurn, 0.5));
      printf("  frame (target p95 16.7 ms): %s\n", bench::Format(r.frames).c_str());
      printf("    of which pages drawn %s; window shapes %s; copy onto the window %s; paints flushed %s\n",
             bench::Format(r.draw).c_str(), bench::Format(r.shape).c_str(), bench::Format(r.copy).c_str(),
             bench::Format(r.flush).c_str());
      printf("  key to first frame (target p95 50 ms): %s\n", bench::Format(r.firstFrames).c_str());
      printf("    of which capture and pages rendered before the first frame %s; pages the turn rendered itself: "
             "median %.0f, max %.0f\n",
             bench::Format(r.begin).c_str(), bench::Percentile(r.rendered, 0.5), bench::Percentile(r.rendered, 1.0));
      printf("    then the first frame's pages drawn %s; window shapes and shown %s; copy onto the window %s; "
             "paints flushed %s\n",
             bench::Format(r.firstDraw).c_str(), bench::Format(r.firstShape).c_str(), bench::Format(r.firstCopy).c_str(),
             bench::Format(r.firstFlush).c_str());
      if (!r.turns.empty())
        printf("  key to painted spread %s; repaint of the cached spread (reference) %s\n",
               bench::Format(r.turns).c_str(), bench::Format(r.repaints).c_str());
    }
  }
  bench::PrintLoad("at the end");
  DeleteFolder(folder);
  OleUninitialize();
  return 0;
}
