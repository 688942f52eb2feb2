// A file read forward as a byte source, and a file written forward as a
// byte sink, for the book and bookshelf streams.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "bookmodel/portable/byte_io.h"
#include "manager/storage/portable/book_file.h"

// Opens `path` for writing from its start: a new file, or an existing one
// replaced. A new file is made without truncating it: under Wine a
// truncating create makes ext4 flush the file to disk when it is closed,
// which made importing a book of many photos several times slower than a
// plain copy of the same bytes (measured).
HANDLE OpenFileForWriting(const std::wstring& path);

class InputFile : public ByteSource {
 public:
  explicit InputFile(const std::wstring& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  uint64_t Length() const { return length_; }
  size_t Read(void* buffer, size_t size) override;
  // Reads on from `offset` bytes after the start.
  bool Seek(uint64_t offset);

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  uint64_t length_ = 0;
};

// Writes forward; a failed write is remembered and reported by Close.
class OutputFile : public ByteSink {
 public:
  explicit OutputFile(const std::wstring& path);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Write(const void* data, size_t size) override;
  // Puts the bytes on the disk: a file that is about to replace another must
  // be whole there before the rename, or a power cut can leave it empty.
  bool Flush();
  bool Close();  // true when every write and the close succeeded
  // The system's code of the first failure (the open, a write, the flush or
  // the close; a short write is a full disk); 0 while none.
  DWORD Error() const { return error_; }

 private:
  void Fail(DWORD error);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool failed_ = false;
  DWORD error_ = 0;
};
