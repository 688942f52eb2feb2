/*
 * Fills a staging folder and makes the rename the last step, so the final name appears only after
 * the filling succeeded. The copy variant supplies a fill step that reports progress.
 */
#include "manager/storage/new_folder.h"

#include "foundation/paths.h"
#include "foundation/storage_env.h"
#include "manager/storage/data_root.h"

bool FillNewNumberedFolder(const std::wstring& path, const std::function<bool(const std::wstring&)>& fill) {
  if (!ClearFileAt(path) || PathExists(path) != kPathMissing) return false;
  const std::wstring staging = StagingPathFor(path);
  // A leftover of ours; should it stay, the folder below cannot be made.
  if (PathExists(staging) != kPathMissing) DeleteFolder(staging);
  if (!ClearFileAt(staging) || !CreateDirectoryW(staging.c_str(), nullptr)) return false;
  // A failed fill skips the rename; both failures fall through to the same removal of the staging
  // folder.
  if (fill(staging) && Env().MoveFolder(staging, path)) return true;
  DeleteFolder(staging);  // ours; what stays goes at the next start's compaction
  return false;
}

bool CopyIntoNewFolder(const std::wstring& source, const std::wstring& target) {
  return FillNewNumberedFolder(target, [&](const std::wstring& staging) {
    uint64_t total = 0, done = 0;
    int result;
    {
      // The inner scope destroys the progress object before an error message can appear.
      std::unique_ptr<StorageProgress> progress = OpenProgress(100, true);
      result = CopyFolderWithProgress(source, staging, false, progress.get(), total, done, false);
    }
    if (result == 0) ShowCopyError(source, target);
    return result == 1;
  });
}
