/*
 * Recognises book files by their leading magic and unpacks the editable kind into files and record
 * lists. Identification works on a buffer of leading bytes, first stepping past a program in front
 * when the extension allows one. Unpacking instead runs once forward through a source: magic,
 * profile, then tagged entries until the given length is used up. One reader tracks the position
 * for all entry handlers, so each must consume exactly its own bytes or the next tag is read from
 * the wrong place. The first failure ends the run, leaving earlier output with the target.
 */
#include "manager/storage/portable/book_file.h"

#include <algorithm>
#include <cstring>

#include "bookmodel/portable/layout.h"
#include "bookmodel/portable/photo_file_names.h"
#include "foundation/portable/file_names.h"

// Two separate texts, each with its terminator: the whole marker must never
// stand in a program file, or a search through a self-running book would
// stop inside the program in front of it.
const char kSelfRunningMarkerHead[] = "--829F7uo34yh7Hh1Pcf";
const char kSelfRunningMarkerTail[] = "8ui74euKxRh7isGoPh--";
// Each sizeof counts a terminator: 21 + 21 = 42, which is the 40 marker bytes plus 2.
static_assert(sizeof(kSelfRunningMarkerHead) + sizeof(kSelfRunningMarkerTail) == kSelfRunningMarkerSize + 2);

std::string SelfRunningMarker() { return std::string(kSelfRunningMarkerHead) + kSelfRunningMarkerTail; }

namespace {

// Every text must be exactly 27 characters, as that many bytes are compared. The two numbers are
// the bytes to skip and the profile bytes, so a rendered V2.0 file needs at least 27 + 10240 +
// 65536 = 75803 bytes.
constexpr BookFileMagic kMagics[] = {
    {"Brambleworx Doduv File V1.0", BookFileFamily::kPlain, 0, 0},
    {"Brambleworx Doduv File V1.1", BookFileFamily::kPlain, 0, kOldProfileSize},
    {"Brambleworx DoduvFileE V1.1", BookFileFamily::kEditable, 0, kOldProfileSize},
    {"Brambleworx Doduv File V1.2", BookFileFamily::kPlain, 0, kOldProfileSize},
    {"Brambleworx DoduvFileE V1.2", BookFileFamily::kEditable, 0, kOldProfileSize},
    {"Brambleworx Doduv File V1.3", BookFileFamily::kPlain, 0, kOldProfileSize},
    {"Brambleworx DoduvFileE V1.3", BookFileFamily::kEditable, 0, kOldProfileSize},
    {"Brambleworx Doduv File V1.4", BookFileFamily::kPlain, 0, kOldProfileSize},
    {"Brambleworx DoduvFileE V1.4", BookFileFamily::kEditable, 0, kOldProfileSize},
    {"Brambleworx Doduv File V1.5", BookFileFamily::kPlain, 0, kOldProfileSize},
    {"Brambleworx DoduvFileE V1.5", BookFileFamily::kEditable, 0, kOldProfileSize},
    {"Brambleworx Doduv File V1.6", BookFileFamily::kPlain, 0, kOldProfileSize},
    {"Brambleworx DoduvFileE V1.6", BookFileFamily::kEditable, 0, kOldProfileSize},
    {"Brambleworx DoduvFileL V1.1", BookFileFamily::kRendered, kRenderedBlockSize, kOldProfileSize},
    {"Brambleworx DoduvFileL V1.2", BookFileFamily::kRendered, kRenderedBlockSize, kOldProfileSize},
    {"Brambleworx DoduvFileL V1.3", BookFileFamily::kRendered, kRenderedBlockSize, kOldProfileSize},
    {"Brambleworx DoduvFileL V1.4", BookFileFamily::kRendered, kRenderedBlockSize, kOldProfileSize},
    {"Brambleworx DoduvFileL V1.5", BookFileFamily::kRendered, kRenderedBlockSize, kOldProfileSize},
    {"Brambleworx DoduvFileL V1.6", BookFileFamily::kRendered, kRenderedBlockSize, kOldProfileSize},
    {"Brambleworx Doduv File V2.0", BookFileFamily::kPlain, 0, kProfileSize},
    {"Brambleworx DoduvFileE V2.0", BookFileFamily::kEditable, 0, kProfileSize},
    {"Brambleworx DoduvFileL V2.0", BookFileFamily::kRendered, kRenderedBlockSize, kProfileSize},
};

constexpr char kDoduvPrefix[] = "Brambleworx Doduv";

// Only A to Z change; other letters, accented ones included, must match exactly.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Reads exactly `size` bytes or reports a short read.
bool ReadExact(ByteSource& source, void* buffer, size_t size) { return source.Read(buffer, size) == size; }

class StreamReader {
 public:
  StreamReader(ByteSource& source, uint64_t length, size_t chunk)
      : source_(source), length_(length), chunk_(std::max<size_t>(chunk, 1)) {}
  uint64_t position() const { return position_; }
  uint64_t remaining() const { return position_ <= length_ ? length_ - position_ : 0; }
  bool AtEnd() const { return position_ >= length_; }

