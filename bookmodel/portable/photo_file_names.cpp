/*
 * Names are compared and picked in a folded lower-case form, so that spellings differing in case
 * alone count as one. The namer keeps two sets of folded strings, whole names and stems: Add fills
 * both, IsPhoto asks the first, Fits asks the second as well as the list of the book's own names.
 * Choose tries names until one passes Fits and the caller's check, then adds it itself. Photos
 * already in the book have to be added before Choose names new ones, or their stems count as free.
 */
#include "bookmodel/portable/photo_file_names.h"

#include "foundation/portable/file_names.h"

namespace {

char16_t FoldedUnit(char16_t c) {
  // 0xD7 is the multiplication sign and 0x3A2 is unassigned, so neither has a lower case 0x20
  // above it.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
    return char16_t(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
  // Latin Extended-A: upper case at even units, lower case after it (but
  // for the runs that pair the other way round).
  if (c >= 0x100 && c <= 0x17F) {
    // In these runs the upper case sits at odd units: 0x139 folds to 0x13A, while elsewhere 0x100
    // folds to 0x101.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddPairs ? (c % 2 == 1) : (c % 2 == 0 && c != 0x138 && c != 0x178)) return char16_t(c + 1);
  }
  return c;
}

std::u16string StemOf(const std::u16string& name) {
  // The last dot alone counts: "a.b.jpg" gives "a.b", and ".jpg" gives an empty stem.
  const size_t dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::u16string FoldedName(const std::u16string& name) {
  std::u16string folded = name;
  for (char16_t& c : folded) c = FoldedUnit(c);
  return folded;
}

bool IsBookOwnName(const std::u16string& name) {
  static const char16_t* const kOwn[] = {u"data",    u"frontcover.jpg", u"backcover.jpg", u"spine.jpg", u"bgm",
                                         u"layout",  u"layout.2",       u"pubimg",        u"@frcvr@",   u"@spcvr@",
                                         u"@bkcvr@", u"add",            u"dra",           u"cache",     u"scache"};
  const std::u16string folded = FoldedName(name);
  for (const char16_t* own : kOwn)
    if (folded == own) return true;
  return IsKeptDataCopyName(name);
}

bool IsKeptDataCopyName(const std::u16string& name) {
  const std::u16string folded = FoldedName(name);
  // 12 is 4 + 8: the prefix and the suffix cannot overlap, and size() - 8 cannot wrap. The
  // shortest match is "data.refused".
  return folded.size() >= 12 && folded.compare(0, 4, u"data") == 0 &&
         folded.compare(folded.size() - 8, 8, u".refused") == 0;
}

void PhotoNamer::Add(const std::u16string& name) {
  const std::u16string folded = FoldedName(name);
  names_.insert(folded);
  stems_.insert(StemOf(folded));
}

bool PhotoNamer::IsPhoto(const std::u16string& name) const { return names_.count(FoldedName(name)) > 0; }

bool PhotoNamer::Fits(const std::u16string& name) const {
  // The extension plays no part, so "A.jpg" in the book keeps out "a.png".
  return !IsBookOwnName(name) && !stems_.count(StemOf(FoldedName(name)));
}

std::u16string PhotoNamer::Choose(const std::u16string& wanted) {
  const size_t dot = wanted.find_last_of(u'.');
  std::u16string stem = dot == std::u16string::npos ? wanted : wanted.substr(0, dot);
  std::u16string ext = dot == std::u16string::npos ? u"" : wanted.substr(dot);
  // A kept copy of the data file stays one whatever number its stem gets:
  // the number goes after its whole name.
  if (IsKeptDataCopyName(wanted)) {
    stem = wanted;
    ext.clear();
  }
  std::u16string name = wanted;
  for (unsigned long long n = 0; !Fits(name) || (taken_ && taken_(name)); ++n) {
    std::u16string suffix = u"_";
    const size_t digits = suffix.size();
    for (unsigned long long v = n;; v /= 10) {
      // Digits come lowest first, each put right after the underscore: 12 inserts 2, then 1, and
      // reads "_12".
      suffix.insert(suffix.begin() + digits, char16_t(u'0' + v % 10));
      if (v < 10) break;
    }
    // The number stays whole within the longest name a folder entry may have.
    std::u16string base = stem;
    if (base.size() + suffix.size() + ext.size() > kMaxFileNameUnits && suffix.size() + ext.size() < kMaxFileNameUnits)
      base.resize(kMaxFileNameUnits - suffix.size() - ext.size());
    name = base + suffix + ext;
  }
  Add(name);
  return name;
}
