/*
 * Turns raw start-up facts into plain results: an edition with its words, parsed switches, an
 * opening plan, a packed window position and a user record. Nothing is kept between calls. The
 * file system is reached only through the callbacks in StartEnvironment, which PlanStart asks one
 * after another and no further once the mode is settled. In switches, text without digits reads as
 * 0 and numbers out of range stop at the nearest end.
 */
#include "editor/shell/portable/startup_rules.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool StartsWith(const std::u16string& s, const char16_t* prefix) {
  size_t n = std::char_traits<char16_t>::length(prefix);
  return s.size() >= n && s.compare(0, n, prefix) == 0;
}

bool IsOneOf(int value, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

int DigitValue(char16_t c, int base) {
  int v = -1;
  if (c >= u'0' && c <= u'9') v = c - u'0';
  else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
  // A digit too large for the base counts as none, so 'a' ends a decimal number but is 10 in a
  // hexadecimal one.
  return v < base ? v : -1;
}

// Like the C library's number readers: blanks, an optional sign, digits up
// to the first other character; values beyond the range stop at its ends.
int64_t ReadDecimal(const std::u16string& s, size_t pos, int64_t lowest, int64_t highest) {
  while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) negative = s[pos++] == u'-';
  uint64_t magnitude = 0;
  // INT64_MIN has no positive counterpart, so 1 is added before the sign change and again after
  // it, in unsigned. For INT32_MIN the limit is 2147483648.
  const uint64_t limit = negative ? uint64_t(-(lowest + 1)) + 1 : uint64_t(highest);
  for (; pos < s.size(); ++pos) {
    int d = DigitValue(s[pos], 10);
    if (d < 0) break;
    // The test comes before the multiplication so that nothing wraps. With limit 2147483647,
    // 214748364 followed by 7 still fits exactly; followed by 8, (limit - 8) / 10 is 214748363 and
    // the value sticks at the limit.
    magnitude = magnitude > (limit - uint64_t(d)) / 10 ? limit : magnitude * 10 + uint64_t(d);
  }
  if (negative) return magnitude == limit ? lowest : -int64_t(magnitude);
  return int64_t(magnitude);
}

uint32_t ReadHex(const std::u16string& s, size_t pos) {
  while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
  if (pos + 1 < s.size() && s[pos] == u'0' && (s[pos + 1] == u'x' || s[pos + 1] == u'X')) pos += 2;
  uint32_t value = 0;
  for (; pos < s.size(); ++pos) {
    int d = DigitValue(s[pos], 16);
    if (d < 0) break;
    // Above 0x0FFFFFFF there is no room for another digit, so a ninth significant digit gives
    // 0xFFFFFFFF, and further ones leave it there.
    value = value > (UINT32_MAX >> 4) ? UINT32_MAX : (value << 4) | uint32_t(d);
  }
  return value;
}

std::u16string AsciiLower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The path without trailing separators (a drive root keeps its own).
std::u16string TrimSeparators(std::u16string path) {
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  return path;
}

