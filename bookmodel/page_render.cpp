// RenderPageImage and its spread cache: the page image's size, the paper
// (book_paper.cpp), a kept pre-rendered spread, then the layers of
// page_render_frames.cpp, page_render_objects.cpp and page_render_covers.cpp.
// Values from the profile and the object records are checked where they are
// used: a damaged book draws less, never out of bounds, and its stored bytes
// stay as they are.
#include "bookmodel/page_render.h"

#include <cstring>
#include <memory>

#include "bookmodel/page_render_layers.h"
#include "foundation/paths.h"
#include "foundation/processes.h"

namespace page_render {

bool Renderer::DrawPrerendered() {
  if (info->finalOutput || OnePage() || info->quality || Printing() || book->m_nViewMode != kViewerMode) return false;
  const std::wstring path =
      JoinPath(JoinPath(book->GetFilesFolder(), L"scache"), FormatText(L"%08d.jpg", int(info->index)));
  if (PathExists(path) != kPathFile) return false;
  CImg picture;
  SIZE want = size;
  if (!picture.LoadScaled(path, &want, false, 0, nullptr)) return false;
  DrawPicture(dc, picture, ImageRect(), ImageRect(), false);
  return true;
}

void Renderer::SpreadLayer() {
  if (info->index < 0 || info->index >= book->GetSpreadCount()) return;
  if (DrawPrerendered()) return;
  FrameLayer();
  TopLayer();
}

}  // namespace page_render

void DrawSpreadLayer(HDC dc, POINT origin, SIZE size, _RENDERINFO* info, CBook* book) {
  if (!dc || !info || !info->profile || !book || size.cx <= 0 || size.cy <= 0) return;
  page_render::Renderer r{dc, origin, size, info, book, *info->profile};
  r.SpreadLayer();
}

void DrawCoverLayer(HDC dc, POINT origin, SIZE size, _RENDERINFO* info, CBook* book) {
  if (!dc || !info || !info->profile || !book || size.cx <= 0 || size.cy <= 0) return;
  if (info->index != kRenderFrontCover && info->index != kRenderBackCover && info->index != kRenderSpine) return;
  page_render::Renderer r{dc, origin, size, info, book, *info->profile};
  r.CoverLayer();
}

namespace {

// The request's page image size, after putting its page choice in range;
// false for a request past the book.
bool PageImageSize(_RENDERINFO* info, CBook* book, SIZE* size) {
  const _BOOKPROFILE& profile = *info->profile;
  if (info->index < kRenderSpine) return false;
  if (info->index >= 0 && info->index >= profile.ImageCount()) return false;
  if (info->index == kRenderSpine) info->onePage = 0;
  if (info->onePage < 0 || info->onePage > 2) info->onePage = 0;
  const int pageW = profile.PageWidthForUse(), pageH = profile.PageHeightForUse();
  *size = {info->onePage ? pageW : 2 * pageW, pageH};
  if (info->index == kRenderSpine) size->cx = book->GetSpineWidth(profile);
  return size->cx > 0;
}

std::unique_ptr<CImg> NewImage(SIZE size) {
  auto image = std::make_unique<CImg>();
  if (!image->Create(size.cx, size.cy, 24)) return nullptr;
  return image;
}

// `spare` when it has the size (fresh memory costs more to touch than the
// drawing into it), else a new image; null when none can be made.
std::unique_ptr<CImg> TakeImage(std::unique_ptr<CImg>& spare, SIZE size) {
  std::unique_ptr<CImg> image = std::move(spare);
  if (image && image->GetWidth() == size.cx && image->GetHeight() == size.cy && image->GetBPP() == 24 &&
      image->IsDIBSection())
    return image;
  return NewImage(size);
}

void CopyFrameInfos(const FrameInfoArray& from, FrameInfoArray& to) {
  to.clear();
  for (const auto& fi : from) to.push_back(std::make_unique<_FRAMEINFO>(*fi));
}

// Same sizes, both 24-bit DIB sections.
void CopyPixels(const CImg& from, const CImg& to) {
  GdiFlush();  // what GDI drew into the source is in its bits
  const BgrPixels src = from.Pixels(), dst = to.Pixels();
  for (int y = 0; y < src.height; ++y) memcpy(dst.Row(y), src.Row(y), size_t(src.width) * 3);
}

// Everything the frame pass reads, as bytes: a different key is a different
// picture. The photo and text files by their write time and size, the
// thumbnails by identity (a changed photo gets a new one).
std::string FramePassKey(_RENDERINFO* info, CBook* book) {
  std::string key;
  auto put = [&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
  auto putValue = [&put](const auto& v) { put(&v, sizeof v); };
  auto putText = [&](const std::wstring& s) {
    putValue(s.size());
    put(s.data(), s.size() * sizeof(wchar_t));
  };
  auto putFile = [&](const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) data = {};
    putValue(data.dwFileAttributes);
    putValue(data.ftLastWriteTime);
    putValue(data.nFileSizeHigh);
    putValue(data.nFileSizeLow);
  };
  const CBook* identity = book;
  putValue(identity);
  for (int32_t v : {info->index, info->onePage, info->collect, info->quality, info->finalOutput,
                    int32_t(book->m_nViewMode), int32_t(book->m_nEdition)})
    putValue(v);
  put(info->profile->bytes, sizeof info->profile->bytes);
  for (const auto& frame : book->m_arrSpreadPages[info->index]->m_arrFrames) {
    uint8_t position[CFramePos::kRecordSize];
    frame->m_position.Write(position);
    put(position, sizeof position);
    putText(frame->m_strPhotoPath);
    putText(frame->m_strInfoPath);
    putFile(frame->m_strPhotoPath);
    putFile(frame->m_strInfoPath);
    const CImg* thumbnail = frame->IsUsed() ? frame->GetThumbnail() : nullptr;
    putValue(thumbnail);
    putValue(frame->m_szImage);
  }
  return key;
}

}  // namespace

