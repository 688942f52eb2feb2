// The small dialogs of the add-object flows and the rubber band of a link
// area.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "editor/shell/choice_dlg.h"
#include "editor/shell/portable/add_object_rules.h"
#include "framework/dialog.h"
#include "framework/window.h"
#include "resources/book_settings_ids.h"

class CBook;
class CImg;

// What to add: the ledger editions (2, 7, 9) choose among file, text, shape
// and clip art in Japanese; the others among file, text and link. With the
// media restriction the first choice is images only and a link is not offered.
class CSelObjectDlg : public CDialog {
 public:
  CSelObjectDlg(int edition, bool restricted);
  addobject::ObjectChoice m_nChoice = addobject::kChoiceNone;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  bool m_bRestricted;
};

// Local or remote file; a link to a spread or to a remote file.
class CAddSelDlg : public CChoiceDlg {
 public:
  CAddSelDlg() : CChoiceDlg(IDD_ADD_SEL_JA, IDD_ADD_SEL_EN, {IDC_ADD_LOCAL, IDC_ADD_REMOTE}) {}
};
class CLinkSelDlg : public CChoiceDlg {
 public:
  CLinkSelDlg() : CChoiceDlg(IDD_LINK_SEL_JA, IDD_LINK_SEL_EN, {IDC_LINK_SPREAD, IDC_LINK_REMOTE}) {}
};

// An address of at most 255 characters.
class CUrlDlg : public CDialog {
 public:
  CUrlDlg() : CDialog(DialogTemplate(IDD_URL_JA, IDD_URL_EN)) {}
  std::wstring m_strUrl;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};

// The target spread of a link, stepped through with a preview of each.
class CSelectSpDlg : public CDialog {
 public:
  CSelectSpDlg(CBook& book, int start);
  ~CSelectSpDlg() override;
  int m_nSpread;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  bool OnMessage(Msg& m) override;

 private:
  void Step(int step);
  void UpdateChoice();
  void DrawPreview(const DRAWITEMSTRUCT& item);

  CBook& m_book;
  std::unique_ptr<CImg> m_pPreview;  // of m_nSpread; dropped on every change
};

// A clip-art picture: a category and the picture within it.
class CCaDlg : public CDialog {
 public:
  CCaDlg();
  int m_nCategory = 0;  // the category's picture id
  int m_nItem = 0;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  bool OnMessage(Msg& m) override;
  void OnOK() override;

 private:
  void FillPictures(int category);
  void DrawPicture(const DRAWITEMSTRUCT& item);
  int m_nShownCategory = -1;
};

// The shape kind 0..4; a click on a picture chooses it too.
class CSelShapeDlg : public CDialog {
 public:
  CSelShapeDlg() : CDialog(DialogTemplate(IDD_SEL_SHAPE)) {}
  int m_nKind = 0;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  void OnOK() override;
};

// How to draw the shape, its line width and colour.
class CSetShapeDlg : public CDialog {
 public:
  CSetShapeDlg(int kind, COLORREF colour) : CDialog(DialogTemplate(IDD_SET_SHAPE)), m_crColour(colour), m_nKind(kind) {}
  int m_nWidth = addobject::kShapeWidths[1];
  COLORREF m_crColour;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  void OnOK() override;

 private:
  int m_nKind;
};

// The hint on entering photo texts; OK answers "do not show again".
class CHowToEntTxtDlg : public CDialog {
 public:
  explicit CHowToEntTxtDlg(int edition) : CDialog(DialogTemplate(IDD_HOW_TO_ENTER_TEXT)), m_nEdition(edition) {}
  bool m_bDontShow = false;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int m_nEdition;
};

// The rubber band: a white, half-transparent tool window over the screen.
class RectWnd : public CWindow {
 public:
  bool Open(HWND owner, const RECT& screen);
  void MoveTo(const RECT& screen);

 protected:
  WindowClassSpec WindowClass() const override;
};

// Lets the book attach rich-text files: measures their laid-out text.
void InstallRichTextMeasure();
