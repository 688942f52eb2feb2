// The thumbnail cache (thumbnail_cache.h): frames' thumbnails in memory within
// the budget and their "cache" files beside the photos; and the frames'
// photo information.
#include "bookmodel/thumbnail_cache.h"

#include <shlwapi.h>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_prompts.h"
#include "foundation/exif_info.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/user_files.h"
#include "framework/trace.h"

namespace {

// The 32-bit programs share 2 GB of address space with decoders and rendered
// pages; a 512 x 384 thumbnail takes about 590 KB.
constexpr size_t kDefaultBudgetBytes = sizeof(void*) == 4 ? size_t(96) << 20 : size_t(768) << 20;
constexpr size_t kDefaultKeepRecent = 64;

size_t ImageBytes(const CImg* img) {
  if (!img || img->IsNull()) return 0;
  return size_t(img->GetHeight()) * size_t(img->GetPitch() < 0 ? -img->GetPitch() : img->GetPitch());
}

// Least recently used first. User-interface thread only, as the frames.
class ThumbnailMemory {
 public:
  // Never destroyed: frames of books that live in static objects still
  // unregister while the process ends.
  static ThumbnailMemory& Instance() {
    static ThumbnailMemory* memory = new ThumbnailMemory;
    return *memory;
  }

  void Add(CFrame* frame) {
    Remove(frame);
    order_.push_back(frame);
    where_[frame] = {std::prev(order_.end()), ImageBytes(frame->m_pThumbnail)};
    bytes_ += where_[frame].bytes;
    Trim();
  }
  void Touch(CFrame* frame) {
    auto it = where_.find(frame);
    if (it == where_.end()) return Add(frame);
    order_.splice(order_.end(), order_, it->second.position);
  }
  // Forgets the frame; the caller frees its thumbnail.
  void Remove(CFrame* frame) {
    auto it = where_.find(frame);
    if (it == where_.end()) return;
    bytes_ -= it->second.bytes;
    order_.erase(it->second.position);
    where_.erase(it);
  }
  void SetBudget(ThumbnailBudget budget) {
    budget_ = budget;
    Trim();
  }
  ThumbnailBudget Budget() const { return budget_; }
  size_t Bytes() const { return bytes_; }
  size_t Count() const { return order_.size(); }

 private:
  struct Entry {
    std::list<CFrame*>::iterator position;
    size_t bytes;
  };
  void Trim() {
    while (bytes_ > budget_.bytes && order_.size() > budget_.keepRecent) {
      CFrame* oldest = order_.front();
      Remove(oldest);
      delete oldest->m_pThumbnail;
      oldest->m_pThumbnail = nullptr;
    }
  }

  std::list<CFrame*> order_;
  std::unordered_map<CFrame*, Entry> where_;
  size_t bytes_ = 0;
  ThumbnailBudget budget_{kDefaultBudgetBytes, kDefaultKeepRecent};
};

bool IsFile(const std::wstring& path) { return !path.empty() && PathExists(path) == kPathFile; }

// Cache files only: one that cannot go is made again when it is found stale.
void DeleteIfFile(const std::wstring& path) {
  if (IsFile(path)) DeleteFileForce(path);
}

// A cache picture that a damaged or older cache file cannot stand in for.
bool IsCurrentSize(const CImg& img) { return img.GetWidth() == kThumbnailSide || img.GetHeight() == kThumbnailSide; }

std::unique_ptr<CImg> WhitePicture(int side) {
  auto img = std::make_unique<CImg>();
  if (!img->Create(side, side, 24) || !FillImage(img.get(), side, side, RGB(255, 255, 255))) return nullptr;
  return img;
}

}  // namespace

std::mutex& ThumbnailCacheLock() {
  static std::mutex lock;
  return lock;
}

