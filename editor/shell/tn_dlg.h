// The thumbnail browser: every photo of the book as a grid of thumbnails in
// one resizable dialog, opened by the main view to sort by dragging (mode
// 0) or by clicking the photos in their new order (1), and to choose photos
// to copy (2), delete (3) or save (4).
//
// The grid paints its cells itself in one scrolled window and finds the
// cell under the mouse by its rectangle: a window per thumbnail costs a
// move of every window per scroll step. The cells are drawn into a back
// buffer kept between paints: a paint is a copy, a scroll step draws the
// one row that comes into view. The cache files are decoded at the cell's
// size on threads of their own (CTnCellLoader), asked for as soon as the
// grid knows which cells it shows and for the rows next to them, so that
// neither a paint nor a scroll step reads a file. A thumbnail whose cache
// file is not made yet shows as an empty cell, is asked of the background
// workers first and drawn once they have made it, so the dialog never waits
// for a photo to be decoded.
//
// The dialog is in tn_dlg.cpp, the grid in tn_grid.cpp (its pictures in
// tn_grid_pictures.cpp, the press and the drag in tn_grid_drag.cpp) and its
// loader threads in tn_cell_loader.h.
#pragma once

#include <windows.h>

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bookmodel/photo_order.h"
#include "editor/shell/tn_rules.h"
#include "framework/controls.h"
#include "framework/dialog.h"

class CBook;
class CFrame;
class CImg;
class CTnCellLoader;
class CTnCreator;
class CTnDlg;

enum TnMode { kTnDragSort = 0, kTnClickOrder = 1, kTnChooseCopy = 2, kTnChooseDelete = 3, kTnChooseSave = 4 };
// Sorting, deleting and saving take photos by dragging them.
bool CanDrag(int mode);

class CTnList : public CWindow {
 public:
  CTnList(CTnDlg& dialog, CBook& book, int mode, int first);
  ~CTnList() override;

  void SetThumbSize(int size);
  int Count() const;
  int ScrollPos() const { return m_nScroll; }
  int ScrollRange() const { return m_nRange; }
  const TnGrid& Grid() const { return m_grid; }
  int Columns() const;
  const std::vector<uint8_t>& Selection() const { return m_selected; }
  std::vector<int32_t> SelectedPositions() const;
  const ClickOrder& Clicks() const { return m_clicks; }
  // The cell of a photo in client coordinates (for tests and the first view).
  RECT CellRect(int index) const;
  void ScrollTo(int pos);
  // The delete button: the selected photos leave the grid and the view is
  // told to delete them from the book.
  void DeleteSelected();
  // Visible photos still drawn as empty cells.
  int PendingThumbnails() const { return int(m_pending.size()); }
  // Draws the grid again (selection, numbers or pictures changed).
  void Redraw();
  // Scroll steps follow each other (the scroll bar is drawn once they pause).
  bool IsScrolling() const { return m_bScrolling; }
  // The thumbnails' tool tips of the editions with an information choice:
  // one tool per visible thumbnail, its id the photo's position; asked for,
  // each answers an empty text, so that none shows.
  void EnableToolTips();
  HWND ToolTip() const { return m_tip.hwnd(); }

 protected:
  WindowClassSpec WindowClass() const override;
  bool OnMessage(Msg& m) override;
  bool OnNotify(NMHDR& header, LRESULT& result) override;

 private:
  // Fills with the colour, which stays the device context's background colour.
  static void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
  void Layout();
  void Paint();
  // Brings the back buffer to the scroll position: the rows still visible
  // are moved, only the rows that come into view are drawn.
  void UpdateBackBuffer(const RECT& client);
  void DrawRows(const RECT& client, int top, int bottom, DWORD deadline);
  void DrawCell(int index, const RECT& cell, DWORD deadline);
  void ReleaseBackBuffer();
  // Asks again for the visible cells still missing once the workers have
  // made files since; true while some are still missing.
  bool RetryPending();
  // Takes the pictures the loader has made into the grid's memory.
  void TakeLoaded();
  // Draws the visible cells whose pictures have come.
  void DrawArrived();
  // Asks the loader for the pictures of the visible cells.
  void AskVisible();
  void OnPress(POINT client, WPARAM keys);
  void Drag(int pressed, POINT start);
  void OnWheel(int delta);
  void OnVScroll(int code);
  void SyncCount();
  // Gives each visible thumbnail its tool over its cell; the tools of
  // thumbnails out of view go.
  void SyncToolTips();
  // The photo's picture at the grid's size, kept by the grid (least recently
  // used go first past a memory budget); null when it is not ready and may
  // not be made now (then `waiting` says whether to ask again).
  const CImg* CellPicture(CFrame& frame, bool mayLoad, bool* waiting);
  const CImg* KeepCellPicture(const std::wstring& photo, std::unique_ptr<CImg> picture);
  void ForgetCellPictures();
  // Reads the pictures of the rows next to the visible ones; true while some
  // are left.
  bool ReadAhead();

