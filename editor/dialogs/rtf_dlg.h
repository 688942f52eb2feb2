// The rich-text editor: a modal dialog that edits one RTF file (the text of a
// text object or of a photo's frame) with a small format toolbar, a copy and
// paste menu and an optional live preview that saves the file half a second
// after the last change. When the file's folder is not writable the text is
// only shown.
//
//   CMyRtfDlg dlg(bookWnd, L"C:\\book\\add\\note.rtf", CMyRtfDlg::kModeObject);
//   if (dlg.DoModal(bookWnd) == IDOK) ...  // the text was saved
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <cstdint>
#include <functional>
#include <string>

#include "framework/dialog.h"
#include "framework/window.h"

// Sent by the text control to its dialog on every change in the frame-text mode.
constexpr UINT WM_RTF_CHANGED = WM_USER + 300;
// Posted to the owner when the preview saved the frame's text (the book
// window's WM_BOOK_REFRESH).
constexpr UINT WM_RTF_PREVIEW_SAVED = WM_USER + 102;

// The text control: Tab types a tab, the right button offers copy and paste,
// and changes reach the dialog in the frame-text mode.
class CMyRichEditCtrl : public CWindow {
 public:
  int m_nMode = 0;

 protected:
  bool OnMessage(Msg& m) override;
  bool OnReflected(Msg& m) override;
  bool PreTranslateMessage(MSG& msg) override;
};

class CMyRtfDlg : public CDialog {
 public:
  enum Mode : int32_t { kModeObject = 0, kModeFrameText = 1 };

  // `owner` receives WM_RTF_PREVIEW_SAVED in the frame-text mode.
  CMyRtfDlg(HWND owner, const std::wstring& path, int mode);
  ~CMyRtfDlg() override;

  // Shows the text without letting it change (a book open in the viewer).
  void ShowOnly() { m_bShowOnly = true; }

  HWND ToolBar() const { return m_wndToolBar; }
  HWND EditCtrl() const { return m_wndEdit.hwnd(); }
  bool IsReadOnly() const { return m_bReadOnly; }

 protected:
  bool OnInitDialog() override;
  bool OnMessage(Msg& m) override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  bool OnNotify(NMHDR& header, LRESULT& result) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void CreateToolBar();
  void ApplyDefaultFormat();
  void EnterReadOnlyMode();
  void Layout(int width, int height);
  bool Load();
  bool Save();
  void RestartPreviewTimer();
  void OnPreviewTimer();
  void OnDestroy();
  CHARFORMATW& SelectionFormat();
  void ApplyToSelection(CHARFORMATW& format);
  void OnBold();
  void OnItalicOrUnderline(DWORD mask, DWORD effect, int32_t& next);
  void OnColour();
  void OnFont();
  void UpdateToolBarChecks();

  HWND m_wndToolBar = nullptr;
  HWND m_pOwner;
  BYTE m_bClicked = 0;
  HIMAGELIST m_imageList = nullptr;
  std::wstring m_strPath;
  UINT_PTR m_nTimer = 0;
  CMyRichEditCtrl m_wndEdit;
  int32_t m_bItalicNext = 1;
  int32_t m_bUnderlineNext = 1;
  int32_t m_nMode;
  int32_t m_bPreview = 1;
  CHARFORMATW m_format{};  // scratch record of the format commands
  bool m_bReadOnly = false;
  bool m_bShowOnly = false;
  bool m_bExisted;  // the file was there before this edit
  bool m_bSaved = false;
  bool m_bConfirmed = false;
};

// Test seam: answers the colour choice in place of the system colour dialog
// (an empty function restores it).
using RtfColourChooser = std::function<bool(HWND owner, COLORREF& colour)>;
void SetRtfColourChooserForTesting(RtfColourChooser chooser);

// The editor on `path`, modal over `owner`: a frame's text or an attached
// text object. IDOK when the text was kept.
INT_PTR RunRichTextEditor(HWND owner, const std::wstring& path, bool frameText);
// The same text shown read-only, as the viewer shows a book's texts.
void ShowRichText(HWND owner, const std::wstring& path);
