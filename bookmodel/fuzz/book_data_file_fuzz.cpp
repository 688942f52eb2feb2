// Book data files come from discs, book files of other people and every
// older version of the program.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "bookmodel/portable/book_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static _BOOKPROFILE* profile = new _BOOKPROFILE();
  memset(profile->bytes, 0, kProfileSize);
  BookDataContents contents;
  if (ParseBookData(data, size, *profile, contents) != BookDataStatus::kRead) return 0;
  // Nothing read can be larger than the bytes it came from.
  size_t records = contents.photoNames.size() * 512 + contents.clipArts.size() * _SPCA::kSize +
                   contents.addFiles.size() * _SPADD::kSize + contents.links.size() * _SPLINK::kSize +
                   contents.shapes.size() * _SPSHAPE::kSize;
  if (records > size) __builtin_trap();
  for (const std::u16string& name : contents.photoNames) {
    if (name.size() > kPhotoNameUnits) __builtin_trap();
    SafePhotoFileName(name);
  }
  // What was read writes and reads back to the same contents.
  VectorSink sink;
  const int32_t spreads = INT32_MAX;
  WriteBookDataBytes(*profile, contents.photoNames, spreads, contents.clipArts, contents.addFiles, contents.links,
                     contents.shapes, sink);
  BookDataContents again;
  auto copy = std::make_unique<_BOOKPROFILE>(*profile);
  if (ParseBookData(sink.bytes().data(), sink.bytes().size(), *copy, again) != BookDataStatus::kRead) __builtin_trap();
  // Objects on a spread at or past the spread count are not written.
  if (again.shapes != RecordsToSave(contents.shapes, spreads) || again.links != RecordsToSave(contents.links, spreads) ||
      again.clipArts != RecordsToSave(contents.clipArts, spreads))
    __builtin_trap();
  return 0;
}