  bool Read(void* buffer, size_t size) {
    // A request beyond the declared length fails before the source is touched. After a short read
    // the position no longer matches the source, so the callers give up instead of reading on.
    if (size > remaining() || !ReadExact(source_, buffer, size)) return false;
    position_ += size;
    return true;
  }
  bool ReadU32(uint32_t& v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    v = GetLE32(b);
    return true;
  }
  // A u32 length and that many bytes, passed on to `target` when `path` is
  // not empty and the length is not 0.
  ExtractResult CopyBody(ExtractTarget& target, const std::u16string& path) {
    uint32_t size = 0;
    // The length is checked before the target opens anything: a body claiming 1000 bytes with 600
    // left creates no file.
    if (!ReadU32(size) || size > remaining()) return ExtractResult::kTruncated;
    // An empty body is a success that makes no file.
    if (size == 0) return ExtractResult::kDone;
    if (!target.BeginFile(path)) return ExtractResult::kWriteFailed;
    // The buffer is allocated at the first body with data and reused for the later ones.
    if (buffer_.empty()) buffer_.resize(chunk_);
    uint64_t left = size;
    while (left > 0) {
      size_t piece = size_t(std::min<uint64_t>(left, chunk_));
      if (!Read(buffer_.data(), piece)) {
        // Every successful BeginFile gets one EndFile, on failure too, so that the target can
        // close its file; the earlier error is the one reported.
        target.EndFile();
        return ExtractResult::kTruncated;
      }
      if (!target.WriteData(buffer_.data(), piece)) {
        target.EndFile();
        return ExtractResult::kWriteFailed;
      }
      left -= piece;
    }
    return target.EndFile() ? ExtractResult::kDone : ExtractResult::kWriteFailed;
  }
  // An int32 count of fixed-size records that must lie wholly in the rest.
  template <class Record>
  ExtractResult ReadRecords(std::vector<Record>& out) {
    uint32_t raw = 0;
    if (!ReadU32(raw)) return ExtractResult::kTruncated;
    int32_t count = int32_t(raw);
    // The product is taken in 64 bits so that it cannot wrap, and a false count is refused before
    // the list grows. Records are appended, so a repeated tag adds to the list.
    if (count < 0 || uint64_t(count) * Record::kSize > remaining()) return ExtractResult::kTruncated;
    uint8_t record[Record::kSize];
    for (int32_t i = 0; i < count; ++i) {
      if (!Read(record, sizeof(record))) return ExtractResult::kTruncated;
      out.push_back(Record::Read(record));
    }
    return ExtractResult::kDone;
  }

 private:
  ByteSource& source_;
  uint64_t length_;
  size_t chunk_;
  uint64_t position_ = 0;
  std::vector<uint8_t> buffer_;
};

ExtractResult ReadNamedEntry(StreamReader& reader, std::u16string& name) {
  // The name field has a fixed 512 bytes, which is 256 UTF-16 units including the terminator.
  uint8_t field[512];
  if (!reader.Read(field, sizeof(field))) return ExtractResult::kTruncated;
  name = SafeEntryFileName(field, sizeof(field) / 2);
  return name.empty() ? ExtractResult::kRefusedName : ExtractResult::kDone;
}

ExtractResult ReadAddFiles(StreamReader& reader, ExtractTarget& target, ExtractedBook& out) {
  uint32_t raw = 0;
  if (!reader.ReadU32(raw)) return ExtractResult::kTruncated;
  int32_t count = int32_t(raw);
  // Each record is followed by at least its 4-byte length.
  if (count < 0 || uint64_t(count) * (_SPADD::kSize + 4) > reader.remaining()) return ExtractResult::kTruncated;
  uint8_t record[_SPADD::kSize];
  for (int32_t i = 0; i < count; ++i) {
    if (!reader.Read(record, sizeof(record))) return ExtractResult::kTruncated;
    _SPADD add = _SPADD::Read(record);
    // The name is checked from the raw record, where a missing terminator can still be seen.
    std::u16string name = SafeEntryFileName(record + 20, kSpaddPathUnits);
    if (name.empty()) return ExtractResult::kRefusedName;
    ExtractResult r = reader.CopyBody(target, u"add\\" + name);
    if (r != ExtractResult::kDone) return r;
    // The stored path gives way to the bare checked name, and the record is listed only once its
    // body has been passed on.
    add.path = name;
    out.addFiles.push_back(add);
  }
  return ExtractResult::kDone;
}

ExtractResult ReadEntry(uint8_t tag, StreamReader& reader, int edition, ExtractTarget& target, PhotoNamer& photos,
                        ExtractedBook& out) {
  std::u16string name;
  ExtractResult r;
  switch (tag) {
    case 0:
      // A photo entry is a name, the photo's body and the information body, in that order. Both
      // bodies use the chosen name, so a renamed photo keeps its own information file.
      if ((r = ReadNamedEntry(reader, name)) != ExtractResult::kDone) return r;
      // Named like the book's own files or with another photo's stem, the
      // photo would take over the cover or that photo's caption.
      name = photos.Choose(name);
      if ((r = reader.CopyBody(target, name)) != ExtractResult::kDone) return r;
      if ((r = reader.CopyBody(target, InfoFileNameFor(name, edition))) != ExtractResult::kDone) return r;
      out.imageNames.push_back(name);
      return ExtractResult::kDone;
    case 1: return reader.CopyBody(target, u"frontcover.jpg");
    case 2: return reader.CopyBody(target, u"spine.jpg");
    case 3: return reader.CopyBody(target, u"backcover.jpg");
    case 4: return reader.CopyBody(target, u"bgm");
    case 5:
      if ((r = ReadNamedEntry(reader, name)) != ExtractResult::kDone) return r;
      return reader.CopyBody(target, u"dra\\" + name);
    case 6: return reader.ReadRecords(out.clipArts);
    case 7: return ReadAddFiles(reader, target, out);
    case 8: return reader.ReadRecords(out.links);
    case 9: return reader.ReadRecords(out.shapes);
    case 10: return reader.CopyBody(target, u"layout");
    case 11: return reader.CopyBody(target, u"layout.2");
    // An unknown entry carries no length that is known here, so it cannot be stepped over and
    // reading must stop.
    default: return ExtractResult::kUnknownTag;
  }
}

}  // namespace

