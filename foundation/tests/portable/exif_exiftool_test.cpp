// ExifTool as an independent reader: on our builder's photos and on photos
// from real cameras (fetched by tools/setup.sh), the rows of the tags both
// read must agree with ExifTool's numbers and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/portable/exif_reader.h"
#include "foundation/tests/portable/exif_cases.h"
#include "foundation/tests/portable/exif_test_builder.h"

#ifndef _WIN32

namespace {

namespace fs = std::filesystem;

// Reads each photo twice, with ReadExifRows and with the exiftool command, and matches the results
// tag by tag. The table kPairs drives both sides: ExifToolValues asks for its tags in table order,
// and CompareWithExifTool finds our row for each by kind and label. Compare then tells
// ExpectAgrees how to bring our formatted text and ExifTool's bare value to a common form. Both
// tests skip when exiftool can't be run.
enum class Compare { kText, kNumber, kExposure, kOrientation, kPictureSize };

struct TagPair {
  // Must match ExifRow::kind along with the label. In this table 2 goes with ExifTool's ExifIFD
  // group and 1 with the rest.
  int32_t kind;
  const char16_t* label;  // our English label
  // The group in front of the name matters: IFD0:XResolution can't pick up the thumbnail's
  // resolution from IFD1.
  const char* exiftool;   // ExifTool's tag, printed with -n
  Compare compare;
};

// The order ties line i of ExifTool's output to pair i, so each entry must ask for exactly one
// tag.
constexpr TagPair kPairs[] = {
    {1, u"Maker", "-IFD0:Make", Compare::kText},
    {1, u"Model", "-IFD0:Model", Compare::kText},
    {1, u"DateTime", "-IFD0:ModifyDate", Compare::kText},
    {1, u"Orientation", "-IFD0:Orientation", Compare::kOrientation},
    {1, u"X Resolution", "-IFD0:XResolution", Compare::kNumber},
    {1, u"JPeg Image", "-Composite:ImageSize", Compare::kPictureSize},
    {2, u"Org. dateTime", "-ExifIFD:DateTimeOriginal", Compare::kText},
    {2, u"Exposure time", "-ExifIFD:ExposureTime", Compare::kExposure},
    {2, u"Fnumber", "-ExifIFD:FNumber", Compare::kNumber},
    {2, u"Iso speed rating", "-ExifIFD:ISO", Compare::kNumber},
    {2, u"Focal length", "-ExifIFD:FocalLength", Compare::kNumber},
    {2, u"EXIF image width", "-ExifIFD:ExifImageWidth", Compare::kNumber},
};

// Code units beyond ASCII each become a question mark, so a surrogate pair gives two.
std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

// One line per tag of kPairs, "-" where ExifTool finds none.
std::vector<std::string> ExifToolValues(const std::string& path) {
  // -s3 prints bare values, -n leaves them unconverted (orientation as 6, not as words), and -f
  // prints a line for missing tags too, which keeps the lines in step with kPairs.
  std::string command = "exiftool -s3 -f -n";
  for (const TagPair& pair : kPairs) command += std::string(" ") + pair.exiftool;
  command += " '" + path + "' 2>/dev/null";
  std::vector<std::string> lines;
  // If the command can't be started, the list stays empty and the caller's size check fails.
  if (FILE* out = popen(command.c_str(), "r")) {
    char line[1024];
    while (fgets(line, sizeof line, out)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      lines.push_back(s);
    }
    pclose(out);
  }
  return lines;
}

// The margin is relative above 1 and absolute below: with 1e-3, 72 may be off by 0.072 and 0.5 by
// 0.001.
bool Near(double ours, double theirs, double relative) {
  return std::fabs(ours - theirs) <= relative * std::max(1.0, std::fabs(theirs));
}

// Our value read back as the number ExifTool prints for the tag.
void ExpectAgrees(const TagPair& pair, const std::string& ours, const std::string& theirs, const std::string& where) {
  // Adds both texts to any failure below, where a failed Near alone would just report false.
  SCOPED_TRACE(where + " " + pair.exiftool + ": ours \"" + ours + "\", ExifTool \"" + theirs + "\"");
  switch (pair.compare) {
    case Compare::kText:
      EXPECT_EQ(ours, theirs);
      break;
    case Compare::kNumber:
      // strtod stops at the first character that isn't part of the number, so "6.2 mm" reads as
      // 6.2.
      EXPECT_TRUE(Near(std::strtod(ours.c_str(), nullptr), std::strtod(theirs.c_str(), nullptr), 1e-3));
      break;
    case Compare::kExposure: {
      // "1/250 seconds" is read from behind the "1/" as 250 and turned into 0.004, while "2
      // seconds" is read as it stands.
      const double value = ours.rfind("1/", 0) == 0 ? 1 / std::strtod(ours.c_str() + 2, nullptr)
                                                     : std::strtod(ours.c_str(), nullptr);
      EXPECT_TRUE(Near(value, std::strtod(theirs.c_str(), nullptr), 0.01));
      break;
    }
    case Compare::kOrientation: {
      static const char* const kTexts[] = {"top left",  "top right",   "bottom right", "bottom left",
                                           "left top", "right top", "right bottom", "left bottom"};
      const int n = std::atoi(theirs.c_str());
      // Codes count from 1, so 6 picks kTexts[5], "right top". Anything outside 1 to 8, including
      // the 0 that atoi gives for text, must read "undefined".
      EXPECT_EQ(ours, n >= 1 && n <= 8 ? kTexts[n - 1] : "undefined");
      break;
    }
    case Compare::kPictureSize: {
      const size_t x = theirs.find(' ');  // "width height"
      ASSERT_NE(x, std::string::npos);
      // "3888 2592" becomes "3888 x 2592", and ours is cut before " pixels" to match.
      EXPECT_EQ(ours.substr(0, ours.find(" pixels")), theirs.substr(0, x) + " x " + theirs.substr(x + 1));
      break;
    }
  }
}

void CompareWithExifTool(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MemoryByteSource source(bytes.data(), bytes.size());
  std::vector<ExifRow> rows;
  // A failed ASSERT leaves only this function, so the calling test goes on with its next photo.
  ASSERT_TRUE(ReadExifRows(source, u"photo.jpg", ExifLanguage::kEnglish, nullptr, rows)) << path;
  const std::vector<std::string> theirs = ExifToolValues(path);
  // Guards the indexing of theirs below.
  ASSERT_EQ(theirs.size(), std::size(kPairs)) << path;
  for (size_t i = 0; i < std::size(kPairs); ++i) {
    const TagPair& pair = kPairs[i];
    const ExifRow* row = nullptr;
    for (const ExifRow& r : rows) {
      if (r.kind == pair.kind && r.label == pair.label) {
        row = &r;
        break;
      }
    }
    // Absence has to agree as well: a row of ours for a tag ExifTool doesn't find is a failure.
    if (theirs[i] == "-") {
      EXPECT_EQ(row, nullptr) << path << " " << pair.exiftool;
    } else if (!row) {
      ADD_FAILURE() << path << " " << pair.exiftool << ": ExifTool reads \"" << theirs[i] << "\", we have no row";
    } else {
      ExpectAgrees(pair, Utf8(row->value), theirs[i], path);
    }
  }
}

// The shell returns a nonzero status when it can't find the command.
bool HaveExifTool() { return std::system("exiftool -ver >/dev/null 2>&1") == 0; }

}  // namespace

