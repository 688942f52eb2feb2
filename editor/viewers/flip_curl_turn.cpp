// The first page-turn kind (CFlipType1, the default): the page curls in
// perspective, hinged at the spine (portable/flip_curl.*).
#include <algorithm>
#include <cmath>

#include "editor/viewers/book_wnd.h"
#include "editor/viewers/flip_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "editor/viewers/portable/flip_curl.h"

void CFlipType1::DrawPages() {
  // Must come before DescribeFrame, which copies each entry's progress into the scene.
  if (m_queue.dragState == 1) m_queue.PlaceForDrag(GetDragProgress());
  flipcurl::Scene s;
  std::vector<BgrPixels> views;
  DescribeFrame(s, views);
  s.basePageId = m_queue.basePageId;
  s.rectLeft = [this](int pageId) { return int(SpreadRectOf(pageId).left); };
  s.pageColour = [this](int pageId) {
    COLORREF c = m_pOwner->GetSpreadColor(pageId);
    return flipcurl::Bgr{GetBValue(c), GetGValue(c), GetRValue(c)};
  };
  flipcurl::Outline outline;
  flipcurl::DrawFrame(s, CaptureRows(), &outline);
  for (const auto& rects : outline) AddToFrameRegion(rects);
}

// Turns the cursor's place into progress from 0 to 1. x is mirrored so that the page starts at the
// right: at the far right f is w / 2, the root is 0 and the result 0; at the far left it is 1.
double CFlipType1::GetDragProgress() {
  HWND page = m_pOwner->PageWnd() ? m_pOwner->PageWnd()->hwnd() : nullptr;
  if (!page || m_nSpreadWidth <= 0) return 0.5;
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(page, &c);
  double w = m_nSpreadWidth;
  double x = GetScreenDirection() > 0 ? c.x : w - c.x;
  x = std::clamp(x, 0.0, w);
  double f = std::trunc(x - w / 2 + 0.5);
  // At the spine the division by f below would fail, so it counts as half way.
  if (std::fabs(f) <= 1) return 0.5;
  double k = w / std::max(m_nLift, 1);
  double a = std::atan(std::sqrt(std::max(0.0, w * w - 4 * f * f)) / k / f);
  return f < 0 ? (a + flipcurl::kPi) / flipcurl::kPi : a / flipcurl::kPi;
}

void CFlipType1::Reverse() { ReverseQueue(); }

void CFlipType1::OnDragEnd() {
  // Let go over the half it came from: the page goes back.
  if (CursorOverOrigin()) {
    Reverse();
    // GoToSpread reads this flag through TakeReversed and puts the old position back.
    m_queue.reversed = true;
  }
}
