// The application's life cycle, its pre-translate chain and idle calls.
#include <gtest/gtest.h>

#include <vector>

#include "framework/application.h"
#include "framework/window.h"

namespace {

// Runs a whole application on the test's own thread. Run calls InitInstance, which creates three
// windows and posts messages to them; idle calls then end the run by posting WM_CLOSE to the main
// window, and ExitInstance supplies the return value. The windows record which messages pass
// PreTranslateMessage and count those that reach OnMessage, so a test can compare a message's
// route with its delivery.
class ChainWindow : public CWindow {
 public:
  std::vector<UINT> pretranslated;
  bool PreTranslateMessage(MSG& msg) override {
    if (msg.message >= WM_USER) pretranslated.push_back(msg.message);
    // True ends the chain and the delivery: the frame never sees WM_USER + 50 and the child's
    // OnMessage is not called for it.
    return msg.message == WM_USER + 50;  // swallowed
  }
  int userMessages = 0;

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestChainWindow";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    if (m.id >= WM_USER) ++userMessages;
    return false;
  }
};

class TestApp : public CApplication {
 public:
  ChainWindow frame, child, other;
  long idleCalls = 0;
  bool failInit = false;
  bool throwInInit = false;
  bool exited = false;

 protected:
  bool InitInstance() override {
    if (throwInInit) throw std::runtime_error("init");
    if (failInit) return false;
    frame.Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW, 0, {0, 0, 200, 100});
    child.Create(frame.hwnd(), L"", WS_CHILD, 0, {0, 0, 10, 10}, 1);
    other.Create(nullptr, L"other", WS_POPUP, 0, {0, 0, 10, 10});
    SetMainWindow(&frame);
    // Posted, not sent: a sent message would go straight to the window procedure and bypass the
    // pre-translate chain.
    PostMessageW(child.hwnd(), WM_USER + 10, 0, 0);
    PostMessageW(other.hwnd(), WM_USER + 11, 0, 0);
    PostMessageW(child.hwnd(), WM_USER + 50, 0, 0);
    return true;
  }
  bool OnIdle(long count) override {
    ++idleCalls;
    // Counts 0 and 1 ask for another idle call and count 2 posts the close, hence the test's
    // minimum of three calls.
    if (count < 2) return true;
    PostMessageW(frame.hwnd(), WM_CLOSE, 0, 0);  // the end, once idle has run
    return false;
  }
  int ExitInstance() override {
    exited = true;
    // The normal result has bits above the low 16, so a return value cut to a WORD would arrive as
    // 0x0010 and fail the comparison.
    return failInit || throwInInit ? 7 : 0x00200010;
  }
};

TEST(Application, RunsTheLoopUntilTheMainWindowGoesAndReturnsExitInstance) {
  TestApp app;
  EXPECT_EQ(app.Run(), 0x00200010);
  EXPECT_TRUE(app.exited);
  EXPECT_EQ(app.MainWindow(), nullptr);
  EXPECT_GE(app.idleCalls, 3);
  // The child's messages pass the child, then the frame; the other
  // top-level window's messages reach the frame too.
  EXPECT_EQ(app.child.pretranslated, (std::vector<UINT>{WM_USER + 10, WM_USER + 50}));
  EXPECT_EQ(app.frame.pretranslated, (std::vector<UINT>{WM_USER + 10, WM_USER + 11}));
  EXPECT_EQ(app.other.pretranslated, (std::vector<UINT>{WM_USER + 11}));
  EXPECT_EQ(app.child.userMessages, 1);  // the swallowed one never arrived
}

TEST(Application, ExitInstanceRunsWhenInitInstanceFailsOrThrows) {
  TestApp failing;
  // InitInstance returns before it creates a window or posts anything, so Run has to come back
  // without a WM_CLOSE to end a loop.
  failing.failInit = true;
  EXPECT_EQ(failing.Run(), 7);
  EXPECT_TRUE(failing.exited);
  TestApp throwing;
  throwing.throwInInit = true;
  EXPECT_EQ(throwing.Run(), 7);
  EXPECT_TRUE(throwing.exited);
}

}  // namespace
