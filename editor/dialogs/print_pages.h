// The print wizard's pages. Each is a modal dialog over the caller's print
// job record; Next ends it with IDOK, Back with IDC_PRINT_BACK (2481).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "bookmodel/portable/print_plan.h"
#include "editor/dialogs/portable/print_steps.h"
#include "foundation/img.h"
#include "framework/dialog.h"

class CBook;

// What every page shares: the record, the book, the previews it paints into
// its hidden picture places, and Back.
class CPrintPageDlg : public CDialog {
 public:
  CPrintPageDlg(HWND parent, DialogTemplate templ, _PRINTJOB* job, CBook& book);
  INT_PTR DoModal() { return CDialog::DoModal(parent_); }

 protected:
  bool OnMessage(Msg& m) override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  virtual void OnPaintPictures(HDC dc) {}

  // The spread (or a cover index) as the preview shows it; null when it
  // cannot be rendered. Owned by the page.
  CImg* Preview(int index, int onePage = 0);
  void DropPreviews() { previews_.clear(); }
  // A half of a rendered spread (1 left, 2 right); null without a spread.
  CImg* PreviewHalf(int spread, int half);
  // The image fitted into the picture place `id` (enlarged when smaller),
  // centred; the rectangle drawn.
  RECT PaintPicture(HDC dc, int id, CImg* image, bool outline);
  // The image on a stack of three white sheets (a range of pages).
  void PaintOnSheets(HDC dc, int id, CImg* image);
  RECT PlaceRect(int id) const;
  std::wstring PageNumbers(int spread) const;  // "2s+1,2s+2"
  int SpreadCount() const;

  HWND parent_;
  _PRINTJOB* job_;
  CBook& book_;

 private:
  struct Cached {
    int index, onePage;
    std::unique_ptr<CImg> image;
  };
  std::vector<Cached> previews_;
};

class CPrintSelDlg : public CPrintPageDlg {
 public:
  CPrintSelDlg(HWND parent, DialogTemplate templ, _PRINTJOB* job, bool cdAllowed, CBook& book);
  ~CPrintSelDlg() override;

 private:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnPaintPictures(HDC dc) override;
  bool cdAllowed_;
  HBITMAP thumbnails_ = nullptr, cdImage_ = nullptr;
};

class CPrintCurPageDlg1 : public CPrintPageDlg {
 public:
  using CPrintPageDlg::CPrintPageDlg;

 private:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  void OnOK() override;
  void OnPaintPictures(HDC dc) override;
  void Update();
  int spread_ = 0;
};

class CPrintCurPageDlg2 : public CPrintPageDlg {
 public:
  using CPrintPageDlg::CPrintPageDlg;

 private:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnPaintPictures(HDC dc) override;
};

class CPrintMultiPageDlg1 : public CPrintPageDlg {
 public:
  using CPrintPageDlg::CPrintPageDlg;

 private:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  void OnOK() override;
  void OnPaintPictures(HDC dc) override;
  void Update();
  int start_ = 0, end_ = 0;
};

class CPrintMultiPageDlg2 : public CPrintPageDlg {
 public:
  using CPrintPageDlg::CPrintPageDlg;

 private:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnPaintPictures(HDC dc) override;
};

// The printer page: the system print dialog with our template and a Back
// button. Back sets "prntdlgprev" and ends the dialog as OK.
class CPrinterDlg {
 public:
  CPrinterDlg(HWND parent, DialogTemplate templ, _PRINTJOB* job, bool useRegIni);
  ~CPrinterDlg();
  CPrinterDlg(const CPrinterDlg&) = delete;
  CPrinterDlg& operator=(const CPrinterDlg&) = delete;
  // IDOK or IDCANCEL.
  INT_PTR DoModal();

  // After IDOK: the chosen printer with its settings and the copies asked for.
  std::wstring printer;
  std::vector<uint8_t> devmode;  // the whole DEVMODEW with its private part; empty: the defaults
  int copies = 1;
  bool collate = false;

 private:
  HWND parent_;
  DialogTemplate template_;
  _PRINTJOB* job_;
  bool useRegIni_;
};

// The contact-sheet grid chooser: rows and columns 2..40 with a preview of
// the first sheet and the number of sheets. `grid` comes in as the starting
// grid and goes out as the user's choice.
class CClgPrintDlg : public CDialog {
 public:
  CClgPrintDlg(HWND parent, int w, int h, int images, ContactGrid* grid, CBook& book);
  INT_PTR DoModal() { return CDialog::DoModal(parent_); }
  void Recompute();
  int SheetCount() const { return ContactSheetCount(images_, *grid_); }

 private:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  bool OnMessage(Msg& m) override;
  void PaintPreview(HDC dc);

  HWND parent_;
  int w_, h_, images_;
  ContactGrid* grid_;
  CBook& book_;
  RECT preview_ = {};
};
