/*
 * Wraps the system calls of folder storage in a replaceable object and builds the string settings
 * and folder copying around it. One global pointer selects the object in use, and Env() hands it
 * out, so a replacement takes effect at the next call. The folder copy sends each file through
 * Env(), but lists folders and sets attributes directly. It reports to a progress object that the
 * caller passes in, such as the one OpenProgress makes from the installed factory.
 */
#include "foundation/storage_env.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/user_files.h"

namespace {

StorageEnv g_systemEnv;
// Not owned: a replacement must outlive its use and be taken out before it is destroyed.
StorageEnv* g_env = &g_systemEnv;
ProgressFactory g_progressFactory;

// A new reg.ini must be UTF-16 so that titles in any language survive. A mark
// that cannot be written leaves no file: the write that follows fails too and
// its caller learns it.
void EnsureUnicodeIniFile(const std::wstring& path) {
  if (PathExists(path) != kPathMissing) return;
  static const unsigned char kBom[] = {0xFF, 0xFE};
  WriteFileData(path, kBom, sizeof(kBom));
}

}  // namespace

bool StorageEnv::MoveFolder(const std::wstring& from, const std::wstring& to) {
  return MoveUserFile(from, to, MOVEFILE_WRITE_THROUGH);
}

bool StorageEnv::CopyOneFile(const std::wstring& from, const std::wstring& to) {
  return CopyUserFile(from, to, false);
}

void StorageEnv::LocalTime(SYSTEMTIME& out) { GetLocalTime(&out); }

bool StorageEnv::KnownFolder(int csidl, std::wstring& out) {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return false;
  out = buffer;
  return true;
}

int StorageEnv::Random() { return rand(); }

std::wstring StorageEnv::ShortPath(const std::wstring& path) {
  wchar_t buffer[256] = {};
  const DWORD n = GetShortPathNameW(path.c_str(), buffer, 256);
  // GetShortPathNameW returns 0 on failure and the size it needs when the buffer is too small;
  // both fall back to the path given.
  return n > 0 && n < 256 ? std::wstring(buffer, n) : path;
}

StorageEnv& Env() { return *g_env; }
void SetStorageEnvForTesting(StorageEnv* env) { g_env = env ? env : &g_systemEnv; }

void SetProgressFactory(ProgressFactory factory) { g_progressFactory = std::move(factory); }

// The result is null without a factory, so callers have to test it before use.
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

bool ClearFileAt(const std::wstring& path) {
  if (PathExists(path) != kPathFile) return true;
  return DeleteFileForce(path);
}

int CopyFolderWithProgress(const std::wstring& src, const std::wstring& dst, bool keepAttributes,
                           StorageProgress* progress, uint64_t& total, uint64_t& done, bool ignoreErrors) {
  int kind = PathExists(src);
  if (kind != kPathFolder) return 0;
  // The recursive calls share `total` and `done` by reference, so the tree is normally counted
  // once and the percentage runs over the whole tree.
  if (total == 0 && !CountFolderFiles(src, total, nullptr, true)) return 0;
  if (PathExists(dst) != kPathFolder && !CreateFolderPath(dst)) return 0;

  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(JoinPath(src, L"*.*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return 1;
  int result = 1;
  do {
    std::wstring from = JoinPath(src, fd.cFileName), to = JoinPath(dst, fd.cFileName);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
      // Links and junctions are skipped, as following one could leave the tree or loop back into
      // it.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      int r = CopyFolderWithProgress(from, to, keepAttributes, progress, total, done, ignoreErrors);
      if (r != 1 && !ignoreErrors) {
        result = r;
        break;
      }
      // In a do-while loop this jumps to the condition, so the next entry is still fetched.
      continue;
    }
    if (!Env().CopyOneFile(from, to)) {
      if (!ignoreErrors) {
        result = 0;
        break;
      }
    } else if (!keepAttributes) {
      SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    const uint64_t length = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    if (total > 0) {
      // SetPos is called only when the whole percentage rises. With a total of 300, a first file
      // of 100 bytes moves it from 0 to 33; one more byte gives 10100 / 300 = 33 and no call. The
      // cap at 100 covers files that grew after the count.
      const uint64_t before = done * 100 / total;
      done += length;
      const uint64_t after = done * 100 / total;
      if (after > before && progress && !progress->SetPos(int(std::min<uint64_t>(after, 100)))) {
        result = -1;
        break;
      }
    }
    FlushPaintMessages();
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return result;
}
