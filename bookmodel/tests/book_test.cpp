/*
 * Checks how CBook keeps photos in frames grouped into spreads, and what adding, deleting, moving
 * and re-flowing them does to the cover photo, the spread shown, the spine, the labels and the
 * files on disk. Many cases choose a layout with UseLayout, fill the book with AddPhotos, change
 * it and compare Shape, a text picture of its spreads. Image indexes run over the frames from 0
 * while file names count from 1, so index 0 starts as p1. Where a book uses a trash, the trash is
 * declared first, so that it outlives the book holding its address.
 */
#include "bookmodel/book.h"

#include <gtest/gtest.h>

#include <string>

#include "bookmodel/recycle_folder.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/testing/test_support.h"

namespace {

// A book whose predefined layout has `perSpread` positions (1, 2, 4, 6 or 8).
void UseLayout(CBook& book, int perSpread) {
  // The choice is stored as the number of positions less one: six positions become 5.
  book.m_profile.SetLayoutChoice(uint16_t(perSpread - 1), 0);
  book.m_profile.SetOldLayoutCode(255);
  // Photos already in the book are re-flowed here, so a test can call this helper again to change
  // the layout of a filled book.
  book.ApplyLayoutToBook();
}

// An ASSERT inside a helper leaves only the helper: after a failed add the calling test goes on
// with fewer photos. Nothing creates the default folder, so AddImage is expected to accept paths
// whose files were not made.
void AddPhotos(CBook& book, int count, const std::wstring& folder = L"C:\\photos") {
  for (int i = 0; i < count; ++i) ASSERT_EQ(book.AddImage(folder + L"\\p" + std::to_wstring(i + 1) + L".jpg"), 1);
}

// The book of its own folder `bookDir`, two photos a spread, with `count`
// of the photos there (p1.jpg...) and `trash` as its trash.
void OwnBookWithTrash(CBook& book, const std::wstring& bookDir, CRecycleFolder& trash, int count) {
  book.m_strBookDir = bookDir;
  book.m_bOwnFolder = 1;
  book.m_pRecycleFolder = &trash;
  UseLayout(book, 2);
  AddPhotos(book, count, bookDir);
}

// "p1 p2 - -|p3 - - -": the photo names spread by spread.
std::wstring Shape(const CBook& book) {
  std::wstring s;
  for (const auto& spread : book.m_arrSpreadPages) {
    // The text is empty only before the first spread, so the bar stands between spreads and not in
    // front.
    if (!s.empty()) s += L"|";
    for (size_t j = 0; j < spread->m_arrFrames.size(); ++j) {
      if (j) s += L" ";
      std::wstring name = L"-";
      // The extension goes first, then the folder: C:\photos\p1.jpg becomes C:\photos\p1 and then
      // p1. An empty frame skips both steps and stays a dash.
      if (spread->m_arrFrames[j]->IsUsed()) GetPathWithoutExt(spread->m_arrFrames[j]->m_strPhotoPath, name);
      if (name != L"-") GetPathFileName(name, name);
      s += name;
    }
  }
  return s;
}

}  // namespace

TEST(Book, SevenPhotosOnSixPositionsMakeTwoSpreads) {
  CBook book;
  UseLayout(book, 6);
  AddPhotos(book, 7);
  EXPECT_EQ(Shape(book), L"p1 p2 p3 p4 p5 p6|p7 - - - - -");
  EXPECT_EQ(book.GetImageCount(), 7);
  // An empty path is refused with 0 and takes no frame.
  EXPECT_EQ(book.AddImage(L""), 0);
  EXPECT_EQ(book.GetImageCount(), 7);
  // Frame j of every spread carries position j.
  EXPECT_EQ(book.m_arrSpreadPages[1]->m_arrFrames[3]->m_position, book.m_arrFramePos[3]);
}

TEST(Book, PhotoPathsGiveInformationAndCacheFiles) {
  CBook book;
  // Edition 2 gives the information file the ending .ki; the trash tests below leave the edition
  // alone and use .rtf.
  book.m_nEdition = 2;
  AddPhotos(book, 1, L"C:\\book");
  CFrame* f = book.GetImageFrame(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->m_strInfoPath, L"C:\\book\\p1.ki");
  EXPECT_EQ(f->m_strCacheJpg, L"C:\\book\\cache\\p1.jpg");
  EXPECT_EQ(f->m_strCacheBmp, L"C:\\book\\cache\\p1.bmp");
  std::wstring path;
  // Starts non-zero, so the 0 read below shows that a refused index clears the size instead of
  // leaving it untouched.
  SIZE size{5, 5};
  EXPECT_FALSE(book.GetImageInfo(1, &path, nullptr, &size));
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(size.cx, 0);
}

