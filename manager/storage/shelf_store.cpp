// The shelf store itself and its shelves: reading, adding, renaming,
// copying, deleting and moving them.
#include "manager/storage/shelf_store.h"

#include <algorithm>

#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "foundation/paths.h"
#include "foundation/user_files.h"
#include "foundation/step_times.h"
#include "foundation/storage_env.h"
#include "manager/storage/data_root.h"
#include "manager/storage/folder_create_error.h"
#include "manager/storage/leftovers.h"
#include "manager/storage/new_folder.h"
#include "manager/storage/recycle_ops.h"

CShelfStore::CShelfStore(const ShelfStoreSettings& settings)
    : m_settings(settings), m_writer([this](const std::wstring& path, CBook& book) {
        BookFileRequest request{&book, kBookFileEditable};
        request.notFound = &m_exportNotFound;
        return WriteBookFile(nullptr, path, request) == 1;
      }) {}

CShelfStore::~CShelfStore() {
  ClearBooks();
  ClearShelves();
}

void CShelfStore::SetBookArrayGuard(std::function<void()> suspend, std::function<void()> resume) {
  m_suspend = std::move(suspend);
  m_resume = std::move(resume);
}

void CShelfStore::Suspend() {
  if (m_suspend) m_suspend();
}

void CShelfStore::Resume() {
  if (m_resume) m_resume();
}

std::wstring CShelfStore::ShelfFolder(int shelf) const { return NumberedPath(m_settings.dataRoot, shelf); }

std::wstring CShelfStore::BookFolder(int book) const { return NumberedPath(ShelfFolder(m_nCurShelf), book); }

// Shelves.

void CShelfStore::LoadShelves(int rememberedShelf) {
  ClearBooks();
  ClearShelves();
  RemoveRecordedTemporaryFile(kPartialShelfFileKey, m_settings.useRegIni);
  RemoveRecordedTemporaryFolder(kShelfExportFolderKey, m_settings.useRegIni);
  std::vector<std::wstring> folders;
  const int n = CompactRootFolders(m_settings.dataRoot, folders);
  NoteStep("shelf folders in order");
  std::unique_ptr<StorageProgress> progress = OpenProgress(n, false);
  for (int i = 0; i < n; ++i) {
    auto shelf = std::make_unique<CBks>();
    shelf->Load(folders[size_t(i)]);
    shelf->m_nBookCount = CompactShelfFolders(folders[size_t(i)]);
    if (m_bUpdateFlag && PathExists(NumberedPath(folders[size_t(i)], 0)) == kPathFolder) {
      CBok first(m_settings.edition, m_settings.useRegIni);
      LoadBookData(first.m_pBook.get(), NumberedPath(folders[size_t(i)], 0), nullptr, FALSE, nullptr, false);
    }
    m_arrShelves.push_back(std::move(shelf));
    if (progress) progress->SetPos(i + 1);
    FlushPaintMessages();
  }
  progress.reset();
  NoteStep("shelves read");
  if (n > 0) MakeCurrent(rememberedShelf >= 0 && rememberedShelf < n ? rememberedShelf : 0);
  m_bUpdateFlag = false;
}

int CShelfStore::AddShelf(const std::wstring& title) {
  const int index = int(m_arrShelves.size());
  const std::wstring folder = ShelfFolder(index);
  auto shelf = std::make_unique<CBks>();
  shelf->Load(folder);
  shelf->SetTitle(title);
  // Made with its title written: a shelf copy, export or crash must not
  // lose it, and a start never meets a shelf folder without its profile.
  if (!FillNewNumberedFolder(folder, [&](const std::wstring& staging) { return shelf->Save(staging); })) return 0;
  m_arrShelves.push_back(std::move(shelf));
  MakeCurrent(index);
  return 1;
}

int CShelfStore::RenameShelf(int shelf, const std::wstring& title) {
  if (shelf < 0 || shelf >= int(m_arrShelves.size())) return 0;
  CBks& record = *m_arrShelves[size_t(shelf)];
  std::wstring before;
  record.GetTitle(before);
  // A profile that could not be read is written over only for a new title.
  if (!record.Writable() && title == before) return 1;
  record.SetTitle(title);
  return record.SaveChanged(ShelfFolder(shelf)) ? 1 : 0;
}

