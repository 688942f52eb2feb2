#include "bookmodel/book_data.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>
#include <unordered_set>

#include "bookmodel/book.h"
#include "bookmodel/book_prompts.h"
#include "bookmodel/portable/book_data_file.h"
#include "bookmodel/portable/photo_file_names.h"
#include "bookmodel/recycle_folder.h"
#include "bookmodel/thumbnail_cache.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/user_files.h"
#include "foundation/wide_text.h"
#include "resources/bookmodel_ids.h"

namespace {


std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = wchar_t(towlower(c));
  return s;
}

// A path as the file system compares it: without regard to case, and with a
// doubled separator after the folder (a photo's path is the folder as given,
// a backslash and its name) taken as one; a network path keeps its leading two.
std::wstring PathKey(const std::wstring& path) {
  std::wstring key;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i > 1 && path[i] == L'\\' && key.back() == L'\\') continue;
    key += wchar_t(towlower(path[i]));
  }
  return key;
}

// The book's own files, which the folder synchronisation leaves alone and
// which no photo entry may name (deleting that photo would delete them).
bool IsBookOwnFileName(const std::wstring& name) { return IsBookOwnName(ToU16(name)); }

struct FileBytes {
  unsigned char* data = nullptr;
  size_t size = 0;
  ~FileBytes() { free(data); }
};

template <class Record>
void ReplaceArray(std::vector<std::unique_ptr<Record>>& array, const std::vector<Record>& records) {
  array.clear();
  for (const Record& r : records) array.push_back(std::make_unique<Record>(r));
}

template <class Record>
std::vector<Record> Values(const std::vector<std::unique_ptr<Record>>& array) {
  std::vector<Record> values;
  for (const auto& r : array) values.push_back(*r);
  return values;
}

// Attached files live in the book's "add" folder whatever path was stored.
void LoadAddFiles(CBook& book, const std::vector<_SPADD>& records) {
  book.m_arrAddFiles.clear();
  std::wstring folder = book.GetAddFolder();
  if (PathExists(folder) != kPathFolder) CreateFolderPath(folder);
  for (const _SPADD& stored : records) {
    std::u16string name = SafePhotoFileName(stored.path);
    if (name.empty()) continue;
    std::wstring path = JoinPath(folder, ToWide(name));
    if (PathExists(path) != kPathFile || path.size() >= kSpaddPathUnits) continue;
    auto record = std::make_unique<_SPADD>(stored);
    record->path = ToU16(path);
    book.m_arrAddFiles.push_back(std::move(record));
  }
}

void ApplyEditionDefaults(CBook& book) {
  int edition = book.m_nEdition;
  bool ja = IsJapaneseSystem();
  if (edition == 2 || edition == 9 || edition == 7) {
    FillEditionLabels(book.m_profile, edition);
    ResolveCoverFont(book.m_profile, CoverFontKind::kHeading, edition, ja);
  }
  ResolveCoverFont(book.m_profile, CoverFontKind::kTitle, edition, ja);
  ResolveCoverFont(book.m_profile, CoverFontKind::kAuthor, edition, ja);
}

void ApplyStoredManagerDefaults(CBook& book) {
  const bool ini = book.m_bUseRegIni != 0;
  BYTE* old = nullptr;
  UINT oldSize = 0;
  if (GetProfileBinaryEx(L"app", L"pisettings", old, oldSize, ini) && old && oldSize > 0) {
    std::vector<uint8_t> converted = ConvertOldManagerDefaults(old, oldSize);
    // The old value goes only once the new one is stored; a failed removal
    // converts it again the next time.
    if (!converted.empty() &&
        WriteProfileBinaryEx(L"app", L"pisettings2", converted.data(), UINT(converted.size()), ini))
      WriteProfileBinaryEx(L"app", L"pisettings", nullptr, 0, ini);
  }
  delete[] old;
  BYTE* block = nullptr;
  UINT size = 0;
  if (GetProfileBinaryEx(L"app", L"pisettings2", block, size, ini) && block)
    ApplyManagerDefaults(book.m_profile, block, size);
  delete[] block;
}

