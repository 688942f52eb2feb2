#include "editor/shell/tn_rules.h"

#include <commctrl.h>

#include <algorithm>

TnGrid GridForSize(int size) {
  TnGrid g;
  g.size = std::clamp(size, kMinTnSize, kMaxTnSize);
  g.cellWidth = g.size + 4;
  g.pictureHeight = int(g.size * 3.0 / 4.0 + 0.5);
  g.cellHeight = g.pictureHeight + 20;
  return g;
}

RECT RepairBrowserRect(const RECT& stored, const RECT& work) {
  RECT r;
  const bool fits = IntersectRect(&r, &stored, &work) && !IsRectEmpty(&stored) &&
                    stored.right - stored.left >= kMinBrowserWidth && stored.bottom - stored.top >= kMinBrowserHeight;
  if (!fits) {
    const int left = work.left + (work.right - work.left - kMinBrowserWidth) / 2;
    const int top = work.top + (work.bottom - work.top - kMinBrowserHeight) / 2;
    r = {left, top, left + kMinBrowserWidth, top + kMinBrowserHeight};
  }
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
    default: return size;
  }
  return std::clamp(size, kMinTnSize, kMaxTnSize);
}

int GridColumns(int clientWidth, const TnGrid& grid) { return std::max(1, clientWidth / grid.cellWidth); }

int GridScrollRange(int count, int columns, int clientHeight, const TnGrid& grid) {
  const int rows = (count + columns - 1) / columns;
  return std::max(0, rows * grid.cellHeight - clientHeight);
}

RECT GridCell(int index, int columns, int scroll, const TnGrid& grid) {
  const int x = grid.cellWidth * (index % columns), y = grid.cellHeight * (index / columns) - scroll;
  return {x, y, x + grid.cellWidth, y + grid.cellHeight};
}

int GridHit(POINT p, int count, int columns, int scroll, const TnGrid& grid, int clientWidth) {
  if (p.x < 0 || p.y < 0 || p.x >= std::min(clientWidth, columns * grid.cellWidth)) return -1;
  const int index = (p.y + scroll) / grid.cellHeight * columns + p.x / grid.cellWidth;
  return index < count ? index : -1;
}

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

std::vector<int32_t> ClickOrder::Numbers() const {
  const PhotoOrder order = Order();
  std::vector<int32_t> numbers(order.size());
  for (size_t place = 0; place < order.size(); ++place) numbers[order[place]] = int32_t(place);
  return numbers;
}

PhotoOrder DropOrder(const std::vector<uint8_t>& selected, int target, int pressed) {
  PhotoOrder moved, order;
  for (int i = 0; i < int(selected.size()); ++i)
    if (selected[i]) moved.push_back(i);
  const bool after = pressed < target;
  for (int i = 0; i < int(selected.size()); ++i) {
    if (selected[i]) continue;
    if (i == target && !after) order.insert(order.end(), moved.begin(), moved.end());
    order.push_back(i);
    if (i == target && after) order.insert(order.end(), moved.begin(), moved.end());
  }
  return order;
}
