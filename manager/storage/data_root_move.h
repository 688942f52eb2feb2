// Moving the whole data root into another folder so that the settings never
// name a folder that does not hold the whole library: the copy is made,
// brought to the disk and read back before the new place is recorded, and
// the old root is deleted only after that.
#pragma once

#include <windows.h>

#include <string>

#include "manager/storage/data_root.h"

enum class DataRootMove {
  kMoved,         // the library is in the new folder, recorded, and the old root is gone
  kOldRootLeft,   // moved and recorded; the old root is not deleted whole (FinishEndedDataRootMove tells why)
  kCopyFailed,    // nothing changed: the copy failed or did not read back the same
  kRecordFailed,  // nothing changed: the new place could not be recorded
  kRefused,       // nothing changed: the new folder is the root, inside it, holds it, or is a drive root
};

// A full path without trailing separators, in upper case, for comparing
// folders the way the file system does.
std::wstring FolderKey(const std::wstring& path);
// True when the folder `innerKey` lies inside `outerKey` (both FolderKey).
bool IsFolderInside(const std::wstring& innerKey, const std::wstring& outerKey);
// "X:\" or "\\server\share" (a FolderKey): a whole drive, never a data root.
bool IsVolumeRootKey(const std::wstring& key);

// Writes "datadir" = `folder` and brings it to the disk: true only when the
// next start, after a power cut too, reads it.
bool RecordDataFolder(const std::wstring& folder);

// Moves the data root `from` into the existing folder `to` (which holds no
// file the library has) and records `to` (RecordDataFolder) before the
// first delete of `from`. On a failure before the record, what the copy
// added to `to` is removed again and `from` stays the library, whole. While
// it runs the settings say how far it came (kDataRootMoveKey: the copy
// begun, then the library released to `to`), so that the next start
// finishes a move that was ended (FinishEndedDataRootMove). The old root
// is deleted under the progress window, as the copy is made.
DataRootMove MoveDataRoot(const std::wstring& from, const std::wstring& to, int edition);

// A move that ended half-way, as the next start (or the move itself) finds
// it. It acts only on a state the move left: the copy begun and "datadir"
// still selecting the old root (`defaultRoot` when "datadir" is empty): the
// files of the new folder with their source's bytes go, and the folders the
// copy made once empty; the library released and "datadir" still the new
// folder: the old root goes once each of its files is in the new folder
// with the same bytes, else it stays and the user is told that it holds
// files that are not in the library. In any other state nothing is deleted,
// the record goes, and a folder of the move that "datadir" does not select
// and that holds files is named once. While a side is on a drive that is
// away the record stays and nothing is deleted. Returns false when the
// record stays.
bool FinishEndedDataRootMove(const std::wstring& defaultRoot, HWND owner = nullptr);

// Before a data-folder choice takes effect (`chosen`, moved into or not):
// a record left by an ended move is settled by the start's rules when
// moving, and ended without deleting anything otherwise or when it cannot
// be settled, naming the folders of the move other than `chosen` that may
// hold a copy. No record is left for a later start to read against a
// "datadir" the move did not write.
void SettleEndedDataRootMove(const std::wstring& defaultRoot, const std::wstring& chosen, bool moving, HWND owner);

// The manager's start for the data root, in this order: the finish of a
// move that ended (before the carry-over of ResolveDataFolder can take
// anything of its copy), ResolveDataFolder, then the "datadir" choice
// (ApplyDataFolderOverride). Returns what ResolveDataFolder returns.
int StartDataRoot(const DataRootOptions& app, std::wstring& root, std::wstring* unrecorded = nullptr,
                  std::wstring* unreachable = nullptr);
