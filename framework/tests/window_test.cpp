// Binding, dispatch, routing and reflection of the window base with real
// windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "framework/testing/gui_support.h"
#include "framework/window.h"

namespace {

// Logs what reaches each handler, so one class can play both the parent and the control in these
// tests.
class RecordingWindow : public CWindow {
 public:
  std::vector<UINT> seen;
  std::vector<UINT> commands;
  std::vector<UINT> reflected;
  bool destroyed = false;
  // Stays null when the object could not yet be found from its handle at the first message.
  HWND boundAtFirstMessage = nullptr;

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestRecordingWindow";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    // Must come before the push_back below: `seen` is empty for the first message only.
    if (seen.empty()) boundAtFirstMessage = FromHandle(hwnd()) == this ? hwnd() : nullptr;
    seen.push_back(m.id);
    // A private message with a distinctive answer, to show that `result` travels back to the
    // sender.
    if (m.id == WM_USER + 1) {
      m.result = 42;
      return true;
    }
    return false;
  }
  bool OnCommand(UINT id, UINT code, HWND control) override {
    // Recorded before the answer is chosen, so 999 is listed here as well as in the control's
    // `reflected`.
    commands.push_back(id);
    return id != 999;  // 999 is left to reflection
  }
  bool OnReflected(Msg& m) override {
    reflected.push_back(m.id);
    // A colour message is answered with a brush; the other reflected messages keep the result 0.
    if (m.id == WM_CTLCOLORSTATIC) m.result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    return true;
  }
  void OnDestroyed() override { destroyed = true; }
};

// For a child window the menu argument of CreateWindowExW carries the control id, hence the casts.
HWND CreateChild(const wchar_t* cls, HWND parent, UINT id, DWORD style = 0) {
  return CreateWindowExW(0, cls, L"x", WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 20, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

TEST(Window, IsBoundFromItsFirstMessageAndAnswersThroughDispatch) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"t", WS_OVERLAPPEDWINDOW, 0, {10, 10, 200, 100}));
  EXPECT_EQ(CWindow::FromHandle(w.hwnd()), &w);
  // Equal only if the binding was in place before the first message; a later one would have left
  // null.
  EXPECT_EQ(w.boundAtFirstMessage, w.hwnd());
  ASSERT_FALSE(w.seen.empty());
  // Windows asks a window with a sizing frame for its size limits before it sends WM_NCCREATE, so
  // either may come first.
  EXPECT_TRUE(w.seen.front() == WM_GETMINMAXINFO || w.seen.front() == WM_NCCREATE);
  EXPECT_EQ(SendMessageW(w.hwnd(), WM_USER + 1, 0, 0), 42);
  // Unhandled messages get the default handling.
  EXPECT_EQ(SendMessageW(w.hwnd(), WM_GETTEXTLENGTH, 0, 0), 1);
  // Copied because destruction sets the object's own handle to null.
  HWND h = w.hwnd();
  EXPECT_TRUE(w.Destroy());
  EXPECT_TRUE(w.destroyed);
  EXPECT_EQ(w.hwnd(), nullptr);
  EXPECT_FALSE(IsWindow(h));
}

TEST(Window, DestructorDestroysTheWindowItMade) {
  HWND h;
  {
    RecordingWindow w;
    ASSERT_TRUE(w.Create(nullptr, L"t", WS_POPUP, 0, {0, 0, 10, 10}));
    h = w.hwnd();
  }
  EXPECT_FALSE(IsWindow(h));
}

