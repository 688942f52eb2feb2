#include "manager/storage/shelf_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "bookmodel/portable/book_profile.h"
#include "bookmodel/recycle_folder.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/user_files.h"
#include "foundation/whole_file.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/step_times.h"
#include "manager/storage/app_link.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/book_split.h"
#include "manager/storage/data_root.h"
#include "manager/storage/file_streams.h"
#include "manager/storage/leftovers.h"
#include "manager/storage/portable/bookshelf_file.h"
#include "manager/storage/recycle_ops.h"
#include "manager/storage/storage_env.h"
#include "resources/disc_output_ids.h"
#include "resources/manager_ids.h"
#include "resources/manager_notices_ids.h"
#include "resources/bookmodel_ids.h"

namespace {

// Small enough to stay in the processor's cache between the read and the
// write: with pieces of several megabytes a copy ran at a third of the speed.
constexpr size_t kShelfCopyPiece = 256 << 10;


template <class T>
void Rotate(std::vector<T>& items, int from, int to) {
  if (from < to)
    std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
  else
    std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
}

bool CopyPieces(ByteSource& from, ByteSink& to, uint64_t length, std::vector<uint8_t>& buffer,
                const std::function<void(uint64_t)>& advanced) {
  while (length > 0) {
    size_t piece = size_t(std::min<uint64_t>(length, buffer.size()));
    if (from.Read(buffer.data(), piece) != piece) return false;
    to.Write(buffer.data(), piece);
    length -= piece;
    if (advanced) advanced(piece);
  }
  return true;
}

// Makes a new numbered folder whole or not at all: `fill` writes it under a
// staging name, which is then renamed into place. A file in its place goes;
// an existing folder is never taken (it may be a book the lists do not show).
bool FillNewNumberedFolder(const std::wstring& path, const std::function<bool(const std::wstring&)>& fill) {
  if (!ClearFileAt(path) || PathExists(path) != kPathMissing) return false;
  const std::wstring staging = StagingPathFor(path);
  // A leftover of ours; should it stay, the folder below cannot be made.
  if (PathExists(staging) != kPathMissing) DeleteFolder(staging);
  if (!ClearFileAt(staging) || !CreateDirectoryW(staging.c_str(), nullptr)) return false;
  if (fill(staging) && Env().MoveFolder(staging, path)) return true;
  DeleteFolder(staging);  // ours; what stays goes at the next start's compaction
  return false;
}

// Copies a shelf or book folder into its new numbered folder with a
// cancellable progress window; on failure or cancel nothing is left.
bool CopyIntoNewFolder(const std::wstring& source, const std::wstring& target) {
  return FillNewNumberedFolder(target, [&](const std::wstring& staging) {
    uint64_t total = 0, done = 0;
    int result;
    {
      std::unique_ptr<StorageProgress> progress = OpenProgress(100, true);
      result = CopyFolderWithProgress(source, staging, false, progress.get(), total, done, false);
    }
    if (result == 0) ShowCopyError(source, target);
    return result == 1;
  });
}

}  // namespace

CShelfStore::CShelfStore(const ShelfStoreSettings& settings)
    : m_settings(settings), m_writer([](const std::wstring& path, CBook& book) {
        return WriteBookFile(nullptr, path, {&book, kBookFileEditable}) == 1;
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
  m_arrShelves[size_t(shelf)]->SetTitle(title);
  return m_arrShelves[size_t(shelf)]->Save(ShelfFolder(shelf)) ? 1 : 0;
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

// Books.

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

CBok* CShelfStore::ReadEntry(int book) {
  auto entry = std::make_unique<CBok>(m_settings.edition, m_settings.useRegIni);
  entry->LoadFromFolder(m_settings.dataRoot, BookFolder(book));
  CBok* raw = entry.get();
  AppendBook(std::move(entry));
  return raw;
}

void CShelfStore::AppendBook(std::unique_ptr<CBok> entry) {
  Suspend();
  m_arrBooks.push_back(std::move(entry));
  m_arrShelves[size_t(m_nCurShelf)]->m_nBookCount = int(m_arrBooks.size());
  m_nSelBook = int(m_arrBooks.size()) - 1;
  Resume();
}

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
        ApplyProtoSettings(*entry->m_pBook, m_settings.useRegIni);
        return SaveBookData(JoinPath(staging, kBookDataFileName), entry->m_pBook.get(), TRUE) == 1;
      }))
    return 0;
  entry->LoadFromFolder(m_settings.dataRoot, folder);
  AppendBook(std::move(entry));
  EditSelectedBook();
  return 1;
}

