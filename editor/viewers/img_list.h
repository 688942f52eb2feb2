// The photo list of the main view: an owner-drawn list box with one row per
// image of the book in book order (row i shows image i; item data are not
// used). Each row shows the image's number, its thumbnail and a few lines of
// information; rows grow with the size level 0..5. A photo dragged out of the
// list goes to the main view (WM_IMGLIST_DRAG) or, outside the view, out of
// the program as a file.
#pragma once

#include <windows.h>

#include <string>

#include "framework/window.h"

class CBook;

// Control id of the list in the main view.
constexpr UINT kImgListId = 300;

// Sent and posted by the list to its parent while a photo is dragged:
//   wParam kImgListAskTarget: which drop target is under the cursor? The
//     answer is a target number, or -1 for none.
//   wParam kImgListDrop (posted): drop; lParam = (target << 16) | (image index & 0xFFFF).
constexpr UINT WM_IMGLIST_DRAG = WM_USER + 806;
constexpr WPARAM kImgListAskTarget = 0;
constexpr WPARAM kImgListDrop = 1;

class CImgList : public CWindow {
 public:
  static constexpr int kMaxSizeLevel = 5;
  // Row height of a size level (76 pixels at level 0, 20 more per level).
  static int RowHeight(int level) { return 20 * level + 76; }

  CImgList();
  ~CImgList() override;

  // Creates the list box as a child of `parent` (the main view, which
  // reflects the owner-draw messages to it). The owner-draw, string and
  // notify list-box styles are added to `style`.
  bool CreateList(HWND parent, const RECT& rect, UINT id = kImgListId,
                  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL);
  // The book whose images the rows show (not owned); its edition picks the
  // row texts.
  void SetBook(CBook* book) { m_pBook = book; }
  CBook* GetBook() const { return m_pBook; }

  // The size level: a stored value outside 0..5 reads as 0 and is stored so.
  int GetSizeLevel();
  // Stores the level and gives every row the height of the level read back.
  void SetSizeLevel(int level);

  // One entry per image of the book (the entry's string is the photo path),
  // after deleting the old ones; the selection is kept when it still exists.
  void FillFromBook();
  // Deletes every entry, from the last to the first.
  void DeleteAllItems();

  int GetCount() const;
  int GetCurSel() const;
  void SetCurSel(int index);

 protected:
  bool OnMessage(Msg& m) override;
  bool OnReflected(Msg& m) override;

 private:
  void DrawItem(const DRAWITEMSTRUCT& item);
  void DrawRow(HDC dc, int index, int width, int height, bool selected);
  void OnLButtonDown(const Msg& m);
  void DragImage(POINT start);
  bool OnToolTipText(NMHDR& header);

  CBook* m_pBook = nullptr;
  int m_nSizeLevel = 0;
  HFONT m_hFont = nullptr;
  HWND m_hToolTip = nullptr;
};
