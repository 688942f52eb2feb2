// The shooting information of a JPEG photo as rows of label and value text:
// the file's name, comment and picture size, and the tags of its EXIF data
// (main image directory, EXIF sub-directory with a directory-shaped maker
// note, thumbnail directory), in Japanese or English.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/portable/jpeg_segments.h"

enum class ExifLanguage { kEnglish, kJapanese };

// Which part of the file a row comes from.
enum ExifRowKind : int32_t {
  kExifRowMain = 1,       // file information and the main image directory
  kExifRowExif = 2,       // EXIF sub-directory and its maker note
  kExifRowThumbnail = 3,  // thumbnail directory and thumbnail size
};

struct ExifRow {
  int32_t kind = 0;
  std::u16string label;
  std::u16string value;

  bool operator==(const ExifRow&) const = default;
};

// Labels and values hold at most this many characters; longer texts are cut.
constexpr size_t kExifTextMax = 255;

// Turns the bytes of the JPEG comment into text (the system's ANSI code page).
using ExifCommentDecoder = std::function<std::u16string(const std::string& bytes)>;

// Appends the rows of a JPEG file. False, with no rows appended, when the file
// does not carry EXIF data near its start. Broken or hostile data never reads
// outside the file: a directory that points outside its segment ends with the
// rows read so far, and values that cannot be shown give "format error" texts.
bool ReadExifRows(ByteSource& file, const std::u16string& fileName, ExifLanguage language,
                  const ExifCommentDecoder& decodeComment, std::vector<ExifRow>& rows);

// Appends the rows of the TIFF data of an EXIF segment (from its byte-order
// mark on): the three directories, the maker note and the thumbnail size.
void ReadTiffRows(const uint8_t* tiff, size_t size, ExifLanguage language, std::vector<ExifRow>& rows);

// The label of the original shooting time (tag 9003) in `language`.
std::u16string ShootingTimeLabel(ExifLanguage language);

// The shooting date of `rows` as "2009-05-17 10:22:31" (at most 31
// characters), from the first row labelled with ShootingTimeLabel; false when
// there is none.
bool FindShootingDate(const std::vector<ExifRow>& rows, ExifLanguage language, std::u16string& out);

// x rounded to a multiple of 10^(trunc(log10|x| + 0.8) - digits), keeping its
// sign: about `digits` significant digits. 0 and values that are not finite
// come back unchanged.
double KeepSignificantDigits(int digits, double x);