bool SaveThumbnailCacheFile(const CImg& picture, const std::wstring& target) {
  if (picture.IsNull() || target.empty()) return false;
  std::wstring folder, ext;
  GetPathFolder(target, folder);
  GetPathExt(target, ext);
  // Encoded before the lock is taken, which every worker shares; a cache
  // file, made again when lost, is not forced to the disk.
  const bool jpeg = _wcsicmp(ext.c_str(), L".jpg") == 0;
  std::vector<uint8_t> bytes;
  if (jpeg && !picture.EncodeAsJpeg(bytes)) return false;
  std::lock_guard<std::mutex> hold(ThumbnailCacheLock());
  if (PathExists(folder) != kPathFolder && !CreateFolderPath(folder)) return false;
  // Both writers go through a temporary file beside the target and a rename.
  return jpeg ? WriteFileData(target, bytes.data(), bytes.size(), false) : picture.Save(target);
}

namespace {
ThumbnailMaker* g_maker = nullptr;
}  // namespace

void SetThumbnailMaker(ThumbnailMaker* maker) { g_maker = maker; }
ThumbnailMaker* GetThumbnailMaker() { return g_maker; }

ThumbnailBudget GetThumbnailBudget() { return ThumbnailMemory::Instance().Budget(); }
void SetThumbnailBudget(ThumbnailBudget budget) { ThumbnailMemory::Instance().SetBudget(budget); }
size_t ThumbnailMemoryInUse() { return ThumbnailMemory::Instance().Bytes(); }
size_t ThumbnailsInMemory() { return ThumbnailMemory::Instance().Count(); }

// Frames.

