// Photo files on disk, read in the system's language: the suite runs once as
// it is and once with LANG=ja_JP.UTF-8 (BW_EXPECT_LANGUAGE=ja).
#include "foundation/exif_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"
#include "foundation/tests/portable/exif_cases.h"
#include "foundation/tests/portable/exif_test_builder.h"
#include "foundation/wide_text.h"

using namespace exiftest;

namespace {

// Copies by range rather than as a C string, since photo bytes contain zeros.
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }


// A copy of one _EXIFINFO entry that can be compared and outlives the list it came from. In the
// expected rows kind 1 marks the file and main image, 2 the values stored elsewhere than the main
// directory, and 3 the thumbnail.
struct Row {
  int32_t kind;
  std::wstring label, value;
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this through the namespace of Row, so it must stay beside it; failures then
// show the fields instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.kind << " [" << testing::PrintToString(r.label) << "] [" << testing::PrintToString(r.value) << "]";
}

// Copies the rows out before FreeExifInfo releases the entries, and passes on the reader's own
// result. Rows are appended, so callers start with an empty vector.
int Read(const std::wstring& path, std::vector<Row>& rows) {
  std::vector<_EXIFINFO*> infos;
  const int result = ReadExifInfo(path, infos);
  for (const _EXIFINFO* info : infos) rows.push_back({info->kind, info->label, info->value});
  FreeExifInfo(infos);
  return result;
}

// Takes local time, because the dates under test are expected in local time while the file system
// stores UTC. A failed ASSERT leaves only this helper; the calling test goes on.
void SetWriteTime(const std::wstring& path, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t = {};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  FILETIME local, utc;
  ASSERT_TRUE(SystemTimeToFileTime(&t, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  ASSERT_TRUE(SetFileTimes(path, nullptr, nullptr, &utc));
}

// Encodes text in the system's ANSI code page. Four bytes for each UTF-16 unit leave ample room,
// and the count returned cuts the string to its real length; a failed conversion gives an empty
// string.
std::string Ansi(const std::wstring& text) {
  std::string out(text.size() * 4, '\0');
  out.resize(size_t(WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out.data(), int(out.size()),
                                        nullptr, nullptr)));
  return out;
}

// A photo whose date stands in the Exif directory, reached through a pointer from the main one, so
// a reader must follow that pointer to find it.
Bytes PhotoTakenAt(const std::string& time) {
  Tiff t(true);
  JpegParts parts;
  parts.tiff = t.Build(Dir{{t.Ascii(0x010F, "Maker"), t.ExifPointer(Dir{{t.Ascii(0x9003, time)}})}});
  return Jpeg(parts);
}

}  // namespace

TEST(ExifInfo, RunsInTheLanguageTheSuiteAskedFor) {
  // Unset, or set to anything but "ja", the variable means English is expected, so a Japanese
  // system needs it set for this test to pass.
  const char* expected = getenv("BW_EXPECT_LANGUAGE");
  const bool japanese = expected && std::string(expected) == "ja";
  EXPECT_EQ(IsJapaneseSystem(), japanese);
  EXPECT_EQ(SystemExifLanguage(), japanese ? ExifLanguage::kJapanese : ExifLanguage::kEnglish);
}

TEST(ExifInfo, CaseTableFromFiles) {
  const bool ja = IsJapaneseSystem();
  bwtest::TempDir dir;
  int n = 0;
  for (const ValueCase& c : ValueCases()) {
    // Every case is written in both byte orders, and the rows must be the same.
    for (bool big : {false, true}) {
      JpegParts parts;
      parts.tiff = CaseTiff(c, big);
      // Without a frame header there is no image size row, which leaves the file name and the tag
      // under test.
      parts.frame = false;
      const std::wstring path = dir / (L"case" + std::to_wstring(n++) + L".jpg");
      ASSERT_TRUE(bwtest::WriteBytes(path, AsString(Jpeg(parts))));
      std::vector<Row> expected = {{1, ja ? L"ファイル名" : L"File Name", path.substr(path.rfind(L'\\') + 1)}};
      const std::u16string& value = ja ? c.jaValue : c.enValue;
      // An empty expected value means that the tag must give no row at all in this language.
      if (!value.empty()) {
        expected.push_back({c.where == Where::kMain ? 1 : 2, ToWide(ja ? c.jaLabel : c.enLabel), ToWide(value)});
      }
      std::vector<Row> rows;
      EXPECT_EQ(Read(path, rows), 1);
      EXPECT_EQ(rows, expected) << c.name << (big ? " MM" : " II");
    }
  }
}

