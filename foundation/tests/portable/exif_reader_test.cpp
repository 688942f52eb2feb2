/*
 * Checks the rows, labels and texts that the EXIF reader makes from data built in memory. TiffRows
 * hands bare TIFF data to ReadTiffRows, while FileRows wraps a whole JPEG in a byte source and
 * goes through ReadExifRows, which adds rows for the file itself. Most row tests compare complete
 * lists, so an extra, missing or moved row fails them. The date and digit tests call the reader's
 * helper functions directly. Each test builds its own input, so their order does not matter.
 */
#include "foundation/portable/exif_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/tests/portable/exif_cases.h"
#include "foundation/tests/portable/exif_row_print.h"
#include "foundation/tests/portable/exif_test_builder.h"

using namespace exiftest;

namespace {

constexpr ExifLanguage kLanguages[] = {ExifLanguage::kEnglish, ExifLanguage::kJapanese};

std::vector<ExifRow> TiffRows(const Bytes& tiff, ExifLanguage language = ExifLanguage::kEnglish) {
  std::vector<ExifRow> rows;
  ReadTiffRows(tiff.data(), tiff.size(), language, rows);
  return rows;
}

// Bytes as Latin-1: the tests' stand-in for the system's ANSI code page.
std::u16string Latin1(const std::string& bytes) {
  std::u16string out;
  // The step through uint8_t matters where char is signed: byte E9 would otherwise be widened to
  // FFE9 instead of 00E9.
  for (char c : bytes) out.push_back(char16_t(uint8_t(c)));
  return out;
}

// Returns the reader's own verdict, false for a photo without EXIF data. Callers pass an empty
// rows vector, since the lists are compared from their first row.
bool FileRows(const Bytes& file, ExifLanguage language, std::vector<ExifRow>& rows,
              const std::u16string& name = u"IMG_0001.JPG") {
  MemoryByteSource source(file.data(), file.size());
  return ReadExifRows(source, name, language, Latin1, rows);
}

}  // namespace

// Each case is read four times, in two byte orders and two languages, and must give the same
// single row apart from the language.
TEST(ExifValues, CaseTableInBothLanguagesAndByteOrders) {
  for (const ValueCase& c : ValueCases()) {
    for (bool big : {false, true}) {
      for (ExifLanguage language : kLanguages) {
        const bool ja = language == ExifLanguage::kJapanese;
        std::vector<ExifRow> expected;
        const std::u16string& value = ja ? c.jaValue : c.enValue;
        // An empty expected text means that the entry gives no row at all, not a row with an empty
        // value.
        if (!value.empty()) {
          expected.push_back({c.where == Where::kMain ? kExifRowMain : kExifRowExif, ja ? c.jaLabel : c.enLabel, value});
        }
        EXPECT_EQ(TiffRows(CaseTiff(c, big), language), expected)
            << c.name << (big ? " MM" : " II") << (ja ? " Japanese" : " English");
      }
    }
  }
}

// Fixes the order of a complete photo: file name, comment and picture size, then the main
// directory, the EXIF directory and the thumbnail. Maker note rows such as Image Type carry kind 2
// like the EXIF rows around them.
TEST(ExifRows, CameraPhotoInOrder) {
  std::vector<ExifRow> rows;
  ASSERT_TRUE(FileRows(CameraPhoto(false), ExifLanguage::kEnglish, rows));
  const std::vector<ExifRow> expected = {
      {1, u"File Name", u"IMG_0001.JPG"},
      {1, u"Comment", u"Caf\u00E9 at dusk"},
      {1, u"JPeg Image", u"3888 x 2592 pixels, 3 x 8 bits color"},
      {1, u"Maker", u"Canon"},
      {1, u"Model", u"Canon EOS 40D"},
      {1, u"Orientation", u"top left"},
      {1, u"X Resolution", u"72"},
      {1, u"Y Resolution", u"72"},
      {1, u"Resolution unit", u"inch"},
      {1, u"DateTime", u"2009:05:17 10:22:31"},
      {1, u"YCbCr_Positioning", u"co-sited"},
      {2, u"Exposure time", u"1/250 seconds"},
      {2, u"Fnumber", u"5.6"},
      {2, u"Iso speed rating", u"400"},
      {2, u"EXIF Version", u"0221"},
      {2, u"Org. dateTime", u"2009:05:17 10:22:31"},
      {2, u"Component config.", u"YCbCr"},
      {2, u"Shutter speed", u"1/250 seconds"},
      {2, u"Aperture", u"F5.6"},
      {2, u"Flash", u"Flash did not fire, compulsory flash mode"},
      {2, u"Focal length", u"6.2 mm"},
      {2, u"Image Type", u"IMG:EOS 40D JPEG"},
      {2, u"Image number", u"1234567"},
      {2, u"Camera serial number", u"0620101234"},
      {2, u"Scene capture type", u"Standard"},
      {3, u"Compression", u"JPEG"},
      {3, u"X Resolution", u"180"},
      {3, u"Thumbnail size", u"160 x 120 pixels, 3 x 8 bits color"},
  };
  EXPECT_EQ(rows, expected);
}