const BookFileMagic* MatchBookFileMagic(const uint8_t* data, size_t size) {
  if (size < kBookFileMagicSize) return nullptr;
  // No two magics are equal, so the table's order does not affect the result.
  for (const BookFileMagic& m : kMagics)
    if (memcmp(data, m.magic, kBookFileMagicSize) == 0) return &m;
  return nullptr;
}

std::u16string BookFileExtension(int edition) {
  // Editions 2 and 9 share their extensions, 7 has its own, and every other number takes the
  // default; the two functions below group them alike.
  if (edition == 2 || edition == 9) return u".q7rampart";
  if (edition == 7) return u".q7ozk";
  return u".q7folio";
}

std::u16string BookshelfFileExtension(int edition) {
  if (edition == 2 || edition == 9) return u".q7rbks";
  if (edition == 7) return u".q7obks";
  return u".q7bks";
}

std::u16string InfoFileExtension(int edition) {
  if (edition == 2 || edition == 9) return u".ki";
  if (edition == 7) return u".inf";
  return u".rtf";
}

bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

BookFileExtKind ClassifyBookFileExtension(const std::u16string& ext, int edition) {
  if (EqualsIgnoringAsciiCase(ext, BookFileExtension(edition))) return BookFileExtKind::kBook;
  // Editions 2, 7 and 9 know no self-running books, so ".exe" is kOther for them but kSelfRunning
  // for edition 1.
  if (edition != 2 && edition != 9 && edition != 7 &&
      (EqualsIgnoringAsciiCase(ext, u".dat") || EqualsIgnoringAsciiCase(ext, u".exe")))
    return BookFileExtKind::kSelfRunning;
  return BookFileExtKind::kOther;
}

size_t FindSelfRunningMarker(const uint8_t* data, size_t size) {
  // Keeps the subtraction below from wrapping. At least one byte must follow the marker: with 41
  // bytes only position 0 is tried.
  if (size <= kSelfRunningMarkerSize) return SIZE_MAX;
  const size_t last = size - kSelfRunningMarkerSize;  // positions p < last
  for (size_t p = 0; p < last;) {
    // The marker starts with a dash, so memchr jumps from dash to dash and the full comparison
    // runs only there.
    const void* hit = memchr(data + p, '-', last - p);
    if (!hit) break;
    p = size_t(static_cast<const uint8_t*>(hit) - data);
    constexpr size_t half = kSelfRunningMarkerSize / 2;
    if (memcmp(data + p, kSelfRunningMarkerHead, half) == 0 &&
        memcmp(data + p + half, kSelfRunningMarkerTail, half) == 0)
      return p;
    // Moves on by one byte only, because a failed dash may stand right before the real start: in
    // "---829F" the match begins at the second dash.
    ++p;
  }
  return SIZE_MAX;
}

