// The print wizard: the pages that fill a print job record (kind, spread or
// range, options, printer), then the print itself through the print driver.
#pragma once

#include <windows.h>

#include <string>

#include "bookmodel/portable/print_job.h"
#include "editor/viewers/book_dialogs.h"  // RunPrintWizard

// Tests: the sheets go to this file instead of the printer's port (empty:
// the port again).
void SetPrintWizardOutputFile(const std::wstring& path);