// Copies the file at `path` to a new unique "data*.refused" name in its
// folder and tells the user where it is. The file itself stays until its
// replacement takes its place in one rename, so the folder never lacks it.
bool CopyBookDataAside(const std::wstring& path) {
  std::wstring folder;
  GetPathFolder(path, folder);
  std::wstring kept = JoinPath(folder, L"data.refused");
  MakeUniquePath(kept);
  if (!CopyUserFile(path, kept, true)) return false;
  std::wstring format = LoadStringPair(IDS_BOOK_DATA_KEPT_JA, IDS_BOOK_DATA_KEPT_EN);
  TellUser(nullptr, FormatText(format.c_str(), kept.c_str()), MB_ICONINFORMATION);
  return true;
}

// Whether a kept "data*.refused" copy beside `path` already holds these bytes
// (the file was kept aside before a save that finds it refused).
bool IsKeptAlready(const std::wstring& path, const FileBytes& file) {
  std::wstring folder;
  GetPathFolder(path, folder);
  std::vector<std::wstring> listed;
  ListFolder(folder, listed, false, false);
  for (const std::wstring& other : listed) {
    std::wstring name;
    GetPathFileName(other, name);
    if (!IsKeptBookDataName(name)) continue;
    FileBytes kept;
    if (LoadFileData(other, kept.data, kept.size) && kept.size == file.size &&
        (file.size == 0 || memcmp(kept.data, file.data, file.size) == 0))
      return true;
  }
  return false;
}

// An existing file at `path` that the reader would refuse, or that cannot be
// read at all (it may be a whole book held by another program), is copied
// aside before it can be replaced. False when it should have been kept but
// could not be.
bool KeepRefusedFileAside(const std::wstring& path) {
  if (PathExists(path) != kPathFile) return true;
  FileBytes file;
  const bool read = LoadFileData(path, file.data, file.size);
  if (read && (IdentifyBookData(file.data, file.size) || IsKeptAlready(path, file))) return true;
  return CopyBookDataAside(path);
}

int WriteFailed() {
  TellUser(nullptr, LoadStringPair(IDS_WRITE_ERROR_JA, IDS_WRITE_ERROR_EN), MB_ICONINFORMATION);
  return 0;
}

}  // namespace

bool IsKeptBookDataName(const std::wstring& name) { return IsKeptDataCopyName(ToU16(name)); }

bool ReadStoredBookId(const std::wstring& folder, std::u16string& id) {
  id.clear();
  FileBytes bytes;
  if (!LoadFileData(JoinPath(folder, kBookDataFileName), bytes.data, bytes.size)) return false;
  auto profile = std::make_unique<_BOOKPROFILE>();
  BookDataContents contents;
  if (ParseBookData(bytes.data, bytes.size, *profile, contents) != BookDataStatus::kRead) return false;
  id = profile->BookId();
  return true;
}

