#include "manager/storage/leftovers.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "foundation/paths.h"

bool IsAtomicWriteLeftover(const std::wstring& name) {
  if (name.size() < 7 || name.size() > 10) return false;
  if (towlower(name[0]) != L'b' || towlower(name[1]) != L'w') return false;
  if (_wcsicmp(name.c_str() + name.size() - 4, L".tmp") != 0) return false;
  for (size_t i = 2; i + 4 < name.size(); ++i)
    if (!iswxdigit(name[i])) return false;
  return true;
}

namespace {

void RemoveLeftoversIn(const std::wstring& folder) {
  std::vector<std::wstring> files;
  ListFolder(folder, files, false, false);
  for (const std::wstring& file : files) {
    std::wstring name;
    GetPathFileName(file, name);
    // A file still in use cannot be deleted and stays; nothing else has
    // such a name in a shelf or book folder.
    if (IsAtomicWriteLeftover(name)) DeleteFileForce(file);
  }
}

}  // namespace

void RemoveShelfLeftovers(const std::wstring& shelfFolder) {
  RemoveLeftoversIn(shelfFolder);
  std::vector<std::wstring> books;
  ListFolder(shelfFolder, books, false, true);
  for (const std::wstring& book : books) RemoveLeftoversIn(book);
}
