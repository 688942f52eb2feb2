// The window base of every window class: binds an HWND to its object, hands
// each message to one dispatch function, routes commands and notifications,
// and reflects owner-draw and colour messages to the control they are about.
//
// A window class overrides OnMessage with one line per handled message:
//
//   bool CMyWnd::OnMessage(Msg& m) {
//     switch (m.id) {
//       case WM_PAINT: return OnPaint();
//       case WM_SIZE:  return OnSize(LOWORD(m.lParam), HIWORD(m.lParam));
//     }
//     return false;  // not handled: the default handling runs
//   }
//
// and OnCommand / OnNotify the same way for WM_COMMAND and WM_NOTIFY.
#pragma once

#include <windows.h>

#include <string>

// One message as the window procedure received it. A handler that answers
// with something other than 0 sets `result`.
struct Msg {
  UINT id;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;

  POINT Point() const;  // the point packed in lParam (client or screen, per message)
};

// What RegisterClass gets for a window class of ours (PreCreateWindow's job).
struct WindowClassSpec {
  const wchar_t* name = L"BwWindow";
  UINT style = CS_DBLCLKS;
  HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
  HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  HICON icon = nullptr;
};

class CWindow {
 public:
  CWindow() = default;
  // Destroys a window this object created (a subclassed control is only
  // released). Messages of that last destruction no longer reach the derived
  // class: a class with work to do on WM_DESTROY calls Destroy() in its own
  // destructor.
  virtual ~CWindow();
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  // The object bound to a window of this thread's making, or null.
  static CWindow* FromHandle(HWND hwnd);

  // Creates a window of the class WindowClass() describes (registered on first
  // use). `parent` is the parent of a child window or the owner of a popup.
  bool Create(HWND parent, const std::wstring& title, DWORD style, DWORD exStyle, const RECT& rect,
              UINT id = 0);
  // Takes the messages of an existing control (a dialog item, for example).
  bool Subclass(HWND control);
  bool Destroy();

  bool StartTimer(UINT_PTR id, UINT milliseconds);
  void StopTimer(UINT_PTR id);
  void Invalidate(bool erase = true);
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  std::wstring Text() const;
  void SetText(const std::wstring& text);

  // Called by the message loops for every message aimed at this window or one
  // of its children, innermost window first; true swallows the message.
  virtual bool PreTranslateMessage(MSG& msg) { return false; }

 protected:
  virtual WindowClassSpec WindowClass() const { return {}; }
  // Last changes to the creation parameters (style, extended style, size).
  virtual void PreCreateWindow(CREATESTRUCTW& cs) {}

  // The dispatch: true when the message was handled (the answer in m.result).
  virtual bool OnMessage(Msg& m) { return false; }
  // WM_COMMAND from menus, accelerators (control null) and controls.
  virtual bool OnCommand(UINT id, UINT code, HWND control) { return false; }
  // WM_NOTIFY from child controls.
  virtual bool OnNotify(NMHDR& header, LRESULT& result) { return false; }
  // Command routing: by default this window's OnCommand. A frame that passes
  // commands on to its view overrides it and asks the view first.
  virtual bool RouteCommand(UINT id, UINT code, HWND control) { return OnCommand(id, code, control); }
  // A message its parent left unhandled and reflected to this control:
  // WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM, WM_CTLCOLOR*,
  // and the control's own WM_COMMAND and WM_NOTIFY notifications.
  virtual bool OnReflected(Msg& m) { return false; }
  // After WM_NCDESTROY: the handle is gone; the object may delete itself here.
  virtual void OnDestroyed() {}

  // The handling the message would get without this object.
  LRESULT Default(const Msg& m);

  // Creates the window through `create` with this object bound to it from its
  // very first message on (used by Create and by dialogs).
  template <class F>
  HWND CreateBound(F&& create, bool owns);

 private:
  friend struct WindowProcedure;
  friend bool PreTranslateThroughChain(MSG& msg);

  // Built-in handling of a window kind, after the class's own handlers.
  virtual bool OnUnhandled(Msg& m) { return false; }
  // Key and mouse input of dialogs (Tab, Enter, Escape...); nothing for other
  // windows.
  virtual bool TranslateDialogInput(MSG& msg) { return false; }

  bool Bind(HWND hwnd, bool owns);
  void Unbind();
  bool Dispatch(Msg& m);
  bool Reflect(HWND control, Msg& m);
  struct CreationScope {
    CreationScope(CWindow* window, bool owns);
    ~CreationScope();
    HHOOK hook;
  };

  HWND hwnd_ = nullptr;
  bool owns_ = false;
};

template <class F>
HWND CWindow::CreateBound(F&& create, bool owns) {
  CreationScope scope(this, owns);
  return create();
}
