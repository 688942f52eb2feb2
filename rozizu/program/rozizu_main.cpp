// Entry point of Rozizu ("Rozizu.exe").
#include <windows.h>

#include "rozizu/rozizu_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CRozizuApp app;
  return app.Run();
}
