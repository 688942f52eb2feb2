// The user's files: every copy, rename and delete of them passes these calls,
// and every write of a file the programs write passes FileWriteFunction, so
// that a test can end the program at any one of them or make it fail (the
// crash tests); without a hook each is the system's call.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

bool CopyUserFile(const std::wstring& from, const std::wstring& to, bool failIfExists);  // CopyFileW
bool MoveUserFile(const std::wstring& from, const std::wstring& to, DWORD flags);        // MoveFileExW
// ReplaceFileW (merge errors ignored): `replacement` takes `target`'s place.
bool ReplaceUserFile(const std::wstring& target, const std::wstring& replacement);
bool DeleteUserFile(const std::wstring& path);    // DeleteFileW
bool RemoveUserFolder(const std::wstring& path);  // RemoveDirectoryW
// Clears a read-only attribute when the first try fails.
bool DeleteFileForce(const std::wstring& path);

// The write call for every file the programs write (WriteFileData, book
// files, extracted books), so that a test reaches each write through the one
// seam.
using WriteFileFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
WriteFileFunction FileWriteFunction();
// Test seam: that write call in place of WriteFile; nullptr restores it.
void SetWriteFileFunctionForTesting(WriteFileFunction fn);
// Test seam: called before each copy, rename or delete of the calls above
// (`done` false; returning false fails the call with ERROR_WRITE_FAULT) and
// after it (`done` true). Null removes it.
enum class FileStep { kCopy, kMove, kReplace, kDelete, kRemoveFolder, kSetting };
using FileStepHook = bool (*)(FileStep step, bool done);
void SetFileStepHookForTesting(FileStepHook hook);
// A step of the caller's own that the user's files depend on (the settings
// write that names where the library is) passes the same hook: true when
// `call` ran and succeeded.
bool RunSeamStep(FileStep step, const std::function<bool()>& call);
