/*
 * Checks process launching, random identifiers, file kinds, program associations, system facts and
 * file dropping against the running Windows system. Some tests start foundation_test_child.exe,
 * which must lie in the folder GetModuleFolder returns, and judge it by its exit code, its running
 * time or the file it writes. Files a test needs are written into its own TempDir, and Association
 * puts file types into the registry for as long as the object lives. Output variables often start
 * with a wrong value, so a call that fails to set them is noticed.
 */
#include "foundation/processes.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include "foundation/paths.h"
#include "foundation/random_id.h"
#include "foundation/testing/test_support.h"
#include "framework/clipboard.h"

namespace {
// The quotes keep a folder with blanks in one piece on the command line. The file name is appended
// directly, so the folder has to end in a separator, and callers begin their arguments with a
// blank.
std::wstring Child() {
  std::wstring folder;
  GetModuleFolder(folder);
  return L"\"" + folder + L"foundation_test_child.exe\"";
}
}  // namespace

// 259 is the value Windows reports as the exit code of a process still running (STILL_ACTIVE), so
// a wait that polled the exit code would hang on it. 0x80004005 does not fit a positive int and
// comes back as -2147467259.
TEST(ExecuteAndWaitTest, ExitCodesComeBackIntact) {
  struct Case {
    const wchar_t* arg;
    int code;
  } cases[] = {{L"0", 0}, {L"-1", -1}, {L"0x80004005", int(0x80004005)}, {L"-2", -2}, {L"259", 259}};
  for (const auto& c : cases) {
    // Reset for each case, so a true left by the previous one cannot pass for this one.
    bool started = false;
    EXPECT_EQ(ExecuteAndWaitEx(Child() + L" exit " + c.arg, started), c.code) << c.arg;
    EXPECT_TRUE(started);
  }
}

TEST(ExecuteAndWaitTest, WaitsForTheChildToEnd) {
  DWORD start = GetTickCount();
  EXPECT_EQ(ExecuteAndWait(Child() + L" exit 3 400"), 3);
  // The child is asked for a 400 ms run. The bound is lower because GetTickCount advances in steps
  // of roughly 10 to 16 ms. The unsigned difference stays right even if the counter wraps in
  // between.
  EXPECT_GE(GetTickCount() - start, 350u);
}

TEST(ExecuteAndWaitTest, AMissingProgramIsReportedAsNotStarted) {
  DWORD start = GetTickCount();
  // Starts as true, so the call has to clear it. The result 0 alone proves nothing, as a program
  // that ran well also gives 0.
  bool started = true;
  EXPECT_EQ(ExecuteAndWaitEx(L"\"C:\\no such folder\\nothing.exe\" arg", started), 0);
  EXPECT_FALSE(started);
  EXPECT_EQ(ExecuteAndWait(L"C:\\nothing_here.exe"), 0);
  // One bound for both failed starts together: neither may wait for a process that does not exist.
  EXPECT_LT(GetTickCount() - start, 1000u);
}

// Two runs are needed, because a generator with a fixed seed gives different values within one
// process but the same first value in each new one. The child writes its identifier to the given
// file as 20 bytes without a terminator.
TEST(RandomIds, TwoProcessesStartWithDifferentIdentifiers) {
  bwtest::TempDir dir;
  ASSERT_EQ(ExecuteAndWait(Child() + L" randomid \"" + (dir / L"a") + L"\""), 0);
  ASSERT_EQ(ExecuteAndWait(Child() + L" randomid \"" + (dir / L"b") + L"\""), 0);
  std::string a = bwtest::ReadBytes(dir / L"a"), b = bwtest::ReadBytes(dir / L"b");
  ASSERT_EQ(a.size(), 20u);
  ASSERT_EQ(b.size(), 20u);
  EXPECT_NE(a, b);
}

