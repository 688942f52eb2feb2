#include "foundation/recorded_temporary_file.h"

#include <windows.h>

#include "foundation/paths.h"
#include "foundation/storage_env.h"
#include "foundation/user_files.h"

namespace {

constexpr wchar_t kSection[] = L"app";

bool HasTmpExtension(const std::wstring& path) {
  std::wstring ext;
  GetPathExt(path, ext);
  return _wcsicmp(ext.c_str(), L".tmp") == 0;
}

bool IsInSystemTempFolder(const std::wstring& path) {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return false;
  std::wstring folder;
  GetPathFolder(path, folder);
  return !folder.empty() && _wcsicmp(JoinPath(folder, L"").c_str(), JoinPath(temp, L"").c_str()) == 0;
}

// Clears the record once what it names is gone; a record that cannot be
// cleared names nothing by then and is tried again at the next start.
void ForgetRecord(const wchar_t* key, bool useRegIni) { WriteProfileStringEx(kSection, key, nullptr, useRegIni); }

}  // namespace

TemporaryRecord::TemporaryRecord(const std::wstring& path, const wchar_t* key, bool useRegIni)
    : path_(path), key_(key ? key : L""), useRegIni_(useRegIni) {
  // Not written: see the class's comment for why the operation goes on.
  if (!key_.empty()) WriteProfileStringEx(kSection, key_.c_str(), path_.c_str(), useRegIni_);
}

TemporaryRecord::~TemporaryRecord() {
  if (!key_.empty()) ForgetRecord(key_.c_str(), useRegIni_);
}

RecordedTemporaryFile::RecordedTemporaryFile(const std::wstring& path, const wchar_t* key, bool useRegIni)
    : record_(path, key, useRegIni) {}

RecordedTemporaryFile::~RecordedTemporaryFile() {
  if (PathExists(record_.path()) == kPathFile) DeleteFileForce(record_.path());
}

RecordedTemporaryFolder::RecordedTemporaryFolder(const std::wstring& path, const wchar_t* key, bool useRegIni)
    : record_(path, key, useRegIni) {
  made_ = CreateDirectoryW(path.c_str(), nullptr) != 0;
}

RecordedTemporaryFolder::~RecordedTemporaryFolder() {
  if (made_) DeleteFolder(record_.path());
}

void RemoveRecordedTemporaryFile(const wchar_t* key, bool useRegIni) {
  const std::wstring path = GetProfileStringEx(kSection, key, useRegIni);
  if (path.empty()) return;
  // Only a partial file of ours, by its name: never a folder or a user's file.
  if (HasTmpExtension(path) && PathExists(path) == kPathFile && !DeleteFileForce(path))
    return;  // tried again at the next start
  ForgetRecord(key, useRegIni);
}

void RemoveRecordedTemporaryFolder(const wchar_t* key, bool useRegIni) {
  const std::wstring path = GetProfileStringEx(kSection, key, useRegIni);
  if (path.empty()) return;
  // Only a folder of ours, by its name and place: never one of the user's.
  if (HasTmpExtension(path) && IsInSystemTempFolder(path) && PathExists(path) == kPathFolder && !DeleteFolder(path))
    return;  // tried again at the next start
  ForgetRecord(key, useRegIni);
}