TEST(Book, DeletingTheFirstOfTwelveMovesTheOthersUp) {
  CBook book;
  UseLayout(book, 6);
  AddPhotos(book, 12);
  book.DeleteImage(0);
  // The gap closes across the spread boundary: p7 leaves the second spread for the last frame of
  // the first, and the empty frame ends up last.
  EXPECT_EQ(Shape(book), L"p2 p3 p4 p5 p6 p7|p8 p9 p10 p11 p12 -");
  EXPECT_EQ(book.GetImageCount(), 11);
  book.DeleteImage(11);  // an empty frame: nothing changes
  // These two indexes lie outside the twelve frames altogether, unlike 11, which has a frame
  // without a photo.
  book.DeleteImage(-1);
  book.DeleteImage(99);
  EXPECT_EQ(book.GetImageCount(), 11);
  EXPECT_EQ(Shape(book), L"p2 p3 p4 p5 p6 p7|p8 p9 p10 p11 p12 -");
}

TEST(Book, MovingAPhotoKeepsThePositionsWithThePlaces) {
  CBook book;
  UseLayout(book, 4);
  AddPhotos(book, 5);
  // The photo is taken out and put in at the target index: p2 to p5 each go down by one, so p5
  // crosses into the first spread and p1 lands at index 4.
  book.MoveImage(0, 4);
  EXPECT_EQ(Shape(book), L"p2 p3 p4 p5|p1 - - -");
  // Two spreads of four give indexes 0 to 7, so 7 is a real frame, but an empty one.
  book.MoveImage(4, 7);  // past the last photo: nothing
  book.MoveImage(1, 1);
  EXPECT_EQ(Shape(book), L"p2 p3 p4 p5|p1 - - -");
  // A position belongs to the frame's place, not to the photo: p1 now has the first position of
  // the second spread.
  EXPECT_EQ(book.m_arrSpreadPages[1]->m_arrFrames[0]->m_position, book.m_arrFramePos[0]);
}

