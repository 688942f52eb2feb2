// Entry point of Shelfwright ("shelfwright.bin").
#include <windows.h>

#include "manager/ui/progress_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Long storage operations show the progress window over the focus window.
  UseProgressWindows(nullptr);
  // The application object takes over here once the program's windows exist.
  return 0;
}