TEST(Window, CommandsGoToOnCommandAndUnhandledOnesAreReflectedToTheControl) {
  RecordingWindow parent;
  ASSERT_TRUE(parent.Create(nullptr, L"p", WS_OVERLAPPEDWINDOW, 0, {0, 0, 300, 200}));
  RecordingWindow control;
  // The control has to be bound to an object, or the parent would find nothing to reflect to.
  ASSERT_TRUE(control.Subclass(CreateChild(L"BUTTON", parent.hwnd(), 999)));
  // With no control handle, as from a menu. OnCommand takes id 5, so it goes no further.
  SendMessageW(parent.hwnd(), WM_COMMAND, MAKEWPARAM(5, 0), 0);
  // OnCommand returns false for 999, and the handle in lParam tells the parent which control gets
  // the message.
  SendMessageW(parent.hwnd(), WM_COMMAND, MAKEWPARAM(999, BN_CLICKED), reinterpret_cast<LPARAM>(control.hwnd()));
  EXPECT_EQ(parent.commands, (std::vector<UINT>{5, 999}));
  EXPECT_EQ(control.reflected, (std::vector<UINT>{WM_COMMAND}));
}

TEST(Window, OwnerDrawColourAndNotifyMessagesReachTheControl) {
  RecordingWindow parent;
  // Visible, unlike the windows of the other tests, because an owner-drawn button asks to be drawn
  // only when it is painted.
  ASSERT_TRUE(parent.Create(nullptr, L"p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {0, 0, 300, 200}));
  RecordingWindow button, label;
  ASSERT_TRUE(button.Subclass(CreateChild(L"BUTTON", parent.hwnd(), 101, BS_OWNERDRAW)));
  ASSERT_TRUE(label.Subclass(CreateChild(L"STATIC", parent.hwnd(), 102)));
  UpdateWindow(parent.hwnd());
  bwtest::PumpMessagesFor(50);
  EXPECT_NE(std::find(button.reflected.begin(), button.reflected.end(), WM_DRAWITEM), button.reflected.end());
  // The brush the static's handler returned is what the static gets.
  HDC dc = GetDC(label.hwnd());
  // Sent by hand in the form a static control uses: its device context in wParam, its own handle
  // in lParam.
  LRESULT brush = SendMessageW(parent.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(label.hwnd()));
  ReleaseDC(label.hwnd(), dc);
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
  NMHDR header = {label.hwnd(), 102, NM_CLICK};
  SendMessageW(parent.hwnd(), WM_NOTIFY, 102, reinterpret_cast<LPARAM>(&header));
  // Only the last entry is checked, since painting and the call above have already reflected
  // colour messages to the label.
  EXPECT_EQ(label.reflected.back(), UINT(WM_NOTIFY));
}

TEST(Window, SubclassedControlKeepsItsOwnBehaviourAndIsReleasedWithTheObject) {
  RecordingWindow parent;
  ASSERT_TRUE(parent.Create(nullptr, L"p", WS_OVERLAPPEDWINDOW, 0, {0, 0, 300, 200}));
  HWND edit = CreateChild(L"EDIT", parent.hwnd(), 7);
  {
    // The inner scope ends the subclassing while the edit control lives on; the object does not
    // own it.
    RecordingWindow sub;
    ASSERT_TRUE(sub.Subclass(edit));
    // Passes through the object, which records it and leaves it unhandled, so the edit control
    // still stores the text.
    SetWindowTextW(edit, L"hello");
    EXPECT_NE(std::find(sub.seen.begin(), sub.seen.end(), UINT(WM_SETTEXT)), sub.seen.end());
  }
  EXPECT_TRUE(IsWindow(edit));
  EXPECT_EQ(CWindow::FromHandle(edit), nullptr);
  wchar_t text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_STREQ(text, L"hello");
}

TEST(Window, TimerMessagesArrive) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"t", WS_POPUP, 0, {0, 0, 10, 10}));
  ASSERT_TRUE(w.StartTimer(3, 10));
  // Two ticks rather than one show that the timer repeats.
  EXPECT_TRUE(bwtest::PumpUntil([&] { return std::count(w.seen.begin(), w.seen.end(), UINT(WM_TIMER)) >= 2; }));
  w.StopTimer(3);
}

}  // namespace
