// The books of the current shelf: reading, adding, copying, deleting and
// moving them, opening one in the editor, separating and combining.
#include "foundation/storage_env.h"
#include "manager/storage/folder_create_error.h"
#include "manager/storage/shelf_store.h"

#include <algorithm>

#include "bookmodel/book_data.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/step_times.h"
#include "manager/storage/book_split.h"
#include "manager/storage/data_root.h"
#include "manager/storage/new_folder.h"
#include "manager/storage/recycle_ops.h"
#include "resources/bookmodel_ids.h"

// The count comes from the compaction, so folders 0..n-1 stand without gaps before the loop opens
// them by number.
void CShelfStore::LoadBooks() {
  ClearBooks();
  if (m_nCurShelf < 0 || m_nCurShelf >= int(m_arrShelves.size())) return;
  CBks& shelf = *m_arrShelves[size_t(m_nCurShelf)];
  shelf.m_nBookCount = CompactShelfFolders(ShelfFolder(m_nCurShelf));
  NoteStep("book folders in order");
  const int n = shelf.m_nBookCount;
  std::unique_ptr<StorageProgress> progress = OpenProgress(n, false);
  for (int i = 0; i < n; ++i) {
    auto entry = std::make_unique<CBok>(m_settings.edition, m_settings.useRegIni);
    entry->LoadFromFolder(m_settings.dataRoot, BookFolder(i));
    // The entry is read from disk before the hold, so the preview's thread waits only for the
    // push_back, which may move the array.
    Suspend();
    m_arrBooks.push_back(std::move(entry));
    Resume();
    if (progress) progress->SetPos(i + 1);
    FlushPaintMessages();
  }
  NoteStep("books read");
  m_nSelBook = m_arrBooks.empty() ? -1 : 0;
}

void CShelfStore::ClearBooks() {
  Suspend();
  while (!m_arrBooks.empty()) m_arrBooks.pop_back();
  Resume();
  m_nSelBook = -1;
}

// The entry goes to the end whatever `book` is, so callers must pass the array's present size for
// place and folder number to agree. The pointer returned lasts only as long as the entry stays in
// m_arrBooks.
CBok* CShelfStore::ReadEntry(int book) {
  auto entry = std::make_unique<CBok>(m_settings.edition, m_settings.useRegIni);
  entry->LoadFromFolder(m_settings.dataRoot, BookFolder(book));
  CBok* raw = entry.get();
  AppendBook(std::move(entry));
  return raw;
}

// Needs a current shelf, which it does not check. The shelf's count and the selection change under
// the same hold as the array.
void CShelfStore::AppendBook(std::unique_ptr<CBok> entry) {
  Suspend();
  m_arrBooks.push_back(std::move(entry));
  m_arrShelves[size_t(m_nCurShelf)]->m_nBookCount = int(m_arrBooks.size());
  m_nSelBook = int(m_arrBooks.size()) - 1;
  Resume();
}

// Touches the array and the count only. The caller closes the gap in the folder numbers and sets
// the selection, and `book` must be in range.
void CShelfStore::RemoveBookEntry(int book) {
  Suspend();
  m_arrBooks.erase(m_arrBooks.begin() + book);
  m_arrShelves[size_t(m_nCurShelf)]->m_nBookCount = int(m_arrBooks.size());
  Resume();
}

int CShelfStore::AddBook() {
  if (m_nCurShelf < 0) return 0;
  const std::wstring folder = BookFolder(int(m_arrBooks.size()));
  auto entry = std::make_unique<CBok>(m_settings.edition, m_settings.useRegIni);
  if (!FillNewNumberedFolder(folder, [&](const std::wstring& staging) {
        const std::wstring master = m_settings.programFolder + L"mlayout";
        if (PathExists(master) == kPathFile && !Env().CopyOneFile(master, JoinPath(staging, kUserLayoutFileName)))
          return false;
        // The settings go into the entry's own book, which is saved to the staging folder. The
        // same entry then loads from the final folder, so that the list shows what is on disk.
        ApplyProtoSettings(*entry->m_pBook, m_settings.useRegIni);
        return SaveBookData(JoinPath(staging, kBookDataFileName), entry->m_pBook.get(), TRUE) == 1;
      }))
    return 0;
  entry->LoadFromFolder(m_settings.dataRoot, folder);
  AppendBook(std::move(entry));
  // Opens the new book, because AppendBook has just selected it. The book counts as added whatever
  // the editor returns.
  EditSelectedBook();
  return 1;
}

