// A book made from start to finish, as a user makes it: the manager and the
// editor installed side by side in an edition whose manager opens books for
// editing and whose Add Object offers every kind of object, driven from
// outside by bwdriver with real input. Every step has a name; after each one
// the test reads the book data file and the folders, and looks at the
// screenshot the step left.
#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/portable/byte_io.h"
#include "bookmodel/tests/photo_names.h"
#include "bookmodel/tests/pixel_support.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/portable/edition_titles.h"
#include "foundation/portable/rich_text.h"
#include "foundation/settings.h"
#include "foundation/testing/test_printer.h"
#include "foundation/testing/test_support.h"
#include "framework/testing/registry_aside.h"
#include "foundation/tests/portable/exif_test_builder.h"

namespace {

using bwtest::Quoted;

// Edition 7: its manager opens books for editing, its object chooser offers
// images, text, shapes and clip art.
constexpr int kEdition = 7;
// The cover dialog's third style (its radio 1308) places the title so.
constexpr int8_t kThirdCoverStyle = 6;
// The profile's book-order index of the photo on the cover (-1: none).
constexpr size_t kLedgerCoverPhoto = 3896;

constexpr wchar_t kManagerFrame[] = L"class:ShelfwrightFrame";
constexpr wchar_t kEditorFrame[] = L"class:PagewrightFrame";

bool Japanese() { return IsJapaneseSystem(); }
std::wstring Lang() { return Japanese() ? L"ja" : L"en"; }
std::wstring Numbered(const std::wstring& parent, int n) {
  wchar_t name[16];
  swprintf(name, 16, L"\\%08d", n);
  return parent + name;
}

// One photo of the journey: a flat colour that the print and the slideshow
// can be searched for.
struct Photo {
  std::wstring name;
  COLORREF colour;
  std::string exifDate;  // "" for none: the file time decides
  int width = 240, height = 180;
  enum Kind { kJpeg, kPng, kGrey } kind = kJpeg;
};

// A grey (one-component) JPEG, written with libjpeg itself.
bool SaveGreyJpeg(const std::wstring& path, int w, int h, uint8_t level) {
  jpeg_compress_struct c = {};
  jpeg_error_mgr err = {};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(size_t(w), level);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  const bool ok = bwtest::WriteBytes(path, std::string(reinterpret_cast<char*>(out), size));
  free(out);
  return ok;
}

bool SavePhoto(const std::wstring& path, const Photo& p) {
  if (p.kind == Photo::kPng) return pixeltest::WriteSolid(path, p.width, p.height, p.colour);
  if (p.kind == Photo::kGrey) return SaveGreyJpeg(path, p.width, p.height, GetRValue(p.colour));
  CImg photo;
  if (!photo.Create(p.width, p.height, 24) || !FillImage(&photo, p.width, p.height, p.colour) ||
      !photo.SaveAsJpeg(path))
    return false;
  if (p.exifDate.empty()) return true;
  std::string jpeg = bwtest::ReadBytes(path);
  exiftest::Tiff t(false);
  const exiftest::Dir exif{{t.Ascii(0x9003, p.exifDate)}};
  const exiftest::Bytes tiff = t.Build(exiftest::Dir{{t.Ascii(0x010F, "Maker"), t.ExifPointer(exif)}});
  std::string app1 = {char(0xFF), char(0xE1), char((tiff.size() + 8) >> 8), char((tiff.size() + 8) & 0xFF)};
  app1 += std::string("Exif\0\0", 6) + std::string(tiff.begin(), tiff.end());
  return bwtest::WriteBytes(path, jpeg.substr(0, 2) + app1 + jpeg.substr(2));
}

// A second of silence as a PCM WAV file: the book's music.
std::string SilentWav() {
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const uint32_t rate = 8000, samples = 8000;
  std::string fmt = le16(1) + le16(1) + le32(rate) + le32(rate) + le16(1) + le16(8);
  return "RIFF" + le32(4 + 8 + 16 + 8 + samples) + "WAVE" + "fmt " + le32(16) + fmt + "data" + le32(samples) +
         std::string(samples, char(0x80));
}

// The pixels of a PNG the driver saved, as 0xRRGGBB.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Picture ReadPicture(const std::wstring& path) {
  Picture pic;
  Gdiplus::Bitmap bitmap(path.c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return pic;
  Gdiplus::Rect r(0, 0, INT(bitmap.GetWidth()), INT(bitmap.GetHeight()));
  Gdiplus::BitmapData data;
  if (bitmap.LockBits(&r, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &data) != Gdiplus::Ok) return pic;
  pic.width = r.Width;
  pic.height = r.Height;
  pic.pixels.resize(size_t(r.Width) * size_t(r.Height));
  for (int y = 0; y < r.Height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < r.Width; ++x) pic.pixels[size_t(y) * size_t(r.Width) + size_t(x)] = row[x] & 0xFFFFFF;
  }
  bitmap.UnlockBits(&data);
  return pic;
}
bool Near(uint32_t rgb, COLORREF c, int tolerance) {
  return abs(int((rgb >> 16) & 0xFF) - int(GetRValue(c))) <= tolerance &&
         abs(int((rgb >> 8) & 0xFF) - int(GetGValue(c))) <= tolerance &&
         abs(int(rgb & 0xFF) - int(GetBValue(c))) <= tolerance;
}
// How many pixels of the picture are within `tolerance` of the colour.
int CountNear(const Picture& pic, COLORREF c, int tolerance = 6) {
  int n = 0;
  for (uint32_t p : pic.pixels) n += Near(p, c, tolerance);
  return n;
}
std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}
std::wstring Hex(COLORREF c) {
  wchar_t text[8];
  swprintf(text, 8, L"%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

std::vector<std::wstring> PhotoNames(const CBook& book) { return booktest::PhotoFileNames(book); }

// A shelf's title as its profile file "tomepile" holds it: a 32-byte magic,
// then the shelf's block with the title at 200 (100 UTF-16 units).
std::u16string ShelfTitle(const std::wstring& shelf) {
  const std::string file = bwtest::ReadBytes(JoinPath(shelf, L"tomepile"));
  if (file.size() < 32 + 400 || file.compare(0, 32, "Brambleworx BksProfDataFile V1.0") != 0) return u"(no profile)";
  return GetUtf16Field(reinterpret_cast<const uint8_t*>(file.data()) + 32 + 200, 100);
}

// The text of a caption's rich text with a "*" either side of each bold
// stretch, laid out in a box too large to wrap.
std::u16string BoldMarked(const std::string& rtf) {
  struct Units : RichTextMeasurer {
    RichTextExtent Measure(const RichTextFont&, std::u16string_view text) override {
      return {int32_t(text.size()), 10};
    }
  } units;
  struct Ascii : AnsiCodePage {
    bool IsLeadByte(uint8_t) const override { return false; }
    std::u16string Decode(std::string_view bytes) const override { return std::u16string(bytes.begin(), bytes.end()); }
  } ascii;
  std::vector<RichTextRun> runs;
  LayOutRichText(rtf, 1 << 20, 1 << 20, 0, 0, units, ascii, runs);
  std::u16string marked;
  bool bold = false;
  for (const RichTextRun& run : runs) {
    if ((run.font.weight >= 700) != bold) marked += u'*';
    bold = run.font.weight >= 700;
    marked += run.text;
  }
  return bold ? marked + u'*' : marked;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM data) noexcept {
  reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
  return TRUE;
}

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplus_, &input, nullptr);
    // The programs installed together, with the edition's code file.
    programs_ = dir_ / L"programs";
    ASSERT_TRUE(CreateFolderPath(programs_));
    for (const wchar_t* name : {L"shelfwright.bin", L"Pagewright.bin"})
      ASSERT_TRUE(CopyFileW(bwtest::BinFile(name).c_str(), JoinPath(programs_, name).c_str(), FALSE)) << name;
    std::string q7data(257, '\0');
    q7data[256] = char(kEdition);
    ASSERT_TRUE(bwtest::WriteBytes(JoinPath(programs_, L"q7data"), q7data));

    // Their settings key, kept aside and given back.
    const std::u16string title = EditionTitle(kEdition, Japanese());
    title_.assign(title.begin(), title.end());
    key_ = L"Software\\Brambleworx\\" + title_;
    keyAside_.emplace(key_, kBackupKey);
    SetProfileRegistryKey(L"Brambleworx", title_);
    root_ = dir_ / L"root";
    ASSERT_TRUE(CreateFolderPath(root_));
    WriteAppProfileString(L"app", L"datadir", root_.c_str());
    WriteProfileIntEx(L"app", L"smpl", 0, false);
    // Photos come in by name; the sort by date is the user's own step.
    WriteProfileIntEx(L"app", L"import", 2, false);

    MakePhotos();
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(bwtest::ScreenshotDir().c_str(), MAX_PATH, full, nullptr);
    shots_ = full;
    CreateFolderPath(shots_);
  }

  void TearDown() override {
    EndPrograms();
    keyAside_.reset();
    Gdiplus::GdiplusShutdown(gdiplus_);
  }

  // A journey that broke off leaves its programs running: they are ended
  // here, by the windows of the two frames, before the folders go.
  void EndPrograms() {
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND h : windows) {
      wchar_t cls[64] = {};
      GetClassNameW(h, cls, 64);
      if (wcscmp(cls, L"ShelfwrightFrame") != 0 && wcscmp(cls, L"PagewrightFrame") != 0) continue;
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
      if (!process) continue;
      wchar_t image[MAX_PATH] = {};
      DWORD size = MAX_PATH;
      // Only ours: programs started from this journey's folder.
      if (QueryFullProcessImageNameW(process, 0, image, &size) &&
          _wcsnicmp(image, programs_.c_str(), programs_.size()) == 0) {
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 5000);
      }
      CloseHandle(process);
    }
  }

  // 30 photos: JPEGs whose shooting dates run against their names, PNGs and
  // a grey JPEG dated by their file times, Japanese names and one photo of
  // 24 megapixels; each of its own colour.
  void MakePhotos() {
    photosDir_ = dir_ / L"photos";
    ASSERT_TRUE(CreateFolderPath(photosDir_));
    for (int i = 0; i < 20; ++i) {
      char date[32];
      snprintf(date, sizeof date, "2015:03:01 10:%02d:00", 59 - 2 * i);
      photos_.push_back({FormatText(L"p%02d.jpg", i + 1),
                         RGB((37 * i + 40) % 220 + 20, (91 * i + 60) % 220 + 20, (53 * i + 150) % 220 + 20), date});
    }
    const wchar_t* japanese[] = {L"海辺の朝.jpg", L"山の上で.jpg", L"夏祭り.jpg"};
    for (int i = 0; i < 3; ++i)
      photos_.push_back({japanese[i], RGB(250 - 60 * i, 30 + 70 * i, 120), FormatTextA("2015:03:01 10:%02d:30", 10 * i + 5)});
    for (int i = 0; i < 4; ++i) {
      Photo png{FormatText(L"q%02d.png", i + 1), RGB(30 + 60 * i, 220 - 50 * i, 40 + 10 * i), ""};
      png.kind = Photo::kPng;
      photos_.push_back(png);
    }
    Photo grey{L"r_grey.jpg", RGB(128, 128, 128), ""};
    grey.kind = Photo::kGrey;
    photos_.push_back(grey);
    Photo big{L"s_big.jpg", RGB(20, 200, 240), "2015:03:01 10:30:15"};
    big.width = 6000, big.height = 4000;
    photos_.push_back(big);
    photos_.push_back({L"t_last.jpg", RGB(200, 40, 200), "2015:03:01 09:00:00"});
    ASSERT_EQ(photos_.size(), 30u);
    // The undated ones are dated by their file times, a day apart, after
    // every shooting date.
    int undated = 0;
    for (const Photo& p : photos_) {
      const std::wstring path = JoinPath(photosDir_, p.name);
      ASSERT_TRUE(SavePhoto(path, p)) << Utf8(p.name);
      if (!p.exifDate.empty()) continue;
      SYSTEMTIME st = {2016, 5, 0, WORD(10 + undated++), 12, 0, 0, 0};
      FILETIME local, utc;
      SystemTimeToFileTime(&st, &local);
      LocalFileTimeToFileTime(&local, &utc);
      HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      SetFileTime(f, nullptr, nullptr, &utc);
      CloseHandle(f);
    }
  }
  static std::string FormatTextA(const char* format, int n) {
    char text[64];
    snprintf(text, sizeof text, format, n);
    return text;
  }
  std::vector<std::wstring> ByName() const {
    std::vector<std::wstring> names;
    for (const Photo& p : photos_) names.push_back(p.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Shooting date, else the file time: the order of the sort by date.
  std::vector<std::wstring> ByDate() const {
    std::vector<std::pair<std::string, std::wstring>> keyed;
    int undated = 0;
    for (const Photo& p : photos_)
      keyed.push_back({p.exifDate.empty() ? FormatTextA("2016:05:%02d 12:00:00", 10 + undated++) : p.exifDate, p.name});
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::wstring> names;
    for (auto& k : keyed) names.push_back(k.second);
    return names;
  }
  const Photo& PhotoNamed(const std::wstring& name) const {
    for (const Photo& p : photos_)
      if (p.name == name) return p;
    return photos_[0];
  }

  std::wstring Shelf(int i) const { return Numbered(root_, i); }
  std::wstring BookFolder(int shelf) const { return Numbered(Shelf(shelf), 0); }
  std::wstring Program(const wchar_t* name) const { return JoinPath(programs_, name); }
  std::wstring ShotPath(const std::wstring& step) const {
    return JoinPath(shots_, L"journey_" + FormatText(L"%02d", stepNumber_) + L"_" + step + L"_" + Lang() + L".png");
  }

  // What a program that ends in a step gives as its exit code: the editor on
  // a book folder of its own its window's position, (top << 16) | (left &
  // 0xFFFF), as the window-info before its close printed it; the editor in
  // viewer mode and the manager 0. A crash gives neither.
  enum class Exit { kWindowPosition, kZero };

  // One named step: the driver's steps, then a screenshot of the whole
  // screen. False, with the step's name and what the driver printed, when
  // a step of the driver failed or a program ended otherwise than `exits`
  // says, one entry a program's end in order.
  ::testing::AssertionResult Step(const std::wstring& name, const std::wstring& steps,
                                  const std::vector<Exit>& exits = {}, DWORD ms = 180000) {
    ++stepNumber_;
    shot_ = ShotPath(name);
    DeleteFileW(shot_.c_str());
    // The screen as a broken step leaves it goes beside the others.
    const std::wstring broken = ShotPath(name + L"_broken");
    run_ = bwtest::RunDriver(L"fail-shot " + Quoted(broken) + L" " + steps + L" screenshot " + Quoted(shot_) +
                                 L" screen",
                             ms);
    if (run_.exitCode != 0) {
      return ::testing::AssertionFailure() << "step " << Utf8(name) << " broke (" << Utf8(broken) << "):\n" << Utf8(run_.output);
    }
    if (std::string wrong = WrongExit(exits); !wrong.empty())
      return ::testing::AssertionFailure() << "step " << Utf8(name) << ": " << wrong << "\n" << Utf8(run_.output);
    picture_ = ReadPicture(shot_);
    if (picture_.pixels.empty())
      return ::testing::AssertionFailure() << "step " << Utf8(name) << ": no screenshot";
    return ::testing::AssertionSuccess();
  }
  // The first exit code in the driver's output that is not the one wanted.
  std::string WrongExit(const std::vector<Exit>& exits) const {
    size_t ended = 0;
    long left = 0, top = 0;
    bool placed = false;
    size_t start = 0;
    for (size_t end; start < run_.output.size(); start = end + 1) {
      end = run_.output.find(L'\n', start);
      if (end == std::wstring::npos) end = run_.output.size();
      const std::wstring line = run_.output.substr(start, end - start);
      if (swscanf(line.c_str(), L"rect %ld %ld", &left, &top) == 2) placed = true;
      int code = 0;
      if (swscanf(line.c_str(), L"exit %d", &code) != 1) continue;
      if (ended == exits.size()) return "a program ended that should not have";
      const Exit want = exits[ended++];
      if (want == Exit::kWindowPosition && !placed) return "no window position before the editor's end";
      const int32_t wanted = want == Exit::kZero ? 0 : int32_t((uint32_t(top) << 16) | (uint32_t(left) & 0xFFFF));
      if (code != wanted) return FormatTextA("exit code 0x%08X, wanted ", code) + FormatTextA("0x%08X", wanted);
    }
    return ended == exits.size() ? "" : "a program did not end";
  }
  // The book folder after a step: its data file reads, every photo it lists
  // lies beside it, and nothing else is left there (no half-written file).
  void CheckBookFolder(const std::wstring& folder, const std::wstring& step) {
    SCOPED_TRACE(Utf8(step));
    CBook book;
    ASSERT_TRUE(Load(book, folder));
    std::vector<std::wstring> listed = PhotoNames(book), allowed = listed;
    for (const wchar_t* name : {L"data", L"bgm", L"frontcover.jpg", L"spine.jpg", L"backcover.jpg", L"layout",
                                L"layout.2", L"pubimg"})
      allowed.push_back(name);
    for (const std::wstring& name : listed) EXPECT_EQ(PathExists(JoinPath(folder, name)), kPathFile);
    for (const std::wstring& name : bwtest::FilesIn(folder)) {
      if (PathExists(JoinPath(folder, name)) == kPathFolder) continue;
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end())
          << "left in the book folder: " << Utf8(name);
    }
  }
  // Waits (up to 20 s) until the book's data file holds what `done` wants.
  template <class Done>
  bool WaitForBook(const std::wstring& folder, Done done) {
    for (int i = 0; i < 200; ++i) {
      CBook book;
      if (LoadBookData(&book, folder, nullptr, FALSE) == 1 && done(book)) return true;
      Sleep(100);
    }
    return false;
  }
  bool ShowsPhoto(const std::wstring& name, int pixels = 40) const {
    return CountNear(picture_, PhotoNamed(name).colour) >= pixels;
  }
  ::testing::AssertionResult Load(CBook& book, const std::wstring& folder) {
    if (LoadBookData(&book, folder, nullptr, FALSE) != 1) return ::testing::AssertionFailure() << "unreadable book data";
    return ::testing::AssertionSuccess();
  }

  // The editor's window closed as its close button does; the window's place
  // printed first, for its exit code.
  static constexpr wchar_t kCloseEditor[] = L" window-info post 16 0 0 wait-exit 60000 ";
  // The manager's own window, again after the editor ended.
  std::wstring Manager() const { return std::wstring(L" attach ") + kManagerFrame + L" 20000"; }
  std::wstring Editor() const { return std::wstring(L" attach ") + kEditorFrame + L" 20000"; }
  // A text entered in the file dialog's name box. What the box holds already
  // (the last name) is selected first, so that the typing replaces it. The
  // keys go once the box has the focus, and Enter only once the box holds the
  // whole text: keys sent earlier go elsewhere, and a part of a name is
  // another file.
  static std::wstring EnterName(const std::wstring& text) {
    // The dialog may still fill the box with its default name just after it
    // takes the focus (seen under load: the typing went in before that name):
    // a moment's pause, then the whole box selected and typed over, and the
    // typing checked before it is entered.
    return L" wait-focus 1148 15000 sleep 300 key 35 chord 16 36 type " + Quoted(text) + L" wait-typed 1148 " +
           Quoted(text) + L" 15000 key 13";
  }
  // The file dialog's name box: a folder typed and entered, then the names.
  static std::wstring FileDialog(const std::wstring& folder, const std::wstring& names) {
    return L" wait-dialog 1148 15000" + EnterName(folder) + L" sleep 500 wait-dialog 1148" + EnterName(names);
  }

  static constexpr wchar_t kBackupKey[] = L"Software\\BrambleworxJourneyBackup";
  bwtest::TempDir dir_;
  std::wstring programs_, root_, photosDir_, shots_, title_, key_, shot_;
  std::vector<Photo> photos_;
  std::optional<RegistryKeyAside> keyAside_;  // the programs' settings key, given back
  ULONG_PTR gdiplus_ = 0;
  int stepNumber_ = 0;
  bwtest::DriverRun run_;
  Picture picture_;
};

