#include "bookmodel/book.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "bookmodel/layouts.h"
#include "bookmodel/recycle_folder.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/user_files.h"

const wchar_t kBookDataFileName[] = L"data";
const wchar_t kFrontCoverFileName[] = L"frontcover.jpg";
const wchar_t kBackCoverFileName[] = L"backcover.jpg";
const wchar_t kSpineFileName[] = L"spine.jpg";
const wchar_t kUserLayoutFileName[] = L"layout.2";
const wchar_t kOldLayoutFileName[] = L"layout";

namespace {

COLORREF RandomLightGrey() {
  int g = 192 + rand() % 64;
  return RGB(g, g, g);
}

LOGFONTW ToLogFont(const PortableLogFont& f) {
  static_assert(sizeof(LOGFONTW) == PortableLogFont::kSize);
  uint8_t bytes[PortableLogFont::kSize];
  f.Write(bytes);
  LOGFONTW lf;
  memcpy(&lf, bytes, sizeof lf);
  return lf;
}

PortableLogFont FromLogFont(const LOGFONTW& lf) {
  uint8_t bytes[PortableLogFont::kSize];
  memcpy(bytes, &lf, sizeof bytes);
  return PortableLogFont::Read(bytes);
}

// Half up for the non-negative values these sizes are.
int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

std::wstring LowerCase(std::wstring s) {
  for (wchar_t& c : s) c = wchar_t(towlower(c));
  return s;
}

// The ledger cover's photo is a book-order index: it follows its photo when
// photos before it go or move, and shows none once its photo is gone.
void SetLedgerPhoto(_BOOKPROFILE& profile, int32_t index) { profile.SetI32(profile_offset::kLedgerPhoto, index); }

void LedgerPhotoAfterDelete(_BOOKPROFILE& profile, int deleted) {
  const int32_t cover = profile.LedgerPhoto();
  if (cover == deleted) SetLedgerPhoto(profile, -1);
  else if (cover > deleted) SetLedgerPhoto(profile, cover - 1);
}

void LedgerPhotoAfterMove(_BOOKPROFILE& profile, int from, int to) {
  const int32_t cover = profile.LedgerPhoto();
  if (cover == from) SetLedgerPhoto(profile, to);
  else if (from < cover && cover <= to) SetLedgerPhoto(profile, cover - 1);
  else if (to <= cover && cover < from) SetLedgerPhoto(profile, cover + 1);
}

}  // namespace

// Frames.

bool CFrame::SetPhoto(const std::wstring& path, int edition) {
  if (path.empty()) return false;
  DiscardThumbnail();
  DiscardExif();
  m_szImage = {0, 0};
  m_strPhotoPath = path;
  std::wstring ext;
  GetTextFileExt(edition, ext);
  m_strInfoPath = path;
  ReplacePathExt(ext, m_strInfoPath);
  std::wstring folder, name;
  GetPathFolder(path, folder);
  GetPathFileName(path, name);
  m_strCacheJpg = JoinPath(JoinPath(folder, L"cache"), name);
  ReplacePathExt(L".jpg", m_strCacheJpg);
  m_strCacheBmp = m_strCacheJpg;
  ReplacePathExt(L".bmp", m_strCacheBmp);
  return true;
}

CSpreadPage::CSpreadPage() : m_crBackground(RandomLightGrey()) {}
CSpreadPage::~CSpreadPage() = default;

// Construction and destruction.

CBook::CBook() {
  InitNewProfile(m_profile, [] { return uint8_t(rand()); });
  for (COLORREF& c : m_crPageColors) c = RandomLightGrey();
}

bool IsSystemTemporaryBookFolder(const std::wstring& folder) {
  std::wstring ext;
  GetPathExt(folder, ext);
  if (LowerCase(ext) != L".tmp") return false;
  wchar_t temp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return false;
  wchar_t fullTemp[MAX_PATH * 2] = {}, fullFolder[MAX_PATH * 2] = {};
  if (!GetLongPathNameW(temp, fullTemp, MAX_PATH * 2)) wcscpy(fullTemp, temp);
  std::wstring trimmed = folder;
  while (trimmed.size() > 3 && trimmed.back() == L'\\') trimmed.pop_back();
  if (!GetFullPathNameW(trimmed.c_str(), MAX_PATH * 2, fullFolder, nullptr)) return false;
  std::wstring parent;
  GetPathFolder(fullFolder, parent);
  wchar_t longParent[MAX_PATH * 2] = {};
  if (!GetLongPathNameW(parent.c_str(), longParent, MAX_PATH * 2)) wcscpy(longParent, parent.c_str());
  std::wstring a = LowerCase(longParent), b = LowerCase(fullTemp);
  while (!a.empty() && a.back() == L'\\') a.pop_back();
  while (!b.empty() && b.back() == L'\\') b.pop_back();
  return !a.empty() && a == b;
}

