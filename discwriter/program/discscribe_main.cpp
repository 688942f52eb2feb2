// Entry point of Discscribe ("Discscribe.exe").
#include <windows.h>

#include "discwriter/discscribe_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CDiscscribeApp app;
  return app.Run();
}
