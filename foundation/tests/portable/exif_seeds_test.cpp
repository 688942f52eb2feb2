// The fuzz targets start from files of our own builder. The committed seeds
// must be what the builder makes today; BW_WRITE_FUZZ_SEEDS=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "foundation/tests/portable/exif_cases.h"
#include "foundation/tests/portable/exif_test_builder.h"

#ifndef _WIN32  // the host suite checks the seeds

using namespace exiftest;

namespace {

struct Seed {
  const char* corpus;
  const char* name;
  Bytes bytes;
};

// The exif corpus gets bare TIFF data and jpeg_segments whole JPEG files, so a new seed must match
// its corpus in form.
std::vector<Seed> Seeds() {
  JpegParts plain;
  plain.jfif = true;
  plain.comment = "no EXIF";
  Tiff t(false);
  JpegParts progressive;
  progressive.tiff = t.Build(Dir{{t.Short(0x0112, 6)}});
  progressive.frameMarker = 0xC2;
  return {
      {"exif", "camera_ii", CameraTiff(false)},
      {"exif", "camera_mm", CameraTiff(true)},
      {"exif", "cases_ii", AllCasesTiff(false)},
      {"exif", "cases_mm", AllCasesTiff(true)},
      {"jpeg_segments", "camera", CameraPhoto(false)},
      {"jpeg_segments", "plain", Jpeg(plain)},
      {"jpeg_segments", "progressive", Jpeg(progressive)},
  };
}

}  // namespace

TEST(ExifSeeds, CorpusIsWhatTheBuilderMakes) {
  // Only the presence of the variable counts, so even a value of 0 rewrites the seeds.
  const bool write = getenv("BW_WRITE_FUZZ_SEEDS") != nullptr;
  for (const Seed& seed : Seeds()) {
    const std::string path = std::string(BW_TEST_SOURCE_DIR) + "/../fuzz/corpus/" + seed.corpus + "/" + seed.name;
    if (write) {
      // The temporary stream closes at the end of this statement, so the read below sees the
      // finished file, and the comparison also runs after a rewrite.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(seed.bytes.data()),
                                                  std::streamsize(seed.bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A seed that
    // cannot be opened reads as empty and fails the comparison.
    const Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, seed.bytes) << path;
  }
}

#endif
