// Page rendering checked by pixel probes and bounding boxes (with tolerances:
// fonts and scaling differ between systems), a few snapshots, and damaged
// profiles and object records that must draw without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/disc_output.h"
#include "bookmodel/page_render.h"
#include "bookmodel/portable/spread_objects.h"
#include "bookmodel/tests/pixel_support.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/rich_text.h"
#include "foundation/testing/test_support.h"
#include "foundation/wide_text.h"

using namespace pixeltest;

namespace {

// Kept apart from pure RGB(255, 0, 0), which other tests look for as an exact colour: the link
// outline's red cannot be mistaken for a photo's.
constexpr COLORREF kRed = RGB(230, 20, 20);

// A book of its own folder whose spreads use the given positions.
struct TestBook {
  // Declared before the book so that it is destroyed after it: members go in reverse order, and
  // the folder outlives the book that points into it.
  bwtest::TempDir dir;
  CBook book;
  // Sets the folder, edition and frame positions before any photo is added, since the positions
  // decide how many photos share a spread.
  explicit TestBook(const std::vector<CFramePos>& positions, int edition = 4) {
    book.m_nEdition = edition;
    book.m_strBookDir = dir / L"book";
    CreateFolderPath(book.m_strBookDir);
    book.m_bOwnFolder = 1;
    book.m_arrFramePos = positions;
    // Type 0, cell 0 is the solid paper that PaperColour relies on. A test that changes the paper
    // can no longer take one corner pixel as the background of the whole page.
    book.m_profile.SetPaperType(0);
    book.m_profile.SetPaperCell(0);
  }
  // Writes a single-colour picture into the book's folder. A failed write is recorded but does not
  // stop the test, and the path is returned either way. Calling it again with the same name
  // rewrites the file.
  std::wstring Photo(const std::wstring& name, int w, int h, COLORREF colour) {
    std::wstring path = JoinPath(book.m_strBookDir, name);
    EXPECT_TRUE(WriteSolid(path, w, h, colour));
    return path;
  }
  // Adds the same path count times. How they spread out depends on the positions: ten photos on
  // one position give ten spreads, three photos on three positions give one.
  void AddPhotos(int count, const std::wstring& path) {
    for (int i = 0; i < count; ++i) book.AddImage(path);
  }
  // Fills in the request and takes ownership of the raw image that comes back. A null result means
  // the page was refused, so callers test the pointer before probing pixels. Request fields not
  // named here keep their defaults, for example no print job.
  std::unique_ptr<CImg> Render(int index, int onePage = 0, FrameInfoArray* infos = nullptr, int collect = 0) {
    _RENDERINFO info;
    info.profile = &book.m_profile;
    info.index = index;
    info.onePage = onePage;
    info.frameInfos = infos;
    info.collect = collect;
    return std::unique_ptr<CImg>(RenderPageImage(&info, &book));
  }
};

// Builds a frame position in ten-thousandths of the spread's width and height. Kind 0 fits the
// whole photo into its area and kind 1 fills the area, as the fit and fill test checks. Leaving
// out the text gives an empty text area.
CFramePos Position(int kind, SpreadRect photo, SpreadRect text = {}) {
  CFramePos p;
  p.kind = kind;
  p.photo = photo;
  p.text = text;
  return p;
}

// The colour of the solid paper's cell 0 away from its marker pixel.
COLORREF PaperColour(const CImg& img) { return Pixel(img, 5, 5); }

// Bounding box of pixels far from `background` inside `area`.
RECT InkBox(const CImg& img, const RECT& area, COLORREF background, int tolerance = 60) {
  // Starts inside out, so the first differing pixel sets all four sides. If there is none the box
  // keeps left > right, and callers use just that to tell an empty area from a drawn one.
  RECT box = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  // The area is clipped to the image because callers may pass one that reaches over an edge, such
  // as a page number's cell widened on all sides.
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, img.GetHeight()); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, img.GetWidth()); ++x)
      if (!Near(Pixel(img, x, y), background, tolerance)) {
        // Right and bottom take the pixel plus one, so the box is half-open like other RECTs: a
        // single pixel at x = 7 gives left 7, right 8 and width 1.
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

// Loads a bitmap from the test program's own resources and hands it over through out; the caller
// must delete it. If loading fails, *out is null and the size is 0 x 0.
SIZE ResourceBitmapSize(int id, HBITMAP* out) {
  // A DIB section keeps the resource's own colours instead of mapping them to the display, so
  // pixels read from it can serve as expected values.
  HBITMAP bitmap = HBITMAP(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION));
  BITMAP info = {};
  if (bitmap) GetObjectW(bitmap, sizeof info, &info);
  *out = bitmap;
  return {info.bmWidth, info.bmHeight};
}

// Reads one pixel of a resource bitmap, so that expected colours come from the artwork itself and
// not from numbers copied into the tests. A missing bitmap gives CLR_INVALID.
COLORREF ResourcePixel(int id, int x, int y) {
  HBITMAP bitmap;
  ResourceBitmapSize(id, &bitmap);
  if (!bitmap) return CLR_INVALID;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  // The bitmap has to leave the DC before it is deleted: GDI does not delete a bitmap that is
  // still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return c;
}

// Leaves a picture for a person to look at. The result of saving is ignored, so no test fails
// because of it.
void SaveShot(const CImg& img, const std::wstring& name) { img.Save(JoinPath(bwtest::ScreenshotDir(), name + L".png")); }

const SpreadRect kWhole = {0, 0, 10000, 10000};

// Appends a rectangle whose box is in ten-thousandths of the spread. Its spread number stays at
// the record's default, and the tests using it look for it on spread 0.
void AddRectangle(CBook& book, int lineWidth, COLORREF colour, const SpreadRect& box) {
  auto shape = std::make_unique<_SPSHAPE>();
  shape->kind = kShapeRectangle;
  shape->lineWidth = lineWidth;
  shape->colour = colour;
  shape->box = box;
  book.m_arrShapes.push_back(std::move(shape));
}

}  // namespace

// The default page is a 1024 x 768 spread, so one page is 512 wide. Covers follow the same rule,
// while the spine is 20 wide at full height.
TEST(PageRender, ImageSizesOfSpreadsCoversAndSpine) {
  TestBook t({Position(0, {1000, 1000, 4000, 9000})});
  t.AddPhotos(10, t.dir / L"missing.jpg");  // ten spreads of one frame
  ASSERT_EQ(t.book.GetSpreadCount(), 10);
  struct Case {
    int index, onePage;
    SIZE size;
  } cases[] = {{0, 0, {1024, 768}}, {3, 1, {512, 768}}, {9, 2, {512, 768}}, {kRenderFrontCover, 0, {1024, 768}},
               {kRenderBackCover, 1, {512, 768}}, {kRenderSpine, 1, {20, 768}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto img = t.Render(c.index, c.onePage);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->GetWidth(), c.size.cx);
    EXPECT_EQ(img->GetHeight(), c.size.cy);
    EXPECT_EQ(img->GetBPP(), 24);
  }
  // Ten spreads have the indices 0 to 9, so 10 is the first one past the end. Covers and spine
  // have named indices of their own, and -4 belongs to none of them.
  EXPECT_FALSE(t.Render(10));   // past the image count
  EXPECT_FALSE(t.Render(-4));   // no such page
  _RENDERINFO none;
  EXPECT_EQ(RenderPageImage(&none, &t.book), nullptr);  // no profile
}

