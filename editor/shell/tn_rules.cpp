/*
 * Works out the thumbnail browser's layout, selection and photo orders from plain values, without
 * touching a window. GridForSize fixes the cell measures that the column, scroll, cell and hit
 * functions share; drawing and hit testing agree only if they are given the same columns and
 * scroll. ClickOrder alone keeps state between calls: Click extends the numbered list, Order
 * completes it with the remaining photos, and Numbers inverts that order.
 */
#include "editor/shell/tn_rules.h"

#include <commctrl.h>

#include <algorithm>

#include "bookmodel/portable/book_profile.h"

// Pictures are 4:3 with the height rounded: size 160, if within the limits, gives a 120 high
// picture in a cell of 164 by 140.
TnGrid GridForSize(int size) {
  TnGrid g;
  g.size = std::clamp(size, kMinTnSize, kMaxTnSize);
  g.cellWidth = g.size + 4;
  g.pictureHeight = int(g.size * 3.0 / 4.0 + 0.5);
  g.cellHeight = g.pictureHeight + 20;
  return g;
}

// A usable stored rectangle is cut to its overlap with the work area; one that is too small or
// lies wholly outside is replaced by a minimum-size one centred there.
RECT RepairBrowserRect(const RECT& stored, const RECT& work) {
  RECT r;
  const bool fits = IntersectRect(&r, &stored, &work) && !IsRectEmpty(&stored) &&
                    stored.right - stored.left >= kMinBrowserWidth && stored.bottom - stored.top >= kMinBrowserHeight;
  if (!fits) {
    const int left = work.left + (work.right - work.left - kMinBrowserWidth) / 2;
    const int top = work.top + (work.bottom - work.top - kMinBrowserHeight) / 2;
    r = {left, top, left + kMinBrowserWidth, top + kMinBrowserHeight};
  }
  // Shifts without resizing: -200 to 600 becomes 0 to 800.
  if (r.left < 0) OffsetRect(&r, -r.left, 0);
  if (r.top < 0) OffsetRect(&r, 0, -r.top);
  return r;
}

int StepTnSize(int size, int code, int sliderPos) {
  switch (code) {
    case TB_LINEUP: size -= 4; break;
    case TB_LINEDOWN: size += 4; break;
    case TB_PAGEUP: size -= 16; break;
    case TB_PAGEDOWN: size += 16; break;
    case TB_THUMBTRACK:
    case TB_THUMBPOSITION: size = sliderPos; break;
    // Other codes return the size as it came, without clamping.
    default: return size;
  }
  return std::clamp(size, kMinTnSize, kMaxTnSize);
}

// At least one column even in a very narrow window, since other functions divide by this count.
int GridColumns(int clientWidth, const TnGrid& grid) { return std::max(1, clientWidth / grid.cellWidth); }

int GridScrollRange(int count, int columns, int clientHeight, const TnGrid& grid) {
  // Rounds up for a part-filled last row: 10 photos in 3 columns take 4 rows, and none take 0.
  const int rows = (count + columns - 1) / columns;
  return std::max(0, rows * grid.cellHeight - clientHeight);
}

// Index 7 in 3 columns is row 2, column 1; with cells of 164 by 140 and a scroll of 100 it starts
// at 164, 180.
RECT GridCell(int index, int columns, int scroll, const TnGrid& grid) {
  const int x = grid.cellWidth * (index % columns), y = grid.cellHeight * (index / columns) - scroll;
  return {x, y, x + grid.cellWidth, y + grid.cellHeight};
}

int GridHit(POINT p, int count, int columns, int scroll, const TnGrid& grid, int clientWidth) {
  // The strip right of the last column must miss: with 3 columns of 164, x = 500 would otherwise
  // count as column 3, the first cell of the next row.
  if (p.x < 0 || p.y < 0 || p.x >= std::min(clientWidth, columns * grid.cellWidth)) return -1;
  const int index = (p.y + scroll) / grid.cellHeight * columns + p.x / grid.cellWidth;
  return index < count ? index : -1;
}

// A plain click selects one photo, Ctrl adds one without ever removing it, and Shift selects a
// range.
void ClickSelect(std::vector<uint8_t>& selected, int index, bool shift, bool ctrl) {
  if (index < 0 || size_t(index) >= selected.size()) return;
  if (shift) {
    const auto first = std::find(selected.begin(), selected.end(), 1);
    if (first == selected.end()) {
      selected[index] = 1;
      return;
    }
    const int firstIndex = int(first - selected.begin());
    const int last = int(selected.rend() - std::find(selected.rbegin(), selected.rend(), 1)) - 1;
    // With 3 to 6 selected, Shift on 5 leaves 3 to 5, while Shift on 1 gives 1 to 6. Gaps inside
    // the range are filled.
    const int from = std::min(firstIndex, index), to = firstIndex <= index ? index : last;
    for (int i = 0; i < int(selected.size()); ++i) selected[i] = i >= from && i <= to;
    return;
  }
  if (!ctrl) std::fill(selected.begin(), selected.end(), 0);
  selected[index] = 1;
}

bool ClickOrder::IsNumbered(int index) const { return index >= 0 && index < m_count && m_numbered[index]; }

