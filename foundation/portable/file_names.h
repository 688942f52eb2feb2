// Checks of file names that come from stored bytes (book data files, book
// files), before they become paths.
#pragma once

#include <string>

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9, in any case, with or
// without an extension or trailing blanks: opening one reaches a device, not
// a file (reading CON would wait for the keyboard).
bool IsDeviceName(const std::u16string& name);
