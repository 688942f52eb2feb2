/*
 * Stores the clicked button's answer through the caller's pointer, which must stay valid until the
 * dialog ends, then closes with result 1.
 */
#include "foundation/ui/cd_or_hdd_dlg.h"

#include "resources/foundation_ids.h"

CCdOrHddDlg::CCdOrHddDlg(UINT templateId, HWND parent, int* choice)
    : CDialog(DialogTemplate(templateId)), parent_(parent), choice_(choice) {
  *choice_ = 0;
}

bool CCdOrHddDlg::OnCommand(UINT id, UINT code, HWND control) {
  switch (id) {
    case IDC_WRITE_TO_DISC: *choice_ = 0; EndDialog(1); return true;
    case IDC_SAVE_TO_DISK:  *choice_ = 1; EndDialog(1); return true;
  }
  return false;
}
