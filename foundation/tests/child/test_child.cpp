// Child program of the process tests.
//   exit <code> [milliseconds]   sleeps, then exits with the code
//   randomid <file>              writes a fresh random identifier to the file
#include <windows.h>

#include <cwchar>
#include <string>

#include "foundation/paths.h"
#include "foundation/random_id.h"

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && wcscmp(argv[1], L"exit") == 0) {
    if (argc >= 4) Sleep(DWORD(_wtoi(argv[3])));
    ExitProcess(UINT(wcstoul(argv[2], nullptr, 0)));
  }
  if (argc >= 3 && wcscmp(argv[1], L"randomid") == 0) {
    char id[21];
    MakeRandomId(id);
    return WriteFileData(argv[2], id, 20) ? 0 : 1;
  }
  return 2;
}
