/*
 * Reads a file into the caller's vector in bounded pieces, and every failure path ends with the
 * handle closed and the vector empty.
 */
#include "foundation/whole_file.h"

#include <windows.h>

#include <algorithm>
#include <new>

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
  bytes.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length = {};
  bool ok = GetFileSizeEx(file, &length) && uint64_t(length.QuadPart) <= std::min<uint64_t>(maxBytes, SIZE_MAX);
  try {
    if (ok) bytes.resize(size_t(length.QuadPart));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  for (size_t done = 0; ok && done < bytes.size();) {
    DWORD read = 0;
    // ReadFile counts in a DWORD, so a large file goes in pieces of at most 16 MiB.
    const DWORD piece = DWORD(std::min<size_t>(bytes.size() - done, size_t(1) << 24));
    // A successful read of zero bytes means the file shrank after its size was taken; without this
    // test the loop would never end.
    ok = ReadFile(file, bytes.data() + done, piece, &read, nullptr) && read > 0;
    done += read;
  }
  CloseHandle(file);
  if (!ok) bytes.clear();
  return ok;
}