TEST(ExifRows, JapaneseFileRows) {
  std::vector<ExifRow> rows;
  ASSERT_TRUE(FileRows(CameraPhoto(false), ExifLanguage::kJapanese, rows, u"写真.jpg"));
  // Has to stop the test here, because the lines below index the rows.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], (ExifRow{1, u"ファイル名", u"写真.jpg"}));
  EXPECT_EQ(rows[1], (ExifRow{1, u"コメント", u"Caf\u00E9 at dusk"}));
  EXPECT_EQ(rows[2], (ExifRow{1, u"JPEG 画像", u"3888 x 2592 pixels, 3 x 8 bits color"}));
  EXPECT_EQ(rows.back(), (ExifRow{3, u"縮小画像のサイズ", u"160 x 120 pixels, 3 x 8 bits color"}));
}

TEST(ExifRows, BigAndLittleEndianTwinsReadTheSame) {
  for (ExifLanguage language : kLanguages) {
    std::vector<ExifRow> little, big;
    ASSERT_TRUE(FileRows(CameraPhoto(false), language, little));
    ASSERT_TRUE(FileRows(CameraPhoto(true), language, big));
    EXPECT_EQ(little, big);
    // Equal lists could both be cut short in the same way; the count of 28 rules that out.
    EXPECT_EQ(little.size(), 28u);
  }
}

TEST(ExifRows, PhotoWithoutExifGivesNoRows) {
  // With tiff left empty, Jpeg writes no APP1 segment. The comment and the frame header are there,
  // yet they give no rows on their own.
  JpegParts parts;
  parts.jfif = true;
  parts.comment = "no camera data";
  std::vector<ExifRow> rows;
  EXPECT_FALSE(FileRows(Jpeg(parts), ExifLanguage::kEnglish, rows));
  EXPECT_TRUE(rows.empty());
}

// An EXIF segment with unreadable TIFF data still counts as EXIF: the call returns true and the
// rows of the file itself remain. The 30 bytes are the six-byte "Exif" header plus 24.
TEST(ExifRows, FileRowsWithoutUsableTiffData) {
  struct Case {
    const char* name;
    Bytes tiff;
  } cases[] = {
      {"byte order neither I nor M", [] { Bytes b = Tiff(false).Build(Dir{{Tiff(false).Short(0x0112, 1)}}); b[0] = 'X'; return b; }()},
      {"payload of 30 bytes", Bytes(24, 'I')},
  };
  for (const Case& c : cases) {
    JpegParts parts;
    parts.tiff = c.tiff;
    std::vector<ExifRow> rows;
    EXPECT_TRUE(FileRows(Jpeg(parts), ExifLanguage::kEnglish, rows)) << c.name;
    ASSERT_EQ(rows.size(), 2u) << c.name;  // file name and picture size only
    EXPECT_EQ(rows[0].label, u"File Name");
    EXPECT_EQ(rows[1].label, u"JPeg Image");
  }
}

TEST(ExifRows, FrameHeaderKindsAndComment) {
  Tiff t(false);
  struct Case {
    // C4, C8 and CC lie in the same range as the frame markers but do not start a frame, so they
    // must give no picture size.
    uint8_t marker;
    bool row;
  } cases[] = {{0xC0, true}, {0xC2, true}, {0xCF, true}, {0xC4, false}, {0xC8, false}, {0xCC, false}};
  for (const Case& c : cases) {
    JpegParts parts;
    parts.tiff = t.Build(Dir{{t.Short(0x0112, 3)}});
    parts.frameMarker = c.marker;
    // None of these values equals a JpegParts default, so the row can only come from the header
    // written here.
    parts.components = 1;
    parts.precision = 12;
    parts.width = 17;
    parts.height = 5;
    std::vector<ExifRow> rows;
    ASSERT_TRUE(FileRows(Jpeg(parts), ExifLanguage::kEnglish, rows));
    std::vector<ExifRow> expected = {{1, u"File Name", u"IMG_0001.JPG"}};
    if (c.row) expected.push_back({1, u"JPeg Image", u"17 x 5 pixels, 1 x 12 bits color"});
    expected.push_back({1, u"Orientation", u"bottom right"});
    EXPECT_EQ(rows, expected) << std::hex << int(c.marker);
  }
}

