// The book's paper: the table of paper types and the tiles or the gradient
// under every spread.
#include <windows.h>

#include "bookmodel/book.h"
#include "bookmodel/page_render.h"
#include "foundation/drawing.h"

namespace {

// The position of a row is its paper type: GetPaperKind indexes the table with the number from the
// profile, falls back to row 0, and IsGradient expects the gradation in row 1. Reordering the rows
// would change the paper of existing books.
const PaperKind kPaperTable[kPaperKinds] = {
    {30003, L"ソリッド", L"solid", 6, 64, 64},
    {30002, L"グラデーション", L"gradation", 6, 64, 64},
    {30000, L"和紙", L"paper", 6, 64, 64},
    {30001, L"カンバス", L"canvas", 6, 64, 64},
};

bool IsGradient(const PaperKind& kind) { return kind.bitmapId == kPaperTable[1].bitmapId; }

// The paper's bitmap and the cell to draw from it; false when it cannot be had.
bool PaperCell(const _BOOKPROFILE& profile, const PaperKind** kind, HBITMAP* bitmap, RECT* src) {
  *kind = &GetPaperKind(profile.PaperTypeForUse());
  // A cell number at or past the kind's count falls back to cell 0. Cells lie side by side in one
  // row, so cell 2 of a 64-pixel kind spans x 128 to 192.
  const int cell = profile.PaperCellForUse() < (*kind)->cells ? profile.PaperCellForUse() : 0;
  *bitmap = ResourceBitmap((*kind)->bitmapId);
  const SIZE bitmapSize = BitmapSize(*bitmap);
  *src = {cell * (*kind)->cellWidth, 0, (cell + 1) * (*kind)->cellWidth, (*kind)->cellHeight};
  // The cell must lie wholly inside the bitmap: cell 5 needs one at least 384 wide and 64 high.
  return *bitmap && src->right <= bitmapSize.cx && src->bottom <= bitmapSize.cy;
}

}  // namespace

const PaperKind& GetPaperKind(int type) { return kPaperTable[type >= 0 && type < kPaperKinds ? type : 0]; }

// Makes the same PaperCell test as DrawPaper. RenderPageImage and SpreadBaseCache skip the white
// fill when this is true, so it must not be true for a paper that could leave pixels undrawn.
bool CBook::PaperCoversAll() const {
  const PaperKind* kind;
  HBITMAP bitmap;
  RECT src;
  return PaperCell(m_profile, &kind, &bitmap, &src) && !IsGradient(*kind);
}

void CBook::DrawPaper(HDC dc, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const PaperKind* kind;
  HBITMAP bitmap;
  RECT src;
  if (!PaperCell(m_profile, &kind, &bitmap, &src)) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ previous = SelectObject(memory, bitmap);
  if (IsGradient(*kind)) {
    // The gradient cell is not tiled; only its top left and bottom right pixels are read, as the
    // two end colours.
    const COLORREF from = GetPixel(memory, src.left, src.top), to = GetPixel(memory, src.right - 1, src.bottom - 1);
    FillGradientRect({from, to, 2}, RECT{0, 0, width, height}, dc);
  } else {
    // Rounded up so that a partial tile still covers the edge: a width of 1000 gives (1000 + 63) /
    // 64 = 16 columns, and the 24 pixels beyond the page are clipped.
    const int columns = (width + kind->cellWidth - 1) / kind->cellWidth;
    const int rows = (height + kind->cellHeight - 1) / kind->cellHeight;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        BitBlt(dc, c * kind->cellWidth, r * kind->cellHeight, kind->cellWidth, kind->cellHeight, memory, src.left, 0,
               SRCCOPY);
  }
  // The bitmap has to be out of the memory DC before the DC is deleted.
  SelectObject(memory, previous);
  DeleteDC(memory);
}