CBook::~CBook() {
  if (!m_strBookDir.empty() && PathExists(m_strBookDir) == kPathFolder && IsSystemTemporaryBookFolder(m_strBookDir))
    DeleteFolder(m_strBookDir);  // our own scratch book in the temporary folder
  RemoveAllImages(FALSE);
  delete m_pSpineImage;
}

// Photos by book-order index.

std::vector<CFrame*> CBook::FramesInBookOrder() const {
  std::vector<CFrame*> frames;
  for (const auto& spread : m_arrSpreadPages)
    for (const auto& frame : spread->m_arrFrames) frames.push_back(frame.get());
  return frames;
}

std::vector<std::unique_ptr<CFrame>> CBook::TakeFramesInBookOrder() {
  std::vector<std::unique_ptr<CFrame>> frames;
  for (auto& spread : m_arrSpreadPages)
    for (auto& frame : spread->m_arrFrames) frames.push_back(std::move(frame));
  return frames;
}

// Puts the frames back spread by spread (the spread count stays) and gives
// frame j of every spread layout position j again.
void CBook::WriteBackFrames(std::vector<std::unique_ptr<CFrame>> frames) {
  size_t next = 0;
  for (auto& spread : m_arrSpreadPages)
    for (size_t j = 0; j < spread->m_arrFrames.size(); ++j) {
      spread->m_arrFrames[j] = std::move(frames[next++]);
      if (j < m_arrFramePos.size()) spread->m_arrFrames[j]->m_position = m_arrFramePos[j];
    }
}

CFrame* CBook::GetImageFrame(int index) const {
  if (index < 0) return nullptr;
  for (const auto& spread : m_arrSpreadPages) {
    if (size_t(index) < spread->m_arrFrames.size()) return spread->m_arrFrames[index].get();
    index -= int(spread->m_arrFrames.size());
  }
  return nullptr;
}

bool CBook::GetImageInfo(int index, std::wstring* path, std::wstring* infoPath, SIZE* size) const {
  CFrame* frame = GetImageFrame(index);
  if (path) *path = frame ? frame->m_strPhotoPath : std::wstring();
  if (infoPath) *infoPath = frame ? frame->m_strInfoPath : std::wstring();
  if (size) *size = frame ? frame->m_szImage : SIZE{0, 0};
  return frame != nullptr;
}

int CBook::GetImagePageNumber(int index) const {
  if (index < 0) return -1;
  for (size_t j = 0; j < m_arrSpreadPages.size(); ++j) {
    const auto& frames = m_arrSpreadPages[j]->m_arrFrames;
    if (size_t(index) < frames.size()) return frames[index]->m_position.photo.left < 5000 ? int(2 * j + 1) : int(2 * j + 2);
    index -= int(frames.size());
  }
  return -1;
}

void CBook::DiscardImageCacheFiles(int index) {
  if (CFrame* frame = GetImageFrame(index)) RemoveFrameFiles(*frame, false);
}

bool CBook::HasSearchHits() const {
  for (CFrame* f : FramesInBookOrder())
    if (f->m_bSearchHit) return true;
  return false;
}

void CBook::ClearSearchHits() {
  for (CFrame* f : FramesInBookOrder()) f->m_bSearchHit = 0;
}

bool CBook::GetSearchHit(int index) const {
  CFrame* f = GetImageFrame(index);
  return f && f->m_bSearchHit;
}

void CBook::SetSearchHit(int index, bool hit) {
  if (CFrame* f = GetImageFrame(index)) f->m_bSearchHit = hit ? 1 : 0;
}

