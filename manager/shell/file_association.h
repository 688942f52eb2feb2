// The shell association of the manager's book and bookshelf files: opening
// such a file starts the manager with the file as its argument.
//
// Under HKEY_CLASSES_ROOT, for an extension E and the program M:
//   ".E"                            = "Efile"                (REG_SZ)
//   "Efile\shell\open\command"      = "\"M\" \"%1\""         (REG_EXPAND_SZ)
//   "Efile\DefaultIcon"             = "\"M\",<icon index>"   (REG_EXPAND_SZ)
// The class key is rebuilt whole each time, so nothing an earlier
// installation left under it (such as "ddeexec") survives.
#pragma once

#include <windows.h>

#include <string>

// Deletes `subkey` of `parent` with everything under it. True on success;
// false when it cannot be opened or any part cannot be deleted.
bool DeleteRegistryTree(HKEY parent, const std::wstring& subkey);

// Writes the association of `extension` (without the dot) to `program` with
// the icon `iconIndex` of that program. True on success, false at the first
// failure.
bool RegisterFileType(const std::wstring& extension, const std::wstring& program, int iconIndex);

// The manager's own registrations at start-up (outside the bookshelf-disc
// case), for the running program: the bookshelf file ("Q7RBKS" on a Japanese
// system, else "Q7BKS", icon 2) and the book file ("Q7FOLIO", icon 3).
// Failures (no rights for HKEY_CLASSES_ROOT) leave the association as it was.
void RegisterManagerFileTypes();
