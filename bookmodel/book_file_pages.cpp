// Pages of rendered book files and of printing come from the page renderer.
#include "bookmodel/book.h"
#include "bookmodel/book_file.h"
#include "bookmodel/page_render.h"
#include "bookmodel/print_driver.h"
#include "foundation/img.h"

BookPageRenderer DefaultBookPageRenderer() {
  return [](CBook& book, const _BOOKPROFILE& profile, int index, std::vector<RenderedMedia>& media) {
    // Covers may change the profile they are drawn with; the caller's copy stays.
    auto copy = std::make_unique<_BOOKPROFILE>(profile);
    FrameInfoArray frames;
    _RENDERINFO info;
    info.profile = copy.get();
    info.index = index;
    info.finalOutput = 1;
    // Spine and covers are drawn as one page, indexes from 0 as a whole spread.
    info.onePage = index < 0 ? 1 : 0;
    info.quality = 1;
    info.frameInfos = &frames;
    // The unique_ptr takes over the returned image. `frames` is read only after this call, since
    // the renderer reaches it through info.frameInfos. A null image is passed on for the caller to
    // treat as a failure.
    std::unique_ptr<CImg> image(RenderPageImage(&info, &book));
    for (const auto& f : frames)
      media.push_back({f->rcImage, f->strSource, int(f->nMediaKind), int(f->bShowControls)});
    return image;
  };
}

PrintPageDrawer DefaultPrintPageDrawer() {
  return [](HDC dc, CBook& book, const PrintPageRequest& request) {
    _RENDERINFO info;
    info.profile = &book.m_profile;
    info.index = request.index;
    info.finalOutput = 1;
    info.onePage = request.onePage;
    info.quality = 1;
    info.printJob = request.job;
    const int pageWidth = book.m_profile.PageWidthForUse(), pageHeight = book.m_profile.PageHeightForUse();
    // For pages of 800 by 600 a single page is drawn 800 wide and a spread 1600 wide, both 600
    // high.
    const SIZE size = {request.onePage ? pageWidth : 2 * pageWidth, pageHeight};
    if (request.index < 0)
      DrawCoverLayer(dc, request.origin, size, &info, &book);
    else
      DrawSpreadLayer(dc, request.origin, size, &info, &book);
    return true;
  };
}
