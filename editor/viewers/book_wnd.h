// The book window: the process's one book and the window that shows it, a
// spread at a time. It is made by the start-up (as an object, before it has
// a window) and reached everywhere through TheBookWnd().
//
// For now the window shows the book's title and size on a plain page; the
// spread display, navigation, editing and media controls come with the book
// window's own work.
#pragma once

#include <windows.h>

#include "bookmodel/book.h"
#include "framework/window.h"

// WM_USER + 202: the book window (viewer mode) hands its window region, in
// its own client coordinates, to the main frame (lParam); the frame applies
// a copy and the book window keeps its region.
constexpr UINT WM_APPLY_BOOK_REGION = WM_USER + 202;

class CBookWnd : public CWindow, public CBook {
 public:
  CBookWnd();
  ~CBookWnd() override;

  // Sizes and places the window in its parent.
  void FitToParent();
  // The refresh sequence that every change of what a spread shows ends with.
  void Refresh(BOOL discardImage);
  // Turns to a spread: -2 front cover, -1 back cover, else an index.
  void GoToSpread(int target, BOOL byMouse);
  // Rebuilds the window region; in viewer mode the frame takes its shape.
  void UpdateWindowRgn(HRGN add);

  // Mouse routing of the main frame.
  bool IsMouseOver() const;
  bool IsOverNavBar() const { return false; }
  bool IsOverControl() const { return false; }

  int m_bModalOpen = 0;  // set while a dialog of the book window is modal
  HRGN Region() const { return m_hRgn; }

 protected:
  friend class CMainFrame;
  WindowClassSpec WindowClass() const override;
  bool OnMessage(Msg& m) override;

 private:
  void Paint();

  HRGN m_hRgn = nullptr;  // the region last built; the frame gets copies
};

// The process's book window object (null before the start made it).
CBookWnd* TheBookWnd();
void SetTheBookWnd(CBookWnd* book);
