/*
 * Ties window handles to objects and turns window messages into virtual calls. Bind installs Run
 * as a subclass procedure and stores the object in a window property, where FromHandle finds it;
 * Unbind undoes both. New windows are bound by a hook during creation, existing controls through
 * Subclass. Run gives each message to Dispatch, which asks the window's own handlers first and
 * then, for certain messages, the control concerned; what stays unhandled gets the default
 * processing. WM_NCDESTROY ends the binding.
 */
#include "framework/window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <map>
#include <string>

#include "framework/application.h"
#include "framework/callback_guard.h"
#include "framework/trace.h"

namespace {

const wchar_t kObjectProperty[] = L"BwWindowObject";
constexpr UINT_PTR kSubclassId = 0x4257;  // "BW"

// The object waiting for the window that is being created on this thread.
struct PendingCreation {
  CWindow* window = nullptr;
  bool owns = false;
};
// Per thread, like the hook that reads it, so windows created on two threads at once do not mix up
// their objects.
thread_local PendingCreation t_pending;

// The colour messages have consecutive ids, so a range test covers them.
bool IsColorMessage(UINT id) { return id >= WM_CTLCOLORMSGBOX && id <= WM_CTLCOLORSTATIC; }

}  // namespace

// Every window of ours, whatever its class, reaches its object through this
// one procedure: windows of our own classes (registered with DefWindowProc),
// dialogs and controls are all subclassed the moment they exist.
struct WindowProcedure {
  static LRESULT CALLBACK Run(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) noexcept {
    auto* window = reinterpret_cast<CWindow*>(data);
    const TraceMessage traced(hwnd, id, wParam);
    Msg m{id, wParam, lParam};
    // Stays false when a handler throws, so the message then gets the default handling.
    bool handled = false;
    try {
      handled = window->Dispatch(m);
    } catch (const std::exception& e) {
      ReportCallbackException("window procedure", e.what());
    } catch (...) {
      ReportCallbackException("window procedure", "unknown exception");
    }
    // The control underneath must see its own destruction whatever we did.
    LRESULT result = handled && id != WM_NCDESTROY ? m.result : DefSubclassProc(hwnd, id, wParam, lParam);
    if (id == WM_NCDESTROY) {
      // Unbound before OnDestroyed, which therefore sees a null handle.
      window->Unbind();
      // Compared before OnDestroyed runs, because the object may delete itself there.
      if (CApplication* app = CurrentApplication(); app && app->MainWindow() == window) {
        app->SetMainWindow(nullptr);
        PostQuitMessage(0);
      }
      // The last use of `window`; after this only local values are touched.
      GuardCallback("window procedure", 0, [&] {
        window->OnDestroyed();
        return 0;
      });
    }
    return result;
  }

