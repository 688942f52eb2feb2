// The thumbnail browser's rules without windows: its rectangle, the
// thumbnail size steps, the grid, the selection by click, the click order
// and the order after a drop.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bookmodel/photo_order.h"

struct _BOOKPROFILE;

// The grid's cell measures for a thumbnail size.
struct TnGrid {
  int size = 128;
  int cellWidth = 132;      // size + 4
  int pictureHeight = 96;   // round(size * 3 / 4)
  int cellHeight = 116;     // picture height + 20
};
TnGrid GridForSize(int size);

constexpr int kMinTnSize = 32, kMaxTnSize = 512, kDefaultTnSize = 128;
constexpr int kMinBrowserWidth = 800, kMinBrowserHeight = 600;

// The stored rectangle within the work area, or 800 x 600 centred in it when
// that is empty or smaller; never left of or above 0.
RECT RepairBrowserRect(const RECT& stored, const RECT& work);
// The size after a slider notification (TB_LINEUP...), clamped to 32..512.
int StepTnSize(int size, int code, int sliderPos);

int GridColumns(int clientWidth, const TnGrid& grid);
// max(0, rows x cell height - client height).
int GridScrollRange(int count, int columns, int clientHeight, const TnGrid& grid);
RECT GridCell(int index, int columns, int scroll, const TnGrid& grid);
// The cell under a client point, -1 for none.
int GridHit(POINT p, int count, int columns, int scroll, const TnGrid& grid, int clientWidth);

// A click on `index`: with Shift a range from the first selected one, with
// Ctrl added, else alone.
void ClickSelect(std::vector<uint8_t>& selected, int index, bool shift, bool ctrl);

// The click-order mode: the photos clicked so far, in their order, come
// first; the rest follow in their present order.
class ClickOrder {
 public:
  explicit ClickOrder(int count) : m_count(count), m_numbered(size_t(std::max(count, 0)), 0) {}
  // False for a photo already numbered. The first Shift click of the dialog
  // numbers every photo before it first, in their present order.
  bool Click(int index, bool shift);
  bool IsNumbered(int index) const;
  // Place -> photo: the output of the mode.
  PhotoOrder Order() const;
  // Photo -> the number (from 0) it shows.
  std::vector<int32_t> Numbers() const;

 private:
  int m_count;
  std::vector<int32_t> m_clicked;
  std::vector<uint8_t> m_numbered;
  bool m_shiftStarted = false;
};

// The order after dropping the selected photos on `target`: the others in
// their order with the selected ones, in their order, before the target
// (after it when the pressed photo lay before the target).
PhotoOrder DropOrder(const std::vector<uint8_t>& selected, int target, int pressed);

// The drag picture: the pictures of the dragged photos (0 x 0 for a photo
// without one: a 100 x 100 square stands in), each fitted into the grid's
// picture size and centred in its cell, the cells stacked 8 pixels apart
// diagonally. The picture's window is shaped to the union of these.
std::vector<RECT> DragPictureRects(const std::vector<SIZE>& pictures, const TnGrid& grid);

// One entry of the information choice: its text and the information kind
// it stands for (-1: the file name).
struct TnInfoChoice {
  std::wstring text;
  int kind;
  bool operator==(const TnInfoChoice&) const = default;
};
// The information choice of the editions that offer one (2 and 7; empty for
// the others): the file name first, then the book's own item captions in
// edition 7, the items of the book's ledger kind in edition 2.
std::vector<TnInfoChoice> TnInfoChoices(int edition, const _BOOKPROFILE& profile);