TEST(PageRender, WholeSpreadCoverTakesItsHalfAndLeavesTheOtherWhite) {
  for (bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    TestBook t({Position(0, {1000, 1000, 4000, 9000})});
    t.book.m_profile.SetRightToLeft(rtl);
    // Title and author are switched off so that the probe in the middle of the cover meets its
    // surface and not a letter.
    t.book.m_profile.SetU8(profile_offset::kShowTitle, 0);
    t.book.m_profile.SetU8(profile_offset::kShowAuthor, 0);
    for (int index : {kRenderFrontCover, kRenderBackCover}) {
      auto img = t.Render(index);
      ASSERT_TRUE(img);
      // The comparison acts as an exclusive or. Front cover read left to right: true != false, so
      // it lies on the right and is probed at x = 768. Front cover read right to left: true !=
      // true is false, so it lies on the left at x = 256.
      const bool coverOnRight = (index == kRenderFrontCover) != rtl;
      const int coverX = coverOnRight ? 768 : 256, whiteX = coverOnRight ? 256 : 768;
      EXPECT_EQ(Pixel(*img, whiteX, 384), RGB(255, 255, 255));
      // The cover's own colour is not pinned down here; it is enough that it lies more than 8 away
      // from white.
      EXPECT_FALSE(Near(Pixel(*img, coverX, 384), RGB(255, 255, 255), 8));
      if (index == kRenderFrontCover && !rtl) SaveShot(*img, L"render_front_cover_spread");
    }
  }
}

TEST(PageRender, SpineIsTwoGradientsWithItsRing) {
  TestBook t({Position(0, {1000, 1000, 4000, 9000})});
  t.AddPhotos(10, t.dir / L"missing.jpg");
  // Red, green and blue are three bytes in a row. The base colour 200, 100, 50 is far enough from
  // both black and white to show the darker ring and the gradients.
  t.book.m_profile.SetU8(profile_offset::kCoverColour, 200);
  t.book.m_profile.SetU8(profile_offset::kCoverColour + 1, 100);
  t.book.m_profile.SetU8(profile_offset::kCoverColour + 2, 50);
  t.book.m_profile.SetTitle(u"Title");
  auto img = t.Render(kRenderSpine);
  ASSERT_TRUE(img);
  SaveShot(*img, L"render_spine");
  // Ring: top-left darker by 32, bottom-right by 96; the middle is the base colour.
  EXPECT_TRUE(Near(Pixel(*img, 0, 300), RGB(168, 68, 18), 4));
  // 200 - 96 = 104 and 100 - 96 = 4, while 50 - 96 would be negative and is held at 0. Without
  // that limit the blue byte would wrap round to a bright value.
  EXPECT_TRUE(Near(Pixel(*img, 19, 300), RGB(104, 4, 0), 4));
  // Column 9 of 20 is the middle, where the two gradients meet. The wider tolerance allows for the
  // gradient's steps at that point.
  EXPECT_TRUE(Near(Pixel(*img, 9, 20), RGB(200, 100, 50), 12));
  EXPECT_TRUE(Near(Pixel(*img, 2, 20), RGB(175, 75, 25), 14));  // towards the darker edges
}

TEST(PageRender, PaperTilesAndGradient) {
  TestBook t({Position(0, {1000, 1000, 4000, 9000})});
  t.AddPhotos(1, t.dir / L"missing.jpg");
  // Paper: 64 x 64 tiles whose top-left row and column are marked darker: 16 x 12 of them.
  t.book.m_profile.SetPaperType(2);
  t.book.m_profile.SetPaperCell(0);
  auto img = t.Render(0);
  ASSERT_TRUE(img);
  // Both colours are read from the resource, one on the cell's dark edge and one just inside it.
  const COLORREF marker = ResourcePixel(30000, 0, 0), inside = ResourcePixel(30000, 1, 1);
  int tiles = 0;
  // Each tile is probed twice: on its left edge halfway down, and one pixel in from its top-left
  // corner. A paper stretched over the page, or tiled with a shifted origin, would miss some of
  // these pairs. 16 x 64 = 1024 and 12 x 64 = 768, so no tile is cut off.
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 16; ++c)
      if (Near(Pixel(*img, 64 * c, 64 * r + 32), marker, 2) && Near(Pixel(*img, 64 * c + 1, 64 * r + 1), inside, 2))
        ++tiles;
  EXPECT_EQ(tiles, 16 * 12);  // the frame's photo is missing: nothing covers the paper
  // Gradation cell 2: one diagonal gradient between the cell's corner pixels.
  t.book.m_profile.SetPaperType(1);
  t.book.m_profile.SetPaperCell(2);
  img = t.Render(0);
  ASSERT_TRUE(img);
  // Cells are 64 pixels wide and stand in a row, so cell 2 spans x = 128..191. Its top-left pixel
  // must appear at the page's first corner and its bottom-right pixel (191, 63) at the opposite
  // one.
  EXPECT_TRUE(Near(Pixel(*img, 0, 0), ResourcePixel(30002, 128, 0), 3));
  EXPECT_TRUE(Near(Pixel(*img, 1023, 767), ResourcePixel(30002, 191, 63), 3));
  // Solid cells differ from each other.
  t.book.m_profile.SetPaperType(0);
  COLORREF seen[6];
  for (int cell = 0; cell < 6; ++cell) {
    t.book.m_profile.SetPaperCell(uint16_t(cell));
    img = t.Render(0);
    // This point lies well outside the only frame, which ends at x = 410, so it shows the paper
    // alone. Each cell is compared with all the cells before it, which covers every pair once.
    seen[cell] = Pixel(*img, 1000, 700);
    for (int earlier = 0; earlier < cell; ++earlier) EXPECT_FALSE(Near(seen[earlier], seen[cell], 6));
  }
}

TEST(PageRender, FitShowsTheWholePhotoFillCropsIt) {
  // Area (1000..4000) x (1000..9000) of 1024 x 768: x 102..410, y 77..691.
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    TestBook t({Position(kind, {1000, 1000, 4000, 9000})});
    // At 4 to 1 the photo is far wider than its tall area: fitting must leave bands above and
    // below, and filling must cut off its sides.
    t.AddPhotos(1, t.Photo(L"red.png", 400, 100, kRed));
    auto img = t.Render(0);
    ASSERT_TRUE(img);
    const COLORREF paper = PaperColour(*img);
    EXPECT_TRUE(Near(Pixel(*img, 256, 384), kRed));
    // Both points lie two or three pixels inside the area's corners: (102 + 2, 77 + 3) and (410 -
    // 3, 691 - 3). Paper shows there after a fit, and the photo after a fill.
    for (POINT corner : {POINT{104, 80}, POINT{407, 688}}) {
      if (kind == 0)
        EXPECT_TRUE(Near(Pixel(*img, corner.x, corner.y), paper)) << corner.x;
      else
        EXPECT_TRUE(Near(Pixel(*img, corner.x, corner.y), kRed)) << corner.x;
    }
    if (kind == 0) {
      // 400 x 100 fitted into 308 x 614: 308 x 77, centred.
      const RECT box = InkBox(*img, RECT{102, 77, 410, 691}, paper);
      // The full width of 308 gives a height of 308 x 100 / 400 = 77. The space left over is 614 -
      // 77 = 537, and half of it above the photo puts its top at 77 + 268 = 345.
      EXPECT_NEAR(box.bottom - box.top, 77, 2);
      EXPECT_NEAR(box.top, 77 + (614 - 77) / 2, 2);
    }
    // Outside the area the paper shows; the fill stays inside its area.
    EXPECT_TRUE(Near(Pixel(*img, 98, 384), paper));
    // Four pixels beyond the area on either side, which leaves room for rounding and a soft edge
    // from scaling.
    EXPECT_TRUE(Near(Pixel(*img, 414, 384), paper));
  }
}

TEST(PageRender, OnePageShowsItsHalf) {
  TestBook t({Position(1, {1000, 1000, 4000, 9000}), Position(1, {6000, 1000, 9000, 9000})});
  const std::wstring red = t.Photo(L"red.png", 64, 64, kRed), blue = t.Photo(L"blue.png", 64, 64, RGB(0, 0, 230));
  t.book.AddImage(red);
  t.book.AddImage(blue);
  for (bool rtl : {false, true}) {
    // The expectations are the same in both directions: page 1 carries the first frame's photo and
    // page 2 the second's.
    t.book.m_profile.SetRightToLeft(rtl);
    // The second frame spans x = 614..922 of the spread, which is 102..410 of its own page. The
    // point x = 256 is therefore the middle of the photo on both single pages.
    auto page1 = t.Render(0, 1), page2 = t.Render(0, 2);
    ASSERT_TRUE(page1 && page2);
    EXPECT_TRUE(Near(Pixel(*page1, 256, 384), kRed)) << rtl;
    EXPECT_TRUE(Near(Pixel(*page2, 256, 384), RGB(0, 0, 230))) << rtl;
  }
}

