// Cover, back-cover and spine images of a book.
#include <memory>

#include "bookmodel/book.h"
#include "bookmodel/book_prompts.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/user_files.h"

namespace {

// Loads `source`, scales it to cover the page keeping its aspect, cuts the
// page out of its centre and saves it as JPEG. The previous file stays when
// the image cannot be loaded or saved.
bool SavePageSizedImage(const std::wstring& source, const std::wstring& target, int pageWidth, int pageHeight) {
  CImg image;
  // An image without a positive width and height is refused here, before its size enters the
  // scaling.
  if (!LoadImageFile(source, &image) || image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
  SIZE scaled = {image.GetWidth(), image.GetHeight()};
  ScaleToFill(&scaled, pageWidth, pageHeight);
  if ((scaled.cx != image.GetWidth() || scaled.cy != image.GetHeight()) && !image.Resample(scaled, 0)) return false;
  // A 1500 x 1000 scaled image on a 1000 x 1000 page gives left 250 and top 0; an odd surplus
  // pixel is cut from the right or bottom.
  int left = (scaled.cx - pageWidth) / 2, top = (scaled.cy - pageHeight) / 2;
  std::unique_ptr<CImg> page(CopyImageRect(&image, RECT{left, top, left + pageWidth, top + pageHeight}));
  return page && page->SaveAsJpeg(target);
}

// An empty source deletes the target file; true when the image is set.
bool SetBookImage(CBook& book, const std::wstring& source, const wchar_t* fileName, std::wstring& heldPath) {
  // Without its own folder the book only remembers the path; the image is not opened, so true says
  // nothing about whether it loads.
  if (!book.m_bOwnFolder) {
    heldPath = source;
    return true;
  }
  std::wstring target = JoinPath(book.m_strBookDir, fileName);
  // A target that is not there already counts as cleared; only a failed deletion gives false.
  if (source.empty()) return PathExists(target) != kPathFile || DeleteFileForce(target);
  return SavePageSizedImage(source, target, book.m_profile.PageWidthForUse(), book.m_profile.PageHeightForUse());
}

}  // namespace

bool CBook::SetFrontCoverImage(const std::wstring& path) {
  return SetBookImage(*this, path, kFrontCoverFileName, m_strFrontCoverPath);
}

bool CBook::SetBackCoverImage(const std::wstring& path) {
  return SetBookImage(*this, path, kBackCoverFileName, m_strBackCoverPath);
}

bool CBook::SetSpineImage(const std::wstring& path) {
  // The cached picture goes before any step that can fail, so SpineImageSize next reads whatever
  // file is then on disk.
  delete m_pSpineImage;
  m_pSpineImage = nullptr;
  if (!m_bOwnFolder) {
    m_strSpinePath = path;
    return true;
  }
  std::wstring target = JoinPath(m_strBookDir, kSpineFileName);
  if (path.empty()) return PathExists(target) != kPathFile || DeleteFileForce(target);
  CImg image;
  if (!LoadImageFile(path, &image) || image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
  const int h = m_profile.PageHeightForUse();
  // 64-bit values keep w0 * h and 4 * w0 from overflowing.
  const int64_t w0 = image.GetWidth(), h0 = image.GetHeight();
  // The width is capped at a quarter of the height. With h 2000, a 100 x 1000 image keeps its
  // aspect as 200 x 2000, while a 500 x 1000 one is squeezed to 500 x 2000.
  SIZE size = h0 < 4 * w0 ? SIZE{h / 4, h} : SIZE{LONG(w0 * h / h0), h};
  // A very thin image, such as 1 x 5000 at h 2000, would round down to width 0.
  if (size.cx < 1) size.cx = 1;
  return image.Resample(size, 0) && image.SaveAsJpeg(target);
}

bool CBook::SpineImageSize(SIZE& size) {
  // Loaded on first use and kept until SetSpineImage drops it; a failed load is tried again on the
  // next call.
  if (!m_pSpineImage && !m_strBookDir.empty()) {
    std::wstring path = JoinPath(m_strBookDir, kSpineFileName);
    if (PathExists(path) == kPathFile) {
      auto image = std::make_unique<CImg>();
      if (LoadImageFile(path, image.get())) m_pSpineImage = image.release();
    }
  }
  if (!m_pSpineImage) return false;
  size = {m_pSpineImage->GetWidth(), m_pSpineImage->GetHeight()};
  return size.cx > 0 && size.cy > 0;
}

bool SetCoverPicture(CBook& book, CoverPicture which, const std::wstring& path, HWND owner) {
  const bool set = which == CoverPicture::kFront  ? book.SetFrontCoverImage(path)
                   : which == CoverPicture::kSpine ? book.SetSpineImage(path)
                                                   : book.SetBackCoverImage(path);
  if (set) return true;
  // Taken before the probe load, which can overwrite the thread's last error.
  const DWORD error = GetLastError();
  CImg probe;
  // A source that does not load returns false without a message here. If it loads, or the path is
  // empty and a deletion failed, the failure is reported against the book's own file.
  if (!path.empty() && !LoadImageFile(path, &probe)) return false;
  const std::wstring file = which == CoverPicture::kFront  ? book.GetFrontCoverPath()
                            : which == CoverPicture::kSpine ? book.GetSpinePath()
                                                            : book.GetBackCoverPath();
  TellUser(owner, WriteErrorText(file, WriteErrorReason(error)), MB_ICONEXCLAMATION);
  return false;
}