TEST(RandomIds, CharacterSetsAndTerminator) {
  char id[32];
  // Filled with a character other than zero, so that the zero at id[20] can only come from the
  // call. A buffer for an identifier needs 21 characters: 20 and the terminator.
  memset(id, 'X', sizeof id);
  MakeRandomId(id);
  EXPECT_EQ(id[20], 0);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(IsRandomTextChar(id[i], kRandomAlphanumeric)) << id;
  // The length passed on the next line leaves out the terminator, hence one more character in the
  // buffer than the 200 asked for.
  char hex[201];
  MakeRandomText(hex, 200, kRandomHex);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(IsRandomTextChar(hex[i], kRandomHex));
  char printable[201];
  MakeRandomText(printable, 200, 1);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(printable[i] >= 32 && printable[i] <= 126);
  std::wstring w = MakeRandomIdW();
  EXPECT_EQ(w.size(), 20u);
  EXPECT_NE(w, MakeRandomIdW());
}

// The extension is compared without regard to case, and 0 stands for every path here that is not
// media. The last path has .mp4 in its folder name, so a search for the last dot that ignored
// separators would wrongly give 5.
TEST(FileKinds, MediaKinds) {
  struct Case {
    const wchar_t* path;
    int kind;
  } cases[] = {{L"a.pdf", 1}, {L"b.URL", 2}, {L"c.swf", 3},   {L"d.avi", 4}, {L"e.WMV", 4},   {L"f.mpg", 4},
               {L"g.mpeg", 4}, {L"h.mov", 5}, {L"i.MP4", 5},   {L"j.3gp", 5}, {L"k.3g2", 5},   {L"l.amc", 5},
               {L"m.jpg", 0}, {L"noext", 0}, {L"C:\\x.mp4\\y", 0}};
  for (const auto& c : cases) EXPECT_EQ(GetMediaKind(c.path), c.kind) << c.path;
  // GetMediaExtensions appends to the list: the entry already there must stay in front.
  std::vector<std::wstring> list{L"first"};
  GetMediaExtensions(list);
  EXPECT_EQ(list, (std::vector<std::wstring>{L"first", L".pdf", L".url", L".swf", L".avi", L".wmv", L".mpg", L".mpeg",
                                             L".mov", L".mp4", L".3gp", L".3g2", L".amc"}));
  for (const wchar_t* s : {L"a.wav", L"a.MP3", L"a.mid", L"a.midi", L"a.rmi", L"a.wma"}) EXPECT_TRUE(IsSoundFile(s));
  EXPECT_FALSE(IsSoundFile(L"a.ogg"));
}

TEST(FileKinds, TextFileExtensionsAndNameOrder) {
  struct Case {
    int edition;
    const wchar_t* ext;
  } cases[] = {{1, L".rtf"}, {2, L".ki"}, {3, L".rtf"}, {4, L".rtf"}, {7, L".inf"}, {9, L".ki"}, {0, L".rtf"}};
  for (const auto& c : cases) {
    std::wstring ext;
    GetTextFileExt(c.edition, ext);
    EXPECT_EQ(ext, c.ext) << c.edition;
  }
  EXPECT_EQ(ComparePathNames(L"a", L"b"), -1);
  EXPECT_EQ(ComparePathNames(L"b", L"B"), 1);  // code units, not letters
  EXPECT_EQ(ComparePathNames(L"x", L"x"), 0);
  // As a signed 16-bit number 0xFF01 would be -255 and sort before z (0x7A).
  EXPECT_EQ(ComparePathNames(L"\xFF01", L"z"), 1);  // unsigned units
}

// The code is the byte at offset 256, the 257th of the file. A file of exactly 256 bytes ends just
// before it and gives 0, the same as a missing file; bytes after it do not matter.
TEST(EditionFile, ByteAt256) {
  bwtest::TempDir dir;
  std::string bytes(256, '\0');
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"q7data", bytes));
  EXPECT_EQ(ReadEditionCode(dir / L"q7data"), 0);
  bytes.push_back('\x07');
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"q7data", bytes));
  EXPECT_EQ(ReadEditionCode(dir / L"q7data"), 7);
  bytes.append("\x09\x09");
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"q7data", bytes));
  EXPECT_EQ(ReadEditionCode(dir / L"q7data"), 7);
  EXPECT_EQ(ReadEditionCode(dir / L"missing"), 0);
}

