// The main view: the frame's only child in edit mode. It loads the book when
// the frame is up and saves it when it goes.
//
// For now it paints the title band and holds the book frame; the photo
// list, the command buttons and the frameless move and resize come with the
// main view's own work.
#pragma once

#include <windows.h>

#include "bookmodel/book_data.h"
#include "editor/viewers/book_frame.h"
#include "framework/window.h"

constexpr UINT kViewId = 0xE900;  // the frame's first pane
// WM_USER + 802: posted by the view to itself once it exists: load the book.
constexpr UINT WM_VIEW_LOAD_BOOK = WM_USER + 802;

class CChildView : public CWindow {
 public:
  bool CreateView(HWND frame);
  // Places the children in a client area of this size.
  void Layout(int cx, int cy);
  // F1: the manual (it arrives with the main view's commands).
  void OnManual() {}

 protected:
  friend class CMainFrame;
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;

 private:
  void LoadBook();
  void SaveBook();
  void Paint();

  bool m_bLoaded = false;  // the book on screen came from its file (or is new)
  BookLoadStatus m_loadStatus = BookLoadStatus::kMissing;
  CBookFrame m_wndBookFrame;  // holds the book window
};
