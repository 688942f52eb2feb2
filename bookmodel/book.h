// The book document: spreads of frames in book order, the current layout,
// covers, spread objects and the 65536-byte profile block. One per editor
// process (inside the book window) and one per book entry of the manager.
// User-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/page_render.h"
#include "bookmodel/portable/book_profile.h"
#include "bookmodel/portable/layout.h"
#include "bookmodel/portable/spread_objects.h"

class CImg;
class CRecycleFolder;
struct _EXIFINFO;

// Book folder files.
extern const wchar_t kBookDataFileName[];    // "data"
extern const wchar_t kFrontCoverFileName[];  // "frontcover.jpg"
extern const wchar_t kBackCoverFileName[];   // "backcover.jpg"
extern const wchar_t kSpineFileName[];       // "spine.jpg"
extern const wchar_t kUserLayoutFileName[];  // "layout.2"
extern const wchar_t kOldLayoutFileName[];   // "layout"

// One frame of a spread: its layout position and the photo it holds.
class CFrame {
 public:
  CFrame() = default;
  explicit CFrame(const CFramePos& position) : m_position(position) {}
  ~CFrame();
  CFrame(const CFrame&) = delete;
  CFrame& operator=(const CFrame&) = delete;

  bool IsUsed() const { return !m_strPhotoPath.empty(); }
  // Takes the photo: paths of the information file and both cache files
  // follow from it; size and thumbnail are reset. False for an empty path.
  bool SetPhoto(const std::wstring& path, int edition);

  // The thumbnail (at most 512 pixels a side) from the cache files beside the
  // photo, made and saved there when they are missing or stale. Thumbnails
  // in memory are bounded: one may be dropped again when many others are
  // loaded, so a pointer from GetThumbnail is valid only until the next
  // few dozen thumbnail loads (a whole spread of frames always fits).
  void LoadThumbnail();
  CImg* GetThumbnail();
  // The last load found no cache file and handed the photo to the thumbnail
  // maker (thumbnail_cache.h): the thumbnail comes with a later load.
  bool ThumbnailComing() const { return m_bThumbnailComing; }
  // Frees the thumbnail and deletes both cache files (after the photo changed).
  void DiscardCache();
  // Frees the thumbnail only; the cache files stay.
  void DiscardThumbnail();
  // The photo's EXIF rows, read on first use.
  const std::vector<_EXIFINFO*>& GetExif();
  void DiscardExif();
  // The EXIF shooting date with '-' between year, month and day, else the
  // photo file's last-write time. Returns 1.
  int GetShootingDate(std::wstring& out);

  CFramePos m_position;  // kind, mode, photo and text rectangles
  std::wstring m_strCacheJpg;
  std::wstring m_strCacheBmp;
  std::wstring m_strPhotoPath;
  std::wstring m_strInfoPath;
  CImg* m_pThumbnail = nullptr;  // owned through the thumbnail budget; user-interface thread only
  SIZE m_szImage = {0, 0};
  int m_bSearchHit = 0;
  std::vector<_EXIFINFO*> m_arrExif;
  bool m_bExifRead = false;  // m_arrExif holds what the file has, maybe nothing
  bool m_bThumbnailComing = false;
};

// One spread: a light-grey background and one frame per layout position.
class CSpreadPage {
 public:
  CSpreadPage();
  virtual ~CSpreadPage();
  void DiscardFrameCache(int i);
  void DiscardFrameExif(int i);
  COLORREF m_crBackground;
  std::vector<std::unique_ptr<CFrame>> m_arrFrames;
};

class CBook {
 public:
  CBook();
  ~CBook();
  CBook(const CBook&) = delete;
  CBook& operator=(const CBook&) = delete;

  // Photos by book-order index (spreads in order, frames in order).
  int GetImageCount() const { return m_profile.ImageCount(); }
  bool GetImageInfo(int index, std::wstring* path, std::wstring* infoPath, SIZE* size) const;
  CFrame* GetImageFrame(int index) const;
  int GetImagePageNumber(int index) const;
  void DiscardImageCacheFiles(int index);  // deletes both cache files
  // Frame thumbnails and photo information by book-order index.
  CImg* GetImageThumbnail(int index);
  void DiscardImageCache(int index);
  const std::vector<_EXIFINFO*>* GetImageExif(int index);
  void DiscardImageExif(int index);
  int GetImageShootingDate(int index, std::wstring& out);
  // Loads or makes the thumbnail cache of every frame, behind a progress
  // window advanced per spread.
  void BuildThumbnailCache();

