// The shell association under HKEY_CLASSES_ROOT, with an extension of the
// test's own (removed again whatever happens), and the reg.ini string writer.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/settings.h"
#include "foundation/storage_env.h"
#include "foundation/testing/test_support.h"
#include "manager/shell/file_association.h"
#include "manager/tests/registry_tree.h"

namespace {

using mtest::ReadRegistryTree;
using mtest::StringValue;
using Tree = mtest::RegistryTree;

// Registers a made-up file extension and compares the registry keys that result, read back as one
// map, with the expected ones. The fixture's constructor and destructor both call Clean, so a test
// starts without leftovers and its keys are removed even when an ASSERT returns early. The process
// id in the extension keeps test programs running at the same time off each other's keys. The
// reg.ini test at the end needs no fixture and works on a file in a temporary folder.
struct FileAssociation : ::testing::Test {
  FileAssociation() : extension(L"BwTestAssoc" + std::to_wstring(GetCurrentProcessId())) { Clean(); }
  ~FileAssociation() override { Clean(); }
  void Clean() {
    DeleteRegistryTree(HKEY_CLASSES_ROOT, L"." + extension);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, extension + L"file");
  }
  Tree Read() {
    Tree tree;
    ReadRegistryTree(HKEY_CLASSES_ROOT, L"." + extension, tree);
    ReadRegistryTree(HKEY_CLASSES_ROOT, extension + L"file", tree);
    return tree;
  }
  const std::wstring extension;
  const std::wstring program = L"C:\\Program Files\\Shelfwright\\shelfwright.bin";
};

TEST_F(FileAssociation, WritesTheClassAndRebuildsItWhole) {
  ASSERT_TRUE(RegisterFileType(extension, program, 3));
  const std::wstring cls = extension + L"file";
  // Each map key is the registry path, a bar and the value name, which is empty here because these
  // are default values. The 3 passed above comes back as the icon index after the comma.
  const Tree expected = {
      {L"." + extension + L"|", StringValue(REG_SZ, cls)},
      {cls + L"\\shell\\open\\command|",
       StringValue(REG_EXPAND_SZ, L"\"C:\\Program Files\\Shelfwright\\shelfwright.bin\" \"%1\"")},
      {cls + L"\\DefaultIcon|", StringValue(REG_EXPAND_SZ, L"\"C:\\Program Files\\Shelfwright\\shelfwright.bin\",3")},
  };
  Tree first = Read();
  EXPECT_EQ(first, expected);

  // What an earlier installation left under the class key goes.
  HKEY stale;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (cls + L"\\shell\\open\\ddeexec\\topic").c_str(), 0, nullptr, 0,
                            KEY_WRITE, nullptr, &stale, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminator: 7 characters of 2 bytes make 14.
  RegSetValueExW(stale, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"System"), 14);
  RegCloseKey(stale);
  // Proves that Read sees the stale key; without this the last comparison could pass with the key
  // still there.
  ASSERT_NE(Read(), expected);

  ASSERT_TRUE(RegisterFileType(extension, program, 3));
  EXPECT_EQ(Read(), expected);
}

TEST_F(FileAssociation, DeleteRegistryTreeRemovesEverythingBelow) {
  HKEY key;
  // Creates a and a\b on the way to c, so the delete has to go down several levels as well as
  // across to the sibling d.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (extension + L"file\\a\\b\\c").c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (extension + L"file\\d").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(DeleteRegistryTree(HKEY_CLASSES_ROOT, extension + L"file"));
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, (extension + L"file").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_FALSE(DeleteRegistryTree(HKEY_CLASSES_ROOT, extension + L"file"));  // nothing left to open
  EXPECT_FALSE(DeleteRegistryTree(HKEY_CLASSES_ROOT, L""));                  // never the parent itself
}

TEST(ProfileStrings, ANullValueRemovesTheKeyFromRegIni) {
  bwtest::TempDir dir;
  // The path is shared by the whole program, so it is put back at the end. The checks between are
  // EXPECTs, which carry on after a failure and so still reach that line.
  const std::wstring saved = GetRegIniPath();
  SetRegIniPath(dir / L"reg.ini");
  EXPECT_TRUE(WriteProfileStringEx(L"app", L"bkstitle", L"Garden", true));
  // A second key in the same section shows that the null removes one key and not the section.
  EXPECT_TRUE(WriteProfileStringEx(L"app", L"other", L"kept", true));
  EXPECT_EQ(GetProfileStringEx(L"app", L"bkstitle", true), L"Garden");
  EXPECT_TRUE(WriteProfileStringEx(L"app", L"bkstitle", nullptr, true));
  EXPECT_EQ(GetProfileStringEx(L"app", L"bkstitle", true), L"");
  EXPECT_EQ(GetProfileStringEx(L"app", L"other", true), L"kept");
  SetRegIniPath(saved);
}

}  // namespace
