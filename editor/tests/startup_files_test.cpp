// The edition as the files beside the program decide it, and the frame's
// rectangles.
#include <gtest/gtest.h>

#include <string>

#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace {

// Fills the data with a filler byte and puts the code at offset 256, the 257th byte. At 256 bytes
// or fewer the code is dropped, so the 256-byte row makes a file just one byte too short to hold
// an edition.
std::string Q7Data(size_t size, char code) {
  std::string bytes(size, '\x55');
  if (size > 256) bytes[256] = code;
  return bytes;
}

TEST(EditionFiles, FactsFromTheFilesBesideTheProgram) {
  struct Case {
    const char* what;
    std::string q7data;  // empty: no file
    // Unused places stay null and are skipped when the folders are made.
    const wchar_t* folders[2];
    bool manager;
    int edition;
    bool readOnly;
  };
  // The rows also fix which fact wins: rampartdata turns byte 1 into edition 2, stewarddata beats
  // rampartdata, and the manager gives 3 only where no byte names an edition.
  const Case cases[] = {
      {"nothing", "", {}, false, 0, false},
      {"256-byte q7data gives no edition", Q7Data(256, 2), {}, false, 0, false},
      {"257-byte q7data with byte 2", Q7Data(257, 2), {}, false, 2, false},
      {"a longer q7data with byte 9", Q7Data(1000, 9), {}, false, 9, false},
      {"byte 1 with rampartdata", Q7Data(300, 1), {L"rampartdata"}, false, 2, true},
      {"ozkdata alone", "", {L"ozkdata"}, false, 7, true},
      {"stewarddata after rampartdata", "", {L"rampartdata", L"stewarddata"}, false, 3, true},
      {"manager beside, no edition byte", "", {}, true, 3, false},
      {"manager beside, byte 7", Q7Data(257, 7), {}, true, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each row, so that no file of an earlier row can decide a later one.
    bwtest::TempDir dir;
    std::wstring folder = dir.path() + L"\\";
    if (!c.q7data.empty()) {
      ASSERT_TRUE(bwtest::WriteBytes(folder + L"q7data", c.q7data));
    }
    for (const wchar_t* name : c.folders) {
      if (name) {
        ASSERT_TRUE(CreateDirectoryW((folder + name).c_str(), nullptr));
      }
    }
    if (c.manager) {
      ASSERT_TRUE(bwtest::WriteBytes(folder + L"SHELFWRIGHT.BIN", "MZ"));
    }
    // Called only once the row's files are in place. Pagewright.bin itself is not created: its
    // name, less the extension, comes from the path.
    EditionFacts facts = GatherEditionFacts(folder, folder + L"Pagewright.bin");
    EXPECT_TRUE(facts.programName == u"Pagewright");
    EditionChoice choice = DecideEdition(facts);
    EXPECT_EQ(choice.edition, c.edition);
    EXPECT_EQ(choice.readOnlyCopy, c.readOnly);
  }
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(FrameGeometry, EditModeRectangle) {
  const RECT work = {0, 0, 1280, 1024};
  // With no stored rectangle the frame is 1024 x 768, centred: (1280 - 1024) / 2 = 128 and (1024 -
  // 768) / 2 = 128.
  EXPECT_TRUE(SameRect(EditFrameRect({0, 0, 0, 0}, work), {128, 128, 1152, 896}));
  EXPECT_TRUE(SameRect(EditFrameRect({100, 50, 1100, 818}, work), {100, 50, 1100, 818}));
  // A rectangle with no area counts as none.
  EXPECT_TRUE(SameRect(EditFrameRect({500, 500, 400, 900}, work), {128, 128, 1152, 896}));
  // On the lower screen only the top margin shrinks: (800 - 768) / 2 = 16.
  EXPECT_TRUE(SameRect(EditFrameRect({0, 0, 0, 0}, {0, 0, 1280, 800}), {128, 16, 1152, 784}));
}

// The expected sizes are two pages wide plus 40 and one page high plus 20, so 512 x 768 gives 1064
// x 788. A frame too wide is scaled to the work width first, then to its height if still too high,
// rounding down, and centred.
TEST(FrameGeometry, ViewerModeRectangle) {
  struct Case {
    int pageWidth, pageHeight;
    RECT work, expected;
  };
  const Case cases[] = {
      {512, 768, {0, 0, 1280, 1024}, {108, 118, 1172, 906}},  // 1064 x 788 fits
      {512, 768, {0, 0, 1280, 800}, {108, 6, 1172, 794}},
      {768, 1024, {0, 0, 1280, 1024}, {0, 88, 1280, 935}},  // 1576 x 1044 becomes 1280 x 847
      {768, 1024, {0, 0, 1280, 800}, {36, 0, 1244, 800}},   // and then 1208 x 800
      {65535, 65535, {0, 0, 1280, 1024}, {0, 0, 0, 0}},     // no overflow (checked below)
  };
  for (const Case& c : cases) {
    RECT r = ViewerFrameRect(c.pageWidth, c.pageHeight, c.work);
    // This row's expected rectangle is only a filler and is not compared; a wrapped product would
    // show as a width or height out of bounds.
    if (c.pageWidth == 65535) {
      EXPECT_LE(r.right - r.left, 1280);
      EXPECT_LE(r.bottom - r.top, 1024);
      EXPECT_GT(r.right - r.left, 0);
      continue;
    }
    EXPECT_TRUE(SameRect(r, c.expected)) << c.pageWidth << "x" << c.pageHeight << ": " << r.left << "," << r.top
                                         << "," << r.right << "," << r.bottom;
  }
}

}  // namespace
