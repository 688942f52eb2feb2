// Not a test: the time from the end of a shape drag to the repainted spread
// in the book window in edit mode, for a 1024 x 768 spread of six 24-megapixel
// camera-like photos whose thumbnails come from the cache, with the book
// window fitted into the book frame as the editor places it in a maximised
// window on a 1280 x 1024 screen (so the page viewer shows the spread
// resampled): the preview is dropped, the shape is added and the spread
// painted anew (the objects drawn over the kept spread below them). Prints
// median, p95 and maximum, and as the reference measured in the same run a
// plain repaint of the rendered spread, and where the time goes, with a whole
// render of the spread for comparison.
//
//   tools/wine-run.sh build/win64/bin/editor_shape_bench.exe [drags]
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/page_render.h"
#include "editor/bench/bench_support.h"
#include "editor/shell/view_layout.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/bench/bench_common.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "framework/window.h"

int wmain(int argc, wchar_t** argv) {
  const int drags = argc > 1 ? std::max(1, _wtoi(argv[1])) : 30;
  OleInitialize(nullptr);
  std::vector<std::wstring> photos;
  const std::wstring folder = bench::TempPhotoFolder(L"shape_bench.tmp", L"photo", 6, photos);
  if (folder.empty()) return 1;

  CBookWnd book;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  book.m_profile.SetPageSize(512, 768);
  book.m_profile.SetSpineWidth(60);
  book.m_profile.SetLayoutChoice(5, 0);  // six photos a spread
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  for (const std::wstring& photo : photos) book.AddImage(photo);
  // The thumbnails into their cache files, then dropped from memory: the
  // spread's photos are read from the cache as the editor reads them.
  book.BuildThumbnailCache();
  for (const auto& frame : book.m_arrSpreadPages[0]->m_arrFrames) frame->DiscardThumbnail();
  book.m_bFrontCover = 0;
  book.m_nCurSpread = 0;
  book.m_nViewMode = 0;  // edit mode
  // The book frame of the editor's main view, maximised on a 1280 x 1024
  // screen (the view's client about 1272 x 900), holds the book window.
  const RECT frame = BookFrameRect(1272, 900, 0, 0, 512, 768);
  BenchHost host;
  host.Create(nullptr, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
              RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top});
  book.CreateIn(host.hwnd());
  book.FitToParent();
  book.Refresh(TRUE);
  Pump();
  RECT viewer = {};
  if (book.PageWnd() && book.PageWnd()->hwnd()) GetClientRect(book.PageWnd()->hwnd(), &viewer);
  std::printf("edit mode; book frame %ld x %ld, page viewer %ld x %ld showing a 1024 x 768 spread; photos %s\n",
              frame.right - frame.left, frame.bottom - frame.top, viewer.right, viewer.bottom,
              bench::DescribePhoto(photos[0]).c_str());
  bench::PrintLoad("at the start");

  std::vector<double> ends, repaints, viewerOnly;
  _SPSHAPE drawing;
  drawing.kind = kShapeRectangle;
  drawing.lineWidth = 6;
  drawing.colour = RGB(255, 0, 0);
  for (int i = 0; i < drags; ++i) {
    // The drag as it stands at its end: the preview of the box on show.
    drawing.box = {100 + i, 100, 400 + i, 300};
    book.m_pDrawingShape = &drawing;
    book.Refresh(TRUE);
    Pump();
    GdiFlush();

    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    book.m_pDrawingShape = nullptr;
    book.AddSpshape(drawing.lineWidth, RECT{drawing.box.left, drawing.box.top, drawing.box.right, drawing.box.bottom},
                    drawing.kind, 0, viewer.right, viewer.bottom, POINT{0, 0}, POINT{-1, -1}, drawing.colour);
    book.Refresh(TRUE);
    UpdateWindow(host.hwnd());
    Pump();
    GdiFlush();
    QueryPerformanceCounter(&b);
    ends.push_back(bench::Millis(a, b));

    QueryPerformanceCounter(&a);
    book.PageWnd()->DiscardImage();
    RedrawWindow(book.PageWnd()->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    GdiFlush();
    QueryPerformanceCounter(&b);
    viewerOnly.push_back(bench::Millis(a, b));

    QueryPerformanceCounter(&a);
    book.Refresh(FALSE);
    Pump();
    GdiFlush();
    QueryPerformanceCounter(&b);
    repaints.push_back(bench::Millis(a, b));
  }
  const double end = bench::Median(ends), repaint = bench::Median(repaints);
  std::printf("%d drags\n", drags);
  std::printf("end of a shape drag to the repainted spread (target 16.7 ms): %s\n", bench::Format(ends).c_str());
  std::printf("repaint of the rendered spread (reference): %s\n", bench::Format(repaints).c_str());
  std::printf("ratio of medians: %.2f\n", repaint > 0 ? end / repaint : 0.0);
  std::printf("render and paint of the page viewer alone: %s\n", bench::Format(viewerOnly).c_str());
  {
    // Where the time goes: a whole render of the spread (what every repaint
    // cost before the spread below the objects was kept), the objects drawn
    // over the kept spread, and the plain copy onto the page viewer.
    std::vector<double> full, objects, copy;
    SpreadBaseCache cache;
    for (int i = 0; i < 10; ++i) {
      LARGE_INTEGER a, b;
      _RENDERINFO info;
      info.profile = &book.m_profile;
      info.index = 0;
      info.collect = 1;
      info.quality = 1;
      QueryPerformanceCounter(&a);
      std::unique_ptr<CImg> img(RenderPageImage(&info, &book));
      QueryPerformanceCounter(&b);
      full.push_back(bench::Millis(a, b));
      if (!img) break;
      QueryPerformanceCounter(&a);
      std::unique_ptr<CImg> kept(cache.Render(&info, &book));
      GdiFlush();
      QueryPerformanceCounter(&b);
      if (cache.LastReused()) objects.push_back(bench::Millis(a, b));
      if (!kept) break;
      cache.Recycle(kept.release());
      HDC dc = GetDC(book.PageWnd()->hwnd());
      QueryPerformanceCounter(&a);
      img->BitBlt(dc, 0, 0, SRCCOPY);
      GdiFlush();
      QueryPerformanceCounter(&b);
      copy.push_back(bench::Millis(a, b));
      ReleaseDC(book.PageWnd()->hwnd(), dc);
    }
    std::printf("of which: whole render of the spread %s; objects over the kept spread %s; copy onto the page "
                "viewer %s\n",
                bench::Format(full).c_str(), bench::Format(objects).c_str(), bench::Format(copy).c_str());
  }
  {
    // A page viewer of another size (the editor fits the book to its window)
    // resamples the spread once per change: ours against GDI+'s high quality.
    _RENDERINFO info;
    info.profile = &book.m_profile;
    info.index = 0;
    info.quality = 1;
    std::unique_ptr<CImg> img(RenderPageImage(&info, &book));
    CImg scaled, edited;
    if (img && scaled.Create(viewer.right, viewer.bottom, 24) &&
        edited.Create(img->GetWidth(), img->GetHeight(), 24)) {
      // The spread after an edit: a box of the drag's size drawn over it.
      if (HDC from = img->GetDC()) {
        if (HDC to = edited.GetDC()) {
          BitBlt(to, 0, 0, img->GetWidth(), img->GetHeight(), from, 0, 0, SRCCOPY);
          HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
          const RECT box = {100, 100, 400, 300};
          FrameRect(to, &box, red);
          DeleteObject(red);
          edited.ReleaseDC();
        }
        img->ReleaseDC();
      }
      GdiFlush();
      const PixelRect whole{0, 0, viewer.right, viewer.bottom};
      const int32_t bands = ResampleBands(int64_t(viewer.right) * viewer.bottom);
      std::vector<double> ours, banded, part, gdiplus;
      for (int i = 0; i < 10; ++i) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        ResamplePixels(img->Pixels(), scaled.Pixels(), ResampleFilter::kBicubic);
        QueryPerformanceCounter(&b);
        ours.push_back(bench::Millis(a, b));
        QueryPerformanceCounter(&a);
        ResamplePixelsPart(img->Pixels(), scaled.Pixels(), ResampleFilter::kBicubic, whole, bands);
        QueryPerformanceCounter(&b);
        banded.push_back(bench::Millis(a, b));
        // What the viewer does after an edit: finds the pixels that changed
        // and resamples only what reads them, in bands.
        QueryPerformanceCounter(&a);
        const PixelRect changed = ResampledPart(img->GetWidth(), img->GetHeight(), viewer.right, viewer.bottom,
                                                ResampleFilter::kBicubic, ChangedPixels(img->Pixels(), edited.Pixels()));
        ResamplePixelsPart(edited.Pixels(), scaled.Pixels(), ResampleFilter::kBicubic, changed,
                           ResampleBands(int64_t(changed.right - changed.left) * (changed.bottom - changed.top)));
        QueryPerformanceCounter(&b);
        part.push_back(bench::Millis(a, b));
        QueryPerformanceCounter(&a);
        HDC dc = scaled.GetDC();
        img->DrawHighQuality(dc, RECT{0, 0, viewer.right, viewer.bottom});
        scaled.ReleaseDC();
        GdiFlush();
        QueryPerformanceCounter(&b);
        gdiplus.push_back(bench::Millis(a, b));
      }
      std::printf("the spread resampled for the page viewer: whole on one thread median %.1f ms; whole in %d bands "
                  "%.1f ms; after an edit (a 300 x 200 box: the changed pixels found, the part that reads them "
                  "resampled) %.1f ms (GDI+ high quality, whole: %.1f ms)\n",
                  bench::Median(ours), int(bands), bench::Median(banded), bench::Median(part), bench::Median(gdiplus));
    }
  }
  bench::PrintLoad("at the end");
  book.Destroy();
  host.Destroy();
  DeleteFolder(folder);
  OleUninitialize();
  return 0;
}
