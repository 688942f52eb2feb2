// What an operation of the manager leaves behind when the manager ends
// half-way, and its removal at the next start. Inside the data root the
// staging folders ("*.partial") hold such leftovers and the compaction
// deletes them; this covers the rest: the files that the atomic write makes
// beside a shelf's profile and a book's data file, and a bookshelf file's partial copy beside the
// user's file, which only the settings can point to.
#pragma once

#include <string>

// "bw" and up to four hexadecimal digits, ".tmp": the atomic write's name.
bool IsAtomicWriteLeftover(const std::wstring& name);

// Deletes the atomic write's leftovers inside a shelf folder and inside each
// of its book folders.
void RemoveShelfLeftovers(const std::wstring& shelfFolder);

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