int LoadBookData(CBook* book, const std::wstring& source, HWND list, BOOL view, BookLoadStatus* status,
                 bool firstThumbnail) {
  BookLoadStatus ignored;
  BookLoadStatus& result = status ? *status : ignored;
  result = BookLoadStatus::kMissing;
  int kind = PathExists(source);
  if (kind == kPathMissing) return 0;
  std::wstring file = source, photoFolder;
  if (kind == kPathFolder) {
    file = JoinPath(source, kBookDataFileName);
    photoFolder = source;
    if (book->m_strBookDir.empty()) book->m_strBookDir = source;
  } else {
    GetPathFolder(source, photoFolder);
  }
  if (PathExists(file) != kPathFile) return 0;

  result = BookLoadStatus::kUnreadable;
  FileBytes bytes;
  if (!LoadFileData(file, bytes.data, bytes.size)) return 0;
  result = BookLoadStatus::kRefused;
  BookDataContents contents;
  if (ParseBookData(bytes.data, bytes.size, book->m_profile, contents) != BookDataStatus::kRead) return 0;

  NormalizeLayoutChoice(book->m_profile, book->m_nEdition);
  if (book->m_profile.ImageCount() == 0 && PathExists(book->GetLayoutFilePath()) == kPathFile)
    book->m_profile.SetUsesUserLayout(true);
  ApplyEditionDefaults(*book);
  book->m_profile.SetImageCount(0);
  book->ApplyLayoutToBook();

  if (list) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_INITSTORAGE, contents.photoNames.size(), LPARAM(contents.photoNames.size() * 2 * MAX_PATH));
  }
  bool haveThumbnail = !firstThumbnail;
  bool added = false;
  for (const std::u16string& stored : contents.photoNames) {
    std::u16string name = SafePhotoFileName(stored);
    if (name.empty() || IsBookOwnFileName(ToWide(name))) continue;
    std::wstring path = photoFolder + L"\\" + ToWide(name);
    if (!book->AddImage(path, false)) continue;
    added = true;
    if (list) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    // The first photo that gives a thumbnail has its cache files made now,
    // so that the book has a picture to show at once.
    // With a thumbnail maker the photos on show are handed to it instead.
    if (!haveThumbnail && !GetThumbnailMaker())
      haveThumbnail = book->GetImageThumbnail(book->GetImageCount() - 1) != nullptr;
    LetWindowsPaint();
  }
  if (added) book->UpdateSpineWidth();
  LetWindowsPaint(true);
  if (list) SendMessageW(list, WM_SETREDRAW, TRUE, 0);

  if (contents.objectBlocks >= 1) ReplaceArray(book->m_arrClipArts, contents.clipArts);
  if (contents.objectBlocks >= 2) LoadAddFiles(*book, contents.addFiles);
  if (contents.objectBlocks >= 3) ReplaceArray(book->m_arrLinks, contents.links);
  if (contents.objectBlocks >= 4) ReplaceArray(book->m_arrShapes, contents.shapes);

  if (view) {
    book->m_nViewMode = 101;
    GetPathFolder(file, book->m_strBookDir);
  }
  result = BookLoadStatus::kLoaded;
  return 1;
}

int SaveBookData(const std::wstring& target, CBook* book) { return SaveBookData(target, book, FALSE); }

bool KeepBookDataAside(const std::wstring& target) {
  std::wstring file = PathExists(target) == kPathFolder ? JoinPath(target, kBookDataFileName) : target;
  if (PathExists(file) != kPathFile || CopyBookDataAside(file)) return true;
  WriteFailed();
  return false;
}

int SaveBookData(const std::wstring& target, CBook* book, BOOL applyDefaults) {
  book->m_profile.SetShownSpread(book->m_bFrontCover  ? kShownFrontCover
                                 : book->m_bBackCover ? kShownBackCover
                                                      : int16_t(book->m_nCurSpread));
  bool toFolder = PathExists(target) == kPathFolder;
  std::wstring file = toFolder ? JoinPath(target, kBookDataFileName) : target;
  if (applyDefaults) ApplyStoredManagerDefaults(*book);

  std::vector<std::u16string> names;
  {
    const int photos = book->GetImageCount();
    const auto progress = OpenBookProgress(GetDesktopWindow(), photos, false);
    for (int i = 0; i < photos; ++i) {
      CFrame* frame = book->GetImageFrame(i);
      if (!frame || !frame->IsUsed()) break;
      std::wstring name = frame->m_strPhotoPath;
      // Readers keep only the file name, so a path the field cannot hold
      // whole is stored as its bare name.
      if (toFolder || name.size() >= kPhotoNameUnits) GetPathFileName(frame->m_strPhotoPath, name);
      names.push_back(ToU16(name));
      progress->SetPos(i + 1);
    }
  }

  // Spreads of a built-in layout standing in for the book's unread one may be
  // fewer than the book's own: then every record is written as it is.
  const int spreads = book->OwnLayoutUnread() ? INT32_MAX : book->GetSpreadCount();
  VectorSink sink;
  WriteBookDataBytes(book->m_profile, names, spreads, Values(book->m_arrClipArts), Values(book->m_arrAddFiles),
                     Values(book->m_arrLinks), Values(book->m_arrShapes), sink);
  if (!KeepRefusedFileAside(file)) return WriteFailed();
  if (PathExists(file) == kPathFile) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!WriteFileData(file, sink.bytes().data(), sink.bytes().size())) return WriteFailed();
  // Only once the new file no longer names them.
  DeleteAddFilesBeyondSpreads(*book);
  return 1;
}