int CShelfStore::DuplicateBook(int book) {
  if (m_nCurShelf < 0 || book < 0 || book >= int(m_arrBooks.size())) return 0;
  // The copy takes the first number after the last book, not the place beside its source: with 4
  // books, a copy of book 1 becomes book 4.
  const std::wstring source = BookFolder(book), target = BookFolder(int(m_arrBooks.size()));
  if (PathExists(target) != kPathMissing) {
    ShowFolderCreateError();
    return 0;
  }
  if (!CopyIntoNewFolder(source, target)) return 0;
  ReadEntry(int(m_arrBooks.size()));
  MakeCurrent(m_nCurShelf);
  // Set after MakeCurrent, since that reads the books again and a load selects book 0.
  m_nSelBook = int(m_arrBooks.size()) - 1;
  return 1;
}

int CShelfStore::DeleteBook(int book) {
  if (m_nCurShelf < 0 || book < 0 || book >= int(m_arrBooks.size())) return 0;
  const std::wstring folder = BookFolder(book);
  // A folder already gone is no error: the entry is still removed and the numbers after it closed
  // up.
  if (PathExists(folder) != kPathMissing) {
    // The recycle folder comes first: when it cannot take the book, nothing has been deleted and
    // the list still holds.
    if (m_settings.recycle && !MoveFolderIntoRecycle(*m_settings.recycle, folder)) return 0;
    if (!DeleteFolder(folder)) {
      // A deletion that failed may have removed part of the folder, so the entries are read again
      // from disk.
      MakeCurrent(m_nCurShelf);
      return 0;
    }
  }
  // Taken before the entry goes, as ShortenSequence works on the folders' old count. Deleting book
  // 1 of 4 passes 1 and 4, and folders 2 and 3 become 1 and 2.
  const int n = int(m_arrBooks.size());
  RemoveBookEntry(book);
  if (ShortenSequence(ShelfFolder(m_nCurShelf), book, n) != RenameOutcome::kDone) {
    MakeCurrent(m_nCurShelf);  // compacts and reads the books again
    return 1;
  }
  if (!m_arrBooks.empty()) {
    MakeCurrent(m_nCurShelf);
    // Selects the book that moved into the freed place, or the new last one: deleting book 3 of 4
    // gives min(3, 2) = 2.
    m_nSelBook = std::min(book, int(m_arrBooks.size()) - 1);
  }
  return 1;
}

int CShelfStore::MoveBookInShelf(int from, int to) {
  const int n = int(m_arrBooks.size());
  if (m_nCurShelf < 0 || from == to || from < 0 || to < 0 || from >= n || to >= n) return 0;
  switch (MoveEntryInSequence(ShelfFolder(m_nCurShelf), from, to)) {
    case RenameOutcome::kDone:
      Suspend();
      Rotate(m_arrBooks, from, to);
      // Only the books between the two places have new folder names. Moving 1 to 3 turns old 2 and
      // 3 into 1 and 2 and old 1 into 3, so entries 1 to 3 get their paths again.
      for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        m_arrBooks[size_t(i)]->m_pBook->m_strBookDir = BookFolder(i);
      Resume();
      m_nSelBook = to;
      return 1;
    // The folders are back under their old numbers, so the array, not yet rotated, still matches
    // them.
    case RenameOutcome::kUndone: return 0;
    case RenameOutcome::kBroken: MakeCurrent(m_nCurShelf); return 0;
  }
  return 0;
}

int CShelfStore::MoveBookToShelf(int shelf, int book) {
  if (m_nCurShelf < 0 || shelf == m_nCurShelf || shelf < 0 || shelf >= int(m_arrShelves.size()) || book < 0 ||
      book >= int(m_arrBooks.size()))
    return 0;
  const std::wstring targetShelf = ShelfFolder(shelf);
  // The folder moves before the lists change; if the move fails, both shelves stay as they were.
  if (!Env().MoveFolder(BookFolder(book), NumberedPath(targetShelf, FirstFreeNumber(targetShelf)))) return 0;
  const int n = int(m_arrBooks.size());
  RemoveBookEntry(book);
  // A renumbering cut short is finished by the compaction right after.
  ShortenSequence(ShelfFolder(m_nCurShelf), book, n);
  m_arrShelves[size_t(m_nCurShelf)]->m_nBookCount = CompactShelfFolders(ShelfFolder(m_nCurShelf));
  // Last, because the steps above find the source shelf through m_nCurShelf.
  MakeCurrent(shelf);
  return 1;
}

int CShelfStore::RunEditorForBook(bool edit) { return m_settings.runEditor ? m_settings.runEditor(*this, edit) : 0; }

void CShelfStore::EditSelectedBook() {
  // Kept in a local, as runEditor is handed the store itself and the selection could change while
  // the editor runs.
  const int s = m_nSelBook;
  if (s < 0 || s >= int(m_arrBooks.size())) return;
  RunEditorForBook(true);
  if (m_settings.edition == 4) return;
  auto entry = std::make_unique<CBok>(m_settings.edition, m_settings.useRegIni);
  entry->LoadFromFolder(m_settings.dataRoot, BookFolder(s));
  Suspend();
  // Replaces the whole entry, so a CBok pointer taken before the edit is no longer valid.
  m_arrBooks[size_t(s)] = std::move(entry);
  Resume();
}

