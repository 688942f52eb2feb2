/*
 * Wraps the common tooltip control and shows popup menus from resources. Each tooltip call fills a
 * TTTOOLINFOW through Info and sends it to the tooltip window, so Create has to come first. The
 * owner window and an id together name a tool, and the id is either a control's handle or a
 * number.
 */
#include "framework/controls.h"

#include <commctrl.h>

CToolTip::~CToolTip() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool CToolTip::Create(HWND owner) {
  // One object holds one tooltip window; a second Create is refused and the first window stays.
  if (hwnd_) return false;
  owner_ = owner;
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  // Setting a maximum width, here 400 pixels, also lets the tooltip break long text into lines.
  if (hwnd_) SendMessageW(hwnd_, TTM_SETMAXTIPWIDTH, 0, 400);
  return hwnd_ != nullptr;
}

TTTOOLINFOW CToolTip::Info(UINT_PTR id, UINT flags) const {
  TTTOOLINFOW info = {};
  // The size without the reserved field: comctl32 before version 6 rejects
  // the larger one.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = flags;
  info.hwnd = owner_;
  info.uId = id;
  return info;
}

bool CToolTip::AddTool(HWND control, const std::wstring& text) {
  // TTF_IDISHWND makes the id a window handle, so the tool covers the whole control and needs no
  // rectangle.
  TTTOOLINFOW info = Info(reinterpret_cast<UINT_PTR>(control), TTF_IDISHWND | TTF_SUBCLASS);
  info.lpszText = text.empty() ? LPSTR_TEXTCALLBACKW : const_cast<wchar_t*>(text.c_str());
  return SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTip::AddTool(UINT id, const RECT& rect, const std::wstring& text) {
  TTTOOLINFOW info = Info(id, TTF_SUBCLASS);
  info.rect = rect;
  info.lpszText = text.empty() ? LPSTR_TEXTCALLBACKW : const_cast<wchar_t*>(text.c_str());
  return SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTip::SetToolRect(UINT id, const RECT& rect) {
  // The window and id are enough to find the tool again, so no flags are needed.
  TTTOOLINFOW info = Info(id, 0);
  info.rect = rect;
  SendMessageW(hwnd_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTip::RemoveTool(UINT id) {
  TTTOOLINFOW info = Info(id, 0);
  SendMessageW(hwnd_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTip::SetToolText(HWND control, const std::wstring& text) {
  TTTOOLINFOW info = Info(reinterpret_cast<UINT_PTR>(control), TTF_IDISHWND);
  info.lpszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(hwnd_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTip::Activate(bool active) { SendMessageW(hwnd_, TTM_ACTIVATE, active, 0); }

UINT TrackPopupMenuFromResource(HWND owner, UINT menuId, int subIndex, POINT screen,
                                const std::function<void(HMENU menu)>& prepare) {
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId));
  if (!menu) return 0;
  UINT command = 0;
  if (HMENU popup = GetSubMenu(menu, subIndex)) {
    // `prepare` edits the loaded copy, which is destroyed below, so its changes last for one
    // showing.
    if (prepare) prepare(popup);
    // The owner must be the foreground window or the menu will not close
    // when the user clicks elsewhere.
    SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call return the chosen id, and TPM_NONOTIFY keeps the menu from
    // notifying the owner.
    command = UINT(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0,
                                  owner, nullptr));
    // An empty message makes the owner's thread switch back to its queue, which lets the menu
    // close properly the next time it is shown.
    PostMessageW(owner, WM_NULL, 0, 0);
  }
  // Destroys the popup as well, since it is a submenu of this menu.
  DestroyMenu(menu);
  return command;
}
