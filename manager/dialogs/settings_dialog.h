// The manager's settings dialog (Japanese only): a tab control over the
// pages for the backup reminder, the import order shared with the editor,
// the trash-folder notice and, outside portable mode, the data folder. OK
// stores the values in the application object; changing the data folder can
// move the whole data root.
#pragma once

#include <windows.h>

#include <string>

#include "framework/dialog.h"

class CShelfwrightApp;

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
  CSettingDlg(CShelfwrightApp& app);

  // The data-folder change: 1 when nothing is left to do, 0 after a refusal.
  int ApplyDataFolder();

  int m_bRestart = 0;
  std::wstring m_strDefaultDataDir;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnNotify(NMHDR& header, LRESULT& result) override;

 private:
  void ShowPage(int tab);
  CSettingPage* PageOfTab(int tab);

  CShelfwrightApp& m_app;
  CSettingDataDirTab m_pageDataDir;
  CSettingPage m_pageBackup;
  CSettingPage m_pageTrash;
  CSettingPage m_pageImport;
  HWND m_tab = nullptr;
};