// Separating and combining.

namespace {

// A new book that could not be written whole: the user learns that none came.
int WriteFailed() {
  ShowMessageBox(nullptr, LoadStringPair(IDS_WRITE_ERROR_JA, IDS_WRITE_ERROR_EN), MB_ICONEXCLAMATION);
  return 0;
}

}  // namespace

int CShelfStore::SeparateBook(int book, int split) {
  if (m_nCurShelf < 0 || book < 0 || book >= int(m_arrBooks.size()) || !m_arrBooks[size_t(book)]->IsReadable())
    return 0;
  CBook& source = *m_arrBooks[size_t(book)]->m_pBook;
  // Both parts must get at least one spread: a book of 10 can be split at 1 to 9.
  if (split <= 0 || split >= source.GetSpreadCount()) return 0;
  const int n = int(m_arrBooks.size());
  const std::wstring folder1 = BookFolder(n), folder2 = BookFolder(n + 1);
  // Both books are made under staging names and renamed into place at the
  // end: a program that dies between the two renames leaves the first book
  // whole and the second one's staging folder, which the next start deletes.
  const std::wstring staging1 = StagingPathFor(folder1), staging2 = StagingPathFor(folder2);
  // Staging folders are ours; one that stays makes the creation below fail.
  for (const std::wstring& staging : {staging1, staging2})
    if (PathExists(staging) != kPathMissing) DeleteFolder(staging);
  auto dropStaging = [&] {  // what stays goes at the next start's compaction
    DeleteFolder(staging2);
    DeleteFolder(staging1);
  };
  if (!ClearFileAt(folder1) || !ClearFileAt(folder2) || PathExists(folder1) != kPathMissing ||
      PathExists(folder2) != kPathMissing || !CreateDirectoryW(staging1.c_str(), nullptr) ||
      !CreateDirectoryW(staging2.c_str(), nullptr)) {
    dropStaging();
    ShowFolderCreateError();
    return 0;
  }
  // Until the first rename succeeds, everything made is in the staging folders, so dropping those
  // two undoes it all.
  if (!SeparateBookData(source, split, staging1, staging2) || !Env().MoveFolder(staging1, folder1)) {
    dropStaging();
    return WriteFailed();
  }
  if (!Env().MoveFolder(staging2, folder2)) {
    // Taking the first book back to its staging name lets both be dropped together, so that a
    // failure leaves no half of the pair on the shelf.
    if (!Env().MoveFolder(folder1, staging1)) {
      DeleteFolder(staging2);
      MakeCurrent(m_nCurShelf);  // the first book stays, as a book of its own
      return WriteFailed();
    }
    dropStaging();
    return WriteFailed();
  }
  // The source book is touched only now, with both new books in place.
  DeleteAddFilesBeyondSpreads(source);
  // Folder n must be read before n + 1, since each entry is appended and its place must equal its
  // number.
  ReadEntry(n);
  ReadEntry(n + 1);
  MakeCurrent(m_nCurShelf);
  m_nSelBook = n;
  return 1;
}

int CShelfStore::CombineBooks(int first, int second) {
  const int n = int(m_arrBooks.size());
  if (m_nCurShelf < 0 || first < 0 || second < 0 || first >= n || second >= n || first == second ||
      !m_arrBooks[size_t(first)]->IsReadable() || !m_arrBooks[size_t(second)]->IsReadable())
    return 0;
  const std::wstring folder = BookFolder(n);
  if (!ClearFileAt(folder) || PathExists(folder) != kPathMissing) {
    ShowFolderCreateError();
    return 0;
  }
  // Tells two failures apart: while it is false the writer never ran, so the folder could not be
  // made. Once it is true the writing, a cancel (-1) or the final step ended it. A `combined` of 1
  // with a failed fill still reports a write error.
  bool made = false;
  int combined = 0;
  if (!FillNewNumberedFolder(folder, [&](const std::wstring& staging) {
        made = true;
        combined = CombineBookData(*m_arrBooks[size_t(first)]->m_pBook, *m_arrBooks[size_t(second)]->m_pBook,
                                   staging);
        return combined == 1;
      })) {
    if (!made) ShowFolderCreateError();
    else if (combined != -1) WriteFailed();  // a cancel needs no word
    return 0;
  }
  DeleteAddFilesBeyondSpreads(*m_arrBooks[size_t(first)]->m_pBook);
  ReadEntry(n);
  MakeCurrent(m_nCurShelf);
  m_nSelBook = n;
  return 1;
}