void DeleteAddFilesBeyondSpreads(const CBook& book) {
  if (book.OwnLayoutUnread()) return;
  for (const auto& add : book.m_arrAddFiles) {
    if (add->spread < book.GetSpreadCount()) continue;
    const std::wstring path = ToWide(add->path);
    // One that cannot go only stays unused in the folder.
    if (!path.empty() && PathExists(path) == kPathFile) DeleteFileForce(path);
  }
}

bool SyncBookFolder(HWND view, const std::wstring& bookFolder, CBook& book,
                    const std::vector<std::wstring>& imageExtensions, BookFileList* posted) {
  std::vector<std::wstring> listed;
  ListFolder(bookFolder, listed, false, false);
  std::vector<std::wstring> allowed = imageExtensions;
  GetMediaExtensions(allowed);
  std::wstring infoExt;
  GetTextFileExt(book.m_nEdition, infoExt);

  // Whatever the loaded book lists stays, whatever its name: the import takes
  // a photo by its bytes, so "IMG_0001" or "pic.jpg_large" is a photo.
  std::unordered_set<std::wstring> bookFiles, photoStems;
  for (int i = 0; i < book.GetImageCount(); ++i) {
    std::wstring path, info, stem;
    book.GetImageInfo(i, &path, &info, nullptr);
    if (path.empty()) continue;
    bookFiles.insert(PathKey(path));
    if (!info.empty()) bookFiles.insert(PathKey(info));
    GetPathFileName(path, stem);
    GetPathWithoutExt(stem, stem);
    photoStems.insert(Lower(stem));
  }
  std::wstring music;
  book.GetBgmPath(music);
  for (const std::wstring& file :
       {book.GetFrontCoverPath(), book.GetBackCoverPath(), book.GetSpinePath(), music, book.GetPublisherImagePath()})
    if (!file.empty()) bookFiles.insert(PathKey(file));
  for (const auto& add : book.m_arrAddFiles) bookFiles.insert(PathKey(ToWide(add->path)));
  // Without the picture extensions no file can be told unusable.
  const bool mayRemove = !imageExtensions.empty();

  std::vector<std::wstring> candidates;
  bool trashed = false;
  for (const std::wstring& path : listed) {
    std::wstring name, ext;
    GetPathFileName(path, name);
    GetPathExt(path, ext);
    if (IsBookOwnFileName(name) || Lower(ext) == Lower(infoExt) || bookFiles.count(PathKey(path))) continue;
    if (!IsExtensionIn(path, allowed)) {
      if (!mayRemove) continue;
      if (book.m_pRecycleFolder ? book.m_pRecycleFolder->MoveIn(path) == 0 : !DeleteFileForce(path)) continue;
      trashed = true;
      continue;
    }
    candidates.push_back(path);
  }
  if (trashed && book.m_pRecycleFolder) book.m_pRecycleFolder->Refresh();

  std::vector<std::wstring> cache, cached;
  ListFolder(JoinPath(bookFolder, L"cache"), cache, false, false);
  for (const std::wstring& path : cache)
    if (IsExtensionIn(path, imageExtensions)) cached.push_back(path);

  // Comparing names is quick: a progress window (whose showing and steps
  // cost more than the comparison under Wine) only for a large folder or
  // when cache files of photos gone are deleted. A book opening with its
  // cache in order (the workers filling it meanwhile) shows none.
  std::vector<std::wstring> stale;
  for (const std::wstring& path : cached) {
    std::wstring stem;
    GetPathFileName(path, stem);
    GetPathWithoutExt(stem, stem);
    if (!photoStems.count(Lower(stem))) stale.push_back(path);
  }
  // The book's own photos were left out above: the rest are new to it.
  auto toAdd = std::make_unique<BookFileList>(candidates);
  constexpr size_t kQuickEntries = 200;
  const size_t entries = cached.size() + listed.size();
  if (!stale.empty() || entries > kQuickEntries) {
    int done = book.GetImageCount();
    const auto progress = OpenBookProgress(view, done + int(entries), false);
    progress->SetPos(done);
    for (const std::wstring& path : stale) {
      DeleteFileForce(path);  // a cache file: one that stays is only made again
      progress->SetPos(++done);
    }
    progress->SetPos(book.GetImageCount() + int(entries));
  }
  if (posted) *posted = *toAdd;
  if (!toAdd->empty()) PostFileList(view, std::move(toAdd));
  return true;
}