  CTnDlg& m_dialog;
  CBook& m_book;
  int m_nMode;
  int m_nFirst;
  TnGrid m_grid;
  int m_nScroll = 0;
  int m_nRange = 0;
  bool m_bFirstLayout = true;
  std::vector<uint8_t> m_selected;
  ClickOrder m_clicks;
  std::vector<int32_t> m_numbers;  // click-order mode: photo -> number
  HFONT m_numberFont = nullptr;
  HFONT m_nameFont = nullptr;
  DWORD m_dwLastWheel = 0;
  int m_nWheelSum = 0;
  // The grid as last drawn, at scroll position m_nBackScroll, so that a paint
  // copies and a scroll step draws one row of cells.
  HDC m_backDC = nullptr;
  HBITMAP m_backBitmap = nullptr;
  HGDIOBJ m_backOld = nullptr;
  SIZE m_backSize = {0, 0};
  int m_nBackScroll = 0;
  bool m_bBackValid = false;
  bool m_bScrolling = false;
  HDC m_cellDC = nullptr;  // holds one cell picture at a time for the copy
  std::vector<int> m_pending;  // visible photos drawn as empty cells
  long m_nWorkersMade = -1;    // the workers' count at the last look for them
  bool m_bRetryCut = false;    // a look or a paint ran out of time
  // Pictures by photo path, the most recently used first.
  struct Cell {
    std::wstring photo;
    std::unique_ptr<CImg> picture;
    size_t bytes = 0;
  };
  std::list<Cell> m_cells;
  std::unordered_map<std::wstring, std::list<Cell>::iterator> m_cellIndex;
  size_t m_nCellBytes = 0;
  std::unique_ptr<CTnCellLoader> m_loader;
  unsigned m_nGeneration = 0;                // grows when the cells' size changes
  std::unordered_set<std::wstring> m_asked;  // photos whose picture the loader is making
  std::unordered_set<std::wstring> m_noFile;  // photos found without a cache file
  CToolTip m_tip;
  std::vector<int> m_tipTools;  // photo positions with a tool, ascending
};

class CTnDlg : public CDialog {
 public:
  // `output` (may be null) receives the click order (mode 1) or the chosen
  // positions in ascending order (modes 2..4).
  CTnDlg(HWND view, CBook& book, int mode, int first, PhotoOrder* output);
  ~CTnDlg() override;

  CTnList* List() const { return m_list.get(); }
  HWND View() const { return m_hView; }
  int Mode() const { return m_nMode; }
  // The information kind of the entry chosen in the information choice (-1:
  // the file name).
  int InfoKind() const { return m_nInfoKind; }
  void SetOutput(const PhotoOrder& order) {
    if (m_pOutput) *m_pOutput = order;
  }
  // The background workers that fill the cache (may be null). While they
  // run the grid waits for them instead of decoding; they are held from now
  // to the grid's first paint and during scroll steps, since they would
  // otherwise take every processor from the window's thread.
  void SetWorkers(CTnCreator* workers);
  bool WorkersFill() const;
  // Asks the workers to make the photo's cache file next.
  void WantPhoto(const std::wstring& photo);
  // Grows as the workers make cache files.
  long WorkersMade() const;
  void HoldWorkers(bool hold);

 protected:
  bool OnInitDialog() override;
  bool OnMessage(Msg& m) override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  // Takes the stored place and size.
  void PlaceDialog();
  void PlaceControls(int width, int height);
  void SaveRect();
  void FillInfoList();

  HWND m_hView;
  CBook& m_book;
  int m_nMode;
  int m_nFirst;
  PhotoOrder* m_pOutput;
  std::unique_ptr<CTnList> m_list;
  SIZE m_client = {0, 0};
  CTnCreator* m_pWorkers = nullptr;
  int m_nInfoKind = -1;
};
