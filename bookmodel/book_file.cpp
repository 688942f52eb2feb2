/*
 * Writes a book to disk as one file, either an editable stream or a web book of rendered pages.
 * WriteBookFile checks the request and picks the writer by flag. Both writers send their bytes
 * through a ReplacingFileSink into a temporary file beside the target, and only its Commit touches
 * the target. Source files are pulled in one after another through a Win32FileReader. A failure of
 * the sink is reported ahead of whatever was being carried at the time, and the text functions at
 * the end turn the recorded failure into a message.
 */
#include "bookmodel/book_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "bookmodel/book.h"
#include "bookmodel/book_prompts.h"
#include "bookmodel/portable/book_file_stream.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/random_id.h"
#include "foundation/recorded_temporary_file.h"
#include "foundation/user_files.h"
#include "foundation/wide_text.h"
#include "resources/bookmodel_ids.h"

namespace {


// Empty unless SetBookPageRenderer has filled it, in which case WriteWebBookFile prefers it to
// DefaultBookPageRenderer. As a function-local static it is constructed at first use, whatever the
// order in which other files' statics are initialised.
BookPageRenderer& PageRendererOverride() {
  static BookPageRenderer renderer;
  return renderer;
}

// Holds at most one open file: Open closes the previous one first, so a single reader serves all
// the files of a book in turn.
class Win32FileReader : public StreamFileReader {
 public:
  ~Win32FileReader() override { Close(); }
  // kMissing covers a path that is not there or that names a folder; any other refusal, such as
  // denied access, is kUnreadable. `size` is set only when the result is kOpen.
  Status Open(const std::u16string& path, uint64_t& size) override {
    Close();
    const std::wstring name = ToWide(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kMissing : kUnreadable;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kMissing;
    // Sharing for writing as well lets a file be read while another program still holds it open
    // for writing.
    handle_ = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER length = {};
    if (handle_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle_, &length)) {
      // Either call may have failed; Close copes with both, as it does nothing for an invalid
      // handle.
      Close();
      return kUnreadable;
    }
    size = uint64_t(length.QuadPart);
    return kOpen;
  }
  size_t Read(void* buffer, size_t size) override {
    size_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // A short read is followed by another try, so a result below `size` means that the file ended,
    // a read failed or nothing was open. ReadFile counts in a DWORD, hence pieces of at most 1
    // GiB: a 2.5 GiB request takes pieces of 1, 1 and 0.5 GiB.
    while (handle_ != INVALID_HANDLE_VALUE && total < size) {
      DWORD piece = DWORD(std::min<size_t>(size - total, 1u << 30)), got = 0;
      if (!ReadFile(handle_, out + total, piece, &got, nullptr) || got == 0) break;
      total += got;
    }
    return total;
  }
  void Close() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    // Resetting the handle makes Close repeatable, which Open and the destructor rely on.
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Streams into a new file beside the target; Commit puts it in the target's
// place. Until then the target is untouched, and an uncommitted file is
// removed; with a key the settings name it while it exists.
class ReplacingFileSink : public ByteSink {
 public:
  // The temporary file goes into the target's own folder, so that Commit's move is a rename within
  // one volume and not a copy. The constructor cannot return a failure; callers must ask IsOpen
  // before writing.
  ReplacingFileSink(const std::wstring& target, const BookFileRequest& request) : target_(target) {
    std::wstring folder;
    GetPathFolder(target, folder);
    wchar_t name[MAX_PATH];
    // With 0 as its number GetTempFileNameW picks a free name and also creates the empty file,
    // which reserves the name.
    if (folder.empty() || !GetTempFileNameW(folder.c_str(), L"bw", 0, name)) {
      error_ = folder.empty() ? DWORD(ERROR_PATH_NOT_FOUND) : GetLastError();
      return;
    }
    temp_ = name;
    // Recorded before the first byte is written, so the settings already name the file while it
    // fills up.
    if (request.temporaryKey) record_.emplace(temp_, request.temporaryKey, request.book->m_bUseRegIni != 0);
    // The share mode of 0 keeps other programs out while the file is incomplete. CREATE_ALWAYS
    // reopens the empty file made above.
    handle_ = CreateFileW(temp_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      error_ = GetLastError();
      // Our own empty file; when it cannot go, nothing of the user's is in it.
      DeleteFileW(temp_.c_str());
    }
  }
  ~ReplacingFileSink() override {
    // The handle has to go first: the file was opened without sharing, so it could not be deleted
    // while open.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    // The target was never touched; a temporary that cannot be removed is
    // only ours, named "bw*.tmp".
    if (!committed_ && !temp_.empty()) DeleteFileW(temp_.c_str());
  }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Failed() const { return failed_ || !IsOpen(); }
  // The system's code of the first failure.
  DWORD Error() const { return error_; }
  void Write(const void* data, size_t size) override {
    const auto* in = static_cast<const uint8_t*>(data);
    // After one failed piece Failed() ends this loop and turns later Writes into no-ops. That
    // keeps error_ at the first code and lets callers write several blocks before they check.
    while (!Failed() && size > 0) {
      DWORD piece = DWORD(std::min<size_t>(size, 1u << 30)), written = 0;
      if (!FileWriteFunction()(handle_, in, piece, &written, nullptr)) {
        failed_ = true;
        error_ = GetLastError();
      } else if (written != piece) {  // a short write: the disk filled up
        // A short write counts as success for the system and sets no error, so the code is
        // supplied here.
        failed_ = true;
        error_ = ERROR_DISK_FULL;
      }
      in += piece;
      size -= piece;
    }
  }
  bool Commit() {
    // Flushed before the rename, so that the target's name does not come to stand for data not yet
    // on the disk. The handle is then closed because an unshared open file cannot be renamed.
    if (Failed() || !FlushFileBuffers(handle_)) return false;
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    // Looked up again although WriteBookFile has checked for a folder: writing a book takes time,
    // and the path may have changed since. The attributes are also what is put back if the rename
    // fails.
    DWORD attributes = GetFileAttributesW(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // A read-only older file would refuse the rename; it keeps its own
    // attributes should the rename fail all the same.
    const bool cleared = attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_NORMAL &&
                         SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Once set, committed_ keeps the destructor from deleting by the temporary name.
    committed_ = MoveUserFile(temp_, target_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!committed_ && cleared) {
      const DWORD error = GetLastError();  // the rename's, for the message
      SetFileAttributesW(target_.c_str(), attributes);
      SetLastError(error);
    }
    return committed_;
  }

 private:
  std::wstring target_, temp_;
  // Goes after the destructor's own removal of the file.
  std::optional<RecordedTemporaryFile> record_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool failed_ = false;
  bool committed_ = false;
  DWORD error_ = 0;
};

// Returns 0, the failure result of WriteBookFile, so that callers can record and leave in one
// statement. A zero code becomes ERROR_WRITE_FAULT, so a kWrite failure carries a nonzero code.
int WriteFailed(BookFileFailure& failure, DWORD error) {
  failure.kind = BookFileFailure::kWrite;
  failure.error = error ? error : DWORD(ERROR_WRITE_FAULT);
  return 0;
}

// A page that could not be made, unless the new file had failed before.
int PageFailed(const ReplacingFileSink& out, BookFileFailure& failure) {
  if (out.Failed()) return WriteFailed(failure, out.Error());
  failure.kind = BookFileFailure::kPage;
  return 0;
}

// A failed write into the new file is told before whatever was being carried
// when the writer noticed it.
int StreamFailed(const ReplacingFileSink& out, const StreamFailure& stream, BookFileFailure& failure) {
  if (out.Failed()) return WriteFailed(failure, out.Error());
  // Stream failures other than kTooLarge are all told as unreadable.
  failure.kind = stream.kind == StreamFailure::kTooLarge ? BookFileFailure::kTooLarge : BookFileFailure::kUnreadable;
  failure.file = ToWide(stream.path);
  return 0;
}

// Commit leaves the system's code of the flush or rename that failed.
int CommitFailed(const ReplacingFileSink& out, BookFileFailure& failure) {
  return WriteFailed(failure, out.Failed() ? out.Error() : GetLastError());
}

std::wstring FileNameOf(const std::wstring& path) {
  std::wstring name;
  GetPathFileName(path, name);
  return name;
}

EditableBookContent CollectEditableContent(CBook& book) {
  EditableBookContent c;
  // A pointer into the book, not a copy: the content must not outlive the book. The object records
  // below are copied.
  c.profile = &book.m_profile;
  for (int i = 0, n = book.GetImageCount(); i < n; ++i) {
    CFrame* frame = book.GetImageFrame(i);
    // Unused frames are left out, so there may be fewer photos than GetImageCount says.
    if (!frame || !frame->IsUsed()) continue;
    c.photos.push_back({ToU16(FileNameOf(frame->m_strPhotoPath)), ToU16(frame->m_strPhotoPath), ToU16(frame->m_strInfoPath)});
  }
  std::wstring music;
  book.GetBgmPath(music);
  c.music = ToU16(music);
  c.userLayout = ToU16(book.GetLayoutFilePath());
  for (const auto& r : book.m_arrClipArts) c.clipArts.push_back(*r);
  for (const auto& r : book.m_arrShapes) c.shapes.push_back(*r);
  for (const auto& r : book.m_arrLinks) c.links.push_back(*r);
  for (const auto& r : book.m_arrAddFiles) {
    std::wstring file = ToWide(r->path);
    // A path without a slash or backslash is a bare name in the book's add folder; one with either
    // is used as it stands. The record itself is carried unchanged beside the resolved path.
    if (file.find_first_of(L"\\/") == std::wstring::npos) file = JoinPath(book.GetAddFolder(), file);
    c.addFiles.push_back({*r, ToU16(file)});
  }
  c.frontCover = ToU16(book.GetFrontCoverPath());
  c.spine = ToU16(book.GetSpinePath());
  c.backCover = ToU16(book.GetBackCoverPath());
  if (book.m_nEdition == 2 || book.m_nEdition == 9) {
    std::vector<std::wstring> files;
    ListFolder(book.GetDrawingFolder(), files, false, false);
    for (const std::wstring& f : files) c.drawings.push_back({ToU16(FileNameOf(f)), ToU16(f)});
  }
  return c;
}

int WriteEditableBookFile(std::wstring* outBookId, const std::wstring& path, const BookFileRequest& request,
                          BookFileFailure& failed) {
  CBook& book = *request.book;
  ReplacingFileSink out(path, request);
  // Tested before the content is collected, so a target folder that cannot be written to fails
  // early.
  if (!out.IsOpen()) return WriteFailed(failed, out.Error());
  EditableBookContent content = CollectEditableContent(book);
  // The new id goes only into the content; the book is not changed.
  content.newId = ToU16(MakeRandomIdW());
  Win32FileReader files;
  StreamFailure failure;
  std::vector<std::u16string> notFound;
  {
    // The enclosing block ends the progress object before TellUser can show its message below.
    const auto progress = OpenBookProgress(nullptr, int(content.photos.size()) + 4, false);
    // The callback returns false once the sink has failed, as Write itself reports nothing.
    bool ok = WriteEditableStream(content, files, out,
                                  [&](int done, int) {
                                    progress->SetPos(done);
                                    return !out.Failed();
                                  },
                                  failure, &notFound);
    if (!ok) return StreamFailed(out, failure, failed);
    if (!out.Commit()) return CommitFailed(out, failed);
  }
  // Set after Commit, so a failed write leaves the caller's string alone.
  if (outBookId) *outBookId = ToWide(content.newId);
  std::vector<std::wstring> paths;
  for (const std::u16string& missing : notFound) paths.push_back(ToWide(missing));
  if (request.notFound)
    request.notFound->insert(request.notFound->end(), paths.begin(), paths.end());
  else if (!paths.empty())
    TellUser(nullptr, BookFileNotFoundText(paths), MB_OK | MB_ICONEXCLAMATION);
  return 1;
}

void WriteU32(ByteSink& sink, uint32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  sink.Write(b, 4);
}

// False for a folder or a missing path. The page, media and attachment steps use only this
// verdict; the music step needs the length too.
bool FileSize(const std::wstring& path, uint64_t& size) {
  return PathExists(path) == kPathFile && GetFileLength(size, path);
}

// The web book: the rendered pages stream into the new file one at a time.
int WriteWebBookFile(std::wstring* outBookId, const std::wstring& path, const BookFileRequest& request,
                     BookFileFailure& failed) {
  CBook& book = *request.book;
  BookPageRenderer render = PageRendererOverride();
  if (!render) render = DefaultBookPageRenderer();
  // Decided before the sink exists, so no temporary file is made when nothing can render. `render`
  // is a copy, so one renderer serves the whole book.
  if (!render) {
    failed.kind = BookFileFailure::kPage;
    return 0;
  }
  ReplacingFileSink out(path, request);
  if (!out.IsOpen()) return WriteFailed(failed, out.Error());

  const std::u16string id = ToU16(MakeRandomIdW());
  // The new id is set in a copy, which leaves the book's profile as it was.
  auto rendering = std::make_unique<_BOOKPROFILE>(book.m_profile);
  rendering->SetBookId(id);
  // Spreads past the limit are left out: a book of 130 spreads is written with 100, and its stored
  // profile is prepared for 2 * 100 = 200 pages.
  const int spreads = std::min(book.GetSpreadCount(), kWebBookMaxSpreads);
  auto stored = std::make_unique<_BOOKPROFILE>(*rendering);
  PrepareRenderedProfile(*stored, id, 2 * spreads, true);
  // Pages are rendered with the book's own size and texts; the stored copy
  // already carries the web changes.
  out.Write(kRenderedBookMagic, kBookMagicSize);
  out.Write(stored->bytes, kProfileSize);

  Win32FileReader files;
  StreamFileCopier copier(files, out);
  StreamFailure failure;
  std::wstring music;
  book.GetBgmPath(music);
  uint64_t musicSize = 0;
  // Music that is absent or over the limit does not fail the book. A zero length takes its place,
  // so that what follows still stands where a reader looks for it. Exactly 5242880 bytes are still
  // carried.
  if (!FileSize(music, musicSize) || musicSize > kWebBookMaxMusicSize) {
    WriteU32(out, 0);
  } else if (!copier.CopyWithLength(ToU16(music), nullptr, failure)) {
    return StreamFailed(out, failure, failed);
  }

  // The page images' folder, removed with everything in it on every path.
  std::wstring pagesPath;
  MakeTempFileName(pagesPath, L".tmp");
  const RecordedTemporaryFolder pages(pagesPath, request.pagesFolderKey, book.m_bUseRegIni != 0);
  if (!pages.Made()) {
    const DWORD error = GetLastError();
    // The writes of the header have not been checked up to here, so a failure of theirs is told
    // before that of the folder.
    return WriteFailed(failed, out.Failed() ? out.Error() : error);
  }
  // The loop reports p + 4, which for 10 spreads runs from 1 to 13 out of 14; the last step is
  // left for the links and the commit.
  const auto progress = OpenBookProgress(nullptr, spreads + 4, false);
  const bool png = rendering->PngPages();
  const bool rightToLeft = rendering->RightToLeft();
  for (int p = -3; p < spreads; ++p) {
    std::vector<RenderedMedia> media;
    std::unique_ptr<CImg> image = render(book, *rendering, p, media);
    if (!image || image->IsNull()) return PageFailed(out, failed);
    const int renderedWidth = image->GetWidth(), renderedHeight = image->GetHeight();
    int w = 0, h = 0;
    // w and h become the stored page's size. A page whose height is unchanged is not resampled,
    // and the media areas below are fitted to the same w and h.
    LimitPageSize(renderedWidth, renderedHeight, kWebBookMaxPageHeight, &w, &h);
    if (h != renderedHeight && !image->Resample(SIZE{w, h}, 0)) return PageFailed(out, failed);
    wchar_t name[32];
    // The sign counts towards the eight places: -3 gives "-0000003" and 12 gives "00000012". The
    // leading backslash joins the name to the folder path.
    swprintf(name, 32, png ? L"\\%08d.png" : L"\\%08d.jpg", p);
    const std::wstring file = pagesPath + name;
    // Cleared so that a code left by an earlier call is not taken for the reason of a failed save.
    SetLastError(0);
    if (!(png ? image->Save(file) : image->SaveAsJpeg(file))) {
      // A page that could not be encoded leaves no system code.
      const DWORD error = GetLastError();
      return error && !out.Failed() ? WriteFailed(failed, error) : PageFailed(out, failed);
    }
    uint64_t size = 0;
    bool copied = FileSize(file, size) && copier.CopyWithLength(ToU16(file), nullptr, failure);
    // The page's own copy; what stays goes with the folder.
    DeleteFileW(file.c_str());
    // The copier's own failure is dropped here: it would name a temporary page image, which means
    // nothing to the user.
    if (!copied) return PageFailed(out, failed);

    // The spine and the covers have negative indexes and get no media entries.
    if (p >= 0) {
      // Media areas in the stored page's pixels.
      auto scale = [&](LONG v, int to, int from) { return int32_t(std::lround(double(v) * to / from)); };
      for (const RenderedMedia& m : media) {
        if (m.mediaKind == kMediaNone) continue;
        // With a page rendered 1024 high and stored 768 high, a top of 200 becomes 200 * 768 /
        // 1024 = 150.
        SpreadRect r = {scale(m.rect.left, w, renderedWidth), scale(m.rect.top, h, renderedHeight),
                        scale(m.rect.right, w, renderedWidth), scale(m.rect.bottom, h, renderedHeight)};
        // Unlike missing music, a missing media file fails the whole book. It is checked before
        // the entry's head is written.
        if (!FileSize(m.file, size)) return StreamFailed(out, {StreamFailure::kUnreadable, ToU16(m.file)}, failed);
        WriteMediaEntryHead(out, ToU16(FileNameOf(m.file)), m.showControls, r);
        if (!copier.CopyWithLength(ToU16(m.file), nullptr, failure)) return StreamFailed(out, failure, failed);
      }
      for (const auto& add : book.m_arrAddFiles) {
        std::wstring file = ToWide(add->path);
        if (file.find_first_of(L"\\/") == std::wstring::npos) file = JoinPath(book.GetAddFolder(), file);
        if (add->spread != p || GetMediaKind(file) == kMediaNone) continue;
        if (!FileSize(file, size)) return StreamFailed(out, {StreamFailure::kUnreadable, ToU16(file)}, failed);
        // Attachments come from the book's records, not from the renderer, so their areas are
        // turned directly into stored pixels and need no scaling.
        WriteMediaEntryHead(out, ToU16(FileNameOf(file)), add->showControls,
                            SpreadRectToPixels(add->rect, w, h, rightToLeft));
        if (!copier.CopyWithLength(ToU16(file), nullptr, failure)) return StreamFailed(out, failure, failed);
      }
    }
    progress->SetPos(p + 4);
    // Checked once a page, so that a full disk ends the work before another page is rendered.
    if (out.Failed()) return WriteFailed(failed, out.Error());
  }

  out.Write(kLinkBlockMarker, kEntryMarkerSize);
  std::vector<_SPLINK> links;
  // The book holds pointers to its links, while the block writer is given a plain vector of
  // records.
  for (const auto& l : book.m_arrLinks) links.push_back(*l);
  WriteObjectBlock(links, out);
  if (!out.Commit()) return CommitFailed(out, failed);
  if (outBookId) *outBookId = ToWide(id);
  return 1;
}

}  // namespace

void SetBookPageRenderer(BookPageRenderer renderer) { PageRendererOverride() = std::move(renderer); }

int WriteBookFile(std::wstring* outBookId, const std::wstring& path, const BookFileRequest& request,
                  BookFileFailure* failure) {
  // Stands in when the caller wants no reason, so that the code below need not test for null.
  BookFileFailure ignored;
  BookFileFailure& failed = failure ? *failure : ignored;
  // Clears what an earlier call may have left in a reused struct.
  failed = {};
  if (!request.book || path.empty()) return WriteFailed(failed, ERROR_INVALID_PARAMETER);
  // A folder of that name is never replaced.
  if (PathExists(path) == kPathFolder) return WriteFailed(failed, ERROR_ACCESS_DENIED);
  // Editable wins when both flags are set, so flags of 6 write an editable file; with neither flag
  // the request is refused as invalid.
  if (request.flags & kBookFileEditable) return WriteEditableBookFile(outBookId, path, request, failed);
  if (request.flags & kBookFileWeb) return WriteWebBookFile(outBookId, path, request, failed);
  return WriteFailed(failed, ERROR_INVALID_PARAMETER);
}

namespace {

// kNone shares the page text with kPage, and so would a new kind added without a case of its own.
std::wstring FailureReason(const BookFileFailure& failure) {
  switch (failure.kind) {
    case BookFileFailure::kWrite:
      return WriteErrorReason(failure.error);
    case BookFileFailure::kUnreadable:
      return FormatText(LoadStringPair(IDS_FILE_NOT_READ_JA, IDS_FILE_NOT_READ_EN).c_str(), failure.file.c_str());
    case BookFileFailure::kTooLarge:
      return FormatText(LoadStringPair(IDS_FILE_TOO_LARGE_JA, IDS_FILE_TOO_LARGE_EN).c_str(), failure.file.c_str());
    case BookFileFailure::kPage:
    case BookFileFailure::kNone:
      break;
  }
  return LoadStringPair(IDS_PAGE_NOT_MADE_JA, IDS_PAGE_NOT_MADE_EN);
}

}  // namespace

std::wstring BookFileFailureText(const std::wstring& path, const BookFileFailure& failure) {
  return WriteErrorText(path, FailureReason(failure));
}

std::wstring BookFileNotFoundText(const std::vector<std::wstring>& paths) {
  std::wstring list;
  // With 17 paths the first 15 are listed one to a line, and a last line tells of the other 2.
  // Exactly 15 paths get no such line.
  for (size_t i = 0; i < paths.size() && i < kNotFoundPathsShown; ++i) list += (i ? L"\n" : L"") + paths[i];
  if (paths.size() > kNotFoundPathsShown) {
    const std::wstring more = LoadStringPair(IDS_MORE_FILES_JA, IDS_MORE_FILES_EN);
    list += L"\n" + FormatText(more.c_str(), int(paths.size() - kNotFoundPathsShown));
  }
  return FormatText(LoadStringPair(IDS_FILES_NOT_FOUND_JA, IDS_FILES_NOT_FOUND_EN).c_str(), list.c_str());
}
