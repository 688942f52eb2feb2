// Moving the whole data root into another folder so that the settings never
// name a folder that does not hold the whole library: the copy is made,
// brought to the disk and read back before the new place is recorded, and
// the old root is deleted only after that.
#pragma once

#include <string>

enum class DataRootMove {
  kMoved,         // the library is in the new folder, recorded, and the old root is gone
  kOldRootLeft,   // moved and recorded; the old root could not be deleted whole (the next start tries again)
  kCopyFailed,    // nothing changed: the copy failed or did not read back the same
  kRecordFailed,  // nothing changed: the new place could not be recorded
};

// A full path without trailing separators, in upper case, for comparing
// folders the way the file system does.
std::wstring FolderKey(const std::wstring& path);

// Writes "datadir" = `folder` and brings it to the disk: true only when the
// next start, after a power cut too, reads it.
bool RecordDataFolder(const std::wstring& folder);

// Moves the data root `from` into the existing folder `to` (which holds no
// file the library has) and records `to` (RecordDataFolder) before the
// first delete of `from`. On a failure before the record, what the copy
// added to `to` is removed again and `from` stays the library, whole. While
// it runs the settings name both folders (kDataRootMoveKey), so that the next
// start finishes a move that was ended (FinishEndedDataRootMove).
DataRootMove MoveDataRoot(const std::wstring& from, const std::wstring& to, int edition);

// The next start after a move that ended half-way, with the data root in
// use: a copy the move had not recorded is removed from the folder it was
// filling; an old root that a recorded move had not deleted yet is deleted
// (its copy was read back whole before the record), or, when it cannot be,
// the user is told where it is. A folder on a drive that is away is left
// for a start that finds it.
void FinishEndedDataRootMove(const std::wstring& root);