// The ledger cover shows the photo the user chose while others go or move.
TEST(Book, TheCoverPhotoFollowsItsPhoto) {
  struct Case {
    const char* what;
    void (*change)(CBook&);
    const wchar_t* cover;  // the photo shown after the change, or "none"
  };
  // Each change starts from p1 to p5 with the cover at index 2, p3. The index has to shift for p3
  // to stay: deleting index 0 makes it 1, moving 3 to 1 makes it 3, and moving p3 itself to 0
  // makes it 0.
  const Case cases[] = {
      {"delete before", [](CBook& b) { b.DeleteImage(0); }, L"p3"},
      {"delete after", [](CBook& b) { b.DeleteImage(4); }, L"p3"},
      {"delete the cover photo", [](CBook& b) { b.DeleteImage(2); }, L"none"},
      {"delete an empty frame", [](CBook& b) { b.DeleteImage(6); }, L"p3"},
      {"move from before to after", [](CBook& b) { b.MoveImage(0, 4); }, L"p3"},
      {"move from after to before", [](CBook& b) { b.MoveImage(3, 1); }, L"p3"},
      {"move onto its place", [](CBook& b) { b.MoveImage(4, 2); }, L"p3"},
      {"move the cover photo", [](CBook& b) { b.MoveImage(2, 0); }, L"p3"},
      {"move past the end", [](CBook& b) { b.MoveImage(0, 7); }, L"p3"},
      {"move behind it", [](CBook& b) { b.MoveImage(4, 3); }, L"p3"},
      {"remove all", [](CBook& b) { b.RemoveAllImages(FALSE); }, L"none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBook book;
    UseLayout(book, 4);
    AddPhotos(book, 5);
    book.m_profile.SetI32(profile_offset::kLedgerPhoto, 2);
    c.change(book);
    const int32_t cover = book.m_profile.LedgerPhoto();
    std::wstring shown = L"none";
    // A negative index means that no cover photo is chosen, as after deleting it. Otherwise it
    // must name an existing photo before its path is read.
    if (cover >= 0) {
      ASSERT_LT(cover, book.GetImageCount());
      book.GetImageInfo(cover, &shown, nullptr, nullptr);
      GetPathWithoutExt(shown, shown);
      GetPathFileName(shown, shown);
    }
    EXPECT_EQ(shown, c.cover);
  }
}

TEST(Book, ReflowToAnotherLayout) {
  CBook book;
  UseLayout(book, 6);
  AddPhotos(book, 7);
  UseLayout(book, 2);
  EXPECT_EQ(Shape(book), L"p1 p2|p3 p4|p5 p6|p7 -");
  // A last spread of only empty frames goes on re-flow.
  CBook trailing;
  UseLayout(trailing, 2);
  AddPhotos(trailing, 4);
  // Deleting from the end keeps index 2 pointing at p3. The emptied second spread stays until the
  // next re-flow.
  trailing.DeleteImage(3);
  trailing.DeleteImage(2);
  EXPECT_EQ(Shape(trailing), L"p1 p2|- -");
  UseLayout(trailing, 2);
  EXPECT_EQ(Shape(trailing), L"p1 p2");
  UseLayout(trailing, 8);
  EXPECT_EQ(Shape(trailing), L"p1 p2 - - - - - -");
}

TEST(Book, ReflowKeepsTheShowingState) {
  CBook book;
  UseLayout(book, 2);
  AddPhotos(book, 8);
  book.m_bFrontCover = 0;
  // Spread 3 holds p7 and p8. With eight positions all photos fit on one spread, so the current
  // spread must come down to 0.
  book.SetCurrentSpread(3, FALSE);
  UseLayout(book, 8);
  EXPECT_EQ(book.m_nCurSpread, 0);
  // TRUE shows the back cover. Re-flowed to one photo a spread, the book then stands at its last
  // spread, 7, and not at the 0 given here.
  book.SetCurrentSpread(0, TRUE);
  UseLayout(book, 1);
  EXPECT_EQ(book.m_nCurSpread, 7);
  EXPECT_EQ(book.GetCurrentSpread(), 7);
  book.RemoveAllImages(FALSE);
  EXPECT_EQ(book.GetSpreadCount(), 0);
  EXPECT_EQ(book.m_bFrontCover, 1);
  EXPECT_EQ(book.m_bBackCover, 0);
  EXPECT_EQ(book.GetImageCount(), 0);
}

TEST(Book, SpineWidthFollowsTheSpreadCount) {
  struct Case {
    int spreads, height, width;
  } cases[] = {{20, 768, 20}, {1, 768, 20}, {500, 768, 192}, {3, 0, 20}};  // height 0 reads as 768
  for (const Case& c : cases) {
    CBook book;
    // One photo a spread makes the number of photos added equal the number of spreads.
    UseLayout(book, 1);
    book.m_profile.SetPageSize(512, uint16_t(c.height));
    AddPhotos(book, c.spreads);
    EXPECT_EQ(book.m_profile.SpineWidth(), c.width) << c.spreads;
    // The edge is the width divided by the square root of two, rounded, and 40 from a width of 57
    // on: 20 gives 14, 192 gives 40.
    EXPECT_EQ(book.GetEdgeWidth(768), c.width >= 57 ? 40 : int(c.width / 1.41421356 + 0.5));
  }
}

TEST(Book, PageLabels) {
  CBook book;
  UseLayout(book, 2);
  AddPhotos(book, 6);
  std::wstring label;
  book.m_dZoom = 1.0;
  book.m_bFrontCover = 0;
  book.SetCurrentSpread(0, FALSE);
  book.FormatPageLabel(label);
  EXPECT_EQ(label, L"1,2/6");
  // A zoom other than 1.0 adds the percentage to the label.
  book.m_dZoom = 0.5;
  book.m_bFrontCover = 1;
  book.FormatPageLabel(label);
  EXPECT_EQ(label, L"Front Cover(6, 50.0%)");
  book.m_bFrontCover = 0;
  // With two photos a spread, spread 2 shows pages 5 and 6.
  book.SetCurrentSpread(2, FALSE);
  book.FormatPageLabel(label);
  EXPECT_EQ(label, L"5,6/6(50.0%)");
  book.m_dZoom = 1.0;
  book.SetCurrentSpread(0, TRUE);
  book.FormatPageLabel(label);
  EXPECT_EQ(label, L"Back Cover(6)");
}

TEST(Book, SpreadColoursAndPageNumbers) {
  CBook book;
  UseLayout(book, 2);
  AddPhotos(book, 4);
  // An index outside the two spreads still gets a colour, from the book's table; an existing
  // spread gives its own background.
  EXPECT_EQ(book.GetSpreadColor(-3), book.m_crPageColors[3]);
  EXPECT_EQ(book.GetSpreadColor(25), book.m_crPageColors[5]);
  EXPECT_EQ(book.GetSpreadColor(1), book.m_arrSpreadPages[1]->m_crBackground);
  EXPECT_GE(GetRValue(book.GetSpreadColor(0)), 192);
  EXPECT_EQ(book.GetImagePageNumber(0), 1);
  EXPECT_EQ(book.GetImagePageNumber(3), 4);
  // Page numbers are the index plus one; index 4 is past the four photos and gives -1.
  EXPECT_EQ(book.GetImagePageNumber(4), -1);
}

TEST(Book, EditionTwoTitleFontInArialReadsBackAsTheDefault) {
  CBook book;
  book.m_nEdition = 2;
  LOGFONTW lf = {};
  // Differs from the default height of -15, so the height read back tells which font was returned.
  lf.lfHeight = 33;
  wcscpy(lf.lfFaceName, L"Arial");
  book.SetTitleFont(lf);
  EXPECT_EQ(book.GetTitleFont().lfHeight, -15);
  book.m_nEdition = 4;
  book.SetTitleFont(lf);
  EXPECT_EQ(book.GetTitleFont().lfHeight, 33);
  EXPECT_STREQ(book.GetAuthorFont().lfFaceName, L"Arial");
}

TEST(Book, ProtoSettingsKeepTheNewBookDefaults) {
  bwtest::TempDir dir;
  SetRegIniPath(dir / L"reg.ini");
  CBook book;
  book.m_bUseRegIni = 1;
  book.m_profile.SetPageSize(600, 800);
  book.m_profile.SetLayoutChoice(5, 3);
  book.m_profile.SetRightToLeft(true);
  book.SaveProtoSettings();
  // The fallback 0 differs from the stored value, so a missing entry fails the check. The last
  // check expects 0 and therefore falls back to -1.
  EXPECT_EQ(GetProfileIntEx(L"proto", L"width", 0, true), 600);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"height", 0, true), 800);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"layouttype", 0, true), 5);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"layoutnum", 0, true), 3);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"flipdir", 0, true), 1);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"oldlayout", -1, true), 0);
  // The path is not the book's own setting, so it must not go on naming a file in this test's
  // folder. The checks above do not stop the test, so this line is reached even when one fails.
  SetRegIniPath(L"");
}

