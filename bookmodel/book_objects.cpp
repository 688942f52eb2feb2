// The spread objects of a book: every-spread state, creation and deletion.
#include <algorithm>
#include <cwctype>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/user_files.h"
#include "foundation/wide_text.h"

namespace {

// While this is empty, AddSpadd refuses rich text files, as it cannot tell their size.
RichTextMeasure g_richTextMeasure;

// The bounds check behind the index-based methods here: a negative or too large index gives null.
// The pointer is borrowed from the vector and must not be used once the record is erased.
template <class Record>
Record* At(const std::vector<std::unique_ptr<Record>>& records, int i) {
  return i >= 0 && size_t(i) < records.size() ? records[i].get() : nullptr;
}

template <class Record>
BOOL IsOnAll(const std::vector<std::unique_ptr<Record>>& records, int i) {
  Record* r = At(records, i);
  // A negative spread number marks an object shown on every spread; a bad index gives false.
  return r && r->spread < 0;
}

// Returns the record's new spread number, or 0 for a bad index. As 0 is also the first spread's
// number, the result alone does not tell the two apart.
template <class Record>
int Toggle(std::vector<std::unique_ptr<Record>>& records, int i) {
  Record* r = At(records, i);
  if (!r) return 0;
  r->spread = ToggleEverySpread(r->spread);
  return r->spread;
}

template <class Record>
void Erase(std::vector<std::unique_ptr<Record>>& records, int i) {
  // Later records move down by one, so indexes a caller still holds past i no longer fit. A bad
  // index changes nothing.
  if (At(records, i)) records.erase(records.begin() + i);
}

SpreadRect FromRect(const RECT& r) { return {int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom)}; }


}  // namespace

void SetRichTextMeasure(RichTextMeasure measure) { g_richTextMeasure = std::move(measure); }

// Case is ignored, so ".JPG" matches ".jpg". A path without an extension matches nothing, even if
// the list holds an empty entry.
bool IsExtensionIn(const std::wstring& path, const std::vector<std::wstring>& extensions) {
  std::wstring ext;
  GetPathExt(path, ext);
  if (ext.empty()) return false;
  for (const std::wstring& e : extensions)
    if (_wcsicmp(e.c_str(), ext.c_str()) == 0) return true;
  return false;
}

BOOL CBook::IsSpcaOnAllSpreads(int i) const { return IsOnAll(m_arrClipArts, i); }
BOOL CBook::IsSpaddOnAllSpreads(int i) const { return IsOnAll(m_arrAddFiles, i); }
BOOL CBook::IsSplinkOnAllSpreads(int i) const { return IsOnAll(m_arrLinks, i); }
BOOL CBook::IsSpshapeOnAllSpreads(int i) const { return IsOnAll(m_arrShapes, i); }
int CBook::ToggleSpcaOnAllSpreads(int i) { return Toggle(m_arrClipArts, i); }
int CBook::ToggleSpaddOnAllSpreads(int i) { return Toggle(m_arrAddFiles, i); }
int CBook::ToggleSplinkOnAllSpreads(int i) { return Toggle(m_arrLinks, i); }
int CBook::ToggleSpshapeOnAllSpreads(int i) { return Toggle(m_arrShapes, i); }

int CBook::ToggleSpaddShowControls(int i) {
  _SPADD* r = At(m_arrAddFiles, i);
  if (!r) return 0;
  r->showControls = r->showControls ? 0 : 1;
  return r->showControls;
}

void CBook::DeleteSpca(int i) { Erase(m_arrClipArts, i); }
void CBook::DeleteSplink(int i) { Erase(m_arrLinks, i); }
void CBook::DeleteSpshape(int i) { Erase(m_arrShapes, i); }

void CBook::DeleteSpadd(int i) {
  _SPADD* r = At(m_arrAddFiles, i);
  // A bad index leaves before any file is touched. The path is copied out because r points into
  // the record that Erase destroys.
  if (!r) return;
  std::wstring path(r->path.begin(), r->path.end());
  // The book's own copy of the attached file; one that cannot go stays unused.
  if (!path.empty() && PathExists(path) == kPathFile) DeleteFileForce(path);
  Erase(m_arrAddFiles, i);
}

void CBook::AddSpca(int spread, int category, int item) {
  auto ca = std::make_unique<_SPCA>();
  ca->spread = spread;
  ca->category = category;
  ca->item = item;
  m_arrClipArts.push_back(std::move(ca));
}

