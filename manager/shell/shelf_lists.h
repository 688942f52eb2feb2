// The main view's two owner-drawn lists: the shelves (`CBksList`) and the
// books of the current shelf (`CBookList`). Items carry no text: each item's
// data is a `CBks*` or `CBok*` of the view's arrays, and rows are drawn from
// those records. Both lists let the user reorder by dragging; the lists only
// run the mouse loop and ask their parent (the view) through two messages:
//
//   WM_BOOK_DRAG  (WM_USER+601)
//     wParam 0: hit test at the cursor. Answer MAKELONG(book, 0xFFFF) for a
//               book row other than the selected one, else MAKELONG(0xFFFF,
//               shelf) for a shelf row other than the current shelf, else -1
//               (BookDragHitTest does exactly that).
//     wParam 1: lParam MAKELPARAM(dragged book, target book): move in shelf.
//     wParam 2: lParam MAKELPARAM(dragged book, target shelf): move to shelf.
//   WM_SHELF_DRAG (WM_USER+602)
//     wParam 0: hit test: a shelf row other than the selected one, or -1
//               (ShelfDragHitTest).
//     wParam 1: lParam MAKELPARAM(dragged shelf, target shelf): move it.
//
// Hit tests are sent; moves are posted. After every button press on a row the
// list posts WM_COMMAND(id, LBN_SELCHANGE) to its parent.
//
// The parent reflects WM_DRAWITEM and WM_MEASUREITEM (every CWindow parent
// does); the lists also set their row height themselves.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/controls.h"
#include "framework/window.h"

class CBks;
class CBok;
class CImg;
class CBook;

constexpr UINT WM_BOOK_DRAG = WM_USER + 601;
constexpr UINT WM_SHELF_DRAG = WM_USER + 602;
constexpr UINT kBookListId = 1040;
constexpr UINT kShelfListId = 203;

constexpr int kBookRowHeight = 100;
// 40 pixels in editions 2 and 9 (a second line of shelf information), else 20.
int ShelfRowHeight(int edition);

// What the lists need to know of the program.
struct ShelfListOptions {
  int edition = 4;
  bool bookshelfDisc = false;  // run from a bookshelf disc: no dragging, own empty-title text
};

// Shared by both lists.
class COwnerDrawList : public CWindow {
 public:
  explicit COwnerDrawList(const ShelfListOptions& options) : options_(options) {}

  // A child list box with the lists' style, bound to this object from its
  // first message on.
  bool Create(HWND parent, const RECT& rect, UINT id);
  // Items (the pointer is the item's data; the list never owns it).
  int AddItem(const void* data);
  void ResetContent();
  int Count() const;
  int Selection() const;  // -1 when none
  void SetSelection(int index);
  void* ItemData(int index) const;

  const ShelfListOptions& options() const { return options_; }
  void SetOptions(const ShelfListOptions& options) { options_ = options; }

  // The drag cursor (the move cursor of the foundation resources unless set).
  void SetDragCursor(HCURSOR cursor) { dragCursor_ = cursor; }

 protected:
  bool OnMessage(Msg& m) override;
  bool OnReflected(Msg& m) override;
  virtual int RowHeight() const = 0;
  // Draws row `index` (its data `data`) into a memory DC of the row's size.
  virtual void DrawRow(HDC dc, int index, void* data, const RECT& row, bool selected) = 0;
  // The drag loop after a press on the selected row; true when a move was posted.
  virtual bool Drag(POINT pressScreen) = 0;

  struct DragSpec {
    UINT message;           // WM_BOOK_DRAG or WM_SHELF_DRAG
    const CImg* image;      // the drag picture, or null
    bool cancelOnLeavingParent;
    HCURSOR cursor;
  };
  // The mouse loop both lists run: waits for more than 6 pixels of movement,
  // then follows the cursor with hit tests, the cursor shape, the drag
  // picture and the auto-scroll zones. Returns the last hit test (-1 when
  // nothing was hit or the drag did not start or was cancelled).
  LONG RunDrag(POINT pressScreen, const DragSpec& spec);
  HCURSOR DragCursor() const;
  HFONT ListFont(int height) const;

 private:
  void DrawItem(const DRAWITEMSTRUCT& item);
  bool OnLButtonDown(Msg& m);

  ShelfListOptions options_;
  HCURSOR dragCursor_ = nullptr;
};

// The shelf list: number, shelf icon, title, book count; in editions 2 and 9
// a second line with the shelf's information text, and a tooltip.
class CBksList : public COwnerDrawList {
 public:
  explicit CBksList(const ShelfListOptions& options = {}) : COwnerDrawList(options) {}
  bool Create(HWND parent, const RECT& rect, UINT id = kShelfListId);
  CBks* Shelf(int index) const { return static_cast<CBks*>(ItemData(index)); }

  // The tooltip text of a row ("" for none): editions 2 and 9 only, and not
  // in edition 9 for a shelf whose information code is 1000.
  std::wstring ToolTipText(int index) const;
  // Runs the shelf drag from a press at `pressScreen` (the selected row).
  bool DragShelf(POINT pressScreen);

 protected:
  bool OnMessage(Msg& m) override;
  bool OnNotify(NMHDR& header, LRESULT& result) override;
  int RowHeight() const override { return ShelfRowHeight(options().edition); }
  void DrawRow(HDC dc, int index, void* data, const RECT& row, bool selected) override;
  bool Drag(POINT pressScreen) override { return DragShelf(pressScreen); }

 private:
  void TrackToolItem(POINT client);

  CToolTip tooltip_;
  int toolItem_ = -1;
  std::wstring toolText_;
};

// The book list: number, cover with its shadow, and the book's properties.
class CBookList : public COwnerDrawList {
 public:
  explicit CBookList(const ShelfListOptions& options = {}) : COwnerDrawList(options) {}
  bool Create(HWND parent, const RECT& rect, UINT id = kBookListId);
  CBok* Book(int index) const { return static_cast<CBok*>(ItemData(index)); }

  // Runs the book drag from a press at `pressScreen` (the selected row).
  bool DragBook(POINT pressScreen);

 protected:
  int RowHeight() const override { return kBookRowHeight; }
  void DrawRow(HDC dc, int index, void* data, const RECT& row, bool selected) override;
  bool Drag(POINT pressScreen) override { return DragBook(pressScreen); }
};

// The index of the list's row under the cursor (visible rows of the client
// area only), or -1.
int ListItemAtCursor(HWND list);
// The view's answers to the hit tests (wParam 0), from the cursor position.
LRESULT BookDragHitTest(HWND bookList, HWND shelfList, int currentShelf);
LRESULT ShelfDragHitTest(HWND shelfList);

// The label and value pairs of a book row: in editions 2, 7 and 9 the
// book's five ledger fields, the photo count and the data size; otherwise
// title, author, spread size and image count. Empty texts read "not defined".
std::vector<std::pair<std::wstring, std::wstring>> BookRowLines(CBook& book, int edition);

// `text` cut one character at a time from its end, with ".." appended, until
// its extent in the DC's font fits into `width`; unchanged when it fits.
// `shortened` tells whether it was cut.
std::wstring FitWithDots(HDC dc, const std::wstring& text, int width, bool* shortened = nullptr);
