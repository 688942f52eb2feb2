/*
 * Tests the program's settings in their two stores, the registry and the file reg.ini. Most tests
 * run the same steps twice, with a flag that is false for the registry and true for the file. The
 * fixture points both stores at places of the test's own before each test, and the code under test
 * finds them through that shared state. The later tests cover temporary files recorded in a
 * setting, and writes that must succeed whole or change nothing, where a hook makes chosen steps
 * fail.
 */
#include "foundation/settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/paths.h"
#include "foundation/recorded_temporary_file.h"
#include "foundation/storage_env.h"
#include "foundation/testing/test_support.h"
#include "foundation/user_files.h"

namespace {

// Each test gets its own registry key and its own reg.ini, removed afterwards.
class SettingsTest : public testing::Test {
 protected:
  // The process number in the key keeps test programs that run side by side out of each other's
  // settings.
  void SetUp() override {
    SetProfileRegistryKey(L"BrambleworxTest", L"Settings" + std::to_wstring(GetCurrentProcessId()));
    SetRegIniPath(dir_ / L"reg.ini");
  }
  // GetProfileKeyPath follows the key now set, so the test's key has to be deleted before the
  // usual one is put back. The folder with reg.ini is removed later, when dir_ is destroyed.
  void TearDown() override {
    // Only this process's key: other test programs run at the same time.
    RegDeleteTreeW(HKEY_CURRENT_USER, GetProfileKeyPath().c_str());
    SetProfileRegistryKey(L"Brambleworx", L"");
    SetRegIniPath(L"");
  }
  bwtest::TempDir dir_;
};

// Takes over the array the call hands out and releases it with delete[]. An empty value and an
// absent one both give an empty vector; `result` is what can tell them apart.
std::vector<BYTE> ReadBinary(const wchar_t* key, bool useRegIni, bool* result = nullptr) {
  BYTE* data = nullptr;
  UINT size = 0;
  bool ok = GetProfileBinaryEx(L"app", key, data, size, useRegIni);
  if (result) *result = ok;
  std::unique_ptr<BYTE[]> owned(data);
  return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
}

}  // namespace

TEST_F(SettingsTest, IntegersRoundTripInBothStores) {
  for (bool ini : {false, true}) {
    for (int value : {0, 1, -1, 2147483647, int(0x80000000), 12345}) {
      ASSERT_TRUE(WriteProfileIntEx(L"app", L"n", value, ini));
      // The default 7 is not among the values written, so a read that falls back to it cannot
      // pass.
      EXPECT_EQ(GetProfileIntEx(L"app", L"n", 7, ini), value) << "ini=" << ini;
    }
    EXPECT_EQ(GetProfileIntEx(L"app", L"missing", -5, ini), -5);
    EXPECT_EQ(GetProfileIntEx(L"nosection", L"n", 42, ini), 42);
  }
}

