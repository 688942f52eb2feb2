// The custom layout editors: the areas of a whole spread, or of the left
// page whose right page is the same or its mirror.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "bookmodel/portable/layout.h"

class CBookWnd;

// What the editor's closing button asks for besides applying the layout.
enum class LayoutSaveTarget { kApplyOnly = 0, kLayoutFile = 1, kMasterLayout = 2 };

// Which kind of custom layout: 0 half page, 1 spread, 2 layout file; -1 on Cancel.
int RunUserLayoutKindChoice(HWND parent);

// Runs an editor over `areas` (changed in place). The half-page editor also
// edits `*mirrorByte` (1: the right page mirrors the left). The page-number
// style of the book is changed in place while the editor is open; Cancel puts
// the book's profile back as it was. IDOK or IDCANCEL.
INT_PTR RunUserLayoutEditor(HWND parent, CBookWnd& book, bool halfPage, std::vector<CFramePos>& areas,
                            uint8_t* mirrorByte, LayoutSaveTarget* target);
