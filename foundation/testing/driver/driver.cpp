// bwdriver: drives one of our programs from outside, for tests and by hand.
// Steps run in the order given; see the README's testing section.
//
//   bwdriver.exe start "C:\bin\Pagewright.bin C:\book" wait-window class:BwFrame 5000
//                screenshot frame.png command 57665 expect-exit 0 5000
//
// window-info prints the current window's rectangle, styles and region kind;
// foreground whether it is the foreground window; run starts another program
// beside the current one and waits for its end (one still running when the
// time is up is ended and reported); take-foreground shows a small
// window of the driver's own in front.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "framework/testing/gui_support.h"

namespace {

struct Driver {
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;   // the current window of the started program
  HWND messageBox = nullptr;
  HWND answered = nullptr;  // the message box a press went to, closing
  // "note": a query message, its window and its answer then.
  HWND notedWindow = nullptr;
  UINT notedMsg = 0;
  WPARAM notedW = 0;
  LPARAM notedL = 0;
  DWORD_PTR notedAnswer = 0;
};

void Print(const std::wstring& line) {
  int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), utf8.data(), n, nullptr, nullptr);
  printf("%s\n", utf8.c_str());
  fflush(stdout);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t buf[4096] = {};
  GetWindowTextW(hwnd, buf, 4096);
  return buf;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buf[256] = {};
  GetClassNameW(hwnd, buf, 256);
  return buf;
}

std::wstring Hex(const void* p) {
  wchar_t buf[32];
  swprintf(buf, 32, L"0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(p)));
  return buf;
}

LONG_PTR Number(const std::wstring& s) { return static_cast<LONG_PTR>(wcstoll(s.c_str(), nullptr, 0)); }

struct WindowSearch {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND hwnd, LPARAM data) noexcept {
  auto* s = reinterpret_cast<WindowSearch*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == s->pid && IsWindowVisible(hwnd)) s->found.push_back(hwnd);
  return TRUE;
}

// Top-level windows of the process that are visible.
std::vector<HWND> ProcessWindows(DWORD processId) {
  WindowSearch search{processId, {}};
  EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A progress window is a dialog too, and comes and goes on its own during
// saves and loads: a step that waits for a dialog by class never takes it.
bool IsProgressWindow(HWND hwnd) { return FindWindowExW(hwnd, nullptr, L"msctls_progress32", nullptr) != nullptr; }

// "title", "class:NAME" or "progress" (a progress window)
bool Matches(HWND hwnd, const std::wstring& what) {
  if (what == L"progress") return IsProgressWindow(hwnd);
  if (what.rfind(L"class:", 0) == 0) return ClassOf(hwnd) == what.substr(6) && !IsProgressWindow(hwnd);
  return TextOf(hwnd) == what;
}

template <class F>
bool WaitFor(DWORD timeout, F found) {
  DWORD start = GetTickCount();
  for (;;) {
    if (found()) return true;
    if (GetTickCount() - start >= timeout) return false;
    Sleep(20);
  }
}

bool IsMessageBox(HWND hwnd) { return ClassOf(hwnd) == L"#32770" && GetDlgItem(hwnd, 0xFFFF) != nullptr; }

// Real input: the pointer to the middle of `r`, a press and a release.
void ClickScreen(const RECT& r) {
  bwtest::MouseMoveTo({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  Sleep(50);
  bwtest::MouseButton(true);
  Sleep(40);
  bwtest::MouseButton(false);
  Sleep(80);
}

// Every file under `from` copied to the same place under `to`.
bool CopyFolder(const std::wstring& from, const std::wstring& to) {
  CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CopyFolder(from + L"\\" + name, to + L"\\" + name) && ok;
    else
      ok = CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) && ok;
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return ok;
}

// The first window below `parent`, at any depth, with that control id.
HWND FindDescendant(HWND parent, int id) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == id) return c;
    if (HWND deeper = FindDescendant(c, id)) return deeper;
  }
  return nullptr;
}

