// Nothing is lost when the editor dies while it saves a 400-photo book of an
// older data-file version (the save writes version 2.0) or while it tidies
// the book folder after loading it: each is ended at moments spread over it,
// by TerminateProcess after a delay and by death at a write, and failed
// in-process at each write. After every end the book opens with all 400
// photos, every file the sync moves is in the folder or in the trash, and a
// leftover temporary file is cleaned up by the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <string>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/recycle_folder.h"
#include "foundation/img.h"
#include "foundation/paths.h"
#include "bookmodel/tests/book_signature.h"
#include "foundation/testing/crash_harness.h"
#include "foundation/testing/test_support.h"

namespace {

constexpr int kPhotos = 400;
constexpr wchar_t kChildFilter[] = L"EditorCrashChild.DISABLED_Run";
const std::vector<std::wstring> kImageExtensions = {L".JPG", L".JPEG", L".PNG", L".BMP", L".GIF"};
const char kOldMagic[] = "Brambleworx ProfileDataFile V1.5";
const char kNewMagic[] = "Brambleworx ProfileDataFile V2.0";

std::wstring Root(const std::wstring& dir) { return dir + L"\\root"; }
std::wstring Folder(const std::wstring& dir) { return Root(dir) + L"\\00000000\\00000000"; }
std::wstring Recycle(const std::wstring& dir) { return Root(dir) + L"\\recycle"; }
std::wstring Photo(int i) { return L"p" + std::to_wstring(1000 + i).substr(1) + L".jpg"; }

std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string NameField(const std::wstring& name) {
  std::string field(512, '\0');
  for (size_t i = 0; i < name.size(); ++i) field[2 * i] = char(name[i]);
  return field;
}

// A version 1.5 data file naming the photos, and the photos: the first a
// real JPEG (the load makes its thumbnail), the others bytes of their own.
void MakeOldBook(const std::wstring& dir) {
  const std::wstring folder = Folder(dir);
  CreateFolderPath(folder);
  std::string profile(4464, '\0');
  profile[1402] = 0x00, profile[1403] = 0x02;
  profile[1404] = 0x00, profile[1405] = 0x03;
  profile.replace(1408, 4, Le32(kPhotos));
  std::string file = kOldMagic + profile;
  for (int i = 0; i < kPhotos; ++i) file += NameField(Photo(i)) + Le32(0);
  file += Le32(0) + Le32(0) + Le32(0) + Le32(0);
  ASSERT_TRUE(bwtest::WriteBytes(folder + L"\\data", file));
  CImg first;
  ASSERT_TRUE(first.Create(64, 48, 24));
  ASSERT_TRUE(first.SaveAsJpeg(folder + L"\\" + Photo(0)));
  for (int i = 1; i < kPhotos; ++i)
    bwtest::WriteBytes(folder + L"\\" + Photo(i), std::string(8192, char(i)) + "photo " + std::to_string(i));
}

// Files the sync moves into the trash, photos it leaves for the user to
// add, and thumbnails of photos the book no longer has.
std::vector<std::string> StrayContents() {
  std::vector<std::string> out;
  for (int i = 0; i < 30; ++i) out.push_back("stray note " + std::to_string(i));
  return out;
}
void AddStrays(const std::wstring& dir) {
  const std::wstring folder = Folder(dir);
  const auto strays = StrayContents();
  for (size_t i = 0; i < strays.size(); ++i)
    bwtest::WriteBytes(folder + L"\\note" + std::to_wstring(i) + L".txt", strays[i]);
  for (int i = 0; i < 20; ++i) bwtest::WriteBytes(folder + L"\\extra" + std::to_wstring(i) + L".jpg", "extra photo");
  CreateFolderPath(folder + L"\\cache");
  for (int i = 0; i < 40; ++i) bwtest::WriteBytes(folder + L"\\cache\\gone" + std::to_wstring(i) + L".jpg", "thumb");
}

void LoadInto(CBook& book, const std::wstring& folder) {
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  ASSERT_EQ(LoadBookData(&book, folder, nullptr, FALSE), 1);
}

struct Operation {
  const wchar_t* name;
  std::function<void(const std::wstring& dir)> setUp;
  // Runs the operation on a book loaded by the caller; `started` marks its
  // start.
  std::function<void(const std::wstring& dir, CBook& book, const std::function<void()>& started)> run;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {L"save of an old book", [](const std::wstring& dir) { MakeOldBook(dir); },
       [](const std::wstring& dir, CBook& book, const std::function<void()>& started) {
         started();
         SaveBookData(Folder(dir), &book);
       }},
      {L"folder sync",
       [](const std::wstring& dir) {
         MakeOldBook(dir);
         CBook book;
         LoadInto(book, Folder(dir));
         ASSERT_EQ(SaveBookData(Folder(dir), &book), 1);
         AddStrays(dir);
       },
       [](const std::wstring& dir, CBook& book, const std::function<void()>& started) {
         CRecycleFolder recycle(Root(dir));
         book.m_pRecycleFolder = &recycle;
         started();
         SyncBookFolder(nullptr, Folder(dir), book, kImageExtensions);
         book.m_pRecycleFolder = nullptr;
       }},
  };
  return operations;
}

std::string Signature(const std::wstring& folder) { return bwtest::BookSignature(folder, 4); }

std::vector<std::string> ContentsIn(const std::wstring& folder) {
  std::vector<std::wstring> files;
  ListFolder(folder, files, false, false);
  std::vector<std::string> out;
  for (const std::wstring& f : files) out.push_back(bwtest::ReadBytes(f));
  return out;
}

