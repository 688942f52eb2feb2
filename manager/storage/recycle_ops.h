// What the manager does with the data root's recycle folder beyond the
// editor's file moves: whole book folders in under a time stamp, opening and
// emptying it, and the size notice at start-up.
#pragma once

#include <cstdint>
#include <string>

class CRecycleFolder;

// Moves a folder in as "<recycle>\YYYYMMDD hhmmss" (made unique), then
// refreshes the folder's size. False for a file, a missing path or a failed
// move: the folder is then where it was.
bool MoveFolderIntoRecycle(CRecycleFolder& recycle, const std::wstring& path);
void OpenRecycleFolder(const CRecycleFolder& recycle);
// Deletes the folder's tree and makes it again; nothing when it is absent.
void EmptyRecycleFolder(CRecycleFolder& recycle);

// The size of "app"/"recyclemsg" 0..4 (10 MB .. 10 GB), or 0 for no notice.
uint64_t RecycleNoticeThreshold(int setting);
bool IsRecycleNoticeDue(int setting, uint64_t folderBytes);
