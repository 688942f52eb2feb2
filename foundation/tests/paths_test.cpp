/*
 * Checks path splitting, file reading and writing, folder trees, name making and growing buffers,
 * mostly on real files in temporary folders. The tests that watch or break writing swap the write
 * function for the whole process and put it back before they assert, so a failure cannot carry it
 * into the next test. The folder tests share one small tree whose files all differ in size, so a
 * total shows which of them were counted. Many checks concern failure: whether an output is left
 * alone or set to zero, and that existing files survive. Some need Wine, which supplies the Z:
 * drive and the host's programs.
 */
#include "foundation/paths.h"

#include <gtest/gtest.h>

#include "foundation/testing/test_support.h"
#include "foundation/user_files.h"

using bwtest::ReadBytes;
using bwtest::TempDir;
using bwtest::WriteBytes;

// Only the last dot counts, so "file.tar.gz" has the extension ".gz", and a dot in a folder's name
// is not one. A folder comes without its final backslash except at a drive root, where "C:\" keeps
// it.
TEST(PathParts, Table) {
  struct Case {
    std::wstring path, folder, name, withoutExt, ext;
  } cases[] = {
      {L"C:\\books\\00000001\\photo.jpg", L"C:\\books\\00000001", L"photo.jpg", L"C:\\books\\00000001\\photo", L".jpg"},
      {L"C:\\a.b\\noext", L"C:\\a.b", L"noext", L"C:\\a.b\\noext", L""},
      {L"C:\\file.tar.gz", L"C:\\", L"file.tar.gz", L"C:\\file.tar", L".gz"},
      {L"name.JPG", L"", L"name.JPG", L"name", L".JPG"},
  };
  for (const auto& c : cases) {
    // ext starts with text in it, so the row without an extension shows that it is emptied there.
    // An empty path, by contrast, leaves the output alone, as the next test checks.
    std::wstring folder, name, base, ext = L"untouched";
    GetPathFolder(c.path, folder);
    GetPathFileName(c.path, name);
    GetPathWithoutExt(c.path, base);
    GetPathExt(c.path, ext);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(base, c.withoutExt) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

TEST(PathParts, EmptyInputLeavesOutputUnchanged) {
  std::wstring out = L"kept";
  GetPathFolder(L"", out);
  GetPathFileName(L"", out);
  GetPathWithoutExt(L"", out);
  GetPathExt(L"", out);
  EXPECT_EQ(out, L"kept");
  std::wstring empty;
  // The new extension comes first and the path is changed in place. An empty path stays empty and
  // does not become ".rtf".
  ReplacePathExt(L".rtf", empty);
  EXPECT_EQ(empty, L"");
  std::wstring photo = L"C:\\b\\p.jpg";
  ReplacePathExt(L".rtf", photo);
  EXPECT_EQ(photo, L"C:\\b\\p.rtf");
}

TEST(PathParts, ModuleFolderEndsInBackslashAndHoldsTheProgram) {
  std::wstring folder;
  GetModuleFolder(folder);
  ASSERT_FALSE(folder.empty());
  // Callers append a file name directly, unlike with the result of GetPathFolder, which has no
  // final backslash.
  EXPECT_EQ(folder.back(), L'\\');
  EXPECT_EQ(PathExists(folder + L"foundation_tests.exe"), kPathFile);
}

// A root is exactly a letter, a colon and a backslash. "\\s" also has three characters, so length
// alone does not decide.
TEST(PathParts, DriveRoots) {
  EXPECT_TRUE(IsDriveRoot(L"C:\\"));
  EXPECT_TRUE(IsDriveRoot(L"q:\\"));
  EXPECT_FALSE(IsDriveRoot(L"C:"));
  EXPECT_FALSE(IsDriveRoot(L"C:\\a"));
  EXPECT_FALSE(IsDriveRoot(L"\\\\s"));
}

TEST(PathExistsTest, KindsWithAndWithoutTrailingBackslash) {
  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir / L"f.txt", "x"));
  EXPECT_EQ(PathExists(L""), kPathMissing);
  EXPECT_EQ(PathExists(L"C:\\"), kPathFolder);
  // Z: is the drive under which Wine shows the host's root folder.
  EXPECT_EQ(PathExists(L"Z:\\"), kPathFolder);
  EXPECT_EQ(PathExists(dir.path()), kPathFolder);
  EXPECT_EQ(PathExists(dir.path() + L"\\"), kPathFolder);
  EXPECT_EQ(PathExists(dir / L"f.txt"), kPathFile);
  EXPECT_EQ(PathExists(dir / L"missing"), kPathMissing);
}

