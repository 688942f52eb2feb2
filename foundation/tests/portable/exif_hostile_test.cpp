// Broken and hostile EXIF data: every case ends, reads nothing outside its
// bytes, and keeps the rows that were read before the damage.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/portable/exif_reader.h"
#include "foundation/portable/jpeg_segments.h"
#include "foundation/tests/portable/exif_row_print.h"
#include "foundation/tests/portable/exif_test_builder.h"

using namespace exiftest;

namespace {

// Offset of the n-th (0-based) directory entry with `tag` in little-endian TIFF data.
size_t EntryAt(const Bytes& tiff, uint16_t tag, int n = 0) {
  // The scan ignores directory structure and tries each even offset after the 8-byte header. That
  // works because Build puts directories at even offsets and pads long values to even sizes. A
  // value holding the same two bytes would match too, so test data must not contain one ahead of
  // the wanted entry.
  for (size_t i = 8; i + 12 <= tiff.size(); i += 2) {
    // n drops only when both tag bytes match, since && skips n-- otherwise; n = 1 passes over one
    // match and returns the second.
    if (tiff[i] == uint8_t(tag) && tiff[i + 1] == uint8_t(tag >> 8) && n-- == 0) return i;
  }
  ADD_FAILURE() << "no entry " << tag;
  return 0;
}

// Overwrites existing bytes, low byte first, so it suits only little-endian data. Within an entry,
// +4 is the count and +8 the value or its offset.
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void PutU16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

const Tiff t(false);
const ExifRow kOrientation{1, u"Orientation", u"top left"};

// Orientation comes first so that its row is read before whatever a case breaks. Without further
// entries the data has 26 bytes: header at 0, entry count at 8, the entry at 10, the
// next-directory offset at 22.
Bytes WithOrientation(std::vector<Entry> more) {
  Dir ifd0{{t.Short(0x0112, 1)}};
  for (Entry& e : more) ifd0.entries.push_back(std::move(e));
  return t.Build(ifd0);
}

Bytes MakerNoteThatContainsItself() {
  Dir note{{t.Ascii(0x0006, "x-camera"), t.Raw(0x927C, UNDEFINED, 0, {})}};
  Bytes tiff = t.Build(Dir{{t.ExifPointer(Dir{{t.MakerNote(note)}})}});
  const size_t outer = EntryAt(tiff, 0x927C, 0), inner = EntryAt(tiff, 0x927C, 1);
  // Copies count and offset of the outer maker note into the inner entry, so both name the same
  // block. Here outer is 28 and inner 58, and bytes 32 to 39 go to 62.
  std::copy(tiff.begin() + long(outer) + 4, tiff.begin() + long(outer) + 12, tiff.begin() + long(inner) + 4);
  return tiff;
}

// The entries are built with a four-byte value, so Build stores no data outside them. The shared
// zeros start at 48014 (8 + 2 + 12 x 4000 + 4), and the last loop points each entry there. Reading
// each value in full would touch 64 million bytes.
Bytes ThousandsOfEntriesOnOneValue() {
  Dir ifd0;
  for (int i = 0; i < 4000; ++i) ifd0.entries.push_back(t.Raw(0x9101, UNDEFINED, 16000, t.U32(0)));
  Bytes tiff = t.Build(ifd0);
  const uint32_t zeros = uint32_t(tiff.size());
  tiff.resize(tiff.size() + 16000);
  for (int i = 0; i < 4000; ++i) PutU32(tiff, 8 + 2 + 12 * i + 8, zeros);
  return tiff;
}

// Writes the two thumbnail entries itself instead of handing the thumbnail to Build, so that
// offset and length can be false. The given bytes land at the very end.
Bytes ThumbnailAt(uint32_t offset, uint32_t length, const Bytes& thumbnail = {}) {
  Dir ifd1{{t.Long(0x0201, offset), t.Long(0x0202, length)}};
  Bytes tiff = t.Build(Dir{{t.Short(0x0112, 1)}}, &ifd1);
  Tiff::Append(tiff, thumbnail);
  return tiff;
}

struct TiffCase {
  const char* name;
  Bytes tiff;
  std::vector<ExifRow> rows;
};

std::vector<TiffCase> TiffCases() {
  std::vector<TiffCase> cases;
  {
    Bytes b = WithOrientation({});
    // Claims 65535 entries where one fits: a second would span offsets 22 to 34 of 26 bytes.
    PutU16(b, 8, 0xFFFF);
    cases.push_back({"entry count beyond the data", b, {kOrientation}});
  }
  {
    // The 0x0128 entry behind the broken one is missing from the expected rows: the directory ends
    // at the bad entry.
    Bytes b = WithOrientation({t.Rational(0x011A, 72, 1), t.Short(0x0128, 2)});
    PutU32(b, EntryAt(b, 0x011A) + 4, 0x20000000);  // 8 x 2^29 wraps to 0 in 32 bits
    cases.push_back({"count x size overflows 32 bits", b, {kOrientation}});
  }
  {
    Bytes b = WithOrientation({t.Short(0x0102, 8), t.Short(0x0128, 2)});
    // 2 x 2^31 is 2^32, which is 0 in 32 bits.
    PutU32(b, EntryAt(b, 0x0102) + 4, 0x80000000);
    cases.push_back({"SHORT count of 2^31", b, {kOrientation}});
  }
  {
    Bytes b = WithOrientation({t.Rational(0x011A, 72, 1), t.Short(0x0128, 2)});
    // 0xFFFFFFFC + 8 is 4 in 32 bits, an end that seems to lie inside the data.
    PutU32(b, EntryAt(b, 0x011A) + 8, 0xFFFFFFFC);
    cases.push_back({"value offset wraps around", b, {kOrientation}});
  }
  {
    Bytes b = WithOrientation({});
    PutU32(b, 4, 0xFFFFFFFF);
    cases.push_back({"first directory out of range", b, {}});
  }
  {
    Bytes b = WithOrientation({});
    // Offset 25 leaves one byte of the two-byte entry count.
    PutU32(b, 4, uint32_t(b.size() - 1));
    cases.push_back({"entry count cut by the end", b, {}});
  }
  cases.push_back({"EXIF directory out of range", WithOrientation({t.Long(0x8769, 0xFFFFFFF0)}), {kOrientation}});
  cases.push_back(
      {"EXIF directory given as SSHORT -1", WithOrientation({t.Shorts(0x8769, {0xFFFF}, SSHORT)}), {kOrientation}});
  {
    Bytes b = WithOrientation({});
    // Links the first directory to itself. It is read once more as the thumbnail directory, hence
    // the same row with kind 3, and then the walk has to end.
    PutU32(b, 8 + 2 + 12, 8);
    cases.push_back({"next directory is the first", b, {kOrientation, {3, u"Orientation", u"top left"}}});
  }
  cases.push_back({"maker note that contains itself", MakerNoteThatContainsItself(), {{2, u"Image Type", u"x-camera"}}});
  {
    Bytes b = t.Build(Dir{{t.ExifPointer(Dir{{t.MakerNote(Dir{{t.Ascii(0x0006, "cam")}})}})}});
    PutU32(b, EntryAt(b, 0x927C) + 4, 0xFFFFFFFF);
    cases.push_back({"maker note longer than the data", b, {}});
  }
  cases.push_back({"thumbnail out of range", ThumbnailAt(0xFFFFFF00, 0x200), {kOrientation}});
  // 0xFFFFFFFF + 2 is 1 in 32 bits, so checking only the end would accept it.
  cases.push_back({"thumbnail offset + length wraps", ThumbnailAt(0xFFFFFFFF, 2), {kOrientation}});
  cases.push_back({"thumbnail longer than the data", ThumbnailAt(8, 0x10000), {kOrientation}});
  // The range lies inside the data, but its bytes are the first directory and do not begin with FF
  // D8.
  cases.push_back({"thumbnail that is not a JPEG", ThumbnailAt(8, 16), {kOrientation}});
  {
    Bytes bad = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x01};
    bad.resize(64, 0);
    // The position is known only after building, so both entries start as 0. The data has 144
    // bytes, 64 of them the thumbnail, which gives offset 80.
    Bytes b = ThumbnailAt(0, 0, bad);
    const uint32_t at = uint32_t(b.size() - bad.size());
    PutU32(b, EntryAt(b, 0x0201) + 8, at);
    PutU32(b, EntryAt(b, 0x0202) + 8, uint32_t(bad.size()));
    cases.push_back({"thumbnail segment length below 2", b, {kOrientation}});
  }
  // At n = 8 the header is whole, but its directory offset 8 is already the end.
  for (size_t n = 0; n <= 8; ++n) {
    Bytes b = WithOrientation({});
    b.resize(n);
    cases.push_back({"TIFF data cut short", b, {}});
  }
  // The stored value is an exponent, time = 2^-value: 2^-100 is about 7.889e-31.
  cases.push_back({"shutter speed of 100 steps", t.Build(Dir{{t.SRational(0x9201, 100, 1)}}),
                   {{1, u"Shutter speed", u"7.889e-31seconds"}}});
  cases.push_back({"shutter speed with zero denominator", t.Build(Dir{{t.SRational(0x9201, 1, 0)}}),
                   {{1, u"Shutter speed", u"0seconds"}}});
  cases.push_back({"aperture with zero denominator", t.Build(Dir{{t.Rational(0x9202, 1, 0)}}),
                   {{1, u"Aperture", u"Finf"}}});
  cases.push_back({"focal length with zero denominator", t.Build(Dir{{t.Rational(0x920A, 1, 0)}}),
                   {{1, u"Focal length", u"inf mm"}}});
  // The expected number is the largest finite double, not the "inf" of the two cases above.
  cases.push_back({"exposure time with zero denominator", t.Build(Dir{{t.Rational(0x829A, 1, 0)}}),
                   {{1, u"Exposure time", u"1.79769e+308 seconds"}}});
  cases.push_back({"value-text lookup with zero denominator", t.Build(Dir{{t.SRational(0x9204, 1, 0)}}),
                   {{1, u"Exposure bias", u" 2147483647"}}});
  cases.push_back({"value-text lookup of an unknown type", t.Build(Dir{{t.Raw(0x0112, 13, 1, t.U32(1))}}), {}});
  cases.push_back({"value of an unknown type", t.Build(Dir{{t.Raw(0x010F, 0x99, 5, t.U32(1))}}),
                   {{1, u"Maker", u"format error 0099"}}});
  // The 7 in the value field must not appear, because a count of 0 means there is no value.
  cases.push_back({"LONG and RATIONAL without components",
                   t.Build(Dir{{t.Raw(0x0100, LONG, 0, t.U32(7)), t.Raw(0x011A, RATIONAL, 0, {})}}), {}});
  cases.push_back({"thousands of entries on one long value", ThousandsOfEntriesOnOneValue(), {}});
  return cases;
}