  // Fills width x height at the DC's origin with the book's background paper.
  void DrawPaper(HDC dc, int width, int height);
  // DrawPaper draws every pixel opaque (tiles, not a gradient).
  bool PaperCoversAll() const;
  bool HasSearchHits() const;
  void ClearSearchHits();
  bool GetSearchHit(int index) const;
  void SetSearchHit(int index, bool hit);

  // `updateSpine` false leaves the spine width to one UpdateSpineWidth after
  // a run of photos: it looks for the spine picture in the book folder, and
  // under Wine each look for a missing file reads the whole folder.
  int AddImage(const std::wstring& path, bool updateSpine = true);
  // The spine as wide as the spreads make it, unless a spine picture says.
  void UpdateSpineWidth();
  // Deleting a photo the book owns (any photo of a book with its own folder,
  // a copy in the default book's folder) moves its file into the trash (or
  // deletes it without one); when that fails the book stays as it was,
  // so that the next folder synchronisation cannot bring the photo back
  // behind the user's back. False then.
  bool DeleteImage(int index);
  void MoveImage(int from, int to);
  // With `deleteFiles` the files of the photos the book owns are removed as
  // by DeleteImage. Returns how many photos stayed because their files could
  // not be removed; they stay in the book in their order.
  int RemoveAllImages(BOOL deleteFiles);
  // Rearranges the photos: by photo path (kSortByName) or shooting date
  // (kSortByDate), equal keys keeping their order; false for other codes.
  static constexpr int kSortByName = 1, kSortByDate = 2;
  bool SortImages(int code);
  // Entry i of `order` names the photo that goes to place i. Anything but a
  // permutation of all photos changes nothing (false).
  bool ReorderImages(const std::vector<int32_t>& order);
  // Loads the layout positions (user or predefined) and re-flows the frames.
  void ApplyLayoutToBook();
  // The last layout load could not read the book's own layout file (a later
  // version's, a locked or a damaged one) and took a built-in layout: the
  // spreads may be fewer than the book's own, so a save keeps every object
  // record as it is and deletes no attached file.
  bool OwnLayoutUnread() const { return m_bOwnLayoutUnread; }

  // Spreads and state.
  int GetSpreadCount() const { return int(m_arrSpreadPages.size()); }
  int GetCurrentSpread() const;
  void SetCurrentSpread(int index, BOOL backCover);
  COLORREF GetSpreadColor(int i) const;
  CSpreadPage* GetLastSpread() const;
  void FormatPageLabel(std::wstring& out) const;
  void CopyLayout(std::vector<CFramePos>& out) const { out.insert(out.end(), m_arrFramePos.begin(), m_arrFramePos.end()); }

  // Files of the book folder ("data\..." beside the program for the default book).
  std::wstring GetFilesFolder() const;
  std::wstring GetFrontCoverPath() const;
  std::wstring GetBackCoverPath() const;
  std::wstring GetSpinePath() const;
  void GetBgmPath(std::wstring& out) const;
  std::wstring GetLayoutFilePath() const;
  std::wstring GetOldLayoutFilePath() const;
  std::wstring GetPublisherImagePath() const;
  std::wstring GetDrawingFolder() const;
  std::wstring GetAddFolder() const;
  // Writes the positions as the book's "layout.2"; the old "layout" goes
  // only after the new file is complete.
  bool SaveLayout(const std::vector<CFramePos>& positions);

  // Spine and page-stack edge in pixels.
  int GetSpineWidth(const _BOOKPROFILE& profile);
  // Cover, back cover and spine pictures made from a photo (an empty path
  // removes the picture). False when the photo cannot be read or the picture
  // cannot be saved or removed; the previous picture then stays.
  bool SetFrontCoverImage(const std::wstring& path);
  bool SetBackCoverImage(const std::wstring& path);
  bool SetSpineImage(const std::wstring& path);
  int GetEdgeWidth(int height) const;

  // Cover fonts with their defaults (stored into the profile when empty).
  LOGFONTW GetTitleFont();
  LOGFONTW GetAuthorFont();
  LOGFONTW GetHeadingFont();
  void SetTitleFont(const LOGFONTW& font);
  void SetAuthorFont(const LOGFONTW& font);

  uint64_t GetFolderSize();
  void UpdateFolderSize();
  void SaveProtoSettings() const;