namespace {
int g_writeCalls = 0;
BOOL WINAPI FailSecondWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED ov) {
  // The first call writes normally, so the failure comes when part of the data is already on disk.
  // Every later call falls short too, so trying again would not help.
  if (++g_writeCalls >= 2) {
    *written = size / 2;  // a short write, as on a full disk
    // Reports success with only half the bytes, so a caller that looks at the return value alone
    // would miss it. It has to compare written with size.
    return TRUE;
  }
  return WriteFile(file, data, size, written, ov);
}
}  // namespace

TEST(WriteFileDataTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::wstring target = dir / L"data";
  ASSERT_TRUE(WriteFileData(target, "first", 5));
  ASSERT_TRUE(WriteFileData(target, "second!", 7));
  EXPECT_EQ(ReadBytes(target), "second!");
  // The name used while writing must be gone, leaving the target alone in the folder.
  EXPECT_EQ(bwtest::FilesIn(dir.path()), std::vector<std::wstring>{L"data"});
  // A null pointer is allowed when the length is 0 and gives an empty file.
  ASSERT_TRUE(WriteFileData(target, nullptr, 0));
  EXPECT_EQ(ReadBytes(target), "");
}

TEST(WriteFileDataTest, AFailedWriteLeavesThePreviousFileByteIdentical) {
  TempDir dir;
  std::wstring target = dir / L"data";
  std::string old(3 << 20, 'o');
  // One different byte gives the old content a recognizable place, so the comparison below is more
  // than a count of equal letters.
  old[12345] = 'x';
  ASSERT_TRUE(WriteFileData(target, old.data(), old.size()));

  std::string replacement(3 << 20, 'n');  // more than one write call
  g_writeCalls = 0;
  SetWriteFileFunctionForTesting(FailSecondWrite);
  // The result is stored and checked only after the real write function is back in place.
  bool ok = WriteFileData(target, replacement.data(), replacement.size());
  SetWriteFileFunctionForTesting(nullptr);

  EXPECT_FALSE(ok);
  // Shows that the short write really happened; with a single call the test would prove nothing.
  EXPECT_GE(g_writeCalls, 2);
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(bwtest::FilesIn(dir.path()), std::vector<std::wstring>{L"data"});
}

namespace {
std::vector<std::wstring> g_writtenFiles;
// Notes which file each write goes to by asking the handle for its name, as the temporary name is
// not known beforehand. The data is then written as usual.
BOOL WINAPI RecordingWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED ov) {
  wchar_t name[MAX_PATH] = {};
  GetFinalPathNameByHandleW(file, name, MAX_PATH, 0);
  g_writtenFiles.push_back(name);
  return WriteFile(file, data, size, written, ov);
}
}  // namespace

TEST(WriteFileDataTest, TheTemporaryFileIsInTheTargetsFolder) {
  TempDir dir;
  g_writtenFiles.clear();
  std::vector<std::wstring>& seen = g_writtenFiles;
  SetWriteFileFunctionForTesting(RecordingWrite);
  bool ok = WriteFileData(dir / L"data", "abc", 3);
  SetWriteFileFunctionForTesting(nullptr);
  ASSERT_TRUE(ok);
  // Three bytes take one write, and its file is the temporary one.
  ASSERT_EQ(seen.size(), 1u);
  std::wstring folder;
  GetPathFolder(seen[0], folder);
  std::wstring name;
  GetPathFileName(folder, name);
  std::wstring expected;
  GetPathFileName(dir.path(), expected);
  EXPECT_EQ(name, expected) << seen[0];
}

TEST(WriteFileDataTest, FailsIntoAMissingFolder) {
  TempDir dir;
  // The folders on the way are not created.
  EXPECT_FALSE(WriteFileData(dir / L"no\\such\\file", "x", 1));
}