bool CBook::OwnsPhotoFile(const std::wstring& path) const {
  if (m_bOwnFolder) return true;
  // The default book keeps copies of its photos in its folder beside the
  // program: those are its own; a photo anywhere else is the user's.
  if (path.empty()) return false;
  std::wstring folder;
  GetPathFolder(path, folder);
  return _wcsicmp(JoinPath(folder, L"").c_str(), JoinPath(GetFilesFolder(), L"").c_str()) == 0;
}

bool CBook::RemovePhotoFile(const std::wstring& path) {
  if (path.empty() || PathExists(path) != kPathFile) return true;
  // With a trash folder a failed move is not followed by a deletion for good.
  return m_pRecycleFolder ? m_pRecycleFolder->MoveIn(path) != 0 : DeleteFileForce(path);
}

// Removes a frame's photo files (into the trash when there is one) and its
// cache files. False, with nothing removed, when the photo itself stays; its
// information file follows the photo, and one left behind is never taken
// for a photo.
bool CBook::RemoveFrameFiles(const CFrame& frame, bool photoFiles) {
  if (photoFiles) {
    if (!RemovePhotoFile(frame.m_strPhotoPath)) return false;
    RemovePhotoFile(frame.m_strInfoPath);  // one left behind is never taken for a photo
  }
  for (const std::wstring* cache : {&frame.m_strCacheJpg, &frame.m_strCacheBmp})
    if (!cache->empty() && PathExists(*cache) == kPathFile) DeleteFileForce(*cache);  // made again when needed
  return true;
}

// Changing the photos.

int CBook::AddImage(const std::wstring& path, bool updateSpine) {
  if (path.empty()) return 0;
  if (!m_arrSpreadPages.empty()) {
    auto& frames = m_arrSpreadPages.back()->m_arrFrames;
    int lastUsed = -1;
    for (int j = int(frames.size()) - 1; j >= 0; --j)
      if (frames[j]->IsUsed()) {
        lastUsed = j;
        break;
      }
    int next = lastUsed + 1;
    if (lastUsed < int(m_arrFramePos.size()) - 1 && next < int(frames.size())) {
      int target = next;
      for (int j = next; j < int(frames.size()); ++j)
        if (!frames[j]->IsUsed()) {
          target = j;
          break;
        }
      frames[target]->SetPhoto(path, m_nEdition);
      m_profile.SetImageCount(m_profile.ImageCount() + 1);
      if (updateSpine) UpdateSpineWidth();
      return 1;
    }
  }
  if (m_arrFramePos.empty()) ApplyLayoutToBook();
  auto spread = std::make_unique<CSpreadPage>();
  for (const CFramePos& pos : m_arrFramePos) spread->m_arrFrames.push_back(std::make_unique<CFrame>(pos));
  spread->m_arrFrames.front()->SetPhoto(path, m_nEdition);  // the layout always has a position
  m_arrSpreadPages.push_back(std::move(spread));
  m_profile.SetImageCount(m_profile.ImageCount() + 1);
  if (updateSpine) UpdateSpineWidth();
  return 1;
}

bool CBook::DeleteImage(int index) {
  std::vector<std::unique_ptr<CFrame>> frames = TakeFramesInBookOrder();
  if (index < 0 || size_t(index) >= frames.size()) {
    WriteBackFrames(std::move(frames));
    return true;
  }
  bool used = frames[index]->IsUsed();
  if (OwnsPhotoFile(frames[index]->m_strPhotoPath) && PathExists(frames[index]->m_strPhotoPath) == kPathFile) {
    const bool removed = RemoveFrameFiles(*frames[index], true);
    if (m_pRecycleFolder) m_pRecycleFolder->Refresh();
    if (!removed) {
      WriteBackFrames(std::move(frames));
      return false;
    }
  }
  frames.erase(frames.begin() + index);
  frames.push_back(std::make_unique<CFrame>());
  WriteBackFrames(std::move(frames));
  if (used) {
    m_profile.SetImageCount(m_profile.ImageCount() - 1);
    UpdateSpineWidth();
    LedgerPhotoAfterDelete(m_profile, index);
  }
  return true;
}

