// Entry point of Pagewright ("Pagewright.bin").
#include <windows.h>

#include <string>
#include <vector>

#include "editor/shell/pagewright_app.h"
#include "foundation/step_times.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  NoteStep("main");
  std::vector<std::wstring> args;
  int count = 0;
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    args.assign(argv, argv + count);
    LocalFree(argv);
  }
  int code = 0;
  {
    CPagewrightApp app(std::move(args));
    code = app.Run();
  }
  NoteStep("main returns");
  return code;
}
