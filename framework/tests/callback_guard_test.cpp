// An exception thrown inside each kind of system callback is caught at its
// boundary: the test process lives on and the count grows.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <stdexcept>

#include "framework/testing/gui_support.h"
#include "framework/callback_guard.h"
#include "framework/dialog.h"
#include "framework/mouse_loop.h"
#include "framework/tests/test_ids.h"
#include "framework/thread.h"
#include "framework/window.h"

namespace {

// Throws the same exception from inside a window procedure, a dialog's initialization, a thread,
// an enumeration, a hook, a COM method and a mouse loop handler. The first six must be stopped at
// the boundary and raise the exception count; the mouse loop must let its exception out, but clean
// up first. The fixture notes the count beforehand, so a test judges only the growth.
struct Throwing {
  // The noreturn mark lets callers with a bool, int or DWORD result end in this call without a
  // return statement.
  [[noreturn]] static void Now() { throw std::runtime_error("thrown on purpose"); }
};

class ThrowingWindow : public CWindow {
 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestThrowingWindow";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    // Only this message throws, so creating and destroying the window stay unaffected.
    if (m.id == WM_USER + 1) Throwing::Now();
    return false;
  }
};

class ThrowingDialog : public CDialog {
 public:
  ThrowingDialog() : CDialog(DialogTemplate(IDD_TEST_JA, IDD_TEST_EN)) {}

 protected:
  bool OnInitDialog() override { Throwing::Now(); }
};

// A COM object of the program whose method the system calls.
class ThrowingUnknown : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) noexcept override {
    // The out pointer is nulled before the throw, so the caller finds no stray pointer beside the
    // failure code.
    return GuardCallback("COM method", E_UNEXPECTED, [&]() -> HRESULT {
      *out = nullptr;
      Throwing::Now();
    });
  }
  // Fixed counts: the object lives on the test's stack, so no Release may delete it.
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return 2; }
  STDMETHODIMP_(ULONG) Release() noexcept override { return 1; }
};

struct CallbackGuardTest : ::testing::Test {
  // Google Test builds a new fixture for each test, so this start value is taken afresh while the
  // count itself keeps growing.
  long before = CallbackExceptionCount();
  long Caught() const { return CallbackExceptionCount() - before; }
};

TEST_F(CallbackGuardTest, WindowProcedure) {
  ThrowingWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"t", WS_POPUP, 0, {0, 0, 10, 10}));
  // The sent message calls the procedure directly and the posted one comes through the pump: two
  // routes, two exceptions.
  SendMessageW(w.hwnd(), WM_USER + 1, 0, 0);
  PostMessageW(w.hwnd(), WM_USER + 1, 0, 0);
  bwtest::PumpMessagesFor(20);
  EXPECT_EQ(Caught(), 2);
  EXPECT_TRUE(IsWindow(w.hwnd()));
}

TEST_F(CallbackGuardTest, DialogProcedure) {
  ThrowingDialog dlg;
  // A throw in OnInitDialog does not make the creation fail.
  EXPECT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(Caught(), 1);
}

TEST_F(CallbackGuardTest, ThreadStart) {
  CThread thread;
  ASSERT_TRUE(thread.Create([]() -> DWORD { Throwing::Now(); }));
  thread.Resume();
  // The exit code is final only after the thread has ended; before that GetExitCodeThread gives
  // STILL_ACTIVE.
  ASSERT_TRUE(thread.Wait(5000));
  DWORD code = 0;
  GetExitCodeThread(thread.handle(), &code);
  EXPECT_EQ(code, DWORD(-1));
  EXPECT_EQ(Caught(), 1);
}

TEST_F(CallbackGuardTest, EnumerationCallback) {
  ThrowingWindow parent, child;
  ASSERT_TRUE(parent.Create(nullptr, L"p", WS_POPUP, 0, {0, 0, 10, 10}));
  ASSERT_TRUE(child.Create(parent.hwnd(), L"", WS_CHILD, 0, {0, 0, 5, 5}, 1));
  ForEachChildWindow(parent.hwnd(), [](HWND) -> bool { Throwing::Now(); });
  EXPECT_EQ(Caught(), 1);
}

// A hook procedure gets no context argument, so the handle it passes on must be a global.
HHOOK g_hook;

LRESULT CALLBACK ThrowingHook(int code, WPARAM wParam, LPARAM lParam) noexcept {
  // The exception has to end inside the guard: leaving this noexcept function would terminate the
  // process. The next hook is still called afterwards.
  GuardCallback("hook", 0, []() -> int { Throwing::Now(); });
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST_F(CallbackGuardTest, HookProcedure) {
  HHOOK& hook = g_hook;
  hook = SetWindowsHookExW(WH_GETMESSAGE, ThrowingHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  // A WH_GETMESSAGE hook runs when a message is retrieved, so the pump needs one to take. Other
  // messages may trigger it too, hence "at least one" below.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  bwtest::PumpMessagesFor(20);
  UnhookWindowsHookEx(hook);
  EXPECT_GE(Caught(), 1);
}

TEST_F(CallbackGuardTest, ComMethodCalledByTheSystem) {
  ThrowingUnknown object;
  IStream* stream = nullptr;
  // Marshaling asks the object for its interfaces, which brings the system into the throwing
  // QueryInterface.
  HRESULT hr = CoMarshalInterThreadInterfaceInStream(IID_IUnknown, &object, &stream);
  if (stream) stream->Release();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_GE(Caught(), 1);
}

TEST_F(CallbackGuardTest, MouseLoopHandlerReleasesCaptureAndConfinement) {
  ThrowingWindow w;
  ASSERT_TRUE(w.Create(nullptr, L"t", WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 300}));
  RECT confine = {100, 100, 300, 300};
  // Gives the loop a message for its handler without waiting for the real input to arrive.
  PostMessageW(w.hwnd(), WM_MOUSEMOVE, 0, 0);
  bwtest::MouseMoveTo({150, 150});
  bwtest::MouseButton(true);
  EXPECT_THROW(RunMouseLoop(w.hwnd(), {&confine}, [](const MSG&) -> bool { Throwing::Now(); }), std::runtime_error);
  // The button was really pressed; left down, it would disturb later tests.
  bwtest::MouseButton(false);
  EXPECT_EQ(GetCapture(), nullptr);
  RECT clip;
  GetClipCursor(&clip);
  // The confinement was 200 wide (100 to 300), so a clip wider than 300 shows that it was lifted.
  EXPECT_GT(clip.right - clip.left, 300);
}

}  // namespace