void CBook::MoveImage(int from, int to) {
  // Only between photos: an empty frame never comes before a used one.
  int count = GetImageCount();
  if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
  std::vector<std::unique_ptr<CFrame>> frames = TakeFramesInBookOrder();
  if (size_t(from) < frames.size() && size_t(to) < frames.size()) {
    std::unique_ptr<CFrame> moved = std::move(frames[from]);
    frames.erase(frames.begin() + from);
    frames.insert(frames.begin() + to, std::move(moved));
    LedgerPhotoAfterMove(m_profile, from, to);
  }
  WriteBackFrames(std::move(frames));
}

int CBook::RemoveAllImages(BOOL deleteFiles) {
  if (!m_arrSpreadPages.empty() && deleteFiles) {
    std::vector<std::unique_ptr<CFrame>> frames = TakeFramesInBookOrder(), stayed;
    const int32_t cover = m_profile.LedgerPhoto();
    int32_t coverStayedAt = -1;
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i]->IsUsed() && OwnsPhotoFile(frames[i]->m_strPhotoPath) && !RemoveFrameFiles(*frames[i], true)) {
        if (int32_t(i) == cover) coverStayedAt = int32_t(stayed.size());
        stayed.push_back(std::move(frames[i]));
      }
    if (m_pRecycleFolder) m_pRecycleFolder->Refresh();
    SetLedgerPhoto(m_profile, coverStayedAt);
    if (!stayed.empty()) {
      // The photos that stay close up from the front; empty frames fill the rest.
      const int count = int(stayed.size());
      while (stayed.size() < frames.size()) stayed.push_back(std::make_unique<CFrame>());
      WriteBackFrames(std::move(stayed));
      m_profile.SetImageCount(count);
      UpdateSpineWidth();
      return count;
    }
  }
  while (!m_arrSpreadPages.empty()) m_arrSpreadPages.pop_back();
  m_bFrontCover = 1;
  m_bBackCover = 0;
  m_nCurSpread = 0;
  m_profile.SetImageCount(0);
  SetLedgerPhoto(m_profile, -1);
  return 0;
}

// Layout.

void CBook::LoadLayoutPositions() {
  m_arrFramePos.clear();
  std::wstring userPath = GetLayoutFilePath(), oldPath = GetOldLayoutFilePath();
  bool userExists = PathExists(userPath) == kPathFile, oldExists = PathExists(oldPath) == kPathFile;
  if (!userExists && !oldExists) m_profile.SetUsesUserLayout(false);
  if (m_profile.UsesUserLayout()) {
    if (userExists) {
      _PAGENUMSTYLE style;
      if (ReadLayoutFile(m_arrFramePos, userPath, &style)) {
        // Layout files are written with an empty style block: only a style
        // the file really carries replaces the book's own.
        uint8_t block[_PAGENUMSTYLE::kSize];
        style.Write(block);
        if (std::any_of(block, block + sizeof block, [](uint8_t b) { return b != 0; })) m_profile.SetPageNumberStyle(style);
        if (oldExists) DeleteFileForce(oldPath);  // the newer file wins whenever both are there
      }
    } else if (ReadOldLayoutFile(m_arrFramePos, oldPath)) {
      // The old file goes only once the new one is complete; when it stays,
      // the newer file wins.
      if (WriteLayoutFile(userPath, m_arrFramePos)) DeleteFileForce(oldPath);
    }
  }
  // A user layout that was not read leaves the spreads to a built-in one,
  // which no save may take for the book's own.
  m_bOwnLayoutUnread = m_profile.UsesUserLayout() && m_arrFramePos.empty();
  // A user layout that yields no positions counts as missing: the spreads
  // always have at least one frame.
  if (m_arrFramePos.empty()) GetPredefinedPositions(m_profile, m_nEdition, m_arrFramePos);
}

void CBook::ApplyLayoutToBook() {
  LoadLayoutPositions();
  const size_t n = m_arrFramePos.size();
  if (!m_arrSpreadPages.empty() && m_profile.ImageCount() != 0) {
    std::vector<std::unique_ptr<CFrame>> frames = TakeFramesInBookOrder();
    for (size_t i = frames.size(); i-- > 0;) {
      if (frames[i]->IsUsed()) break;
      if (i % n == 0) frames.resize(i);
    }
    m_arrSpreadPages.clear();
    size_t next = 0;
    while (next < frames.size()) {
      auto spread = std::make_unique<CSpreadPage>();
      for (size_t j = 0; j < n; ++j) {
        std::unique_ptr<CFrame> frame =
            next < frames.size() ? std::move(frames[next++]) : std::make_unique<CFrame>();
        frame->m_position = m_arrFramePos[j];
        spread->m_arrFrames.push_back(std::move(frame));
      }
      m_arrSpreadPages.push_back(std::move(spread));
    }
  }
  RepairShowingState();
}