bool Found(const Bytes& file, uint8_t marker, Bytes* payload = nullptr) {
  MemoryByteSource source(file.data(), file.size());
  Bytes found;
  const bool ok = FindJpegSegment(source, marker, found);
  if (payload) *payload = found;
  return ok;
}

// Only lengthens: a file already longer than size stays whole.
Bytes Padded(Bytes b, size_t size = 100) {
  b.resize(std::max(b.size(), size), 0);
  return b;
}

}  // namespace

TEST(ExifHostile, TiffCases) {
  for (const TiffCase& c : TiffCases()) {
    std::vector<ExifRow> rows;
    ReadTiffRows(c.tiff.data(), c.tiff.size(), ExifLanguage::kEnglish, rows);
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

TEST(ExifHostile, SegmentWalk) {
  // The length 0x0006 counts its own two bytes, so the payload is the four letters and the segment
  // ends at offset 10. Sixteen bytes in all leave the six that must follow.
  const Bytes app1 = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 'E', 'x', 'i', 'f'};
  struct Case {
    const char* name;
    Bytes file;
    bool found;
  } cases[] = {
      {"segment found", Padded(app1, 16), true},
      {"six bytes after the segment are required", Padded(app1, 15), false},
      {"no start-of-image marker", Padded({0xFF, 0xD9, 0xFF, 0xE1, 0x00, 0x06, 'E', 'x', 'i', 'f'}), false},
      {"length 0", Padded({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00}), false},
      {"length 1", Padded({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01}), false},
      {"length past the end", Padded({0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF}), false},
      {"marker byte missing", Padded({0xFF, 0xD8, 0x00, 0xE1, 0x00, 0x06}), false},
      {"start of scan ends the search", Padded({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xE1, 0x00, 0x02}), false},
      {"end of image ends the search", Padded({0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x02, 0xFF, 0xE1, 0x00, 0x02}), false},
      {"empty segment before", Padded({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0xFF, 0xE1, 0x00, 0x03, 7}), true},
      {"file of two bytes", {0xFF, 0xD8}, false},
      {"empty file", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.file, 0xE1), c.found) << c.name;

  Bytes payload;
  ASSERT_TRUE(Found(Padded(app1, 16), 0xE1, &payload));
  EXPECT_EQ(payload, (Bytes{'E', 'x', 'i', 'f'}));

  // A file of nothing but empty segments ends the walk without a hang.
  Bytes endless = {0xFF, 0xD8};
  for (int i = 0; i < 100000; ++i) endless.insert(endless.end(), {0xFF, 0x01, 0x00, 0x02});
  EXPECT_FALSE(Found(endless, 0xE1));
}

// Finds the border for how far back the EXIF segment may start. With 27 bytes in APP0 the APP1
// marker is at 33 (2 + 4 + 27) and "Exif" at 37; one byte more and the file is refused. The
// 63-byte case is refused although its EXIF segment is complete after 38 bytes.
TEST(ExifHostile, ExifNearTheStart) {
  Tiff le(false);
  auto withApp0 = [&](size_t app0Payload) {
    Bytes file = {0xFF, 0xD8};
    Segment(file, 0xE0, Bytes(app0Payload, 'j'));
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
    Tiff::Append(app1, le.Build(Dir{{le.Short(0x0112, 1)}}));
    Segment(file, 0xE1, app1);
    return Padded(file);
  };
  JpegParts plain;
  plain.tiff = WithOrientation({});
  const Bytes photo = Jpeg(plain);
  struct Case {
    const char* name;
    Bytes file;
    bool exif;
  } cases[] = {
      {"APP1 right after the start", photo, true},
      {"27 bytes of APP0 before", withApp0(27), true},
      {"28 bytes of APP0 before", withApp0(28), false},
      {"63 bytes", Bytes(photo.begin(), photo.begin() + 63), false},
      {"segment length below 2 with Exif behind it", Padded({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 'E', 'x', 'i', 'f'}),
       true},
  };
  for (const Case& c : cases) {
    // Both calls share one source, so the check must leave it readable for the row reader, and the
    // two must agree on each file.
    MemoryByteSource source(c.file.data(), c.file.size());
    EXPECT_EQ(IsExifJpeg(source), c.exif) << c.name;
    std::vector<ExifRow> rows;
    EXPECT_EQ(ReadExifRows(source, u"a.jpg", ExifLanguage::kEnglish, nullptr, rows), c.exif) << c.name;
    if (c.exif) {
      EXPECT_EQ(rows.front(), (ExifRow{1, u"File Name", u"a.jpg"})) << c.name;
    }
  }
}
