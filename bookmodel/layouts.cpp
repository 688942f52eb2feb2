/*
 * Connects the portable layout parser and writer to files on disk. Reading loads the whole file
 * into a buffer that frees itself, parses it and reduces the outcome to 1 or 0; writing builds all
 * bytes in memory before the file is touched. One process-wide flag can refuse every write.
 */
#include "bookmodel/layouts.h"

#include <windows.h>

#include <cstdlib>

#include "bookmodel/book_prompts.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "resources/bookmodel_ids.h"

namespace {
bool g_layoutWritesRefused = false;

// The whole file, freed when it goes.
struct LayoutFileBytes {
  unsigned char* data = nullptr;
  size_t size = 0;
  ~LayoutFileBytes() { free(data); }
  // The path test keeps missing files and folders away from the loader.
  bool Load(const std::wstring& path) { return PathExists(path) == kPathFile && LoadFileData(path, data, size); }
};
}  // namespace

void SetLayoutWritesRefused(bool refused) { g_layoutWritesRefused = refused; }

int ReadLayoutFile(std::vector<CFramePos>& positions, const std::wstring& path, _PAGENUMSTYLE* style) {
  LayoutFileBytes file;
  if (!file.Load(path)) return 0;
  LayoutFileResult result = ParseLayoutFile(file.data, file.size, positions, style);
  // Only this failure is shown to the user; the others just return 0.
  if (result == LayoutFileResult::kUnsupportedVersion)
    TellUser(nullptr, LoadStringPair(IDS_LAYOUT_UNSUPPORTED_JA, IDS_LAYOUT_UNSUPPORTED_EN), MB_ICONINFORMATION);
  return result == LayoutFileResult::kRead ? 1 : 0;
}

int ReadOldLayoutFile(std::vector<CFramePos>& positions, const std::wstring& path) {
  LayoutFileBytes file;
  if (!file.Load(path)) return 0;
  return ParseOldLayoutFile(file.data, file.size, positions) == LayoutFileResult::kRead ? 1 : 0;
}

int WriteLayoutFile(const std::wstring& path, const std::vector<CFramePos>& positions) {
  // A refused write returns the same 0 as a failed one, so callers cannot tell them apart.
  if (g_layoutWritesRefused) return 0;
  VectorSink sink;
  WriteLayoutFileBytes(positions, sink);
  // An existing read-only or hidden file could block the write, so its attributes are reset first;
  // they are not put back here.
  if (PathExists(path) == kPathFile) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return WriteFileData(path, sink.bytes().data(), sink.bytes().size()) ? 1 : 0;
}