TEST(PageRender, PageNumbersByPositionSwappedForRightToLeft) {
  // Spread 4 carries pages 9 and 10: the narrower number tells them apart.
  TestBook t({Position(0, {4000, 4000, 4500, 4500})});
  // One frame per spread makes index 4 the fifth spread, and 2 x 4 + 1 = 9 is its first page. The
  // photo is missing, so just the small empty frame and the numbers can leave ink.
  t.AddPhotos(5, t.dir / L"missing.jpg");
  HDC screen = GetDC(nullptr);
  LOGFONTW lf = {};
  // Expected cells are measured with the same face and height that the rendering must choose when
  // the style's font is left at its default: 768 / 60 = 12. If that default changes, this font has
  // to change with it.
  lf.lfHeight = 768 / 60;
  wcscpy(lf.lfFaceName, L"Arial");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE nine, ten;
  GetTextExtentPoint32W(screen, L"9", 1, &nine);
  GetTextExtentPoint32W(screen, L"10", 2, &ten);
  // The font is taken out of the DC before it is deleted, and the screen DC is then given back.
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  const int T = nine.cy, W = 1024, H = 768;
  for (bool rtl : {false, true}) {
    // The height follows from the group: 0 to 2 at the bottom, 3 to 5 at the top, 6 halfway down.
    // Across the page, 0 and 3 are centred, 1, 4 and 6 lie at the outer edge, and 2 and 5 at the
    // fold.
    for (int position = 0; position <= 6; ++position) {
      SCOPED_TRACE(testing::Message() << "rtl " << rtl << " position " << position);
      _PAGENUMSTYLE style;
      style.position = position;
      style.offset = 4;
      t.book.m_profile.SetPageNumberStyle(style);
      t.book.m_profile.SetRightToLeft(rtl);
      auto img = t.Render(4);
      ASSERT_TRUE(img);
      // The margin is the style's offset plus a ninth of the text height, rounded. A text height
      // of 12 gives 4 + 1 = 5.
      const int m = 4 + int(std::lround(T / 9.0));
      // Reading right to left puts the higher number on the left page. The cells swap sizes with
      // it, since "10" is wider than "9".
      const SIZE left = rtl ? ten : nine, right = rtl ? nine : ten;
      const int y = position <= 2 ? H - m - T : position <= 5 ? m : (H - T) / 2;
      int lx = 0, rx = 0;
      switch (position) {
        // The middles of the two pages are at W / 4 = 256 and 3W / 4 = 768. Halving (W / 2 -
        // width) and (3W / 2 - width) gives the left edge of a text centred on each.
        case 0: case 3: lx = (W / 2 - left.cx) / 2; rx = (3 * W / 2 - right.cx) / 2; break;
        case 1: case 4: case 6: lx = m; rx = W - m - right.cx; break;
        case 2: case 5: lx = W / 2 - m - left.cx; rx = W / 2 + m; break;
      }
      const COLORREF paper = PaperColour(*img);
      for (auto [x, s] : {std::pair{lx, left}, std::pair{rx, right}}) {
        const RECT cell = {x, y, x + s.cx, y + T};
        // The search area is larger than the cell so that ink outside the cell is noticed.
        // Sideways it grows by just 4, less than the 2m between two inner numbers, so that the
        // neighbour's ink does not count.
        const RECT around = {cell.left - 4, cell.top - 20, cell.right + 4, cell.bottom + 20};  // inner numbers lie 2m apart
        const RECT ink = InkBox(*img, around, paper);
        EXPECT_GE(ink.left, cell.left - 1);
        EXPECT_LE(ink.right, cell.right + 1);
        EXPECT_GE(ink.top, cell.top - 1);
        EXPECT_LE(ink.bottom, cell.bottom + 1);
        EXPECT_GT(ink.right - ink.left, s.cx / 3);  // something was drawn there
      }
      if (position == 1 && !rtl) SaveShot(*img, L"render_page_numbers_position1");
    }
  }
  t.book.m_profile.SetU8(profile_offset::kPageNumbersHidden, 1);
  auto hidden = t.Render(4);
  // The loop leaves position 6 set, so a number drawn in spite of the flag would start near x = 5.
  // The frame starts at x = 410. With no ink at all, left stays INT_MAX, which passes as well.
  const RECT all = InkBox(*hidden, RECT{0, 0, 1024, 768}, PaperColour(*hidden));
  EXPECT_GT(all.left, 300);  // only the empty frame's paper is left, no numbers at the edges
}

TEST(PageRender, MediaFramesAreReportedAndLeftEmpty) {
  TestBook t({Position(0, {1000, 1000, 4000, 9000}, {1000, 9100, 4000, 9900}), Position(0, {6000, 1000, 9000, 9000})});
  const std::wstring movie = JoinPath(t.book.m_strBookDir, L"clip.wmv");
  // The file holds five letters and no video, so the frame has to be recognised and reported
  // without its content being decoded.
  ASSERT_TRUE(bwtest::WriteBytes(movie, "movie"));
  t.book.AddImage(movie);
  t.book.AddImage(t.Photo(L"red.png", 64, 64, kRed));
  FrameInfoArray infos;
  auto img = t.Render(0, 0, &infos);
  ASSERT_TRUE(img);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0]->nMediaKind, 4);
  EXPECT_EQ(infos[0]->strSource, movie);
  EXPECT_EQ(infos[0]->rcImage.left, 102);
  EXPECT_EQ(infos[0]->rcImage.right, 410);
  // The text area's top is 9100 x 768 / 10000 = 698.9, which rounds to 699. The image's sides are
  // rounded likewise, 102.4 to 102 and 409.6 to 410.
  EXPECT_EQ(infos[0]->rcText.top, 699);
  EXPECT_EQ(infos[1]->nMediaKind, 0);
  EXPECT_TRUE(Near(Pixel(*img, 256, 384), PaperColour(*img)));
  EXPECT_TRUE(Near(Pixel(*img, 768, 384), kRed));
  // Collecting fills the book's own array instead, replacing what was there.
  t.Render(0, 0, nullptr, 1);
  // The second call is what proves the replacement: appending would leave four entries.
  t.Render(0, 0, nullptr, 1);
  EXPECT_EQ(t.book.m_arrFrameInfos.size(), 2u);
}

