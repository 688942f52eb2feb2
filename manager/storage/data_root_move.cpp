#include "manager/storage/data_root_move.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/paths.h"
#include "foundation/storage_env.h"
#include "manager/storage/data_root.h"

namespace {

// One progress window over two passes: the copy fills the first half, the
// reading back the second.
class HalfProgress : public StorageProgress {
 public:
  HalfProgress(StorageProgress* whole, int offset) : whole_(whole), offset_(offset) {}
  bool SetPos(int done) override { return !whole_ || whole_->SetPos(offset_ + done / 2); }

 private:
  StorageProgress* whole_;
  int offset_;
};

// Every file and folder in a tree.
std::set<std::wstring> TreeEntries(const std::wstring& folder) {
  std::vector<std::wstring> entries;
  ListFolder(folder, entries, true, true);
  ListFolder(folder, entries, true, false);
  return {entries.begin(), entries.end()};
}

// Brings the copy of one file to the disk and compares it with its source.
bool SameBytesOnDisk(const std::wstring& source, const std::wstring& copy) {
  HANDLE a = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (a == INVALID_HANDLE_VALUE) return false;
  HANDLE b = CreateFileW(copy.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  bool same = b != INVALID_HANDLE_VALUE && FlushFileBuffers(b);
  std::vector<char> x(1 << 16), y(1 << 16);
  while (same) {
    DWORD gotA = 0, gotB = 0;
    same = ReadFile(a, x.data(), DWORD(x.size()), &gotA, nullptr) &&
           ReadFile(b, y.data(), DWORD(y.size()), &gotB, nullptr) && gotA == gotB &&
           std::equal(x.begin(), x.begin() + gotA, y.begin());
    if (gotA == 0) break;
  }
  CloseHandle(a);
  if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
  return same;
}

bool IsNumberedName(const std::wstring& path) {
  std::wstring name;
  GetPathFileName(path, name);
  return name.size() == 8 && name.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// A book that opens in the old root opens in the copy, with the same photos.
bool BookOpensTheSame(const std::wstring& original, const std::wstring& copy, int edition) {
  CBook before, after;
  before.m_nEdition = after.m_nEdition = edition;
  if (LoadBookData(&before, original, nullptr, FALSE, nullptr, false) != 1) return true;  // not a book the lists open
  if (LoadBookData(&after, copy, nullptr, FALSE, nullptr, false) != 1) return false;
  if (after.GetImageCount() != before.GetImageCount()) return false;
  for (int i = 0; i < before.GetImageCount(); ++i) {
    const CFrame* a = before.GetImageFrame(i);
    const CFrame* b = after.GetImageFrame(i);
    if (!a || !b) return a == b;
    if (PathExists(a->m_strPhotoPath) == kPathFile && !SameBytesOnDisk(a->m_strPhotoPath, b->m_strPhotoPath))
      return false;
  }
  return true;
}

// Every file of the copy on the disk with its source's bytes, and every book
// of every shelf opening as it does in the old root.
bool CopyReadsBackTheSame(const std::wstring& from, const std::wstring& to, int edition, StorageProgress& progress) {
  std::vector<std::wstring> files;
  if (!ListFolder(from, files, true, false)) return false;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!SameBytesOnDisk(files[i], to + files[i].substr(from.size()))) return false;
    progress.SetPos(int((i + 1) * 100 / (files.size() + 1)));
  }
  std::vector<std::wstring> shelves;
  ListFolder(from, shelves, false, true);
  for (const std::wstring& shelf : shelves) {
    if (!IsNumberedName(shelf)) continue;
    std::vector<std::wstring> books;
    ListFolder(shelf, books, false, true);
    for (const std::wstring& book : books)
      if (IsNumberedName(book) && !BookOpensTheSame(book, to + book.substr(from.size()), edition)) return false;
  }
  progress.SetPos(100);
  return true;
}

}  // namespace

DataRootMove MoveDataRoot(const std::wstring& fromPath, const std::wstring& toPath, int edition,
                          const std::function<bool()>& record) {
  std::wstring from = fromPath, to = toPath;
  for (std::wstring* path : {&from, &to})
    while (path->size() > 3 && path->back() == L'\\') path->pop_back();
  const std::set<std::wstring> existing = TreeEntries(to);
  bool copied;
  {
    std::unique_ptr<StorageProgress> progress = OpenProgress(100, false);
    HalfProgress copying(progress.get(), 0), checking(progress.get(), 50);
    uint64_t total = 0, done = 0;
    copied = CopyFolderWithProgress(from, to, false, &copying, total, done, false) == 1 &&
             CopyReadsBackTheSame(from, to, edition, checking);
  }
  if (copied && record()) return DeleteFolder(from) ? DataRootMove::kMoved : DataRootMove::kOldRootLeft;

  // Only what the copy made goes: the folder held no file bytes before, and
  // what it held stays as it was.
  for (const std::wstring& entry : TreeEntries(to))
    if (!existing.count(entry)) DeleteFolder(entry);  // a copy of ours; what stays is harmless
  return copied ? DataRootMove::kRecordFailed : DataRootMove::kCopyFailed;
}
