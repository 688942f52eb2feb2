/*
 * Tests the decisions made at program start and exit as tables of input and expected result. Facts
 * about the program's surroundings become an edition, the argument list becomes switches, and the
 * argument with a file system becomes a start mode and folders. Two smaller rules pack a window
 * position into one number and turn raw bytes into a user record. The file system is a set of
 * callbacks answering from sets of paths, so a row states its whole disk. In the three larger
 * tables a trace carries the row's name, since a failed string comparison there shows only that
 * the strings differ.
 */
#include "editor/shell/portable/startup_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The filler 0xEE (238) differs from the codes used in the tests, so reading a neighbouring offset
// gives a wrong number. With a size of 256 the last index is 255, so there is no byte to hold the
// code and it is dropped.
std::vector<uint8_t> Q7Data(size_t size, uint8_t code) {
  std::vector<uint8_t> bytes(size, 0xEE);
  if (size > 256) bytes[256] = code;
  return bytes;
}

// The code is the byte at offset 256, so 257 bytes is the smallest file that has one. A missing
// code is -1, which no byte value from 0 to 255 can equal. Null data with size 0 gives the same
// answer.
TEST(EditionRules, EditionCodeNeedsAFileOfAtLeast257Bytes) {
  auto short256 = Q7Data(256, 2), exact257 = Q7Data(257, 2), longer = Q7Data(4096, 9);
  EXPECT_EQ(EditionCodeFromQ7Data(short256.data(), short256.size()), -1);
  EXPECT_EQ(EditionCodeFromQ7Data(exact257.data(), exact257.size()), 2);
  EXPECT_EQ(EditionCodeFromQ7Data(longer.data(), longer.size()), 9);
  EXPECT_EQ(EditionCodeFromQ7Data(nullptr, 0), -1);
}

// One row: the facts and the expected value of each result field the loop compares. Rows are
// filled by position, so a new field has to go in at the same place in all of them.
struct EditionCase {
  const char* what;
  EditionFacts facts;
  int edition;
  std::u16string title;
  std::u16string format;
  bool readOnly;
  VersionSource version;
  std::u16string webFolder, bookWord, imageWord;
};

// The flags go by position: rampart, ozk, steward, manager, japanese. The program name is the same
// for all rows, so an expected title of "Pagewright" means that the title was taken from the facts
// and not from the edition.
EditionFacts Facts(int code, bool rampart, bool ozk, bool steward, bool manager, bool japanese) {
  EditionFacts f;
  f.q7dataCode = code;
  f.rampartMarker = rampart;
  f.ozkMarker = ozk;
  f.stewardMarker = steward;
  f.managerBeside = manager;
  f.japanese = japanese;
  f.programName = u"Pagewright";
  return f;
}

