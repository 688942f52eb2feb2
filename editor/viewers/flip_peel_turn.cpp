// The second page-turn kind (CFlipType2): a flat page peeled from its outer
// bottom corner and folded over (portable/flip_peel.*).
#include <algorithm>

#include "editor/viewers/book_wnd.h"
#include "editor/viewers/flip_wnd.h"
#include "editor/viewers/portable/flip_peel.h"

namespace {
// The last cursor position of a drag, in flip-window client coordinates.
geometry::Point g_dragPoint;
}  // namespace

void CFlipType2::DrawPages() {
  flippeel::Scene s;
  std::vector<BgrPixels> views;
  DescribeFrame(s, views);
  s.dragState = m_queue.dragState;
  HWND flip = m_pOwner->FlipWnd() ? m_pOwner->FlipWnd()->hwnd() : nullptr;
  if (s.dragState != -1 && flip) {
    POINT c;
    GetCursorPos(&c);
    ScreenToClient(flip, &c);
    g_dragPoint = {c.x, c.y};
  } else if (s.dragState == -1) {
    g_dragPoint = flippeel::SnapCursor(s, g_dragPoint);
  }
  s.cursor = g_dragPoint;
  s.rectLeft = [this](int pageId) { return int(SpreadRectOf(pageId).left); };
  std::vector<flippeel::Polygon> outline;
  std::vector<double> progress;
  flippeel::DrawFrame(s, CaptureRows(), &outline, &progress);
  for (const flippeel::Polygon& polygon : outline) AddPolygonToFrameRegion(polygon);
  // A corner that reached the bottom at either end has landed or gone back.
  auto& entries = m_queue.Entries();
  for (size_t i = 0; i < entries.size() && i < progress.size(); ++i) entries[i].progress = progress[i];
}

void CFlipType2::GetFoldPosition(double progress, int32_t* out) {
  flippeel::FoldPosition(progress, m_nWndWidth, GetScreenDirection(), out);
}

void CFlipType2::OnDragEnd() {
  // Let go over the half it came from: the book window puts the old spread
  // back after the loop.
  if (CursorOverOrigin()) m_queue.reversed = true;
}