TEST(LoadFileDataTest, EmptyFileAndTerminatingZero) {
  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir / L"empty", ""));
  ASSERT_TRUE(WriteBytes(dir / L"text", "abc"));
  // LoadFileData allocates the block and the caller releases it with free. Even an empty file
  // gives a block, holding just the zero that follows the data.
  unsigned char* data = nullptr;
  size_t size = 99;
  ASSERT_TRUE(LoadFileData(dir / L"empty", data, size));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(data[0], 0);
  free(data);
  ASSERT_TRUE(LoadFileData(dir / L"text", data, size));
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "abc");
  free(data);

  // The address 1 is only a marker and is never read through. It shows that a failed load, of a
  // missing file or of a folder, touches neither output.
  unsigned char* untouched = reinterpret_cast<unsigned char*>(1);
  size_t untouchedSize = 7;
  EXPECT_FALSE(LoadFileData(dir / L"missing", untouched, untouchedSize));
  EXPECT_FALSE(LoadFileData(dir.path(), untouched, untouchedSize));
  EXPECT_EQ(untouched, reinterpret_cast<unsigned char*>(1));
  EXPECT_EQ(untouchedSize, 7u);
}

TEST(ReadFileDataTest, ReadsAtMostTheBufferItIsGiven) {
  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir / L"f", "12345678"));
  // One byte more than is read, so the text still ends in a zero for the comparison.
  char buf[9] = {};
  EXPECT_TRUE(ReadFileData(dir / L"f", buf, 8));
  EXPECT_STREQ(buf, "12345678");
  // The fifth byte lies outside the length passed and serves as a guard: it must still be 0 after
  // the failed read of an 8-byte file.
  char small[5] = {'a', 'a', 'a', 'a', 0};
  EXPECT_FALSE(ReadFileData(dir / L"f", small, 4));  // the file grew past the buffer
  EXPECT_EQ(small[4], 0);
}

TEST(SingleFiles, DeleteFileForceClearsReadOnly) {
  TempDir dir;
  std::wstring f = dir / L"ro";
  ASSERT_TRUE(WriteBytes(f, "x"));
  // Windows refuses to delete a read-only file, so the attribute has to be cleared first.
  SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFileForce(f));
  EXPECT_EQ(PathExists(f), kPathMissing);
}

TEST(SingleFiles, LengthTimesAndDateText) {
  TempDir dir;
  std::wstring f = dir / L"f";
  ASSERT_TRUE(WriteBytes(f, "12345"));
  uint64_t size = 77;
  EXPECT_TRUE(GetFileLength(size, f));
  EXPECT_EQ(size, 5u);
  // A folder has no length. Here the output is set to 0 on failure, not left alone as LoadFileData
  // does.
  EXPECT_FALSE(GetFileLength(size, dir.path()));
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(GetFileLength(size, L""));

  // The third value is the day of the week, which the conversion ignores, so this is 4 March 2021,
  // 05:06:07.
  SYSTEMTIME st = {2021, 3, 0, 4, 5, 6, 7, 0};
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  // Files store UTC while the date text shows local time. Going through the local conversion makes
  // the expected text the same in every time zone.
  LocalFileTimeToFileTime(&local, &utc);
  ASSERT_TRUE(SetFileTimes(f, nullptr, nullptr, &utc));
  FILETIME written = {};
  ASSERT_TRUE(GetFileTimes(f, nullptr, nullptr, &written));
  EXPECT_EQ(CompareFileTime(&written, &utc), 0);
  std::wstring text;
  ASSERT_TRUE(GetFileDateText(f, text));
  EXPECT_EQ(text, L"2021-03-04 05:06:07");
  EXPECT_FALSE(GetFileDateText(dir / L"missing", text));
}

// The sum adds 32-bit little-endian words and then the bytes left over, one by one: 01 02 03 04 05
// gives 0x04030201 + 5. It wraps, so FFFFFFFF + 1 is 0, and the leftover bytes count as unsigned:
// 0x80 + 0x81 = 0x101.
TEST(SingleFiles, FileChecksum) {
  TempDir dir;
  struct Case {
    std::string bytes;
    uint32_t sum;
  } cases[] = {
      {"", 0},
      {std::string("\x01\x02\x03\x04\x05", 5), 0x04030201u + 5},
      {std::string("\xFF\xFF\xFF\xFF\x01\x00\x00\x00\xFE", 9), 0u + 0xFE},  // wraps
      {std::string("\x80\x81", 2), 0x80u + 0x81u},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(dir / L"c", c.bytes));
    EXPECT_EQ(FileChecksum(dir / L"c"), c.sum);
  }
  // An empty file sums to 0, so failure has its own value.
  EXPECT_EQ(FileChecksum(L""), kChecksumFailed);
  EXPECT_EQ(FileChecksum(dir / L"missing"), kChecksumFailed);
}

