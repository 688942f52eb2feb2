// Entry point of Pagewright ("Pagewright.bin").
#include <windows.h>

#include "editor/shell/pagewright_app.h"
#include "foundation/program_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunProgram<CPagewrightApp>(); }
