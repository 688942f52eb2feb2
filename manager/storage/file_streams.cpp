/*
 * Sequential reading and writing over Win32 handles, with failures kept as state instead of
 * thrown. An output stream remembers its first error and ignores later writes, so a caller can
 * send a whole body and ask once at the end. Flush has to come before Close, since closing gives
 * up the handle.
 */
#include "manager/storage/file_streams.h"

#include <algorithm>

#include "foundation/paths.h"
#include "foundation/user_files.h"

HANDLE OpenFileForWriting(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only an existing file leads to the truncating open; other failures return at once, with the
  // system's error code still there for the OutputFile constructor to read.
  if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

InputFile::InputFile(const std::wstring& path) {
  handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  LARGE_INTEGER size = {};
  if (IsOpen() && GetFileSizeEx(handle_, &size)) length_ = uint64_t(size.QuadPart);
}

InputFile::~InputFile() {
  if (IsOpen()) CloseHandle(handle_);
}

size_t InputFile::Read(void* buffer, size_t size) {
  size_t total = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (IsOpen() && total < size) {
    // ReadFile counts in 32 bits, so a larger request goes in pieces of at most 1 GiB.
    DWORD piece = DWORD(std::min<size_t>(size - total, 1u << 30)), got = 0;
    if (!ReadFile(handle_, out + total, piece, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

bool InputFile::Seek(uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = LONGLONG(offset);
  return IsOpen() && offset <= length_ && SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN);
}

OutputFile::OutputFile(const std::wstring& path) {
  handle_ = OpenFileForWriting(path);
  if (!IsOpen()) Fail(GetLastError());
}

void OutputFile::Fail(DWORD error) {
  failed_ = true;
  // The first code wins, and a zero code becomes a write fault, so a failed stream never reports
  // 0.
  if (!error_) error_ = error ? error : ERROR_WRITE_FAULT;
}

OutputFile::~OutputFile() { Close(); }

void OutputFile::Write(const void* data, size_t size) {
  const auto* in = static_cast<const uint8_t*>(data);
  while (!failed_ && IsOpen() && size > 0) {
    DWORD piece = DWORD(std::min<size_t>(size, 1u << 30)), written = 0;
    if (!FileWriteFunction()(handle_, in, piece, &written, nullptr))
      Fail(GetLastError());
    else if (written != piece)
      Fail(ERROR_DISK_FULL);
    in += piece;
    size -= piece;
  }
  if (!IsOpen()) failed_ = true;
}

bool OutputFile::Flush() {
  if (!IsOpen() || failed_) return false;
  if (!FlushFileBuffers(handle_)) Fail(GetLastError());
  return !failed_;
}

bool OutputFile::Close() {
  // A second Close returns false, even after a good one; the destructor ignores that.
  if (!IsOpen()) return false;
  if (!CloseHandle(handle_)) Fail(GetLastError());
  handle_ = INVALID_HANDLE_VALUE;
  return !failed_;
}
