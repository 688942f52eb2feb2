// The book slideshow's window in the second editor: black over the whole
// screen behind the viewer frame, with a bar along the bottom edge (Prev,
// Pause, Next, Exit, the interval slider, the position and the countdown). It
// turns the book window's pages by itself when the interval ends.
#pragma once

#include <windows.h>

#include "editor/viewers/portable/book_slideshow_steps.h"
#include "framework/window.h"

constexpr UINT IDC_SLIDESHOW_SLIDER = 481;
constexpr UINT IDC_SLIDESHOW_EXIT = 482;
constexpr UINT IDC_SLIDESHOW_PAUSE = 483;
constexpr UINT IDC_SLIDESHOW_NEXT = 484;
constexpr UINT IDC_SLIDESHOW_PREV = 485;
// Answers the number of turns made so far (what the driver tests read).
constexpr UINT kSlideshowTurnsQuery = WM_APP + 47;

class CSlideshowFrame : public CWindow {
 public:
  ~CSlideshowFrame() override;
  // A popup over the whole screen.
  bool CreateFrame();
  // How far the show has come (for the tests).
  const SlideshowCountdown& Countdown() const { return m_countdown; }
  int Turns() const { return m_nTurns; }

 protected:
  WindowClassSpec WindowClass() const override;
  bool OnMessage(Msg& m) override;
  bool OnCommand(UINT id, UINT code, HWND control) override;

 private:
  bool OnCreate();
  void OnTimer();
  void Turn(int position);
  void DrawButton(const DRAWITEMSTRUCT& item);
  // The bar's three texts; `dc` null: the window's own DC.
  void DrawPosition(HDC dc);
  void DrawCountdown(HDC dc);
  void DrawInterval(HDC dc);
  void DrawBarText(HDC dc, int boxX, const wchar_t* text, bool centred);
  BookPlace Place() const;

  HFONT m_font = nullptr;
  HWND m_slider = nullptr;
  SlideshowCountdown m_countdown;
  UINT_PTR m_nTimer = 0;
  int m_nTurns = 0;
  bool m_bTurning = false;
};