TEST(ExifTool, AgreesOnOurBuilderPhotos) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (tools/setup.sh installs it)";
  // The process id keeps test runs at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("exif-exiftool-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (bool big : {false, true}) {
    const exiftest::Bytes photo = exiftest::CameraPhoto(big);
    const fs::path path = dir / (big ? "camera_mm.jpg" : "camera_ii.jpg");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ExifTool opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(photo.data()), std::streamsize(photo.size()));
    CompareWithExifTool(path.string());
  }
  fs::remove_all(dir);
}

TEST(ExifTool, AgreesOnRealCameraPhotos) {
  if (!HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (tools/setup.sh installs it)";
  const fs::path dir = BW_CAMERA_PHOTO_DIR;
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no camera photos in " << dir << " (tools/setup.sh fetches them)";
  int photos = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof head);
    // gcount passes on only the bytes really read, for files shorter than 64 bytes.
    MemoryByteSource source(reinterpret_cast<const uint8_t*>(head), size_t(in.gcount()));
    if (!IsExifJpeg(source)) continue;  // the photos without EXIF data near the start
    CompareWithExifTool(entry.path().string());
    ++photos;
  }
  // Without a minimum, a directory where every file was skipped would pass with nothing compared.
  EXPECT_GE(photos, 4);
}

#endif