CImg* RenderPageImage(_RENDERINFO* info, CBook* book) {
  if (!info || !info->profile || !book) return nullptr;
  SIZE size;
  std::unique_ptr<CImg> image;
  const bool spread = info->index >= 0 && info->index < book->GetSpreadCount();
  // Paper tiles cover every pixel: white only where they may leave some.
  if (!PageImageSize(info, book, &size) || !(image = NewImage(size)) ||
      (!(spread && book->PaperCoversAll()) && !FillImage(image.get(), size.cx, size.cy, page_render::kWhite)))
    return nullptr;
  HDC dc = image->GetDC();
  if (!dc) return nullptr;
  if (info->index < 0) {
    DrawCoverLayer(dc, POINT{0, 0}, size, info, book);
  } else if (spread) {
    book->DrawPaper(dc, size.cx, size.cy);
    DrawSpreadLayer(dc, POINT{0, 0}, size, info, book);
  }
  image->ReleaseDC();
  return image.release();
}

SpreadBaseCache::SpreadBaseCache() = default;
SpreadBaseCache::~SpreadBaseCache() = default;

void SpreadBaseCache::Clear() {
  key_.clear();
  base_.reset();
  frames_.clear();
}

void SpreadBaseCache::Recycle(CImg* image) { spare_.reset(image); }

CImg* SpreadBaseCache::Render(_RENDERINFO* info, CBook* book) {
  lastReused_ = false;
  const bool keepable = info && info->profile && book && info->index >= 0 && info->index < book->GetSpreadCount() &&
                        info->onePage == 0 && !info->finalOutput && !info->printJob && !info->frameInfos &&
                        // never a pre-rendered spread
                        (info->quality || book->m_nViewMode != page_render::kViewerMode);
  if (!keepable) return RenderPageImage(info, book);
  SIZE size;
  if (!PageImageSize(info, book, &size)) return nullptr;
  std::string key = FramePassKey(info, book);
  const bool reuse = base_ && key == key_ && base_->GetWidth() == size.cx && base_->GetHeight() == size.cy;
  if (!reuse) {
    std::unique_ptr<CImg> base = TakeImage(base_, size);
    Clear();
    HDC dc = base && (book->PaperCoversAll() || FillImage(base.get(), size.cx, size.cy, page_render::kWhite))
                 ? base->GetDC()
                 : nullptr;
    if (!dc) return nullptr;
    book->DrawPaper(dc, size.cx, size.cy);
    page_render::Renderer{dc, POINT{0, 0}, size, info, book, *info->profile}.FrameLayer();
    base->ReleaseDC();
    base_ = std::move(base);
    key_ = std::move(key);
    if (info->collect) CopyFrameInfos(book->m_arrFrameInfos, frames_);
  }
  std::unique_ptr<CImg> image = TakeImage(spare_, size);
  if (!image) return nullptr;
  CopyPixels(*base_, *image);
  if (info->collect && reuse) CopyFrameInfos(frames_, book->m_arrFrameInfos);
  lastReused_ = reuse;
  HDC dc = image->GetDC();
  if (!dc) return nullptr;
  page_render::Renderer{dc, POINT{0, 0}, size, info, book, *info->profile}.TopLayer();
  image->ReleaseDC();
  return image.release();
}
