#include "manager/storage/data_root.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/storage_env.h"
#include "foundation/user_files.h"
#include "manager/storage/folder_create_error.h"
#include "manager/storage/leftovers.h"

namespace {

bool IsFolder(const std::wstring& path) { return PathExists(path) == kPathFolder; }

bool EnsureFolder(const std::wstring& path) { return IsFolder(path) || CreateFolderPath(path); }

std::wstring LowerCase(std::wstring s) {
  for (wchar_t& c : s) c = wchar_t(towlower(c));
  return s;
}

std::wstring NameOf(const std::wstring& path) {
  std::wstring name;
  GetPathFileName(path, name);
  return name;
}

// Numbered folders that exist from 0 on without a gap.
int ContiguousCount(const std::wstring& parent) {
  int n = 0;
  while (IsFolder(NumberedPath(parent, n))) ++n;
  return n;
}

// Staging folders left by a program that ended half-way hold copies only:
// the sources of an import, copy, separation or combination are untouched.
void DropStagingFolders(std::vector<std::wstring>& folders) {
  folders.erase(std::remove_if(folders.begin(), folders.end(),
                               [](const std::wstring& f) {
                                 if (!IsStagingFolder(f)) return false;
                                 DeleteFolder(f);
                                 return true;
                               }),
                folders.end());
}

// One listing of a shelf or book folder, which every compaction makes: the
// atomic write's leftovers directly inside it go, and whether anything else is
// in its tree. A leftover that cannot be deleted (in use) counts as a file.
bool IsEmptyOnceLeftoversGo(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(JoinPath(folder, L"*.*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return true;
  std::vector<std::wstring> leftovers, subfolders;
  bool empty = true;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (IsAtomicWriteLeftover(fd.cFileName))
        leftovers.push_back(JoinPath(folder, fd.cFileName));
      else
        empty = false;
    } else if (wcscmp(fd.cFileName, L".") != 0 && wcscmp(fd.cFileName, L"..") != 0) {
      subfolders.push_back(JoinPath(folder, fd.cFileName));
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  for (const std::wstring& file : leftovers) empty = DeleteFileForce(file) && empty;
  for (size_t i = 0; empty && i < subfolders.size(); ++i) empty = IsFolderTreeEmpty(subfolders[i]);
  return empty;
}

int CompactFolders(const std::wstring& parent, std::vector<std::wstring> folders) {
  DropStagingFolders(folders);
  std::sort(folders.begin(), folders.end());
  const int n = int(folders.size());
  bool compact = true;
  for (int i = 0; i < n; ++i) {
    // Every folder is looked into, also past the first out of order: each
    // look takes what a write cut short left there.
    const bool empty = IsEmptyOnceLeftoversGo(folders[size_t(i)]);
    compact = compact && !empty && IsFolder(NumberedPath(parent, i));
  }
  if (compact) return n;

  // Two phases through names no numbered folder can have, so that a folder
  // never has to take a name that is still in use.
  // The passing names must all be free: a start ended during this renaming
  // leaves folders under such names (they are books, renumbered with the
  // rest here), and one in the way would stop the renaming and hide them.
  auto passing = [&parent](int r, int j) { return parent + L"\\" + std::to_wstring(r) + FormatText(L"%08d", j); };
  int r = Env().Random();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    bool free = true;
    for (int j = 0; j < n && free; ++j) free = PathExists(passing(r, j)) == kPathMissing;
    if (free) break;
    r = Env().Random() + attempt;  // a different name even from a random source that repeats itself
  }
  std::vector<RenameStep> steps;
  for (int j = 0; j < n; ++j) steps.emplace_back(folders[size_t(j)], passing(r, j));
  for (int j = 0; j < n; ++j) steps.emplace_back(steps[size_t(j)].second, NumberedPath(parent, j));
  if (RunRenames(steps, true) == RenameOutcome::kDone) return n;
  return ContiguousCount(parent);
}

}  // namespace

std::wstring EditionFolderName(int edition) {
  switch (edition) {
    case 1: return L"\\Q7Lumen";
    case 2:
    case 9: return L"\\Q7Rampart";
    case 3: return L"\\Q7Steward";
    case 7: return L"\\Q7Ozk";
    default: return L"\\Q7Folio";
  }
}

bool GetLocalAppDataFolder(std::wstring& out) { return Env().KnownFolder(CSIDL_LOCAL_APPDATA, out); }
bool GetDocumentsFolder(std::wstring& out) { return Env().KnownFolder(CSIDL_PERSONAL, out); }

int ResolveDataFolder(const DataRootOptions& app, std::wstring& out, std::wstring* unrecorded) {
  const std::wstring portableRoot = app.programFolder + L"_data";
  std::wstring oldRoot;
  if (app.portable) {
    oldRoot = portableRoot;
  } else if (GetDocumentsFolder(oldRoot)) {
    oldRoot += EditionFolderName(app.edition);
  }
  // Each "datadir" write is on the disk before a folder moves: a power cut
  // never leaves a setting that names a root whose shelves went elsewhere.
  auto record = [&app](const wchar_t* root) { return WriteProfileStringDurable(L"app", L"datadir", root, app.portable); };

  std::wstring chosen = GetProfileStringEx(L"app", L"datadir", app.portable);
  // A "datadir" naming the old root that cannot be taken away keeps choosing
  // it: the old root then stays as it is and in use.
  const bool keepOld = IsSamePath(chosen, oldRoot) && !record(nullptr);

  std::wstring newRoot;
  if (!GetLocalAppDataFolder(newRoot) || !EnsureFolder(newRoot += L"\\Brambleworx")) {
    ShowFolderCreateError();
    return 0;
  }
  newRoot += EditionFolderName(app.edition);

  // The library stays in the old root, which only "datadir" can select.
  auto keepInOldRoot = [&] {
    if (!record(oldRoot.c_str()) && unrecorded) *unrecorded = oldRoot;
  };
  if (app.portable) {
    newRoot = portableRoot;
  } else if (!oldRoot.empty() && !keepOld) {
    chosen = GetProfileStringEx(L"app", L"datadir", false);
    if (!chosen.empty() && !IsSamePath(chosen, newRoot)) {
      // "datadir" selects a third folder: nothing would show the old root's
      // shelves in the default root, so they stay where the user keeps them.
    } else if (chosen.empty() && _wcsnicmp(newRoot.c_str(), oldRoot.c_str(), 2) != 0) {
      // The data stays on its drive; the override selects it.
      keepInOldRoot();
    } else if (!IsFolder(newRoot) && IsFolder(oldRoot)) {
      // A library that cannot move (another volume, a file in use) stays
      // where it is and stays in use: the override selects it, unless
      // "datadir" names the default root, a choice of the user's that stays.
      if (!Env().MoveFolder(oldRoot, newRoot) && chosen.empty()) keepInOldRoot();
    } else if (IsFolder(newRoot) && IsFolder(oldRoot)) {
      // A shelf that cannot move stays whole in the old root, which stays;
      // the next start numbers what is left from 0 again and tries it again.
      std::vector<std::wstring> left;
      CompactRootFolders(oldRoot, left);
      for (int i = 0; IsFolder(NumberedPath(oldRoot, i)); ++i) {
        if (!Env().MoveFolder(NumberedPath(oldRoot, i), NumberedPath(newRoot, FirstFreeNumber(newRoot)))) break;
      }
    }
  }

  if (!EnsureFolder(newRoot)) {
    ShowFolderCreateError();
    return 0;
  }
  out = newRoot;
  return 1;
}

std::wstring DefaultDataFolder(const DataRootOptions& app) {
  if (app.portable) return app.programFolder + L"_data";
  std::wstring root;
  if (!GetLocalAppDataFolder(root)) return {};
  return root + L"\\Brambleworx" + EditionFolderName(app.edition);
}

bool ApplyDataFolderOverride(std::wstring& root, bool portable, std::wstring* unreachable) {
  if (portable) return false;
  std::wstring chosen = GetProfileStringEx(L"app", L"datadir", false);
  if (chosen.empty()) return false;
  int kind = PathExists(chosen);
  // A drive or share that is away, or a file in the folder's place (a disk
  // swapped for another): the setting stays, and the library with it.
  if (kind == kPathFile || (kind == kPathMissing && !CreateFolderPath(chosen))) {
    if (unreachable) *unreachable = chosen;
    return false;
  }
  root = chosen;
  return true;
}

std::wstring NumberedPath(const std::wstring& parent, int number) {
  return parent + L"\\" + FormatText(L"%08d", number);
}

std::wstring StagingPathFor(const std::wstring& numbered) { return numbered + L".partial"; }

bool IsStagingFolder(const std::wstring& path) {
  static constexpr wchar_t kSuffix[] = L".partial";
  constexpr size_t n = sizeof kSuffix / sizeof kSuffix[0] - 1;
  return path.size() > n && _wcsicmp(path.c_str() + path.size() - n, kSuffix) == 0;
}

bool CopySampleData(const std::wstring& sample, const std::wstring& root) {
  std::vector<std::wstring> entries, folders;
  ListFolder(sample, entries, false, false);
  ListFolder(sample, folders, false, true);
  bool ok = true;
  for (const std::wstring& file : entries) ok = Env().CopyOneFile(file, JoinPath(root, NameOf(file))) && ok;
  for (const std::wstring& folder : folders) {
    const std::wstring target = JoinPath(root, NameOf(folder)), staging = StagingPathFor(target);
    if (PathExists(target) != kPathMissing) {
      ok = false;  // never mixed into a folder of the user's
      continue;
    }
    DeleteFolder(staging);  // a leftover of ours
    uint64_t total = 0, done = 0;
    if (CopyFolderWithProgress(folder, staging, false, nullptr, total, done, false) == 1 &&
        Env().MoveFolder(staging, target))
      continue;
    ok = false;
    DeleteFolder(staging);  // what stays goes at the next start's compaction
  }
  return ok;
}

int FirstFreeNumber(const std::wstring& parent) {
  int k = 0;
  while (PathExists(NumberedPath(parent, k)) != kPathMissing) ++k;
  return k;
}

int CompactShelfFolders(const std::wstring& parent) {
  std::vector<std::wstring> folders;
  ListFolder(parent, folders, false, true);
  return CompactFolders(parent, std::move(folders));
}

int CompactRootFolders(const std::wstring& root, std::vector<std::wstring>& shelves) {
  std::vector<std::wstring> folders;
  ListFolder(root, folders, false, true);
  folders.erase(std::remove_if(folders.begin(), folders.end(),
                               [](const std::wstring& f) {
                                 std::wstring name = LowerCase(NameOf(f));
                                 return name == L"mdoc" || name == L"recycle";
                               }),
                folders.end());
  int n = CompactFolders(root, std::move(folders));
  shelves.clear();
  for (int i = 0; i < n; ++i) shelves.push_back(NumberedPath(root, i));
  return n;
}

bool IsFolderTreeEmpty(const std::wstring& path) {
  int kind = PathExists(path);
  if (kind == kPathMissing) return true;
  if (kind == kPathFile) return false;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(JoinPath(path, L"*.*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      empty = false;
    } else if (wcscmp(fd.cFileName, L".") != 0 && wcscmp(fd.cFileName, L"..") != 0) {
      empty = IsFolderTreeEmpty(JoinPath(path, fd.cFileName));
    }
  } while (empty && FindNextFileW(find, &fd));
  FindClose(find);
  return empty;
}

RenameOutcome RunRenames(const std::vector<RenameStep>& steps, bool clearBlockingFiles) {
  size_t made = 0;
  for (; made < steps.size(); ++made) {
    const RenameStep& step = steps[made];
    if (clearBlockingFiles) ClearFileAt(step.second);
    if (!Env().MoveFolder(step.first, step.second)) break;
  }
  if (made == steps.size()) return RenameOutcome::kDone;
  while (made > 0) {
    const RenameStep& step = steps[--made];
    if (!Env().MoveFolder(step.second, step.first)) return RenameOutcome::kBroken;
  }
  return RenameOutcome::kUndone;
}

RenameOutcome ShortenSequence(const std::wstring& parent, int removed, int count) {
  std::vector<RenameStep> steps;
  for (int j = removed; j <= count - 2; ++j) steps.emplace_back(NumberedPath(parent, j + 1), NumberedPath(parent, j));
  return RunRenames(steps);
}

RenameOutcome MoveEntryInSequence(const std::wstring& parent, int from, int to) {
  const std::wstring temp = parent + L"\\temp";
  std::vector<RenameStep> steps;
  steps.emplace_back(NumberedPath(parent, from), temp);
  if (from < to) {
    for (int j = from; j < to; ++j) steps.emplace_back(NumberedPath(parent, j + 1), NumberedPath(parent, j));
  } else {
    for (int j = from; j > to; --j) steps.emplace_back(NumberedPath(parent, j - 1), NumberedPath(parent, j));
  }
  steps.emplace_back(temp, NumberedPath(parent, to));
  return RunRenames(steps);
}
