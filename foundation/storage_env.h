// What the programs' storage asks of the system, behind seams so that it runs
// windowless and tests can make any single rename or copy fail: folder
// renames, file copies, the clock, the known folders, the random numbers of
// temporary names, short paths, and the progress window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class StorageEnv {
 public:
  virtual ~StorageEnv() = default;
  // MoveFileEx with MOVEFILE_WRITE_THROUGH: never copies across volumes.
  virtual bool MoveFolder(const std::wstring& from, const std::wstring& to);
  // CopyFile, overwriting.
  virtual bool CopyOneFile(const std::wstring& from, const std::wstring& to);
  virtual void LocalTime(SYSTEMTIME& out);
  // SHGetFolderPath of a CSIDL_* folder.
  virtual bool KnownFolder(int csidl, std::wstring& out);
  virtual int Random();
  // GetShortPathName; the path itself where it has no short form (a drive
  // without 8.3 names keeps the blanks) or that form is longer than 255.
  virtual std::wstring ShortPath(const std::wstring& path);
};

StorageEnv& Env();
void SetStorageEnvForTesting(StorageEnv* env);  // null restores the system's

// The progress of one long operation (the progress window, or nothing).
class StorageProgress {
 public:
  virtual ~StorageProgress() = default;
  // false when the user cancelled (cancellable progress only).
  virtual bool SetPos(int done) = 0;
};
// Makes the progress of an operation of `total` steps; without a factory
// operations run without one.
using ProgressFactory = std::function<std::unique_ptr<StorageProgress>(int total, bool cancellable)>;
void SetProgressFactory(ProgressFactory factory);
std::unique_ptr<StorageProgress> OpenProgress(int total, bool cancellable);

// Section "app" strings through the program's back-end; a null value deletes.
bool WriteProfileStringEx(const wchar_t* section, const wchar_t* key, const wchar_t* value, bool useRegIni);
std::wstring GetProfileStringEx(const wchar_t* section, const wchar_t* key, bool useRegIni);

// Deletes a file that stands where a folder must go (once more after
// clearing its attributes). True when nothing is left there but a folder.
bool ClearFileAt(const std::wstring& path);

// Copies a folder tree, advancing `progress` by bytes; 1 done, 0 failed,
// -1 cancelled. A zero total is counted first; a tree of zero bytes gives no
// progress steps. Callers delete the destination after 0 or -1.
int CopyFolderWithProgress(const std::wstring& src, const std::wstring& dst, bool keepAttributes,
                           StorageProgress* progress, uint64_t& total, uint64_t& done, bool ignoreErrors);
