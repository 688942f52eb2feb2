// The print wizard: the pages that fill a print job record (kind, spread or
// range, options, printer), then the print itself through the print driver.
#pragma once

#include <windows.h>

#include <string>

#include "bookmodel/portable/print_job.h"

class CBook;

// Tests: the sheets go to this file instead of the printer's port (empty:
// the port again).
void SetPrintWizardOutputFile(const std::wstring& path);

// Runs the wizard over `job`, which the caller has filled with its defaults
// (the spread on show, the cover flag), and prints. True when the sheets were
// printed: the caller may then keep the record for the next print. Cancel
// on any page prints nothing and returns false; a job with nothing to print
// or a failed print says so in a message and returns false.
bool RunPrintWizard(HWND owner, CBook& book, _PRINTJOB* job);
