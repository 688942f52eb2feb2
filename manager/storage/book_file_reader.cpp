#include "manager/storage/book_file_reader.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "bookmodel/book_data.h"
#include "bookmodel/portable/book_data_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/storage_env.h"
#include "foundation/user_files.h"
#include "manager/storage/app_link.h"
#include "manager/storage/book_entry.h"
#include "manager/storage/file_streams.h"
#include "manager/storage/portable/book_file.h"
#include "resources/bookmodel_ids.h"

namespace {

std::u16string ExtensionOf(const std::wstring& path) {
  std::wstring ext;
  GetPathExt(path, ext);
  return std::u16string(ext.begin(), ext.end());
}

// Files of the stream go under the book folder, in "dra" and "add" made
// when first needed.
class FolderTarget : public ExtractTarget {
 public:
  FolderTarget(const std::wstring& folder, StorageProgress* progress) : folder_(folder), progress_(progress) {}
  ~FolderTarget() override { EndFile(); }

  bool BeginFile(const std::u16string& relativePath) override {
    EndFile();
    std::wstring rel(relativePath.begin(), relativePath.end());
    size_t slash = rel.find(L'\\');
    if (slash != std::wstring::npos) {
      std::wstring sub = JoinPath(folder_, rel.substr(0, slash));
      if (PathExists(sub) != kPathFolder && !CreateDirectoryW(sub.c_str(), nullptr)) return Failed(GetLastError());
    }
    file_ = OpenFileForWriting(JoinPath(folder_, rel));
    return file_ != INVALID_HANDLE_VALUE || Failed(GetLastError());
  }
  bool WriteData(const uint8_t* data, size_t size) override {
    DWORD written = 0;
    if (!FileWriteFunction()(file_, data, DWORD(size), &written, nullptr)) return Failed(GetLastError());
    return written == size || Failed(ERROR_DISK_FULL);  // a short write: the disk filled up
  }
  bool EndFile() override {
    if (file_ == INVALID_HANDLE_VALUE) return true;
    bool ok = CloseHandle(file_) != 0 || Failed(GetLastError());
    file_ = INVALID_HANDLE_VALUE;
    return ok;
  }
  // Only a new percentage is shown: every message check is a round trip to
  // the window system, and a book has hundreds of entries.
  void Progress(uint64_t position, uint64_t total) override {
    const int percent = total > 0 ? int(position * 100 / total) : 0;
    if (percent == percent_) return;
    percent_ = percent;
    if (progress_) progress_->SetPos(percent);
    FlushPaintMessages();
  }
  // The system's code of the first write that failed; 0 while none.
  DWORD error() const { return error_; }

 private:
  bool Failed(DWORD error) {
    if (!error_) error_ = error ? error : ERROR_WRITE_FAULT;
    return false;
  }

  std::wstring folder_;
  StorageProgress* progress_;
  int percent_ = -1;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
};

}  // namespace

bool HasBookFileExtension(const std::wstring& path, int edition) {
  return ClassifyBookFileExtension(ExtensionOf(path), edition) == BookFileExtKind::kBook;
}

bool HasBookshelfFileExtension(const std::wstring& path, int edition) {
  return EqualsIgnoringAsciiCase(ExtensionOf(path), BookshelfFileExtension(edition));
}

int IdentifyBookFile(const std::wstring& path, int edition, uint8_t* header) {
  if (header) memset(header, 0, kProfileSize);
  BookFileExtKind ext = ClassifyBookFileExtension(ExtensionOf(path), edition);
  if (ext == BookFileExtKind::kOther) return 0;
  InputFile file(path);
  if (!file.IsOpen()) return 0;
  std::vector<uint8_t> head(size_t(std::min<uint64_t>(file.Length(), kIdentifyReadLimit)));
  if (file.Read(head.data(), head.size()) != head.size()) return 0;
  switch (IdentifyBookFileBytes(head.data(), head.size(), ext, edition, header)) {
    case BookFileIdentity::kBookFile: return 1;
    case BookFileIdentity::kUnsupportedVersion:
      ShowMessageBox(nullptr, LoadStringPair(IDS_LAYOUT_UNSUPPORTED_JA, IDS_LAYOUT_UNSUPPORTED_EN),
                     MB_ICONINFORMATION);
      return 0;
    default: return 0;
  }
}

int ExtractBookFile(const std::wstring& path, const std::wstring& folder, int edition,
                    const std::wstring& bookFolder, DWORD* writeError) {
  if (writeError) *writeError = 0;
  // A client of the local link keeps its books on the server's side.
  if (TheAppClient()) return 0;
  if (PathExists(folder) != kPathFolder || !HasBookFileExtension(path, edition)) return 0;
  InputFile file(path);
  if (!file.IsOpen()) return 0;
  ExtractedBook book;
  ExtractResult result;
  {
    std::unique_ptr<StorageProgress> progress = OpenProgress(100, false);
    FolderTarget target(folder, progress.get());
    result = ReadEditableStream(file, file.Length(), edition, target, book);
    if (result == ExtractResult::kWriteFailed && writeError) *writeError = target.error();
  }
  if (result != ExtractResult::kDone) return 0;

  // The reader finds attached files by name in "add"; a full path that the
  // record cannot hold whole is stored bare.
  const std::wstring addFolder = JoinPath(bookFolder.empty() ? folder : bookFolder, L"add");
  for (_SPADD& add : book.addFiles) {
    std::wstring full = JoinPath(addFolder, std::wstring(add.path.begin(), add.path.end()));
    if (full.size() < kSpaddPathUnits) add.path.assign(full.begin(), full.end());
  }
  // The identifier the entry would otherwise add with a second write.
  if (book.profile->BookId().empty()) book.profile->SetBookId(MakeBookId());
  VectorSink sink;
  WriteBookDataBytes(*book.profile, book.imageNames, INT32_MAX, book.clipArts, book.addFiles, book.links,
                     book.shapes, sink);
  // A new file in the new book's folder, unflushed like the photos beside
  // it: there is no older version to keep, and flushing it would wait for
  // every photo just written to reach the disk.
  OutputFile data(JoinPath(folder, kBookDataFileName));
  data.Write(sink.bytes().data(), sink.bytes().size());
  if (data.Close()) return 1;
  if (writeError) *writeError = data.Error();
  return 0;
}
