// What an operation of the manager leaves behind when the manager ends
// half-way, and its removal at the next start. Inside the data root the
// compaction deletes such leftovers: the staging folders ("*.partial") and,
// in the listing it makes of every shelf and book folder, the files that the
// atomic write makes beside a shelf's profile and a book's data file. This
// covers the rest: a bookshelf file's partial copy beside the user's file,
// which only the settings can point to.
#pragma once

#include <string>

// "bw" and up to four hexadecimal digits, ".tmp": the atomic write's name.
bool IsAtomicWriteLeftover(const std::wstring& name);

// A temporary file of ours outside the data root, named in the settings
// while it may exist; gone with this object on every path.
class RecordedTemporaryFile {
 public:
  RecordedTemporaryFile(const std::wstring& path, bool useRegIni);
  ~RecordedTemporaryFile();
  RecordedTemporaryFile(const RecordedTemporaryFile&) = delete;
  RecordedTemporaryFile& operator=(const RecordedTemporaryFile&) = delete;

 private:
  std::wstring path_;
  bool useRegIni_;
};

// The next start: the file a manager ended half-way left, when the settings
// name one.
void RemoveRecordedTemporaryFile(bool useRegIni);
