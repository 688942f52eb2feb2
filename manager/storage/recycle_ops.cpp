/*
 * Moves whole folders into the recycle folder under a time stamp, opens or empties that folder,
 * and decides whether its size calls for a notice. The recycle folder is made on demand before a
 * move and made again after emptying.
 */
#include "manager/storage/recycle_ops.h"

#include <windows.h>
#include <shellapi.h>

#include "bookmodel/recycle_folder.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/storage_env.h"

bool MoveFolderIntoRecycle(CRecycleFolder& recycle, const std::wstring& path) {
  if (PathExists(path) != kPathFolder) return false;
  if (PathExists(recycle.GetPath()) != kPathFolder) CreateFolderPath(recycle.GetPath());
  SYSTEMTIME now = {};
  Env().LocalTime(now);
  std::wstring target = recycle.GetPath() + FormatText(L"\\%04d%02d%02d %02d%02d%02d", now.wYear, now.wMonth,
                                                       now.wDay, now.wHour, now.wMinute, now.wSecond);
  // The stamp is only exact to the second, so two folders moved in quick succession, as when a
  // shelf's books go one after another, would otherwise get the same name.
  MakeUniquePath(target);
  bool moved = Env().MoveFolder(path, target);
  // Runs after a failed move as well, so the size is brought up to date either way.
  recycle.Refresh();
  return moved;
}

void OpenRecycleFolder(const CRecycleFolder& recycle) {
  ShellExecuteW(nullptr, L"open", recycle.GetPath().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void EmptyRecycleFolder(CRecycleFolder& recycle) {
  if (PathExists(recycle.GetPath()) != kPathFolder) return;
  // The user asked for these books to go for good: what cannot be deleted
  // stays in the recycle folder, where the user sees it still.
  DeleteFolder(recycle.GetPath());
  CreateFolderPath(recycle.GetPath());
}

uint64_t RecycleNoticeThreshold(int setting) {
  static const uint64_t kThresholds[] = {10485760ull, 104857600ull, 524288000ull, 1073741824ull, 10737418240ull};
  return setting >= 0 && setting <= 4 ? kThresholds[setting] : 0;
}

bool IsRecycleNoticeDue(int setting, uint64_t folderBytes) {
  uint64_t threshold = RecycleNoticeThreshold(setting);
  // A threshold of 0 means no notice and needs its own test, since any size is at least 0. With
  // setting 0, exactly 10485760 bytes is already due.
  return threshold != 0 && folderBytes >= threshold;
}