void CFrame::LoadThumbnail() {
  if (m_pThumbnail) {
    ThumbnailMemory::Instance().Touch(this);
    return;
  }
  if (m_strPhotoPath.empty()) return;  // an empty frame has nothing to show
  const TraceStep step("frame: thumbnail loaded");
  std::unique_ptr<CImg> picture;
  // A picture the workers have just made: no file is looked at.
  SIZE made = {0, 0};
  if (g_maker) picture.reset(g_maker->TakeMade(m_strPhotoPath, &made));
  if (picture && (picture->IsNull() || !IsCurrentSize(*picture))) picture.reset();
  if (picture && m_szImage.cx == 0 && m_szImage.cy == 0) m_szImage = made;
  const bool jpgExists = !picture && IsFile(m_strCacheJpg), bmpExists = !picture && IsFile(m_strCacheBmp);
  if (jpgExists || bmpExists) {
    auto cached = std::make_unique<CImg>();
    bool fromBmp = false;
    bool loaded = jpgExists && cached->LoadScaled(m_strCacheJpg, nullptr, false, 0, nullptr);
    if (!loaded && bmpExists) loaded = fromBmp = LoadImageFile(m_strCacheBmp, cached.get());
    if (loaded && m_szImage.cx == 0 && m_szImage.cy == 0 && GetMediaKind(m_strPhotoPath) == kMediaNone &&
        !GetImageSize(m_strPhotoPath, &m_szImage)) {
      CImg photo;
      SIZE full = {0, 0};
      if (LoadImageFileGetSize(m_strPhotoPath, &photo, &full)) m_szImage = full;
    }
    // Icon pictures of media files are 32 x 32 by nature; a photo's cache
    // without a 512-pixel side was written at another size. A cache that
    // cannot be loaded (a damaged file) is made again as well.
    if (loaded && (fromBmp || IsCurrentSize(*cached))) {
      picture = std::move(cached);
    } else {
      DeleteIfFile(m_strCacheJpg);
      DeleteIfFile(m_strCacheBmp);
    }
  }
  m_bThumbnailComing = false;
  if (!picture && g_maker && GetMediaKind(m_strPhotoPath) == kMediaNone && g_maker->Want(m_strPhotoPath)) {
    m_bThumbnailComing = true;
    return;
  }
  if (!picture) {
    std::wstring target;
    if (GetMediaKind(m_strPhotoPath) != kMediaNone) {
      picture.reset(GetFileIconImage(m_strPhotoPath));
      target = m_strCacheBmp;
    } else {
      picture = std::make_unique<CImg>();
      SIZE want = {kThumbnailSide, kThumbnailSide}, full = {0, 0};
      if (picture->LoadScaled(m_strPhotoPath, &want, true, 0, &full)) m_szImage = full;
      target = m_strCacheJpg;
    }
    if (!picture || picture->IsNull() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
      picture = WhitePicture(100);
    std::wstring name;
    GetPathFileName(target, name);
    if (picture && _wcsicmp(name.c_str(), L"null.jpg") != 0) SaveThumbnailCacheFile(*picture, target);
  }
  if (!picture) return;
  m_pThumbnail = picture.release();
  ThumbnailMemory::Instance().Add(this);
}

CImg* CFrame::GetThumbnail() {
  LoadThumbnail();
  return m_pThumbnail;
}

void CFrame::DiscardThumbnail() {
  ThumbnailMemory::Instance().Remove(this);
  delete m_pThumbnail;
  m_pThumbnail = nullptr;
}

void CFrame::DiscardCache() {
  DiscardThumbnail();
  DeleteIfFile(m_strCacheJpg);
  DeleteIfFile(m_strCacheBmp);
}

// A photo without EXIF is read once, not at every drawing of its row.
const std::vector<_EXIFINFO*>& CFrame::GetExif() {
  if (!m_bExifRead && m_arrExif.empty() && IsFile(m_strPhotoPath)) {
    ReadExifInfo(m_strPhotoPath, m_arrExif);
    m_bExifRead = true;
  }
  return m_arrExif;
}

void CFrame::DiscardExif() {
  FreeExifInfo(m_arrExif);
  m_bExifRead = false;
}

int CFrame::GetShootingDate(std::wstring& out) {
  const std::u16string label16 = ShootingTimeLabel(SystemExifLanguage());
  const std::wstring label(label16.begin(), label16.end());
  for (const _EXIFINFO* row : GetExif()) {
    if (label != row->label) continue;
    out.assign(row->value, wcsnlen(row->value, 31));
    // "2009:05:17 10:22:31" reads "2009-05-17 10:22:31"; a value too short
    // to be such a date is left as it is.
    if (out.size() >= 8) out[4] = out[7] = L'-';
    return 1;
  }
  out.clear();
  GetFileDateText(m_strPhotoPath, out);
  return 1;
}

CFrame::~CFrame() {
  DiscardThumbnail();
  DiscardExif();
}

// Spreads and the book.

void CSpreadPage::DiscardFrameCache(int i) {
  if (i >= 0 && size_t(i) < m_arrFrames.size()) m_arrFrames[i]->DiscardCache();
}

void CSpreadPage::DiscardFrameExif(int i) {
  if (i >= 0 && size_t(i) < m_arrFrames.size()) m_arrFrames[i]->DiscardExif();
}

CImg* CBook::GetImageThumbnail(int index) {
  CFrame* frame = GetImageFrame(index);
  return frame ? frame->GetThumbnail() : nullptr;
}

void CBook::DiscardImageCache(int index) {
  if (CFrame* frame = GetImageFrame(index)) frame->DiscardCache();
}

const std::vector<_EXIFINFO*>* CBook::GetImageExif(int index) {
  CFrame* frame = GetImageFrame(index);
  return frame ? &frame->GetExif() : nullptr;
}

void CBook::DiscardImageExif(int index) {
  if (CFrame* frame = GetImageFrame(index)) frame->DiscardExif();
}

int CBook::GetImageShootingDate(int index, std::wstring& out) {
  CFrame* frame = GetImageFrame(index);
  if (!frame) {
    out.clear();
    return 1;
  }
  return frame->GetShootingDate(out);
}

void CBook::BuildThumbnailCache() {
  const auto progress = OpenBookProgress(GetDesktopWindow(), GetSpreadCount(), false);
  int done = 0;
  for (const auto& spread : m_arrSpreadPages) {
    for (const auto& frame : spread->m_arrFrames) frame->LoadThumbnail();
    progress->SetPos(++done);
  }
}
