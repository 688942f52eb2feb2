/*
 * Moves data through the clipboard and shell drops in movable global memory blocks. A CClipboard
 * tries to open the clipboard once, in its constructor, and its members fail when that did not
 * work. The drop functions read a shell drop into paths and build such a block from paths.
 */
#include "framework/clipboard.h"

#include <shlobj.h>

#include <cstring>

CClipboard::CClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}

CClipboard::~CClipboard() {
  if (open_) CloseClipboard();
}

bool CClipboard::Empty() { return open_ && EmptyClipboard(); }

bool CClipboard::Put(UINT format, const void* data, size_t size) {
  if (!open_) return false;
  // A movable block of size zero cannot be locked, so empty data still gets one byte.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size ? size : 1);
  if (!block) return false;
  if (void* p = GlobalLock(block)) {
    if (size) memcpy(p, data, size);
    GlobalUnlock(block);
    // Ownership passes only when this call succeeds; otherwise the block is freed below.
    if (SetClipboardData(format, block)) return true;  // the clipboard owns it now
  }
  GlobalFree(block);
  return false;
}

bool CClipboard::Get(UINT format, std::vector<unsigned char>& out) const {
  if (!open_) return false;
  HANDLE block = GetClipboardData(format);
  if (!block) return false;
  const void* p = GlobalLock(block);
  if (!p) return false;
  // GlobalSize may be more than was asked for at allocation, so `out` can end with extra bytes.
  size_t size = GlobalSize(block);
  const auto* bytes = static_cast<const unsigned char*>(p);
  out.assign(bytes, bytes + size);
  GlobalUnlock(block);
  return true;
}

std::vector<std::wstring> TakeDroppedFiles(HDROP drop, size_t maxChars) {
  std::vector<std::wstring> paths;
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0 || length > maxChars) continue;
    std::wstring path(size_t(length) + 1, L'\0');
    // Cuts off the terminator that the buffer had room for.
    path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
    paths.push_back(std::move(path));
  }
  DragFinish(drop);
  return paths;
}

HGLOBAL BuildFileDropBlock(const std::vector<std::wstring>& paths, POINT cursor) {
  // For paths of 4 and 5 characters this gives 1 + 5 + 6 = 12, each path counted with its
  // terminator.
  size_t chars = 1;  // the empty string that ends the list
  for (const auto& p : paths) chars += p.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (!block) return nullptr;
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  header->pt = cursor;
  // Says that `cursor` is in screen coordinates.
  header->fNC = TRUE;
  header->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(header + 1);
  for (const auto& p : paths) {
    memcpy(out, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
    out += p.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}