void CBook::RepairShowingState() {
  int last = GetSpreadCount() - 1;
  if (m_bFrontCover)
    m_nCurSpread = 0;
  else if (m_bBackCover)
    m_nCurSpread = std::max(last, 0);
  else
    m_nCurSpread = std::clamp(m_nCurSpread, 0, std::max(last, 0));
}

bool CBook::SaveLayout(const std::vector<CFramePos>& positions) {
  if (!WriteLayoutFile(GetLayoutFilePath(), positions)) return false;
  std::wstring oldPath = GetOldLayoutFilePath();
  if (PathExists(oldPath) == kPathFile) DeleteFileForce(oldPath);  // the newer file wins whenever both are there
  return true;
}

// Spreads and state.

int CBook::GetCurrentSpread() const {
  if (m_bFrontCover) return 0;
  if (m_bBackCover) return GetSpreadCount() - 1;
  return m_nCurSpread;
}

void CBook::SetCurrentSpread(int index, BOOL backCover) {
  int last = GetSpreadCount() - 1;
  if (backCover) {
    m_bBackCover = 1;
    m_nCurSpread = last;
  } else {
    m_nCurSpread = std::clamp(index, 0, std::max(last, 0));
  }
}

COLORREF CBook::GetSpreadColor(int i) const {
  if (i < 0) return m_crPageColors[(-int64_t(i)) % 20];
  if (i >= GetSpreadCount()) return m_crPageColors[i % 20];
  return m_arrSpreadPages[i]->m_crBackground;
}

CSpreadPage* CBook::GetLastSpread() const { return m_arrSpreadPages.empty() ? nullptr : m_arrSpreadPages.back().get(); }

void CBook::FormatPageLabel(std::wstring& out) const {
  bool ja = IsJapaneseSystem();
  int pages = 2 * GetSpreadCount();
  int c = m_nCurSpread;
  double percent = m_dZoom * 100.0;
  if (m_dZoom == 1.0) {
    if (m_bFrontCover)
      out = FormatText(ja ? L"表紙(%d)" : L"Front Cover(%d)", pages);
    else if (m_bBackCover)
      out = FormatText(ja ? L"裏表紙(%d)" : L"Back Cover(%d)", pages);
    else
      out = FormatText(L"%d,%d/%d", 2 * c + 1, 2 * c + 2, pages);
  } else {
    if (m_bFrontCover)
      out = FormatText(ja ? L"表紙(%d, %3.1f%%)" : L"Front Cover(%d, %3.1f%%)", pages, percent);
    else if (m_bBackCover)
      out = FormatText(ja ? L"裏表紙(%d, %3.1f%%)" : L"Back Cover(%d, %3.1f%%)", pages, percent);
    else
      out = FormatText(L"%d,%d/%d(%3.1f%%)", 2 * c + 1, 2 * c + 2, pages, percent);
  }
}

// Files of the book.

std::wstring CBook::GetFilesFolder() const {
  if (!m_strBookDir.empty()) return m_strBookDir;
  std::wstring module;
  GetModuleFolder(module);
  return module + L"data";
}

std::wstring CBook::GetFrontCoverPath() const {
  return m_bOwnFolder ? JoinPath(m_strBookDir, kFrontCoverFileName) : m_strFrontCoverPath;
}
std::wstring CBook::GetBackCoverPath() const {
  return m_bOwnFolder ? JoinPath(m_strBookDir, kBackCoverFileName) : m_strBackCoverPath;
}
std::wstring CBook::GetSpinePath() const {
  return m_bOwnFolder ? JoinPath(m_strBookDir, kSpineFileName) : m_strSpinePath;
}

void CBook::GetBgmPath(std::wstring& out) const {
  if (!m_strBgmPath.empty() && PathExists(m_strBgmPath) == kPathFile)
    out = m_strBgmPath;
  else
    out = JoinPath(GetFilesFolder(), L"bgm");
}