TEST(Folders, CreateFolderPath) {
  TempDir dir;
  bwtest::NetworkShare share;
  ASSERT_FALSE(share.path().empty()) << share.error();
  // A file of the user's where a folder of the path belongs (a disk swapped
  // for another): each stays as it was.
  ASSERT_TRUE(WriteBytes(dir / L"Photos", "a file"));
  ASSERT_TRUE(WriteBytes(share.folder() / L"Photos", "a file on the share"));
  // A server that does not exist: the call must return false and not take the path for a folder.
  const std::wstring away = L"\\\\bwtest-no-such-server\\share";
  const struct {
    std::wstring path;
    bool made;
    std::wstring madeAs;  // the local path of the folder made, when it differs
  } cases[] = {
      {dir / L"a\\b\\c", true, L""},
      {dir / L"a\\b\\c\\", true, L""},  // there already
      {dir / L"Photos", false, L""},
      {dir / L"Photos\\Lib", false, L""},
      {dir / L"Photos\\Lib\\deeper\\", false, L""},
      {share / L"Library\\Shelves", true, share.folder() / L"Library\\Shelves"},
      {share.path(), true, share.folder().path()},
      {share / L"Photos\\Lib", false, L""},
      {away + L"\\Library", false, L""},
      {away, false, L""},
      {dir.path() + L"\\" + std::wstring(260, L'n'), false, L""},
  };
  // The order matters: the second case finds the folders made by the first. The last case has a
  // name of 260 characters, longer than a Windows file name can be.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(CreateFolderPath(c.path), c.made);
    // For a share the folder is looked up by its local path, which shows that it was really made
    // where the share points.
    if (c.made) EXPECT_EQ(PathExists(c.madeAs.empty() ? c.path : c.madeAs), kPathFolder);
    EXPECT_EQ(ReadBytes(dir / L"Photos"), "a file");
    EXPECT_EQ(ReadBytes(share.folder() / L"Photos"), "a file on the share");
  }
  // Just the user's file and the first case's "a": none of the refused paths left a folder behind.
  EXPECT_EQ(bwtest::FilesIn(dir.path()), (std::vector<std::wstring>{L"Photos", L"a"}));

  // Relative paths are left alone.
  EXPECT_TRUE(CreateFolderPath(L"relative\\x"));
  // The call above returns true although it creates nothing.
  EXPECT_EQ(PathExists(L"relative"), kPathMissing);
}

// Case, a final backslash and the direction of slashes make no difference, but a path that merely
// begins with the other is a different one. Two empty paths are not the same path.
TEST(PathParts, SamePathAsWindowsComparesIt) {
  EXPECT_TRUE(IsSamePath(L"C:\\Users\\Me\\Documents\\Q7Folio", L"c:\\users\\ME\\documents\\q7folio"));
  EXPECT_TRUE(IsSamePath(L"C:\\Users\\Me\\Documents\\Q7Folio", L"C:\\Users\\Me\\Documents\\Q7Folio\\"));
  EXPECT_TRUE(IsSamePath(L"C:\\Users\\Me\\Documents\\Q7Folio", L"C:/Users/Me/Documents/Q7Folio/"));
  EXPECT_TRUE(IsSamePath(L"C:\\", L"c:\\"));
  EXPECT_FALSE(IsSamePath(L"C:\\Users\\Me\\Documents\\Q7Folio", L"C:\\Users\\Me\\Documents\\Q7Folio2"));
  EXPECT_FALSE(IsSamePath(L"C:\\Users\\Me\\Documents", L"C:\\Users\\Me\\Documents\\Q7Folio"));
  EXPECT_FALSE(IsSamePath(L"", L""));
}

namespace {
// The sizes are 4, 2, 1 and 8 bytes. Without the _PAGE_ folder they add up to 7, and with it to
// 15.
void MakeTree(const TempDir& dir) {
  CreateFolderPath(dir / L"src\\sub\\deeper");
  CreateFolderPath(dir / L"src\\_PAGE_");
  WriteBytes(dir / L"src\\a.jpg", "aaaa");
  WriteBytes(dir / L"src\\sub\\b.jpg", "bb");
  WriteBytes(dir / L"src\\sub\\deeper\\c.jpg", "c");
  WriteBytes(dir / L"src\\_PAGE_\\p.jpg", "pppppppp");
}
}  // namespace

