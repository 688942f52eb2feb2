// Dialogs from resource templates, modal or modeless.
//
// A dialog names its template pair once; the Japanese twin is used on a
// Japanese system (language 1041), the English one elsewhere. A dialog that
// exists only in Japanese names one id.
//
//   class CCdOrHddDlg : public CDialog {
//    public:
//     CCdOrHddDlg(UINT id, HWND parent) : CDialog(DialogTemplate(id)) ...
//    protected:
//     bool OnInitDialog() override;
//     bool OnCommand(UINT id, UINT code, HWND control) override;
//   };
//   INT_PTR result = dlg.DoModal(owner);
#pragma once

#include <optional>
#include <string>

#include "framework/window.h"

struct DialogTemplate {
  DialogTemplate(UINT onlyId) : japaneseId(onlyId), englishId(onlyId) {}
  DialogTemplate(UINT japanese, UINT english) : japaneseId(japanese), englishId(english) {}
  UINT Chosen() const;  // by the system default language

  UINT japaneseId;
  UINT englishId;
};

class CDialog : public CWindow {
 public:
  explicit CDialog(DialogTemplate templ) : template_(templ) {}

  // Runs the dialog until EndDialog and returns its result (-1 when the
  // template cannot be created). The owner's top-level window is disabled
  // meanwhile; the loop runs the pre-translate chain and sends WM_ENTERIDLE
  // to the owner whenever the queue runs dry. A null owner means the main
  // window.
  INT_PTR DoModal(HWND owner);
  bool CreateModeless(HWND owner);
  // Ends a modal run with `result`; destroys a modeless dialog.
  void EndDialog(INT_PTR result);
  bool IsModal() const { return modal_; }

 protected:
  // After the controls exist. True lets the system focus the first control.
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  // Radio buttons firstId..lastId (consecutive ids): the index of the checked
  // one, -1 when none is.
  int RadioIndex(int firstId, int lastId) const;
  void SetRadioIndex(int firstId, int lastId, int index);
  // A field holding a whole number (optionally signed, blanks around it).
  std::optional<int> Number(int id) const;
  void SetNumber(int id, int value);
  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked);
  std::wstring ItemText(int id) const;
  void SetItemText(int id, const std::wstring& text);
  // Centres the dialog on its owner (on the work area without one).
  void CenterOnOwner();
  // DoModal shows the dialog from a message it posts once the dialog is made
  // instead of at once: under Wine making and showing a large dialog each
  // take tens of milliseconds, and this way the thread answers its queue
  // between the two.
  void ShowAfterCreation() { showLater_ = true; }

 private:
  bool OnUnhandled(Msg& m) override;
  bool TranslateDialogInput(MSG& msg) override;
  bool CreateFromTemplate(HWND owner);

  DialogTemplate template_;
  bool modal_ = false;
  bool showLater_ = false;
  bool ended_ = false;
  INT_PTR result_ = -1;
};