// The byte and the markers decide different things. With byte 1 and the rampart marker, the marker
// sets edition 2, the web folder and the words, while title and clipboard format still come from
// byte 1. A marker also makes the copy read-only; the manager beside the program does not, but it
// changes where the version comes from.
TEST(EditionRules, EditionTable) {
  // Expected titles come from EditionTitle itself, so this table checks which title is chosen and
  // not how it is worded.
  const std::u16string lumenEn = EditionTitle(1, false), lumenJa = EditionTitle(1, true);
  const EditionCase cases[] = {
      {"nothing beside: plain editor", Facts(-1, 0, 0, 0, 0, false), 0, u"Book", u"", false, VersionSource::kOwnFile,
       u"q7tomepile_e", u"Book", u"Image"},
      {"plain editor, Japanese", Facts(-1, 0, 0, 0, 0, true), 0, u"ブック", u"", false, VersionSource::kOwnFile,
       u"q7tomepile", u"ブック", u"画像"},
      {"byte 1", Facts(1, 0, 0, 0, 0, false), 1, lumenEn, u"Q7CBDATALUMIMGS", false, VersionSource::kNone,
       u"q7lumen_e", u"Book", u"Image"},
      {"byte 1, Japanese", Facts(1, 0, 0, 0, 0, true), 1, lumenJa, u"Q7CBDATALUMIMGS", false, VersionSource::kNone,
       u"q7lumen", u"ブック", u"画像"},
      {"byte 2 uses Japanese words everywhere", Facts(2, 0, 0, 0, 0, false), 2, EditionTitle(2, true),
       u"Q7CBDATARIMGS", false, VersionSource::kNone, u"q7rampart", u"工事写真台帳", u"写真"},
      {"byte 9", Facts(9, 0, 0, 0, 0, false), 9, EditionTitle(9, true), u"Q7CBDATARLEIMGS", false,
       VersionSource::kNone, u"q7vurozezid", u"工事写真台帳", u"写真"},
      {"byte 7", Facts(7, 0, 0, 0, 0, false), 7, EditionTitle(7, true), u"Q7CBDATAOZKIMGS", false,
       VersionSource::kNone, u"q7ozk", u"写真帳", u"写真"},
      {"byte 3 alone changes nothing", Facts(3, 0, 0, 0, 0, false), 0, u"Book", u"", false, VersionSource::kOwnFile,
       u"q7tomepile_e", u"Book", u"Image"},
      {"byte 1 with rampartdata: edition 2, edition-1 title and format stay", Facts(1, 1, 0, 0, 0, false), 2,
       lumenEn, u"Q7CBDATALUMIMGS", true, VersionSource::kNone, u"q7rampart", u"工事写真台帳", u"写真"},
      {"rampartdata alone: the program's name stays the title", Facts(-1, 1, 0, 0, 0, false), 2, u"Pagewright", u"",
       true, VersionSource::kNone, u"q7rampart", u"工事写真台帳", u"写真"},
      {"ozkdata alone", Facts(-1, 0, 1, 0, 0, true), 7, u"Pagewright", u"", true, VersionSource::kNone, u"q7ozk",
       u"写真帳", u"写真"},
      {"the last marker wins", Facts(-1, 1, 1, 1, 0, false), 3, u"Pagewright", u"", true, VersionSource::kNone,
       u"q7steward_e", u"Book", u"Image"},
      {"manager beside, no edition byte", Facts(-1, 0, 0, 0, 1, false), 3, ManagerTitle(-1, false), u"", false,
       VersionSource::kManagerFile, u"q7steward_e", u"Book", u"Image"},
      {"manager beside, byte 3", Facts(3, 0, 0, 0, 1, true), 3, EditionTitle(3, true), u"", false,
       VersionSource::kManagerFile, u"q7steward", u"ブック", u"画像"},
      {"manager beside, byte 1: stays 1 with the manager's version", Facts(1, 0, 0, 0, 1, false), 1, lumenEn,
       u"Q7CBDATALUMIMGS", false, VersionSource::kManagerFile, u"q7lumen_e", u"Book", u"Image"},
      {"manager beside a rampartdata copy", Facts(-1, 1, 0, 0, 1, false), 2, u"Pagewright", u"", true,
       VersionSource::kManagerFile, u"q7rampart", u"工事写真台帳", u"写真"},
  };
  for (const EditionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditionChoice got = DecideEdition(c.facts);
    EXPECT_EQ(got.edition, c.edition);
    EXPECT_TRUE(got.title == c.title);
    EXPECT_TRUE(got.imageClipboardFormat == c.format);
    EXPECT_EQ(got.readOnlyCopy, c.readOnly);
    // Compared as int so that a failure prints two plain numbers.
    EXPECT_EQ(int(got.version), int(c.version));
    EXPECT_TRUE(got.webFolder == c.webFolder);
    EXPECT_TRUE(got.bookWord == c.bookWord);
    EXPECT_TRUE(got.imageWord == c.imageWord);
  }
}

// Six editions in two languages make 12 calls. The set merges the equal pair of editions 2, 7 and
// 9, which leaves 12 - 3 = 9. A title shared by two editions would lower the count.
TEST(EditionRules, TitlesAreDistinctAndFitTheApplicationName) {
  std::set<std::u16string> titles;
  for (int e : {1, 2, 3, 4, 7, 9})
    for (bool ja : {false, true}) {
      std::u16string t = EditionTitle(e, ja);
      EXPECT_FALSE(t.empty());
      EXPECT_LT(t.size(), 256u);
      titles.insert(t);
    }
  EXPECT_EQ(titles.size(), 9u);  // 2, 7 and 9 have one title each
}

