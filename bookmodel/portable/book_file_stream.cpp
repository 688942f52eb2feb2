/*
 * Writes the editable book stream in one forward pass and supplies the profile and media head for
 * the rendered book. WriteEditableStream sends the magic, a patched profile and then tagged
 * entries in a fixed order, passing each carried file to a single StreamFileCopier that puts the
 * length before the body. Nothing already sent to the sink is taken back, so a failure midway
 * leaves a partial stream. The copier and the progress step report through the same StreamFailure.
 */
#include "bookmodel/portable/book_file_stream.h"

#include <cmath>
#include <cstring>

#include "bookmodel/portable/blank_names.h"

const char kEditableBookMagic[] = "Brambleworx DoduvFileE V2.0";
const char kRenderedBookMagic[] = "Brambleworx Doduv File V2.0";
const char kMediaEntryMarker[] = "----additinalfile-----";
const char kLinkBlockMarker[] = "----spreadpglink------";
// The array size counts the terminating zero, which is not written to the stream, hence the minus
// one.
static_assert(sizeof(kEditableBookMagic) - 1 == kBookMagicSize);
static_assert(sizeof(kRenderedBookMagic) - 1 == kBookMagicSize);
static_assert(sizeof(kMediaEntryMarker) - 1 == kEntryMarkerSize);
static_assert(sizeof(kLinkBlockMarker) - 1 == kEntryMarkerSize);

namespace {

void WriteU32(ByteSink& sink, uint32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  sink.Write(b, 4);
}

// Returns a string so that it can be joined to a tag as the copier's head. 256 units make 512
// bytes.
std::string NameField(const std::u16string& name, size_t units) {
  std::string field(units * 2, '\0');
  PutUtf16Field(reinterpret_cast<uint8_t*>(field.data()), units, name);
  return field;
}

void WriteName(ByteSink& sink, const std::u16string& name, size_t units) {
  std::string field = NameField(name, units);
  sink.Write(field.data(), field.size());
}

template <class Record>
void WriteBlock(ByteSink& sink, uint8_t tag, const std::vector<Record>& records) {
  sink.Write(&tag, 1);
  WriteObjectBlock(records, sink);
}

}  // namespace

// A missing file counts as success here; false means that the stream cannot be completed.
bool StreamFileCopier::CopyWithLength(const std::u16string& path, const std::string* head,
                                      StreamFailure& failure, bool* missing) {
  uint64_t size = 0;
  // An empty path is treated as missing without asking the reader.
  StreamFileReader::Status status = path.empty() ? StreamFileReader::kMissing : files_.Open(path, size);
  if (missing) *missing = status == StreamFileReader::kMissing;
  if (status == StreamFileReader::kMissing) {
    if (!head) WriteU32(sink_, 0);
    return true;
  }
  // Checked before the head and length go out, so a file refused here has added nothing to the
  // sink. The limit also makes the cast to uint32 below lossless.
  if (status == StreamFileReader::kUnreadable || size > kMaxStreamFileSize) {
    files_.Close();
    failure.kind = status == StreamFileReader::kUnreadable ? StreamFailure::kUnreadable : StreamFailure::kTooLarge;
    failure.path = path;
    return false;
  }
  if (head) sink_.Write(head->data(), head->size());
  WriteU32(sink_, uint32_t(size));
  uint64_t left = size;
  while (left > 0) {
    size_t want = left < buffer_.size() ? size_t(left) : buffer_.size();
    // Read may return less than asked, so pieces are gathered until the chunk is full. With the
    // default buffer a 2.5 MiB file goes out as 1, 1 and 0.5 MiB.
    size_t got = 0, piece = 0;
    while (got < want && (piece = files_.Read(buffer_.data() + got, want - got)) > 0) got += piece;
    if (got != want) {  // cut short or changed while it was read: the length is already out
      files_.Close();
      failure.kind = StreamFailure::kUnreadable;
      failure.path = path;
      return false;
    }
    sink_.Write(buffer_.data(), got);
    left -= got;
  }
  files_.Close();
  return true;
}

