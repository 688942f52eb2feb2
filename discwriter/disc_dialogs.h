// Discscribe's own window: the recorder choice.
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
