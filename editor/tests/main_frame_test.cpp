// The main frame in this process: where mouse input goes, and the region it
// takes from the book window in viewer mode.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "editor/shell/tn_creator.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/ui/progress_dlg.h"
#include "resources/foundation_ids.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"

namespace {

using booktest::TestApp;

std::wstring MakeBook(const bwtest::TempDir& dir) {
  std::wstring folder = dir / L"00000001";
  CreateFolderPath(folder);
  CBook book;
  book.m_profile.SetTitle(u"Frame test");
  book.ApplyLayoutToBook();
  EXPECT_EQ(SaveBookData(folder, &book), 1);
  return folder;
}

// The frame opens at its default place (other tests leave their own "rect").
void ClearStoredRect() {
  SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
  for (const wchar_t* key : {L"left", L"top", L"right", L"bottom"}) WriteProfileIntEx(L"rect", key, 0, false);
}

MSG MouseMessage(HWND target, UINT id) {
  MSG msg = {};
  msg.hwnd = target;
  msg.message = id;
  msg.wParam = id == WM_LBUTTONDOWN ? MK_LBUTTON : 0;
  msg.lParam = MAKELPARAM(10, 10);
  msg.time = GetTickCount();
  return msg;
}

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, id, wParam, lParam);
}

TEST(MainFrameInput, OnlyOurOwnWindowsPassMouseInputToTheBookWindow) {
  bwtest::TempDir dir;
  ClearStoredRect();
  TestApp app({bwtest::BinFile(L"Pagewright.bin"), MakeBook(dir)});
  ASSERT_TRUE(app.Start());
  auto* frame = static_cast<CMainFrame*>(app.MainWindow());
  ASSERT_TRUE(bwtest::PumpUntil([] { return TheBookWnd() && TheBookWnd()->hwnd(); }));
  CBookWnd* book = TheBookWnd();
  RECT r;
  GetWindowRect(book->hwnd(), &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);

  // A window of another kind lying over the book, as a dialog or menu would.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PlainWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"EditorTestOverlay";
  RegisterClassW(&wc);
  HWND overlay = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"over", WS_POPUP | WS_VISIBLE, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(overlay);

  MSG own = MouseMessage(book->hwnd(), WM_LBUTTONDOWN);
  MSG fromView = MouseMessage(frame->m_wndView.hwnd(), WM_MOUSEMOVE);
  MSG foreign = MouseMessage(overlay, WM_LBUTTONDOWN);
  EXPECT_TRUE(frame->PreTranslateMessage(own));
  EXPECT_TRUE(frame->PreTranslateMessage(fromView));
  app.m_dwLastInputTick = 0;
  EXPECT_FALSE(frame->PreTranslateMessage(foreign));
  EXPECT_NE(app.m_dwLastInputTick, 0u);  // still input for the thumbnail workers
  book->m_bModalOpen = 1;
  EXPECT_FALSE(frame->PreTranslateMessage(own));
  book->m_bModalOpen = 0;

  DestroyWindow(overlay);
  app.End();
}

TEST(MainFrameExit, TheBookIsSavedWhenTheSessionEnds) {
  // Windows ends the process after WM_ENDSESSION without destroying windows.
  bwtest::TempDir dir;
  ClearStoredRect();
  std::wstring folder = MakeBook(dir);
  TestApp app({bwtest::BinFile(L"Pagewright.bin"), folder});
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(bwtest::PumpUntil([] { return TheBookWnd() && TheBookWnd()->hwnd(); }));
  TheBookWnd()->m_profile.SetTitle(u"Changed");
  SendMessageW(app.MainWindow()->hwnd(), WM_ENDSESSION, TRUE, 0);
  CBook saved;
  ASSERT_EQ(LoadBookData(&saved, folder, nullptr, FALSE), 1);
  EXPECT_EQ(saved.m_profile.Title(), u"Changed");
  app.End();
}

