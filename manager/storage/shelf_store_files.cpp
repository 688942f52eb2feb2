// The store's book files and bookshelf files: a book file imported into the
// current shelf, the current shelf exported as a bookshelf file, and a
// bookshelf file imported as a new shelf.
#include "foundation/storage_env.h"
#include "foundation/user_files.h"
#include "manager/storage/shelf_store.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "bookmodel/book_file.h"
#include "bookmodel/portable/book_profile.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/whole_file.h"
#include "manager/storage/app_link.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/data_root.h"
#include "manager/storage/file_streams.h"
#include "manager/storage/leftovers.h"
#include "manager/storage/new_folder.h"
#include "manager/storage/portable/bookshelf_file.h"
#include "resources/bookmodel_ids.h"
#include "resources/disc_output_ids.h"
#include "resources/manager_ids.h"
#include "resources/manager_notices_ids.h"

namespace {

// Small enough to stay in the processor's cache between the read and the
// write: with pieces of several megabytes a copy ran at a third of the speed.
constexpr size_t kShelfCopyPiece = 256 << 10;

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

}  // namespace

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
  // writing (a bookshelf disc) leaves it to the temporary folder, where the
  // settings name it for the next start.
  std::wstring bookFolder = StagingPathFor(JoinPath(m_settings.dataRoot, L"bookshelf"));
  if (PathExists(bookFolder) != kPathMissing) DeleteFolder(bookFolder);  // ours; else the folder cannot be made
  std::optional<RecordedTemporaryFolder> fallback;
  if (!CreateDirectoryW(bookFolder.c_str(), nullptr)) {
    MakeTempFileName(bookFolder, L".tmp");
    if (!fallback.emplace(bookFolder, kShelfExportFolderKey, m_settings.useRegIni).Made()) return ExportFailed({});
  }
  struct FolderRemoval {
    const std::wstring& folder;
    ~FolderRemoval() { DeleteFolder(folder); }  // ours; what stays goes at the next start
  } removal{bookFolder};
  bool ok;
  std::wstring failedBook;
  m_exportNotFound.clear();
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
  if (!m_exportNotFound.empty())
    ShowMessageBox(nullptr, BookFileNotFoundText(m_exportNotFound), MB_ICONEXCLAMATION);
  ShowMessageBox(nullptr, LoadStringPair(IDS_DONE_JA, IDS_DONE_EN), MB_ICONINFORMATION);
  return 1;
}

namespace {

// What became of the books of a bookshelf file that were not imported.
struct ShelfBooksLeft {
  int notRead = 0;     // damaged: skipped, or the file ended in one
  int notWritten = 0;  // the book a write failed on, and every one after it
  DWORD writeError = 0;
};

// The books from `position` to the end of the file, a book cut short by the
// end counted too.
int CountBooksFrom(InputFile& in, uint64_t position) {
  const uint64_t length = in.Length();
  int books = 0;
  uint32_t bookLength = 0;
  while (position <= length && in.Seek(position)) {
    const NextBook next = ReadNextBookLength(in, length - position, bookLength);
    if (next == NextBook::kEnd) break;
    ++books;
    if (next == NextBook::kCutShort) break;
    position += 4 + uint64_t(bookLength);
  }
  return books;
}

// The books of a bookshelf file after its header, each extracted into a
// numbered book folder of `shelf` (the new shelf's staging folder; `final`
// is where it will be). Each book passes through a book file of its own in
// the staging folder, so that nothing of it outlives the import. A damaged
// book is skipped; a write that fails (a full disk) ends the import there,
// as every book after it would fail the same way.
ShelfBooksLeft ExtractShelfBooks(InputFile& in, uint64_t position, const std::wstring& shelf,
                                 const std::wstring& final, int edition) {
  const uint64_t length = in.Length();
  const std::u16string ext = BookFileExtension(edition);
  const std::wstring bookFile = JoinPath(shelf, L"book" + std::wstring(ext.begin(), ext.end()));
  ShelfBooksLeft left;
  int books = 0;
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
      ++left.notRead;
      break;
    }
    position += 4;
    const uint64_t bookEnd = position + bookLength;
    bool read = true;  // the book's bytes came whole out of the bookshelf file
    DWORD writeError = 0;
    {
      OutputFile out(bookFile);
      if (out.IsOpen()) {
        // One buffer for every piece, no larger than the largest piece met.
        const size_t piece = size_t(std::min<uint64_t>(kShelfCopyPiece, std::max<uint32_t>(bookLength, 1)));
        if (buffer.size() < piece) buffer.resize(piece);
        read = CopyPieces(in, out, bookLength, buffer, advanced);
        out.Close();
      }
      writeError = out.Error();
    }
    const std::wstring folder = NumberedPath(shelf, books);
    bool imported = false;
    std::vector<uint8_t> header(kProfileSize);
    if (read && !writeError && IdentifyBookFile(bookFile, edition, header.data())) {
      if (!CreateDirectoryW(folder.c_str(), nullptr))
        writeError = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
      else
        imported = ExtractBookFile(bookFile, folder, edition, NumberedPath(final, books), &writeError) == 1;
    }
    if (imported) {
      ++books;
    } else {
      if (!writeError) ++left.notRead;
      DeleteFolder(folder);  // the part of a book that could not be imported; it was never a book of the shelf
    }
    // Inside the staging folder: should this fail, the rename of the shelf
    // into place fails too, and the staging folder goes with it.
    DeleteFileForce(bookFile);
    if (writeError) {
      left.writeError = writeError;
      left.notWritten = 1 + CountBooksFrom(in, bookEnd);
      break;
    }
    if (!read) break;  // where the next book starts cannot be known
  }
  return left;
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
  ShelfBooksLeft left;
  if (!FillNewNumberedFolder(folder, [&](const std::wstring& staging) {
        if (!WriteShelfFile(staging, kShelfProfileFileName, header.shelfProfile) ||
            !WriteShelfFile(staging, kShelfInfoFileName, header.shelfInfo))
          return false;
        const uint64_t position = 8 + kBookshelfMagicSize + header.shelfProfile.size() + header.shelfInfo.size();
        left = ExtractShelfBooks(in, position, staging, folder, m_settings.edition);
        return true;
      }))
    return ImportFailed(path);

  auto shelf = std::make_unique<CBks>();
  shelf->Load(folder);
  shelf->m_nBookCount = CompactShelfFolders(folder);
  m_arrShelves.push_back(std::move(shelf));
  MakeCurrent(index);
  // The books written so far stay a shelf: the user sees what came in, and
  // why the rest did not.
  if (left.notWritten > 0) {
    std::wstring format = LoadStringPair(IDS_SHELF_IMPORT_WRITE_FAILED_JA, IDS_SHELF_IMPORT_WRITE_FAILED_EN);
    ShowMessageBox(nullptr,
                   FormatText(format.c_str(), path.c_str(), WriteErrorReason(left.writeError).c_str(),
                              left.notRead + left.notWritten),
                   MB_ICONEXCLAMATION);
  } else if (left.notRead == 0) {
    ShowMessageBox(nullptr, LoadStringPair(IDS_DONE_JA, IDS_DONE_EN), MB_ICONINFORMATION);
  } else {
    std::wstring format = LoadStringPair(IDS_BOOKS_NOT_READ_JA, IDS_BOOKS_NOT_READ_EN);
    ShowMessageBox(nullptr, FormatText(format.c_str(), left.notRead), MB_ICONINFORMATION);
  }
  return 1;
}
