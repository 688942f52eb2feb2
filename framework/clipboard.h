// The clipboard and files dropped from the shell.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <string>
#include <vector>

// The clipboard, open while the object lives.
class CClipboard {
 public:
  explicit CClipboard(HWND owner);
  ~CClipboard();
  CClipboard(const CClipboard&) = delete;
  CClipboard& operator=(const CClipboard&) = delete;

  bool IsOpen() const { return open_; }
  bool Empty();
  // Puts a copy of the bytes in movable shared memory under `format`.
  bool Put(UINT format, const void* data, size_t size);
  // The bytes under `format`; false when there are none.
  bool Get(UINT format, std::vector<unsigned char>& out) const;

  static bool Has(UINT format) { return IsClipboardFormatAvailable(format) != FALSE; }

 private:
  bool open_;
};

// The paths of a drop, in order, then releases the drop. Paths longer than
// `maxChars` are left out (a shortened path would name some other file).
std::vector<std::wstring> TakeDroppedFiles(HDROP drop, size_t maxChars);

// The CF_HDROP block of the listed files (movable global memory).
HGLOBAL BuildFileDropBlock(const std::vector<std::wstring>& paths, POINT cursor);
