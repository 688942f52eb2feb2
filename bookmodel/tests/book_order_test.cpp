// Rearranging the whole book: by name and by shooting date (EXIF, else the
// file time), by an order list, and what travels with each photo.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/photo_order.h"
#include "bookmodel/tests/photo_names.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"
#include "foundation/tests/portable/exif_test_builder.h"

namespace {

constexpr size_t kCoverPhotoIndex = 3896;

void UseLayout(CBook& book, int perSpread) {
  book.m_profile.SetLayoutChoice(uint16_t(perSpread - 1), 0);
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
}

// The photo names (without folder) in book order.
std::vector<std::wstring> Names(const CBook& book) { return booktest::PhotoFileNames(book); }

// A JPEG header with an EXIF date of capture (none when empty): enough for
// the EXIF reader, which is all the date sort reads.
std::string PhotoBytes(const std::string& exifDate) {
  exiftest::JpegParts parts;
  if (!exifDate.empty()) {
    exiftest::Tiff t(false);
    const exiftest::Dir exif{{t.Ascii(0x9003, exifDate)}};
    parts.tiff = t.Build(exiftest::Dir{{t.Ascii(0x010F, "Maker"), t.ExifPointer(exif)}});
  }
  const exiftest::Bytes bytes = exiftest::Jpeg(parts);
  return std::string(bytes.begin(), bytes.end());
}

// Sets the last-write time, given in local time as the date text shows it.
bool SetLocalFileTime(const std::wstring& path, WORD year, WORD month, WORD day) {
  SYSTEMTIME t = {year, month, 0, day, 12, 0, 0, 0};
  FILETIME local, utc;
  if (!SystemTimeToFileTime(&t, &local) || !LocalFileTimeToFileTime(&local, &utc)) return false;
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool set = SetFileTime(file, nullptr, nullptr, &utc) != 0;
  CloseHandle(file);
  return set;
}

struct DatedPhoto {
  const wchar_t* name;
  const char* exifDate;  // empty: none, the file time (year, month, day) counts
  WORD year, month, day;
};

TEST(PhotoOrder, KeysSortByCodeUnitsAndEqualKeysKeepTheirOrder) {
  struct Case {
    std::vector<std::wstring> keys;
    PhotoOrder order;
  } cases[] = {
      {{}, {}},
      {{L"b", L"a"}, {1, 0}},
      // digits by code unit, capitals before small letters, kana before kanji
      {{L"p2", L"p10", L"b", L"P3", L"写真", L"あ"}, {3, 2, 1, 0, 5, 4}},
      {{L"x", L"a", L"x", L"a"}, {1, 3, 0, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(OrderByKeys(c.keys), c.order);
  EXPECT_TRUE(IsPhotoPermutation({2, 0, 1}, 3));
  for (const PhotoOrder& bad : {PhotoOrder{0, 1}, PhotoOrder{0, 0, 1}, PhotoOrder{0, 1, 3}, PhotoOrder{-1, 0, 1}})
    EXPECT_FALSE(IsPhotoPermutation(bad, 3));
}

TEST(BookOrder, ByNameComparesTheWholePathByCodeUnits) {
  CBook book;
  UseLayout(book, 4);
  for (const wchar_t* name : {L"p2.jpg", L"p10.jpg", L"b.jpg", L"P3.jpg", L"写真.jpg", L"あ.jpg"})
    book.AddImage(std::wstring(L"C:\\photos\\") + name);
  ASSERT_TRUE(book.SortImages(CBook::kSortByName));
  EXPECT_EQ(Names(book), (std::vector<std::wstring>{L"P3.jpg", L"b.jpg", L"p10.jpg", L"p2.jpg", L"あ.jpg", L"写真.jpg"}));
  EXPECT_FALSE(book.SortImages(109));  // an information item: no key, no change
  EXPECT_EQ(Names(book)[0], L"P3.jpg");
}

TEST(BookOrder, ByDateTakesTheExifDateElseTheFileTime) {
  bwtest::TempDir dir;
  const DatedPhoto photos[] = {
      {L"a.jpg", "2020:01:02 10:00:00", 2030, 1, 1},  // the EXIF date wins over the file time
      {L"b.jpg", "", 2019, 6, 1},
      {L"c.jpg", "2018:12:31 23:59:59", 2030, 1, 1},
      {L"d.jpg", "2020:01:02 10:00:00", 2001, 1, 1},  // equal to a.jpg: stays behind it
      {L"e.jpg", "", 2021, 1, 1},
      {L"f.jpg", "", 2020, 1, 2},  // the same day as a.jpg by its file time, 12:00
  };
  CBook book;
  UseLayout(book, 2);
  for (const DatedPhoto& p : photos) {
    const std::wstring path = dir / p.name;
    ASSERT_TRUE(bwtest::WriteBytes(path, PhotoBytes(p.exifDate)));
    ASSERT_TRUE(SetLocalFileTime(path, p.year, p.month, p.day));
    book.AddImage(path);
  }
  ASSERT_TRUE(book.SortImages(CBook::kSortByDate));
  EXPECT_EQ(Names(book), (std::vector<std::wstring>{L"c.jpg", L"b.jpg", L"a.jpg", L"d.jpg", L"f.jpg", L"e.jpg"}));
  // Sorting again changes nothing: equal dates keep the order they have.
  book.MoveImage(3, 2);
  ASSERT_TRUE(book.SortImages(CBook::kSortByDate));
  EXPECT_EQ(Names(book), (std::vector<std::wstring>{L"c.jpg", L"b.jpg", L"d.jpg", L"a.jpg", L"f.jpg", L"e.jpg"}));
}

TEST(BookOrder, AnOrderListMovesEachPhotoWithItsFilesHitAndCoverMark) {
  CBook book;
  book.m_nEdition = 2;
  UseLayout(book, 4);
  for (int i = 0; i < 5; ++i) book.AddImage(L"C:\\book\\p" + std::to_wstring(i) + L".jpg");
  book.SetSearchHit(3, true);
  book.m_profile.SetI32(kCoverPhotoIndex, 3);
  const auto before = Names(book);

  // Each refused list changes nothing.
  for (const PhotoOrder& bad : {PhotoOrder{}, PhotoOrder{0, 1, 2, 3}, PhotoOrder{0, 1, 2, 3, 3},
                                PhotoOrder{0, 1, 2, 3, 5}, PhotoOrder{0, 1, 2, 3, 4, 5}}) {
    EXPECT_FALSE(book.ReorderImages(bad));
    EXPECT_EQ(Names(book), before);
  }
  EXPECT_TRUE(book.ReorderImages({0, 1, 2, 3, 4}));
  EXPECT_EQ(Names(book), before);

  ASSERT_TRUE(book.ReorderImages({3, 1, 0, 2, 4}));
  EXPECT_EQ(Names(book), (std::vector<std::wstring>{L"p3.jpg", L"p1.jpg", L"p0.jpg", L"p2.jpg", L"p4.jpg"}));
  std::wstring info;
  book.GetImageInfo(0, nullptr, &info, nullptr);
  EXPECT_EQ(info, L"C:\\book\\p3.ki");
  EXPECT_TRUE(book.GetSearchHit(0));
  EXPECT_FALSE(book.GetSearchHit(3));
  EXPECT_EQ(book.m_profile.I32(kCoverPhotoIndex), 0);
  // Each slot keeps its layout position; the empty frames stay at the end.
  EXPECT_EQ(book.m_arrSpreadPages[1]->m_arrFrames[0]->m_position, book.m_arrFramePos[0]);
  EXPECT_FALSE(book.m_arrSpreadPages[1]->m_arrFrames[1]->IsUsed());
  EXPECT_EQ(book.GetImageCount(), 5);
}

TEST(BookOrder, TheDataFileReadBackHoldsTheNewOrder) {
  bwtest::TempDir dir;
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = dir.path();
  UseLayout(book, 2);
  for (const wchar_t* name : {L"c.jpg", L"a.jpg", L"b.jpg"}) {
    ASSERT_TRUE(bwtest::WriteBytes(dir / name, PhotoBytes("")));
    book.AddImage(dir / name);
  }
  book.m_profile.SetI32(kCoverPhotoIndex, 0);
  ASSERT_TRUE(book.SortImages(CBook::kSortByName));
  ASSERT_EQ(SaveBookData(dir.path(), &book), 1);
  CBook reread;
  ASSERT_EQ(LoadBookData(&reread, dir.path(), nullptr, FALSE), 1);
  EXPECT_EQ(Names(reread), (std::vector<std::wstring>{L"a.jpg", L"b.jpg", L"c.jpg"}));
  EXPECT_EQ(reread.m_profile.I32(kCoverPhotoIndex), 2);  // still c.jpg
}

}  // namespace
