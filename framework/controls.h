// Tooltips and popup menus.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

// A tooltip window of an owner window. Tools over controls follow the mouse
// by themselves (the tooltip subclasses them); a tool with an empty text asks
// its owner for the text each time (TTN_GETDISPINFOW through WM_NOTIFY).
class CToolTip {
 public:
  CToolTip() = default;
  ~CToolTip();
  CToolTip(const CToolTip&) = delete;
  CToolTip& operator=(const CToolTip&) = delete;

  bool Create(HWND owner);
  HWND hwnd() const { return hwnd_; }
  bool AddTool(HWND control, const std::wstring& text);
  // A tool over a rectangle of the owner's client area.
  bool AddTool(UINT id, const RECT& rect, const std::wstring& text);
  void SetToolRect(UINT id, const RECT& rect);
  void RemoveTool(UINT id);
  void SetToolText(HWND control, const std::wstring& text);
  void Activate(bool active);

 private:
  TTTOOLINFOW Info(UINT_PTR id, UINT flags) const;

  HWND hwnd_ = nullptr;
  HWND owner_ = nullptr;
};

// Shows submenu `subIndex` of menu resource `menuId` at a screen point and
// returns the chosen command (0 when none). `prepare` may check, remove or
// add items first. The command is not sent: the caller acts on it.
UINT TrackPopupMenuFromResource(HWND owner, UINT menuId, int subIndex, POINT screen,
                                const std::function<void(HMENU menu)>& prepare = {});
