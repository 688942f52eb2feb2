// The book settings command: the chooser of book-wide settings and the
// page-turn settings.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "framework/dialog.h"

class CBookWnd;

// What the chooser's buttons answer (0: Close).
enum BookSettingsChoice {
  kSettingsClose = 0,
  kSettingsCover = 1,
  kSettingsSpreadSize = 2,
  kSettingsLayout = 3,
  kSettingsFlip = 4,
  kSettingsAddObject = 5,
  kSettingsPaper = 6,
  kSettingsMusic = 7,
};

// The chooser: seven buttons and Close; each ends it with its choice. Music
// is offered only when the book's media restriction is off.
class CBookSettingsDlg : public CDialog {
 public:
  explicit CBookSettingsDlg(bool musicOffered);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  void OnCancel() override { EndDialog(kSettingsClose); }

 private:
  bool m_bMusicOffered;
};

// Binding direction, page-turn kind and sound of the open book. Works on the
// book's profile; Cancel puts back every byte of the profile as it was.
class CFlipSettingsDlg : public CDialog {
 public:
  CFlipSettingsDlg(CBookWnd& book);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  CBookWnd& m_book;
  std::vector<uint8_t> m_saved;  // the profile block when the dialog opened
};