TEST(PageRender, LinkOutlinesOnlyInEditMode) {
  // A tiny frame in the corner keeps the photo area away from the objects this test probes.
  TestBook t({Position(0, {0, 0, 100, 100})});
  t.AddPhotos(1, t.dir / L"missing.jpg");
  auto link = std::make_unique<_SPLINK>();
  link->spread = 0;
  link->rect = {5000, 5000, 7500, 7500};  // x 512..768, y 384..576
  t.book.m_arrLinks.push_back(std::move(link));
  struct Case {
    int viewMode;
    bool infoArray;
    // Edit mode alone is not enough: a caller that passes its own info array gets no outline
    // either, as the third case shows.
    bool outlined;
  } cases[] = {{0, false, true}, {101, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    t.book.m_nViewMode = c.viewMode;
    FrameInfoArray infos;
    auto img = t.Render(0, 0, c.infoArray ? &infos : nullptr);
    ASSERT_TRUE(img);
    // One point on the top edge and one on the left edge must be exactly red. The point inside
    // must not be, so the link is outlined and not filled.
    EXPECT_EQ(Pixel(*img, 600, 384) == RGB(255, 0, 0), c.outlined) << c.viewMode;
    EXPECT_EQ(Pixel(*img, 512, 500) == RGB(255, 0, 0), c.outlined) << c.viewMode;
    EXPECT_NE(Pixel(*img, 600, 450), RGB(255, 0, 0));
  }
}

TEST(PageRender, ClipArtShapesAndAttachedPictures) {
  TestBook t({Position(0, {0, 0, 100, 100})});
  t.AddPhotos(1, t.dir / L"missing.jpg");
  // Two items of one category, at a quarter and three quarters of the width. Their vertical centre
  // is left at the default, which the probes expect at half the height.
  for (int item : {0, 5}) {
    auto ca = std::make_unique<_SPCA>();
    ca->category = 30050;
    ca->item = item;
    ca->centreX = item == 0 ? 2500 : 7500;
    t.book.m_arrClipArts.push_back(std::move(ca));
  }
  AddRectangle(t.book, 3, RGB(0, 0, 255), {1000, 7000, 3000, 9000});  // x 102..307, y 538..691
  auto add = std::make_unique<_SPADD>();
  add->spread = -10000000;  // on every spread
  add->rect = {6000, 7000, 8000, 9000};
  const std::wstring picture = t.Photo(L"green.png", 20, 20, RGB(0, 180, 0));
  add->path = std::u16string(picture.begin(), picture.end());
  t.book.m_arrAddFiles.push_back(std::move(add));
  auto img = t.Render(0);
  ASSERT_TRUE(img);
  SaveShot(*img, L"render_objects");
  // Clip art at 768 high keeps its cell size: 80 x 80 around (256, 384) and (768, 384).
  EXPECT_TRUE(Near(Pixel(*img, 256, 384), ResourcePixel(30050, 40, 40), 20));
  // The items stand in a row of 80-pixel cells, so the centre of item 5 is at x = 5 x 80 + 40 =
  // 440.
  EXPECT_TRUE(Near(Pixel(*img, 768, 384), ResourcePixel(30050, 5 * 80 + 40, 40), 20));
  // Without this check, one and the same cell drawn twice could pass if the two centres had
  // similar colours.
  EXPECT_FALSE(Near(Pixel(*img, 256, 384), Pixel(*img, 768, 384), 20));
  // The outline is 3 wide and starts at x = 102, so x = 103 is on it. The next point, at x = 200,
  // shows the paper: the rectangle has no filling.
  EXPECT_TRUE(Near(Pixel(*img, 103, 600), RGB(0, 0, 255), 10));
  EXPECT_TRUE(Near(Pixel(*img, 200, 600), PaperColour(*img)));
  // The attached picture spans x = 614..819 and y = 538..691, and this point is near its middle.
  EXPECT_TRUE(Near(Pixel(*img, 700, 615), RGB(0, 180, 0)));
}

TEST(PageRender, PrerenderedSpreadOnlyInViewerMode) {
  TestBook t({Position(1, {1000, 1000, 4000, 9000})});
  t.AddPhotos(1, t.Photo(L"red.png", 64, 64, kRed));
  CreateFolderPath(JoinPath(t.book.m_strBookDir, L"scache"));
  // The name is the spread's index in eight digits, as the export writes it. The stored picture
  // has half the page's width and height, so using it includes scaling it up.
  ASSERT_TRUE(WriteSolid(JoinPath(t.book.m_strBookDir, L"scache\\00000000.jpg"), 512, 384, RGB(0, 0, 200)));
  struct Case {
    int viewMode, finalOutput;
    bool prerendered;
  } cases[] = {{101, 0, true}, {0, 0, false}, {101, 1, false}};
  for (const Case& c : cases) {
    t.book.m_nViewMode = c.viewMode;
    _RENDERINFO info;
    info.profile = &t.book.m_profile;
    info.finalOutput = c.finalOutput;
    std::unique_ptr<CImg> img(RenderPageImage(&info, &t.book));
    ASSERT_TRUE(img);
    EXPECT_EQ(Near(Pixel(*img, 256, 384), RGB(0, 0, 200), 16), c.prerendered);
    // This point lies outside the photo's frame. Blue here shows that the stored picture replaces
    // the whole spread, not just the frame. The tolerance of 16 allows for JPEG loss.
    EXPECT_EQ(Near(Pixel(*img, 900, 50), RGB(0, 0, 200), 16), c.prerendered);
  }
}

TEST(PageRender, LedgerCoverRules) {
  for (int edition : {2, 7, 9}) {
    for (bool photo : {false, true}) {
      SCOPED_TRACE(testing::Message() << "edition " << edition << " photo " << photo);
      TestBook t({Position(0, {1000, 1000, 4000, 9000})}, edition);
      t.AddPhotos(1, t.Photo(L"red.png", 64, 48, kRed));
      // Index 0 chooses the book's first photo for the cover and -1 chooses none, which also
      // changes how many bands the cover is divided into.
      t.book.m_profile.SetI32(profile_offset::kLedgerPhoto, photo ? 0 : -1);
      auto img = t.Render(kRenderFrontCover, 1);
      ASSERT_TRUE(img);
      if (edition == 2) SaveShot(*img, photo ? L"render_ledger_cover_photo" : L"render_ledger_cover");
      // Frame inset by 512 / 16 = 32: x 32..480, y 32..736 (height 704).
      const int parts = photo ? 10 : 6;
      // Integer division gives the top of band k. With ten parts the first line is at 32 + 70 =
      // 102, with six parts at 32 + 117 = 149.
      auto lineY = [&](int k) { return 32 + 704 * k / parts; };
      const int x = 300;  // right of the labels and values
      EXPECT_TRUE(Near(Pixel(*img, x, 32), RGB(0, 0, 0), 40));
      EXPECT_TRUE(Near(Pixel(*img, 33, 400), RGB(0, 0, 0), 40));
      // Each line is the top or the bottom edge (one pixel above) of an outlined band.
      auto black = [&](int y) { return Near(Pixel(*img, x, y), RGB(0, 0, 0), 40); };
      for (int k : {1, 2, 3, 4, 5}) EXPECT_TRUE(black(lineY(k)) || black(lineY(k) - 1)) << k;
      // The middle of a band is white, so the black found on the lines comes from edges and not
      // from a filled area.
      EXPECT_TRUE(Near(Pixel(*img, x, (lineY(1) + lineY(2)) / 2), RGB(255, 255, 255), 8));
      EXPECT_EQ(Near(Pixel(*img, 256, (lineY(6) + 736) / 2), kRed, 20), photo);
      EXPECT_EQ(t.book.m_profile.CoverRed(), 255);  // the ledger's base colour turned white
    }
  }
}

TEST(PageRender, FrameTextsAndTheTextHint) {
  TestBook t({Position(0, {1000, 1000, 4000, 7000}, {1000, 7500, 4000, 9500}),
              Position(0, {6000, 1000, 9000, 7000}, {6000, 7500, 9000, 9500})});
  const std::wstring a = t.Photo(L"a.png", 64, 64, kRed), b = t.Photo(L"b.png", 64, 64, kRed);
  t.book.AddImage(a);
  t.book.AddImage(b);
  // Frame 2 has an information file; frame 1 shows the hint in edit mode only.
  std::wstring info = t.book.GetImageFrame(1)->m_strInfoPath;
  // Writing this file before the first rendering is what gives the second frame its text. The
  // first frame has none, so the hint can appear there.
  ASSERT_TRUE(bwtest::WriteBytes(info, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\fs40 Hello book\\par}"));
  auto img = t.Render(0);
  ASSERT_TRUE(img);
  SaveShot(*img, L"render_spread");
  const COLORREF paper = PaperColour(*img);
  // The tolerance of 20, below the default 60, also catches a hint drawn in a colour close to the
  // paper.
  const RECT hint = InkBox(*img, RECT{102, 576, 410, 730}, paper, 20);
  EXPECT_LT(hint.left, hint.right);
  const RECT text = InkBox(*img, RECT{614, 576, 922, 730}, paper);
  EXPECT_LT(text.left, text.right);
  t.book.m_nViewMode = 101;
  img = t.Render(0);
  const RECT none = InkBox(*img, RECT{102, 576, 410, 730}, paper, 20);
  // Nothing differed from the paper, so InkBox gave back its inside-out start values.
  EXPECT_GT(none.left, none.right);
}

// An attached text draws its text, in the box it was given when added (its
// measured size) as in a larger one; the edit mode's red outline is not text.
TEST(PageRender, AttachedTextsDrawTheirText) {
  // A frame text is drawn before the objects.
  TestBook t({Position(0, {1000, 6000, 3000, 8000}, {1000, 8200, 3000, 9800})});
  t.book.AddImage(t.Photo(L"a.png", 64, 64, kRed));
  const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\fs40 Hello book\\par}";
  ASSERT_TRUE(bwtest::WriteBytes(t.book.GetImageFrame(0)->m_strInfoPath, rtf));
  const std::wstring note = JoinPath(t.dir.path(), L"note.rtf");
  ASSERT_TRUE(bwtest::WriteBytes(note, rtf));
  // Adding an attached text asks this hook for the text's size. A measurement that leaves the size
  // at zero is reported as a failure.
  SetRichTextMeasure([](const std::wstring& path, int zoom, RECT* bounds) {
    SIZE size = {0, 0};
    MeasureRichText(path, size, zoom);
    *bounds = {0, 0, size.cx, size.cy};
    return size.cx > 0 && size.cy > 0;
  });
  ASSERT_TRUE(t.book.AddSpadd(0, note, nullptr, {}));
  // The hook is shared by the whole program, so it is removed as soon as the text is added and
  // later tests do not inherit it.
  SetRichTextMeasure(nullptr);
  // A copy of the added record shares its file and settings and differs just in its box, so both
  // cases draw the same text.
  auto large = std::make_unique<_SPADD>(*t.book.m_arrAddFiles[0]);
  large->rect = {5500, 1000, 9500, 5000};
  t.book.m_arrAddFiles.push_back(std::move(large));
  // As the page viewer asks: frame infos collected, photos at full quality.
  _RENDERINFO info;
  info.profile = &t.book.m_profile;
  info.index = 0;
  info.collect = 1;
  info.quality = 1;
  std::unique_ptr<CImg> img(RenderPageImage(&info, &t.book));
  ASSERT_TRUE(img);
  SaveShot(*img, L"render_attached_text");
  const COLORREF paper = PaperColour(*img);
  for (const auto& add : t.book.m_arrAddFiles) {
    SCOPED_TRACE(add->rect.left);
    // The same conversion from ten-thousandths to pixels for both records. The probe area is then
    // drawn in by 2 on each side to leave out the outline.
    const SpreadRect px = SpreadRectToPixels(add->rect, img->GetWidth(), img->GetHeight(), false);
    // Inside the outline: dark ink, not red.
    const RECT inside = {LONG(px.left) + 2, LONG(px.top) + 2, LONG(px.right) - 2, LONG(px.bottom) - 2};
    int dark = 0;
    for (int y = inside.top; y < inside.bottom; ++y)
      for (int x = inside.left; x < inside.right; ++x)
        if (Near(Pixel(*img, x, y), RGB(0, 0, 0), 100)) ++dark;
    // More than 20 dark pixels means letters were drawn, not a stray speck or a thin remainder.
    EXPECT_GT(dark, 20);
    const RECT ink = InkBox(*img, inside, paper);
    EXPECT_LT(ink.left, ink.right);
  }
}

TEST(PageRender, HostileProfilesAndRecordsDrawWithoutACrash) {
  // The photo area starts far left of the page and ends far right of it, while the text area is
  // inside out with its right edge left of its left edge. The kind 7 is not one the fit and fill
  // tests use.
  TestBook t({Position(7, {-50000, -3, 2000000000, 9000}, {9000, 9000, -9000, -9000})});
  const std::wstring red = t.Photo(L"red.png", 64, 64, kRed);
  t.AddPhotos(3, red);
  _BOOKPROFILE& p = t.book.m_profile;
  p.SetPaperType(99);
  p.SetPaperCell(77);
  p.SetU8(profile_offset::kTitlePosition, 99);
  p.SetU8(profile_offset::kPublisherPosition, 200);
  p.SetU8(profile_offset::kShowPublisher, 1);
  p.SetI32(profile_offset::kLedgerPhoto, 0x7FFFFFFF);
  PortableLogFont huge;
  huge.height = 0x7FFFFFFF;
  huge.SetFace(u"Tahoma");
  p.SetFont(profile_offset::kTitleFont, huge);
  p.SetFont(profile_offset::kPublisherFont, huge);
  _PAGENUMSTYLE style;
  style.position = 42;
  style.offset = -1000000;
  style.font = huge;
  p.SetPageNumberStyle(style);
  for (int edition : {4, 2}) {  // cover fonts left empty get their defaults stored once
    t.book.m_nEdition = edition;
    // The calls are made for what they store, and their results are dropped. They must come before
    // the copy of the bytes below, or the stored defaults would count as changes made by the
    // rendering.
    t.book.GetTitleFont();
    t.book.GetAuthorFont();
    t.book.GetHeadingFont();
  }
  const std::vector<uint8_t> before(p.bytes, p.bytes + kProfileSize);
  auto ca = std::make_unique<_SPCA>();
  ca->category = 12345;
  t.book.m_arrClipArts.push_back(std::move(ca));
  ca = std::make_unique<_SPCA>();
  ca->category = 30050;
  ca->item = 999;
  t.book.m_arrClipArts.push_back(std::move(ca));
  // Two arbitrary kind values next to two named ones, each with limits that break plain 32-bit
  // arithmetic: INT32_MAX - INT32_MIN does not fit into an int, nor does the doubled line width.
  for (int kind : {-1, 9, int(kShapeArrow), int(kShapeEllipseCallout)}) {
    auto shape = std::make_unique<_SPSHAPE>();
    shape->kind = kind;
    shape->lineWidth = 0x7FFFFFFF;
    shape->headSize = -5;
    shape->box = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    shape->x2 = INT32_MAX;
    t.book.m_arrShapes.push_back(std::move(shape));
  }
  auto add = std::make_unique<_SPADD>();
  // This box is 4000000000 wide, which is beyond a signed 32-bit number, and its picture does not
  // exist.
  add->rect = {-2000000000, 0, 2000000000, 10000};
  add->path = u"C:\\nowhere\\missing.png";
  t.book.m_arrAddFiles.push_back(std::move(add));
  for (int edition : {4, 2}) {
    t.book.m_nEdition = edition;
    // Page value 7 is none of whole spread, first page or second page, yet an image must still
    // come back.
    for (int index : {0, kRenderFrontCover, kRenderBackCover, kRenderSpine})
      for (int onePage : {0, 1, 2, 7}) {
        auto img = t.Render(index, onePage);
        EXPECT_TRUE(img) << index << " " << onePage;
      }
  }
  // Only the rendering's documented side effects touch the profile.
  std::vector<uint8_t> after(p.bytes, p.bytes + kProfileSize);
  // The bytes at these two offsets are set back to their old values before the comparison. Sixteen
  // bytes is the size of the publisher rectangle's four 32-bit values.
  for (size_t off : {profile_offset::kPublisherRect, profile_offset::kCoverColour})
    for (size_t k = 0; k < 16 && off + k < kProfileSize; ++k) after[off + k] = before[off + k];
  EXPECT_TRUE(after == before);

  // A page size of 0 reads as the default; one too large for a bitmap gives null.
  p.SetPageSize(0, 0);
  auto img = t.Render(0);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->GetWidth(), 1024);
  // At three bytes a pixel this page would need about 12.9 billion bytes. The refusal must arrive
  // as a null image, for spreads and for covers alike.
  p.SetPageSize(65535, 65535);
  EXPECT_FALSE(t.Render(0));
  EXPECT_FALSE(t.Render(kRenderFrontCover));
  p.SetImageCount(-5);
  EXPECT_FALSE(t.Render(0));
}

