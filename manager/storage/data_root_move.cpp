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

// Every file and folder in a tree.
std::set<std::wstring> TreeEntries(const std::wstring& folder) {
  std::vector<std::wstring> entries;
  ListFolder(folder, entries, true, true);
  ListFolder(folder, entries, true, false);
  return {entries.begin(), entries.end()};
}

// Compares a copy of a file with its source, byte for byte; `flushCopy`
// brings the copy to the disk first, so that what is compared is what a
// power cut leaves. `cutShort`: the copy may also be the start of its
// source, as a copy ended half-way leaves it (the source's bytes are written
// from the first on).
bool SameBytes(const std::wstring& source, const std::wstring& copy, bool flushCopy, bool cutShort = false) {
  uint64_t a64 = 0, b64 = 0;
  if (!GetFileLength(a64, source) || !GetFileLength(b64, copy) || (cutShort ? b64 > a64 : a64 != b64)) return false;
  HANDLE a = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (a == INVALID_HANDLE_VALUE) return false;
  HANDLE b = CreateFileW(copy.c_str(), GENERIC_READ | (flushCopy ? GENERIC_WRITE : 0), FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  bool same = b != INVALID_HANDLE_VALUE && (!flushCopy || FlushFileBuffers(b));
  std::vector<char> x(1 << 16), y(1 << 16);
  while (same) {
    DWORD gotA = 0, gotB = 0;
    same = ReadFile(a, x.data(), DWORD(x.size()), &gotA, nullptr) &&
           ReadFile(b, y.data(), DWORD(y.size()), &gotB, nullptr) && (cutShort ? gotB <= gotA : gotA == gotB) &&
           std::equal(y.begin(), y.begin() + gotB, x.begin());
    if (gotB < gotA || gotB == 0) break;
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
    if (PathExists(a->m_strPhotoPath) == kPathFile && !SameBytes(a->m_strPhotoPath, b->m_strPhotoPath, true))
      return false;
  }
  return true;
}

// Every file of the copy on the disk with its source's bytes, and every book
// of every shelf opening as it does in the old root. `files`: the old root's
// files that were compared.
bool CopyReadsBackTheSame(const std::wstring& from, const std::wstring& to, int edition, StorageProgress& progress,
                          std::vector<std::wstring>& files) {
  if (!ListFolder(from, files, true, false)) return false;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!SameBytes(files[i], to + files[i].substr(from.size()), true)) return false;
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

// How far a move came, as its record says: "<step>|<old root>|<new folder>"
// (no path holds "|"). A record of the older form "<old root>|<new folder>"
// says nothing of the step.
constexpr wchar_t kCopyBegun[] = L"copying";
constexpr wchar_t kReleased[] = L"released";

struct MoveRecord {
  enum Step { kUnknown, kCopying, kReleasedToNew } step = kUnknown;
  std::wstring from, to;
};

bool ReadMoveRecord(MoveRecord& record) {
  const std::wstring text = GetProfileStringEx(L"app", kDataRootMoveKey, false);
  if (text.empty()) return false;
  std::vector<std::wstring> parts;
  for (size_t start = 0;;) {
    const size_t bar = text.find(L'|', start);
    parts.push_back(text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  if (parts.size() == 3 && (parts[0] == kCopyBegun || parts[0] == kReleased)) {
    record.step = parts[0] == kCopyBegun ? MoveRecord::kCopying : MoveRecord::kReleasedToNew;
    record.from = parts[1], record.to = parts[2];
  } else if (parts.size() == 2) {
    record.from = parts[0], record.to = parts[1];
  }
  return true;
}

bool RecordMoveStep(const wchar_t* step, const std::wstring& from, const std::wstring& to) {
  return WriteProfileStringDurable(L"app", kDataRootMoveKey, (std::wstring(step) + L"|" + from + L"|" + to).c_str(),
                                   false);
}

// A record left behind names a move that is over: the next start finds both
// sides as they should be and only takes the record away.
void ForgetMove() { WriteProfileStringEx(L"app", kDataRootMoveKey, nullptr, false); }

// The drive or share a path lies on is not there (unplugged, not connected):
// what lies on it can be neither compared nor deleted, and is not gone.
bool OnDriveAway(const std::wstring& path) {
  std::wstring root;
  if (path.size() >= 2 && path[1] == L':') {
    root = path.substr(0, 2) + L"\\";
  } else if (path.rfind(L"\\\\", 0) == 0) {
    const size_t server = path.find(L'\\', 2);
    const size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
    root = (share == std::wstring::npos ? path : path.substr(0, share)) + L"\\";
  } else {
    return false;
  }
  return GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool HoldsAFile(const std::wstring& folder) { return PathExists(folder) != kPathMissing && !IsFolderTreeEmpty(folder); }

// One progress window over parts of a long operation: each part advances it
// from `offset` over `span` of its 100 steps, and the window paints.
class PartProgress : public StorageProgress {
 public:
  PartProgress(StorageProgress* whole, int offset, int span) : whole_(whole), offset_(offset), span_(span) {}
  bool SetPos(int done) override {
    const bool going = !whole_ || whole_->SetPos(offset_ + done * span_ / 100);
    FlushPaintMessages();
    return going;
  }
  void Step(size_t done, size_t total) { SetPos(int(total ? done * 100 / total : 100)); }

 private:
  StorageProgress* whole_;
  int offset_, span_;
};

// Deletes the old root's files that were found with the same bytes in the
// new folder, advancing the progress window, then its folders once no file
// is left in them: a file that came after the comparison stays, and so does
// the root. False when anything is left.
bool DeleteComparedFiles(const std::wstring& root, const std::vector<std::wstring>& compared, PartProgress& progress) {
  for (size_t i = 0; i < compared.size(); ++i) {
    DeleteFileForce(compared[i]);
    progress.Step(i + 1, compared.size());
  }
  return IsFolderTreeEmpty(root) && DeleteFolder(root);
}

// Takes from `to` only what a copy of `from` made there: a file with the
// bytes of its source (or their start, where a file's copy was cut short),
// and a folder that `from` has too once it is empty.
// What the user had in `to`, or put there since, stays. True when no file
// that was to go is left.
bool RemoveCopyOf(const std::wstring& from, const std::wstring& to, PartProgress& progress) {
  std::vector<std::wstring> files, folders;
  ListFolder(to, files, true, false);
  ListFolder(to, folders, true, true);
  bool gone = true;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::wstring source = from + files[i].substr(to.size());
    if (PathExists(source) == kPathFile && SameBytes(source, files[i], false, true) && !DeleteFileForce(files[i]))
      gone = false;
    progress.Step(i + 1, files.size());
  }
  // Deepest first, so that a folder is empty when its turn comes.
  std::sort(folders.begin(), folders.end(), [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  for (const std::wstring& folder : folders)
    if (PathExists(from + folder.substr(to.size())) == kPathFolder && IsFolderTreeEmpty(folder)) DeleteFolder(folder);
  return gone;
}

void Tell(HWND owner, UINT japaneseId, UINT englishId, const std::wstring& folders) {
  const std::wstring format = LoadStringPair(japaneseId, englishId);
  ShowMessageBox(owner, FormatText(format.c_str(), folders.c_str()), MB_OK | MB_ICONINFORMATION);
}

// Nothing of the move is deleted and its record goes; a folder of it that
// the settings do not select (`keptKey`) and that may hold a copy of the
// library is named once.
void EndWithoutDeleting(const MoveRecord& record, const std::wstring& keptKey, HWND owner) {
  std::wstring named;
  for (const std::wstring& side : {record.from, record.to}) {
    if (side.empty() || FolderKey(side) == keptKey || !(OnDriveAway(side) || HoldsAFile(side))) continue;
    named += (named.empty() ? L"" : L"\n") + side;
  }
  ForgetMove();
  if (!named.empty()) Tell(owner, IDS_DATADIR_SECOND_COPY_JA, IDS_DATADIR_SECOND_COPY_EN, named);
}

// The library was released to `to` and the settings still select it: the
// old root goes once each of its files is in `to` with the same bytes.
void FinishOldRootDelete(const std::wstring& from, const std::wstring& to, HWND owner) {
  bool whole = true, deleted = false;
  {
    std::unique_ptr<StorageProgress> window = OpenProgress(100, false);
    PartProgress comparing(window.get(), 0, 50), deleting(window.get(), 50, 50);
    std::vector<std::wstring> files;
    ListFolder(from, files, true, false);
    for (size_t i = 0; whole && i < files.size(); ++i) {
      whole = SameBytes(files[i], to + files[i].substr(from.size()), false);
      comparing.Step(i + 1, files.size());
    }
    if (whole) deleted = DeleteComparedFiles(from, files, deleting);
  }
  ForgetMove();
  if (!whole)
    Tell(owner, IDS_OLD_DATADIR_NOT_IN_LIBRARY_JA, IDS_OLD_DATADIR_NOT_IN_LIBRARY_EN, from);
  else if (!deleted)
    Tell(owner, IDS_OLD_DATADIR_LEFT_JA, IDS_OLD_DATADIR_LEFT_EN, from);
}

// The folder the settings select: "datadir", or the default root.
std::wstring SelectedKey(const std::wstring& defaultRoot) {
  const std::wstring chosen = GetProfileStringEx(L"app", L"datadir", false);
  return FolderKey(chosen.empty() ? defaultRoot : chosen);
}

}  // namespace

std::wstring FolderKey(const std::wstring& path) {
  wchar_t full[MAX_PATH * 4] = {};
  DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
  std::wstring key = WithoutTrailingSeparators(n > 0 && n < std::size(full) ? std::wstring(full, n) : path);
  for (wchar_t& c : key) c = c == L'/' ? L'\\' : wchar_t(towupper(c));
  return key;
}

bool IsFolderInside(const std::wstring& innerKey, const std::wstring& outerKey) {
  std::wstring prefix = outerKey;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  return innerKey.size() > prefix.size() && innerKey.compare(0, prefix.size(), prefix) == 0;
}

bool IsVolumeRootKey(const std::wstring& key) {
  if (key.size() <= 3 && key.size() >= 2 && key[1] == L':') return true;
  if (key.rfind(L"\\\\", 0) != 0) return false;
  const size_t server = key.find(L'\\', 2);
  return server == std::wstring::npos || key.find(L'\\', server + 1) == std::wstring::npos;
}

bool RecordDataFolder(const std::wstring& folder) {
  return WriteProfileStringDurable(L"app", L"datadir", folder.c_str(), false);
}

DataRootMove MoveDataRoot(const std::wstring& fromPath, const std::wstring& toPath, int edition) {
  const std::wstring from = WithoutTrailingSeparators(fromPath), to = WithoutTrailingSeparators(toPath);
  const std::wstring fromKey = FolderKey(from), toKey = FolderKey(to);
  // The copy would run into its own output, and the old root's delete would
  // take the new one with it (or a whole drive).
  if (fromKey == toKey || IsFolderInside(toKey, fromKey) || IsFolderInside(fromKey, toKey) || IsVolumeRootKey(toKey) ||
      IsVolumeRootKey(fromKey))
    return DataRootMove::kRefused;
  const std::set<std::wstring> existing = TreeEntries(to);
  const std::wstring datadirBefore = GetProfileStringEx(L"app", L"datadir", false);
  // Named before the first copy, so that a move ended at any step is
  // finished by the next start.
  if (!RecordMoveStep(kCopyBegun, from, to)) return DataRootMove::kRecordFailed;
  std::unique_ptr<StorageProgress> window = OpenProgress(100, false);
  PartProgress copying(window.get(), 0, 40), checking(window.get(), 40, 40), deleting(window.get(), 80, 20);
  uint64_t total = 0, done = 0;
  std::vector<std::wstring> compared;
  const bool copied = CopyFolderWithProgress(from, to, false, &copying, total, done, false) == 1 &&
                      CopyReadsBackTheSame(from, to, edition, checking, compared);
  // The record is on the disk before anything of the old root goes: a power
  // cut can never bring back a setting that names a half-deleted root.
  if (copied && RecordDataFolder(to)) {
    // Until this step is on the disk the next start deletes nothing of the
    // old root: it finds "datadir" changed since the copy began.
    if (!RecordMoveStep(kReleased, from, to)) return DataRootMove::kOldRootLeft;
    if (!DeleteComparedFiles(from, compared, deleting)) return DataRootMove::kOldRootLeft;  // the finish tells why
    ForgetMove();
    return DataRootMove::kMoved;
  }
  window.reset();
  // "datadir" may name the new folder after all when its old value could not
  // be put back: the copy is then the library this run left, and stays for
  // the next start's rules.
  if (GetProfileStringEx(L"app", L"datadir", false) != datadirBefore) return DataRootMove::kRecordFailed;

  // Only what the copy made goes: the folder held no file bytes before, and
  // what it held stays as it was.
  bool removed = true;
  for (const std::wstring& entry : TreeEntries(to))
    if (!existing.count(entry)) removed = DeleteFolder(entry) && removed;
  if (removed) ForgetMove();  // else the next start tries again
  return copied ? DataRootMove::kRecordFailed : DataRootMove::kCopyFailed;
}

bool FinishEndedDataRootMove(const std::wstring& defaultRoot, HWND owner) {
  MoveRecord record;
  if (!ReadMoveRecord(record)) return true;
  if (record.from.empty() || record.to.empty() || FolderKey(record.from) == FolderKey(record.to)) {
    ForgetMove();  // names no move that could have copied anything
    return true;
  }
  // Whichever side is away: what is there is unknown, so nothing goes.
  if (OnDriveAway(record.from) || OnDriveAway(record.to)) return false;
  const std::wstring selected = SelectedKey(defaultRoot);
  if (record.step == MoveRecord::kCopying && selected == FolderKey(record.from)) {
    std::unique_ptr<StorageProgress> window = OpenProgress(100, false);
    PartProgress removing(window.get(), 0, 100);
    if (!RemoveCopyOf(record.from, record.to, removing)) return false;  // tried again at the next start
    ForgetMove();
    return true;
  }
  if (record.step == MoveRecord::kReleasedToNew && selected == FolderKey(record.to)) {
    FinishOldRootDelete(record.from, record.to, owner);
    return true;
  }
  // "datadir" changed since the step was recorded (the settings' choice
  // without moving, the carry-over, a person's hand), or a record that does
  // not say how far the move came: its bytes prove nothing.
  EndWithoutDeleting(record, selected, owner);
  return true;
}

void SettleEndedDataRootMove(const std::wstring& defaultRoot, const std::wstring& chosen, bool moving, HWND owner) {
  if (moving && FinishEndedDataRootMove(defaultRoot, owner)) return;
  MoveRecord record;
  if (ReadMoveRecord(record)) EndWithoutDeleting(record, FolderKey(chosen), owner);
}

int StartDataRoot(const DataRootOptions& app, std::wstring& root, std::wstring* unrecorded, std::wstring* unreachable) {
  if (!app.portable) FinishEndedDataRootMove(DefaultDataFolder(app));  // a move runs outside portable mode only
  if (!ResolveDataFolder(app, root, unrecorded)) return 0;
  ApplyDataFolderOverride(root, app.portable, unreachable);
  return 1;
}
