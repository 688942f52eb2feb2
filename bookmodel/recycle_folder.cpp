/*
 * Keeps a trash folder under the data root and moves files into it under names not yet taken.
 * SetRoot fixes the path and calls Refresh, which recounts the folder and rebuilds the notice;
 * MoveIn does not recount, so totals and notice stay as they were until the next Refresh.
 */
#include "bookmodel/recycle_folder.h"

#include <windows.h>

#include "bookmodel/book_prompts.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/user_files.h"
#include "resources/book_delete_ids.h"

CRecycleFolder::CRecycleFolder(const std::wstring& dataRoot) { SetRoot(dataRoot); }

void CRecycleFolder::SetRoot(const std::wstring& dataRoot) {
  m_strPath = JoinPath(dataRoot, L"recycle");
  Refresh();
}

int CRecycleFolder::MoveIn(const std::wstring& path) {
  if (PathExists(path) != kPathFile) return 0;
  std::wstring name;
  GetPathFileName(path, name);
  std::wstring target = JoinPath(m_strPath, name);
  MakeUniquePath(target);
  return MoveUserFile(path, target, MOVEFILE_WRITE_THROUGH);
}

void CRecycleFolder::Refresh() {
  // Reset first, so a folder that cannot be created reads as empty.
  m_nTotalBytes = 0;
  m_nFileCount = 0;
  if (PathExists(m_strPath) != kPathFolder) CreateFolderPath(m_strPath);
  if (PathExists(m_strPath) == kPathFolder) CountFolderFiles(m_strPath, m_nTotalBytes, &m_nFileCount, true);
  m_strNotice = FormatText(L"ゴミ箱フォルダには %d 個（%s）のファイルが入っています。", int(m_nFileCount),
                           FormatRecycleSizeText(m_nTotalBytes).c_str());
}

void ShowPhotosNotDeleted(HWND owner, int count) {
  std::wstring format = LoadStringPair(IDS_PHOTOS_NOT_DELETED_JA, IDS_PHOTOS_NOT_DELETED_EN);
  TellUser(owner, FormatText(format.c_str(), count), MB_ICONEXCLAMATION);
}

std::wstring FormatRecycleSizeText(uint64_t bytes) {
  // Each unit gives way at 1024 of itself: 1536 KB is shown as 1.5 MB.
  double k = double(bytes) / 1024.0;
  if (k < 1024.0) return FormatText(L"%.1f KB", k);
  if (k < 1048576.0) return FormatText(L"%.1f MB", k / 1024.0);
  return FormatText(L"%.1f GB", k / 1048576.0);
}
