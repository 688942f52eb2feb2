// The book window's page turns: the animation of the book's kind and a turn
// from the spread on show to another, then the refresh that shows it.
#include "editor/viewers/book_wnd.h"

#include <mmsystem.h>

#include "editor/viewers/flip_wnd.h"
#include "editor/viewers/navigation_bar.h"
#include "editor/viewers/page_wnd.h"
#include "framework/callback_guard.h"


void CBookWnd::MakeFlipAnimation(int type) {
  delete m_pFlipAnim;
  m_pFlipAnim = nullptr;
  m_nFlipKind = type;
  if (type == 0) m_pFlipAnim = new CFlipType1(this);
  if (type == 1) m_pFlipAnim = new CFlipType2(this);
}

void CBookWnd::SetFlipType(int type) {
  m_profile.SetPageTurnType(uint8_t(type));
  // A running turn keeps its animation; the next turn makes the new one.
  if (!m_bBusy) MakeFlipAnimation(type);
}

void CBookWnd::GoToSpread(int target, BOOL byMouse) {
  if (GetSpreadCount() == 0 || m_bBusy) return;
  m_bBusy = true;
  int kind = m_profile.PageTurnType();
  if (!m_pFlipAnim || m_nFlipKind != kind) MakeFlipAnimation(kind);
  bookview::BookPosition before = GetPosition();
  m_pPageWnd->DestroyControls();
  if (m_pFlipAnim) m_pFlipAnim->TakeReversed();
  bookview::TurnPlan plan = bookview::PlanTurn(before, target);
  if (!plan.turn) {
    m_bBusy = false;
    return;
  }
  SetPosition(plan.after);
  m_nTurnState = bookview::kTurnRunning;
  bool cancelled = false;
  if (m_pFlipAnim) {
    // On an exception the animation has cleaned up after itself; the book
    // shows its destination as if it had turned without one.
    GuardCallback("page turn", false, [&] {
      m_pFlipAnim->Run(plan.carry, plan.forward ? 1 : -1, before.Shown(), byMouse);
      return true;
    });
    cancelled = m_pFlipAnim->TakeReversed() != FALSE;
  }
  // Kept until now: the turn starts from the spread as the viewer painted it.
  m_pPageWnd->DiscardShownImage();
  if (m_profile.PageTurnSound())
    PlaySoundW(L"FLIPSOUND", GetModuleHandleW(nullptr), SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
  m_nTurnState = bookview::kTurnFinished;
  // The user let the dragged page go back: the book shows what it showed.
  if (cancelled) SetPosition(before);
  Refresh(cancelled || GetPosition().CoverShows());
  m_nTurnState = bookview::kTurnIdle;
  if (!GetPosition().CoverShows() && m_pPageWnd->hwnd()) PostMessageW(m_pPageWnd->hwnd(), WM_PAGE_CREATE_CONTROLS, 0, 0);
  m_bBusy = false;
  m_pPageWnd->Reposition();
  // Hidden only now that the new spread is painted under it; the book is
  // painted again at once so that a turn straight after this one finds it on
  // the screen, not the last frame (the system may not have redrawn yet).
  if (m_pFlipWnd->hwnd() && IsWindowVisible(m_pFlipWnd->hwnd())) {
    ShowWindow(m_pFlipWnd->hwnd(), SW_HIDE);
    if (hwnd()) RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  if (HWND parent = hwnd() ? GetParent(hwnd()) : nullptr) InvalidateRect(parent, nullptr, FALSE);
}

void CBookWnd::Refresh(BOOL discardImage) {
  if (!hwnd()) return;
  m_pPageWnd->DestroyControls();
  if (discardImage) m_pPageWnd->DiscardImage();
  UpdateWindowRgn(nullptr);
  m_pPageWnd->Reposition();
  OnPlaceControl();
  if (m_pControl->hwnd()) m_pControl->RecalcLayout();
  Redraw(nullptr);
  ScheduleRenderAhead();
}