// Takes rich text, the given image types and media files. The record is added last, after the file
// has been copied into the book's add folder, so on every false result the book's list is
// unchanged.
bool CBook::AddSpadd(int spread, const std::wstring& path, const RECT* rect, const std::vector<std::wstring>& imageExtensions) {
  std::wstring ext;
  GetPathExt(path, ext);
  bool richText = _wcsicmp(ext.c_str(), L".rtf") == 0;
  std::vector<std::wstring> media;
  GetMediaExtensions(media);
  if (!richText && !IsExtensionIn(path, imageExtensions) && !IsExtensionIn(path, media)) return false;
  if (PathExists(path) != kPathFile) return false;

  const int w = m_profile.PageWidthForUse(), h = m_profile.PageHeightForUse();
  // Without a rectangle an image or media file starts with an empty one. Rich text ignores the
  // caller's rectangle and is placed by its measured size.
  RECT pixels = rect ? *rect : RECT{0, 0, 0, 0};
  if (richText) {
    RECT bounds = {0, 0, 0, 0};
    if (!g_richTextMeasure || !g_richTextMeasure(path, m_profile.RichTextZoom(), &bounds)) return false;
    // Centres the text on the spread, with 4 pixels to spare at the right and bottom. For pages of
    // 800 by 600 and text of 400 by 200 this gives left 600, top 200, right 1004 and bottom 404.
    pixels = {(2 * w + bounds.left - bounds.right) / 2, (h + bounds.top - bounds.bottom) / 2,
              (2 * w + bounds.right - bounds.left) / 2 + 4, (h + bounds.bottom - bounds.top) / 2 + 4};
  }

  std::wstring folder = GetAddFolder();
  if (PathExists(folder) != kPathFolder && !CreateFolderPath(folder)) return false;
  std::wstring name;
  GetPathFileName(path, name);
  std::wstring copy = JoinPath(folder, name);
  // Comes before the length check, because making the name unique may change its length.
  MakeUniquePath(copy);
  // A path the record cannot hold whole would point nowhere when read back.
  if (copy.size() >= kSpaddPathUnits) return false;
  // ERROR_FILE_EXISTS means the file at that name is not this call's copy, so it is not deleted.
  if (!CopyUserFile(path, copy, true)) {
    // A copy that failed half-way leaves a part under the new name.
    if (GetLastError() != ERROR_FILE_EXISTS) DeleteFileForce(copy);
    return false;
  }

  auto add = std::make_unique<_SPADD>();
  add->spread = spread;
  // The area is measured against the whole spread, hence 2 * w, and the conversion depends on the
  // reading direction.
  add->rect = SpaddRectFromPixels(FromRect(pixels), 2 * w, h, m_profile.RightToLeft());
  add->path = ToU16(copy);
  m_arrAddFiles.push_back(std::move(add));
  return true;
}

void CBook::AddUrlSplink(const RECT& rect, int spread, const std::wstring& url) {
  auto link = std::make_unique<_SPLINK>();
  link->spread = spread;
  link->rect = FromRect(rect);
  // -1 stands for no target spread; the link leads to its address instead.
  link->target = -1;
  // One unit is kept back for the terminator. A longer address is cut, whereas AddSpadd refuses a
  // path that is too long.
  link->address = ToU16(url.substr(0, kSplinkAddressUnits - 1));
  m_arrLinks.push_back(std::move(link));
}

void CBook::AddSpreadSplink(const RECT& rect, int spread, int target) {
  auto link = std::make_unique<_SPLINK>();
  link->spread = spread;
  // Stored as given, without the conversion from pixels that attachments and shapes go through.
  link->rect = FromRect(rect);
  link->target = target;
  m_arrLinks.push_back(std::move(link));
}

void CBook::AddSpshape(int width, const RECT& pixelRect, int kind, int spread, int w, int h, POINT point1,
                       POINT point2, COLORREF colour) {
  // w and h are the caller's measure for the pixel rectangle and both points, where AddSpadd takes
  // the page size from the profile.
  m_arrShapes.push_back(std::make_unique<_SPSHAPE>(SpshapeFromPixels(kind, spread, width, colour, FromRect(pixelRect),
                                                                     point1.x, point1.y, point2.x, point2.y, w, h,
                                                                     m_profile.RightToLeft())));
}