namespace {

// A photo with detail for the resampler: diagonal colour ramps and a grid.
std::wstring WriteRampPhoto(const std::wstring& path, int w, int h) {
  CImg img;
  EXPECT_TRUE(img.Create(w, h, 24));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixels are stored blue, green, red. Blue grows downwards, red to the right and green along
      // the diagonal, so a flipped, mirrored or channel-swapped picture looks different.
      auto* p = static_cast<uint8_t*>(img.GetPixelAddress(x, y));
      // Each 25th row and column is black. These one-pixel lines show a change in the resampling
      // filter far more clearly than the smooth ramps do.
      const bool grid = x % 25 == 0 || y % 25 == 0;
      p[0] = grid ? 0 : uint8_t(255 * y / h);
      p[1] = grid ? 0 : uint8_t(255 * (x + y) / (w + h));
      p[2] = grid ? 0 : uint8_t(255 * x / w);
    }
  EXPECT_TRUE(img.Save(path));
  return path;
}

// Compares with the stored snapshot: mean difference per channel at most 3
// and at most 1 % of the pixels off by more than 48 (fonts and scaling may
// differ a little between systems). On failure the picture and a diff
// (differences amplified) are written to the screenshot folder.
void ExpectMatchesSnapshot(const CImg& actual, const std::wstring& name) {
  const std::wstring stored = JoinPath(JoinPath(bwtest::Utf8ToWide(BW_TEST_SOURCE_DIR), L"snapshots"), name + L".png");
  const std::wstring shots = bwtest::ScreenshotDir();
  // Saved before anything can fail, so that a picture is there to look at and store even when no
  // snapshot exists yet.
  actual.Save(JoinPath(shots, name + L".png"));
  CImg expected;
  std::wstring storedPath = stored;
  // A source path that starts with a slash is a Unix path. Under Wine, drive Z: usually stands for
  // the Unix root, so /src/a.png becomes Z:\\src\\a.png.
  if (storedPath.size() > 1 && storedPath[0] == L'/') {
    storedPath = L"Z:" + storedPath;
    std::replace(storedPath.begin(), storedPath.end(), L'/', L'\\');
  }
  // A failed ASSERT leaves just this function. The calling test goes on and can still compare its
  // next picture.
  ASSERT_TRUE(LoadImageFile(storedPath, &expected)) << "no snapshot " << std::string(name.begin(), name.end()) << ": review the screenshot and store it";
  ASSERT_EQ(expected.GetWidth(), actual.GetWidth());
  ASSERT_EQ(expected.GetHeight(), actual.GetHeight());
  CImg diff;
  ASSERT_TRUE(diff.Create(actual.GetWidth(), actual.GetHeight(), 24));
  uint64_t total = 0, offPixels = 0;
  for (int y = 0; y < actual.GetHeight(); ++y)
    for (int x = 0; x < actual.GetWidth(); ++x) {
      const auto* a = static_cast<const uint8_t*>(actual.GetPixelAddress(x, y));
      const auto* e = static_cast<const uint8_t*>(expected.GetPixelAddress(x, y));
      auto* d = static_cast<uint8_t*>(diff.GetPixelAddress(x, y));
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int delta = std::abs(int(a[c]) - int(e[c]));
        total += delta;
        worst = std::max(worst, delta);
        // Differences are multiplied by 8 to make them visible. From 32 upwards they reach the
        // limit of 255.
        d[c] = uint8_t(std::min(255, delta * 8));
      }
      // A pixel counts once, by its worst channel, however many of its channels are off.
      offPixels += worst > 48;
    }
  const uint64_t pixels = uint64_t(actual.GetWidth()) * actual.GetHeight();
  const double mean = double(total) / (3.0 * pixels);
  // The share is compared in whole numbers to avoid rounding: for 320 x 240 = 76800 pixels, up to
  // 768 may be far off. The mean catches small differences over the whole picture, the count
  // catches large ones in a small place.
  const bool ok = mean <= 3.0 && offPixels * 100 <= pixels;
  if (!ok) diff.Save(JoinPath(shots, name + L"_diff.png"));
  EXPECT_TRUE(ok) << "mean " << mean << ", " << offPixels << " pixels far off";
}

}  // namespace

