// The book operations' dialogs: the chooser between separating, combining
// and duplicating a book, and the choice of the spread where a book is
// separated, with a preview of that spread.
#pragma once

#include <windows.h>

#include <memory>

#include "framework/dialog.h"

class CBook;
class CImg;

// The chosen operation goes into the caller's int on OK.
class CFunctionSelDlg : public CDialog {
 public:
  enum Choice { kSeparate = 0, kCombine = 1, kDuplicate = 2 };
  explicit CFunctionSelDlg(int* result);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int* m_pResult;
};

// Steps through the book's spreads; OK stores the shown spread's index (the
// first spread of the second book) in the caller's int.
class CSeparateDlg : public CDialog {
 public:
  CSeparateDlg(int* result, CBook* book);
  ~CSeparateDlg() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  bool OnMessage(Msg& m) override;

 private:
  void Step(int delta);
  void UpdateSteppers();
  void Paint(HDC dc);

  int* m_pResult;
  CBook* m_pBook;                 // not owned
  std::unique_ptr<CImg> m_pImage;  // the rendered spread; null: render on the next paint
  int m_nIndex = 0;
  int m_nCount = 0;
  RECT m_rcPreview = {};
};
