// The manager's frameless main window: its whole client area is the main
// view. It places itself from the stored rectangle, fades the banner before
// it shows itself, hands keys and wheel turns to the view whatever has the
// focus, and imports files that a second start hands over.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "framework/window.h"

class CChildView;

constexpr int kMinFrameWidth = 975, kMinFrameHeight = 480;

// The frame's rectangle: the stored one when usable (not the bookshelf-disc
// case, not empty, touching the work area, at least 975 x 480), else 1024
// wide and the work area's height held to 480..768, centred; a negative
// left or top edge is shifted in.
RECT MainFrameRect(const RECT& stored, const RECT& workArea, bool dataBeside);

class CMainFrame : public CWindow {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // The hidden frame with its title and icons.
  bool LoadFrame(const std::wstring& title);
  bool PreTranslateMessage(MSG& msg) override;
  CChildView* View() const { return m_pView.get(); }
  // Imports a file as a handed-over one (bookshelf file, else book file).
  void ImportHandedOverFile(const std::wstring& path);

  std::unique_ptr<CChildView> m_pView;

 protected:
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;
  bool RouteCommand(UINT id, UINT code, HWND control) override;

 private:
  bool OnCreate();
  void SplashFadeOut();
  void OnOpenFileMessage(ATOM atom);
  void OnSize(UINT type, int cx, int cy);
  void OnDestroy();

  HICON m_hBigIcon = nullptr, m_hSmallIcon = nullptr;
};
