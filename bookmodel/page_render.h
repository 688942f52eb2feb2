// The page renderer: every picture of a book page that is shown, printed or
// stored is drawn here, from the book's data, as a new 24-bit image of one
// spread, one of its pages, a cover or the spine. User-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/portable/print_job.h"

class CBook;
class CImg;
struct _BOOKPROFILE;

// Where a frame or an attached media file was drawn on a rendered page.
struct _FRAMEINFO {
  RECT rcImage = {};         // pixels: where the photo was drawn, or the frame's area for media
  RECT rcText = {};          // pixels: the frame's text area
  std::wstring strSource;    // the photo or media file
  std::wstring strTextFile;  // the frame's information file
  int32_t nMediaKind = 0;    // 0 photo, 1..5 the source's media kind (1 for an attached file)
  int32_t bShowControls = 0;  // attached files: the page viewer shows the player's controls
};
using FrameInfoArray = std::vector<std::unique_ptr<_FRAMEINFO>>;

// Render indices below 0.
constexpr int32_t kRenderBackCover = -1;
constexpr int32_t kRenderFrontCover = -2;
constexpr int32_t kRenderSpine = -3;

// The render request, filled by each caller.
struct _RENDERINFO {
  _BOOKPROFILE* profile = nullptr;  // the book's own or a copy; covers update its publisher rectangle
  int32_t index = 0;                // spread >= 0, or kRenderFrontCover, kRenderBackCover, kRenderSpine
  int32_t finalOutput = 0;          // exports, book files, printing: no pre-rendered spread, no editing hints
  int32_t onePage = 0;              // 0 whole spread, 1 its first page, 2 its second page
  int32_t collect = 0;              // refill the book's frame-info array with the frames drawn
  int32_t quality = 0;              // load photos whose thumbnail is smaller than their area
  FrameInfoArray* frameInfos = nullptr;  // frames' infos go here (book files); media objects are not drawn
  const _PRINTJOB* printJob = nullptr;   // printing: photos at full size, the job's page-number and outline options
};

// A new image (the caller deletes it), or null when the index is past the
// profile's image count, the profile is missing or the image cannot be made.
CImg* RenderPageImage(_RENDERINFO* info, CBook* book);

// RenderPageImage for the screen's spreads, kept in two layers: the spread
// below its objects (paper, photos, frame texts) is kept while everything it
// is drawn from stays the same (book, spread, size, settings, frames, their
// photo and text files), so that when only objects change (added, moved,
// edited, deleted, or a shape being drawn) a copy of it gets just the
// objects, link outlines and page numbers drawn over it. The result and the
// frame infos are those of RenderPageImage; requests it cannot keep (covers,
// single pages, final output, printing, pre-rendered spreads) are passed on.
class SpreadBaseCache {
 public:
  SpreadBaseCache();
  ~SpreadBaseCache();
  SpreadBaseCache(const SpreadBaseCache&) = delete;
  SpreadBaseCache& operator=(const SpreadBaseCache&) = delete;

  CImg* Render(_RENDERINFO* info, CBook* book);
  void Clear();
  // An image Render returned that its owner no longer shows (taken and
  // deleted): the next Render draws into it instead of new memory.
  void Recycle(CImg* image);
  // The last Render drew over the kept spread instead of rendering it.
  bool LastReused() const { return lastReused_; }

 private:
  std::string key_;  // what the kept spread was drawn from
  std::unique_ptr<CImg> base_;
  FrameInfoArray frames_;  // the frame infos its render collected
  std::unique_ptr<CImg> spare_;
  bool lastReused_ = false;
};

// The layers of RenderPageImage, drawn into any device context (the print
// driver draws into the printer's) with the page image's top-left corner at
// `origin` and the page image's size `size` (one page or the whole spread,
// as info->onePage says). The spread layer draws the frames, objects, link
// outlines and page numbers of spread info->index, without paper; the cover
// layer the front or back cover or the spine.
void DrawSpreadLayer(HDC dc, POINT origin, SIZE size, _RENDERINFO* info, CBook* book);
void DrawCoverLayer(HDC dc, POINT origin, SIZE size, _RENDERINFO* info, CBook* book);

// The paper table: bitmap resource, names and cells (side by side in the
// bitmap) of paper types 0..3.
struct PaperKind {
  int bitmapId;
  const wchar_t* nameJa;
  const wchar_t* nameEn;
  int cells;
  int cellWidth, cellHeight;
};
constexpr int kPaperKinds = 4;
const PaperKind& GetPaperKind(int type);  // type out of the table: type 0

// A bitmap resource of the program (paper and clip art), loaded once and
// kept; null when the program has none of that id.
HBITMAP ResourceBitmap(int id);
SIZE BitmapSize(HBITMAP bitmap);