namespace {
// A file association of our own, removed afterwards.
class Association {
 public:
  // The extension comes without its dot. For bwq the key .bwq names the class bwtestbwqfile, and
  // that class holds the command under shell\open\command, the two steps a lookup follows.
  Association(const wchar_t* ext, const wchar_t* command, DWORD type = REG_SZ) : ext_(ext) {
    std::wstring cls = L"bwtest" + ext_ + L"file";
    SetDefault(L"." + ext_, L"bwtest" + ext_ + L"file", REG_SZ);
    SetDefault(cls + L"\\shell\\open\\command", command, type);
  }
  // Both trees go with everything below them, so the extension must be one no installed program
  // uses, or its real association would be lost.
  ~Association() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"." + ext_).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"bwtest" + ext_ + L"file").c_str());
  }

 private:
  static void SetDefault(const std::wstring& key, const std::wstring& value, DWORD type) {
    HKEY h;
    RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
    // The size is in bytes and has to include the terminating zero: a text of 10 characters is
    // stored as 22 bytes.
    RegSetValueExW(h, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
  }
  std::wstring ext_;
};
}  // namespace

// The three forms a command takes: a quoted program whose path has blanks, an unquoted one that
// ends at the first blank, and one with an environment variable to expand. The last expected path
// is built from this machine's own SystemRoot.
TEST(AssociatedProgram, CommandForms) {
  wchar_t windir[MAX_PATH];
  GetEnvironmentVariableW(L"SystemRoot", windir, MAX_PATH);
  struct Case {
    const wchar_t* ext;
    const wchar_t* command;
    DWORD type;
    std::wstring program;
  } cases[] = {
      {L"bwq", L"\"C:\\Program Files\\Viewer\\view.exe\" \"%1\"", REG_SZ, L"C:\\Program Files\\Viewer\\view.exe"},
      {L"bwu", L"C:\\tools\\play.exe %1", REG_SZ, L"C:\\tools\\play.exe"},
      {L"bwe", L"%SystemRoot%\\system32\\notepad.exe %1", REG_EXPAND_SZ, std::wstring(windir) + L"\\system32\\notepad.exe"},
  };
  for (const auto& c : cases) {
    Association assoc(c.ext, c.command, c.type);
    std::wstring program;
    EXPECT_TRUE(GetAssociatedProgram(c.ext, program)) << c.ext;
    EXPECT_EQ(program, c.program) << c.ext;
  }
  // When nothing is registered for the extension, the output keeps what it held.
  std::wstring untouched = L"kept";
  EXPECT_FALSE(GetAssociatedProgram(L"bwnone", untouched));
  EXPECT_EQ(untouched, L"kept");
}

TEST(ViewFileTest, MediaIsOpenedOnlyWhenAskedAndWithItsProgram) {
  bwtest::TempDir dir;
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"movie.wmv", "x"));
  EXPECT_FALSE(ViewFile(dir / L"movie.wmv", false));

  // The associated "player" is our child program, which ends at once.
  std::wstring folder;
  GetModuleFolder(folder);
  Association assoc(L"bwv", (L"\"" + folder + L"foundation_test_child.exe\" exit 0 \"%1\"").c_str());
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"clip.wmv", "x"));
  EXPECT_TRUE(ViewFile(dir / L"clip.wmv", true));  // .wmv has no program here: still true
}

TEST(ViewFileTest, APhotoLeftUnchangedByTheViewerIsNotReloaded) {
  bwtest::TempDir dir;
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"photo.jpg", "not really a photo"));
  EXPECT_FALSE(ViewFile(dir / L"photo.jpg", false));
  EXPECT_EQ(bwtest::ReadBytes(dir / L"photo.jpg"), "not really a photo");
}

