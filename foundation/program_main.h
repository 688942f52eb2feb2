// The entry of a program: its command line's arguments, and the run of an
// application object that takes them (Pagewright, Shelfwright), with the
// steps "main" and "main returns" around the application's whole life, its
// destruction included, for the benchmarks that time a start and a close
// from outside.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "foundation/step_times.h"

// The command line split as the system splits it, the program's path first;
// empty when it cannot be split.
inline std::vector<std::wstring> CommandLineArguments() {
  std::vector<std::wstring> args;
  int count = 0;
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    args.assign(argv, argv + count);
    LocalFree(argv);
  }
  return args;
}

template <typename App>
int RunProgram() {
  NoteStep("main");
  int code = 0;
  {
    App app(CommandLineArguments());
    code = app.Run();
  }
  NoteStep("main returns");
  return code;
}
