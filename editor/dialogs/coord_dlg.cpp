/*
 * Shows the caller's rectangle in four number fields and writes it back only when OK finds all
 * four readable and acceptable.
 */
#include "editor/dialogs/coord_dlg.h"

#include "foundation/messages.h"
#include "resources/book_objects_ids.h"

// Only the pointer is kept, so the rectangle must outlive the dialog.
CCoordDlg::CCoordDlg(RECT* rect) : CDialog(DialogTemplate(IDD_COORDS)), m_pRect(rect) {}

bool CCoordDlg::IsAcceptable(const RECT& r) {
  // The widths are subtracted last, when every edge is known to lie in 0..10000, so they cannot
  // overflow. Left 0 with right 100 passes, with right 99 it fails.
  return r.left >= 0 && r.left < r.right && r.right <= 10000 && r.top >= 0 && r.top < r.bottom &&
         r.bottom <= 10000 && r.right - r.left >= 100 && r.bottom - r.top >= 100;
}

bool CCoordDlg::OnInitDialog() {
  // One template for both languages: its English texts are replaced on a
  // Japanese system.
  if (IsJapaneseSystem()) {
    SetText(L"座標");
    SetItemText(IDC_COORD_LEFT_LABEL, L"左");
    SetItemText(IDC_COORD_TOP_LABEL, L"上");
    SetItemText(IDC_COORD_RIGHT_LABEL, L"右");
    SetItemText(IDC_COORD_BOTTOM_LABEL, L"下");
    SetItemText(IDCANCEL, L"キャンセル");
  } else {
    SetText(L"Coordinates");
  }
  SetNumber(IDC_COORD_LEFT, m_pRect->left);
  SetNumber(IDC_COORD_TOP, m_pRect->top);
  SetNumber(IDC_COORD_RIGHT, m_pRect->right);
  SetNumber(IDC_COORD_BOTTOM, m_pRect->bottom);
  CenterOnOwner();
  return true;
}

void CCoordDlg::OnOK() {
  auto left = Number(IDC_COORD_LEFT), top = Number(IDC_COORD_TOP), right = Number(IDC_COORD_RIGHT),
       bottom = Number(IDC_COORD_BOTTOM);
  RECT r{};
  bool read = left && top && right && bottom;
  // The fields are read out only when all four hold a number.
  if (read) r = {*left, *top, *right, *bottom};
  if (!read || !IsAcceptable(r)) {
    ShowMessageBox(hwnd(), LoadResourceString(IDS_COORDS_OUT_OF_RANGE), MB_OK | MB_ICONINFORMATION);
    // The dialog stays open with the entries as typed.
    return;
  }
  *m_pRect = r;
  EndDialog(IDOK);
}

INT_PTR RunCoordinatesDialog(HWND owner, RECT* rect) { return CCoordDlg(rect).DoModal(owner); }
