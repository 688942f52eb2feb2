#include "manager/storage/data_root_move.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <set>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/storage_env.h"
#include "foundation/user_files.h"
#include "manager/storage/data_root.h"
#include "manager/storage/leftovers.h"
#include "resources/manager_notices_ids.h"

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

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

bool RecordMove(const std::wstring& from, const std::wstring& to) {
  return WriteProfileStringDurable(L"app", kDataRootMoveKey, (from + L"|" + to).c_str(), false);
}

// A record left behind names a move that is over: the next start finds both
// sides as they should be and only takes the record away.
void ForgetMove() { WriteProfileStringEx(L"app", kDataRootMoveKey, nullptr, false); }

// Every file of `from` lies in `to` under the same name with the same length.
bool HoldsEveryFileOf(const std::wstring& to, const std::wstring& from) {
  std::vector<std::wstring> files;
  if (!ListFolder(from, files, true, false)) return false;
  for (const std::wstring& file : files) {
    uint64_t a = 0, b = 0;
    if (!GetFileLength(a, file) || !GetFileLength(b, to + file.substr(from.size())) || a != b) return false;
  }
  return true;
}

// What a copy of `from` made in `to`: every file and folder of `to` that
// `from` has too. The folder held no file bytes before the move began, so a
// file of the same name was overwritten by the copy anyway, and a folder of
// the same name goes only once nothing is left in it. True when no copied
// file is left.
bool RemoveCopyOf(const std::wstring& from, const std::wstring& to) {
  std::vector<std::wstring> files, folders;
  ListFolder(from, files, true, false);
  ListFolder(from, folders, true, true);
  bool gone = true;
  for (const std::wstring& file : files) {
    const std::wstring copy = to + file.substr(from.size());
    if (PathExists(copy) == kPathFile && !DeleteFileForce(copy)) gone = false;
  }
  // Deepest first, so that a folder is empty when its turn comes.
  std::sort(folders.begin(), folders.end(), [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  for (const std::wstring& folder : folders) {
    const std::wstring copy = to + folder.substr(from.size());
    if (PathExists(copy) == kPathFolder && IsFolderTreeEmpty(copy)) DeleteFolder(copy);
  }
  return gone;
}

}  // namespace

std::wstring FolderKey(const std::wstring& path) {
  wchar_t full[MAX_PATH * 4] = {};
  DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
  std::wstring key = WithoutTrailingSeparators(n > 0 && n < std::size(full) ? std::wstring(full, n) : path);
  for (wchar_t& c : key) c = c == L'/' ? L'\\' : wchar_t(towupper(c));
  return key;
}

bool RecordDataFolder(const std::wstring& folder) {
  return WriteProfileStringDurable(L"app", L"datadir", folder.c_str(), false);
}

DataRootMove MoveDataRoot(const std::wstring& fromPath, const std::wstring& toPath, int edition) {
  const std::wstring from = WithoutTrailingSeparators(fromPath), to = WithoutTrailingSeparators(toPath);
  const std::set<std::wstring> existing = TreeEntries(to);
  // Named before the first copy, so that a move ended at any step is
  // finished by the next start.
  if (!RecordMove(from, to)) return DataRootMove::kRecordFailed;
  bool copied;
  {
    std::unique_ptr<StorageProgress> progress = OpenProgress(100, false);
    HalfProgress copying(progress.get(), 0), checking(progress.get(), 50);
    uint64_t total = 0, done = 0;
    copied = CopyFolderWithProgress(from, to, false, &copying, total, done, false) == 1 &&
             CopyReadsBackTheSame(from, to, edition, checking);
  }
  // The record is on the disk before anything of the old root goes: a power
  // cut can never bring back a setting that names a half-deleted root.
  if (copied && RecordDataFolder(to)) {
    if (!DeleteFolder(from)) return DataRootMove::kOldRootLeft;  // the next start tries it again
    ForgetMove();
    return DataRootMove::kMoved;
  }

  // Only what the copy made goes: the folder held no file bytes before, and
  // what it held stays as it was.
  bool removed = true;
  for (const std::wstring& entry : TreeEntries(to))
    if (!existing.count(entry)) removed = DeleteFolder(entry) && removed;
  if (removed) ForgetMove();  // else the next start tries again
  return copied ? DataRootMove::kRecordFailed : DataRootMove::kCopyFailed;
}

void FinishEndedDataRootMove(const std::wstring& root) {
  const std::wstring move = GetProfileStringEx(L"app", kDataRootMoveKey, false);
  if (move.empty()) return;
  const size_t bar = move.find(L'|');
  const std::wstring from = move.substr(0, bar), to = bar == std::wstring::npos ? L"" : move.substr(bar + 1);
  if (from.empty() || to.empty() || FolderKey(from) == FolderKey(to)) return ForgetMove();
  if (PathExists(to) != kPathFolder || PathExists(from) == kPathMissing) {
    if (PathExists(from) == kPathMissing) ForgetMove();  // nothing of the move is left to finish
    return;                                              // else a side is on a drive that is away
  }
  if (FolderKey(GetProfileStringEx(L"app", L"datadir", false)) == FolderKey(to)) {
    // Recorded: the copy read back whole before the record, and it still
    // holds every file the old root has left.
    if (FolderKey(from) == FolderKey(root)) return;  // never the library in use
    if (!HoldsEveryFileOf(to, from) || !DeleteFolder(from)) {
      const std::wstring format = LoadStringPair(IDS_OLD_DATADIR_LEFT_JA, IDS_OLD_DATADIR_LEFT_EN);
      ShowMessageBox(nullptr, FormatText(format.c_str(), from.c_str()), MB_ICONINFORMATION);
    }
    return ForgetMove();
  }
  // Not recorded: the old root is the library; the part copy goes.
  if (FolderKey(to) == FolderKey(root)) return;
  if (RemoveCopyOf(from, to)) ForgetMove();
}