TEST(Book, TemporaryFolderIsDeletedOnlyWhenTheSystemMadeIt) {
  bwtest::TempDir dir;
  // The .tmp ending shows that a name which looks temporary is not enough for deletion.
  std::wstring userFolder = dir / L"x.tmp";
  CreateFolderPath(userFolder);
  bwtest::WriteBytes(JoinPath(userFolder, L"data"), "keep");
  std::wstring systemFolder;
  MakeTempFileName(systemFolder, L"");
  CreateFolderPath(systemFolder);
  bwtest::WriteBytes(JoinPath(systemFolder, L"data"), "temp");
  {
    CBook user, temp;
    user.m_strBookDir = userFolder;
    temp.m_strBookDir = systemFolder;
  }
  EXPECT_EQ(PathExists(JoinPath(userFolder, L"data")), kPathFile);
  EXPECT_EQ(PathExists(systemFolder), kPathMissing);
}

TEST(Book, DeletedPhotosGoToTheTrashWithTheirInformationFile) {
  bwtest::TempDir dir;
  std::wstring bookDir = dir / L"book";
  CreateFolderPath(JoinPath(bookDir, L"cache"));
  for (const wchar_t* name : {L"p1.jpg", L"p1.rtf", L"cache\\p1.jpg", L"p2.jpg"})
    bwtest::WriteBytes(JoinPath(bookDir, name), "x");
  CRecycleFolder trash(dir.path());
  CBook book;
  OwnBookWithTrash(book, bookDir, trash, 2);
  book.DeleteImage(0);
  EXPECT_EQ(bwtest::FilesIn(bookDir), (std::vector<std::wstring>{L"cache", L"p2.jpg"}));
  // The cached copy is not put into the trash; only the photo and its information file are.
  EXPECT_EQ(bwtest::FilesIn(trash.GetPath()), (std::vector<std::wstring>{L"p1.jpg", L"p1.rtf"}));
  EXPECT_EQ(trash.GetFileCount(), 2u);
  EXPECT_EQ(book.GetImageCount(), 1);
}

