// The dialogs the book window opens from its context menu. The dialogs stand
// above the viewers and define these; the book window knows no more of them.
#pragma once

#include <windows.h>

#include <string>

#include "bookmodel/portable/print_job.h"

class CBook;

// The rich-text editor on `path`, modal over `owner`: a frame's text or an
// attached text object. IDOK when the text was kept.
INT_PTR RunRichTextEditor(HWND owner, const std::wstring& path, bool frameText);

// The coordinates of an object in 1/10000 of the spread, modal over `owner`.
// IDOK when `rect` took the new values.
INT_PTR RunCoordinatesDialog(HWND owner, RECT* rect);

// Runs the wizard over `job`, which the caller has filled with its defaults
// (the spread on show, the cover flag), and prints. True when the sheets were
// printed: the caller may then keep the record for the next print. Cancel
// on any page prints nothing and returns false; a job with nothing to print
// or a failed print says so in a message and returns false.
bool RunPrintWizard(HWND owner, CBook& book, _PRINTJOB* job);