bool WriteEditableStream(const EditableBookContent& book, StreamFileReader& files, ByteSink& sink,
                         const StreamProgress& progress, StreamFailure& failure,
                         std::vector<std::u16string>* notFound) {
  failure = {};
  // Without a profile nothing is written and the failure kind stays kNone.
  if (!book.profile) return false;
  StreamFileCopier copier(files, sink);
  // One step for each photo, one after the attached files and one for each of three covers: 10
  // photos make 14.
  const int total = int(book.photos.size()) + 4;
  int done = 0;
  auto step = [&]() {
    ++done;
    if (progress && !progress(done, total)) {
      failure.kind = StreamFailure::kStopped;
      return false;
    }
    return true;
  };

  sink.Write(kEditableBookMagic, kBookMagicSize);
  // The new id goes into a copy, so the caller's profile keeps its own.
  _BOOKPROFILE copy;
  memcpy(copy.bytes, book.profile->bytes, kProfileSize);
  copy.SetBookId(book.newId);
  sink.Write(copy.bytes, kProfileSize);

  // The book names these files but they are gone: the stream keeps their
  // place, empty, and the caller tells which.
  auto copyNamed = [&](const std::u16string& path, bool blank) {
    bool missing = false;
    if (!copier.CopyWithLength(path, nullptr, failure, &missing)) return false;
    if (missing && !blank && !path.empty() && notFound) notFound->push_back(path);
    return true;
  };

  const uint8_t kPhotoTag = 0;
  for (const EditablePhoto& photo : book.photos) {
    sink.Write(&kPhotoTag, 1);
    WriteName(sink, photo.name, kEntryNameUnits);
    if (!copyNamed(photo.photo, IsBlankEntryName(photo.name))) return false;
    // A photo without an info file still gets a length of 0 here, so each entry has two lengths.
    // It is not reported in notFound.
    if (!copier.CopyWithLength(photo.infoFile, nullptr, failure)) return false;
    if (!step()) return false;
  }

  // Entries written only when their file exists.
  auto optional = [&](uint8_t tag, const std::u16string& path) {
    // The tag travels as the head, so it appears only if the file does; written directly, it would
    // stay behind without a body.
    const std::string head(1, char(tag));
    return copier.CopyWithLength(path, &head, failure);
  };
  if (!optional(4, book.music) || !optional(11, book.userLayout)) return false;

  // These three tags go out even when their lists are empty.
  WriteBlock(sink, 6, book.clipArts);
  WriteBlock(sink, 9, book.shapes);
  WriteBlock(sink, 8, book.links);

  const uint8_t kAddTag = 7;
  sink.Write(&kAddTag, 1);
  // The count comes first because each record is followed at once by its file, so WriteBlock
  // cannot be used.
  WriteU32(sink, uint32_t(book.addFiles.size()));
  uint8_t record[_SPADD::kSize];
  for (const EditableAddFile& add : book.addFiles) {
    add.record.Write(record);
    sink.Write(record, sizeof(record));
    if (!copyNamed(add.file, false)) return false;
  }
  if (!step()) return false;

  // The step is taken even when the cover does not exist, so that done still reaches total.
  if (!optional(1, book.frontCover) || !step()) return false;
  if (!optional(2, book.spine) || !step()) return false;
  if (!optional(3, book.backCover) || !step()) return false;

  // Drawings come after the last step, so progress already stands at total while they are copied.
  // A missing drawing file leaves no entry at all.
  for (const EditableDrawing& drawing : book.drawings) {
    const std::string head = std::string(1, char(5)) + NameField(drawing.name, kEntryNameUnits);
    if (!copier.CopyWithLength(drawing.file, &head, failure)) return false;
  }
  return true;
}

// Never enlarges. With a limit of 768, a page of 1001 by 1536 becomes 501 by 768, as 500.5 is
// rounded up.
void LimitPageSize(int width, int height, int limit, int* outWidth, int* outHeight) {
  *outWidth = width;
  *outHeight = height;
  if (height > limit && height > 0) {
    *outWidth = int(std::lround(double(width) * limit / height));
    *outHeight = limit;
  }
}

void PrepareRenderedProfile(_BOOKPROFILE& copy, const std::u16string& newId, int32_t imageCount, bool web) {
  copy.SetBookId(newId);
  copy.SetImageCount(imageCount);
  copy.SetLayoutChoice(0, 0);
  // Otherwise the title, author and page size are kept as they are.
  if (!web) return;
  for (size_t offset : {profile_offset::kTitle, profile_offset::kAuthor}) {
    std::u16string text = copy.Text(offset, kProfileTextUnits);
    // Characters are replaced one for one, so a carriage return with line feed becomes two blanks
    // and the length does not change.
    for (char16_t& c : text)
      if (c == u'\r' || c == u'\n') c = u' ';
    copy.SetText(offset, kProfileTextUnits, text);
  }
  int w = 0, h = 0;
  LimitPageSize(copy.PageWidth(), copy.PageHeight(), 768, &w, &h);
  copy.SetPageSize(uint16_t(w), uint16_t(h));
}

// The head has a fixed size of 22 + 516 + 20 = 558 bytes. Negative coordinates keep their bit
// pattern through the unsigned casts.
void WriteMediaEntryHead(ByteSink& sink, const std::u16string& name, int32_t showControls, const SpreadRect& rect) {
  sink.Write(kMediaEntryMarker, kEntryMarkerSize);
  WriteName(sink, name, kMediaEntryNameBytes / 2);
  uint8_t b[20];
  PutLE32(b, uint32_t(showControls));
  PutLE32(b + 4, uint32_t(rect.left));
  PutLE32(b + 8, uint32_t(rect.top));
  PutLE32(b + 12, uint32_t(rect.right));
  PutLE32(b + 16, uint32_t(rect.bottom));
  sink.Write(b, sizeof(b));
}