// A visible window of this process holding a progress bar, looked for from
// another thread while the window thread is busy ending the program.
class ProgressWatch {
 public:
  ProgressWatch() : thread_([this] {
      while (!stop_) {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
        Sleep(10);
      }
    }) {}
  ~ProgressWatch() { Stop(); }
  bool Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  static BOOL CALLBACK Visit(HWND h, LPARAM self) noexcept {
    DWORD process = 0;
    GetWindowThreadProcessId(h, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(h) && GetDlgItem(h, IDC_PROGRESS_BAR))
      reinterpret_cast<ProgressWatch*>(self)->seen_ = true;
    return TRUE;
  }
  std::atomic<bool> stop_{false}, seen_{false};
  std::thread thread_;
};

// Closing waits for the photos the thumbnail workers have in hand: an end
// that takes longer than a moment shows a progress window until the book is
// saved and released, and the book file is whole.
TEST(MainFrameExit, AnEndLongerThanAMomentShowsItsProgress) {
  bwtest::TempDir dir;
  ClearStoredRect();
  std::wstring folder = booktest::WriteBookFolder(dir / L"00000001", 3, false);
  ASSERT_FALSE(folder.empty());
  TestApp app({bwtest::BinFile(L"Pagewright.bin"), folder});
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(bwtest::PumpUntil([&] { return app.ThumbnailCreator() && TheBookWnd() && TheBookWnd()->hwnd(); }));
  // The workers start again on a cold cache with a slow photo.
  CTnCreator* creator = app.ThumbnailCreator();
  creator->Stop();
  for (const std::wstring& file : bwtest::FilesIn(folder + L"\\cache")) DeleteFileW((folder + L"\\cache\\" + file).c_str());
  HANDLE inDecode = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  creator->SetDecodeHook([&](const std::wstring&) {
    SetEvent(inDecode);
    Sleep(1500);
  });
  creator->Resume();
  ASSERT_EQ(WaitForSingleObject(inDecode, 10000), WAIT_OBJECT_0);
  TheBookWnd()->m_profile.SetTitle(u"Closed");

  ProgressWatch watch;
  SendMessageW(app.MainWindow()->hwnd(), WM_CLOSE, 0, 0);
  app.End();
  EXPECT_TRUE(watch.Stop());
  EXPECT_EQ(CProgressDlg::OpenCount(), 0);
  CBook saved;
  ASSERT_EQ(LoadBookData(&saved, folder, nullptr, FALSE), 1);
  EXPECT_EQ(saved.m_profile.Title(), u"Closed");
  EXPECT_EQ(saved.GetImageCount(), 6);
  CloseHandle(inDecode);
}

TEST(MainFrameRegion, InViewerModeTheFrameTakesACopyOfTheBookWindowRegion) {
  bwtest::TempDir dir;
  // A book with a spread: without one nothing is drawn and there is no shape.
  std::wstring folder = booktest::WriteBookFolder(dir / L"00000001", 2, false);
  TestApp app({bwtest::BinFile(L"Pagewright.bin"), folder + L"\\data"});
  ASSERT_TRUE(app.Start());
  ASSERT_TRUE(bwtest::PumpUntil([] { return TheBookWnd() && TheBookWnd()->hwnd(); }));
  bwtest::PumpMessagesFor(200);
  CBookWnd* book = TheBookWnd();
  HWND frame = app.MainWindow()->hwnd();
  // The book window's own region is still its own after the frame applied it.
  RECT box;
  ASSERT_TRUE(book->Region());
  EXPECT_NE(GetRgnBox(book->Region(), &box), ERROR);
  HRGN applied = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(frame, applied), COMPLEXREGION);
  // A second refresh replaces the book window's region; the frame's stays.
  book->Refresh(TRUE);
  EXPECT_EQ(GetWindowRgn(frame, applied), COMPLEXREGION);
  DeleteObject(applied);
  app.End();
}

}  // namespace
