#include "foundation/recorded_temporary_file.h"

#include <windows.h>

#include "foundation/paths.h"
#include "foundation/storage_env.h"
#include "foundation/user_files.h"

namespace {

constexpr wchar_t kSection[] = L"app";

}  // namespace

RecordedTemporaryFile::RecordedTemporaryFile(const std::wstring& path, const wchar_t* key, bool useRegIni)
    : path_(path), key_(key), useRegIni_(useRegIni) {
  WriteProfileStringEx(kSection, key_.c_str(), path_.c_str(), useRegIni_);
}

RecordedTemporaryFile::~RecordedTemporaryFile() {
  if (PathExists(path_) == kPathFile) DeleteFileForce(path_);
  // A record left behind names a file that is gone: the next start finds
  // nothing to remove.
  WriteProfileStringEx(kSection, key_.c_str(), nullptr, useRegIni_);
}

void RemoveRecordedTemporaryFile(const wchar_t* key, bool useRegIni) {
  const std::wstring path = GetProfileStringEx(kSection, key, useRegIni);
  if (path.empty()) return;
  std::wstring ext;
  GetPathExt(path, ext);
  // Only a partial file of ours, by its name: never a folder or a user's file.
  if (_wcsicmp(ext.c_str(), L".tmp") == 0 && PathExists(path) == kPathFile && !DeleteFileForce(path))
    return;  // tried again at the next start
  WriteProfileStringEx(kSection, key, nullptr, useRegIni);
}
