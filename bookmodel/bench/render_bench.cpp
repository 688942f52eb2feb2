// Times RenderPageImage of one spread with six photo frames (run by hand, not
// part of the suite; asserts nothing):
//   warm     thumbnails already in memory,
//   cache    thumbnails loaded from the cache files,
//   cold     no cache: every 24-megapixel photo decoded (scaled) and cached,
// at 1024 x 768 and 2048 x 1536, next to a reference measured in the same
// run: the six thumbnails drawn into the same areas by GDI+'s high-quality
// bicubic mode (the drawing the renderer replaces with its own resampler).
//   bookmodel_render_bench.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/page_render.h"
#include "foundation/bench/bench_common.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/portable/parallel_bands.h"

namespace {

std::vector<CFramePos> SixFrames() {
  std::vector<CFramePos> positions;
  for (int i = 0; i < 6; ++i) {
    CFramePos p;
    p.kind = i % 2;
    const int32_t left = 400 + (i % 3) * 3200, top = i < 3 ? 500 : 5200;
    p.photo = {left, top, left + 2800, top + 4300};
    positions.push_back(p);
  }
  return positions;
}

double RenderMs(CBook& book) {
  _RENDERINFO info;
  info.profile = &book.m_profile;
  const double start = bench::NowMs();
  std::unique_ptr<CImg> page(RenderPageImage(&info, &book));
  const double ms = bench::NowMs() - start;
  return page ? ms : -1;
}

// The reference: the six thumbnails into their areas by GDI+ high quality.
double GdiplusDrawMs(CBook& book, SIZE spread) {
  CImg target;
  if (!target.Create(spread.cx, spread.cy, 24)) return -1;
  HDC dc = target.GetDC();
  const double start = bench::NowMs();
  for (const auto& frame : book.m_arrSpreadPages[0]->m_arrFrames) {
    SpreadRect r;
    CalcFrameImageRect(frame->m_position, nullptr, spread.cx, spread.cy, &r, false);
    if (CImg* thumb = frame->GetThumbnail()) thumb->DrawHighQuality(dc, RECT{r.left, r.top, r.right, r.bottom});
  }
  const double ms = bench::NowMs() - start;
  target.ReleaseDC();
  return ms;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  std::wstring temp;
  MakeTempFileName(temp, L".tmp");
  const std::wstring folder = JoinPath(temp, L"book");  // not a temporary book the book would delete
  if (!CreateFolderPath(folder)) return 1;
  std::vector<std::wstring> photos;
  if (!bench::WriteCameraPhotos(folder, L"photo", 6, photos)) {
    std::printf("cannot write the photos\n");
    return 1;
  }
  std::printf("6-frame spread, photos %s, %d runs\n", bench::DescribePhoto(photos[0]).c_str(), runs);
  std::printf("threads for a photo's resampling in bands: %d\n", int(BandThreads()));
  bench::PrintLoad("at the start");
  for (SIZE page : {SIZE{512, 768}, SIZE{1024, 1536}}) {
    CBook book;
    book.m_strBookDir = folder;
    book.m_bOwnFolder = 1;
    book.m_nViewMode = 101;
    book.m_arrFramePos = SixFrames();
    book.m_profile.SetPageSize(uint16_t(page.cx), uint16_t(page.cy));
    for (const std::wstring& p : photos) book.AddImage(p);
    std::vector<double> cold, cache, warm, gdiplus;
    for (int run = 0; run < runs; ++run) {
      for (const auto& frame : book.m_arrSpreadPages[0]->m_arrFrames) frame->DiscardCache();
      cold.push_back(RenderMs(book));
      for (const auto& frame : book.m_arrSpreadPages[0]->m_arrFrames) frame->DiscardThumbnail();
      cache.push_back(RenderMs(book));
      warm.push_back(RenderMs(book));
      gdiplus.push_back(GdiplusDrawMs(book, SIZE{2 * page.cx, page.cy}));
    }
    const double w = bench::Median(warm), g = bench::Median(gdiplus);
    std::printf("%4ld x %4ld  warm (target 16.7 ms at 2048 x 1536): %s\n", 2 * page.cx, page.cy,
                bench::Format(warm).c_str());
    std::printf("             from cache files: %s\n             cold: %s\n", bench::Format(cache).c_str(),
                bench::Format(cold).c_str());
    std::printf("             GDI+ HQ draw of the thumbnails alone (reference): %s; warm / GDI+ %.2fx\n",
                bench::Format(gdiplus).c_str(), g > 0 ? w / g : 0.0);
    // Where a warm render's time goes.
    std::vector<double> image, paper, frames;
    for (int run = 0; run < runs; ++run) {
      _RENDERINFO info;
      info.profile = &book.m_profile;
      const double a = bench::NowMs();
      CImg target;
      if (!target.Create(2 * page.cx, page.cy, 24) ||
          (!book.PaperCoversAll() && !FillImage(&target, 2 * page.cx, page.cy, RGB(255, 255, 255))))
        break;
      const double b = bench::NowMs();
      HDC dc = target.GetDC();
      book.DrawPaper(dc, 2 * page.cx, page.cy);
      GdiFlush();
      const double c = bench::NowMs();
      DrawSpreadLayer(dc, POINT{0, 0}, SIZE{2 * page.cx, page.cy}, &info, &book);
      GdiFlush();
      const double d = bench::NowMs();
      target.ReleaseDC();
      image.push_back(b - a);
      paper.push_back(c - b);
      frames.push_back(d - c);
    }
    std::printf("             of a warm render: new image (white under paper that may leave some) %s; paper %s; frames and objects %s\n",
                bench::Format(image).c_str(), bench::Format(paper).c_str(), bench::Format(frames).c_str());
  }
  bench::PrintLoad("at the end");
  DeleteFolder(temp);
  return 0;
}
