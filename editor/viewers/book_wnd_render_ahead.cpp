// The book window's rendering ahead: in idle time, the viewer renders the
// pages the next turns by key will draw, a page a timer tick.
#include "editor/viewers/book_wnd.h"

#include "editor/viewers/flip_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "editor/viewers/portable/flip_turn.h"


namespace {

constexpr UINT kRenderAheadDelayMs = 20;

}  // namespace

void CBookWnd::ScheduleRenderAhead() {
  // Only a book that cannot change under the cache: the editor changes
  // spreads other than the one on show.
  if (!hwnd() || !IsViewerMode() || !m_pFlipWnd->hwnd()) return;
  m_bRenderingAhead = SetTimer(hwnd(), kRenderAheadTimer, kRenderAheadDelayMs, nullptr) != 0;
}

void CBookWnd::StopRenderAhead() {
  if (m_bRenderingAhead && hwnd()) KillTimer(hwnd(), kRenderAheadTimer);
  m_bRenderingAhead = false;
}

std::vector<int> CBookWnd::TurnPagesAhead() const {
  std::vector<int> ids;
  int kind = m_profile.PageTurnType();
  if (GetSpreadCount() == 0 || (kind != 0 && kind != 1)) return ids;
  bookview::BookPosition p = GetPosition();
  for (bookview::NavKey key : {bookview::NavKey::kPageDown, bookview::NavKey::kPageUp}) {
    bookview::TurnPlan plan = bookview::PlanTurn(p, bookview::KeyTarget(p, key));
    if (!plan.turn) continue;
    std::vector<int> pages = flipturn::TurnPageIds(plan.after, plan.carry, plan.forward ? 1 : -1);
    for (int i = 0; i < int(pages.size()); ++i)
      if (flipturn::RendersImage(i, int(pages.size()))) ids.push_back(pages[i]);
  }
  return ids;
}

void CBookWnd::OnRenderAheadTimer() {
  // A page a tick: a timer comes only when no input waits, and a key waits
  // for one page's rendering at most. A turn under way schedules it again
  // when it ends.
  if (m_bBusy || m_nTurnState != bookview::kTurnIdle || !m_pPageWnd->RenderTurnPageAhead(TurnPagesAhead()))
    StopRenderAhead();
}