  // Spread objects (every-spread state, deletion).
  BOOL IsSpcaOnAllSpreads(int i) const;
  BOOL IsSpaddOnAllSpreads(int i) const;
  BOOL IsSplinkOnAllSpreads(int i) const;
  BOOL IsSpshapeOnAllSpreads(int i) const;
  int ToggleSpcaOnAllSpreads(int i);
  int ToggleSpaddOnAllSpreads(int i);
  int ToggleSplinkOnAllSpreads(int i);
  int ToggleSpshapeOnAllSpreads(int i);
  int ToggleSpaddShowControls(int i);
  void DeleteSpca(int i);
  void DeleteSpadd(int i);  // also deletes its file
  void DeleteSplink(int i);
  void DeleteSpshape(int i);
  void FreeSpcaArray() { m_arrClipArts.clear(); }
  void FreeSpaddArray() { m_arrAddFiles.clear(); }  // the files stay
  void FreeSplinkArray() { m_arrLinks.clear(); }
  void FreeSpshapeArray() { m_arrShapes.clear(); }
  void AddSpca(int spread, int category, int item);
  // Copies the file into the book's "add" folder and appends the object;
  // rect is in pixels of a 2W x H spread (rich text is measured and centred
  // instead). Only rich text, the importable image extensions and media
  // files are taken. False when nothing was added.
  bool AddSpadd(int spread, const std::wstring& path, const RECT* rect,
                const std::vector<std::wstring>& imageExtensions);
  void AddUrlSplink(const RECT& rect, int spread, const std::wstring& url);
  void AddSpreadSplink(const RECT& rect, int spread, int target);
  void AddSpshape(int width, const RECT& pixelRect, int kind, int spread, int w, int h, POINT point1, POINT point2,
                  COLORREF colour);

  std::vector<std::unique_ptr<CSpreadPage>> m_arrSpreadPages;
  int m_bFrontCover = 1;
  int m_bBackCover = 0;
  int m_nCurSpread = 0;
  double m_dZoom = 1.0;
  std::wstring m_strShelfDir;
  std::wstring m_strBookDir;
  COLORREF m_crPageColors[20];
  COLORREF m_crBackground = COLORREF(-1);
  std::vector<CFramePos> m_arrFramePos;
  std::wstring m_strBgmPath;
  int m_bOwnFolder = 0;
  uint64_t m_nFolderSize = 0;
  int m_nViewMode = 0;  // 0 edit mode, 101 viewer mode
  CImg* m_pSpineImage = nullptr;  // owned
  std::wstring m_strFrontCoverPath, m_strBackCoverPath, m_strSpinePath;
  std::vector<std::unique_ptr<_SPCA>> m_arrClipArts;
  std::vector<std::unique_ptr<_SPSHAPE>> m_arrShapes;
  // The shape the book window is drawing (not owned): its box and points are
  // pixels of the whole-spread image; drawn on its own spread only.
  _SPSHAPE* m_pDrawingShape = nullptr;
  int m_bMediaControls = 0;
  std::wstring m_strShelfTitle;
  CRecycleFolder* m_pRecycleFolder = nullptr;  // not owned
  _BOOKPROFILE m_profile;
  int m_nEdition = 4;
  std::vector<std::unique_ptr<_SPLINK>> m_arrLinks;
  std::vector<std::unique_ptr<_SPADD>> m_arrAddFiles;
  int m_bUseRegIni = 0;
  FrameInfoArray m_arrFrameInfos;  // where the last collecting render drew its frames

 private:
  std::vector<std::unique_ptr<CFrame>> TakeFramesInBookOrder();
  std::vector<CFrame*> FramesInBookOrder() const;
  void WriteBackFrames(std::vector<std::unique_ptr<CFrame>> frames);
  void LoadLayoutPositions();
  bool m_bOwnLayoutUnread = false;
  // A book with its own folder owns every photo; the default book only the
  // copies the import made in its folder.
  bool OwnsPhotoFile(const std::wstring& path) const;
  bool RemoveFrameFiles(const CFrame& frame, bool photoFiles);
  bool RemovePhotoFile(const std::wstring& path);
  void RepairShowingState();
  bool SpineImageSize(SIZE& size);
};

enum class CoverPicture { kFront, kSpine, kBack };
// Sets one of the book's cover pictures as the setters above do, and tells
// the user (owner may be null) when its file cannot be written or removed. A
// photo that is no picture leaves the cover as it was, untold: the preview
// shows it. False when the cover did not change.
bool SetCoverPicture(CBook& book, CoverPicture which, const std::wstring& path, HWND owner);

// The temporary folder of the system, where the system makes its own
// temporary books: only a book folder directly inside it named "*.tmp" is
// deleted with its book.
bool IsSystemTemporaryBookFolder(const std::wstring& folder);