std::u16string LastComponent(const std::u16string& path) {
  size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string FolderOf(const std::u16string& path) {
  size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

}  // namespace

int EditionCodeFromQ7Data(const uint8_t* bytes, size_t size) {
  return bytes && size >= 257 ? bytes[256] : -1;
}

EditionChoice DecideEdition(const EditionFacts& facts) {
  const bool ja = facts.japanese;
  EditionChoice c;
  c.title = facts.programName;
  const int code = facts.q7dataCode;
  // With another code, even 3, the edition stays 0 until a marker or the manager sets it.
  if (IsOneOf(code, {1, 2, 9, 7})) {
    c.edition = code;
    c.title = EditionTitle(code, ja);
    c.imageClipboardFormat = code == 1 ? u"Q7CBDATALUMIMGS"
                             : code == 2 ? u"Q7CBDATARIMGS"
                             : code == 9 ? u"Q7CBDATARLEIMGS"
                                         : u"Q7CBDATAOZKIMGS";
  }
  // Markers of a distributed copy change only the code; the last one found wins.
  if (facts.rampartMarker) c.edition = 2, c.readOnlyCopy = true;
  if (facts.ozkMarker) c.edition = 7, c.readOnlyCopy = true;
  if (facts.stewardMarker) c.edition = 3, c.readOnlyCopy = true;
  // Editions 1, 2, 7 and 9 keep their code and title and take just the version source from here.
  // Edition 3 set by a marker is not in the list, so it gets the manager's title.
  if (facts.managerBeside) {
    if (!IsOneOf(c.edition, {1, 2, 7, 9})) {
      c.edition = 3;
      c.title = ManagerTitle(code, ja);
    }
    c.version = VersionSource::kManagerFile;
  }
  if (!IsOneOf(c.edition, {1, 2, 3, 7, 9})) {
    c.edition = 0;
    c.title = ja ? u"ブック" : u"Book";
    c.version = VersionSource::kOwnFile;
  }
  switch (c.edition) {
    case 1: c.webFolder = ja ? u"q7lumen" : u"q7lumen_e"; break;
    case 2: c.webFolder = u"q7rampart"; break;
    case 9: c.webFolder = u"q7vurozezid"; break;
    case 7: c.webFolder = u"q7ozk"; break;
    case 3: c.webFolder = ja ? u"q7steward" : u"q7steward_e"; break;
    default: c.webFolder = ja ? u"q7tomepile" : u"q7tomepile_e"; break;
  }
  if (c.edition == 2 || c.edition == 9) {
    c.bookWord = u"工事写真台帳";
    c.imageWord = u"写真";
  } else if (c.edition == 7) {
    c.bookWord = u"写真帳";
    c.imageWord = u"写真";
  } else {
    c.bookWord = ja ? u"ブック" : u"Book";
    c.imageWord = ja ? u"画像" : u"Image";
  }
  return c;
}

StartSwitches ParseSwitches(const std::vector<std::u16string>& args) {
  StartSwitches s;
  for (const std::u16string& a : args) {
    // The numbers given to the readers are the prefix lengths, here 9. A value switch given twice
    // keeps the later value.
    if (StartsWith(a, u"mngchwnd=")) {
      s.managerWindow = int32_t(ReadHex(a, 9));
    } else if (StartsWith(a, u"pAppSvr=")) {
      s.linkServer = ReadDecimal(a, 8, INT64_MIN, INT64_MAX);
    } else if (StartsWith(a, u"pAppCli=")) {
      s.linkClient = ReadDecimal(a, 8, INT64_MIN, INT64_MAX);
    } else if (StartsWith(a, u"importdir=")) {
      s.importDir = a.substr(10);
    } else if (a == u"nobanner") {
      s.noBanner = true;
    } else if (StartsWith(a, u"sp=")) {
      s.startSpread = int32_t(ReadDecimal(a, 3, INT32_MIN, INT32_MAX));
    } else if (StartsWith(a, u"ss")) {
      s.slideshow = true;
    } else if (StartsWith(a, u"bookroot")) {
      s.bookRootGiven = true;
      // Index 9 skips the character after the eight of "bookroot". With nothing beyond it the root
      // stays empty although bookRootGiven is true.
      s.bookRoot = a.size() > 9 ? a.substr(9) : std::u16string();
    } else if (StartsWith(a, u"recycle")) {
      s.recycle = true;
    }
  }
  return s;
}

StartPlan PlanStart(bool hasArgument, const std::u16string& argument, const StartEnvironment& env) {
  StartPlan plan;
  const std::u16string copyData = env.programFolder + u"data\\data";
  if (!hasArgument) {
    // A disc or folder copy of a book: its data file below the program.
    if (env.loadForViewing(copyData)) {
      plan.mode = StartMode::kViewer;
      plan.readOnlyCopy = true;
      plan.dataFile = copyData;
      plan.bookDir = FolderOf(copyData);
    }
    return plan;
  }
  // "data\data" names the copy below the program wherever the start was made.
  const bool copyArgument = argument == u"data\\data";
  std::u16string longPath;
  if (!env.longPath(copyArgument ? copyData : argument, longPath)) {
    plan.mode = StartMode::kInvalidPath;
    return plan;
  }
  // A path ending in a backslash would otherwise have an empty last component, and the shelf
  // folder below would come out one level too deep.
  longPath = TrimSeparators(longPath);
  const std::u16string name = AsciiLower(LastComponent(longPath));
  if (name == u"book.dat") return plan;  // an older single-file book: the default book
  if (name == u"data") {
    // A "data" file named by another path never counts as a read-only copy; for the copy argument
    // the program folder must also refuse a new file.
    plan.readOnlyCopy = copyArgument && !env.folderAcceptsNewFile(env.programFolder);
    plan.bookDir = FolderOf(longPath);
    plan.dataFile = longPath;
    plan.mode = env.loadForViewing(longPath) ? StartMode::kViewer : StartMode::kViewerLoadFailed;
    return plan;
  }
  if (env.fileExists(longPath + u"\\data")) {
    plan.mode = StartMode::kEditBookFolder;
    plan.bookDir = longPath;
    // D:\shelf\books\one gives D:\shelf.
    plan.shelfDir = FolderOf(FolderOf(longPath));
  }
  return plan;
}

int32_t PackWindowPosition(int32_t left, int32_t top) {
  // Without the mask, the sign bits of a negative left would overwrite top: left -8 with top 100
  // packs to 0x0064FFF8.
  return int32_t((uint32_t(top) << 16) | (uint32_t(left) & 0xFFFFu));
}

UserInfo UserInfoFromBytes(const uint8_t* bytes, size_t size) {
  static_assert(sizeof(UserInfo) == kUserInfoBytes, "the stored record is 520 bytes");
  UserInfo info;
  if (bytes) memcpy(&info, bytes, std::min(size, kUserInfoBytes));
  // A null or short value leaves zeros in the rest. The last unit of each field is overwritten in
  // any case, so a stored text filling all 128 units loses its last one.
  info.name[kUserInfoTextUnits - 1] = 0;
  info.mail[kUserInfoTextUnits - 1] = 0;
  return info;
}