HWND FindDescendantOfClass(HWND parent, const std::wstring& name) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == name) return c;
    if (HWND deeper = FindDescendantOfClass(c, name)) return deeper;
  }
  return nullptr;
}

// A point of the window's client area from two coordinates, each in pixels
// or in hundredths of the client's width or height followed by pixels
// ("50%", "50%+62", "100%-15").
POINT ClientPoint(HWND hwnd, const std::wstring& x, const std::wstring& y) {
  RECT client = {};
  GetClientRect(hwnd, &client);
  auto coordinate = [](const std::wstring& v, LONG size) {
    const size_t percent = v.find(L'%');
    if (percent == std::wstring::npos) return LONG(Number(v));
    return LONG(wcstod(v.c_str(), nullptr) * size / 100) + LONG(wcstol(v.c_str() + percent + 1, nullptr, 10));
  };
  return {coordinate(x, client.right), coordinate(y, client.bottom)};
}

Driver* g_driver = nullptr;
std::wstring g_failShot;  // the screen is saved here when a step fails

// A failed step also ends the program it started: left running, it would
// keep the caller waiting on the output it inherited.
int Fail(const std::wstring& step, const std::wstring& why) {
  fwprintf(stderr, L"bwdriver: %ls: %ls\n", step.c_str(), why.c_str());
  fflush(stderr);
  if (!g_failShot.empty())
    bwtest::SaveScreenPng({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, g_failShot);
  if (g_driver && g_driver->process.hProcess &&
      WaitForSingleObject(g_driver->process.hProcess, 0) == WAIT_TIMEOUT)
    TerminateProcess(g_driver->process.hProcess, 99);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Driver d;
  g_driver = &d;
  std::vector<std::wstring> args(argv + 1, argv + argc);
  size_t i = 0;
  auto next = [&](const wchar_t* fallback = nullptr) -> std::wstring {
    if (i < args.size()) return args[i++];
    return fallback ? fallback : L"";
  };
  // An optional number that follows a step.
  auto optionalNumber = [&](DWORD fallback) -> DWORD {
    if (i < args.size() && !args[i].empty() && iswdigit(args[i][0])) return DWORD(Number(args[i++]));
    return fallback;
  };
  while (i < args.size()) {
    std::wstring step = next();
    if (step == L"env") {
      std::wstring assignment = next();
      size_t eq = assignment.find(L'=');
      if (eq == std::wstring::npos) return Fail(step, L"NAME=VALUE expected");
      SetEnvironmentVariableW(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str());
    } else if (step == L"start") {
      std::wstring commandLine = next();
      STARTUPINFOW si = {sizeof si};
      if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &d.process)) {
        const DWORD error = GetLastError();
        return Fail(step, L"cannot start " + commandLine + L" (error " + std::to_wstring(error) + L")");
      }
      WaitForInputIdle(d.process.hProcess, 10000);
      Print(L"started " + std::to_wstring(d.process.dwProcessId));
    } else if (step == L"wait-window") {
      std::wstring what = next();
      DWORD timeout = optionalNumber(5000);
      bool found = WaitFor(timeout, [&] {
        for (HWND h : ProcessWindows(d.process.dwProcessId))
          if (Matches(h, what)) return (d.window = h) != nullptr;
        return false;
      });
      if (!found) return Fail(step, L"no window " + what);
      Print(L"window " + Hex(d.window) + L" " + ClassOf(d.window) + L" \"" + TextOf(d.window) + L"\"");
    } else if (step == L"post" || step == L"send") {
      UINT msg = UINT(Number(next()));
      WPARAM wParam = WPARAM(Number(next()));
      LPARAM lParam = LPARAM(Number(next()));
      if (step == L"post") {
        if (!PostMessageW(d.window, msg, wParam, lParam)) return Fail(step, L"no current window");
      } else {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(d.window, msg, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
          return Fail(step, L"no answer");
        Print(L"result " + std::to_wstring(static_cast<long long>(result)));
      }
    } else if (step == L"wait-result") {
      // A state the program answers a query message with (a count that
      // grows, a mode reached): sent again until the answer is VALUE.
      UINT msg = UINT(Number(next()));
      WPARAM wParam = WPARAM(Number(next()));
      LPARAM lParam = LPARAM(Number(next()));
      LONG_PTR expected = Number(next());
      DWORD timeout = optionalNumber(5000);
      DWORD_PTR result = 0;
      bool found = WaitFor(timeout, [&] {
        return SendMessageTimeoutW(d.window, msg, wParam, lParam, SMTO_ABORTIFHUNG, 1000, &result) &&
               LONG_PTR(result) == expected;
      });
      Print(L"result " + std::to_wstring(static_cast<long long>(result)));
      if (!found) return Fail(step, L"no result " + std::to_wstring(static_cast<long long>(expected)));
    } else if (step == L"command") {
      if (!PostMessageW(d.window, WM_COMMAND, WPARAM(Number(next())), 0)) return Fail(step, L"no current window");
    } else if (step == L"item") {
      // The child with that control id becomes the current window; a
      // frame's controls may lie deeper, inside its view.
      // "class:NAME" takes the first descendant of that class.
      const std::wstring which = next();
      HWND item = nullptr;
      if (which.rfind(L"class:", 0) == 0) {
        item = FindDescendantOfClass(d.window, which.substr(6));
      } else {
        const int id = int(Number(which));
        item = GetDlgItem(d.window, id);
        if (!item) item = FindDescendant(d.window, id);
      }
      if (!item) return Fail(step, L"no such item");
      d.window = item;
      Print(L"item " + Hex(item) + L" " + ClassOf(item));
    } else if (step == L"text") {
      Print(L"text \"" + TextOf(d.window) + L"\"");
    } else if (step == L"wheel") {
      // wheel DELTA COUNT GAP: COUNT wheel steps stamped GAP ms apart, as
      // real input over the current window, brought to the front first.
      int delta = int(Number(next())), count = int(Number(next()));
      DWORD gap = DWORD(Number(next()));
      RECT r;
      if (!GetWindowRect(d.window, &r)) return Fail(step, L"no current window");
      SetForegroundWindow(d.window);
      SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      Sleep(200);
      INPUT input = {};
      input.type = INPUT_MOUSE;
      input.mi.dwFlags = MOUSEEVENTF_WHEEL;
      input.mi.mouseData = DWORD(delta);
      input.mi.time = GetTickCount();
      for (int i = 0; i < count; ++i, input.mi.time += gap) SendInput(1, &input, sizeof input);
    } else if (step == L"msgbox") {
      DWORD timeout = optionalNumber(5000);
      bool found = WaitFor(timeout, [&] {
        for (HWND h : ProcessWindows(d.process.dwProcessId))
          if (IsMessageBox(h) && h != d.answered) return (d.messageBox = h) != nullptr;
        return false;
      });
      if (!found) return Fail(step, L"no message box");
      Print(L"msgbox text: " + TextOf(GetDlgItem(d.messageBox, 0xFFFF)));
      std::wstring buttons;
      for (HWND c = GetWindow(d.messageBox, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) == L"Button" && IsWindowVisible(c)) buttons += (buttons.empty() ? L"" : L"|") + TextOf(c);
      }
      Print(L"msgbox buttons: " + buttons);
    } else if (step == L"press") {
      std::wstring label = next();
      HWND button = nullptr;
      for (HWND c = GetWindow(d.messageBox, GW_CHILD); c && !button; c = GetWindow(c, GW_HWNDNEXT)) {
        std::wstring text = TextOf(c);
        std::wstring plain;
        for (wchar_t ch : text)
          if (ch != L'&') plain += ch;
        if (ClassOf(c) == L"Button" && (text == label || plain == label)) button = c;
      }
      if (!button) return Fail(step, L"no button " + label);
      PostMessageW(d.messageBox, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
      d.answered = d.messageBox;
    } else if (step == L"press-id") {
      // A button of the message box by its id (IDYES...), whatever its language.
      HWND button = GetDlgItem(d.messageBox, int(Number(next())));
      if (!button) return Fail(step, L"no such button");
      PostMessageW(d.messageBox, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
      // The next "msgbox" waits for another box, not this one while it closes.
      d.answered = d.messageBox;
    } else if (step == L"screenshot") {
      std::wstring file = next();
      RECT r;
      if (i < args.size() && args[i] == L"screen") {
        ++i;
        r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      } else if (!GetWindowRect(d.window, &r)) {
        return Fail(step, L"no current window");
      }
      // The program paints what it has left to paint before the capture
      // (sent across to its thread), then the screen gets a moment to show it.
      if (IsWindow(d.window)) RedrawWindow(GetAncestor(d.window, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      Sleep(100);
      if (!bwtest::SaveScreenPng(r, file)) return Fail(step, L"cannot save " + file);
      Print(L"screenshot " + file);
    } else if (step == L"wait-exit" || step == L"expect-exit") {
      long long expected = step == L"expect-exit" ? Number(next()) : 0;
      DWORD timeout = optionalNumber(10000);
      if (WaitForSingleObject(d.process.hProcess, timeout) != WAIT_OBJECT_0) return Fail(step, L"still running");
      DWORD code = 0;
      GetExitCodeProcess(d.process.hProcess, &code);
      Print(L"exit " + std::to_wstring(static_cast<int>(code)));
      if (step == L"expect-exit" && static_cast<int>(code) != expected) return Fail(step, L"other exit code");
    } else if (step == L"window-info") {
      RECT r = {};
      if (!GetWindowRect(d.window, &r)) return Fail(step, L"no current window");
      HRGN region = CreateRectRgn(0, 0, 0, 0);
      int kind = GetWindowRgn(d.window, region);
      DeleteObject(region);
      const wchar_t* kinds[] = {L"none", L"null", L"simple", L"complex"};
      wchar_t line[256];
      swprintf(line, 256, L"rect %ld %ld %ld %ld style 0x%08lx exstyle 0x%08lx region %ls", r.left, r.top, r.right,
               r.bottom, static_cast<unsigned long>(GetWindowLongW(d.window, GWL_STYLE)),
               static_cast<unsigned long>(GetWindowLongW(d.window, GWL_EXSTYLE)),
               kinds[kind >= 0 && kind <= 3 ? kind : 0]);
      Print(line);
    } else if (step == L"foreground") {
      HWND front = GetForegroundWindow();
      Print(std::wstring(L"foreground ") + (front && (front == d.window || IsChild(d.window, front)) ? L"yes" : L"no"));
    } else if (step == L"take-foreground") {
      WNDCLASSW wc = {};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"BwDriverWindow";
      RegisterClassW(&wc);
      HWND own = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"bwdriver", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40,
                                 nullptr, nullptr, wc.hInstance, nullptr);
      SetForegroundWindow(own);
      SetWindowPos(own, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      MSG msg;
      DWORD start = GetTickCount();
      while (GetTickCount() - start < 300) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
      }
      Print(std::wstring(L"foreground taken ") + (GetForegroundWindow() == own ? L"yes" : L"no"));
    } else if (step == L"run") {
      std::wstring commandLine = next();
      DWORD timeout = optionalNumber(10000);
      STARTUPINFOW si = {sizeof si};
      PROCESS_INFORMATION pi = {};
      if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        const DWORD error = GetLastError();
        return Fail(step, L"cannot start " + commandLine + L" (error " + std::to_wstring(error) + L")");
      }
      DWORD start = GetTickCount();
      DWORD waited = WaitForSingleObject(pi.hProcess, timeout);
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      if (waited != WAIT_OBJECT_0) {
        // Told, not failed: a program that is meant to keep running ends here.
        Print(L"run still running after " + std::to_wstring(timeout) + L" ms");
        continue;
      }
      Print(L"run exit " + std::to_wstring(static_cast<int>(code)) + L" after " +
            std::to_wstring(GetTickCount() - start) + L" ms");
    } else if (step == L"wait-dialog") {
      // A visible, enabled dialog of the program with a child of that id:
      // the next dialog of a flow, not the one that is closing.
      int id = int(Number(next()));
      DWORD timeout = optionalNumber(5000);
      bool found = WaitFor(timeout, [&] {
        for (HWND h : ProcessWindows(d.process.dwProcessId))
          if (ClassOf(h) == L"#32770" && IsWindowEnabled(h) && GetDlgItem(h, id)) return (d.window = h) != nullptr;
        return false;
      });
      if (!found) return Fail(step, L"no dialog with item " + std::to_wstring(id));
      Sleep(150);  // let it paint and take the focus
      Print(L"dialog " + Hex(d.window) + L" \"" + TextOf(d.window) + L"\"");
    } else if (step == L"wait-focus") {
      // wait-focus ID [ms]: until that child of the current dialog (or a
      // window inside it) has the keyboard focus, so that typing lands there.
      const int id = int(Number(next()));
      DWORD timeout = optionalNumber(5000);
      HWND item = GetDlgItem(d.window, id);
      if (!item) return Fail(step, L"no such item");
      const DWORD thread = GetWindowThreadProcessId(d.window, nullptr);
      if (!WaitFor(timeout, [&] {
            GUITHREADINFO info = {sizeof info};
            return GetGUIThreadInfo(thread, &info) && info.hwndFocus &&
                   (info.hwndFocus == item || IsChild(item, info.hwndFocus));
          }))
        return Fail(step, L"the focus is elsewhere");
    } else if (step == L"wait-typed") {
      // wait-typed ID TEXT [ms]: until that child of the current dialog
      // holds TEXT, every typed key taken.
      HWND item = GetDlgItem(d.window, int(Number(next())));
      const std::wstring want = next();
      DWORD timeout = optionalNumber(5000);
      if (!item) return Fail(step, L"no such item");
      auto text = [item] {
        wchar_t buf[4096] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(item, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 1000, &copied);
        return std::wstring(buf);
      };
      if (!WaitFor(timeout, [&] { return text() == want; })) return Fail(step, L"the text is \"" + text() + L"\"");
    } else if (step == L"wait-gone") {
      DWORD timeout = optionalNumber(5000);
      if (!WaitFor(timeout, [&] { return !IsWindow(d.window) || !IsWindowVisible(d.window); }))
        return Fail(step, L"the window stays");
      Print(L"gone");
    } else if (step == L"click") {
      // click ID: a real click on that child of the current window.
      HWND item = GetDlgItem(d.window, int(Number(next())));
      RECT r;
      if (!item || !GetWindowRect(item, &r)) return Fail(step, L"no such item");
      SetForegroundWindow(GetAncestor(item, GA_ROOT));
      ClickScreen(r);
    } else if (step == L"click-item") {
      // click-item ID INDEX: a real click on that item of a list box.
      const int id = int(Number(next()));
      HWND list = GetDlgItem(d.window, id);
      if (!list) list = FindDescendant(d.window, id);
      WPARAM index = WPARAM(Number(next()));
      RECT r = {};
      if (!list) return Fail(step, L"no such item");
      SendMessageW(list, LB_SETTOPINDEX, index, 0);
      if (SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) == LB_ERR)
        return Fail(step, L"no such list item");
      MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
      ClickScreen(r);
    } else if (step == L"key") {
      // key VK [COUNT]: real key presses to whatever has the focus.
      WORD vk = WORD(Number(next()));
      DWORD count = optionalNumber(1);
      for (DWORD k = 0; k < count; ++k) {
        bwtest::PressKey(vk);
        Sleep(60);
      }
    } else if (step == L"type") {
      bwtest::TypeText(next());
      Sleep(80);
    } else if (step == L"copy-folder") {
      // copy-folder FROM TO: the folder as it is at this step, for comparing later.
      std::wstring from = next(), to = next();
      if (!CopyFolder(from, to)) return Fail(step, L"cannot copy " + from);
      Print(L"copied " + from);
    } else if (step == L"note") {
      // note MSG WPARAM LPARAM: the current window's answer now, for a later
      // "wait-changed" (a position before a step that moves it).
      d.notedWindow = d.window;
      d.notedMsg = UINT(Number(next()));
      d.notedW = WPARAM(Number(next()));
      d.notedL = LPARAM(Number(next()));
      if (!SendMessageTimeoutW(d.notedWindow, d.notedMsg, d.notedW, d.notedL, SMTO_ABORTIFHUNG, 5000, &d.notedAnswer))
        return Fail(step, L"no answer");
      Print(L"noted " + std::to_wstring(static_cast<long long>(d.notedAnswer)));
    } else if (step == L"wait-changed") {
      // wait-changed [ms]: until the noted window answers the noted message
      // otherwise than it did.
      DWORD timeout = optionalNumber(5000);
      DWORD_PTR result = d.notedAnswer;
      if (!WaitFor(timeout, [&] {
            return SendMessageTimeoutW(d.notedWindow, d.notedMsg, d.notedW, d.notedL, SMTO_ABORTIFHUNG, 1000,
                                       &result) &&
                   result != d.notedAnswer;
          }))
        return Fail(step, L"still " + std::to_wstring(static_cast<long long>(d.notedAnswer)));
      Print(L"changed to " + std::to_wstring(static_cast<long long>(result)));
    } else if (step == L"fail-shot") {
      // fail-shot FILE.png: the whole screen is saved there when a later step fails.
      g_failShot = next();
    } else if (step == L"attach") {
      // attach WHAT [ms]: a visible window of any process (title, class:NAME)
      // becomes the current window and its process the one the steps follow:
      // a program that another of ours started.
      std::wstring what = next();
      DWORD timeout = optionalNumber(5000);
      HWND found = nullptr;
      if (!WaitFor(timeout, [&] {
            found = nullptr;
            for (HWND h = GetTopWindow(nullptr); h && !found; h = GetWindow(h, GW_HWNDNEXT))
              if (IsWindowVisible(h) && Matches(h, what)) found = h;
            return found != nullptr;
          }))
        return Fail(step, L"no window " + what);
      DWORD pid = 0;
      GetWindowThreadProcessId(found, &pid);
      HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
      if (!process) return Fail(step, L"cannot open the process of " + what);
      if (d.process.hProcess) CloseHandle(d.process.hProcess);
      d.process = {};
      d.process.hProcess = process;
      d.process.dwProcessId = pid;
      d.window = found;
      // Its window may be on screen before the program takes input.
      WaitForInputIdle(process, 10000);
      Print(L"attached " + std::to_wstring(pid) + L" window " + Hex(found) + L" \"" + TextOf(found) + L"\"");
    } else if (step == L"click-at" || step == L"right-click-at" || step == L"drag") {
      // click-at X Y, right-click-at X Y, drag X1 Y1 X2 Y2: real input at
      // points of the current window's client area; a drag moves in steps
      // with the left button held.
      const bool left = step != L"right-click-at";
      // (each coordinate read in turn: argument order is unspecified)
      const std::wstring x1 = next(), y1 = next();
      POINT from = ClientPoint(d.window, x1, y1), to = from;
      if (step == L"drag") {
        const std::wstring x2 = next(), y2 = next();
        to = ClientPoint(d.window, x2, y2);
      }
      if (!ClientToScreen(d.window, &from) || !ClientToScreen(d.window, &to)) return Fail(step, L"no current window");
      SetForegroundWindow(GetAncestor(d.window, GA_ROOT));
      bwtest::MouseMoveTo(from);
      Sleep(80);
      bwtest::MouseButton(true, left);
      Sleep(80);
      for (int k = 1; k <= 8 && step == L"drag"; ++k) {
        bwtest::MouseMoveTo({from.x + (to.x - from.x) * k / 8, from.y + (to.y - from.y) * k / 8});
        Sleep(60);
      }
      bwtest::MouseButton(false, left);
      Sleep(120);
    } else if (step == L"menu-pick") {
      // menu-pick N [ms]: waits for a popup menu and takes its Nth item (from
      // 1) with the keys, as the menu's items of another process cannot be
      // read.
      const int n = int(Number(next()));
      DWORD timeout = optionalNumber(5000);
      if (!WaitFor(timeout, [&] {
            for (HWND h = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); h;
                 h = FindWindowExW(nullptr, h, L"#32768", nullptr))
              if (IsWindowVisible(h)) return true;
            return false;
          }))
        return Fail(step, L"no menu");
      Sleep(150);
      for (int k = 0; k < n; ++k) {
        bwtest::PressKey(VK_DOWN);
        Sleep(60);
      }
      bwtest::PressKey(VK_RETURN);
      Sleep(120);
      Print(L"menu item " + std::to_wstring(n));
    } else if (step == L"wait-enabled") {
      // wait-enabled 0|1 [ms]: until the current window is disabled or enabled.
      const bool want = Number(next()) != 0;
      DWORD timeout = optionalNumber(5000);
      if (!WaitFor(timeout, [&] { return (IsWindowEnabled(d.window) != FALSE) == want; }))
        return Fail(step, want ? L"still disabled" : L"still enabled");
      Print(want ? L"enabled" : L"disabled");
    } else if (step == L"chord") {
      // chord MODIFIER VK: VK pressed while MODIFIER is held (Ctrl+C: chord 17 67).
      WORD modifier = WORD(Number(next())), vk = WORD(Number(next()));
      INPUT in[4] = {};
      for (INPUT& k : in) k.type = INPUT_KEYBOARD;
      in[0].ki.wVk = modifier;
      in[1].ki.wVk = vk;
      in[2].ki.wVk = vk;
      in[2].ki.dwFlags = KEYEVENTF_KEYUP;
      in[3].ki.wVk = modifier;
      in[3].ki.dwFlags = KEYEVENTF_KEYUP;
      for (INPUT& k : in) {
        SendInput(1, &k, sizeof k);
        Sleep(40);
      }
      Sleep(80);
    } else if (step == L"pixel" || step == L"wait-pixel") {
      // pixel X Y: the screen's colour at that point of the current window's
      // client area; wait-pixel X Y RRGGBB TOLERANCE [ms] waits until every
      // channel there is within TOLERANCE of the colour.
      const std::wstring x = next(), y = next();
      COLORREF want = 0;
      int tolerance = 0;
      DWORD timeout = 0;
      if (step == L"wait-pixel") {
        DWORD rgb = DWORD(wcstoul(next().c_str(), nullptr, 16));
        want = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        tolerance = int(Number(next()));
        timeout = optionalNumber(5000);
      }
      if (!IsWindow(d.window)) return Fail(step, L"no current window");
      COLORREF seen = CLR_INVALID;
      auto matches = [&] {
        // The window may still be moving into place: its point is taken anew.
        POINT at = ClientPoint(d.window, x, y);
        ClientToScreen(d.window, &at);
        HDC screen = GetDC(nullptr);
        seen = GetPixel(screen, at.x, at.y);
        ReleaseDC(nullptr, screen);
        return seen != CLR_INVALID && abs(int(GetRValue(seen)) - int(GetRValue(want))) <= tolerance &&
               abs(int(GetGValue(seen)) - int(GetGValue(want))) <= tolerance &&
               abs(int(GetBValue(seen)) - int(GetBValue(want))) <= tolerance;
      };
      bool ok = WaitFor(timeout, matches);
      wchar_t line[64];
      swprintf(line, 64, L"pixel %02X%02X%02X", GetRValue(seen), GetGValue(seen), GetBValue(seen));
      Print(line);
      if (step == L"wait-pixel" && !ok) return Fail(step, L"other colour");
    } else if (step == L"sleep") {
      Sleep(DWORD(Number(next())));
    } else {
      return Fail(step, L"unknown step");
    }
  }
  return 0;
}
