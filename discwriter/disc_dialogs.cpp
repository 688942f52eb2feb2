/*
 * Shows the list of recorders with the first one selected, and on OK writes the selected index
 * through the caller's pointer.
 */
#include "discwriter/disc_dialogs.h"

#include "resources/discwriter_ids.h"

CSelectDriveDlg::CSelectDriveDlg(int* chosen, const std::vector<std::wstring>* recorders)
    : CDialog(DialogTemplate(IDD_SELECT_DRIVE_JA, IDD_SELECT_DRIVE_EN)), chosen_(chosen), recorders_(recorders) {}

bool CSelectDriveDlg::OnInitDialog() {
  HWND list = Item(IDC_DRIVE_LIST);
  for (const std::wstring& text : *recorders_) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  return true;
}

void CSelectDriveDlg::OnOK() {
  LRESULT selected = SendMessageW(Item(IDC_DRIVE_LIST), LB_GETCURSEL, 0, 0);
  // With no selection, as in an empty list, *chosen_ keeps the caller's value.
  if (selected != LB_ERR) *chosen_ = int(selected);
  EndDialog(IDOK);
}
