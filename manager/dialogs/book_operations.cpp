/*
 * Runs two modal choices that hand a number back through a pointer supplied by the caller, written
 * in OnOK and skipped when null. The second one keeps a current spread index and a cached, scaled
 * picture of it. Stepping changes the index, drops the cache and invalidates the window; the next
 * WM_PAINT renders the spread again. Rendering therefore happens in painting, not in the button
 * handlers, and OnInitDialog has to set the spread count and preview rectangle before either is
 * used.
 */
#include "manager/dialogs/book_operations.h"

#include <algorithm>

#include "bookmodel/book.h"
#include "bookmodel/page_render.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "resources/manager_operations_ids.h"

// ---------------------------------------------------------------------------
// Operation chooser

CFunctionSelDlg::CFunctionSelDlg(int* result)
    : CDialog(DialogTemplate(IDD_FUNCTION_SEL_JA, IDD_FUNCTION_SEL_EN)), m_pResult(result) {}

bool CFunctionSelDlg::OnInitDialog() {
  SetRadioIndex(IDC_FUNCTION_SEPARATE, IDC_FUNCTION_DUPLICATE, kSeparate);
  return true;
}

// Duplicate is the fallback, so its button is never queried: whatever is neither separate nor
// combine counts as kDuplicate.
void CFunctionSelDlg::OnOK() {
  int choice = kDuplicate;
  if (IsChecked(IDC_FUNCTION_SEPARATE)) choice = kSeparate;
  else if (IsChecked(IDC_FUNCTION_COMBINE)) choice = kCombine;
  if (m_pResult) *m_pResult = choice;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Separate dialog

namespace {
const COLORREF kPreviewBackground = RGB(128, 128, 128);
}

CSeparateDlg::CSeparateDlg(int* result, CBook* book)
    : CDialog(DialogTemplate(IDD_SEPARATE_JA, IDD_SEPARATE_EN)), m_pResult(result), m_pBook(book) {}

// Defined here and not in the header, where CImg is only forward-declared: the unique_ptr needs
// the complete type to delete the picture.
CSeparateDlg::~CSeparateDlg() = default;

bool CSeparateDlg::OnInitDialog() {
  m_nCount = m_pBook ? m_pBook->GetSpreadCount() : 0;
  GetWindowRect(Item(IDC_SEPARATE_PREVIEW), &m_rcPreview);
  // GetWindowRect gives screen coordinates, while Paint draws in the dialog's client area; the
  // count of 2 converts both corners of the rectangle.
  MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&m_rcPreview), 2);
  UpdateSteppers();
  return true;
}

void CSeparateDlg::OnOK() {
  // At least 1 when the OK button is used, since UpdateSteppers enables it only past the first
  // spread.
  if (m_pResult) *m_pResult = m_nIndex;
  EndDialog(IDOK);
}

bool CSeparateDlg::OnCommand(UINT id, UINT code, HWND) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_SEPARATE_PREV10: Step(-10); return true;
    case IDC_SEPARATE_PREV: Step(-1); return true;
    case IDC_SEPARATE_NEXT: Step(1); return true;
    case IDC_SEPARATE_NEXT10: Step(10); return true;
  }
  return false;
}

// Clamps at both ends, so with 7 spreads a step of +10 from index 3 gives min(13, 6) = 6. The
// cached picture is dropped only if the index really changed.
void CSeparateDlg::Step(int delta) {
  int index = m_nIndex + delta;
  index = delta < 0 ? std::max(index, 0) : std::min(index, m_nCount - 1);
  // A book without spreads stays at 0.
  index = std::max(index, 0);
  if (index != m_nIndex) {
    m_nIndex = index;
    m_pImage.reset();
  }
  UpdateSteppers();
  InvalidateRect(hwnd(), nullptr, FALSE);
}

void CSeparateDlg::UpdateSteppers() {
  // A disabled button that has the focus would leave the keyboard nowhere.
  HWND focus = GetFocus();
  const bool back = m_nIndex > 0, forward = m_nIndex < m_nCount - 1;
  EnableWindow(Item(IDC_SEPARATE_PREV10), back);
  EnableWindow(Item(IDC_SEPARATE_PREV), back);
  EnableWindow(Item(IDC_SEPARATE_NEXT), forward);
  EnableWindow(Item(IDC_SEPARATE_NEXT10), forward);
  // Separating at the first spread would leave the book as it is.
  EnableWindow(Item(IDOK), m_nIndex > 0);
  // Checked after all buttons have their new state. WM_NEXTDLGCTL, unlike a bare SetFocus, also
  // keeps the dialog's default button in step with the focus.
  if (focus && !IsWindowEnabled(focus)) SendMessageW(hwnd(), WM_NEXTDLGCTL, WPARAM(Item(IDCANCEL)), TRUE);
  // Each spread covers two pages counted from 1, so index 3 reads "7,8".
  SetItemText(IDC_SEPARATE_LABEL, FormatText(IsJapaneseSystem() ? L"%d,%d ページ" : L"%d,%d page", 2 * m_nIndex + 1,
                                             2 * m_nIndex + 2));
}

bool CSeparateDlg::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      Paint(dc);
      EndPaint(hwnd(), &ps);
      return true;
    }
    case WM_DESTROY:
      m_pImage.reset();
      return false;
  }
  return false;
}

// Fills the preview first, so a spread that can't be rendered leaves plain grey. In that case
// m_pImage stays null and the next paint tries again.
void CSeparateDlg::Paint(HDC dc) {
  HBRUSH background = CreateSolidBrush(kPreviewBackground);
  FillRect(dc, &m_rcPreview, background);
  DeleteObject(background);
  if (!m_pImage && m_pBook && m_nIndex < m_nCount) {
    _RENDERINFO info;
    info.profile = &m_pBook->m_profile;
    info.index = m_nIndex;
    info.onePage = 0;
    std::unique_ptr<CImg> spread(RenderPageImage(&info, m_pBook));
    if (spread && !spread->IsNull()) {
      SIZE size = {spread->GetWidth(), spread->GetHeight()};
      ScaleToFit(&size, m_rcPreview.right - m_rcPreview.left, m_rcPreview.bottom - m_rcPreview.top, true);
      // Only a picture that was scaled successfully enters the cache; later paints of the same
      // spread just copy it.
      if (size.cx > 0 && size.cy > 0 && spread->Resample(size, 0)) m_pImage = std::move(spread);
    }
  }
  if (!m_pImage) return;
  // Centred on the preview area.
  const int x = (m_rcPreview.left + m_rcPreview.right - m_pImage->GetWidth()) / 2;
  const int y = (m_rcPreview.top + m_rcPreview.bottom - m_pImage->GetHeight()) / 2;
  m_pImage->BitBlt(dc, x, y);
}
