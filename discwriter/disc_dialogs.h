// Discscribe's own windows: the recorder choice and the wait window shown
// while the folder is added to the disc image.
#pragma once

#include <string>
#include <vector>

#include "framework/dialog.h"

class CSelectDriveDlg : public CDialog {
 public:
  // Lists `recorders` in order; OK stores the selected entry in *chosen.
  CSelectDriveDlg(int* chosen, const std::vector<std::wstring>* recorders);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int* chosen_;
  const std::vector<std::wstring>* recorders_;
};

// "Please wait ..." for as long as the object lives.
class CWaitDlg : public CDialog {
 public:
  CWaitDlg();
  ~CWaitDlg() override;

 protected:
  bool OnInitDialog() override;
};
