// What an operation of the manager leaves behind when the manager ends
// half-way, and its removal at the next start. Inside the data root the
// staging folders ("*.partial") hold such leftovers and the compaction
// deletes them; this covers the rest: the files that the atomic write makes
// beside a shelf's profile and a book's data file, and a bookshelf file's partial copy beside the
// user's file, which only the settings can point to.
#pragma once

#include <string>

#include "foundation/recorded_temporary_file.h"

// "bw" and up to four hexadecimal digits, ".tmp": the atomic write's name.
bool IsAtomicWriteLeftover(const std::wstring& name);

// Deletes the atomic write's leftovers inside a shelf folder and inside each
// of its book folders.
void RemoveShelfLeftovers(const std::wstring& shelfFolder);

// The settings key that names a bookshelf file's partial copy while it is
// written (RecordedTemporaryFile); the next start removes what it names.
constexpr wchar_t kPartialShelfFileKey[] = L"tmpfile";