TEST(ExifInfo, FileNameCommentAndThumbnail) {
  const bool ja = IsJapaneseSystem();
  const std::wstring comment = ja ? L"夕暮れの写真" : L"Caf\u00E9 at dusk";
  Tiff t(false);
  Dir ifd1{{t.Short(0x0103, 6)}};
  JpegParts parts;
  parts.jfif = true;
  // The comment goes into the photo in the ANSI code page and must come back as the same wide
  // text, so each language uses characters its code page can hold.
  parts.comment = Ansi(comment);
  parts.tiff = t.Build(Dir{{t.Short(0x0112, 8)}}, &ifd1, Thumbnail(160, 120));
  bwtest::TempDir dir;
  // Wine simulating a Japanese system without a Japanese C library locale
  // cannot name files outside ASCII.
  const std::wstring name = ja ? L"photo 01.jpg" : L"\u5199\u771F \u00E9t\u00E9.jpg";
  ASSERT_TRUE(bwtest::WriteBytes(dir / name, AsString(Jpeg(parts))));

  std::vector<Row> rows;
  EXPECT_EQ(Read(dir / name, rows), 1);
  const std::vector<Row> expected = {
      {1, ja ? L"ファイル名" : L"File Name", name},
      {1, ja ? L"コメント" : L"Comment", comment},
      {1, ja ? L"JPEG 画像" : L"JPeg Image", L"640 x 480 pixels, 3 x 8 bits color"},
      {1, ja ? L"画像方向" : L"Orientation", ja ? L"0番目の行：左、0番目の列：下" : L"left bottom"},
      {3, ja ? L"圧縮の種類" : L"Compression", L"JPEG"},
      {3, ja ? L"縮小画像のサイズ" : L"Thumbnail size", L"160 x 120 pixels, 3 x 8 bits color"},
  };
  // Comparing whole vectors fixes the order too: file name, comment, image size, main tags, then
  // the thumbnail's rows.
  EXPECT_EQ(rows, expected);
  // Read and closed: the photo can be replaced at once.
  EXPECT_TRUE(DeleteFileW((dir / name).c_str()));
}

TEST(ExifInfo, PhotoWithoutExifGivesNoRowsAndTheFileTime) {
  bwtest::TempDir dir;
  JpegParts parts;
  parts.jfif = true;
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"plain.jpg", AsString(Jpeg(parts))));
  // With no date in the photo, the file's write time is the fallback, so it is set to a known
  // moment.
  SetWriteTime(dir / L"plain.jpg", 2011, 2, 3, 4, 5, 6);

  std::vector<_EXIFINFO*> rows;
  // Result 0 comes with an empty list, not even a file name row, so there is nothing to free.
  EXPECT_EQ(ReadExifInfo(dir / L"plain.jpg", rows), 0);
  EXPECT_TRUE(rows.empty());
  std::wstring date;
  EXPECT_TRUE(GetShootingDate(dir / L"plain.jpg", date));
  EXPECT_EQ(date, L"2011-02-03 04:05:06");

  EXPECT_EQ(ReadExifInfo(dir / L"missing.jpg", rows), 0);
  EXPECT_TRUE(rows.empty());
  // A marker value shows that a failed call leaves the caller's string alone.
  date = L"unchanged";
  EXPECT_FALSE(GetShootingDate(dir / L"missing.jpg", date));
  EXPECT_EQ(date, L"unchanged");
}

TEST(ExifInfo, ShootingDatesSortPhotos) {
  bwtest::TempDir dir;
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"a.jpg", AsString(PhotoTakenAt("2009:05:17 10:22:31"))));
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"b.jpg", AsString(PhotoTakenAt("2001:01:01 00:00:00"))));
  JpegParts plain;
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"c.jpg", AsString(Jpeg(plain))));
  // This photo has no Exif date, so its write time in 2005 must place it between the 2001 and 2009
  // photos.
  SetWriteTime(dir / L"c.jpg", 2005, 6, 7, 8, 9, 10);
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"d.jpg", AsString(PhotoTakenAt("2009:05:17 10:22:31"))));

  std::wstring date;
  EXPECT_TRUE(GetShootingDate(dir / L"a.jpg", date));
  // The colons in the date part become hyphens, giving the same form as a date taken from the file
  // time.
  EXPECT_EQ(date, L"2009-05-17 10:22:31");

  std::vector<std::wstring> paths = {dir / L"a.jpg", dir / L"b.jpg", dir / L"c.jpg"};
  // The three-way result is turned into a strict "less", as std::sort requires: equal dates must
  // give false.
  std::sort(paths.begin(), paths.end(),
            [](const std::wstring& x, const std::wstring& y) { return CompareShootingDates(x, y) < 0; });
  EXPECT_EQ(paths, (std::vector<std::wstring>{dir / L"b.jpg", dir / L"c.jpg", dir / L"a.jpg"}));
  EXPECT_EQ(CompareShootingDates(dir / L"a.jpg", dir / L"d.jpg"), 0);
  EXPECT_EQ(CompareShootingDates(dir / L"a.jpg", dir / L"b.jpg"), 1);
  EXPECT_EQ(CompareShootingDates(dir / L"b.jpg", dir / L"a.jpg"), -1);
}

TEST(ExifInfo, SegmentsOfAFile) {
  bwtest::TempDir dir;
  JpegParts parts;
  parts.tiff = Tiff(false).Build(Dir{});
  parts.comment = "note";
  Bytes photo = Jpeg(parts);
  // A photo of a few megabytes, as cameras write them.
  photo.insert(photo.end() - 2, 3 << 20, 0x55);
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"big.jpg", AsString(photo)));

  EXPECT_TRUE(IsExifJpeg(dir / L"big.jpg"));
  std::vector<uint8_t> payload;
  EXPECT_TRUE(FindJpegSegment(dir / L"big.jpg", 0xFE, payload));
  // The payload is the comment's text alone, without the marker or the length field.
  EXPECT_EQ(payload, (Bytes{'n', 'o', 't', 'e'}));
  // 0xE2 is a segment this photo does not have, so the search must end with false despite the
  // megabytes of image data.
  EXPECT_FALSE(FindJpegSegment(dir / L"big.jpg", 0xE2, payload));
  EXPECT_FALSE(IsExifJpeg(dir / L"missing.jpg"));
  EXPECT_FALSE(FindJpegSegment(dir / L"missing.jpg", 0xFE, payload));
}
