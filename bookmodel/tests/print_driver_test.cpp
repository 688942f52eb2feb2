// The print driver against a recording device (sheets, pages drawn, paper
// turned) and once end to end on a PostScript printer of the test prefix.
#include "bookmodel/print_driver.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "foundation/testing/test_printer.h"
#include "foundation/testing/test_support.h"

namespace {

// Stands in for a printer: it notes the calls the driver makes and reports success for them, so a
// test can read afterwards what would have gone to paper. Its DC is a memory DC that needs no
// installed printer.
class RecordingDevice : public PrintDevice {
 public:
  RecordingDevice(SIZE size) : size_(size) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, 64, 64);
    SelectObject(dc_, bitmap_);
  }
  ~RecordingDevice() override {
    // The DC goes first, since GDI does not delete a bitmap while it is selected into a DC.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC Dc() override { return dc_; }
  SIZE Size() override { return size_; }
  bool SetLandscape(bool landscape) override {
    // Each request is noted, even when the paper already lies that way; the size is swapped just
    // when the orientation changes. An empty list therefore means the driver did not ask at all.
    turned.push_back(landscape);
    if ((size_.cx > size_.cy) != landscape) std::swap(size_.cx, size_.cy);
    return true;
  }
  int StartDoc(const DOCINFOW& info) override {
    name = info.lpszDocName;
    ++docs;
    return 1;
  }
  // The running page number is positive, which is what GDI's StartPage returns on success, and it
  // counts blank sheets too.
  int StartPage() override { return ++pages; }
  int EndPage() override { return 1; }
  int EndDoc() override { return ended = 1; }
  int AbortDoc() override { return aborted = 1; }

  std::vector<bool> turned;
  std::wstring name;
  int docs = 0, pages = 0, ended = 0, aborted = 0;

 private:
  SIZE size_;
  HDC dc_;
  HBITMAP bitmap_;
};

// One call of the page drawer. onePage is 0 for a whole spread and 1 or 2 for a half; the cover
// comes with index -2.
struct Drawn {
  int index, onePage;
  bool operator==(const Drawn&) const = default;
};

class PrintDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drawer is set for the whole process and holds a pointer to this fixture, so TearDown
    // must take it out before the fixture goes. It draws nothing and notes what was asked for and
    // where the page would start.
    SetPrintPageDrawer([this](HDC dc, CBook&, const PrintPageRequest& r) {
      drawn.push_back({r.index, r.onePage});
      origins.push_back(r.origin);
      return true;
    });
    // Three spreads, so the valid indexes are 0 to 2.
    for (int i = 0; i < 3; ++i) book.m_arrSpreadPages.push_back(std::make_unique<CSpreadPage>());
  }
  void TearDown() override { SetPrintPageDrawer(nullptr); }
  PrintResult Print(const _PRINTJOB& job, RecordingDevice& device, const PrintOptions& options = {}) {
    return PrintJobPages(book, job, device, options);
  }
  CBook book;
  std::vector<Drawn> drawn;
  std::vector<POINT> origins;
};

// Paper in device units, the same size as in the worked numbers for fitting an image.
constexpr SIZE kA4Portrait = {2329, 3358};

