// The editor's one top-level window: frameless, holding the main view (edit
// mode) or the book window alone (viewer mode). It routes key and mouse
// input, notes it for the thumbnail workers, and produces the exit code
// when it closes.
#pragma once

#include <windows.h>

#include <climits>
#include <string>

#include "editor/shell/child_view.h"
#include "framework/window.h"

class CMainFrame : public CWindow {
 public:
  static constexpr UINT_PTR kViewerStartTimer = 1;
  static constexpr int kMinTrackWidth = 975, kMinTrackHeight = 480;

  // LoadFrame: the window with its title and icon.
  bool LoadFrame(const std::wstring& title);
  bool PreTranslateMessage(MSG& msg) override;

  CChildView m_wndView;
  UINT_PTR m_nTimer = 0;

 protected:
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;
  bool RouteCommand(UINT id, UINT code, HWND control) override;

 private:
  bool OnCreate();
  void OnSize(UINT type, int cx, int cy);
  bool OnClose();
  void OnDestroy();
  void OnViewerStart();
  void ApplyBookRegion(HRGN region);
  bool RouteMouse(MSG& msg);
  bool IsOwnWindow(HWND hwnd) const;

  // Where the pointer was at the last move message (or at the start).
  POINT m_lastPointer = {LONG_MIN, LONG_MIN};
};

// The frame's rectangle in edit mode: the stored one, or 1024 x 768 centred
// in the work area when that is empty.
RECT EditFrameRect(const RECT& stored, const RECT& workArea);
// The frame's rectangle in viewer mode for a page of this size: the spread
// with its stacks and shadows, shrunk to the work area, centred in it.
RECT ViewerFrameRect(int pageWidth, int pageHeight, const RECT& workArea);
