// Entry point of Shelfwright ("shelfwright.bin").
#include <windows.h>

#include <string>
#include <vector>

#include "manager/shell/shelfwright_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::wstring> args;
  int count = 0;
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    args.assign(argv, argv + count);
    LocalFree(argv);
  }
  CShelfwrightApp app(std::move(args));
  return app.Run();
}