int CShelfStore::DuplicateShelf() {
  if (m_nCurShelf < 0) return 0;
  const std::wstring source = ShelfFolder(m_nCurShelf);
  const int index = int(m_arrShelves.size());
  const std::wstring target = ShelfFolder(index);
  if (PathExists(target) != kPathMissing) {
    ShowFolderCreateError();
    return 0;
  }
  // The title is on disk since the shelf was made or renamed: should this
  // write fail, the copy carries that one.
  m_arrShelves[size_t(m_nCurShelf)]->Save(source);
  if (!CopyIntoNewFolder(source, target)) return 0;
  auto shelf = std::make_unique<CBks>();
  shelf->Load(target);
  shelf->m_nBookCount = CompactShelfFolders(target);
  m_arrShelves.push_back(std::move(shelf));
  MakeCurrent(index);
  return 1;
}

int CShelfStore::DeleteShelf() {
  const int s = m_nCurShelf;
  if (s < 0 || s >= int(m_arrShelves.size())) return 0;
  ClearBooks();
  const std::wstring folder = ShelfFolder(s);
  if (m_settings.recycle && PathExists(folder) == kPathFolder) {
    std::vector<std::wstring> books;
    ListFolder(folder, books, false, true);
    std::sort(books.begin(), books.end());
    for (const std::wstring& book : books) {
      if (!MoveFolderIntoRecycle(*m_settings.recycle, book)) {
        // Nothing is deleted for good that the recycle folder did not take.
        m_arrShelves[size_t(s)]->m_nBookCount = CompactShelfFolders(folder);
        LoadBooks();
        return 0;
      }
    }
  }
  // The emptied shelf keeps its title until it goes whole: renamed to a
  // staging name first, which the next start removes if this one is cut short.
  const std::wstring staging = StagingPathFor(folder);
  if (PathExists(staging) != kPathMissing) DeleteFolder(staging);  // a leftover of ours
  if (PathExists(folder) == kPathFolder && !Env().MoveFolder(folder, staging)) {
    ReloadShelvesFromDisk(s);
    return 0;
  }
  DeleteFolder(staging);  // what stays goes at the next start
  const int n = int(m_arrShelves.size());
  m_arrShelves.erase(m_arrShelves.begin() + s);
  m_nCurShelf = -1;
  if (ShortenSequence(m_settings.dataRoot, s, n) != RenameOutcome::kDone) {
    ReloadShelvesFromDisk(s);
    return 1;
  }
  if (!m_arrShelves.empty()) MakeCurrent(std::min(s, int(m_arrShelves.size()) - 1));
  return 1;
}

int CShelfStore::MoveShelf(int from, int to) {
  const int n = int(m_arrShelves.size());
  if (from == to || from < 0 || to < 0 || from >= n || to >= n) return 0;
  switch (MoveEntryInSequence(m_settings.dataRoot, from, to)) {
    case RenameOutcome::kDone:
      ClearBooks();
      Rotate(m_arrShelves, from, to);
      MakeCurrent(to);
      return 1;
    case RenameOutcome::kUndone: return 0;
    case RenameOutcome::kBroken: ReloadShelvesFromDisk(m_nCurShelf); return 0;
  }
  return 0;
}

void CShelfStore::SelectShelf(int shelf) {
  if (shelf < 0 || shelf >= int(m_arrShelves.size())) return;
  MakeCurrent(shelf);
}

// Each title reached its file when the shelf was made or renamed: a write
// that fails here leaves that file, and nothing is lost.
void CShelfStore::SaveShelves() {
  for (int i = int(m_arrShelves.size()) - 1; i >= 0; --i) m_arrShelves[size_t(i)]->Save(ShelfFolder(i));
}

void CShelfStore::ClearShelves() {
  while (!m_arrShelves.empty()) m_arrShelves.pop_back();
  m_nCurShelf = -1;
}

void CShelfStore::MakeCurrent(int shelf) {
  ClearBooks();
  m_nCurShelf = shelf;
  LoadBooks();
}

void CShelfStore::ReloadShelvesFromDisk(int current) { LoadShelves(current); }