int CShelfStore::DuplicateBook(int book) {
  if (m_nCurShelf < 0 || book < 0 || book >= int(m_arrBooks.size())) return 0;
  const std::wstring source = BookFolder(book), target = BookFolder(int(m_arrBooks.size()));
  if (PathExists(target) != kPathMissing) {
    ShowFolderCreateError();
    return 0;
  }
  if (!CopyIntoNewFolder(source, target)) return 0;
  ReadEntry(int(m_arrBooks.size()));
  MakeCurrent(m_nCurShelf);
  m_nSelBook = int(m_arrBooks.size()) - 1;
  return 1;
}

int CShelfStore::DeleteBook(int book) {
  if (m_nCurShelf < 0 || book < 0 || book >= int(m_arrBooks.size())) return 0;
  const std::wstring folder = BookFolder(book);
  if (PathExists(folder) != kPathMissing) {
    if (m_settings.recycle && !MoveFolderIntoRecycle(*m_settings.recycle, folder)) return 0;
    if (!DeleteFolder(folder)) {
      MakeCurrent(m_nCurShelf);
      return 0;
    }
  }
  const int n = int(m_arrBooks.size());
  RemoveBookEntry(book);
  if (ShortenSequence(ShelfFolder(m_nCurShelf), book, n) != RenameOutcome::kDone) {
    MakeCurrent(m_nCurShelf);  // compacts and reads the books again
    return 1;
  }
  if (!m_arrBooks.empty()) {
    MakeCurrent(m_nCurShelf);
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
      for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        m_arrBooks[size_t(i)]->m_pBook->m_strBookDir = BookFolder(i);
      Resume();
      m_nSelBook = to;
      return 1;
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
  if (!Env().MoveFolder(BookFolder(book), NumberedPath(targetShelf, FirstFreeNumber(targetShelf)))) return 0;
  const int n = int(m_arrBooks.size());
  RemoveBookEntry(book);
  // A renumbering cut short is finished by the compaction right after.
  ShortenSequence(ShelfFolder(m_nCurShelf), book, n);
  m_arrShelves[size_t(m_nCurShelf)]->m_nBookCount = CompactShelfFolders(ShelfFolder(m_nCurShelf));
  MakeCurrent(shelf);
  return 1;
}

int CShelfStore::RunEditorForBook(bool edit) {
  const int edition = m_settings.edition;
  if (edition == 4) edit = false;
  const int s = m_nSelBook;
  if (m_nCurShelf < 0 || s < 0 || s >= int(m_arrBooks.size())) return 0;
  if (const CBok& entry = *m_arrBooks[size_t(s)]; !entry.IsReadable()) {
    const bool old = entry.m_state == BookEntryState::kOldStorage;
    std::wstring format = old ? LoadStringPair(IDS_OLD_BOOK_NOT_OPENED_JA, IDS_OLD_BOOK_NOT_OPENED_EN)
                              : LoadStringPair(IDS_BOOK_NOT_OPENED_JA, IDS_BOOK_NOT_OPENED_EN);
    ShowMessageBox(nullptr, FormatText(format.c_str(), BookFolder(s).c_str()), MB_ICONINFORMATION);
    return 0;
  }
  CBks& shelf = *m_arrShelves[size_t(m_nCurShelf)];
  shelf.Save(ShelfFolder(m_nCurShelf));  // as in SaveShelves: the title is on disk already
  if (m_arrBooks[size_t(s)]->m_pBook->GetSpreadCount() == 0 && edition != 4) edit = true;

  std::wstring title;
  shelf.GetTitle(title);
  // What the editor shows and where it opens: a write that fails leaves the
  // value before, and no book depends on it.
  const bool ini = m_settings.useRegIni;
  WriteProfileStringEx(L"app", L"bkstitle", title.c_str(), ini);

  EditorFrame* frame = m_settings.frame;
  std::wstring command = L"\"" + m_settings.programFolder + L"Pagewright.bin\" ";
  if (edit) {
    command += L"\"" + BookFolder(s) + L"\"";
    if (frame) {
      RECT r = frame->WindowRect();
      WriteProfileIntEx(L"rect", L"left", r.left, ini);
      WriteProfileIntEx(L"rect", L"top", r.top, ini);
      WriteProfileIntEx(L"rect", L"right", r.right, ini);
      WriteProfileIntEx(L"rect", L"bottom", r.bottom, ini);
    }
  } else {
    command += L"\"" + BookFolder(s) + L"\\data\" nobanner";
  }
  wchar_t shortRoot[256] = {};
  if (!GetShortPathNameW(m_settings.dataRoot.c_str(), shortRoot, 256)) wcsncpy(shortRoot, m_settings.dataRoot.c_str(), 255);
  command += L" bookroot=" + std::wstring(shortRoot);
  if (m_settings.recycle) command += L" recycle";
  command += FormatText(L" mngchwnd=%X", unsigned(uintptr_t(frame ? frame->ViewHandle() : nullptr)));
  // The local link's objects, when they exist: the editor keeps the numbers
  // only as a sign of the link and never reads through them.
  if (const CAppSvr* server = TheAppServer())
    command += L" pAppSvr=" + std::to_wstring(int64_t(uintptr_t(server)));
  if (const CAppCli* client = TheAppClient())
    command += L" pAppCli=" + std::to_wstring(int64_t(uintptr_t(client)));

  if (frame) frame->Hide();
  const int code = ExecuteAndWait(command);
  if (code != 0 && frame) {
    RECT r = {GetProfileIntEx(L"rect", L"left", 0, ini), GetProfileIntEx(L"rect", L"top", 0, ini),
              GetProfileIntEx(L"rect", L"right", 0, ini), GetProfileIntEx(L"rect", L"bottom", 0, ini)};
    if (r.right > r.left && r.bottom > r.top) frame->MoveTo(r);
  }
  if (frame) frame->Show();
  if (m_settings.recycle) m_settings.recycle->Refresh();
  WriteProfileStringEx(L"app", L"bkstitle", nullptr, ini);
  return code;
}

void CShelfStore::EditSelectedBook() {
  const int s = m_nSelBook;
  if (s < 0 || s >= int(m_arrBooks.size())) return;
  RunEditorForBook(true);
  if (m_settings.edition == 4) return;
  auto entry = std::make_unique<CBok>(m_settings.edition, m_settings.useRegIni);
  entry->LoadFromFolder(m_settings.dataRoot, BookFolder(s));
  Suspend();
  m_arrBooks[size_t(s)] = std::move(entry);
  Resume();
}

// Book and bookshelf files.

int CShelfStore::ImportBookFile(const uint8_t* header, const std::wstring& path) {
  if (m_nCurShelf < 0 || m_nCurShelf >= int(m_arrShelves.size())) return 0;
  const std::u16string id = header ? GetUtf16Field(header, kProfileTextUnits) : std::u16string();
  if (!id.empty()) {
    for (size_t i = 0; i < m_arrBooks.size(); ++i) {
      if (m_arrBooks[i]->IsReadable() && m_arrBooks[i]->m_pBook->m_profile.BookId() == id) {
        m_nSelBook = int(i);
        RunEditorForBook(false);
        return 1;
      }
    }
  }
  if (!HasBookFileExtension(path, m_settings.edition)) return 0;
  const std::wstring folder = BookFolder(int(m_arrBooks.size()));
  if (PathExists(folder) != kPathMissing) return 0;
  if (!FillNewNumberedFolder(folder, [&](const std::wstring& staging) {
        return ExtractBookFile(path, staging, m_settings.edition, folder) == 1;
      }))
    return 0;
  ReadEntry(int(m_arrBooks.size()));
  return 1;
}

namespace {

// The export writes nothing when one book cannot be written; the user learns
// which one.
int ExportFailed(const std::wstring& bookFolder) {
  std::wstring format = bookFolder.empty() ? LoadStringPair(IDS_WRITE_ERROR_JA, IDS_WRITE_ERROR_EN)
                                           : LoadStringPair(IDS_SHELF_EXPORT_BOOK_FAILED_JA,
                                                            IDS_SHELF_EXPORT_BOOK_FAILED_EN);
  ShowMessageBox(nullptr, FormatText(format.c_str(), bookFolder.c_str()), MB_ICONEXCLAMATION);
  return 0;
}

}  // namespace

int CShelfStore::ExportShelfFile(const std::wstring& path) {
  if (TheAppClient()) return 0;  // a link's client leaves shelf files to the server
  if (m_nCurShelf < 0 || !m_writer) return 0;
  for (size_t i = 0; i < m_arrBooks.size(); ++i)
    if (!m_arrBooks[i]->IsReadable()) return ExportFailed(BookFolder(int(i)));
  const std::wstring shelfFolder = ShelfFolder(m_nCurShelf);
  m_arrShelves[size_t(m_nCurShelf)]->Save(shelfFolder);  // as in SaveShelves: the title is on disk already

  std::wstring partial = path + L".tmp";
  MakeUniquePath(partial);
  const RecordedTemporaryFile partialRecord(partial, kPartialShelfFileKey, m_settings.useRegIni);
  // Each book is written whole into a folder of ours in the data root before
  // it is copied into the file; the next start's compaction deletes the
  // folder should the manager end half-way. A data root that takes no
  // writing (a bookshelf disc) leaves it to the temporary folder.
  std::wstring bookFolder = StagingPathFor(JoinPath(m_settings.dataRoot, L"bookshelf"));
  if (PathExists(bookFolder) != kPathMissing) DeleteFolder(bookFolder);  // ours; else the folder cannot be made
  if (!CreateDirectoryW(bookFolder.c_str(), nullptr)) {
    MakeTempFileName(bookFolder, L".tmp");
    if (!CreateDirectoryW(bookFolder.c_str(), nullptr)) return ExportFailed({});
  }
  struct FolderRemoval {
    const std::wstring& folder;
    ~FolderRemoval() { DeleteFolder(folder); }  // ours; what stays goes at the next start
  } removal{bookFolder};
  bool ok;
  std::wstring failedBook;
  {
    OutputFile out(partial);
    ok = out.IsOpen();
    // A shelf without its profile or information file goes out with empty ones.
    std::vector<uint8_t> profile, info;
    ReadWholeFile(JoinPath(shelfFolder, kShelfProfileFileName), profile);
    ReadWholeFile(JoinPath(shelfFolder, kShelfInfoFileName), info);
    BookshelfHeader header{std::move(profile), std::move(info)};
    if (ok) WriteBookshelfHeader(header, out);
    std::vector<uint8_t> buffer;
    for (size_t i = 0; ok && i < m_arrBooks.size(); ++i) {
      FlushPaintMessages();
      const std::wstring bookFile = JoinPath(bookFolder, L"book.tmp");
      ok = m_writer(bookFile, *m_arrBooks[i]->m_pBook);
      if (!ok) failedBook = BookFolder(int(i));
      {
        InputFile in(bookFile);
        ok = ok && in.IsOpen() && in.Length() <= 0xFFFFFFFFull;
        if (ok) {
          if (buffer.empty()) buffer.resize(kShelfCopyPiece);
          WriteBookLength(uint32_t(in.Length()), out);
          ok = CopyPieces(in, out, in.Length(), buffer, nullptr);
        }
      }
      DeleteFileForce(bookFile);  // in our folder, which goes at the end
    }
    ok = ok && out.Flush();
    ok = out.Close() && ok;
  }
  if (ok) {
    // A read-only file the rename cannot replace fails the rename itself.
    if (PathExists(path) == kPathFile) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ok = MoveUserFile(partial, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!ok) return ExportFailed(failedBook);  // the partial file goes with its record
  ShowMessageBox(nullptr, LoadStringPair(IDS_DONE_JA, IDS_DONE_EN), MB_ICONINFORMATION);
  return 1;
}

namespace {

// The books of a bookshelf file after its header, each extracted into a
// numbered book folder of `shelf` (the new shelf's staging folder; `final`
// is where it will be). Each book passes through a book file of its own in
// the staging folder, so that nothing of it outlives the import. The number
// of books that could not be read.
int ExtractShelfBooks(InputFile& in, uint64_t position, const std::wstring& shelf, const std::wstring& final,
                      int edition) {
  const uint64_t length = in.Length();
  const std::u16string ext = BookFileExtension(edition);
  const std::wstring bookFile = JoinPath(shelf, L"book" + std::wstring(ext.begin(), ext.end()));
  int notRead = 0, books = 0;
  std::vector<uint8_t> buffer;
  std::unique_ptr<StorageProgress> progress = OpenProgress(100, false);
  auto advanced = [&](uint64_t piece) {
    position += piece;
    if (progress && length) progress->SetPos(int(position * 100 / length));
    FlushPaintMessages();
  };
  for (;;) {
    uint32_t bookLength = 0;
    NextBook next = ReadNextBookLength(in, length - std::min(position, length), bookLength);
    if (next == NextBook::kEnd) break;
    if (next == NextBook::kCutShort) {
      ++notRead;
      break;
    }
    position += 4;
    bool copied;
    {
      OutputFile out(bookFile);
      if (!out.IsOpen()) {
        ++notRead;
        break;
      }
      // One buffer for every piece, no larger than the largest piece met.
      const size_t piece = size_t(std::min<uint64_t>(kShelfCopyPiece, std::max<uint32_t>(bookLength, 1)));
      if (buffer.size() < piece) buffer.resize(piece);
      copied = CopyPieces(in, out, bookLength, buffer, advanced);
      copied = out.Close() && copied;
    }
    const std::wstring folder = NumberedPath(shelf, books);
    std::vector<uint8_t> header(kProfileSize);
    bool imported = copied && IdentifyBookFile(bookFile, edition, header.data()) &&
                    CreateDirectoryW(folder.c_str(), nullptr) &&
                    ExtractBookFile(bookFile, folder, edition, NumberedPath(final, books)) == 1;
    if (imported) {
      ++books;
    } else {
      ++notRead;
      DeleteFolder(folder);  // the part of a book that could not be read; it was never a book of the shelf
    }
    // Inside the staging folder: should this fail, the rename of the shelf
    // into place fails too, and the staging folder goes with it.
    DeleteFileForce(bookFile);
    if (!copied) break;
  }
  return notRead;
}

// A bookshelf import that made no shelf, and why the user sees none.
int ImportFailed(const std::wstring& path) {
  const std::wstring format = LoadStringPair(IDS_SHELF_IMPORT_FAILED_JA, IDS_SHELF_IMPORT_FAILED_EN);
  ShowMessageBox(nullptr, FormatText(format.c_str(), path.c_str()), MB_ICONEXCLAMATION);
  return 0;
}

bool WriteShelfFile(const std::wstring& folder, const wchar_t* name, const std::vector<uint8_t>& bytes) {
  return bytes.empty() || WriteFileData(JoinPath(folder, name), bytes.data(), bytes.size());
}

}  // namespace

int CShelfStore::ImportShelfFile(const std::wstring& path) {
  if (TheAppClient()) return 0;  // a link's client leaves shelf files to the server
  if (!HasBookshelfFileExtension(path, m_settings.edition)) return 0;
  InputFile in(path);
  BookshelfHeader header;
  if (!in.IsOpen() || !ReadBookshelfHeader(in, in.Length(), header)) return 0;
  if (IsJapaneseSystem() &&
      ShowMessageBox(nullptr, LoadResourceString(IDS_ASK_IMPORT_SHELF_JA), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 1;

  // The whole shelf, books and all, is made beside its place and renamed
  // into place at the end: a manager ended half-way leaves no shelf that
  // looks whole.
  const int index = int(m_arrShelves.size());
  const std::wstring folder = ShelfFolder(index);
  int notRead = 0;
  if (!FillNewNumberedFolder(folder, [&](const std::wstring& staging) {
        if (!WriteShelfFile(staging, kShelfProfileFileName, header.shelfProfile) ||
            !WriteShelfFile(staging, kShelfInfoFileName, header.shelfInfo))
          return false;
        const uint64_t position = 8 + kBookshelfMagicSize + header.shelfProfile.size() + header.shelfInfo.size();
        notRead = ExtractShelfBooks(in, position, staging, folder, m_settings.edition);
        return true;
      }))
    return ImportFailed(path);

  auto shelf = std::make_unique<CBks>();
  shelf->Load(folder);
  shelf->m_nBookCount = CompactShelfFolders(folder);
  m_arrShelves.push_back(std::move(shelf));
  MakeCurrent(index);
  if (notRead == 0) {
    ShowMessageBox(nullptr, LoadStringPair(IDS_DONE_JA, IDS_DONE_EN), MB_ICONINFORMATION);
  } else {
    std::wstring format = LoadStringPair(IDS_BOOKS_NOT_READ_JA, IDS_BOOKS_NOT_READ_EN);
    ShowMessageBox(nullptr, FormatText(format.c_str(), notRead), MB_ICONINFORMATION);
  }
  return 1;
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
  if (!SeparateBookData(source, split, staging1, staging2) || !Env().MoveFolder(staging1, folder1)) {
    dropStaging();
    return WriteFailed();
  }
  if (!Env().MoveFolder(staging2, folder2)) {
    if (!Env().MoveFolder(folder1, staging1)) {
      DeleteFolder(staging2);
      MakeCurrent(m_nCurShelf);  // the first book stays, as a book of its own
      return WriteFailed();
    }
    dropStaging();
    return WriteFailed();
  }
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
  ReadEntry(n);
  MakeCurrent(m_nCurShelf);
  m_nSelBook = n;
  return 1;
}