TEST(ExifRows, CommentEndsAtItsFirstZeroByteAndEmptyGivesNoRow) {
  Tiff t(false);
  // The explicit lengths keep the zero bytes in the strings. The second comment is not empty for
  // Jpeg, which writes its segment, but its text ends at once and only the file name and picture
  // size remain.
  for (auto [comment, rowCount] : {std::pair<std::string, size_t>{std::string("abc\0def", 7), 3},
                                   std::pair<std::string, size_t>{std::string("\0\0", 2), 2}}) {
    JpegParts parts;
    parts.tiff = t.Build(Dir{});
    parts.comment = comment;
    std::vector<ExifRow> rows;
    ASSERT_TRUE(FileRows(Jpeg(parts), ExifLanguage::kEnglish, rows));
    ASSERT_EQ(rows.size(), rowCount);
    if (rowCount == 3) {
      EXPECT_EQ(rows[1], (ExifRow{1, u"Comment", u"abc"}));
    }
  }
}

// The limit applies to the finished text, not to the number of components: 300 byte values are
// printed as digit and blank, and 255 characters hold 128 digits and 127 blanks.
TEST(ExifRows, TextsAreCutTo255Characters) {
  Tiff t(true);
  Bytes bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 10);
  std::string longText(400, 'x');
  std::string blanksAfterCut = std::string(250, 'a') + std::string(20, ' ') + "b";
  std::string blanksAtEnd = std::string(250, 'a') + std::string(20, ' ');
  const Bytes tiff = t.Build(Dir{{t.Ascii(0x010E, longText), t.Byte(0x0102, bytes), t.Ascii(0x0131, blanksAfterCut),
                                  t.Ascii(0x0132, blanksAtEnd)}});
  std::vector<ExifRow> rows = TiffRows(tiff);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].value, std::u16string(255, u'x'));
  std::u16string list;
  // The comma makes both appends the loop body. The list stops at 256 characters, so the next line
  // cuts one off.
  for (int i = 0; list.size() < 255; ++i) list += char16_t(u'0' + i % 10), list += u' ';
  EXPECT_EQ(rows[1].value, list.substr(0, 255));
  // Trailing blanks go before the cut: text after the blanks keeps them.
  EXPECT_EQ(rows[2].value, std::u16string(250, u'a') + std::u16string(5, u' '));
  EXPECT_EQ(rows[3].value, std::u16string(250, u'a'));
}

TEST(ExifRows, ShootingDate) {
  std::vector<ExifRow> rows;
  ASSERT_TRUE(FileRows(CameraPhoto(true), ExifLanguage::kJapanese, rows));
  std::u16string date;
  EXPECT_TRUE(FindShootingDate(rows, ExifLanguage::kJapanese, date));
  EXPECT_EQ(date, u"2009-05-17 10:22:31");
  // The label decides: Japanese rows hold no English date label.
  EXPECT_FALSE(FindShootingDate(rows, ExifLanguage::kEnglish, date));

  // The first two colons become dashes and those of the time stay. The last case shows the cut at
  // 31 characters, 19 for date and time plus 12 of the tail.
  struct Case {
    std::u16string value, date;
  } cases[] = {
      {u"2009", u"2009"},
      {u"2009:05", u"2009-05"},
      {u"2009:05:17", u"2009-05-17"},
      {u"2009:05:17 10:22:31 and a long tail of text", u"2009-05-17 10:22:31 and a long "},
  };
  for (const Case& c : cases) {
    // A row with another label comes first and a second date comes last, so the search must go by
    // label and take the first match.
    std::vector<ExifRow> one = {{1, u"Maker", u"x"}, {2, u"Org. dateTime", c.value}, {2, u"Org. dateTime", u"1"}};
    ASSERT_TRUE(FindShootingDate(one, ExifLanguage::kEnglish, date));
    EXPECT_EQ(date, c.date);
  }
  EXPECT_EQ(ShootingTimeLabel(ExifLanguage::kEnglish), u"Org. dateTime");
  EXPECT_EQ(ShootingTimeLabel(ExifLanguage::kJapanese), u"原画像データの生成日時");
}

// Surplus digits are dropped, not rounded, and towards zero: 250.8 gives 250 and -250.8 gives
// -250. The argument is not simply the number of digits kept: 2 turns 1.234 into 1.23, while 3
// turns 0.000123456 into 0.000123, three digits both times.
TEST(ExifValues, KeepSignificantDigits) {
  struct Case {
    int digits;
    double x, expected;
  } cases[] = {
      {2, 250.8, 250}, {2, 1 / 0.004, 250}, {4, 6.2, 6.2}, {2, 2, 2}, {2, 1.234, 1.23},
      {4, -6.25, -6.25}, {2, -250.8, -250}, {2, 0, 0}, {3, 0.000123456, 0.000123},
  };
  for (const Case& c : cases) EXPECT_NEAR(KeepSignificantDigits(c.digits, c.x), c.expected, 1e-9) << c.x;
  // Infinity and NaN need their own checks, because the difference that EXPECT_NEAR takes would be
  // NaN.
  EXPECT_TRUE(std::isinf(KeepSignificantDigits(2, INFINITY)));
  EXPECT_TRUE(std::isnan(KeepSignificantDigits(2, NAN)));
}
