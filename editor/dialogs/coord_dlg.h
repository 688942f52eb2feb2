// The coordinate dialog: edits a rectangle in spread units (0..10000) that
// the caller holds; OK accepts only a rectangle inside the spread at least
// 100 units each way.
#pragma once

#include <windows.h>

#include "framework/dialog.h"

class CCoordDlg : public CDialog {
 public:
  explicit CCoordDlg(RECT* rect);

  // The rule OK applies.
  static bool IsAcceptable(const RECT& r);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  RECT* m_pRect;
};

// The dialog modal over `owner`; IDOK when `rect` took the new values.
INT_PTR RunCoordinatesDialog(HWND owner, RECT* rect);
