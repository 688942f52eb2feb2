// Layout files on disk: reading (with the message for a newer version) and
// writing "layout.2" and ".Q7LAYOUT" files.
#pragma once

#include <string>
#include <vector>

#include "bookmodel/portable/layout.h"

// Appends the file's positions; `style` (optional) receives the page-number
// style of a version 1.1 file. 1 on success. A file of another version shows
// the "not supported in this version" message; every failure appends nothing.
int ReadLayoutFile(std::vector<CFramePos>& positions, const std::wstring& path, _PAGENUMSTYLE* style);
// Reads an old headerless "layout" file (all or nothing).
int ReadOldLayoutFile(std::vector<CFramePos>& positions, const std::wstring& path);
// Writes version 1.1 through the atomic file write; 0 when the file cannot be
// written or while the editor runs as a client of the local link.
int WriteLayoutFile(const std::wstring& path, const std::vector<CFramePos>& positions);

// Set by the editor while it runs as a local-link client: layouts are then
// not written.
void SetLayoutWritesRefused(bool refused);
