#include "discwriter/disc_dialogs.h"

#include "foundation/paths.h"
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
  if (selected != LB_ERR) *chosen_ = int(selected);
  EndDialog(IDOK);
}

CWaitDlg::CWaitDlg() : CDialog(DialogTemplate(IDD_DISC_WAIT_JA, IDD_DISC_WAIT_EN)) {
  if (!CreateModeless(nullptr)) return;
  ShowWindow(hwnd(), SW_SHOW);
  UpdateWindow(hwnd());
  // The work that follows keeps the thread busy: paint the text now.
  FlushPaintMessages();
}

CWaitDlg::~CWaitDlg() { Destroy(); }

bool CWaitDlg::OnInitDialog() {
  CenterOnOwner();
  return false;
}