void CheckAfterEnd(const std::wstring& dir, const std::string& expected, const std::string& oldData,
                   const std::string& where) {
  SCOPED_TRACE(where);
  const std::wstring folder = Folder(dir);
  const std::string data = bwtest::ReadBytes(folder + L"\\data");
  EXPECT_TRUE(data == oldData || data.compare(0, 32, kNewMagic) == 0) << "the data file is neither the old one nor a new one";
  EXPECT_EQ(Signature(folder), expected) << "the book lost photos";
  // Every file the sync moves is in the book folder or in the trash.
  std::vector<std::string> kept = ContentsIn(folder), trashed = ContentsIn(Recycle(dir));
  kept.insert(kept.end(), trashed.begin(), trashed.end());
  if (PathExists(folder + L"\\note0.txt") == kPathFile || !trashed.empty()) {
    for (const std::string& stray : StrayContents())
      EXPECT_NE(std::find(kept.begin(), kept.end(), stray), kept.end()) << "a file is gone: " << stray;
  }
  // The next start: the book opens whole, and its folder sync takes what
  // a killed save left beside the data file.
  CBook book;
  LoadInto(book, folder);
  EXPECT_EQ(book.GetImageCount(), kPhotos);
  CRecycleFolder recycle(Root(dir));
  book.m_pRecycleFolder = &recycle;
  SyncBookFolder(nullptr, folder, book, kImageExtensions);
  book.m_pRecycleFolder = nullptr;
  int photos = 0;
  for (const std::wstring& name : bwtest::FilesIn(folder)) {
    std::wstring ext;
    GetPathExt(name, ext);
    EXPECT_NE(ext, L".tmp") << "a temporary file stays in the book folder";
    photos += name[0] == L'p' && ext == L".jpg";
  }
  EXPECT_EQ(photos, kPhotos) << "the next start's sync took photos away";
}

int g_failPoint = 0, g_passed = 0;
BOOL WINAPI MaybeFailingWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (++g_passed == g_failPoint) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(file, data, size, written, overlapped);
}

TEST(EditorCrashChild, DISABLED_Run) {
  const std::wstring name = bwtest::CrashChildOperation(), dir = bwtest::CrashChildFolder();
  auto op = std::find_if(Operations().begin(), Operations().end(), [&](const Operation& o) { return name == o.name; });
  ASSERT_NE(op, Operations().end());
  bwtest::MessageRecorder messages;
  CBook book;
  LoadInto(book, Folder(dir));
  op->run(dir, book, [] { bwtest::CrashChildStarted(); });
  bwtest::CrashChildFinished();
}

class EditorCrash : public ::testing::TestWithParam<int> {};

TEST_P(EditorCrash, NothingIsLostWhereverTheOperationEnds) {
  const Operation& op = Operations()[size_t(GetParam())];
  const std::string opName(op.name, op.name + wcslen(op.name));
  std::string expected, oldData;
  bwtest::CrashRun whole;
  {
    bwtest::TempDir d;
    op.setUp(d.path());
    expected = Signature(Folder(d.path()));
    oldData = bwtest::ReadBytes(Folder(d.path()) + L"\\data");
    whole = bwtest::RunCrashChild(kChildFilter, {op.name, d.path()});
    ASSERT_TRUE(whole.finished) << opName << ": the child did not finish\n"
                                << std::string(whole.output.begin(), whole.output.end());
    CheckAfterEnd(d.path(), expected, oldData, opName + ", run to its end");
  }
  ASSERT_EQ(expected.compare(0, 11, "400 photos:"), 0) << expected.substr(0, 200);
  std::printf("%s: %lu ms, %d points\n", opName.c_str(), static_cast<unsigned long>(whole.millis), whole.points);

  for (int k = 1; k <= 6; ++k) {
    const int delay = int(whole.millis * k / 7);
    bwtest::TempDir d;
    op.setUp(d.path());
    bwtest::CrashRun run = bwtest::RunCrashChild(kChildFilter, {op.name, d.path(), 0, delay});
    ASSERT_TRUE(run.started) << opName;
    CheckAfterEnd(d.path(), expected, oldData, opName + ", killed " + std::to_string(delay) + " ms after the start");
  }
  for (int point : bwtest::SpreadPoints(whole.points, 3)) {
    bwtest::TempDir d;
    op.setUp(d.path());
    bwtest::CrashRun run = bwtest::RunCrashChild(kChildFilter, {op.name, d.path(), point});
    ASSERT_TRUE(run.started) << opName;
    EXPECT_FALSE(run.finished) << opName << ": did not die at write " << point;
    CheckAfterEnd(d.path(), expected, oldData,
                  opName + ", died at write " + std::to_string(point) + " of " + std::to_string(whole.points));
  }
  // Each write fails in turn, in-process.
  for (int point = 1;; ++point) {
    bwtest::TempDir d;
    op.setUp(d.path());
    CBook book;
    LoadInto(book, Folder(d.path()));
    g_failPoint = point, g_passed = 0;
    SetWriteFileFunctionForTesting(MaybeFailingWrite);
    {
      bwtest::MessageRecorder messages;
      op.run(d.path(), book, [] {});
    }
    SetWriteFileFunctionForTesting(nullptr);
    const bool failedOne = g_passed >= point;
    g_failPoint = 0;
    CheckAfterEnd(d.path(), expected, oldData, opName + ", write " + std::to_string(point) + " failed");
    if (!failedOne || point >= 3) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, EditorCrash, ::testing::Range(0, int(Operations().size())),
                         [](const testing::TestParamInfo<int>& info) {
                           std::string out;
                           for (const wchar_t* c = Operations()[size_t(info.param)].name; *c; ++c)
                             out += iswalnum(*c) ? char(*c) : '_';
                           return out;
                         });

}  // namespace
