// The trash folder "recycle" of the data root: files removed from a book go
// there instead of being deleted, when the editor was given a data root.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

class CRecycleFolder {
 public:
  explicit CRecycleFolder(const std::wstring& dataRoot);
  void SetRoot(const std::wstring& dataRoot);
  // Moves one existing file in, under a unique name when its own is taken.
  // Non-zero on success; 0 for a missing path, a folder or a failed move.
  int MoveIn(const std::wstring& path);
  // Creates the folder when missing, recounts it and rebuilds the notice.
  void Refresh();

  const std::wstring& GetPath() const { return m_strPath; }
  const std::wstring& GetNotice() const { return m_strNotice; }
  uint64_t GetTotalBytes() const { return m_nTotalBytes; }
  uint32_t GetFileCount() const { return m_nFileCount; }

 private:
  std::wstring m_strPath;
  std::wstring m_strNotice;
  uint64_t m_nTotalBytes = 0;
  uint32_t m_nFileCount = 0;
};

// Tells the user that `count` photos stayed in the book because their files
// could not be removed.
void ShowPhotosNotDeleted(HWND owner, int count);

// "%.1f KB", "%.1f MB" or "%.1f GB" of a byte total.
std::wstring FormatRecycleSizeText(uint64_t bytes);
