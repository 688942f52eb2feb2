// The navigation bar: a tool-window popup owned by the book window, under it,
// with first/previous/next/last buttons, a slider over all positions (front
// cover, spreads, back cover) and the page label; in viewer mode also hide and
// close buttons.
#pragma once

#include <windows.h>

#include "framework/window.h"
#include "resources/book_window_ids.h"

class CBookWnd;

constexpr UINT IDC_BAR_HIDE = 3681, IDC_BAR_FIRST = 3682, IDC_BAR_PREVIOUS = 3683, IDC_BAR_NEXT = 3684,
               IDC_BAR_LAST = 3685, IDC_BAR_CLOSE = 3686, IDC_BAR_SLIDER = 3687;
constexpr UINT IDB_BAR_BUTTONS = IDB_BAR_BUTTONS_RES;
constexpr COLORREF kBarColour = RGB(207, 211, 215);

class CControl : public CWindow {
 public:
  explicit CControl(CBookWnd* book);
  ~CControl() override;

  bool CreateBar(HWND owner, bool viewerMode);
  void RecalcLayout();
  void UpdateButtons();
  bool IsHiddenByUser() const { return m_bHiddenByUser != 0; }

  int m_nRangeMin = 0;
  int m_nRangeMax = 0;
  int m_nLabelX = -1;
  int m_bHiddenByUser = 0;

 protected:
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;
  bool OnCommand(UINT id, UINT code, HWND control) override;

 private:
  bool OnCreate();
  void OnSlider();
  void DrawButton(const DRAWITEMSTRUCT& item);
  void Paint(HDC dc);

  CBookWnd* m_pBookWnd;
  bool m_bViewer = false;
  HFONT m_font = nullptr;
  HBRUSH m_pBrush = nullptr;
  HBITMAP m_bitmap = nullptr;
};
