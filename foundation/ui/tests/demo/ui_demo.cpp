// A small program of ours for the out-of-process tests: shows one of the
// foundation's windows, as a real program would, and ends with a code that
// tells what the user did.
//   ui_demo.exe progress <total>   a frame with a progress window stepped to the end
//   ui_demo.exe chooser            the disc-or-folder chooser; exit 10 * result + choice
//   ui_demo.exe ask <text>         a Yes/No message box; exit IDYES or IDNO
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/messages.h"
#include "foundation/ui/cd_or_hdd_dlg.h"
#include "foundation/ui/progress_dlg.h"
#include "framework/application.h"
#include "framework/window.h"
#include "resources/foundation_ids.h"

namespace {

class DemoFrame : public CWindow {
 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwDemoFrame";
    return spec;
  }
};

class DemoApp : public CApplication {
 public:
  DemoApp(int argc, wchar_t** argv) : args_(argv + 1, argv + argc) {}

 protected:
  bool InitInstance() override {
    std::wstring mode = args_.empty() ? L"" : args_[0];
    frame_.Create(nullptr, L"Demo frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
    SetMainWindow(&frame_);
    if (mode == L"progress") {
      int total = args_.size() > 1 ? _wtoi(args_[1].c_str()) : 3;
      progress_ = std::make_unique<CProgressDlg>(frame_.hwnd(), total, false);
      progress_->SetPos(total / 2 + 1);
      SetWindowTextW(progress_->hwnd(), L"Demo progress");
      return true;  // stays until the driver closes the frame
    }
    if (mode == L"chooser") {
      int choice = 0;
      CCdOrHddDlg dlg(IsJapaneseSystem() ? IDD_CD_OR_HDD_JA : IDD_CD_OR_HDD_EN, frame_.hwnd(), &choice);
      code_ = int(dlg.DoModal()) * 10 + choice;
      return false;
    }
    if (mode == L"ask") {
      code_ = ShowMessageBox(frame_.hwnd(), args_.size() > 1 ? args_[1] : L"?", MB_YESNO | MB_ICONQUESTION);
      return false;
    }
    code_ = 2;
    return false;
  }
  int ExitInstance() override {
    progress_.reset();
    return code_ >= 0 ? code_ : QuitCode();
  }

 private:
  std::vector<std::wstring> args_;
  DemoFrame frame_;
  std::unique_ptr<CProgressDlg> progress_;
  int code_ = -1;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  SetMessageBoxCaption(L"Demo");
  DemoApp app(__argc, __wargv);
  return app.Run();
}
