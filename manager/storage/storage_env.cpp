#include "manager/storage/storage_env.h"

#include <shlobj.h>

#include <cstdlib>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "resources/manager_ids.h"

namespace {

StorageEnv g_systemEnv;
StorageEnv* g_env = &g_systemEnv;
ProgressFactory g_progressFactory;

// A new reg.ini must be UTF-16 so that titles in any language survive.
void EnsureUnicodeIniFile(const std::wstring& path) {
  if (PathExists(path) != kPathMissing) return;
  static const unsigned char kBom[] = {0xFF, 0xFE};
  WriteFileData(path, kBom, sizeof(kBom));
}

}  // namespace

bool StorageEnv::MoveFolder(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool StorageEnv::CopyOneFile(const std::wstring& from, const std::wstring& to) {
  return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

void StorageEnv::LocalTime(SYSTEMTIME& out) { GetLocalTime(&out); }

bool StorageEnv::KnownFolder(int csidl, std::wstring& out) {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return false;
  out = buffer;
  return true;
}

int StorageEnv::Random() { return rand(); }

StorageEnv& Env() { return *g_env; }
void SetStorageEnvForTesting(StorageEnv* env) { g_env = env ? env : &g_systemEnv; }

void SetProgressFactory(ProgressFactory factory) { g_progressFactory = std::move(factory); }

std::unique_ptr<StorageProgress> OpenProgress(int total, bool cancellable) {
  if (g_progressFactory) return g_progressFactory(total, cancellable);
  return nullptr;
}

bool WriteProfileStringEx(const wchar_t* section, const wchar_t* key, const wchar_t* value, bool useRegIni) {
  if (!useRegIni) return WriteAppProfileString(section, key, value);
  std::wstring ini = GetRegIniPath();
  EnsureUnicodeIniFile(ini);
  return WritePrivateProfileStringW(section, key, value, ini.c_str()) != 0;
}

std::wstring GetProfileStringEx(const wchar_t* section, const wchar_t* key, bool useRegIni) {
  if (!useRegIni) return GetAppProfileString(section, key, L"");
  std::wstring buffer(32768, L'\0');
  DWORD n = GetPrivateProfileStringW(section, key, L"", buffer.data(), DWORD(buffer.size()),
                                     GetRegIniPath().c_str());
  buffer.resize(n);
  return buffer;
}

void ShowFolderCreateError() {
  ShowMessageBox(nullptr, LoadStringPair(IDS_FOLDER_CREATE_FAILED_JA, IDS_FOLDER_CREATE_FAILED_EN),
                 MB_ICONINFORMATION);
}

bool ClearFileAt(const std::wstring& path) {
  if (PathExists(path) != kPathFile) return true;
  if (DeleteFileW(path.c_str())) return true;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(path.c_str()) != 0;
}
