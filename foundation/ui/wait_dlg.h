// "Please wait ..." (templates 11719 / 11720) for as long as the object
// lives: a modeless window over work that keeps the user-interface thread
// busy (adding a folder to a disc image, copying a book folder).
#pragma once

#include "framework/dialog.h"

class CWaitDlg : public CDialog {
 public:
  // Centred over `owner` (null: over the screen).
  explicit CWaitDlg(HWND owner = nullptr);
  ~CWaitDlg() override;

 protected:
  bool OnInitDialog() override;
};