TEST(PageRender, Snapshots) {
  TestBook t({Position(0, {500, 600, 4500, 6000}, {500, 6300, 4500, 9000}),
              Position(1, {5500, 600, 9500, 4500}), Position(0, {5500, 5000, 9500, 9400})});
  t.book.m_profile.SetPaperType(3);
  t.book.m_profile.SetPaperCell(4);
  t.book.m_profile.SetPageSize(320, 240);  // small pictures to store
  const std::wstring ramp = WriteRampPhoto(JoinPath(t.book.m_strBookDir, L"ramp.png"), 600, 400);
  t.AddPhotos(3, ramp);
  ASSERT_TRUE(bwtest::WriteBytes(t.book.GetImageFrame(0)->m_strInfoPath,
                                 "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\fs28 A day at the sea\\par}"));
  auto shape = std::make_unique<_SPSHAPE>();
  shape->kind = kShapeEllipseCallout;
  shape->lineWidth = 2;
  shape->colour = RGB(200, 0, 120);
  shape->box = {6000, 5200, 8000, 6500};
  // The second point lies outside the box, so the part of the callout that reaches beyond its
  // ellipse is in the picture too.
  shape->x2 = 9000;
  shape->y2 = 7500;
  t.book.m_arrShapes.push_back(std::move(shape));
  // Viewer mode leaves out editing aids such as the text hint, so the snapshot holds just the page
  // itself.
  t.book.m_nViewMode = 101;
  auto spread = t.Render(0);
  ASSERT_TRUE(spread);
  ExpectMatchesSnapshot(*spread, L"snapshot_spread");

  t.book.m_profile.SetTitle(u"Summer 2009");
  t.book.m_profile.SetAuthor(u"The Family");
  t.book.m_profile.SetU8(profile_offset::kShowTitle, 1);
  t.book.m_profile.SetU8(profile_offset::kShowAuthor, 1);
  t.book.m_profile.SetU8(profile_offset::kTitlePosition, 1);  // left, middle
  t.book.m_profile.SetU32(profile_offset::kTitleColour, RGB(255, 255, 255));
  // Gives the base colour 90, 130, 170: three different channels, so a swapped order would show.
  for (int c = 0; c < 3; ++c) t.book.m_profile.SetU8(profile_offset::kCoverColour + c, uint8_t(90 + 40 * c));
  auto cover = t.Render(kRenderFrontCover, 1);
  ASSERT_TRUE(cover);
  ExpectMatchesSnapshot(*cover, L"snapshot_front_cover");
}

TEST(PageRender, ExportWritesEverySpread) {
  TestBook t({Position(0, {1000, 1000, 4000, 9000})});
  t.AddPhotos(3, t.Photo(L"red.png", 64, 64, kRed));
  const std::wstring out = t.dir / L"scache";
  // The export does not create its folder: the last check of this test expects false for a folder
  // that does not exist.
  CreateFolderPath(out);
  ASSERT_TRUE(ExportSpreadImages(&t.book, out));
  // Numbering starts at 0 and there is one file per spread. The list is compared whole, so an
  // extra file such as a cover would fail the test too.
  EXPECT_EQ(bwtest::FilesIn(out), (std::vector<std::wstring>{L"00000000.jpg", L"00000001.jpg", L"00000002.jpg"}));
  CImg page;
  ASSERT_TRUE(LoadImageFile(JoinPath(out, L"00000002.jpg"), &page));
  EXPECT_EQ(page.GetWidth(), 1024);
  EXPECT_FALSE(ExportSpreadImages(&t.book, t.dir / L"missing\\folder"));
}