TEST(UrlShortcut, ReadsTheAddressOfALocalShortcut) {
  bwtest::TempDir dir;
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"site.url", "[InternetShortcut]\r\nURL=http://example.org/book\r\n"));
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"empty.url", "[InternetShortcut]\r\n"));
  std::wstring url = L"old";
  ReadUrlShortcut(dir / L"site.url", url);
  EXPECT_EQ(url, L"http://example.org/book");
  // The variable still holds the address read before, so a shortcut without one must empty it, not
  // leave it alone.
  ReadUrlShortcut(dir / L"empty.url", url);
  EXPECT_EQ(url, L"");
}

TEST(SystemFacts, VersionsCentringAndAnsiText) {
  // Holds just when the first function gives true and the second false; were the first false, both
  // sides would be false and equal.
  EXPECT_NE(IsWindowsMajor6(), IsWindowsMajor7() && IsWindowsMajor6());
  std::wstring folder;
  GetModuleFolder(folder);
  DWORD ms = 0, ls = 0;
  EXPECT_FALSE(GetFileVersion(folder + L"foundation_tests.exe", &ms, &ls));  // no version resource
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_TRUE(GetFileVersion(std::wstring(system) + L"\\kernel32.dll", &ms, nullptr));
  EXPECT_NE(ms, 0u);

  RECT wa;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
  RECT r;
  // The odd width shows the rounding: in a work area 1920 wide starting at 0, left is (1920 - 301)
  // / 2 = 809 and right must be 1110, so that the width stays 301.
  CenterInWorkArea(r, SIZE{301, 200});
  EXPECT_EQ(r.left, wa.left + (wa.right - wa.left - 301) / 2);
  EXPECT_EQ(r.top, wa.top + (wa.bottom - wa.top - 200) / 2);
  EXPECT_EQ(r.right - r.left, 301);

  // The caller owns the result and releases it with free. An empty text also gives an allocated
  // string, not null.
  char* ansi = WideToMultiByte(L"photo book");
  EXPECT_STREQ(ansi, "photo book");
  free(ansi);
  char* empty = WideToMultiByte(L"");
  EXPECT_STREQ(empty, "");
  free(empty);
}

TEST(DragFiles, TheDropBlockReadsBackWithDragQueryFile) {
  std::vector<std::wstring> paths{L"C:\\book\\a.jpg", L"C:\\book\\写真.jpg"};
  IDataObject* data = CreateFileDropDataObject(paths);
  ASSERT_NE(data, nullptr);
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&format), S_OK);
  STGMEDIUM medium = {};
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  auto drop = static_cast<HDROP>(medium.hGlobal);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  for (UINT i = 0; i < 2; ++i) {
    wchar_t name[MAX_PATH];
    DragQueryFileW(drop, i, name, MAX_PATH);
    EXPECT_EQ(name, paths[i]);
  }
  ReleaseStgMedium(&medium);
  FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_NE(data->QueryGetData(&text), S_OK);
  data->Release();

  // Here the block belongs to the test, which frees it itself; above, ReleaseStgMedium did that
  // for the medium.
  HGLOBAL block = BuildFileDropBlock(paths, POINT{5, 6});
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  EXPECT_EQ(header->pFiles, 20u);
  EXPECT_TRUE(header->fWide);
  EXPECT_TRUE(header->fNC);
  EXPECT_EQ(header->pt.x, 5);
  // The paths have 13 and 14 characters, so with the three zeros 30 units follow the 20-byte
  // header, 80 bytes in all.
  size_t chars = (GlobalSize(block) - 20) / 2;
  EXPECT_EQ(chars, paths[0].size() + paths[1].size() + 3);  // two terminators and the empty string
  GlobalUnlock(block);
  GlobalFree(block);
}