BookFileIdentity IdentifyBookFileBytes(const uint8_t* data, size_t size, BookFileExtKind ext, int edition,
                                       uint8_t* header) {
  // Cleared before any return, so a caller never sees old bytes in the header, whatever the
  // result.
  if (header) memset(header, 0, kProfileSize);
  if (ext == BookFileExtKind::kOther) return BookFileIdentity::kNotBookFile;
  size_t start = 0;
  if (ext == BookFileExtKind::kSelfRunning) {
    if (size < kSelfRunningMarkerSize + 1) return BookFileIdentity::kNotBookFile;
    size_t p = FindSelfRunningMarker(data, size);
    if (p == SIZE_MAX) return BookFileIdentity::kNotBookFile;
    start = p + kSelfRunningMarkerSize;
  }
  const uint8_t* book = data + start;
  const size_t bookSize = size - start;
  if (bookSize < kBookFileMagicSize) return BookFileIdentity::kNotBookFile;
  const BookFileMagic* magic = MatchBookFileMagic(book, bookSize);
  if (!magic) {
    // The family prefix without a known magic means a version this table lacks. The 27-byte check
    // above keeps this comparison inside the buffer.
    return memcmp(book, kDoduvPrefix, sizeof(kDoduvPrefix) - 1) == 0 ? BookFileIdentity::kUnsupportedVersion
                                                                     : BookFileIdentity::kNotBookFile;
  }
  // The whole profile must lie within the bytes given, counted from the magic and not from the
  // start of the file.
  if (bookSize < magic->Least()) return BookFileIdentity::kNotBookFile;
  if (header && magic->profileBytes > 0) {
    // An old profile fills only the first 4464 bytes and the rest stays zero. The layout choice is
    // normalised in this copy, so the input bytes remain unchanged.
    auto profile = std::make_unique<_BOOKPROFILE>();
    memset(profile->bytes, 0, kProfileSize);
    memcpy(profile->bytes, book + kBookFileMagicSize + magic->skip, magic->profileBytes);
    NormalizeLayoutChoice(*profile, edition);
    memcpy(header, profile->bytes, kProfileSize);
  }
  return BookFileIdentity::kBookFile;
}

std::u16string SafeEntryFileName(const std::u16string& stored) { return SafeFileNameOf(stored); }

std::u16string SafeEntryFileName(const uint8_t* field, size_t units) {
  std::u16string text;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = char16_t(GetLE16(field + 2 * i));
    // The text ends at the first NUL and whatever follows in the field is ignored.
    if (c == 0) return SafeEntryFileName(text);
    text += c;
  }
  return {};  // no terminator in the field
}

std::u16string InfoFileNameFor(const std::u16string& photoName, int edition) {
  // Only the last extension is replaced: for edition 1, "trip.2.jpg" gives "trip.2.rtf", and a
  // name without a dot just gains the ending.
  size_t dot = photoName.find_last_of(u'.');
  std::u16string stem = dot == std::u16string::npos ? photoName : photoName.substr(0, dot);
  return stem + InfoFileExtension(edition);
}

size_t MemorySource::Read(void* buffer, size_t size) {
  // The offset never passes the size, so the subtraction cannot wrap; at the end the read returns
  // 0.
  size_t n = std::min(size, size_ - offset_);
  if (n) memcpy(buffer, data_ + offset_, n);
  offset_ += n;
  return n;
}

ExtractResult ReadEditableStream(ByteSource& source, uint64_t length, int edition, ExtractTarget& target,
                                 ExtractedBook& out, size_t chunk) {
  StreamReader reader(source, length, chunk);
  uint8_t magicBytes[kBookFileMagicSize];
  if (!reader.Read(magicBytes, sizeof(magicBytes))) return ExtractResult::kNotEditable;
  const BookFileMagic* magic = MatchBookFileMagic(magicBytes, sizeof(magicBytes));
  if (!magic || magic->family != BookFileFamily::kEditable) return ExtractResult::kNotEditable;
  // Zeroed first because an old profile is shorter than the structure.
  memset(out.profile->bytes, 0, kProfileSize);
  if (!reader.Read(out.profile->bytes, magic->profileBytes)) return ExtractResult::kNotEditable;
  NormalizeLayoutChoice(*out.profile, edition);
  // The book opens at its front cover, whatever spread the file had stored.
  out.profile->SetShownSpread(kShownFrontCover);

  // One namer serves the whole stream, since a photo's name has to be chosen against those of the
  // earlier photos.
  PhotoNamer photos;
  // The stream may end only between entries; a file with nothing after its profile is a whole book
  // without contents.
  while (!reader.AtEnd()) {
    uint8_t tag = 0;
    if (!reader.Read(&tag, 1)) return ExtractResult::kTruncated;
    ExtractResult r = ReadEntry(tag, reader, edition, target, photos, out);
    // The target and the lists keep what came before the failure, so the caller has to discard
    // both.
    if (r != ExtractResult::kDone) return r;
    target.Progress(reader.position(), length);
  }
  return ExtractResult::kDone;
}