TEST_F(PrintDriverTest, RangeInHalfPagesWithDuplexStartsWithABlankSheet) {
  _PRINTJOB job;
  job.firstSpread = 0, job.lastSpread = 2, job.duplex = 1;
  RecordingDevice device(kA4Portrait);
  ASSERT_EQ(Print(job, device), PrintResult::kPrinted);
  // Seven pages but six drawings: the blank sheet in front starts a page without calling the
  // drawer.
  EXPECT_EQ(device.pages, 7);
  EXPECT_EQ(drawn, (std::vector<Drawn>{{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}));
  EXPECT_TRUE(device.turned.empty());  // a portrait page on portrait paper
  EXPECT_EQ(device.name, L"Brambleworx print job");
  EXPECT_EQ(device.ended, 1);
}

TEST_F(PrintDriverTest, OneSpreadPageMaskAndWholeSpreadsTurnThePaper) {
  _PRINTJOB job;
  // -1 picks the single spread in lastSpread, and mask 2 its second half, hence one drawing {1,
  // 2}.
  job.firstSpread = -1, job.lastSpread = 1, job.pageMask = 2;
  RecordingDevice device(kA4Portrait);
  ASSERT_EQ(Print(job, device), PrintResult::kPrinted);
  EXPECT_EQ(drawn, (std::vector<Drawn>{{1, 2}}));

  drawn.clear();
  // The mask is still 2 but has no effect on whole spreads. A spread is wider than it is high, so
  // the driver turns the portrait paper once.
  job.halfPages = 0;
  RecordingDevice whole(kA4Portrait);
  ASSERT_EQ(Print(job, whole), PrintResult::kPrinted);
  EXPECT_EQ(drawn, (std::vector<Drawn>{{1, 0}}));
  EXPECT_EQ(whole.turned, (std::vector<bool>{true}));
  EXPECT_EQ(origins.back().y, 0);  // 1024 x 768 on 3358 x 2329: the height limits
  // The window is 3358 * 768 / 2329, about 1107 units wide, for an image of 1024, so the page
  // starts 41 units in.
  EXPECT_EQ(origins.back().x, (1107 - 1024) / 2);
}

TEST_F(PrintDriverTest, CoverIsOneCentredPageOnUnturnedPaper) {
  _PRINTJOB job;
  job.cover = 1;
  // Even with whole spreads asked for, the cover is drawn as a single page, so the paper stays
  // portrait.
  job.halfPages = 0;
  RecordingDevice device(kA4Portrait);
  ASSERT_EQ(Print(job, device), PrintResult::kPrinted);
  EXPECT_EQ(drawn, (std::vector<Drawn>{{-2, 1}}));
  EXPECT_EQ(origins[0].x, 10);  // 512 x 768 centred in a 533 x 768 window
  EXPECT_TRUE(device.turned.empty());
}

// The two refusals differ: a job with no sheets gives kNothing, a device without a size gives
// kFailed. Both come before StartDoc, so no empty document reaches the queue.
TEST_F(PrintDriverTest, NoSheetsForACdImageJobNorOnADeviceWithoutSize) {
  _PRINTJOB cd;
  cd.cdImage = 1, cd.firstSpread = -1, cd.lastSpread = -1;
  RecordingDevice device(kA4Portrait);
  EXPECT_EQ(Print(cd, device), PrintResult::kNothing);
  RecordingDevice empty({0, 0});
  EXPECT_EQ(Print(_PRINTJOB{}, empty), PrintResult::kFailed);
  EXPECT_EQ(device.docs + empty.docs, 0);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(PrintDriverTest, FailedPageAbortsTheDocument) {
  // This drawer fails on the second of three spreads, when the document is already open. It must
  // then be aborted and not ended, or a partial job would be printed.
  SetPrintPageDrawer([](HDC, CBook&, const PrintPageRequest& r) { return r.index != 1; });
  _PRINTJOB job;
  job.halfPages = 0, job.firstSpread = 0, job.lastSpread = 2;
  // The paper is already landscape here, so whole spreads fit without turning.
  RecordingDevice device({3358, 2329});
  EXPECT_EQ(Print(job, device), PrintResult::kFailed);
  EXPECT_EQ(device.aborted, 1);
  EXPECT_EQ(device.ended, 0);
}

TEST_F(PrintDriverTest, ThirtyPhotosAtFourByFiveGiveTwoSheets) {
  bwtest::TempDir dir;
  CImg photo;
  // One small JPEG is written once and copied under thirty names, so the book gets thirty separate
  // files.
  ASSERT_TRUE(photo.Create(40, 30, 24) && FillImage(&photo, 40, 30, RGB(200, 30, 30)));
  ASSERT_TRUE(photo.SaveAsJpeg(dir / L"p.jpg"));
  CBook photos;
  photos.m_strBookDir = dir.path();
  for (int i = 0; i < 30; ++i) {
    std::wstring path = dir / (L"p" + std::to_wstring(i) + L".jpg");
    CopyFileW((dir / L"p.jpg").c_str(), path.c_str(), FALSE);
    photos.AddImage(path);
  }
  ASSERT_EQ(photos.GetImageCount(), 30);
  _PRINTJOB job;
  job.contactSheet = 1;
  PrintOptions options;
  int shownImages = 0;
  // Takes the place of the dialog that asks for the grid. It receives the paper size and the
  // number of photos, and fills in the grid; 4 by 5 is 20 a sheet, so 30 photos need two.
  options.chooseGrid = [&](int w, int h, int images, ContactGrid& grid) {
    shownImages = images;
    grid = ContactGridFor(w, h, 4, 5);
    return true;
  };
  RecordingDevice device(kA4Portrait);
  ASSERT_EQ(PrintJobPages(photos, job, device, options), PrintResult::kPrinted);
  EXPECT_EQ(device.pages, 2);
  EXPECT_EQ(shownImages, 30);

  // Returning false cancels the job before a document is started.
  options.chooseGrid = [](int, int, int, ContactGrid&) { return false; };
  RecordingDevice cancelled(kA4Portrait);
  EXPECT_EQ(PrintJobPages(photos, job, cancelled, options), PrintResult::kCancelled);
  EXPECT_EQ(cancelled.docs, 0);
}

// The one test here that goes through the real Windows print path: it prints to a file and reads
// the PostScript back.
TEST_F(PrintDriverTest, PostScriptPrinterGetsTheSheetsOnTurnedPaper) {
  // Declared before the device, so the printer is still installed when the device that uses it is
  // destroyed.
  bwtest::TestPrinter testPrinter;
  ASSERT_TRUE(testPrinter.installed()) << GetLastError();
  // This drawer really paints, filling a 1024 x 768 page from the origin the driver worked out.
  SetPrintPageDrawer([](HDC dc, CBook&, const PrintPageRequest& r) {
    RECT page = {r.origin.x, r.origin.y, r.origin.x + 1024, r.origin.y + 768};
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
    FillRect(dc, &page, brush);
    DeleteObject(brush);
    return true;
  });
  bwtest::TempDir dir;
  PrinterDevice printer(bwtest::kTestPrinterName, nullptr);
  ASSERT_NE(printer.Dc(), nullptr);
  SIZE paper = printer.Size();
  // The paper must start as portrait, or the landscape checks at the end would prove nothing about
  // turning it.
  ASSERT_GT(paper.cy, paper.cx);  // A4 portrait to start with
  _PRINTJOB job;
  job.halfPages = 0, job.firstSpread = 0, job.lastSpread = 1;
  PrintOptions options;
  // With an output file the job is written there, where the test can count its pages.
  options.outputFile = dir / L"out.ps";
  ASSERT_EQ(PrintJobPages(book, job, printer, options), PrintResult::kPrinted);
  std::string ps = bwtest::ReadBytes(options.outputFile);
  EXPECT_EQ(bwtest::CountOf(ps, "%%Page:"), 2u);
  EXPECT_NE(ps.find("%%Orientation: Landscape"), std::string::npos);
  // The device keeps the turned orientation after the job; it is not set back to portrait.
  EXPECT_GT(printer.Size().cx, printer.Size().cy);
}

}  // namespace
