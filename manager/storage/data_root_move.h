// Moving the whole data root into another folder so that the settings never
// name a folder that does not hold the whole library: the copy is made,
// brought to the disk and read back before the new place is recorded, and
// the old root is deleted only after that.
#pragma once

#include <functional>
#include <string>

enum class DataRootMove {
  kMoved,         // the library is in the new folder, recorded, and the old root is gone
  kOldRootLeft,   // moved and recorded; the old root could not be deleted whole
  kCopyFailed,    // nothing changed: the copy failed or did not read back the same
  kRecordFailed,  // nothing changed: the new place could not be recorded
};

// Moves the data root `from` into the existing folder `to` (which holds no
// file the library has). `record` writes the new place into the settings.
// On a failure before the record, what the copy added to `to` is removed
// again and `from` stays the library, whole.
DataRootMove MoveDataRoot(const std::wstring& from, const std::wstring& to, int edition,
                          const std::function<bool()>& record);