bool ClickOrder::Click(int index, bool shift) {
  if (index < 0 || index >= m_count || IsNumbered(index)) return false;
  // Only the first accepted Shift click numbers the photos before it: after a click on 4, Shift on
  // 2 gives 4, 0, 1, 2. Later ones act as plain clicks.
  if (shift && !m_shiftStarted) {
    m_shiftStarted = true;
    for (int i = 0; i < index; ++i)
      if (!IsNumbered(i)) {
        m_clicked.push_back(i);
        m_numbered[i] = 1;
      }
  }
  m_clicked.push_back(index);
  m_numbered[index] = 1;
  return true;
}

PhotoOrder ClickOrder::Order() const {
  PhotoOrder order(m_clicked.begin(), m_clicked.end());
  for (int i = 0; i < m_count; ++i)
    if (!IsNumbered(i)) order.push_back(i);
  return order;
}

// Maps position to zero-based place: order 4, 0, 1, 2, 3 gives numbers 1, 2, 3, 4, 0.
std::vector<int32_t> ClickOrder::Numbers() const {
  const PhotoOrder order = Order();
  std::vector<int32_t> numbers(order.size());
  for (size_t place = 0; place < order.size(); ++place) numbers[order[place]] = int32_t(place);
  return numbers;
}

// The target must be unselected, and the moved photos keep their relative order.
PhotoOrder DropOrder(const std::vector<uint8_t>& selected, int target, int pressed) {
  PhotoOrder moved, order;
  for (int i = 0; i < int(selected.size()); ++i)
    if (selected[i]) moved.push_back(i);
  // Dragging forward lands behind the target, backward before it, so both ends can be reached.
  // With 1 and 2 of five selected and 1 pressed, target 3 gives 0, 3, 1, 2, 4 and target 0 gives
  // 1, 2, 0, 3, 4.
  const bool after = pressed < target;
  for (int i = 0; i < int(selected.size()); ++i) {
    if (selected[i]) continue;
    if (i == target && !after) order.insert(order.end(), moved.begin(), moved.end());
    order.push_back(i);
    if (i == target && after) order.insert(order.end(), moved.begin(), moved.end());
  }
  return order;
}

std::vector<RECT> DragPictureRects(const std::vector<SIZE>& pictures, const TnGrid& grid) {
  std::vector<RECT> rects;
  for (size_t i = 0; i < pictures.size(); ++i) {
    SIZE size = pictures[i].cx > 0 && pictures[i].cy > 0 ? pictures[i] : SIZE{100, 100};
    if (size.cx > grid.size || size.cy > grid.pictureHeight) {
      // The tighter side decides and nothing is enlarged: 400 by 200 in 160 by 120 becomes 160 by
      // 80.
      const double scale = std::min(double(grid.size) / size.cx, double(grid.pictureHeight) / size.cy);
      size = {std::max(1L, LONG(size.cx * scale + 0.5)), std::max(1L, LONG(size.cy * scale + 0.5))};
    }
    const int offset = 8 * int(i);
    const int left = offset + (grid.size - size.cx) / 2, top = offset + (grid.pictureHeight - size.cy) / 2;
    rects.push_back({left, top, left + size.cx, top + size.cy});
  }
  return rects;
}

// Pairs each caption with a kind number, -1 for the file name; editions other than 2 and 7 get no
// choices.
std::vector<TnInfoChoice> TnInfoChoices(int edition, const _BOOKPROFILE& profile) {
  if (edition != 2 && edition != 7) return {};
  std::vector<TnInfoChoice> choices = {{L"ファイル名", -1}};
  // The six item captions of the book (kinds 15..20), each standing in for
  // its default where the book sets one.
  auto items = [&](const std::vector<std::wstring>& defaults) {
    for (int i = 1; i <= 6; ++i) {
      const std::u16string own = profile.SortItemName(i);
      choices.push_back({own.empty() ? defaults[size_t(i - 1)] : std::wstring(own.begin(), own.end()), 14 + i});
    }
  };
  const uint8_t ledger = profile.LedgerVariant();
  if (edition == 7) {
    items({L"カテゴリ1", L"カテゴリ2", L"カテゴリ3", L"カテゴリ4", L"カテゴリ5", L"カテゴリ6"});
  } else if (ledger == 2) {
    items({L"工事名称", L"建物名称", L"工事種目", L"施工内容", L"その他1", L"その他2"});
  } else if (ledger == 1) {
    items({L"工事名称", L"建物名称", L"工事種目", L"施工内容", L"カテゴリ1", L"カテゴリ2"});
  } else {
    // These kind numbers have gaps, so a choice's place in the list can't stand in for its kind.
    choices.insert(choices.end(), {{L"写真-大分類", 0},
                                   {L"写真区分", 1},
                                   {L"工種", 2},
                                   {L"種別", 3},
                                   {L"細別", 4},
                                   {L"写真タイトル", 5},
                                   {L"工種区分予備", 7},
                                   {L"撮影箇所", 9},
                                   {L"施工管理値", 11},
                                   {L"請負者説明文", 12}});
  }
  return choices;
}
