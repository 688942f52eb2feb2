/*
 * Tests how a book takes in its cover and spine pictures. Each picture is four coloured quadrants,
 * so sampling one pixel per quadrant shows which part of the source was kept and where it landed.
 * CoverBook gives the book a folder of its own, into which the pictures are written; the last test
 * leaves that out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bookmodel/book.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace {

const COLORREF kQuadrants[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};

// A picture of four coloured quadrants (top left, top right, bottom left,
// bottom right), saved losslessly.
std::wstring WriteQuadrants(const std::wstring& path, int w, int h) {
  CImg image;
  EXPECT_TRUE(image.Create(w, h, 24));
  HDC dc = image.GetDC();
  for (int q = 0; q < 4; ++q) {
    // q % 2 picks the column and q / 2 the row, so q = 2 is the bottom left quadrant.
    RECT r = {q % 2 ? w / 2 : 0, q / 2 ? h / 2 : 0, q % 2 ? w : w / 2, q / 2 ? h : h / 2};
    HBRUSH brush = CreateSolidBrush(kQuadrants[q]);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  image.ReleaseDC();
  EXPECT_TRUE(image.Save(path));
  return path;
}

bool Near(COLORREF a, COLORREF b) {
  // Scaling and saving shift the colours a little, so each channel may differ by up to 24.
  return abs(GetRValue(a) - GetRValue(b)) <= 24 && abs(GetGValue(a) - GetGValue(b)) <= 24 &&
         abs(GetBValue(a) - GetBValue(b)) <= 24;
}

struct CoverBook {
  bwtest::TempDir dir;
  CBook book;
  CoverBook() {
    book.m_strBookDir = dir / L"book";
    CreateFolderPath(book.m_strBookDir);
    book.m_bOwnFolder = 1;
  }
};

}  // namespace

TEST(BookCovers, CoverIsPageSizedAndCutAroundTheCentre) {
  // A wide and a tall source: either way the quadrants meet at the page centre.
  for (SIZE source : {SIZE{400, 200}, SIZE{100, 400}}) {
    CoverBook b;
    std::wstring photo = WriteQuadrants(b.dir / L"quadrants.png", source.cx, source.cy);
    ASSERT_TRUE(b.book.SetFrontCoverImage(photo));
    CImg cover;
    ASSERT_TRUE(LoadImageFile(b.book.GetFrontCoverPath(), &cover));
    EXPECT_EQ(cover.GetWidth(), 512);
    EXPECT_EQ(cover.GetHeight(), 768);
    HDC dc = cover.GetDC();
    // The centres of the four quadrants of a 512 x 768 cover, well away from the blurred seams.
    const POINT probes[4] = {{128, 192}, {384, 192}, {128, 576}, {384, 576}};
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(Near(GetPixel(dc, probes[q].x, probes[q].y), kQuadrants[q])) << q;
    cover.ReleaseDC();
    // An empty path removes the image; an unreadable one leaves it.
    ASSERT_TRUE(b.book.SetBackCoverImage(photo));
    bwtest::WriteBytes(b.dir / L"broken.jpg", "not a picture");
    EXPECT_FALSE(b.book.SetBackCoverImage(b.dir / L"broken.jpg"));
    EXPECT_EQ(PathExists(b.book.GetBackCoverPath()), kPathFile);
    EXPECT_TRUE(b.book.SetBackCoverImage(L""));
    EXPECT_EQ(PathExists(b.book.GetBackCoverPath()), kPathMissing);
  }
}

TEST(BookCovers, SpineIsPageHighAndSetsTheSpineWidth) {
  struct Case {
    SIZE source;
    int width;
  } cases[] = {{{100, 200}, 192}, {{100, 800}, 96}};
  // Scaled to 768 high, 100 x 200 would be 384 wide and is held to a quarter of the height, 192;
  // 100 x 800 comes to 96 and stays.
  for (const Case& c : cases) {
    CoverBook b;
    ASSERT_TRUE(b.book.SetSpineImage(WriteQuadrants(b.dir / L"spine.png", c.source.cx, c.source.cy)));
    CImg spine;
    ASSERT_TRUE(LoadImageFile(b.book.GetSpinePath(), &spine));
    EXPECT_EQ(spine.GetWidth(), c.width);
    EXPECT_EQ(spine.GetHeight(), 768);
    EXPECT_EQ(b.book.GetSpineWidth(b.book.m_profile), c.width);
  }
}

TEST(BookCovers, ASpinePictureWiderThanTheProgramMakesIsHeldToAQuarterPage) {
  CoverBook b;
  b.book.m_profile.SetPageSize(512, 65535);
  WriteQuadrants(b.book.GetSpinePath(), 4000, 1);  // 65535 x 4000 would not even fit an int
  // A quarter of the page height, 65535 / 4 = 16383.75, rounded to a whole pixel.
  EXPECT_EQ(b.book.GetSpineWidth(b.book.m_profile), 16384);
}

TEST(BookCovers, WithoutAFolderOfItsOwnTheBookHoldsThePaths) {
  CBook book;
  EXPECT_TRUE(book.SetFrontCoverImage(L"C:\\x\\front.png"));
  EXPECT_TRUE(book.SetSpineImage(L"C:\\x\\spine.png"));
  EXPECT_EQ(book.GetFrontCoverPath(), L"C:\\x\\front.png");
  EXPECT_EQ(book.GetSpinePath(), L"C:\\x\\spine.png");
}