TEST_F(SettingsTest, IntegersAreDwordsUnderTheApplicationKey) {
  ASSERT_TRUE(WriteProfileIntEx(L"rect", L"left", 10, false));
  HKEY key;
  std::wstring path = GetProfileKeyPath() + L"\\rect";
  // The prefix is exactly 25 characters long, so comparing that many tests how the path begins and
  // leaves the process-specific rest open.
  ASSERT_EQ(path.compare(0, 25, L"Software\\BrambleworxTest\\"), 0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, value = 0, size = sizeof value;
  // Read with the Windows call rather than the matching getter, so that writer and reader cannot
  // agree on a wrong type.
  EXPECT_EQ(RegQueryValueExW(key, L"left", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 10u);
}

TEST_F(SettingsTest, BinariesRoundTripInBothStores) {
  // 65536 is one more than a 16-bit size can hold, and as hex text in reg.ini it becomes 131072
  // digits. The pattern runs through all 256 byte values, as 7 is odd.
  std::vector<BYTE> big(65536);
  for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i * 7 + 3);
  for (bool ini : {false, true}) {
    for (const auto& value : {std::vector<BYTE>{0x0A, 0xFF, 0x00}, std::vector<BYTE>{}, big}) {
      ASSERT_TRUE(WriteProfileBinaryEx(L"app", L"b", value.data(), UINT(value.size()), ini));
      bool ok = false;
      // The empty value has to come back as present but empty, which is why the result flag is
      // checked too.
      EXPECT_EQ(ReadBinary(L"b", ini, &ok), value) << "ini=" << ini << " size=" << value.size();
      EXPECT_TRUE(ok);
    }
  }
}

TEST_F(SettingsTest, RegIniBinaryTextFormAndAbsentKeys) {
  const BYTE bytes[] = {0x0A, 0xFF, 0x00};
  ASSERT_TRUE(WriteProfileBinaryEx(L"app", L"b", bytes, 3, true));
  wchar_t text[32] = {};
  GetPrivateProfileStringW(L"app", L"b", L"", text, 32, GetRegIniPath().c_str());
  EXPECT_STREQ(text, L"0AFF00");

  // Five digits in small letters: two whole bytes are read and the single digit left over is
  // dropped.
  WritePrivateProfileStringW(L"app", L"odd", L"0aff0", GetRegIniPath().c_str());
  EXPECT_EQ(ReadBinary(L"odd", true), (std::vector<BYTE>{0x0A, 0xFF}));

  bool ok = false;
  EXPECT_TRUE(ReadBinary(L"absent", true, &ok).empty());
  EXPECT_TRUE(ok);  // the portable store always answers
  EXPECT_TRUE(ReadBinary(L"absent", false, &ok).empty());
  // In the registry a missing value is reported as such.
  EXPECT_FALSE(ok);
}

TEST_F(SettingsTest, TheTwoStoresAreKeptApart) {
  const BYTE bytes[] = {1, 2, 3};
  // Each value is written to one store and asked for in the other, where it must not appear.
  ASSERT_TRUE(WriteProfileBinaryEx(L"app", L"only_registry", bytes, 3, false));
  ASSERT_TRUE(WriteProfileIntEx(L"app", L"only_ini", 9, true));
  EXPECT_TRUE(ReadBinary(L"only_registry", true).empty());
  EXPECT_EQ(GetProfileIntEx(L"app", L"only_ini", -1, false), -1);
}

TEST_F(SettingsTest, JapaneseShelfTitleSurvivesThePortableStore) {
  std::wstring title = bwtest::Utf8ToWide("家族の写真帳 2026");
  // With code page 932 the title would also survive in a file that is not Unicode, and the test
  // would prove nothing.
  ASSERT_NE(GetACP(), 932u) << "this test is meant for a non-Japanese code page";
  WritePrivateProfileStringW(L"app", L"bkstitle", title.c_str(), GetRegIniPath().c_str());
  WriteProfileIntEx(L"app", L"x", 1, true);  // what creates the file decides its encoding
  // Windows keeps the encoding of an existing file and creates a new one in the ANSI code page.
  // The file is therefore deleted, so that WriteProfileIntEx is what creates it before the title
  // goes in again.
  DeleteFileW(GetRegIniPath().c_str());
  ASSERT_TRUE(WriteProfileIntEx(L"app", L"x", 1, true));
  WritePrivateProfileStringW(L"app", L"bkstitle", title.c_str(), GetRegIniPath().c_str());
  std::wstring read;
  GetProfileBksTitle(read, true);
  EXPECT_EQ(read, title);

  WriteAppProfileString(L"app", L"bkstitle", title.c_str());
  std::wstring fromRegistry;
  GetProfileBksTitle(fromRegistry, false);
  EXPECT_EQ(fromRegistry, title);
  // No title is stored under svr, and the variable, which still holds the one just read, must be
  // emptied.
  GetProfileBksTitle(fromRegistry, false, L"svr");
  EXPECT_EQ(fromRegistry, L"");
}

// A temporary file named in the settings while it exists.
TEST_F(SettingsTest, ARecordedTemporaryFileGoesWithItsRecord) {
  for (bool ini : {false, true}) {
    SCOPED_TRACE(ini ? "reg.ini" : "registry");
    const std::wstring file = dir_ / L"book.q7folio.tmp";
    ASSERT_TRUE(bwtest::WriteBytes(file, "partial"));
    {
      // The record is written when the object is made, and the end of this block removes both the
      // file and the record. The setting can thus be checked only inside the block.
      RecordedTemporaryFile record(file, L"parttmp", ini);
      EXPECT_EQ(GetProfileStringEx(L"app", L"parttmp", ini), file);
    }
    EXPECT_EQ(PathExists(file), kPathMissing);
    EXPECT_EQ(GetProfileStringEx(L"app", L"parttmp", ini), L"");
  }
}

// As a program ended half-way left the record: the next start removes the
// file it names under the start's key when it is a file named "*.tmp", and
// nothing else.
TEST_F(SettingsTest, TheNextStartRemovesOnlyARecordedFileOfOursUnderItsKey) {
  struct Case {
    const char* what;
    const wchar_t* name;
    const wchar_t* key;  // the record's
    bool folder;
    bool held;          // open in another program
    bool removed;
    // A record is dropped once its file is gone or is not one to remove. It stays when the file is
    // in use, so that a later start can try again, and when it lies under another key, which is
    // not looked at.
    bool recordKept;
  } cases[] = {
      {"a partial file", L"book.q7folio.tmp", L"parttmp", false, false, true, false},
      {"the atomic write's name in capitals", L"BW1A2F.TMP", L"parttmp", false, false, true, false},
      {"a file not named .tmp", L"other.tmp.q7bks", L"parttmp", false, false, false, false},
      {"a folder", L"folder.tmp", L"parttmp", true, false, false, false},
      {"a file recorded under another key", L"theirs.tmp", L"othertmp", false, false, false, true},
      {"a file still in use", L"held.tmp", L"parttmp", false, true, false, true},
  };
  for (bool ini : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (ini ? ", reg.ini" : ", registry"));
      const std::wstring path = dir_ / c.name;
      if (c.folder) {
        ASSERT_TRUE(CreateFolderPath(path));
      } else {
        ASSERT_TRUE(bwtest::WriteBytes(path, "x"));
      }
      // Share mode 0 refuses every other opening of the file, deletion included, for as long as
      // this handle is open.
      HANDLE held = c.held ? CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
      ASSERT_EQ(held != INVALID_HANDLE_VALUE, c.held);
      ASSERT_TRUE(WriteProfileStringEx(L"app", c.key, path.c_str(), ini));
      // The key is the same for all cases, while the record was written under the case's own key.
      RemoveRecordedTemporaryFile(L"parttmp", ini);
      // Closed before the clean-up below, which could not delete the file otherwise.
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
      EXPECT_EQ(PathExists(path) == kPathMissing, c.removed) << std::string(path.begin(), path.end());
      EXPECT_EQ(GetProfileStringEx(L"app", c.key, ini), c.recordKept ? path : L"");
      // A null value deletes the setting, so the next case starts without a record.
      WriteProfileStringEx(L"app", c.key, nullptr, ini);
      if (c.folder) {
        DeleteFolder(path);
      } else {
        DeleteFileW(path.c_str());
      }
    }
  }
  // A record of a file that is gone already is cleared.
  WriteProfileStringEx(L"app", L"parttmp", (dir_ / L"gone.tmp").c_str(), false);
  RemoveRecordedTemporaryFile(L"parttmp", false);
  EXPECT_EQ(GetProfileStringEx(L"app", L"parttmp", false), L"");
}

