// The choice between writing a book to a CD or DVD and saving it to the hard
// disk. The caller picks the template (the language twins IDD_CD_OR_HDD_JA /
// IDD_CD_OR_HDD_EN, or a construction-photo form).
#pragma once

#include "framework/dialog.h"

class CCdOrHddDlg : public CDialog {
 public:
  // *choice becomes 0 now; after a run it is 0 for the disc, 1 for the disk.
  CCdOrHddDlg(UINT templateId, HWND parent, int* choice);
  // 1 after a choice, 0 after Cancel or Escape.
  INT_PTR DoModal() { return CDialog::DoModal(parent_); }

 private:
  bool OnCommand(UINT id, UINT code, HWND control) override;
  void OnCancel() override { EndDialog(0); }

  HWND parent_;
  int* choice_;
};
