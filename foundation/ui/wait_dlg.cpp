#include "foundation/ui/wait_dlg.h"

#include "foundation/paths.h"
#include "resources/foundation_ids.h"

CWaitDlg::CWaitDlg(HWND owner) : CDialog(DialogTemplate(IDD_WAIT_JA, IDD_WAIT_EN)) {
  if (!CreateModeless(owner)) return;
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
