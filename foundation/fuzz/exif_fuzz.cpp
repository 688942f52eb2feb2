// EXIF data from any camera or editor: the input is the TIFF data of an EXIF
// segment, read through a whole JPEG file in both languages.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/portable/exif_reader.h"

namespace {

void Segment(std::vector<uint8_t>& out, uint8_t marker, const uint8_t* payload, size_t size) {
  const size_t length = size + 2;
  out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
  out.insert(out.end(), payload, payload + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65533 - 6) return -1;
  std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), data, data + size);
  std::vector<uint8_t> file = {0xFF, 0xD8};
  Segment(file, 0xE1, app1.data(), app1.size());
  const uint8_t sof[] = {8, 0, 16, 0, 16, 1, 1, 0x11, 0};
  Segment(file, 0xC0, sof, sizeof sof);
  file.resize(file.size() + 64, 0);  // room after the last segment, and 64 bytes at least

  for (ExifLanguage language : {ExifLanguage::kEnglish, ExifLanguage::kJapanese}) {
    MemoryByteSource source(file.data(), file.size());
    std::vector<ExifRow> rows;
    if (!ReadExifRows(source, u"fuzz.jpg", language, nullptr, rows)) __builtin_trap();
    for (const ExifRow& row : rows) {
      if (row.kind < kExifRowMain || row.kind > kExifRowThumbnail) __builtin_trap();
      if (row.label.empty() || row.label.size() > kExifTextMax || row.value.size() > kExifTextMax) __builtin_trap();
    }
  }
  return 0;
}
