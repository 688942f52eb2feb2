// Entry point of Discscribe ("Discscribe.exe").
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The application object takes over here once the program's windows exist.
  return 0;
}