  // Binds the window being created before it gets its first message.
  static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam) noexcept {
    // This hook code arrives before the new window gets any message, which is what makes binding
    // from the first one possible.
    if (code == HCBT_CREATEWND && t_pending.window) {
      PendingCreation pending = t_pending;
      // Cleared before the binding, so that windows created while this one handles its creation
      // messages are not taken for it.
      t_pending = {};
      GuardCallback("creation hook", false,
                    [&] { return pending.window->Bind(reinterpret_cast<HWND>(wParam), pending.owns); });
    }
    // Passes on the next hook's answer; a nonzero one would cancel the creation.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

POINT Msg::Point() const { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

CWindow::CreationScope::CreationScope(CWindow* window, bool owns) {
  t_pending = {window, owns};
  hook = SetWindowsHookExW(WH_CBT, WindowProcedure::CreationHook, nullptr, GetCurrentThreadId());
}

CWindow::CreationScope::~CreationScope() {
  // Clears a request that is still waiting when no window was made.
  t_pending = {};
  if (hook) UnhookWindowsHookEx(hook);
}

CWindow::~CWindow() {
  if (!hwnd_) return;
  HWND hwnd = hwnd_;
  bool owns = owns_;
  // Unbound first, so the messages of DestroyWindow do not reach an object whose derived part is
  // already gone. The handle and the ownership flag are copied above because Unbind resets them.
  Unbind();
  if (owns) DestroyWindow(hwnd);
}

CWindow* CWindow::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<CWindow*>(GetPropW(hwnd, kObjectProperty)) : nullptr;
}

bool CWindow::Bind(HWND hwnd, bool owns) {
  // Keeps the pairing one to one: an object has at most one window, and a window at most one
  // object.
  if (hwnd_ || FromHandle(hwnd)) return false;
  if (!SetWindowSubclass(hwnd, WindowProcedure::Run, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
  SetPropW(hwnd, kObjectProperty, this);
  hwnd_ = hwnd;
  owns_ = owns;
  return true;
}

void CWindow::Unbind() {
  if (!hwnd_) return;
  RemoveWindowSubclass(hwnd_, WindowProcedure::Run, kSubclassId);
  RemovePropW(hwnd_, kObjectProperty);
  hwnd_ = nullptr;
  owns_ = false;
}

bool CWindow::Create(HWND parent, const std::wstring& title, DWORD style, DWORD exStyle, const RECT& rect,
                     UINT id) {
  if (hwnd_) return false;
  WindowClassSpec spec = WindowClass();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing = {sizeof existing};
  // Registering a name a second time fails, so a class that already exists is used as it is.
  if (!GetClassInfoExW(instance, spec.name, &existing)) {
    WNDCLASSEXW wc = {sizeof wc};
    wc.style = spec.style;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = spec.cursor;
    wc.hbrBackground = spec.background;
    wc.hIcon = spec.icon;
    wc.lpszClassName = spec.name;
    if (!RegisterClassExW(&wc)) return false;
  }
  CREATESTRUCTW cs = {};
  cs.hInstance = instance;
  cs.hwndParent = parent;
  // For a child window this field holds the control id; for other windows `id` is ignored and
  // there is no menu.
  cs.hMenu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
  cs.x = rect.left;
  cs.y = rect.top;
  // The rectangle gives edges, the system wants sizes: {10, 10, 200, 100} becomes 190 wide and 90
  // high.
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.style = LONG(style);
  cs.dwExStyle = exStyle;
  cs.lpszName = title.c_str();
  cs.lpszClass = spec.name;
  // Called before the window exists, so changes to `cs` take effect in the creation call below.
  PreCreateWindow(cs);
  HWND made = CreateBound(
      [&] {
        return CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx,
                               cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, nullptr);
      },
      true);
  // A window that was made but is not bound to this object counts as a failure.
  return made != nullptr && made == hwnd_;
}

bool CWindow::Subclass(HWND control) { return control && Bind(control, false); }

bool CWindow::Destroy() {
  if (!hwnd_) return false;
  // A subclassed control is only let go; its window stays.
  if (!owns_) {
    Unbind();
    return true;
  }
  // WM_NCDESTROY arrives during this call, so Run has already cleared `hwnd_` when it returns.
  return DestroyWindow(hwnd_) != FALSE;
}

bool CWindow::StartTimer(UINT_PTR id, UINT milliseconds) { return SetTimer(hwnd_, id, milliseconds, nullptr) != 0; }

void CWindow::StopTimer(UINT_PTR id) { KillTimer(hwnd_, id); }

void CWindow::Invalidate(bool erase) { InvalidateRect(hwnd_, nullptr, erase); }

std::wstring CWindow::Text() const {
  // One more than the length, for the terminator GetWindowTextW writes. The reported length can be
  // too large, so the text is cut to the count really copied: "hello" takes a buffer of 6 and ends
  // with 5.
  std::wstring text(size_t(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(hwnd_, text.data(), int(text.size()))));
  return text;
}

void CWindow::SetText(const std::wstring& text) { SetWindowTextW(hwnd_, text.c_str()); }

LRESULT CWindow::Default(const Msg& m) { return DefSubclassProc(hwnd_, m.id, m.wParam, m.lParam); }

bool CWindow::Reflect(HWND control, Msg& m) {
  CWindow* target = FromHandle(control);
  // A null or unbound handle gives no target. The test against `this` matters for WM_CTLCOLORDLG,
  // which carries the dialog's own handle.
  return target && target != this && target->OnReflected(m);
}

bool CWindow::Dispatch(Msg& m) {
  // OnMessage comes first for every message; returning true there skips the routing and reflection
  // below.
  if (OnMessage(m)) return true;
  switch (m.id) {
    case WM_COMMAND: {
      HWND control = reinterpret_cast<HWND>(m.lParam);
      if (RouteCommand(LOWORD(m.wParam), HIWORD(m.wParam), control)) return true;
      // Menus and accelerators send no control handle, so their commands are not reflected.
      if (control && Reflect(control, m)) return true;
      break;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.lParam);
      if (!header) break;
      if (OnNotify(*header, m.result)) return true;
      if (Reflect(header->hwndFrom, m)) return true;
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam);
      // For an owner-drawn menu `hwndItem` holds a menu handle, not a window, so it must not be
      // looked up.
      if (item && item->CtlType != ODT_MENU && Reflect(item->hwndItem, m)) return true;
      break;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam);
      // This structure carries no window handle, so the control is found by its id.
      if (item && item->CtlType != ODT_MENU && Reflect(GetDlgItem(hwnd_, int(item->CtlID)), m)) return true;
      break;
    }
    case WM_COMPAREITEM: {
      auto* item = reinterpret_cast<COMPAREITEMSTRUCT*>(m.lParam);
      if (item && Reflect(item->hwndItem, m)) return true;
      break;
    }
    case WM_DELETEITEM: {
      auto* item = reinterpret_cast<DELETEITEMSTRUCT*>(m.lParam);
      if (item && Reflect(item->hwndItem, m)) return true;
      break;
    }
    default:
      // lParam holds the control's handle, and the brush its handler sets in `result` goes back to
      // the sender.
      if (IsColorMessage(m.id) && Reflect(reinterpret_cast<HWND>(m.lParam), m)) return true;
      break;
  }
  // Reached only when neither the handlers nor a control took the message.
  return OnUnhandled(m);
}
