// What an operation of the manager leaves behind when the manager ends
// half-way, and its removal at the next start. Inside the data root the
// compaction deletes such leftovers: the staging folders ("*.partial") and,
// in the listing it makes of every shelf and book folder, the files that the
// atomic write makes beside a shelf's profile and a book's data file. This
// covers the rest: a bookshelf file's partial copy beside the user's file,
// the bookshelf export's work folder when it had to go to the system's
// temporary folder, and the two sides of a data-folder move, which only the
// settings can point to.
#pragma once

#include <string>

#include "foundation/recorded_temporary_file.h"

// "bw" and up to four hexadecimal digits, ".tmp": the atomic write's name.
bool IsAtomicWriteLeftover(const std::wstring& name);

// The settings key that names a data-folder move while it runs and how far
// it came: "<step>|<old root>|<new folder>" (no path holds "|"; the step
// "copying" or "released"; a record of an older version lacks it); the next
// start finishes the move it names (FinishEndedDataRootMove).
constexpr wchar_t kDataRootMoveKey[] = L"datadirmove";

// The settings key that names a bookshelf file's partial copy while it is
// written (RecordedTemporaryFile); the next start removes what it names.
constexpr wchar_t kPartialShelfFileKey[] = L"tmpfile";
// The settings key that names the bookshelf export's work folder while it is
// in the system's temporary folder (RecordedTemporaryFolder).
constexpr wchar_t kShelfExportFolderKey[] = L"tmpbookdir";