// Answers a message box the Japanese system asks (and the English one not).
std::wstring IfJapanese(const std::wstring& steps) { return IsJapaneseSystem() ? steps : L""; }

TEST_F(Journey, ABookFromStartToFinish) {
  const std::wstring book = BookFolder(0);
  bwtest::TestPrinter printer;
  ASSERT_TRUE(printer.installed());
  CBook b;

  // The manager: a shelf.
  const std::wstring start = L"start " + Quoted(L"\\\"" + Program(L"shelfwright.bin") + L"\\\"");
  ASSERT_TRUE(Step(L"shelf", start + L" wait-window " + kManagerFrame + L" 20000 command 225 wait-dialog 1039 15000"
                             L" click 1039 type " + Quoted(L"Journey 旅") + L" click 1 wait-gone" +
                             L" wait-window " + kManagerFrame));
  EXPECT_EQ(ShelfTitle(Shelf(0)), u"Journey 旅") << run_.output;
  EXPECT_EQ(PathExists(Shelf(1)), kPathMissing);

  // A new book: the manager writes its folder and opens it in the editor.
  ASSERT_TRUE(Step(L"new_book", Manager() + L" command 221 " + Editor() + L" sleep 1000"));
  ASSERT_TRUE(Load(b, book));
  EXPECT_EQ(b.GetImageCount(), 0);
  EXPECT_FALSE(IsWindowVisible(FindWindowW(L"ShelfwrightFrame", nullptr)));

  // 30 photos through the add command's file dialog, in name order, in two
  // goes (the dialog's name box holds a few hundred characters); the second
  // go is added at the end of the list.
  const std::vector<std::wstring> byName = ByName();
  std::wstring first, second;
  for (size_t i = 0; i < byName.size(); ++i) (i < 15 ? first : second) += L"\\\"" + byName[i] + L"\\\" ";
  ASSERT_TRUE(Step(L"import", Editor() + L" command 315" + FileDialog(photosDir_, first) + Editor() +
                                  IfJapanese(L" wait-dialog 179 30000 click 179 click 1 wait-gone") +
                                  Editor() + L" item 300 wait-result 0x18B 0 0 15 120000" + Editor() + L" command 315" +
                                  FileDialog(photosDir_, second) + L" wait-dialog 647 15000 click 647 click 1" +
                                  Editor() + L" item 300 wait-result 0x18B 0 0 30 120000 sleep 1500"));
  CheckBookFolder(book, L"import");
  {
    CBook imported;
    ASSERT_TRUE(Load(imported, book));
    EXPECT_EQ(PhotoNames(imported), ByName());
    for (const Photo& p : photos_)
      EXPECT_EQ(bwtest::ReadBytes(JoinPath(book, p.name)), bwtest::ReadBytes(JoinPath(photosDir_, p.name)))
          << Utf8(p.name);
    // The first photo of the second go is selected and on show.
    EXPECT_TRUE(ShowsPhoto(ByName()[15], 5000)) << shot_;
  }

  // Sorted by shooting date; the undated photos by their file times.
  ASSERT_TRUE(Step(L"sort_by_date", Editor() + L" command 310 wait-dialog 1560 10000 click 1560 click 1"
                                    L" msgbox 15000 press-id 6" + Editor() + L" sleep 1000"));
  CheckBookFolder(book, L"sort_by_date");
  EXPECT_TRUE(ShowsPhoto(ByDate()[15], 5000)) << shot_;

  // The book settings: a predefined layout of four frames, its second slot.
  const std::wstring settings = Editor() + L" command 413 wait-dialog 1340 15000 click ";
  ASSERT_TRUE(Step(L"layout", settings + L"1340 wait-gone wait-dialog 1221 click 1220 click 1 wait-gone"
                              L" wait-dialog 1045 click 1045 key 36 key 40 3 key 13 item 1045 wait-result 0x147 0 0 3"
                              L" wait-dialog 1045 click-item 1038 1 item 1038 wait-result 0x188 0 0 1"
                              L" wait-dialog 1045 click 1 wait-gone" + Editor() + L" sleep 1000"));
  CheckBookFolder(book, L"layout");
  // A cover: a title, shown in the third style with the author hidden, and
  // the first photo on it, once the list has taken the click (the command
  // would overtake it). A new book shows both in the first style.
  ASSERT_TRUE(Load(b, book));
  ASSERT_TRUE(b.m_profile.ShowTitle() && b.m_profile.ShowAuthor());
  ASSERT_NE(b.m_profile.TitlePosition(), kThirdCoverStyle);
  ASSERT_EQ(b.m_profile.I32(kLedgerCoverPhoto), -1);
  ASSERT_TRUE(Step(L"cover", settings + L"1334 wait-gone wait-dialog 1297 click 1297 type " +
                                 Quoted(L"Summer 夏") + L" click 1119 click 1308 click 1 wait-gone" + Editor() +
                                 L" click-item 300 0 item 300 wait-result 0x188 0 0 0" + Editor() +
                                 L" command 316 sleep 1000"));
  CheckBookFolder(book, L"cover");
  // A paper: the second type, its third pattern.
  ASSERT_TRUE(Step(L"paper", settings + L"1346 wait-gone wait-dialog 1041 click 1042 key 36 key 40 key 13"
                                 L" item 1042 wait-result 0x147 0 0 1 wait-dialog 1041 click-item 1041 2"
                                 L" item 1041 wait-result 0x188 0 0 2 wait-dialog 1041 click 1 wait-gone" + Editor() +
                                 L" sleep 1000"));
  CheckBookFolder(book, L"paper");
  // Music: a WAV file chosen in the music dialog.
  const std::wstring wav = dir_ / L"music.wav";
  ASSERT_TRUE(bwtest::WriteBytes(wav, SilentWav()));
  ASSERT_TRUE(Step(L"music", settings + L"1349 wait-gone wait-dialog 381 click 381 wait-dialog 1148 15000" +
                                 EnterName(wav) + L" wait-dialog 381 15000 item 1333 wait-enabled 1 10000"
                                 L" wait-dialog 381 click 1 wait-gone" + Editor() + L" sleep 500"));
  CheckBookFolder(book, L"music");
  EXPECT_EQ(bwtest::ReadBytes(JoinPath(book, L"bgm")), SilentWav());

  // Add Object: a caption with one bold word.
  const std::wstring addObject = settings + L"1344 wait-gone wait-dialog 1153 click ";
  ASSERT_TRUE(Step(L"caption", addObject + L"1153 click 1 wait-gone wait-dialog 2152 15000 click 2152 type " +
                                   Quoted(L"Summer by the sea") + L" chord 16 37 chord 16 37 chord 16 37 wait-dialog 2152 command 2131"
                                   L" sleep 300 click 1 wait-gone" + Editor() + L" sleep 1000"));
  CheckBookFolder(book, L"caption");
  // A rectangle and an arrow, each dragged out over the spread.
  ASSERT_TRUE(Step(L"rectangle", addObject + L"1154 click 1 wait-gone wait-dialog 1151 click 1151 click 1 wait-gone"
                                     L" wait-dialog 1144 click 1 wait-gone" + Editor() +
                                     L" item class:BwPageWnd drag 25% 30% 40% 60%" + Editor() + L" sleep 1000"));
  CheckBookFolder(book, L"rectangle");
  ASSERT_TRUE(Step(L"arrow", addObject + L"1154 click 1 wait-gone wait-dialog 1150 click 1150 click 1 wait-gone"
                                 L" wait-dialog 1144 click 1 wait-gone" + Editor() +
                                 L" item class:BwPageWnd drag 60% 30% 75% 60%" + Editor() + L" sleep 1000"));
  CheckBookFolder(book, L"arrow");
  // Clip art: the first picture of the first category.
  ASSERT_TRUE(Step(L"clip_art", addObject + L"1155 click 1 wait-gone wait-dialog 1133 click 1 wait-gone" + Editor() +
                                    L" sleep 1000"));
  CheckBookFolder(book, L"clip_art");
  // The rectangle copied, and pasted on the next spread.
  ASSERT_TRUE(Step(L"copy_paste", Editor() + L" item class:BwPageWnd right-click-at 25% 45% menu-pick 1"
                                  L" attach class:BwNavigationBar item 3687 note 0x400 0 0 attach class:BwNavigationBar"
                                  L" click 3684 wait-changed 30000 sleep 500" +
                                  Editor() +
                                  L" item class:BwPageWnd right-click-at 50% 85% menu-pick 1" + Editor() +
                                  L" sleep 1000"));
  CheckBookFolder(book, L"copy_paste");
  // One photo deleted: the sixth in the list.
  // The command is a sent message, which overtakes the click's input: it
  // goes only once the list shows the click.
  ASSERT_TRUE(Step(L"delete_photo", Editor() + L" click-item 300 5 item 300 wait-result 0x188 0 0 5" + Editor() +
                                        L" command 302 wait-dialog 650 click 650 click 1 msgbox 10000 press-id 6" +
                                        Editor() + L" item 300 wait-result 0x18B 0 0 29 20000"));
  // The list shows the deletion before the book is saved: the data file follows.
  EXPECT_TRUE(WaitForBook(book, [](const CBook& saved) { return saved.GetImageCount() == 29; }));
  CheckBookFolder(book, L"delete_photo");
  std::vector<std::wstring> kept = ByDate();
  const std::wstring deleted = kept[5];
  kept.erase(kept.begin() + 5);
  EXPECT_EQ(PathExists(JoinPath(book, deleted)), kPathMissing);
  if (Japanese()) {
    // With the trash folder (Japanese systems) the photo waits there.
    bool inTrash = false;
    const std::string bytes = bwtest::ReadBytes(JoinPath(photosDir_, deleted));
    for (const auto& entry : bwtest::FolderTree(JoinPath(root_, L"recycle"))) inTrash = inTrash || entry.second == bytes;
    EXPECT_TRUE(inTrash) << Utf8(deleted);
  }

  // Saved and closed: the manager comes back.
  ASSERT_TRUE(Step(L"save_and_close", Editor() + kCloseEditor + Manager() + L" sleep 1000", {Exit::kWindowPosition}));
  CheckBookFolder(book, L"save_and_close");
  auto checkBook = [&](const std::wstring& folder, const char* where) {
    SCOPED_TRACE(where);
    CBook saved;
    ASSERT_TRUE(Load(saved, folder));
    EXPECT_EQ(PhotoNames(saved), kept);
    EXPECT_EQ(saved.m_profile.LayoutGroup(), 3);
    EXPECT_EQ(saved.m_profile.LayoutSlot(), 1);
    EXPECT_EQ(saved.m_profile.Title(), u"Summer 夏");
    EXPECT_TRUE(saved.m_profile.ShowTitle());
    EXPECT_FALSE(saved.m_profile.ShowAuthor());
    EXPECT_EQ(saved.m_profile.TitlePosition(), kThirdCoverStyle);
    const int32_t cover = saved.m_profile.I32(kLedgerCoverPhoto);
    ASSERT_TRUE(cover >= 0 && size_t(cover) < kept.size()) << cover;
    EXPECT_EQ(kept[size_t(cover)], ByDate()[0]) << "the photo on the cover";
    EXPECT_EQ(saved.m_profile.U16(3890), 1);
    EXPECT_EQ(saved.m_profile.U16(3892), 2);
    EXPECT_EQ(bwtest::ReadBytes(JoinPath(folder, L"bgm")), SilentWav());
    ASSERT_EQ(saved.m_arrAddFiles.size(), 1u);
    std::wstring text(saved.m_arrAddFiles[0]->path.begin(), saved.m_arrAddFiles[0]->path.end());
    const std::string rtf = bwtest::ReadBytes(text);
    // The last word alone bold, as the keys selected it.
    EXPECT_EQ(BoldMarked(rtf), u"Summer by the *sea*") << rtf;
    ASSERT_EQ(saved.m_arrShapes.size(), 3u);
    EXPECT_EQ(saved.m_arrShapes[0]->kind, 1);
    EXPECT_EQ(saved.m_arrShapes[1]->kind, 0);
    EXPECT_EQ(saved.m_arrShapes[2]->kind, 1);
    EXPECT_EQ(saved.m_arrShapes[2]->spread, saved.m_arrShapes[0]->spread + 1);
    EXPECT_EQ(saved.m_arrShapes[2]->box, saved.m_arrShapes[0]->box);
    EXPECT_EQ(saved.m_arrClipArts.size(), 1u);
  };
  checkBook(book, "saved");
  EXPECT_TRUE(IsWindowVisible(FindWindowW(L"ShelfwrightFrame", nullptr)));

  // Opened again for editing: all of it is there.
  // It opens where it was left and turns there: on the spread with the pasted
  // rectangle, whose outline shows in red once the turn is over.
  ASSERT_TRUE(Step(L"reopen", Manager() + L" command 220 " + Editor() +
                                  L" item class:BwPageWnd wait-pixel 25% 45% FF0000 40 30000 sleep 500"));
  CheckBookFolder(book, L"reopen");
  EXPECT_GE(CountNear(picture_, RGB(255, 0, 0), 20), 300) << shot_;
  ASSERT_TRUE(Step(L"close_again", Editor() + kCloseEditor + Manager() + L" sleep 500", {Exit::kWindowPosition}));
  CheckBookFolder(book, L"close_again");
  checkBook(book, "reopened");

  // The manager writes the shelf's bookshelf file and reads it back in as a
  // second shelf.
  const std::wstring shelfFile = dir_ / L"journey.q7obks";
  const std::wstring typeShelfFile = EnterName(shelfFile);
  ASSERT_TRUE(Step(L"export", Manager() + L" command 234 msgbox press-id 6 wait-dialog 1148 15000" + typeShelfFile +
                                  L" msgbox 60000 press-id 1" + Manager() +
                                  L" sleep 500"));
  CheckBookFolder(book, L"export");
  EXPECT_EQ(bwtest::ReadBytes(shelfFile).substr(0, 32), "Brambleworx Bookshelf File  V1.0") << Utf8(run_.output);
  ASSERT_TRUE(Step(L"import_shelf", Manager() + L" command 314 wait-dialog 1148 15000" + typeShelfFile + IfJapanese(L" msgbox 15000 press-id 6") +
                                        L" msgbox 60000 press-id 1" + Manager() + L" sleep 500"));
  CheckBookFolder(book, L"import_shelf");
  checkBook(BookFolder(1), "imported");
  EXPECT_EQ(ShelfTitle(Shelf(1)), u"Journey 旅");

  // The copy in viewer mode: to the last spread, then printed.
  ASSERT_TRUE(Step(L"viewer", Manager() + L" command 223 " + Editor() + L" attach class:BwNavigationBar sleep 2000 click 3685"
                              L" item 3684 wait-enabled 0 15000 attach class:BwNavigationBar click 3683"
                              L" item 3685 wait-enabled 1 15000 sleep 500" + Editor()));
  // Printed through the viewer's own menu: the shown spread, both pages, to
  // the test printer on the port "FILE:", which asks for the file's name.
  const std::wstring printed = dir_ / L"printed.ps";
  ASSERT_TRUE(Step(L"print", Editor() + L" item class:BwPageWnd right-click-at 50% 50% menu-pick 1"
                             L" wait-dialog 2403 15000 click 2403 click 1 wait-gone wait-dialog 2464 click 1 wait-gone"
                             L" wait-dialog 2465 click 2467 click 1 wait-gone wait-dialog 1139 click 1 wait-gone"
                             L" wait-window class:#32770 30000 type " + Quoted(printed) + L" key 13 wait-gone 60000" +
                             Editor()));
  for (int i = 0; i < 600 && bwtest::ReadBytes(printed).find("%%EOF") == std::string::npos; ++i) Sleep(100);
  const std::string ps = bwtest::ReadBytes(printed);
  EXPECT_EQ(bwtest::CountOf(ps, "%%Page:"), 2u);  // both pages of the spread, each on its sheet
  const std::wstring page = dir_ / L"printed.png";
  ASSERT_TRUE(bwtest::RenderPostScriptPage(printed, page));
  {
    const Picture sheet = ReadPicture(page);
    EXPECT_GE(CountNear(sheet, PhotoNamed(kept.back()).colour, 10), 200) << "the last spread's photo on the page";
    CopyFileW(page.c_str(), ShotPath(L"printed_page").c_str(), FALSE);
  }
  ASSERT_TRUE(Step(L"viewer_close", Editor() + kCloseEditor + Manager(), {Exit::kZero}));

  // The photo slideshow of the copy, from its first photo to its last: the
  // middle of the screen shows each photo in turn (paused, so that each is
  // looked at before the next).
  std::wstring slides = Manager() + L" command 220 " + Editor() + L" click-item 300 0 item 300 wait-result 0x188 0 0 0" +
                        Editor() + L" command 480 wait-dialog 1239 15000 click 1239 click 1 wait-gone"
                        L" attach \"Brambleworx SlideShow\" 30000";
  for (size_t i = 0; i < kept.size(); ++i) {
    slides += L" wait-pixel 50% 50% " + Hex(PhotoNamed(kept[i]).colour) + L" 16 60000";
    slides += i == 0 ? L" click-at 50%-72 100%-15" : L"";
    if (i + 1 < kept.size()) slides += L" click-at 50%+62 100%-15";
  }
  ASSERT_TRUE(Step(L"slideshow", slides, {}, 900000));
  EXPECT_TRUE(ShowsPhoto(kept.back(), 1000)) << shot_;
  ASSERT_TRUE(Step(L"slideshow_end",
                   L"attach \"Brambleworx SlideShow\" click-at 50%+227 100%-15 wait-gone 15000 " + Editor() +
                       kCloseEditor + Manager() + L" post 16 0 0 wait-exit 30000",
                   {Exit::kWindowPosition, Exit::kZero}));
}

}  // namespace
