// A temporary file of ours outside any folder the program tidies (beside a
// file the user chose), named in the settings while it may exist, so that a
// program ended half-way removes it at its next start. Each operation has a
// key of its own in section "app": the programs share their settings.
#pragma once

#include <string>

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
  std::wstring path_;
  std::wstring key_;
  bool useRegIni_;
};

// The next start: removes the file recorded under `key`, when it is a file
// named "*.tmp" (never a folder or another file), then the record. A file
// that cannot be deleted keeps its record for the start after.
void RemoveRecordedTemporaryFile(const wchar_t* key, bool useRegIni);
