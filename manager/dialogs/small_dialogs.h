// The manager's small modal dialogs: the licence agreement shown at start-up,
// the backup reminder with the rule that decides when it is due, the overview
// picture of a first start, the trash-folder dialog and the shelf-name dialog.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/dialog.h"

class CImg;

// The agreement text file (in the thread's ANSI code page) in a read-only
// edit; OK is "agree", anything else a refusal.
class CLicenseDlg : public CDialog {
 public:
  explicit CLicenseDlg(const std::wstring& path);

 protected:
  bool OnInitDialog() override;

 private:
  std::wstring m_strPath;
};

// One day in FILETIME units (100 ns).
constexpr int64_t kFileTimeDay = 864000000000LL;

// The backup rule. `lastReminder` is the FILETIME of the last reminder as a
// 64-bit number; 0 (a first start) becomes `now` and only starts the count.
// Due when more than `days` days have passed since the last reminder.
bool IsBackupDue(int days, uint64_t& lastReminder, uint64_t now);
uint64_t FileTimeNow();  // the system time (UTC)

// Decides and shows the backup reminder (Japanese systems, outside the
// bookshelf-disc case): 1 to go on starting, 0 when the user closed the
// reminder other than with OK. A negative span switches the reminder off.
// When it is due, `lastReminder` becomes now before anything is shown; in
// edition 4 nothing is shown.
int ShowBackupReminder(int edition, int days, uint64_t& lastReminder, uint64_t now);

// The reminder itself (Japanese only): the message with the span, a button
// that opens the edition's backup page, OK.
class CBackupDlg : public CDialog {
 public:
  CBackupDlg(int days, int edition);

  // The page the method button opens; empty for editions without one.
  static std::wstring MethodAddress(int edition);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;

 private:
  void OnShowMethod();

  int m_nDays;
  int m_nEdition;
};

// The overview picture, in a dialog sized to it; a click anywhere closes it.
class CKihonDlg : public CDialog {
 public:
  CKihonDlg(HWND parent, const std::wstring& path);
  ~CKihonDlg() override;
  INT_PTR DoModal() { return CDialog::DoModal(m_hParent); }

 protected:
  bool OnInitDialog() override;
  bool OnMessage(Msg& m) override;

 private:
  HWND m_hParent;
  std::wstring m_strPath;
  std::unique_ptr<CImg> m_pImage;
};

// The trash folder: its size notice, "open and tidy" (result 1), "empty"
// (result 2) and Cancel (result 0).
class CRecycleDlg : public CDialog {
 public:
  enum Result { kCancel = 0, kOpen = 1, kEmpty = 2 };
  // `notice` is not owned and must outlive the dialog. With `settingsHint`
  // the notice says where its timing is set.
  CRecycleDlg(const std::wstring* notice, int settingsHint, int edition);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  void OnCancel() override { EndDialog(kCancel); }

 private:
  const std::wstring* m_pNotice;
  int m_bSettingsHint;
  int m_nEdition;
};

// The shelf name: edits the caller's string (at most 99 characters); Cancel
// leaves it unchanged.
class CBksSettingsDlg : public CDialog {
 public:
  explicit CBksSettingsDlg(std::wstring* name);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  std::wstring* m_pName;
};