TEST(Folders, CopyFolderCopiesTheTree) {
  TempDir dir;
  MakeTree(dir);
  SetFileAttributesW((dir / L"src\\a.jpg").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(CopyFolder(dir / L"src", dir / L"dst", false, false));
  EXPECT_EQ(ReadBytes(dir / L"dst\\sub\\deeper\\c.jpg"), "c");
  EXPECT_EQ(ReadBytes(dir / L"dst\\_PAGE_\\p.jpg"), "pppppppp");
  // The copy of a read-only file must be writable, so that it can be changed or deleted later.
  EXPECT_FALSE(GetFileAttributesW((dir / L"dst\\a.jpg").c_str()) & FILE_ATTRIBUTE_READONLY);
  // Undone so that the temporary folder can be removed at the end.
  SetFileAttributesW((dir / L"src\\a.jpg").c_str(), FILE_ATTRIBUTE_NORMAL);

  // Copying a folder into itself would never finish, since each pass finds the new copy. It must
  // be refused before the target is created.
  EXPECT_FALSE(CopyFolder(dir / L"src", dir / L"src\\sub\\inside", false, false));
  EXPECT_EQ(PathExists(dir / L"src\\sub\\inside"), kPathMissing);
  EXPECT_FALSE(CopyFolder(dir / L"missing", dir / L"dst2", false, false));
}

TEST(Folders, ListingAndCountingSkipPageFolders) {
  TempDir dir;
  MakeTree(dir);
  std::vector<std::wstring> files, flat, folders;
  // The third argument includes subfolders, and the fourth lists folders instead of files.
  ASSERT_TRUE(ListFolder(dir / L"src", files, true, false));
  ASSERT_TRUE(ListFolder(dir / L"src", flat, false, false));
  ASSERT_TRUE(ListFolder(dir / L"src", folders, true, true));
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(flat, std::vector<std::wstring>{dir / L"src\\a.jpg"});
  EXPECT_EQ(folders.size(), 2u);  // sub, sub\deeper
  for (const auto& f : files) EXPECT_EQ(f.find(L"_PAGE_"), std::wstring::npos);

  // Both start above zero because the function adds to them: 100 + 7 bytes and 1 + 3 files.
  uint64_t bytes = 100;
  uint32_t count = 1;
  ASSERT_TRUE(CountFolderFiles(dir / L"src", bytes, &count, true));
  EXPECT_EQ(bytes, 107u);
  EXPECT_EQ(count, 4u);
  // A single file may be given in place of a folder, adding its 4 bytes: 107 + 4 = 111. The
  // counter is optional.
  ASSERT_TRUE(CountFolderFiles(dir / L"src\\a.jpg", bytes, nullptr, false));
  EXPECT_EQ(bytes, 111u);
  EXPECT_FALSE(CountFolderFiles(dir / L"missing", bytes, &count, true));

  uint64_t size = 5;
  EXPECT_TRUE(GetFolderSize(size, dir / L"src"));
  // Made up of a.jpg with 4 bytes and _PAGE_\p.jpg with 8. Unlike the count above this includes
  // the page folder, and the files under sub are left out.
  EXPECT_EQ(size, 12u);
  CreateFolderPath(dir / L"empty");
  // An empty folder counts as failure and leaves size at its earlier value.
  EXPECT_FALSE(GetFolderSize(size, dir / L"empty"));
  EXPECT_EQ(size, 12u);
}

TEST(Folders, DeleteFolderRemovesTreeWithReadOnlyFiles) {
  TempDir dir;
  MakeTree(dir);
  SetFileAttributesW((dir / L"src\\sub\\b.jpg").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFolder(dir / L"src"));
  EXPECT_EQ(PathExists(dir / L"src"), kPathMissing);
  ASSERT_TRUE(WriteBytes(dir / L"single", "x"));
  // A plain file is accepted as well and is deleted.
  EXPECT_TRUE(DeleteFolder(dir / L"single"));
  EXPECT_EQ(PathExists(dir / L"single"), kPathMissing);
}

namespace {
std::wstring UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Looked up once and kept. Without Wine the entry is missing and the result is an empty path.
  static auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* p = toUnix ? toUnix(path.c_str()) : nullptr;
  std::wstring out = p ? bwtest::Utf8ToWide(p) : L"";
  // The name comes from the process heap, so it is returned there; HeapFree accepts null.
  HeapFree(GetProcessHeap(), 0, p);
  return out;
}

// Runs a host program; Wine does not wait for those, so the caller polls.
bool RunHostCommand(std::wstring cmd) {
  // cmd is taken by value because CreateProcessW may write into it. True means only that the
  // program was started, not that it succeeded.
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool WaitForKind(const std::wstring& path, int kind) {
  // Waits at most 100 x 20 ms = 2 s and then looks once more for the answer.
  for (int i = 0; i < 100 && PathExists(path) != kind; ++i) Sleep(20);
  return PathExists(path) == kind;
}

// A folder link as a user would have made it: Wine shows a Unix symbolic
// link to a folder as a folder that is a reparse point.
bool MakeFolderLink(const std::wstring& target, const std::wstring& link) {
  // The link does not exist yet, so its Unix path is put together from that of its parent folder
  // and its name.
  std::wstring parent, name;
  GetPathFolder(link, parent);
  GetPathFileName(link, name);
  std::wstring unixTarget = UnixPath(target), unixParent = UnixPath(parent);
  return !unixTarget.empty() && !unixParent.empty() &&
         RunHostCommand(L"Z:\\bin\\ln -s " + unixTarget + L" " + unixParent + L"/" + name) &&
         WaitForKind(link, kPathFolder);
}

void RemoveFolderLink(const std::wstring& link) {
  // rm takes away the link itself and not the folder it points to. Waiting for that lets the
  // temporary folders be cleaned up afterwards.
  RunHostCommand(L"Z:\\bin\\rm " + UnixPath(link));
  WaitForKind(link, kPathMissing);
}
}  // namespace

TEST(Folders, LinksToOutsideFoldersAreNeverFollowed) {
  // Two separate folders: the tree works on one while the link inside it leads to the other, whose
  // file must survive everything below.
  TempDir outside, tree;
  ASSERT_TRUE(WriteBytes(outside / L"precious.jpg", "keep me"));
  CreateFolderPath(tree / L"book");
  ASSERT_TRUE(WriteBytes(tree / L"book\\own.jpg", "own"));
  if (!MakeFolderLink(outside.path(), tree / L"book\\link")) GTEST_SKIP() << "no symbolic link could be made";
  DWORD attr = GetFileAttributesW((tree / L"book\\link").c_str());
  // Makes sure the link looks like one to Windows code; as a plain folder it would test nothing.
  ASSERT_TRUE(attr & FILE_ATTRIBUTE_REPARSE_POINT) << std::hex << attr;

  std::vector<std::wstring> files;
  ASSERT_TRUE(ListFolder(tree / L"book", files, true, false));
  EXPECT_EQ(files, std::vector<std::wstring>{tree / L"book\\own.jpg"});
  uint64_t bytes = 0;
  ASSERT_TRUE(CountFolderFiles(tree / L"book", bytes, nullptr, true));
  // Just the 3 bytes of own.jpg; following the link would add 7.
  EXPECT_EQ(bytes, 3u);
  ASSERT_TRUE(CopyFolder(tree / L"book", tree / L"copy", false, false));
  EXPECT_EQ(PathExists(tree / L"copy\\link\\precious.jpg"), kPathMissing);

  // Wine cannot remove a folder link itself (it answers "not empty"); then
  // the link stays, is reported by the result, and what it points to is kept.
  bool deleted = DeleteFolder(tree / L"book");
  EXPECT_EQ(ReadBytes(outside / L"precious.jpg"), "keep me");
  if (deleted)
    EXPECT_EQ(PathExists(tree / L"book"), kPathMissing);
  else
    EXPECT_EQ(bwtest::FilesIn(tree / L"book"), std::vector<std::wstring>{L"link"});
  RemoveFolderLink(tree / L"book\\link");
}

TEST(Folders, IsFolderWritable) {
  TempDir dir;
  EXPECT_TRUE(IsFolderWritable(dir.path()));
  // Whatever the check does to find out, it must leave nothing in the folder.
  EXPECT_TRUE(bwtest::FilesIn(dir.path()).empty());
  EXPECT_FALSE(IsFolderWritable(dir / L"missing"));
}

TEST(Names, MakeUniquePath) {
  TempDir dir;
  for (const wchar_t* name : {L"name.jpg", L"a_3.jpg", L"IMG_0012.jpg", L"my_photo.jpg", L"x_.jpg", L"taken"})
    ASSERT_TRUE(WriteBytes(dir / name, "x"));
  struct Case {
    // A number after the last underscore is raised by one and loses its leading zeros: IMG_0012
    // becomes IMG_13. Without a number "_0" is added before the extension. A free name is returned
    // as it is.
    std::wstring in, out;
  } cases[] = {
      {L"free.jpg", L"free.jpg"},
      {L"name.jpg", L"name_0.jpg"},
      {L"a_3.jpg", L"a_4.jpg"},
      {L"IMG_0012.jpg", L"IMG_13.jpg"},
      {L"my_photo.jpg", L"my_photo_0.jpg"},  // text after the underscore is part of the name
      {L"x_.jpg", L"x__0.jpg"},
      {L"taken", L"taken_0"},
  };
  for (const auto& c : cases) {
    std::wstring path = dir / c.in;
    MakeUniquePath(path);
    EXPECT_EQ(path, dir / c.out) << c.in;
  }
  ASSERT_TRUE(WriteBytes(dir / L"name_0.jpg", "x"));
  std::wstring again = dir / L"name.jpg";
  // name_0.jpg is taken by now, so the counting goes on until a name is free.
  MakeUniquePath(again);
  EXPECT_EQ(again, dir / L"name_1.jpg");
}

TEST(Names, MakeTempFileName) {
  std::wstring a, b;
  MakeTempFileName(a, L"");
  ASSERT_GT(a.size(), 4u);
  EXPECT_EQ(a.substr(a.size() - 4), L".tmp");
  EXPECT_EQ(PathExists(a), kPathMissing);  // the name only; nothing is created
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The system's temporary path ends in a backslash, so the text after it is the file name alone.
  EXPECT_EQ(a.compare(0, wcslen(temp), temp), 0);
  // tick count in eight hex digits, '_', a hex counter
  std::wstring rest = a.substr(wcslen(temp));
  // Eight digits fill positions 0 to 7, which puts the underscore at index 8.
  EXPECT_EQ(rest[8], L'_');
  ASSERT_TRUE(WriteBytes(a, "x"));
  MakeTempFileName(b, L".jpg");
  EXPECT_NE(a, b);
  EXPECT_EQ(b.substr(b.size() - 4), L".jpg");
  DeleteFileW(a.c_str());
}

TEST(Messages, CopyErrorNamesBothPaths) {
  bwtest::MessageRecorder recorder;
  ShowCopyError(L"C:\\from.jpg", L"D:\\to.jpg");
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text, L"Error in copying files.\nsource: C:\\from.jpg\ndestination: D:\\to.jpg");
  EXPECT_EQ(recorder.messages()[0].type, UINT(MB_ICONEXCLAMATION));
}

