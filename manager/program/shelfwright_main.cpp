// Entry point of Shelfwright ("shelfwright.bin").
#include <windows.h>

#include "foundation/program_main.h"
#include "manager/shell/shelfwright_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunProgram<CShelfwrightApp>(); }
