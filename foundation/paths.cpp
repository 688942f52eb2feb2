/*
 * Handles paths, whole files and folder trees: it joins, splits and compares paths, reads and
 * writes files in one go, makes, copies, deletes, lists and measures folders, and finds unused
 * names. PathExists tells file, folder and missing apart, and most operations branch on its
 * answer. Tree walks share ForEachEntry, call themselves for subfolders and do not enter links met
 * on the way. Written data goes to a temporary beside the target, which is then renamed over it. A
 * failed write leaves its cause in the thread's last error, which WriteErrorReason can turn into
 * text.
 */
#include "foundation/paths.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "foundation/messages.h"
#include "foundation/user_files.h"
#include "resources/foundation_ids.h"

namespace {

bool EndsWithBackslash(const std::wstring& s) { return !s.empty() && s.back() == L'\\'; }

bool IsDotEntry(const wchar_t* name) {
  return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

bool IsFolderEntry(const WIN32_FIND_DATAW& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsLinkEntry(const WIN32_FIND_DATAW& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Shell path functions work on MAX_PATH buffers.
std::wstring WithPathBuffer(const std::wstring& path, void (*edit)(wchar_t*)) {
  std::wstring buf(path);
  // The functions edit in place and may assume MAX_PATH characters: a path of 10 gets a buffer of
  // 260, one of 300 gets 301 with its null.
  buf.resize(std::max<size_t>(path.size() + 1, MAX_PATH), L'\0');
  edit(buf.data());
  // The edit shortens the text by writing a null into it, so the real length is measured
  // afterwards.
  buf.resize(wcslen(buf.c_str()));
  return buf;
}

// Calls fn(find data) for every entry of the folder except "." and "..";
// fn returns false to stop. False when the folder cannot be enumerated.
template <typename Fn>
bool ForEachEntry(const std::wstring& folder, Fn fn) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(JoinPath(folder, L"*.*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool go = true;
  do {
    // A skipped dot entry leaves `go` as it was, so the walk continues.
    if (!IsDotEntry(fd.cFileName)) go = fn(fd);
  } while (go && FindNextFileW(find, &fd));
  FindClose(find);
  // True even when `fn` stopped the walk; callers keep a flag of their own for failures inside it.
  return true;
}

// Removes a junction or symbolic link itself, never what it points to.
void RemoveLink(const std::wstring& path) {
  // RemoveDirectoryW takes away a link to a folder; it fails on a link to a file, which
  // DeleteFileW then removes.
  if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
}

bool IsLinkPath(const std::wstring& path) {
  DWORD attr = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a link.
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Gives paths one form for comparison. The closing backslash makes "C:\a" equal to "C:\a\" and
// keeps "C:\ab" from counting as inside "C:\a".
std::wstring FullPathWithBackslash(const std::wstring& path) {
  wchar_t buf[32768];
  DWORD n = GetFullPathNameW(path.c_str(), 32768, buf, nullptr);
  // A result of 32768 or more is the size that would be needed, not a length written; the path is
  // then used as given.
  std::wstring full = (n > 0 && n < 32768) ? std::wstring(buf, n) : path;
  if (!EndsWithBackslash(full)) full += L'\\';
  return full;
}

bool IsSameOrInside(const std::wstring& inner, const std::wstring& outer) {
  std::wstring a = FullPathWithBackslash(inner), b = FullPathWithBackslash(outer);
  // Compares as many characters as the outer path has, ignoring case: "C:\Data\sub\" is inside
  // "C:\data\" because its first 8 characters match.
  return a.size() >= b.size() && CompareStringOrdinal(a.c_str(), int(b.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The part of a path that stands before any folder of it is made: "X:\" of
// a drive path, "\\server\share" of a network path; 0 for other forms.
size_t FolderRootLength(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return 3;
  // The shortest network form is "\\a\b", five characters. Device paths ("\\?\" and "\\.\") are
  // turned away here.
  if (path.size() < 5 || path[0] != L'\\' || path[1] != L'\\' || path[2] == L'?' || path[2] == L'.') return 0;
  const size_t server = path.find(L'\\', 2);
  if (server == std::wstring::npos || server == 2 || server + 1 == path.size() || path[server + 1] == L'\\') return 0;
  const size_t share = path.find(L'\\', server + 1);
  // For "\\srv\share\a" the server ends at index 5 and the share at 11, so 11 is returned; without
  // a further folder the root is the whole path.
  return share == std::wstring::npos ? path.size() : share;
}

}  // namespace

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  // An empty folder adds no backslash, which would turn a relative name into one at the root of
  // the drive.
  if (folder.empty() || EndsWithBackslash(folder)) return folder + name;
  return folder + L'\\' + name;
}

void GetModuleFolder(std::wstring& out) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return;
    // A full buffer means the name was cut off, so only a smaller count is accepted; otherwise the
    // buffer doubles.
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  size_t slash = buf.find_last_of(L'\\');
  // The folder keeps its closing backslash, unlike the result of GetPathFolder. On failure `out`
  // is left alone.
  if (slash != std::wstring::npos) out = buf.substr(0, slash + 1);
}

// "C:\a\b.jpg" gives "C:\a", while "C:\b.jpg" gives "C:\". An empty path leaves `out` unchanged,
// here and in the three functions that follow.
void GetPathFolder(const std::wstring& path, std::wstring& out) {
  if (path.empty()) return;
  out = WithPathBuffer(path, [](wchar_t* p) { PathRemoveFileSpecW(p); });
}

void GetPathFileName(const std::wstring& path, std::wstring& out) {
  if (path.empty()) return;
  out = WithPathBuffer(path, [](wchar_t* p) { PathStripPathW(p); });
}

void GetPathWithoutExt(const std::wstring& path, std::wstring& out) {
  if (path.empty()) return;
  out = WithPathBuffer(path, [](wchar_t* p) { PathRemoveExtensionW(p); });
}

void GetPathExt(const std::wstring& path, std::wstring& out) {
  if (path.empty()) return;
  // The extension includes its dot; without one the pointer is at the terminating null and `out`
  // becomes empty.
  out = PathFindExtensionW(path.c_str());
}

void ReplacePathExt(const std::wstring& ext, std::wstring& path) {
  if (path.empty()) return;
  std::wstring base;
  GetPathWithoutExt(path, base);
  // `ext` brings its own dot, and a path without an extension simply gets it appended.
  path = base + ext;
}

bool IsDriveRoot(const std::wstring& path) {
  return path.size() == 3 && path[1] == L':' && path[2] == L'\\';
}

// Compares names, not files: two links to one file, or a short and a long name of it, count as
// different. An empty path equals nothing, not even another empty one.
bool IsSamePath(const std::wstring& a, const std::wstring& b) {
  if (a.empty() || b.empty()) return false;
  const std::wstring x = FullPathWithBackslash(a), y = FullPathWithBackslash(b);
  return x.size() == y.size() &&
         CompareStringOrdinal(x.c_str(), int(x.size()), y.c_str(), int(y.size()), TRUE) == CSTR_EQUAL;
}

int PathExists(const std::wstring& path) {
  if (path.empty()) return kPathMissing;
  // FindFirstFileW cannot find a drive root, so its form is enough; whether a disk is in the drive
  // is not tested.
  if (IsDriveRoot(path)) return kPathFolder;
  std::wstring p = path;
  // FindFirstFileW fails on a name that ends in a backslash.
  if (EndsWithBackslash(p)) p.pop_back();
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(p.c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return kPathMissing;
  FindClose(find);
  return IsFolderEntry(fd) ? kPathFolder : kPathFile;
}

bool MakeNewFileBeside(const std::wstring& target, std::wstring& made) {
  // The full form gives even a bare file name a folder to put the temporary in. The added
  // backslash is taken off again.
  std::wstring full = FullPathWithBackslash(target);
  full.pop_back();
  std::wstring folder;
  GetPathFolder(full, folder);
  wchar_t tempName[MAX_PATH];
  // With 0 as the number, GetTempFileNameW also creates the empty file, which reserves the name.
  // The caller then owns that file and has to rename or delete it.
  if (!GetTempFileNameW(folder.c_str(), L"bw", 0, tempName)) return false;
  made = tempName;
  return true;
}

bool WriteFileData(const std::wstring& path, const void* data, size_t size, bool flush) {
  // No data with size 0 is allowed and makes an empty file.
  if (path.empty() || (size && !data)) return false;
  std::wstring target = FullPathWithBackslash(path);
  target.pop_back();
  std::wstring temp;
  if (!MakeNewFileBeside(target, temp)) return false;

  HANDLE file = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());  // our own empty temporary
    SetLastError(error);
    return false;
  }
  WriteFileFunction write = FileWriteFunction();
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    // Pieces of at most 1 MiB keep the count within a DWORD: 2.5 MiB goes out as 1, 1 and 0.5.
    DWORD chunk = DWORD(std::min<size_t>(left, 1u << 20));
    DWORD written = 0;
    const BOOL wrote = write(file, bytes, chunk, &written, nullptr);
    if (wrote && written != chunk) SetLastError(ERROR_DISK_FULL);  // a short write: the disk filled up
    ok = wrote && written == chunk;
    bytes += chunk;
    left -= chunk;
  }
  ok = ok && (!flush || FlushFileBuffers(file));
  // The file was opened without delete sharing, so the rename would be refused while this handle
  // is open.
  CloseHandle(file);

  // One rename over the target, so that a reader, or a program ended at any
  // moment, finds the old file or the new one. Wine's ReplaceFileW moves the
  // target aside before it moves the new file in; it serves only where the
  // rename is refused.
  if (ok)
    ok = MoveUserFile(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
         (PathExists(target) == kPathFile && ReplaceUserFile(target, temp));
  if (!ok) {
    // Only our own temporary goes; the caller learns the first failure's code.
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(error);
  }
  return ok;
}

bool ReadFileData(const std::wstring& path, void* buffer, size_t bufferSize) {
  if (PathExists(path) != kPathFile) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  // A file larger than the buffer fails before a byte is read. A smaller one succeeds, and the
  // caller has to know its length by other means.
  bool ok = GetFileSizeEx(file, &length) && uint64_t(length.QuadPart) <= bufferSize;
  auto* out = static_cast<unsigned char*>(buffer);
  uint64_t left = ok ? uint64_t(length.QuadPart) : 0;
  while (ok && left > 0) {
    DWORD chunk = DWORD(std::min<uint64_t>(left, 1u << 20));
    DWORD got = 0;
    // Fewer bytes than the size promised, as when the file shrank meanwhile, count as failure.
    ok = ReadFile(file, out, chunk, &got, nullptr) && got == chunk;
    out += chunk;
    left -= chunk;
  }
  CloseHandle(file);
  return ok;
}

bool LoadFileData(const std::wstring& path, unsigned char*& data, size_t& size) {
  if (PathExists(path) != kPathFile) return false;
  uint64_t length = 0;
  // The length has to fit the size type with one byte to spare for the zero added below.
  if (!GetFileLength(length, path) || length >= 0xFFFFFFFFull || length >= SIZE_MAX) return false;
  // The extra zero byte lets text be read as a null-terminated string; `size` does not count it.
  // The caller releases the block with free.
  auto* block = static_cast<unsigned char*>(MallocZero(size_t(length) + 1));
  if (!block) return false;
  if (!ReadFileData(path, block, size_t(length))) {
    free(block);
    return false;
  }
  data = block;
  size = size_t(length);
  return true;
}

bool SetFileTimes(const std::wstring& path, const FILETIME* created, const FILETIME* accessed,
                  const FILETIME* written) {
  // Opened without sharing, so this fails while the file is open elsewhere. A null time leaves
  // that time of the file unchanged.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = SetFileTime(file, created, accessed, written);
  CloseHandle(file);
  return ok;
}

bool GetFileTimes(const std::wstring& path, FILETIME* created, FILETIME* accessed, FILETIME* written) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileTime(file, created, accessed, written);
  CloseHandle(file);
  return ok;
}

bool GetFileLength(uint64_t& size, const std::wstring& path) {
  // Every failure leaves 0 in `size`, so a caller that ignores the result adds nothing.
  size = 0;
  if (path.empty()) return false;
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // The halves join to 64 bits: high 1 and low 5 give 4294967301.
  size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

// Reads the time from the directory entry instead of opening the file, so a
// photo that another thread is reading still gives its date.
bool GetFileDateText(const std::wstring& path, std::wstring& out) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return false;
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &t)) return false;
  // Zero-padded fields from year to second make these texts sort in order of time.
  out = FormatText(L"%4d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return true;
}

uint32_t FileChecksum(const std::wstring& path) {
  if (path.empty() || PathExists(path) != kPathFile) return kChecksumFailed;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kChecksumFailed;
  std::vector<unsigned char> chunk(1 << 20);  // a multiple of 4, so words never straddle chunks
  // Adds the file up as little-endian 32-bit words, wrapping on overflow, and a tail of one to
  // three bytes singly: 01 00 00 00 02 gives 1 + 2 = 3. An empty file gives 0.
  uint32_t sum = 0;
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk.data(), DWORD(chunk.size()), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    DWORD words = got / 4;
    for (DWORD i = 0; i < words; ++i) {
      const unsigned char* b = &chunk[i * 4];
      sum += uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    for (DWORD i = words * 4; i < got; ++i) sum += chunk[i];
    // A short read is taken as the end of the file, which saves one more read.
    if (got < chunk.size()) break;
  }
  CloseHandle(file);
  return ok ? sum : kChecksumFailed;
}

bool CreateFolderPath(const std::wstring& path) {
  if (path.size() > 255) return false;
  const size_t root = FolderRootLength(path);
  // True here means that nothing was refused, not that the folder exists.
  if (root == 0) return true;  // relative and device paths are not made here
  if (PathExists(path) == kPathFolder) return true;
  std::wstring whole = path;
  while (whole.size() > root && EndsWithBackslash(whole)) whole.pop_back();
  // Top down: a folder in place is passed and a missing one made. Whatever
  // else stands on the way is the user's (a file where a disk that was
  // swapped had a folder): it is kept, and the path is not made.
  for (size_t i = root; i <= whole.size(); ++i) {
    // Stops at each backslash after the root and at the end: "C:\a\b" gives the prefixes "C:\a"
    // and "C:\a\b".
    if (i < whole.size() && whole[i] != L'\\') continue;
    const std::wstring prefix = whole.substr(0, i);
    if (i == root && prefix[0] == L'\\') {
      // A share that does not answer has nothing to make a folder in.
      const DWORD attributes = GetFileAttributesW((prefix + L'\\').c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
      continue;
    }
    const int kind = PathExists(prefix);
    if (kind == kPathFolder) continue;
    if (kind == kPathFile) {
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    // Another thread or program may have made the folder since the test above, so a failure counts
    // only if it is still not there.
    if (!CreateDirectoryW(prefix.c_str(), nullptr) && PathExists(prefix) != kPathFolder) return false;
  }
  return true;
}

// Without `ignoreErrors` the first failure ends the copy and what was copied stays. With it,
// failed items are passed over, and the result is false only when one of the tests at the start
// fails or `src` cannot be listed.
bool CopyFolder(const std::wstring& src, const std::wstring& dst, bool keepAttributes, bool ignoreErrors) {
  if (IsSameOrInside(dst, src)) return false;  // copying into its own subtree never ends
  if (PathExists(dst) == kPathMissing && !CreateFolderPath(dst)) return false;
  bool ok = true;
  bool enumerated = ForEachEntry(src, [&](const WIN32_FIND_DATAW& fd) {
    std::wstring from = JoinPath(src, fd.cFileName), to = JoinPath(dst, fd.cFileName);
    if (!IsFolderEntry(fd)) {
      if (!CopyUserFile(from, to, false)) {
        // The assignment does two things: it records the failure for the result, and its value
        // false stops the walk.
        if (!ignoreErrors) return ok = false;
      } else if (!keepAttributes) {
        // Takes attributes such as read-only off the copy, so that it can be changed and deleted.
        SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
      }
      FlushPaintMessages();
      return true;
    }
    if (IsLinkEntry(fd)) return true;  // a link's target is not part of the tree
    if (!CopyFolder(from, to, keepAttributes, ignoreErrors) && !ignoreErrors) return ok = false;
    FlushPaintMessages();
    return true;
  });
  return enumerated && ok;
}

// Success is judged by whether the path is gone at the end, not by the single calls, so a path
// that was missing from the start counts as deleted.
bool DeleteFolder(const std::wstring& path) {
  int kind = PathExists(path);
  if (kind == kPathFile) {
    DeleteFileForce(path);
    return PathExists(path) == kPathMissing;
  }
  if (kind == kPathMissing) return true;
  std::wstring root = path;
  // A drive root keeps its backslash, because "C:" alone means the current folder of that drive.
  if (EndsWithBackslash(root) && !IsDriveRoot(root)) root.pop_back();
  // Tested before the walk, which would otherwise empty the folder the link points to.
  if (IsLinkPath(root)) {
    RemoveLink(root);
    return PathExists(root) == kPathMissing;
  }
  ForEachEntry(root, [&](const WIN32_FIND_DATAW& fd) {
    std::wstring item = JoinPath(root, fd.cFileName);
    if (!IsFolderEntry(fd))
      DeleteFileForce(item);
    else if (IsLinkEntry(fd))
      RemoveLink(item);
    else
      DeleteFolder(item);
    return true;
  });
  DWORD attr = GetFileAttributesW(root.c_str());
  // Windows refuses to remove a read-only folder; that one bit is cleared and the others stay.
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(root.c_str(), attr & ~DWORD(FILE_ATTRIBUTE_READONLY));
  RemoveUserFolder(root);
  return PathExists(root) == kPathMissing;
}

// Appends either files or folders to `out`, depending on `folders`, not both. A folder comes
// before its contents, and entries found before a failure remain in `out`.
bool ListFolder(const std::wstring& path, std::vector<std::wstring>& out, bool recurse, bool folders) {
  int kind = PathExists(path);
  if (kind == kPathMissing) return false;
  if (kind == kPathFile) {
    if (!folders) out.push_back(path);
    return true;
  }
  bool ok = true;
  bool enumerated = ForEachEntry(path, [&](const WIN32_FIND_DATAW& fd) {
    std::wstring item = JoinPath(path, fd.cFileName);
    if (!IsFolderEntry(fd)) {
      if (!folders) out.push_back(item);
      FlushPaintMessagesEvery();
      return true;
    }
    // A subfolder of exactly this name, case included, is left out with everything below it;
    // CountFolderFiles skips it too.
    if (wcscmp(fd.cFileName, L"_PAGE_") == 0) return true;
    if (folders) out.push_back(item);
    // A link to a folder is listed itself but not entered, since it could lead back up the tree.
    if (recurse && !IsLinkEntry(fd)) {
      if (!ListFolder(item, out, true, folders)) return ok = false;
      FlushPaintMessagesEvery();
    }
    return true;
  });
  return enumerated && ok;
}

// Adds to `bytes` and `*count`, so the caller sets their starting values; `count` may be null.
// After a failure they hold what was added so far.
bool CountFolderFiles(const std::wstring& path, uint64_t& bytes, uint32_t* count, bool recurse) {
  int kind = PathExists(path);
  if (kind == kPathMissing) return false;
  if (kind == kPathFile) {
    uint64_t length = 0;
    GetFileLength(length, path);
    bytes += length;
    if (count) ++*count;
    return true;
  }
  bool ok = true;
  bool enumerated = ForEachEntry(path, [&](const WIN32_FIND_DATAW& fd) {
    if (!IsFolderEntry(fd)) {
      bytes += (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
      if (count) ++*count;
      FlushPaintMessagesEvery();
      return true;
    }
    if (!recurse || IsLinkEntry(fd) || wcscmp(fd.cFileName, L"_PAGE_") == 0) return true;
    if (!CountFolderFiles(JoinPath(path, fd.cFileName), bytes, count, true)) return ok = false;
    FlushPaintMessagesEvery();
    return true;
  });
  return enumerated && ok;
}

bool GetFolderSize(uint64_t& bytes, const std::wstring& path) {
  uint64_t total = 0;
  uint32_t files = 0;
  // A tree without files is reported as false. The local total keeps `bytes` unchanged in that
  // case and after a failed walk.
  if (!CountFolderFiles(path, total, &files, true) || files == 0) return false;
  bytes += total;
  return true;
}

bool IsFolderWritable(const std::wstring& folder) {
  if (PathExists(folder) != kPathFolder) return false;
  std::wstring probe = JoinPath(folder, L"temp");
  // CREATE_ALWAYS below would empty an existing file named "temp", so an unused name is chosen
  // first.
  MakeUniquePath(probe);
  // Keeps the system from showing its own box when the drive has no disk; the former mode is
  // restored before returning.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    CloseHandle(file);
    DeleteFileW(probe.c_str());
  }
  SetErrorMode(oldMode);
  return ok;
}

namespace {
BOOL CALLBACK FindMainWindow(HWND hwnd, LPARAM param) {
  // The first visible window without an owner is taken for the main window, and returning FALSE
  // ends the enumeration. A thread without one leaves the caller's null in place.
  if (IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND MainWindowOfThisThread() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMainWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

BrowseForFolderHook& BrowseHook() {
  static BrowseForFolderHook hook;
  return hook;
}
}  // namespace

void SetBrowseForFolderHookForTesting(BrowseForFolderHook hook) { BrowseHook() = std::move(hook); }

bool BrowseForFolder(std::wstring& out, const std::wstring& title) {
  if (BrowseHook()) return BrowseHook()(out, title);
  wchar_t display[MAX_PATH] = {};
  BROWSEINFOW bi = {};
  bi.hwndOwner = MainWindowOfThisThread();
  bi.pszDisplayName = display;
  bi.lpszTitle = title.c_str();
  // The new dialog style needs COM to be initialised on the calling thread.
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  // Cancelling leaves `out` unchanged, while a choice without a file system path empties it below.
  if (!pidl) return false;
  wchar_t chosen[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListW(pidl, chosen) != 0;
  CoTaskMemFree(pidl);
  out = ok ? chosen : L"";
  return ok && chosen[0] != 0;
}

void MakeUniquePath(std::wstring& path) {
  if (PathExists(path) == kPathMissing) return;
  std::wstring base, ext;
  GetPathWithoutExt(path, base);
  GetPathExt(path, ext);
  // A trailing "_<digits>" is a counter to continue from; any other text after
  // an underscore is part of the name and kept.
  std::wstring stem = base;
  long long n = -1;
  // Looks for the last underscore or backslash: when the backslash comes last, the underscore
  // belongs to a folder's name and is no counter.
  size_t cut = base.find_last_of(L"_\\");
  if (cut != std::wstring::npos && base[cut] == L'_' && cut + 1 < base.size()) {
    std::wstring digits = base.substr(cut + 1);
    if (std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }) &&
        digits.size() <= 18) {
      stem = base.substr(0, cut);
      n = std::stoll(digits);
    }
  }
  do {
    // Starts at -1 without a counter: "a.jpg" becomes "a_0.jpg", "a_7.jpg" becomes "a_8.jpg" and
    // "my_cat.jpg" becomes "my_cat_0.jpg". Leading zeros are lost, so "a_007.jpg" also leads to
    // "a_8.jpg".
    ++n;
    path = stem + L"_" + std::to_wstring(n) + ext;
  } while (PathExists(path) != kPathMissing);
}

void MakeTempFileName(std::wstring& out, const std::wstring& ext) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW ends its result with a backslash, so the name follows directly: a tick count of
  // 0x12AB34 gives "0012AB34_0.tmp" first.
  std::wstring prefix = FormatText(L"%s%08X", temp, unsigned(GetTickCount()));
  const std::wstring& suffix = ext.empty() ? std::wstring(L".tmp") : ext;
  for (unsigned counter = 0;; ++counter) {
    out = FormatText(L"%s_%X", prefix.c_str(), counter) + suffix;
    // The file is not created here, so the name is free only at the moment of the test.
    if (PathExists(out) == kPathMissing) return;
  }
}

void ShowCopyError(const std::wstring& source, const std::wstring& destination) {
  std::wstring format = LoadStringPair(IDS_COPY_ERROR_JA, IDS_COPY_ERROR_EN);
  // The format from the string table has to take two wide strings, the source first.
  ShowMessageBox(nullptr, FormatText(format.c_str(), source.c_str(), destination.c_str()), MB_ICONEXCLAMATION);
}

std::wstring WriteErrorReason(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
    return LoadStringPair(IDS_DISK_FULL_JA, IDS_DISK_FULL_EN);
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring out = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ')) out.pop_back();
  // Error 5 without a system text gives "(5)"; with one, the number follows the text after a
  // blank.
  return FormatText(out.empty() ? L"%s(%u)" : L"%s (%u)", out.c_str(), unsigned(error));
}

std::wstring WriteErrorText(const std::wstring& path, const std::wstring& reason) {
  std::wstring format = LoadStringPair(IDS_FILE_NOT_WRITTEN_JA, IDS_FILE_NOT_WRITTEN_EN);
  return FormatText(format.c_str(), path.c_str(), reason.c_str());
}

void ShowWriteError(HWND owner, const std::wstring& path, DWORD error) {
  ShowMessageBox(owner, WriteErrorText(path, WriteErrorReason(error)), MB_ICONEXCLAMATION);
}

void* MallocZero(size_t size) {
  // At least one byte is requested, so null means that memory ran out, even for size 0.
  void* p = malloc(size ? size : 1);
  if (p) memset(p, 0, size ? size : 1);
  return p;
}

// Rounds the capacity up to whole MiB, so 1 byte gets 1 MiB and 1048577 bytes get 2. It does not
// shrink a block or clear the added bytes.
void* GrowBuffer(void* buf, size_t size) {
  constexpr size_t kBlock = 1u << 20;
  if (size > SIZE_MAX - kBlock) return nullptr;
  size_t capacity = size == 0 ? kBlock : (size + kBlock - 1) / kBlock * kBlock;
  if (!buf) return malloc(capacity);
  size_t current = _msize(buf);
  // When realloc fails it returns null and the old block stays allocated, so the caller must keep
  // its old pointer until it has seen the result.
  if (current != size && current < capacity) return realloc(buf, capacity);
  return buf;
}

// Fits a malloc block to whole multiples of `blockSize`, upwards or downwards: size 10 with blocks
// of 16 gives 16 bytes. Null means failure, and the old block then still belongs to the caller.
void* ResizeBuffer(size_t size, size_t blockSize, void* buf) {
  if (blockSize == 0 || size > SIZE_MAX - blockSize) return nullptr;
  size_t capacity = size == 0 ? blockSize : (size + blockSize - 1) / blockSize * blockSize;
  if (!buf) return MallocZero(capacity);
  size_t current = _msize(buf);
  if (current == size) return buf;
  if (current != capacity) {
    void* grown = realloc(buf, capacity);
    if (!grown) return nullptr;
    // Clears just the bytes that realloc added; those that were in the old block keep their
    // values, even beyond the size it was used for.
    if (capacity > current) memset(static_cast<char*>(grown) + current, 0, capacity - current);
    return grown;
  }
  // The capacity is already right, so only the unused end is cleared: bytes 10 to 15 for size 10
  // in 16. Size 0 clears the whole block.
  memset(static_cast<char*>(buf) + size, 0, capacity - size);
  return buf;
}
