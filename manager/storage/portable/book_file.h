// Book files as the manager reads them: the magics of every version, the
// self-running marker, identification, and the editable stream that becomes
// a book folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/portable/book_profile.h"
#include "bookmodel/portable/spread_objects.h"

constexpr size_t kBookFileMagicSize = 27;
constexpr size_t kRenderedBlockSize = 10240;  // the L block, stepped over
constexpr size_t kSelfRunningMarkerSize = 40;
constexpr size_t kIdentifyReadLimit = 5242880;
// The marker is kept as two 20-byte halves; SelfRunningMarker() joins them.
extern const char kSelfRunningMarkerHead[];
extern const char kSelfRunningMarkerTail[];
std::string SelfRunningMarker();

enum class BookFileFamily { kPlain, kEditable, kRendered };
struct BookFileMagic {
  const char* magic;
  BookFileFamily family;
  size_t skip;          // bytes between the magic and the profile block
  size_t profileBytes;  // 0 (version 1.0), 4464 or 65536
  size_t Least() const { return kBookFileMagicSize + skip + profileBytes; }
};
// The magic the bytes start with, in the order the reader tries them; null
// for fewer than 27 bytes or no known magic.
const BookFileMagic* MatchBookFileMagic(const uint8_t* data, size_t size);

// Extensions by edition (lower case, with the dot).
std::u16string BookFileExtension(int edition);       // ".q7folio", ".q7rampart", ".q7ozk"
std::u16string BookshelfFileExtension(int edition);  // ".q7bks", ".q7rbks", ".q7obks"
std::u16string InfoFileExtension(int edition);       // ".rtf", ".ki", ".inf"
enum class BookFileExtKind { kOther, kBook, kSelfRunning };
BookFileExtKind ClassifyBookFileExtension(const std::u16string& ext, int edition);  // any case
bool EqualsIgnoringAsciiCase(const std::u16string& a, const std::u16string& b);

// Position of the self-running marker (searched at p < size - 40), or
// SIZE_MAX.
size_t FindSelfRunningMarker(const uint8_t* data, size_t size);

enum class BookFileIdentity { kNotBookFile, kUnsupportedVersion, kBookFile };
// `data` holds the file's first bytes (at most 5 MB). `header`, when given,
// is 65536 bytes: zero-filled first, then the book's profile block with its
// layout choice normalised for the edition (a version 1.0 file leaves it
// zero: no identifier).
BookFileIdentity IdentifyBookFileBytes(const uint8_t* data, size_t size, BookFileExtKind ext, int edition,
                                       uint8_t* header);

// A file name taken from a book file: the part after the last '\' or '/'
// when it is a safe file name (foundation/portable/file_names.h), else empty.
std::u16string SafeEntryFileName(const std::u16string& stored);
// The same for a fixed field of `units` code units, which must hold a NUL.
std::u16string SafeEntryFileName(const uint8_t* field, size_t units);
// The photo's information file: its name with the edition's extension.
std::u16string InfoFileNameFor(const std::u16string& photoName, int edition);

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fewer bytes than asked only at the end of the data or on an error.
  virtual size_t Read(void* buffer, size_t size) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(void* buffer, size_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// Where the files of an editable stream go, by path relative to the book
// folder: a photo or information file "name", "frontcover.jpg", "spine.jpg",
// "backcover.jpg", "bgm", "layout", "layout.2", "dra\name", "add\name".
class ExtractTarget {
 public:
  virtual ~ExtractTarget() = default;
  virtual bool BeginFile(const std::u16string& relativePath) = 0;
  virtual bool WriteData(const uint8_t* data, size_t size) = 0;
  virtual bool EndFile() = 0;
  virtual void Progress(uint64_t position, uint64_t total) {}
};

enum class ExtractResult {
  kDone,
  kNotEditable,   // no editable magic, or the profile block is cut short
  kTruncated,     // a length, count or body runs past the end
  kRefusedName,
  kUnknownTag,
  kWriteFailed,
};

struct ExtractedBook {
  std::unique_ptr<_BOOKPROFILE> profile = std::make_unique<_BOOKPROFILE>();
  std::vector<std::u16string> imageNames;
  std::vector<_SPCA> clipArts;
  std::vector<_SPADD> addFiles;  // path: the bare file name inside "add"
  std::vector<_SPLINK> links;
  std::vector<_SPSHAPE> shapes;
};

// Reads a whole editable book file of `length` bytes from its magic on.
// Bodies are passed on in pieces of at most `chunk` bytes (small pieces stay
// in the processor's cache between read and write). Anything but kDone
// means the stream is not a whole book.
ExtractResult ReadEditableStream(ByteSource& source, uint64_t length, int edition, ExtractTarget& target,
                                 ExtractedBook& out, size_t chunk = 256 << 10);
