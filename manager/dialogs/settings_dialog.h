// The manager's settings dialog (Japanese only): a tab control over the
// pages for the backup reminder, the import order shared with the editor,
// the trash-folder notice and, outside portable mode, the data folder. OK
// stores the values in the caller's record; changing the data folder can
// move the whole data root. A data folder that is refused keeps the dialog
// open on its page.
#pragma once

#include <windows.h>

#include <string>

#include "framework/dialog.h"

// What the dialog shows and changes: filled by the caller, and at OK holding
// the chosen values (the data root changed only when it moved).
struct ManagerSettingsValues {
  int edition = 4;
  bool portable = false;  // settings in "reg.ini": no data-folder page
  std::wstring defaultDataRoot;
  std::wstring dataRoot;
  int backupSpan = -1;
  int recycleNotice = -1;
  int importOrder = 1;
};

// One page of the tab control: a child dialog whose controls the settings
// dialog reads and writes.
class CSettingPage : public CDialog {
 public:
  explicit CSettingPage(UINT templateId) : CDialog(DialogTemplate(templateId)) {}
  using CDialog::IsChecked;
  using CDialog::ItemText;
  using CDialog::RadioIndex;
  using CDialog::SetChecked;
  using CDialog::SetItemText;
  using CDialog::SetRadioIndex;

 protected:
  // Enter and Escape belong to the settings dialog, not to a page.
  void OnOK() override {}
  void OnCancel() override {}
};

class CSettingDataDirTab : public CSettingPage {
 public:
  CSettingDataDirTab();

 protected:
  bool OnCommand(UINT id, UINT code, HWND control) override;

 private:
  void OnBrowse();
  void OnDefault();
};

// "［既定のデータフォルダ］" or "[default data folder]": stands for the default root.
std::wstring DefaultDataFolderText();

class CSettingDlg : public CDialog {
 public:
  explicit CSettingDlg(ManagerSettingsValues& values);

  // The data-folder change: 1 when nothing is left to do, 0 after a refusal.
  int ApplyDataFolder();

  int m_bRestart = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnNotify(NMHDR& header, LRESULT& result) override;

 private:
  void ShowPage(int tab);
  CSettingPage* PageOfTab(int tab);

  ManagerSettingsValues& m_values;
  CSettingDataDirTab m_pageDataDir;
  CSettingPage m_pageBackup;
  CSettingPage m_pageTrash;
  CSettingPage m_pageImport;
  HWND m_tab = nullptr;
};
