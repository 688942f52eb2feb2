// A temporary file of ours outside any folder the program tidies (beside a
// file the user chose), or a folder of ours in the system's temporary folder,
// named in the settings while it may exist, so that a program ended half-way
// removes it at its next start. Each operation has a key of its own in
// section "app": the programs share their settings.
#pragma once

#include <string>

// The settings entry that names a path while this object lives. Should the
// settings take no writing, the operation goes on: its file or folder is
// still removed by its owner, only a program ended half-way would leave it
// (ours, by its name, and no user's data).
class TemporaryRecord {
 public:
  // A null `key` records nothing.
  TemporaryRecord(const std::wstring& path, const wchar_t* key, bool useRegIni);
  // Clears the entry. One that stays names a path that is gone by then: the
  // next start finds nothing to remove and clears it.
  ~TemporaryRecord();
  TemporaryRecord(const TemporaryRecord&) = delete;
  TemporaryRecord& operator=(const TemporaryRecord&) = delete;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  std::wstring key_;
  bool useRegIni_;
};

class RecordedTemporaryFile {
 public:
  // Records `path` under `key`; without a record the file is still removed
  // with this object, only a program ended half-way would leave it.
  RecordedTemporaryFile(const std::wstring& path, const wchar_t* key, bool useRegIni);
  // Removes the file when it is still there, and the record.
  ~RecordedTemporaryFile();
  RecordedTemporaryFile(const RecordedTemporaryFile&) = delete;
  RecordedTemporaryFile& operator=(const RecordedTemporaryFile&) = delete;

 private:
  TemporaryRecord record_;
};

// A folder made in the system's temporary folder under a name of
// MakeTempFileName's with ".tmp" (a page folder, a fallback work folder).
class RecordedTemporaryFolder {
 public:
  // Records `path` under `key`, then makes the folder; Made() says whether
  // it was made (when not, GetLastError() right after says why).
  RecordedTemporaryFolder(const std::wstring& path, const wchar_t* key, bool useRegIni);
  // Removes the folder with what it holds, and the record.
  ~RecordedTemporaryFolder();
  RecordedTemporaryFolder(const RecordedTemporaryFolder&) = delete;
  RecordedTemporaryFolder& operator=(const RecordedTemporaryFolder&) = delete;
  bool Made() const { return made_; }

 private:
  TemporaryRecord record_;
  bool made_ = false;
};

// The next start: removes the file recorded under `key`, when it is a file
// named "*.tmp" (never a folder or another file), then the record. A file
// that cannot be deleted keeps its record for the start after.
void RemoveRecordedTemporaryFile(const wchar_t* key, bool useRegIni);
// The same for a recorded folder: only a folder named "*.tmp" directly in
// the system's temporary folder is removed, with what it holds.
void RemoveRecordedTemporaryFolder(const wchar_t* key, bool useRegIni);
