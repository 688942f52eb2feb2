// Entry point of Pagewright ("Pagewright.bin").
#include <windows.h>

#include <string>
#include <vector>

#include "editor/shell/pagewright_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::wstring> args;
  int count = 0;
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    args.assign(argv, argv + count);
    LocalFree(argv);
  }
  CPagewrightApp app(std::move(args));
  return app.Run();
}
