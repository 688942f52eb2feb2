// New numbered shelf and book folders, made under a staging name and renamed
// into place, so that a folder is whole or not there at all.
#pragma once

#include <functional>
#include <string>

// Makes a new numbered folder whole or not at all: `fill` writes it under a
// staging name, which is then renamed into place. A file in its place goes;
// an existing folder is never taken (it may be a book the lists do not show).
bool FillNewNumberedFolder(const std::wstring& path, const std::function<bool(const std::wstring&)>& fill);

// Copies a shelf or book folder into its new numbered folder with a
// cancellable progress window; on failure or cancel nothing is left.
bool CopyIntoNewFolder(const std::wstring& source, const std::wstring& target);
