// The bytes of the book files this program writes: the editable stream
// "Brambleworx DoduvFileE V2.0", which carries the book's own files so that a
// reader can rebuild the book folder, and the pieces of the rendered (web)
// book. Files are copied through in chunks, never loaded whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bookmodel/portable/book_profile.h"
#include "bookmodel/portable/byte_io.h"
#include "bookmodel/portable/spread_objects.h"

constexpr size_t kBookMagicSize = 27;
extern const char kEditableBookMagic[];  // "Brambleworx DoduvFileE V2.0"
extern const char kRenderedBookMagic[];  // "Brambleworx Doduv File V2.0"
extern const char kMediaEntryMarker[];   // 22 bytes
extern const char kLinkBlockMarker[];    // 22 bytes
constexpr size_t kEntryMarkerSize = 22;
constexpr size_t kEntryNameUnits = 256;       // photo and drawing names
constexpr size_t kMediaEntryNameBytes = 516;  // zero-filled UTF-16
// The largest body a uint32 length can describe.
constexpr uint64_t kMaxStreamFileSize = 0xFFFFFFFFull;

// Reads the files a stream carries. Open reports whether the file is there at
// all; a file that is there but cannot be opened is kUnreadable.
class StreamFileReader {
 public:
  enum Status { kMissing, kOpen, kUnreadable };
  virtual ~StreamFileReader() = default;
  virtual Status Open(const std::u16string& path, uint64_t& size) = 0;
  // May return fewer bytes than asked; 0 only at the end or on an error.
  virtual size_t Read(void* buffer, size_t size) = 0;
  virtual void Close() = 0;
};

struct StreamFailure {
  enum Kind { kNone, kUnreadable, kTooLarge, kStopped };
  Kind kind = kNone;
  std::u16string path;  // the file that could not be carried
};

// Copies one whole file through `sink` in chunks after its uint32 length.
// Without `head` a missing file is written as length 0; with it, the head
// bytes (tag, name) come first and a missing file writes nothing at all.
// `missing`, when given, says whether the file was not there.
class StreamFileCopier {
 public:
  StreamFileCopier(StreamFileReader& files, ByteSink& sink, size_t chunk = size_t(1) << 20)
      : files_(files), sink_(sink), buffer_(chunk ? chunk : 1) {}
  bool CopyWithLength(const std::u16string& path, const std::string* head, StreamFailure& failure,
                      bool* missing = nullptr);

 private:
  StreamFileReader& files_;
  ByteSink& sink_;
  std::vector<uint8_t> buffer_;
};

struct EditablePhoto {
  std::u16string name;      // bare file name stored in the entry
  std::u16string photo;     // path read
  std::u16string infoFile;  // empty when the photo has none
};

struct EditableAddFile {
  _SPADD record;       // stored as it is
  std::u16string file; // path read
};

struct EditableDrawing {
  std::u16string name;
  std::u16string file;
};

// What an editable stream carries; paths are read through StreamFileReader.
// Music, user layout and covers are written only when their file exists.
struct EditableBookContent {
  const _BOOKPROFILE* profile = nullptr;  // written with `newId` as its book id
  std::u16string newId;
  std::vector<EditablePhoto> photos;
  std::u16string music, userLayout;
  std::vector<_SPCA> clipArts;
  std::vector<_SPSHAPE> shapes;
  std::vector<_SPLINK> links;
  std::vector<EditableAddFile> addFiles;
  std::u16string frontCover, spine, backCover;
  std::vector<EditableDrawing> drawings;  // editions 2 and 9 only
};

// Steps of the progress: photos + 4. Returning false stops the write.
using StreamProgress = std::function<bool(int done, int total)>;

// Writes the whole stream. False when an existing file cannot be read or is
// 4 GiB or larger, or when `progress` stops it; the sink then holds a partial
// stream that the caller throws away. A photo or attached file that is not
// there is written empty and its path added to `notFound` (blank list
// entries, which never have a file, are not).
bool WriteEditableStream(const EditableBookContent& book, StreamFileReader& files, ByteSink& sink,
                         const StreamProgress& progress, StreamFailure& failure,
                         std::vector<std::u16string>* notFound = nullptr);

// The rendered book's profile copy: a new id, the number of images stored,
// layout choice 0/0; for the web also line breaks in title and author made
// blanks and a page taller than 768 lowered to 768 (width in proportion).
void PrepareRenderedProfile(_BOOKPROFILE& copy, const std::u16string& newId, int32_t imageCount, bool web);
// A page height above `limit` lowered to it, the width scaled and rounded.
void LimitPageSize(int width, int height, int limit, int* outWidth, int* outHeight);

// A media entry's head (marker, name, show-controls flag, rectangle); the
// uint32 length and the bytes follow.
void WriteMediaEntryHead(ByteSink& sink, const std::u16string& name, int32_t showControls, const SpreadRect& rect);