TEST(HeapBuffers, CapacitiesAndZeroing) {
  void* g = GrowBuffer(nullptr, 10);
  ASSERT_NE(g, nullptr);
  // _msize gives the size of the allocation: 10 bytes are rounded up to 1 MB. One byte more than 1
  // MB below takes 2 MB.
  EXPECT_EQ(_msize(g), 1u << 20);
  // The block may move when it grows, so the returned pointer replaces the old one.
  g = GrowBuffer(g, (1u << 20) + 1);
  EXPECT_EQ(_msize(g), 2u << 20);
  g = GrowBuffer(g, 5);  // never shrinks
  EXPECT_EQ(_msize(g), 2u << 20);
  free(g);

  // The arguments are the size needed, the step to round up to and the old block, null for a new
  // one: 3 gives 16, 20 gives 32.
  auto* r = static_cast<unsigned char*>(ResizeBuffer(3, 16, nullptr));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(_msize(r), 16u);
  // A visible pattern tells kept bytes from cleared ones: growing must keep the first 16 and clear
  // the added ones.
  memset(r, 0xAA, 16);
  r = static_cast<unsigned char*>(ResizeBuffer(20, 16, r));
  EXPECT_EQ(_msize(r), 32u);
  EXPECT_EQ(r[15], 0xAA);
  EXPECT_EQ(r[16], 0);
  EXPECT_EQ(r[31], 0);
  memset(r, 0xBB, 32);
  r = static_cast<unsigned char*>(ResizeBuffer(17, 16, r));  // same capacity: bytes after size zeroed
  EXPECT_EQ(r[16], 0xBB);
  EXPECT_EQ(r[17], 0);
  free(r);
  auto* z = static_cast<unsigned char*>(MallocZero(8));
  EXPECT_EQ(z[7], 0);
  free(z);
}