namespace {

// Fails every step of one kind.
FileStep g_failedStep = FileStep::kSetting;
int g_failedSteps = 0;
// Returning false makes the step fail. Calls with `done` set and steps of other kinds pass and are
// not counted.
bool FailSteps(FileStep step, bool done) {
  if (done || step != g_failedStep) return true;
  ++g_failedSteps;
  return false;
}

}  // namespace

// A setting that must survive a power cut: written, replaced and deleted in
// both stores; each write is one step of the user-file seam, and one that
// fails leaves the value before (in reg.ini the file byte for byte) and no
// file beside it.
TEST_F(SettingsTest, ADurableStringIsWrittenWholeOrNotAtAll) {
  for (bool ini : {false, true}) {
    SCOPED_TRACE(ini ? "reg.ini" : "registry");
    // A neighbouring value, to show that replacing reg.ini as a whole loses nothing else in it.
    ASSERT_TRUE(WriteProfileIntEx(L"app", L"other", 7, ini));
    ASSERT_TRUE(WriteProfileStringDurable(L"app", L"datadir", L"D:\\Library", ini));
    EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", ini), L"D:\\Library");
    ASSERT_TRUE(WriteProfileStringDurable(L"app", L"datadir", L"E:\\本棚", ini));
    EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", ini), L"E:\\本棚");
    EXPECT_EQ(GetProfileIntEx(L"app", L"other", 0, ini), 7);

    const std::string fileBefore = bwtest::ReadBytes(GetRegIniPath());
    // The registry write as a whole; reg.ini's copy when it would replace the file.
    g_failedStep = ini ? FileStep::kMove : FileStep::kSetting;
    g_failedSteps = 0;
    // The hook stays in force until it is cleared. The checks up to that point are EXPECT ones,
    // which do not leave the test, so a failure cannot carry the hook into later tests.
    SetFileStepHookForTesting(FailSteps);
    EXPECT_FALSE(WriteProfileStringDurable(L"app", L"datadir", L"F:\\Elsewhere", ini));
    EXPECT_FALSE(WriteProfileStringDurable(L"app", L"datadir", nullptr, ini));
    SetFileStepHookForTesting(nullptr);
    // One failed step for the replacement and one for the deletion. A higher count would mean that
    // a write was tried again or took more than one such step.
    EXPECT_EQ(g_failedSteps, 2);
    EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", ini), L"E:\\本棚");
    if (ini) {
      EXPECT_EQ(bwtest::ReadBytes(GetRegIniPath()), fileBefore);
    }
    // The new copy is written beside reg.ini under this name, and a failed replacement must not
    // leave it behind.
    EXPECT_EQ(PathExists(GetRegIniPath() + L".new"), kPathMissing);

    ASSERT_TRUE(WriteProfileStringDurable(L"app", L"datadir", nullptr, ini));
    EXPECT_EQ(GetProfileStringEx(L"app", L"datadir", ini), L"");
    EXPECT_TRUE(WriteProfileStringDurable(L"app", L"datadir", nullptr, ini));  // already gone
  }
}
