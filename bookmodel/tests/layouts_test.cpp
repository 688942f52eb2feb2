/*
 * Checks where a book's frame positions come from when its profile asks for a user layout:
 * "layout.2" first, then an older "layout", which is converted, and otherwise the predefined
 * layout. Tests write raw bytes into the book's temporary folder, let the book load them, then
 * compare the position count and the files left on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "bookmodel/book.h"
#include "bookmodel/layouts.h"
#include "bookmodel/tests/portable/stored_fields.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace {

using fieldtest::LE32;
// Ten little-endian 32-bit values per record, 40 bytes in all. Record i spans 100 * i to 100 * i +
// 90, so the second covers 100 to 190.
std::string Records(int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    for (int32_t v : {100 * i, 0, 100 * i + 90, 5000, 0, 0, 0, 0, 0, 1}) s += LE32(v);
  return s;
}

// The predefined choice gives 4 positions, while the tests' valid files hold 1 to 3, so the count
// alone tells which source was used.
struct UserLayoutBook {
  bwtest::TempDir dir;
  CBook book;
  UserLayoutBook() {
    book.m_strBookDir = dir.path();
    book.m_bOwnFolder = 1;
    book.m_profile.SetLayoutChoice(3, 0);  // 4 positions when the user layout is not used
    book.m_profile.SetOldLayoutCode(255);
    book.m_profile.SetUsesUserLayout(true);
  }
};

}  // namespace

TEST(UserLayout, ReadFromLayout2WithItsPageNumberStyle) {
  UserLayoutBook b;
  std::string style(104, '\0');
  style[0] = 5;
  bwtest::WriteBytes(b.dir / L"layout.2", "Brambleworx LayoutFile V1.1" + LE32(3) + Records(3) + style);
  // One record here against three in "layout.2": a size of 3 proves which file won.
  bwtest::WriteBytes(b.dir / L"layout", LE32(1) + Records(1));
  b.book.ApplyLayoutToBook();
  EXPECT_EQ(b.book.m_arrFramePos.size(), 3u);
  EXPECT_EQ(b.book.m_profile.PageNumberStyle().position, 5);
  EXPECT_EQ(PathExists(b.dir / L"layout"), kPathMissing);  // a leftover old file goes
}

// In order: a zero, a negative and a huge count, a count of 3 with only two records, an unknown
// version, and an empty file.
TEST(UserLayout, HostileFilesFallBackToThePredefinedLayout) {
  const std::string magic = "Brambleworx LayoutFile V1.1";
  const std::string cases[] = {
      magic + LE32(0) + std::string(104, '\0'),
      magic + LE32(-1) + Records(1) + std::string(104, '\0'),
      magic + LE32(0x7FFFFFFF) + Records(2) + std::string(104, '\0'),
      magic + LE32(3) + Records(2),
      "Brambleworx LayoutFile V9.9" + LE32(1) + Records(1) + std::string(104, '\0'),
      "",
  };
  for (const std::string& bytes : cases) {
    bwtest::MessageRecorder messages;
    UserLayoutBook b;
    bwtest::WriteBytes(b.dir / L"layout.2", bytes);
    // Adding photos already loads the layout, before the explicit apply below. Nine photos at 4 to
    // a spread fill 4 + 4 + 1, hence 3 spreads.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(b.book.AddImage(L"C:\\p" + std::to_wstring(i) + L".jpg"), 1);
    EXPECT_EQ(b.book.m_arrFramePos.size(), 4u);
    EXPECT_EQ(b.book.GetSpreadCount(), 3);
    EXPECT_EQ(b.book.GetImageCount(), 9);
    EXPECT_EQ(b.book.GetImageFrame(8)->m_strPhotoPath, L"C:\\p8.jpg");
    b.book.ApplyLayoutToBook();
    EXPECT_EQ(b.book.GetSpreadCount(), 3);
    EXPECT_EQ(bwtest::ReadBytes(b.dir / L"layout.2"), bytes);  // the user's file is left as it was
    bool newer = bytes.compare(0, 27, "Brambleworx LayoutFile V9.9") == 0;
    EXPECT_EQ(messages.messages().size(), newer ? 2u : 0u);  // once per load
    if (newer) {
      EXPECT_EQ(messages.messages()[0].text, L"This file is not supported in this version.\nPlease update this program.");
    }
  }
}

TEST(UserLayout, OldLayoutIsConvertedBeforeItIsRemoved) {
  UserLayoutBook b;
  bwtest::WriteBytes(b.dir / L"layout", LE32(2) + Records(2));
  b.book.ApplyLayoutToBook();
  EXPECT_EQ(b.book.m_arrFramePos.size(), 2u);
  EXPECT_EQ(PathExists(b.dir / L"layout"), kPathMissing);
  EXPECT_EQ(bwtest::ReadBytes(b.dir / L"layout.2"),
            "Brambleworx LayoutFile V1.1" + LE32(2) + Records(2) + std::string(104, '\0'));
}

TEST(UserLayout, FailedConversionKeepsTheOldFile) {
  UserLayoutBook b;
  bwtest::WriteBytes(b.dir / L"layout", LE32(2) + Records(2));
  // With writes refused, the old file's two positions must still reach the book, though nothing
  // can be converted on disk.
  SetLayoutWritesRefused(true);
  b.book.ApplyLayoutToBook();
  SetLayoutWritesRefused(false);
  EXPECT_EQ(b.book.m_arrFramePos.size(), 2u);
  EXPECT_EQ(bwtest::ReadBytes(b.dir / L"layout"), LE32(2) + Records(2));
  EXPECT_EQ(PathExists(b.dir / L"layout.2"), kPathMissing);
}

TEST(UserLayout, SaveWritesLayout2BeforeTheOldFileGoes) {
  UserLayoutBook b;
  bwtest::WriteBytes(b.dir / L"layout", LE32(1) + Records(1));
  // Two positions against the old file's one, so the read-back below can't be satisfied by the old
  // content.
  std::vector<CFramePos> positions(2);
  SetLayoutWritesRefused(true);
  EXPECT_FALSE(b.book.SaveLayout(positions));
  SetLayoutWritesRefused(false);
  EXPECT_EQ(PathExists(b.dir / L"layout"), kPathFile);
  EXPECT_TRUE(b.book.SaveLayout(positions));
  EXPECT_EQ(PathExists(b.dir / L"layout"), kPathMissing);
  std::vector<CFramePos> back;
  EXPECT_EQ(ReadLayoutFile(back, b.dir / L"layout.2", nullptr), 1);
  EXPECT_EQ(back, positions);
}

// With neither file present the profile stops asking for a user layout, and the predefined 4
// positions apply.
TEST(UserLayout, FlagIsClearedWhenNoLayoutFileExists) {
  UserLayoutBook b;
  b.book.ApplyLayoutToBook();
  EXPECT_FALSE(b.book.m_profile.UsesUserLayout());
  EXPECT_EQ(b.book.m_arrFramePos.size(), 4u);
}