// The default book (no folder of its own) keeps copies of its photos in its
// folder: deleting a photo removes its copy there, never a photo of the
// user's elsewhere.
TEST(Book, TheDefaultBookRemovesOnlyTheCopiesInItsFolder) {
  bwtest::TempDir dir;
  const std::wstring bookDir = dir / L"data", mine = dir / L"mine";
  CreateFolderPath(JoinPath(bookDir, L"cache"));
  CreateFolderPath(mine);
  for (const wchar_t* name : {L"p1.jpg", L"p1.rtf", L"cache\\p1.jpg", L"p3.jpg", L"p4.jpg"})
    bwtest::WriteBytes(JoinPath(bookDir, name), "x");
  for (const wchar_t* name : {L"p2.jpg", L"p2.rtf", L"p5.jpg"}) bwtest::WriteBytes(JoinPath(mine, name), "x");
  CBook book;
  book.m_strBookDir = bookDir;  // as the loading of the default book sets it
  UseLayout(book, 2);
  for (const std::wstring& photo : {JoinPath(bookDir, L"p1.jpg"), JoinPath(mine, L"p2.jpg"), JoinPath(bookDir, L"p3.jpg"),
                                    JoinPath(bookDir, L"p4.jpg"), JoinPath(mine, L"p5.jpg")})
    ASSERT_EQ(book.AddImage(photo), 1);

  // The higher index goes first, so p1 is still at index 0 for the next call.
  EXPECT_TRUE(book.DeleteImage(1));  // the user's p2
  EXPECT_TRUE(book.DeleteImage(0));  // the copy p1
  EXPECT_EQ(book.GetImageCount(), 3);
  EXPECT_EQ(bwtest::FilesIn(bookDir), (std::vector<std::wstring>{L"cache", L"p3.jpg", L"p4.jpg"}));
  EXPECT_TRUE(bwtest::FilesIn(JoinPath(bookDir, L"cache")).empty());
  EXPECT_EQ(bwtest::FilesIn(mine), (std::vector<std::wstring>{L"p2.jpg", L"p2.rtf", L"p5.jpg"}));

  // The result counts the photos that could not be removed. The user's p5 leaves the book without
  // counting, as its file is meant to stay.
  EXPECT_EQ(book.RemoveAllImages(TRUE), 0);
  EXPECT_EQ(book.GetImageCount(), 0);
  EXPECT_EQ(bwtest::FilesIn(bookDir), (std::vector<std::wstring>{L"cache"}));
  EXPECT_EQ(bwtest::FilesIn(mine), (std::vector<std::wstring>{L"p2.jpg", L"p2.rtf", L"p5.jpg"}));
}

// A photo file held open by another program cannot go into the trash: it is
// not deleted for good, it stays in the book, and the others go.
TEST(Book, APhotoThatCannotGoToTheTrashStaysInTheBook) {
  bwtest::TempDir dir;
  std::wstring bookDir = dir / L"book";
  CreateFolderPath(bookDir);
  for (const wchar_t* name : {L"p1.jpg", L"p1.rtf", L"p2.jpg", L"p3.jpg"}) bwtest::WriteBytes(JoinPath(bookDir, name), "x");
  CRecycleFolder trash(dir.path());
  CBook book;
  OwnBookWithTrash(book, bookDir, trash, 3);
  book.m_profile.SetI32(profile_offset::kLedgerPhoto, 1);
  // Sharing is for reading only, so Windows refuses to move or delete p2.jpg while this handle is
  // open.
  HANDLE held = CreateFileW(JoinPath(bookDir, L"p2.jpg").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  EXPECT_FALSE(book.DeleteImage(1));
  EXPECT_EQ(book.GetImageCount(), 3);
  std::wstring path;
  book.GetImageInfo(1, &path, nullptr, nullptr);
  EXPECT_EQ(path, JoinPath(bookDir, L"p2.jpg"));
  EXPECT_EQ(bwtest::FilesIn(bookDir).size(), 4u);

  EXPECT_EQ(book.m_profile.LedgerPhoto(), 1);

  // p1 and p3 go and p2 stays, so one is reported and p2 moves from index 1 to 0, with the cover
  // index following.
  EXPECT_EQ(book.RemoveAllImages(TRUE), 1);
  EXPECT_EQ(book.GetImageCount(), 1);
  EXPECT_EQ(book.m_profile.LedgerPhoto(), 0);  // the cover photo is the one that stayed
  book.GetImageInfo(0, &path, nullptr, nullptr);
  EXPECT_EQ(path, JoinPath(bookDir, L"p2.jpg"));
  EXPECT_EQ(bwtest::FilesIn(bookDir), (std::vector<std::wstring>{L"p2.jpg"}));
  EXPECT_EQ(bwtest::FilesIn(trash.GetPath()), (std::vector<std::wstring>{L"p1.jpg", L"p1.rtf", L"p3.jpg"}));
  // Closed before the temporary folder goes out of scope, since an open file would keep it from
  // being removed.
  CloseHandle(held);
}