TEST(PageRender, PrintJobOptions) {
  // Editions 2, 7 and 9 outline empty frames grey when printing with outlines;
  // page numbers print only when the job asks for them.
  struct Case {
    int edition;
    uint8_t outlines, numbers;
    // Edition 4 asks for outlines and gets none, and edition 9 gets outlines without numbers, so
    // the two options are shown to work independently.
    bool outlined, numbered;
  } cases[] = {{2, 1, 1, true, true}, {2, 0, 0, false, false}, {4, 1, 1, false, true}, {9, 1, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edition " << c.edition << " outlines " << int(c.outlines));
    TestBook t({Position(0, {1000, 1000, 4000, 9000})}, c.edition);
    t.AddPhotos(1, t.dir / L"missing.jpg");
    _PAGENUMSTYLE style;
    // Position 1 puts the left page's number at the bottom outer edge, inside the corner searched
    // below.
    style.position = 1;
    t.book.m_profile.SetPageNumberStyle(style);
    _PRINTJOB job;
    job.frameOutlines = c.outlines;
    job.pageNumbers = c.numbers;
    _RENDERINFO info;
    info.profile = &t.book.m_profile;
    info.finalOutput = 1;
    info.quality = 1;
    info.printJob = &job;
    std::unique_ptr<CImg> img(RenderPageImage(&info, &t.book));
    ASSERT_TRUE(img);
    // The point is on the top edge of the empty frame, at y = 1000 x 768 / 10000 = 76.8, rounded
    // to 77.
    EXPECT_EQ(Pixel(*img, 200, 77) == RGB(192, 192, 192), c.outlined);
    const RECT corner = InkBox(*img, RECT{0, 700, 60, 768}, PaperColour(*img));
    EXPECT_EQ(corner.left < corner.right, c.numbered);
  }
}

TEST(PageRender, SpreadLayerAtAnOriginStaysInsideItsPage) {
  // The print driver draws the layer straight into its own DC at an origin.
  TestBook t({Position(1, {0, 0, 10000, 10000})});
  t.AddPhotos(1, t.Photo(L"red.png", 64, 64, kRed));
  CImg sheet;
  // The sheet is larger than the page and starts white, so anything drawn outside the page shows
  // as a colour change.
  ASSERT_TRUE(sheet.Create(800, 500, 24) && FillImage(&sheet, 800, 500, RGB(255, 255, 255)));
  _RENDERINFO info;
  info.profile = &t.book.m_profile;
  info.onePage = 2;
  HDC dc = sheet.GetDC();
  // Page 2 at 512 x 384 from (100, 50) covers x = 100..611 and y = 50..433. The photo fills the
  // spread, so red must reach just inside two opposite corners, and white must remain beyond the
  // left, right and bottom edges.
  DrawSpreadLayer(dc, POINT{100, 50}, SIZE{512, 384}, &info, &t.book);
  // The DC is given back before pixels are probed, so that the drawing is finished and the image
  // is free to be read.
  sheet.ReleaseDC();
  EXPECT_TRUE(Near(Pixel(sheet, 101, 51), kRed));
  EXPECT_TRUE(Near(Pixel(sheet, 610, 432), kRed));
  EXPECT_EQ(Pixel(sheet, 99, 200), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(sheet, 613, 200), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(sheet, 300, 435), RGB(255, 255, 255));
}

TEST(PageRender, PublisherTextIsPlacedAndItsRectangleStored) {
  TestBook t({Position(0, {1000, 1000, 4000, 9000})});
  _BOOKPROFILE& p = t.book.m_profile;
  p.SetText(profile_offset::kPublisherText, kProfileTextUnits, u"Pebble Press");
  p.SetU8(profile_offset::kShowPublisher, 1);
  p.SetU8(profile_offset::kPublisherKind, 0);
  p.SetU8(profile_offset::kPublisherPosition, 8);  // bottom right
  p.SetU32(profile_offset::kPublisherColour, RGB(0, 0, 0));
  auto img = t.Render(kRenderFrontCover, 1);
  ASSERT_TRUE(img);
  // Rendering the cover writes the rectangle into the profile, so it can be read just afterwards:
  // left, top, right and bottom as 32-bit values 4 bytes apart.
  const RECT stored = {p.I32(profile_offset::kPublisherRect), p.I32(profile_offset::kPublisherRect + 4),
                       p.I32(profile_offset::kPublisherRect + 8), p.I32(profile_offset::kPublisherRect + 12)};
  // Margins of a 25th: right edge 512 - 20, bottom edge 768 - 30.
  EXPECT_EQ(stored.right, 512 - 512 / 25);
  EXPECT_EQ(stored.bottom, 768 - 768 / 25);
  EXPECT_GT(stored.right - stored.left, 20);
  // The background is taken just outside the rectangle's top-left corner, because the cover has no
  // paper to compare with.
  const RECT ink = InkBox(*img, stored, Pixel(*img, stored.left - 3, stored.top - 3), 80);
  EXPECT_LT(ink.left, ink.right);
}

namespace {

bool SamePixels(const CImg& a, const CImg& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  // GDI may hold back drawing calls in a batch. They must be carried out before the bitmap's
  // memory is read directly, or the comparison could see an unfinished picture.
  GdiFlush();
  // Rows are compared by width x 3 bytes, so padding at a row's end does not count. The sizes were
  // checked above, so both images have each row that is read.
  const BgrPixels pa = a.Pixels(), pb = b.Pixels();
  for (int y = 0; y < pa.height; ++y)
    if (memcmp(pa.Row(y), pb.Row(y), size_t(pa.width) * 3) != 0) return false;
  return true;
}

// Compares the records behind the pointers, one by one and in order. The same frames in another
// order count as different.
bool SameFrameInfos(const FrameInfoArray& a, const FrameInfoArray& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!EqualRect(&a[i]->rcImage, &b[i]->rcImage) || !EqualRect(&a[i]->rcText, &b[i]->rcText) ||
        a[i]->strSource != b[i]->strSource || a[i]->strTextFile != b[i]->strTextFile ||
        a[i]->nMediaKind != b[i]->nMediaKind || a[i]->bShowControls != b[i]->bShowControls)
      return false;
  return true;
}


}  // namespace

