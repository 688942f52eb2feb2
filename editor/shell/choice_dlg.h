// The main view's small choices: radio buttons over OK and Cancel, the first
// one set at start. The choice is the position of the button set at OK.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

#include "framework/dialog.h"

class CChoiceDlg : public CDialog {
 public:
  CChoiceDlg(UINT japaneseId, UINT englishId, std::initializer_list<int> radios)
      : CDialog(DialogTemplate(japaneseId, englishId)), m_radios(radios) {}
  int m_nChoice = 0;

 protected:
  bool OnInitDialog() override {
    if (!m_radios.empty()) SetChecked(m_radios.front(), true);
    CenterOnOwner();
    return true;
  }
  void OnOK() override {
    m_nChoice = 0;
    for (size_t i = 0; i < m_radios.size(); ++i)
      if (IsChecked(m_radios[i])) m_nChoice = int(i);
    EndDialog(IDOK);
  }

 private:
  std::vector<int> m_radios;
};
