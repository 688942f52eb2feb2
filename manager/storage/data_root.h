// The data root and its numbered folders: shelves "<root>\%08d" and books
// "<root>\%08d\%08d", numbered by list position without gaps. Every rename
// sequence here either completes or is undone; only when the undo fails too
// are folders left under other names, which the next compaction folds in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/storage_env.h"  // CopyFolderWithProgress

struct DataRootOptions {
  int edition = 4;
  bool portable = false;       // settings in "reg.ini", data in "_data" beside the program
  std::wstring programFolder;  // with its trailing backslash
};

// "\Q7Lumen", "\Q7Rampart", "\Q7Steward", "\Q7Ozk" or "\Q7Folio".
std::wstring EditionFolderName(int edition);
bool GetLocalAppDataFolder(std::wstring& out);
bool GetDocumentsFolder(std::wstring& out);
// The data root, carrying an older one over while "datadir" selects none
// other than the default root (paths compared as Windows does, in any
// spelling). 1, or 0 after the folder-error message. `unrecorded` receives the old root when the library stays there
// and "datadir" could not be written to select it (the default root is then
// the one in use).
int ResolveDataFolder(const DataRootOptions& app, std::wstring& out, std::wstring* unrecorded = nullptr);
// Where ResolveDataFolder puts the data root when nothing is carried over or
// chosen, computed without touching folders or settings.
std::wstring DefaultDataFolder(const DataRootOptions& app);
// The user's "datadir" choice over the resolved root (never in portable
// mode): an existing folder, or one that can be created. True when applied.
// `unreachable` receives the chosen folder when it neither exists nor can be
// made (its drive or share is away, a file stands in its way); the setting
// stays as it is.
bool ApplyDataFolderOverride(std::wstring& root, bool portable, std::wstring* unreachable = nullptr);

// "<parent>\%08d".
std::wstring NumberedPath(const std::wstring& parent, int number);
// The smallest number whose name does not exist in `parent`.
int FirstFreeNumber(const std::wstring& parent);

// A new book or shelf is gathered beside its numbered place, in a folder that
// no compaction counts, and then renamed into place whole: a program that
// dies half-way leaves no half book behind, and the next compaction deletes
// what it left.
std::wstring StagingPathFor(const std::wstring& numbered);  // "<numbered>.partial"
bool IsStagingFolder(const std::wstring& path);

// Copies the program's sample data into the data root: each folder of
// `sample` under its own name (a shelf that the next compaction numbers),
// made under a staging name and renamed into place when whole. False after
// a failed copy; what failed is gone.
bool CopySampleData(const std::wstring& sample, const std::wstring& root);

// Renumbers the subfolders of `parent` to 0..n-1 in ordinal order of their
// names (staging folders are deleted, never counted; the atomic write's
// leftovers directly inside each subfolder are deleted); returns n. When a
// rename fails the renames are undone and the result is the number of
// folders "%08d" that exist from 0 without a gap.
int CompactShelfFolders(const std::wstring& parent);
// The same over the data root, leaving out "mdoc" and "recycle" in any case;
// `shelves` receives the shelf folders in order.
int CompactRootFolders(const std::wstring& root, std::vector<std::wstring>& shelves);

bool IsFolderTreeEmpty(const std::wstring& path);

enum class RenameOutcome {
  kDone,
  kUndone,  // a rename failed; every rename made was reversed
  kBroken,  // the reversal failed too: folders are as far as they got
};
using RenameStep = std::pair<std::wstring, std::wstring>;
// Runs the renames in order; on a failure reverses the ones made.
RenameOutcome RunRenames(const std::vector<RenameStep>& steps, bool clearBlockingFiles = false);
// Entry i removed from a sequence of n: j+1 -> j for j = i .. n-2.
RenameOutcome ShortenSequence(const std::wstring& parent, int removed, int count);
// Entry a to position b through "<parent>\temp".
RenameOutcome MoveEntryInSequence(const std::wstring& parent, int from, int to);