// The screen's render keeps the spread below its objects: a change to the
// objects alone is drawn over the kept spread, anything below them renders it
// anew; either way the pixels and frame infos are those of a whole render.
TEST(PageRender, KeptSpreadGivesTheWholeRendersPixels) {
  TestBook t({Position(0, {500, 500, 3000, 6000}, {500, 6500, 3000, 9000}),
              Position(1, {3500, 500, 6500, 6000}, {3500, 6500, 6500, 9000}), Position(0, {7000, 500, 9500, 9000})});
  t.book.AddImage(t.Photo(L"a.png", 90, 60, RGB(200, 40, 40)));
  t.book.AddImage(t.Photo(L"b.png", 60, 90, RGB(40, 160, 40)));
  t.book.AddImage(t.Photo(L"c.png", 80, 80, RGB(40, 40, 200)));
  // Six photos on three positions make two spreads, which the page-turning steps need.
  t.AddPhotos(3, t.dir / L"missing.jpg");  // a second spread
  const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\fs40 Hello book\\par}";
  ASSERT_TRUE(bwtest::WriteBytes(t.book.GetImageFrame(0)->m_strInfoPath, rtf));  // frame 2 shows the hint
  AddRectangle(t.book, 6, RGB(255, 0, 0), {1000, 1000, 3000, 3000});  // x 102..307, y 77..230
  auto ca = std::make_unique<_SPCA>();
  ca->category = 30050;
  ca->centreX = 2000;
  t.book.m_arrClipArts.push_back(std::move(ca));
  const std::wstring note = JoinPath(t.book.m_strBookDir, L"note.rtf");
  ASSERT_TRUE(bwtest::WriteBytes(note, rtf));
  const std::wstring green = t.Photo(L"green.png", 20, 20, RGB(0, 180, 0));
  const std::wstring movie = JoinPath(t.book.m_strBookDir, L"movie.mpg");
  for (const std::wstring* path : {&note, &green, &movie}) {
    auto add = std::make_unique<_SPADD>();
    // The left edge follows from how many are already attached: 5500, 6900, 8300. At 1200 wide
    // they leave gaps of 200 and do not cover each other.
    const int left = 5500 + 1400 * int(t.book.m_arrAddFiles.size());
    add->rect = {left, 6500, left + 1200, 9000};
    add->path = ToU16(*path);
    t.book.m_arrAddFiles.push_back(std::move(add));
  }
  auto link = std::make_unique<_SPLINK>();
  link->rect = {1000, 1000, 2000, 2000};
  t.book.m_arrLinks.push_back(std::move(link));
  // The book is given a plain pointer to this local shape in one step, and the following step
  // clears it again, before the shape goes out of scope.
  _SPSHAPE drawing;
  drawing.kind = kShapeEllipse;
  drawing.lineWidth = 3;
  drawing.colour = RGB(0, 0, 255);
  drawing.box = {400, 300, 700, 500};

  // The steps run in order and each builds on what the earlier ones left behind, so moving or
  // removing one can change what the later ones test. The last member says whether the cache is
  // expected to reuse its spread.
  struct Step {
    const char* what;
    std::function<void()> change;
    int index;
    bool kept;
  } steps[] = {
      {"first render", [] {}, 0, false},
      {"nothing changed", [] {}, 0, true},
      {"shape moved", [&] { t.book.m_arrShapes[0]->box = {1500, 1000, 3500, 3000}; }, 0, true},
      {"shape added", [&] {
         // This rectangle is in pixels of the 1024 x 768 page passed along with it, unlike the
         // boxes above in ten-thousandths.
         t.book.AddSpshape(2, RECT{600, 100, 900, 300}, kShapeEllipse, 0, 1024, 768, POINT{0, 0}, POINT{-1, -1},
                           RGB(0, 120, 0));
       }, 0, true},
      {"shape being drawn", [&] { t.book.m_pDrawingShape = &drawing; }, 0, true},
      {"clip art deleted", [&] { t.book.m_pDrawingShape = nullptr; t.book.DeleteSpca(0); }, 0, true},
      {"attached text edited",
       [&] { ASSERT_TRUE(bwtest::WriteBytes(note, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\fs60 Other text\\par}")); }, 0,
       true},
      {"link resized", [&] { t.book.m_arrLinks[0]->rect.right = 3000; }, 0, true},
      {"photo changed", [&] { t.book.GetImageFrame(1)->SetPhoto(t.Photo(L"d.png", 70, 50, RGB(230, 200, 0)), 4); },
       0, false},
      {"photo rewritten", [&] {
         // The path stays the same and just the content changes. Together with dropping the cached
         // image this must be noticed, although nothing in the frame's record looks different.
         t.Photo(L"a.png", 100, 50, RGB(120, 0, 160));
         t.book.DiscardImageCache(0);
       }, 0, false},
      {"frame text edited",
       [&] { ASSERT_TRUE(bwtest::WriteBytes(t.book.GetImageFrame(0)->m_strInfoPath, "{\\rtf1\\pard New\\par}")); }, 0,
       false},
      {"paper changed", [&] { t.book.m_profile.SetPaperType(2); }, 0, false},
      {"frame moved", [&] { t.book.m_arrSpreadPages[0]->m_arrFrames[2]->m_position.photo.top = 3000; }, 0, false},
      {"page size changed", [&] { t.book.m_profile.SetPageSize(400, 600); }, 0, false},
      {"page turned", [] {}, 1, false},
      {"turned back", [] {}, 0, false},
      {"viewer mode", [&] { t.book.m_nViewMode = 101; }, 0, false},
  };
  // One cache serves all the steps, since what it kept from the step before is what is being
  // tested.
  SpreadBaseCache cache;
  std::unique_ptr<CImg> previous;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    _RENDERINFO info;
    info.profile = &t.book.m_profile;
    info.index = step.index;
    info.collect = 1;
    info.quality = 1;
    std::unique_ptr<CImg> kept(cache.Render(&info, &t.book));
    ASSERT_TRUE(kept);
    EXPECT_EQ(cache.LastReused(), step.kept);
    FrameInfoArray keptInfos;
    // Full copies are needed: both renderings fill the book's own array, and the next call
    // replaces these entries.
    for (const auto& fi : t.book.m_arrFrameInfos) keptInfos.push_back(std::make_unique<_FRAMEINFO>(*fi));
    // A rendering without the cache, made from the same request and the same state of the book,
    // gives the expected result.
    std::unique_ptr<CImg> whole(RenderPageImage(&info, &t.book));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(SamePixels(*kept, *whole));
    EXPECT_TRUE(SameFrameInfos(keptInfos, t.book.m_arrFrameInfos));
    // Spread 0 has three frames and the attached movie, and spread 1 has three frames. The
    // attached text and picture add no entries.
    EXPECT_EQ(keptInfos.size(), step.index == 0 ? 4u : 3u);  // the frames, then the movie
    // Changes show: the moved shape's left edge, the new photo in frame 2.
    const std::string what = step.what;
    if (what == "nothing changed" || what == "shape moved") {
      // After the move the left edge is at 1500 x 1024 / 10000 = 154, and a 6-pixel line covers x
      // = 155. Before it the edge was at 102, and this point lay in the empty inside.
      EXPECT_EQ(Near(Pixel(*kept, 155, 150), RGB(255, 0, 0), 20), what == "shape moved");
    }
    if (what == "photo changed") {
      EXPECT_TRUE(Near(Pixel(*kept, 512, 250), RGB(230, 200, 0), 20));
      SaveShot(*kept, L"render_kept_spread");
    }
    // The page viewer gives its old image back; the next render draws into it.
    cache.Recycle(previous.release());
    previous = std::move(kept);
  }
}

TEST(PageRender, WhollyVisiblePhotoIsItsThumbnailResampledPixelForPixel) {
  // Resampled straight into the page image, it must give exactly what the
  // resampler gives into a bitmap of the drawn size.
  TestBook t({Position(0, {1000, 1000, 4000, 9000})});
  t.AddPhotos(1, WriteRampPhoto(JoinPath(t.book.m_strBookDir, L"ramp.png"), 600, 400));
  FrameInfoArray infos;
  auto img = t.Render(0, 0, &infos);
  ASSERT_TRUE(img);
  ASSERT_EQ(infos.size(), 1u);
  CImg* thumbnail = t.book.GetImageFrame(0)->GetThumbnail();
  ASSERT_TRUE(thumbnail);
  // The reported rectangle is where the photo really landed: 600 x 400 fitted into a width of 308
  // is about 205 high. The expected bitmap must have exactly this size, or the resampler would
  // compute other pixels.
  const RECT drawn = infos[0]->rcImage;
  CImg expected;
  ASSERT_TRUE(expected.Create(drawn.right - drawn.left, drawn.bottom - drawn.top, 24));
  // Source and filter have to be the ones the page rendering uses, because the comparison allows
  // no tolerance.
  ASSERT_TRUE(ResamplePixels(thumbnail->Pixels(), expected.Pixels(), ResampleFilter::kBicubic));
  int compared = 0, differing = 0;
  for (int y = drawn.top; y < drawn.bottom; ++y)
    for (int x = drawn.left; x < drawn.right; ++x, ++compared)
      differing += Pixel(*img, x, y) != Pixel(expected, x - drawn.left, y - drawn.top);
  // Guards against a pass without substance: an empty rectangle would compare nothing and report
  // no differences. Here about 308 x 205 = 63140 pixels are compared.
  EXPECT_GT(compared, 10000);
  EXPECT_EQ(differing, 0);
}
