/*
 * Checks the recycle folder kept inside a book's folder, which takes in discarded files without
 * overwriting one of the same name. The constructor creates the folder, MoveIn brings files in one
 * by one, and Refresh comes before the count and the notice text are read. The size formatter
 * behind such texts is tested on its own.
 */
#include "bookmodel/recycle_folder.h"

#include <gtest/gtest.h>

#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

// KB is the smallest unit, even for 0 bytes; each step is 1024, so 1536 bytes give 1.5 KB.
TEST(RecycleFolder, SizeTexts) {
  struct Case {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {1536, L"1.5 KB"},
      {1024ull * 1024, L"1.0 MB"},
      {2ull << 30, L"2.0 GB"},
      {0, L"0.0 KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatRecycleSizeText(c.bytes), c.text);
}

TEST(RecycleFolder, KeepsFilesOfTheSameNameAndCountsThem) {
  bwtest::TempDir dir;
  CRecycleFolder trash(dir.path());
  EXPECT_EQ(PathExists(dir / L"recycle"), kPathFolder);
  CreateFolderPath(dir / L"a");
  CreateFolderPath(dir / L"b");
  bwtest::WriteBytes(dir / L"a\\photo.jpg", std::string(1000, 'a'));
  // The same name as before but other contents, so the test can tell which of the two was renamed
  // to photo_0.jpg: the one that came second.
  bwtest::WriteBytes(dir / L"b\\photo.jpg", std::string(500, 'b'));
  bwtest::WriteBytes(dir / L"b\\note.txt", std::string(36, 'c'));
  EXPECT_NE(trash.MoveIn(dir / L"a\\photo.jpg"), 0);
  EXPECT_NE(trash.MoveIn(dir / L"b\\photo.jpg"), 0);
  EXPECT_NE(trash.MoveIn(dir / L"b\\note.txt"), 0);
  // Folders and missing files are refused with 0 and leave the recycle folder as it was.
  EXPECT_EQ(trash.MoveIn(dir / L"a"), 0);
  EXPECT_EQ(trash.MoveIn(dir / L"missing.jpg"), 0);
  EXPECT_EQ(bwtest::FilesIn(trash.GetPath()), (std::vector<std::wstring>{L"note.txt", L"photo.jpg", L"photo_0.jpg"}));
  EXPECT_EQ(bwtest::ReadBytes(dir / L"recycle\\photo_0.jpg"), std::string(500, 'b'));
  trash.Refresh();
  EXPECT_EQ(trash.GetFileCount(), 3u);
  // 1000 + 500 + 36 = 1536 bytes, shown as 1.5 KB.
  EXPECT_EQ(trash.GetNotice(), L"ゴミ箱フォルダには 3 個（1.5 KB）のファイルが入っています。");
}
