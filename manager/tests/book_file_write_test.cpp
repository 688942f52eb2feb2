// Book files written from a real book folder: the editable file against the
// independent builder, files that cannot be carried, and the manager's import
// of what the writer made.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"
#include "foundation/user_files.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/portable/book_file.h"
#include "manager/tests/portable/stream_builder.h"

namespace {

// A temporary folder with one book that owns its files, its title and id already set. The tests
// put photos into the book's folder and write book files beside it, directly in `dir`, so a
// listing of `dir` shows both the result and whatever a write left behind.
struct BookFolder {
  BookFolder() {
    folder = dir / L"book";
    CreateFolderPath(folder);
    book.m_strBookDir = folder;
    book.m_bOwnFolder = 1;
    book.m_profile.SetTitle(u"Two photos");
    book.m_profile.SetBookId(u"OwnId0123456789abcde");
  }
  std::wstring operator/(const std::wstring& name) const { return folder + L"\\" + name; }
  // Empty `bytes` writes no file but lists the photo all the same: AddPhoto(L"gone.jpg", "") gives
  // a book whose photo is missing on disk.
  void AddPhoto(const std::wstring& name, const std::string& bytes) {
    if (!bytes.empty()) bwtest::WriteBytes(*this / name, bytes);
    book.AddImage(*this / name);
  }
  // Takes exactly kProfileSize bytes, zeros included. A string made from the pointer alone would
  // end at the first zero byte, which in UTF-16 text of plain letters is already the second byte.
  std::string Block() const { return std::string(reinterpret_cast<const char*>(book.m_profile.bytes), kProfileSize); }
  bwtest::TempDir dir;
  std::wstring folder;
  CBook book;
};

std::string PhotoBytes(char c, size_t size) { return std::string(size, c); }

// Compares the written file byte for byte with one put together by the test builder. Only the
// identifier may differ from the book's own profile, since the writer makes a new one for the file
// and hands it back through `newId`.
TEST(BookFileWrite, TwoPhotoBookEqualsTheBuilderExceptTheNewId) {
  BookFolder b;
  b.AddPhoto(L"a.jpg", PhotoBytes('a', 70000));
  b.AddPhoto(L"b.jpg", PhotoBytes('b', 3 << 20));
  bwtest::WriteBytes(b / L"a.rtf", "{\\rtf1 caption}");
  // Taken before the write, to show afterwards that the new identifier went into the file's copy
  // of the profile and not into the book.
  const std::string ownBlock = b.Block();
  const std::wstring target = b.dir / L"out.q7folio";
  std::wstring newId;
  ASSERT_EQ(WriteBookFile(&newId, target, {&b.book, kBookFileEditable}), 1);

  EXPECT_TRUE(std::regex_match(std::string(newId.begin(), newId.end()), std::regex("[0-9A-Za-z]{20}")));
  EXPECT_NE(newId, L"OwnId0123456789abcde");
  EXPECT_EQ(b.Block(), ownBlock);  // the book keeps its own id
  std::string block = ownBlock;
  // The identifier is the profile's first field: 100 UTF-16 units, so 200 bytes. Its 20 characters
  // need only 40 of them, but the whole field is replaced so that nothing of the old identifier
  // stays in the expected block.
  block.replace(0, 200, testbuild::WideField(std::u16string(newId.begin(), newId.end()), 100));
  auto expected = testbuild::EStream::WithBlock(block);
  expected.Image(u"a.jpg", PhotoBytes('a', 70000), "{\\rtf1 caption}").Image(u"b.jpg", PhotoBytes('b', 3 << 20));
  // The order counts, as whole files are compared: records 6, 9 and 8, then the added files, all
  // asked for although this book has none.
  expected.Records(6, {}).Records(9, {}).Records(8, {}).AddFiles({});
  const std::string written = bwtest::ReadBytes(target);
  // The length is checked first and the contents with a plain ==, because EXPECT_EQ on two strings
  // of more than 3 MB would print both on a mismatch.
  ASSERT_EQ(written.size(), expected.bytes().size());
  EXPECT_TRUE(written == expected.bytes());
  EXPECT_EQ(bwtest::FilesIn(b.dir.path()), (std::vector<std::wstring>{L"book", L"out.q7folio"}));
}

// The user is told once which files the written book file holds empty.
TEST(BookFileWrite, MissingPhotoIsEmptyAndToldButAnUnreadableOneFailsWithNoFileLeft) {
  BookFolder b;
  b.AddPhoto(L"here.jpg", "HERE");
  b.AddPhoto(L"gone.jpg", "");
  const std::wstring target = b.dir / L"out.q7folio";
  {
    bwtest::MessageRecorder recorder;
    ASSERT_EQ(WriteBookFile(nullptr, target, {&b.book, kBookFileEditable}), 1);
    EXPECT_EQ(recorder.texts(), std::vector<std::wstring>{BookFileNotFoundText({b / L"gone.jpg"})});
    EXPECT_NE(recorder.texts().at(0).find(b / L"gone.jpg"), std::wstring::npos);
  }
  std::string written = bwtest::ReadBytes(target);
  auto gone = testbuild::EStream::WithBlock(std::string(kProfileSize, '\0')).Image(u"gone.jpg", "").bytes();
  // The builder's stream opens with a 27-byte signature and the profile, so dropping 27 +
  // kProfileSize bytes leaves the photo's entry alone to search for.
  EXPECT_NE(written.find(gone.substr(27 + kProfileSize)), std::string::npos);  // tag, name, 0, 0

  // Held open without sharing by someone else: it is there but cannot be read.
  HANDLE lock = CreateFileW((b / L"here.jpg").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const std::wstring second = b.dir / L"second.q7folio";
  // Tried on a new path and on one that already holds a book file: the first must stay absent, the
  // second must keep the bytes read before the lock.
  EXPECT_EQ(WriteBookFile(nullptr, second, {&b.book, kBookFileEditable}), 0);
  EXPECT_EQ(WriteBookFile(nullptr, target, {&b.book, kBookFileEditable}), 0);
  CloseHandle(lock);
  EXPECT_EQ(PathExists(second), kPathMissing);
  EXPECT_EQ(bwtest::ReadBytes(target), written);  // the earlier file stays as it was
  EXPECT_EQ(bwtest::FilesIn(b.dir.path()), (std::vector<std::wstring>{L"book", L"out.q7folio"}));
}

// The older file is made writable for the rename; when the rename fails all
// the same, it keeps its attributes as well as its bytes.
TEST(BookFileWrite, AFailedRenameGivesTheOlderFileItsAttributesBack) {
  BookFolder b;
  b.AddPhoto(L"a.jpg", "A");
  const std::wstring target = b.dir / L"out.q7folio";
  ASSERT_TRUE(bwtest::WriteBytes(target, "older"));
  const DWORD attributes = FILE_ATTRIBUTE_READONLY;
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
  // The hook returns false only for the move step while `done` is false, so the steps before the
  // rename go through and the failure comes as late as it can.
  SetFileStepHookForTesting([](FileStep step, bool done) { return done || step != FileStep::kMove; });
  BookFileFailure failure;
  const int result = WriteBookFile(nullptr, target, {&b.book, kBookFileEditable}, &failure);
  // The hook is global, so it is taken away at once, before another test writes a file.
  SetFileStepHookForTesting(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(failure.kind, BookFileFailure::kWrite);
  EXPECT_EQ(failure.error, DWORD(ERROR_WRITE_FAULT));
  EXPECT_NE(GetFileAttributesW(target.c_str()) & attributes, 0u) << "the older file is read-only again";
  // Windows refuses to delete a read-only file, so the attribute comes off once it has been
  // checked.
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(bwtest::ReadBytes(target), "older");
  EXPECT_EQ(bwtest::FilesIn(b.dir.path()), (std::vector<std::wstring>{L"book", L"out.q7folio"}));
}

// However many files are missing, the notice stays within a screen.
TEST(BookFileWrite, TheNoticeOfMissingFilesNamesAtMostAScreenful) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < 40; ++i) paths.push_back(L"C:\\book\\photo" + std::to_wstring(i) + L".jpg");
  // Photos 0 to 14 are named, which is 15 of the 40; the other 25 appear only as a number.
  const std::wstring text = BookFileNotFoundText(paths);
  EXPECT_NE(text.find(L"photo14.jpg"), std::wstring::npos);
  EXPECT_EQ(text.find(L"photo15.jpg"), std::wstring::npos);
  EXPECT_NE(text.find(L"25"), std::wstring::npos);  // how many more
  EXPECT_LE(std::count(text.begin(), text.end(), L'\n'), 20);
}

TEST(BookFileWrite, PhotoOfFourGibibytesFailsTheWrite) {
  BookFolder b;
  b.AddPhoto(L"small.jpg", "SMALL");
  HANDLE big = CreateFileW((b / L"big.jpg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(big, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  // The cast comes before the shift because a 32-bit 1 shifted by 32 is undefined. The result is
  // 4294967296, while a 32-bit length ends at 4294967295.
  size.QuadPart = LONGLONG(1) << 32;  // one byte more than a length field holds; sparse, never read
  ASSERT_TRUE(SetFilePointerEx(big, size, nullptr, FILE_BEGIN) && SetEndOfFile(big));
  CloseHandle(big);
  b.book.AddImage(b / L"big.jpg");
  const std::wstring target = b.dir / L"out.q7folio";
  // The small photo comes first and is in order, so the refusal of the second has to fail the
  // whole file rather than end it after the first.
  EXPECT_EQ(WriteBookFile(nullptr, target, {&b.book, kBookFileEditable}), 0);
  EXPECT_EQ(PathExists(target), kPathMissing);
  DeleteFileW((b / L"big.jpg").c_str());
  EXPECT_EQ(bwtest::FilesIn(b.dir.path()), (std::vector<std::wstring>{L"book"}));
}

// A round trip: the book is written to a book file, extracted into an empty folder and loaded from
// there. Files are compared by their bytes, the records by their values, and the identifier must
// have changed on the way.
TEST(BookFileWrite, ManagerImportGivesBackTheSameBook) {
  BookFolder b;
  b.book.m_profile.SetOldLayoutCode(255);
  b.book.ApplyLayoutToBook();
  b.AddPhoto(L"one.jpg", PhotoBytes('1', 5000));
  b.AddPhoto(L"two.png", PhotoBytes('2', 300000));
  bwtest::WriteBytes(b / L"two.rtf", "{\\rtf1 two}");
  bwtest::WriteBytes(b / L"bgm", "MUSIC");
  bwtest::WriteBytes(b / L"frontcover.jpg", "FRONT");
  CreateFolderPath(b / L"add");
  bwtest::WriteBytes(b / L"add\\clip.wmv", "MOVIE");
  b.book.AddSpca(0, 30050, 3);
  b.book.AddSpreadSplink({0, 0, 100, 100}, 0, 1);
  auto add = std::make_unique<_SPADD>();
  add->spread = 0;
  add->rect = {100, 200, 3000, 4000};
  std::wstring addPath = b / L"add\\clip.wmv";
  // wchar_t and char16_t are both 16 bits wide on Windows, so copying unit by unit keeps the path
  // intact.
  add->path.assign(addPath.begin(), addPath.end());
  add->showControls = 1;
  b.book.m_arrAddFiles.push_back(std::move(add));
  ASSERT_EQ(SaveBookData(b.folder, &b.book), 1);

  const std::wstring file = b.dir / L"out.q7folio";
  ASSERT_EQ(WriteBookFile(nullptr, file, {&b.book, kBookFileEditable}), 1);
  const std::wstring copy = b.dir / L"imported";
  CreateFolderPath(copy);
  ASSERT_EQ(ExtractBookFile(file, copy, 4), 1);

  for (const wchar_t* name : {L"one.jpg", L"two.png", L"two.rtf", L"bgm", L"frontcover.jpg", L"add\\clip.wmv"}) {
    SCOPED_TRACE(std::wstring(name).c_str());
    EXPECT_EQ(bwtest::ReadBytes(copy + L"\\" + name), bwtest::ReadBytes(b / name));
  }
  CBook imported;
  ASSERT_EQ(LoadBookData(&imported, copy, nullptr, FALSE), 1);
  ASSERT_EQ(imported.GetImageCount(), 2);
  std::wstring path;
  imported.GetImageInfo(1, &path, nullptr, nullptr);
  // The path has to point into the new folder. The source folder still exists, so a path kept from
  // there would also open and go unnoticed.
  EXPECT_EQ(path, copy + L"\\two.png");
  EXPECT_EQ(imported.m_profile.Title(), u"Two photos");
  EXPECT_NE(imported.m_profile.BookId(), b.book.m_profile.BookId());
  ASSERT_EQ(imported.m_arrClipArts.size(), 1u);
  EXPECT_EQ(*imported.m_arrClipArts[0], *b.book.m_arrClipArts[0]);
  ASSERT_EQ(imported.m_arrLinks.size(), 1u);
  EXPECT_EQ(*imported.m_arrLinks[0], *b.book.m_arrLinks[0]);
  ASSERT_EQ(imported.m_arrAddFiles.size(), 1u);
  EXPECT_EQ(imported.m_arrAddFiles[0]->rect, (SpreadRect{100, 200, 3000, 4000}));
  EXPECT_EQ(imported.m_arrAddFiles[0]->showControls, 1);
}

// A search for the marker through a self-running book must not stop inside
// the program in front of it.
TEST(BookFileWrite, NoProgramHoldsTheWholeSelfRunningMarker) {
  std::wstring folder;
  GetModuleFolder(folder);
  std::vector<std::wstring> files;
  ListFolder(folder, files, true, false);
  const std::string marker = SelfRunningMarker();
  int programs = 0;
  for (const std::wstring& f : files) {
    std::wstring ext;
    GetPathExt(f, ext);
    if (_wcsicmp(ext.c_str(), L".exe") != 0 && _wcsicmp(ext.c_str(), L".bin") != 0) continue;
    ++programs;
    std::string bytes = bwtest::ReadBytes(f);
    // SIZE_MAX is the search's answer for no match.
    EXPECT_EQ(FindSelfRunningMarker(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), SIZE_MAX)
        << std::string(f.begin(), f.end());
  }
  // Without a lower bound the test would also pass when the loop found no program to search.
  EXPECT_GE(programs, 2);
}

}  // namespace