// Each expected value starts from a default StartSwitches, so a row also checks that its argument
// leaves the other switches alone.
TEST(SwitchRules, SwitchTable) {
  struct Case {
    const char* what;
    std::vector<std::u16string> args;
    StartSwitches expected;
  };
  // Builds an expected value by applying one change to the defaults, so a row names just the
  // fields it expects to differ.
  auto with = [](auto change) {
    StartSwitches s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"nothing", {u"C:\\p\\Pagewright.bin"}, StartSwitches{}},
      {"nobanner whole", {u"x", u"nobanner"}, with([](StartSwitches& s) { s.noBanner = true; })},
      {"nobanner as a prefix is nothing", {u"nobanners", u"xnobanner"}, StartSwitches{}},
      {"sp=5x gives 5", {u"sp=5x"}, with([](StartSwitches& s) { s.startSpread = 5; })},
      {"sp=-1 back cover", {u"sp=-1"}, with([](StartSwitches& s) { s.startSpread = -1; })},
      {"sp= junk gives 0", {u"sp=abc"}, with([](StartSwitches& s) { s.startSpread = 0; })},
      {"sp= huge stops at the range", {u"sp=99999999999999"},
       with([](StartSwitches& s) { s.startSpread = INT32_MAX; })},
      {"ss with anything after it", {u"ssanything"}, with([](StartSwitches& s) { s.slideshow = true; })},
      {"bookroot=", {u"bookroot=C:\\root"}, with([](StartSwitches& s) {
         // The flag is kept apart from the value because a bare "bookroot" also counts as given,
         // with an empty folder. Testing the string alone could not tell that from no switch.
         s.bookRootGiven = true;
         s.bookRoot = u"C:\\root";
       })},
      {"bookroot= with blanks, as its quoted argument is split", {u"bookroot=C:\\My Data\\Q7Folio"},
       with([](StartSwitches& s) {
         s.bookRootGiven = true;
         s.bookRoot = u"C:\\My Data\\Q7Folio";
       })},
      {"bookroot alone has an empty value", {u"bookroot"}, with([](StartSwitches& s) { s.bookRootGiven = true; })},
      {"recycle", {u"recycle"}, with([](StartSwitches& s) { s.recycle = true; })},
      {"mngchwnd= hexadecimal", {u"mngchwnd=1a2B"}, with([](StartSwitches& s) { s.managerWindow = 0x1A2B; })},
      {"mngchwnd= junk", {u"mngchwnd=zz"}, StartSwitches{}},
      {"importdir=", {u"importdir=C:\\in"}, with([](StartSwitches& s) { s.importDir = u"C:\\in"; })},
      {"link numbers are only numbers", {u"pAppSvr=12345", u"pAppCli=-9223372036854775808"},
       with([](StartSwitches& s) {
         s.linkServer = 12345;
         // INT64_MIN stands here because C++ reads -9223372036854775808 as a minus applied to
         // 9223372036854775808, which does not fit a signed 64-bit number.
         s.linkClient = INT64_MIN;
       })},
      {"prefixes are case-sensitive", {u"SP=4", u"Recycle", u"SS"}, StartSwitches{}},
      {"the manager's launch", {u"Pagewright.bin", u"C:\\r\\00000001\\00000003", u"bookroot=C:\\r", u"recycle",
                                u"mngchwnd=10a"},
       with([](StartSwitches& s) {
         // The program name and the book path in front of the switches match no switch and leave
         // no trace in the result. The window number is hexadecimal: 10a is 266.
         s.bookRootGiven = true;
         s.bookRoot = u"C:\\r";
         s.recycle = true;
         s.managerWindow = 0x10A;
       })},
      {"the manager's launch with a link", {u"Pagewright.bin", u"C:\\r\\00000001\\00000003", u"bookroot=C:\\r",
                                            u"mngchwnd=10a", u"pAppSvr=140737488355328", u"pAppCli=4096"},
       with([](StartSwitches& s) {
         s.bookRootGiven = true;
         s.bookRoot = u"C:\\r";
         s.managerWindow = 0x10A;
         // This is 2 to the power 47. Its low 32 bits are all zero, so a link number cut to 32
         // bits would arrive as 0 and fail here.
         s.linkServer = 140737488355328;
         s.linkClient = 4096;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartSwitches got = ParseSwitches(c.args);
    // The comparison goes field by field, so a field added to StartSwitches is not checked until
    // it gets its own line here.
    const StartSwitches& e = c.expected;
    EXPECT_EQ(got.managerWindow, e.managerWindow);
    EXPECT_EQ(got.linkServer, e.linkServer);
    EXPECT_EQ(got.linkClient, e.linkClient);
    EXPECT_TRUE(got.importDir == e.importDir);
    EXPECT_EQ(got.noBanner, e.noBanner);
    EXPECT_EQ(got.startSpread, e.startSpread);
    EXPECT_EQ(got.slideshow, e.slideshow);
    EXPECT_EQ(got.bookRootGiven, e.bookRootGiven);
    EXPECT_TRUE(got.bookRoot == e.bookRoot);
    EXPECT_EQ(got.recycle, e.recycle);
  }
}

// A file system of a few paths: files that exist and data files that load.
struct FakeDisk {
  // Existing and loading are separate: a path in loadable need not be in files. Lookups compare
  // exact strings, including case, so the DATA row lists its path in capitals. Rows fill these
  // sets by position, then the writable flag.
  std::set<std::u16string> files, loadable, missing;  // missing: no long form
  bool programFolderWritable = true;
  std::vector<std::u16string> loaded;

  // The callbacks hold a pointer to this disk, so the disk must outlive the environment. The table
  // loop meets this by keeping the disk in its row while PlanStart runs.
  StartEnvironment Environment() {
    StartEnvironment env;
    env.programFolder = u"C:\\prog\\";
    // A path in missing fails and leaves the output alone. Any other path comes back unchanged, so
    // rows must give paths in their long form already.
    env.longPath = [this](const std::u16string& p, std::u16string& out) {
      if (missing.count(p)) return false;
      out = p;
      return true;
    };
    env.fileExists = [this](const std::u16string& p) { return files.count(p) > 0; };
    env.loadForViewing = [this](const std::u16string& p) {
      loaded.push_back(p);
      return loadable.count(p) > 0;
    };
    // The folder asked about is ignored; one flag answers for whichever folder it is.
    env.folderAcceptsNewFile = [this](const std::u16string&) { return programFolderWritable; };
    return env;
  }
};

// The shelf folder is two levels above an edited book: C:\r\s\b gives C:\r. The viewer rows leave
// it empty. The copy below the program is read-only when no argument is given, even though the
// folder is writable, while the argument data\data makes it read-only only if the program folder
// refuses new files.
TEST(ModeRules, ModeTable) {
  struct Case {
    const char* what;
    bool hasArgument;
    std::u16string argument;
    FakeDisk disk;
    StartMode mode;
    bool readOnly;
    std::u16string bookDir, shelfDir;
  };
  Case cases[] = {
      {"book folder with data", true, u"C:\\root\\00000001\\00000002", {{u"C:\\root\\00000001\\00000002\\data"}},
       StartMode::kEditBookFolder, false, u"C:\\root\\00000001\\00000002", u"C:\\root"},
      {"book folder with a trailing backslash", true, u"C:\\r\\s\\b\\", {{u"C:\\r\\s\\b\\data"}},
       StartMode::kEditBookFolder, false, u"C:\\r\\s\\b", u"C:\\r"},
      {"a data file", true, u"C:\\r\\s\\b\\data", {{}, {u"C:\\r\\s\\b\\data"}}, StartMode::kViewer, false,
       u"C:\\r\\s\\b", u""},
      {"a DATA file in other case", true, u"C:\\r\\s\\b\\DATA", {{}, {u"C:\\r\\s\\b\\DATA"}}, StartMode::kViewer,
       false, u"C:\\r\\s\\b", u""},
      {"a data file that does not load", true, u"C:\\b\\data", {}, StartMode::kViewerLoadFailed, false, u"C:\\b",
       u""},
      {"book.dat", true, u"C:\\r\\s\\b\\book.dat", {{u"C:\\r\\s\\b\\data"}}, StartMode::kEditDefaultBook, false, u"",
       u""},
      {"a folder without data", true, u"C:\\somewhere", {}, StartMode::kEditDefaultBook, false, u"", u""},
      {"a path with no long form", true, u"C:\\gone", {{}, {}, {u"C:\\gone"}}, StartMode::kInvalidPath, false, u"",
       u""},
      {"no argument, a copy below the program", false, u"", {{}, {u"C:\\prog\\data\\data"}}, StartMode::kViewer, true,
       u"C:\\prog\\data", u""},
      {"no argument, nothing loads", false, u"", {}, StartMode::kEditDefaultBook, false, u"", u""},
      {"data\\data on a read-only medium", true, u"data\\data", {{}, {u"C:\\prog\\data\\data"}, {}, false},
       StartMode::kViewer, true, u"C:\\prog\\data", u""},
      {"data\\data in a writable folder", true, u"data\\data", {{}, {u"C:\\prog\\data\\data"}}, StartMode::kViewer,
       false, u"C:\\prog\\data", u""},
  };
  // The rows are not const because Environment() needs a disk it may change: loading records the
  // path.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartPlan plan = PlanStart(c.hasArgument, c.argument, c.disk.Environment());
    EXPECT_EQ(int(plan.mode), int(c.mode));
    EXPECT_EQ(plan.readOnlyCopy, c.readOnly);
    EXPECT_TRUE(plan.bookDir == c.bookDir);
    EXPECT_TRUE(plan.shelfDir == c.shelfDir);
  }
}

// The top goes into the high 16 bits and the left into the low 16, so 100,50 gives 50 x 65536 +
// 100 = 3276900. The left must be cut to 16 bits first: -20 becomes 0xFFEC, where its sign bits
// would otherwise overwrite the top. A left of 70000 does not fit and wraps to 4464.
TEST(ExitRules, PackedWindowPosition) {
  struct Case {
    int32_t left, top, code;
  };
  const Case cases[] = {
      {100, 50, 3276900},
      {-20, 5, (5 << 16) | 0xFFEC},
      {-8, 10, (10 << 16) | 0xFFF8},
      {0, 0, 0},
      {70000, 1, (1 << 16) | (70000 & 0xFFFF)},
      {5, -1, int32_t(0xFFFF0005u)},
  };
  for (const Case& c : cases) EXPECT_EQ(PackWindowPosition(c.left, c.top), c.code) << c.left << "," << c.top;
}

// Every pair of these bytes is a nonzero UTF-16 unit, so a text can end only where the conversion
// puts a terminator. A length of one less than the field shows that the last unit is kept for it.
TEST(UserRecord, CopiedByItsSizeAndTerminated) {
  std::vector<uint8_t> full(600, 'A');  // longer than the record, no terminators anywhere
  UserInfo info = UserInfoFromBytes(full.data(), full.size());
  EXPECT_EQ(std::u16string(info.name).size(), kUserInfoTextUnits - 1);
  EXPECT_EQ(std::u16string(info.mail).size(), kUserInfoTextUnits - 1);

  // The name starts at byte 8, two bytes a letter with the low byte first. The input stops right
  // after the third letter without a terminator, so the rest of the record must read as zero: the
  // name ends at "Joe" and the mail is empty.
  std::vector<uint8_t> part(8 + 6, 0);
  part[8] = 'J', part[10] = 'o', part[12] = 'e';
  info = UserInfoFromBytes(part.data(), part.size());
  EXPECT_TRUE(std::u16string(info.name) == u"Joe");
  EXPECT_TRUE(std::u16string(info.mail).empty());
  info = UserInfoFromBytes(nullptr, 0);
  EXPECT_TRUE(std::u16string(info.name).empty());
}

}  // namespace