std::wstring CBook::GetLayoutFilePath() const { return JoinPath(GetFilesFolder(), kUserLayoutFileName); }
std::wstring CBook::GetOldLayoutFilePath() const { return JoinPath(GetFilesFolder(), kOldLayoutFileName); }
std::wstring CBook::GetPublisherImagePath() const { return JoinPath(GetFilesFolder(), L"pubimg"); }
std::wstring CBook::GetDrawingFolder() const { return JoinPath(GetFilesFolder(), L"dra"); }
std::wstring CBook::GetAddFolder() const { return JoinPath(GetFilesFolder(), L"add"); }

// Spine and edge.

int CBook::GetSpineWidth(const _BOOKPROFILE& profile) {
  int h = profile.PageHeightForUse();
  SIZE image = {0, 0};
  // A spine picture is never made wider than a quarter of the page height; a
  // wider file put there from outside is held to that, not to its own width.
  if (SpineImageSize(image) && image.cx > 0 && image.cy > 0)
    return RoundHalfUp(std::min(double(h) * image.cx / image.cy, h / 4.0));
  int width = RoundHalfUp(double(GetSpreadCount()) * h / 768.0);
  width = std::max(width, h * 5 / 192);
  width = std::min(width, h / 4);
  return width;
}

void CBook::UpdateSpineWidth() {
  int width = GetSpineWidth(m_profile);
  m_profile.SetSpineWidth(uint16_t(std::clamp(width, 0, 65535)));
}

int CBook::GetEdgeWidth(int height) const {
  int edge = RoundHalfUp(double(height) * m_profile.SpineWidth() / 768.0 / std::sqrt(2.0));
  return edge >= 40 ? 40 : edge;
}

// Fonts.

LOGFONTW CBook::GetTitleFont() {
  return ToLogFont(ResolveCoverFont(m_profile, CoverFontKind::kTitle, m_nEdition, IsJapaneseSystem()));
}
LOGFONTW CBook::GetAuthorFont() {
  return ToLogFont(ResolveCoverFont(m_profile, CoverFontKind::kAuthor, m_nEdition, IsJapaneseSystem()));
}
LOGFONTW CBook::GetHeadingFont() {
  return ToLogFont(ResolveCoverFont(m_profile, CoverFontKind::kHeading, m_nEdition, IsJapaneseSystem()));
}
void CBook::SetTitleFont(const LOGFONTW& font) { m_profile.SetFont(profile_offset::kTitleFont, FromLogFont(font)); }
void CBook::SetAuthorFont(const LOGFONTW& font) { m_profile.SetFont(profile_offset::kAuthorFont, FromLogFont(font)); }

// Folder size and new-book defaults.

// Measured whenever it is not known, photos or none: covers, music and
// attached files count as well.
uint64_t CBook::GetFolderSize() {
  if (m_nFolderSize == 0) {
    uint64_t bytes = 0;
    if (::GetFolderSize(bytes, GetFilesFolder())) m_nFolderSize = bytes;
  }
  return m_nFolderSize;
}

void CBook::UpdateFolderSize() {
  if (m_nEdition != 2 && m_nEdition != 7 && m_nEdition != 9) return;
  uint64_t bytes = 0;
  if (::GetFolderSize(bytes, GetFilesFolder())) m_nFolderSize = bytes;
}

void CBook::SaveProtoSettings() const {
  const bool ini = m_bUseRegIni != 0;
  struct Value {
    const wchar_t* key;
    int value;
  } values[] = {
      {L"width", m_profile.PageWidth()},          {L"height", m_profile.PageHeight()},
      {L"fliptype", m_profile.PageTurnType()},    {L"flipdir", m_profile.U8(profile_offset::kRightToLeft)},
      {L"papertype", m_profile.PaperType()},      {L"papernum", m_profile.PaperCell()},
      {L"layouttype", m_profile.LayoutGroup()},   {L"layoutnum", m_profile.LayoutSlot()},
      {L"layout_c", m_profile.U8(profile_offset::kUserLayout)},  {L"oldlayout", m_profile.OldLayoutCode()},
  };
  // The next new book's starting shape; one that cannot be stored starts as before.
  for (const Value& v : values) WriteProfileIntEx(L"proto", v.key, v.value, ini);
}
