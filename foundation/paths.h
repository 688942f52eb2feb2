// Path arithmetic, whole files, single files, folder trees, unique and
// temporary names. Stateless; every path is a wide string in the form
// "X:\folder\name", and a folder may or may not end in a backslash.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/system.h"  // FlushPaintMessages

// Path kinds returned by PathExists.
enum PathKind : int { kPathMissing = 0, kPathFile = 1, kPathFolder = 2 };

// Path parts: each leaves `out` unchanged when `path` is empty.
void GetModuleFolder(std::wstring& out);  // with its trailing backslash
void GetPathFolder(const std::wstring& path, std::wstring& out);
void GetPathFileName(const std::wstring& path, std::wstring& out);
void GetPathWithoutExt(const std::wstring& path, std::wstring& out);
void GetPathExt(const std::wstring& path, std::wstring& out);  // ".jpg", or empty
void ReplacePathExt(const std::wstring& ext, std::wstring& path);
bool IsDriveRoot(const std::wstring& path);
// Whether two paths name one file or folder as Windows compares names: in
// any case, with '/' or '\', with or without a trailing separator.
bool IsSamePath(const std::wstring& a, const std::wstring& b);
// `folder` + `name`, with one backslash between them.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

int PathExists(const std::wstring& path);

// Whole files.
// Writes beside the target and then renames it over the target in one step
// (a reader never finds the target missing): on any failure the previous
// file stays byte-identical and no temporary file is left. The bytes reach
// the disk before the replacement unless `flush` is false, for files that
// are made again when lost (caches): a reader still sees the old file or the
// whole new one. A failure leaves its system code for GetLastError.
bool WriteFileData(const std::wstring& path, const void* data, size_t size, bool flush = true);
// Makes a new empty file in the folder of `target` under a name no file had
// (the system's unique temporary name): a file this program made, which a
// failure may delete again. False when it cannot be made.
bool MakeNewFileBeside(const std::wstring& target, std::wstring& made);
// Reads the whole file into `buffer` (at most `bufferSize` bytes); true only
// when the file fitted and every byte was read.
bool ReadFileData(const std::wstring& path, void* buffer, size_t bufferSize);
// A zero-filled malloc block holding the file, with one extra zero byte after
// the data (not counted in `size`). The caller frees it. Files of 4 GiB or
// more are refused. On failure the outputs are left untouched.
bool LoadFileData(const std::wstring& path, unsigned char*& data, size_t& size);

// Single files (their copies, renames and deletes: foundation/user_files.h).
bool SetFileTimes(const std::wstring& path, const FILETIME* created, const FILETIME* accessed,
                  const FILETIME* written);
bool GetFileTimes(const std::wstring& path, FILETIME* created, FILETIME* accessed, FILETIME* written);
bool GetFileLength(uint64_t& size, const std::wstring& path);
bool GetFileDateText(const std::wstring& path, std::wstring& out);
constexpr uint32_t kChecksumFailed = 0xFFFFFFFFu;
uint32_t FileChecksum(const std::wstring& path);

// Folders. Walks never descend into reparse points (junctions, symbolic links).
// Makes every missing folder of a drive path ("X:\...") or of a network
// path below its share ("\\server\share\..."); true when the folder is
// there. Fails on an unreachable share and on a file standing at the folder
// or at one of its parents, which is kept. Other path forms: true, nothing made.
bool CreateFolderPath(const std::wstring& path);
bool CopyFolder(const std::wstring& src, const std::wstring& dst, bool keepAttributes, bool ignoreErrors);
bool DeleteFolder(const std::wstring& path);  // false when the root still exists afterwards
bool ListFolder(const std::wstring& path, std::vector<std::wstring>& out, bool recurse, bool folders);
bool CountFolderFiles(const std::wstring& path, uint64_t& bytes, uint32_t* count, bool recurse);
bool GetFolderSize(uint64_t& bytes, const std::wstring& path);
bool IsFolderWritable(const std::wstring& folder);
bool BrowseForFolder(std::wstring& out, const std::wstring& title);

// Names.
void MakeUniquePath(std::wstring& path);
void MakeTempFileName(std::wstring& out, const std::wstring& ext);

// The message shown after a failed copy.
void ShowCopyError(const std::wstring& source, const std::wstring& destination);
// Why a file could not be written, from the system's error code: a full
// disk in the product's words, else the system's text and the code.
std::wstring WriteErrorReason(DWORD error);
// The message of a file that could not be written: the file and the reason.
std::wstring WriteErrorText(const std::wstring& path, const std::wstring& reason);
// Shows that message (the owner may be null).
void ShowWriteError(HWND owner, const std::wstring& path, DWORD error);

// Heap buffers from the C run-time heap; the caller frees them with free().
void* MallocZero(size_t size);
void* GrowBuffer(void* buf, size_t size);
void* ResizeBuffer(size_t size, size_t blockSize, void* buf);

// Test seam: answers BrowseForFolder in place of the folder dialog (an empty
// hook restores the dialog).
using BrowseForFolderHook = std::function<bool(std::wstring& out, const std::wstring& title)>;
void SetBrowseForFolderHookForTesting(BrowseForFolderHook hook);
