#include "manager/storage/leftovers.h"

#include <windows.h>

#include <cwctype>

#include "foundation/paths.h"
#include "foundation/storage_env.h"

namespace {

constexpr wchar_t kSection[] = L"app";
constexpr wchar_t kKey[] = L"tmpfile";

}  // namespace

bool IsAtomicWriteLeftover(const std::wstring& name) {
  if (name.size() < 7 || name.size() > 10) return false;
  if (towlower(name[0]) != L'b' || towlower(name[1]) != L'w') return false;
  if (_wcsicmp(name.c_str() + name.size() - 4, L".tmp") != 0) return false;
  for (size_t i = 2; i + 4 < name.size(); ++i)
    if (!iswxdigit(name[i])) return false;
  return true;
}

RecordedTemporaryFile::RecordedTemporaryFile(const std::wstring& path, bool useRegIni)
    : path_(path), useRegIni_(useRegIni) {
  // Without the record the file is still removed at the end of the
  // operation; only a manager ended half-way would leave it.
  WriteProfileStringEx(kSection, kKey, path_.c_str(), useRegIni_);
}

RecordedTemporaryFile::~RecordedTemporaryFile() {
  if (PathExists(path_) == kPathFile) DeleteFileForce(path_);
  // A record left behind names a file that is gone: the next start finds
  // nothing to remove.
  WriteProfileStringEx(kSection, kKey, nullptr, useRegIni_);
}

void RemoveRecordedTemporaryFile(bool useRegIni) {
  const std::wstring path = GetProfileStringEx(kSection, kKey, useRegIni);
  if (path.empty()) return;
  std::wstring ext;
  GetPathExt(path, ext);
  // Only a partial file of ours, by its name: never a folder or a user's file.
  if (_wcsicmp(ext.c_str(), L".tmp") == 0 && PathExists(path) == kPathFile && !DeleteFileForce(path))
    return;  // tried again at the next start
  WriteProfileStringEx(kSection, kKey, nullptr, useRegIni);
}
