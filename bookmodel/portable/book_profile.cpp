/*
 * Translates between the fixed little-endian fields of the profile block and plain values, and
 * supplies the defaults for new blocks, ledger labels and cover fonts. Font and page-number
 * records are converted field by field, so the stored form does not depend on how the compiler
 * pads a struct. FillEditionLabels and ResolveCoverFont write the defaults they pick back into the
 * block, so later plain reads of those fields see the same values.
 */
#include "bookmodel/portable/book_profile.h"

#include <cstring>

namespace po = profile_offset;

PortableLogFont PortableLogFont::Read(const uint8_t* p) {
  PortableLogFont f;
  f.height = GetLE32s(p);
  f.width = GetLE32s(p + 4);
  f.escapement = GetLE32s(p + 8);
  f.orientation = GetLE32s(p + 12);
  f.weight = GetLE32s(p + 16);
  f.italic = p[20];
  f.underline = p[21];
  f.strikeOut = p[22];
  f.charSet = p[23];
  f.outPrecision = p[24];
  f.clipPrecision = p[25];
  f.quality = p[26];
  f.pitchAndFamily = p[27];
  // The name runs from byte 28 to 91: unit 31 lies at 28 + 62 = 90 and ends the 92-byte record.
  for (int i = 0; i < 32; ++i) f.faceName[i] = char16_t(GetLE16(p + 28 + 2 * i));
  return f;
}

void PortableLogFont::Write(uint8_t* p) const {
  PutLE32(p, uint32_t(height));
  PutLE32(p + 4, uint32_t(width));
  PutLE32(p + 8, uint32_t(escapement));
  PutLE32(p + 12, uint32_t(orientation));
  PutLE32(p + 16, uint32_t(weight));
  p[20] = italic;
  p[21] = underline;
  p[22] = strikeOut;
  p[23] = charSet;
  p[24] = outPrecision;
  p[25] = clipPrecision;
  p[26] = quality;
  p[27] = pitchAndFamily;
  for (int i = 0; i < 32; ++i) PutLE16(p + 28 + 2 * i, uint16_t(faceName[i]));
}

std::u16string PortableLogFont::Face() const {
  std::u16string face;
  for (char16_t c : faceName) {
    if (!c) break;
    face.push_back(c);
  }
  return face;
}

void PortableLogFont::SetFace(const std::u16string& face) {
  // Clearing all 32 units first removes the tail of a longer old name, which operator== would
  // otherwise still see. Copying at most 31 units keeps the last one as the NUL.
  memset(faceName, 0, sizeof faceName);
  for (size_t i = 0; i < face.size() && i < 31; ++i) faceName[i] = face[i];
}

// Compares the stored forms, so units behind the NUL of a face count too: two fonts with equal
// Face() results can still differ.
bool PortableLogFont::operator==(const PortableLogFont& o) const {
  uint8_t a[kSize], b[kSize];
  Write(a);
  o.Write(b);
  return memcmp(a, b, kSize) == 0;
}

_PAGENUMSTYLE _PAGENUMSTYLE::Read(const uint8_t* p) {
  _PAGENUMSTYLE s;
  s.position = GetLE32s(p);
  s.font = PortableLogFont::Read(p + 4);
  // The font takes bytes 4 to 95, so the colour starts at 4 + 92 = 96.
  s.colour = GetLE32(p + 96);
  s.offset = GetLE32s(p + 100);
  return s;
}

void _PAGENUMSTYLE::Write(uint8_t* p) const {
  PutLE32(p, uint32_t(position));
  font.Write(p + 4);
  PutLE32(p + 96, colour);
  PutLE32(p + 100, uint32_t(offset));
}

namespace {
// Expects 1..6, which both callers check first. Index 5 gives 2352 + 4 * 40 = 2512; index 6 gives
// 4418.
size_t SortItemOffset(int index) {
  // Names 1..5 follow each other; the sixth lives apart.
  return index == 6 ? po::kSortItemName6 : po::kSortItemNames + size_t(index - 1) * 40;
}
}  // namespace

std::u16string _BOOKPROFILE::SortItemName(int index) const {
  // An index out of range reads as an empty name, just like a name that was never set.
  if (index < 1 || index > 6) return {};
  return Text(SortItemOffset(index), kLedgerLabelUnits);
}

void _BOOKPROFILE::SetSortItemName(int index, const std::u16string& t) {
  if (index < 1 || index > 6) return;
  SetText(SortItemOffset(index), kLedgerLabelUnits, t);
}

void InitNewProfile(_BOOKPROFILE& profile, const std::function<uint8_t()>& randomByte) {
  memset(profile.bytes, 0, sizeof profile.bytes);
  profile.SetPageSize(kDefaultPageWidth, kDefaultPageHeight);
  profile.SetU8(po::kShowTitle, 1);
  profile.SetU8(po::kShowAuthor, 1);
  // Called once per channel in the order red, green, blue. A random byte of 200 gives 127 + 200 %
  // 129 = 198, so the result stays within 127..255.
  for (int i = 0; i < 3; ++i) profile.SetU8(po::kCoverColour + i, uint8_t(127 + randomByte() % 129));
  profile.SetShownSpread(kShownFrontCover);
  profile.SetI32(po::kLedgerPhoto, -1);
  profile.SetI32(po::kManagerInt4404, 1024);
  profile.SetU8(po::kRichTextZoom, 8);
}

void FillEditionLabels(_BOOKPROFILE& profile, int edition) {
  struct Label {
    size_t offset;
    const char16_t* construction;  // editions 2 and 9
    const char16_t* album;         // edition 7
  };
  static const Label kLabels[] = {
      {po::kLedgerHeading, u"工事写真台帳", u"写真帳"},
      {po::kLedgerLabelRow1, u"工事番号", u"整理番号"},
      {po::kLedgerLabelRow2, u"工事名称", u"タイトル"},
      {po::kLedgerLabelRow3, u"工事箇所", u"撮影場所"},
      {po::kLedgerLabelRow4, u"工期", u"撮影時期"},
      {po::kLedgerLabelRow5, u"施工者", u"作成者"},
  };
  for (const Label& label : kLabels) {
    // A zero first code unit means the label is empty; a label with text keeps its wording.
    if (profile.U16(label.offset) == 0)
      profile.SetText(label.offset, kLedgerLabelUnits, edition == 7 ? label.album : label.construction);
    // Runs for stored labels as well, so one that fills its field gets a NUL. For the heading this
    // is offset 4056 + 38 = 4094, the last unit before the next label at 4096.
    profile.SetU16(label.offset + 2 * (kLedgerLabelUnits - 1), 0);
  }
}

bool IsLedgerEdition(int edition) { return edition == 2 || edition == 7 || edition == 9; }

namespace {
const char16_t kGothic[] = u"ＭＳ ゴシック";
const char16_t kMincho[] = u"ＭＳ 明朝";

size_t FontOffset(CoverFontKind kind) {
  switch (kind) {
    case CoverFontKind::kTitle:
      return po::kTitleFont;
    case CoverFontKind::kAuthor:
      return po::kAuthorFont;
    default:
      return po::kHeadingFont;
  }
}
}  // namespace

PortableLogFont DefaultCoverFont(CoverFontKind kind, int edition, bool japaneseSystem) {
  PortableLogFont f;
  f.charSet = 1;
  f.weight = 400;
  f.height = kind == CoverFontKind::kTitle ? 18 : 12;
  f.SetFace(japaneseSystem ? kGothic : u"Arial");
  // Ledger editions override only part of the general defaults: the title keeps the face chosen by
  // system language, while author and heading get fixed Japanese faces. A negative LOGFONT height
  // measures the character, a positive one the whole cell.
  if (IsLedgerEdition(edition)) {
    switch (kind) {
      case CoverFontKind::kTitle:
        f.height = -15;
        break;
      case CoverFontKind::kAuthor:
        f.SetFace(kMincho);
        f.height = -15;
        f.weight = 700;
        break;
      case CoverFontKind::kHeading:
        f.SetFace(kGothic);
        f.height = -30;
        break;
    }
  }
  return f;
}

PortableLogFont ResolveCoverFont(_BOOKPROFILE& profile, CoverFontKind kind, int edition, bool japaneseSystem) {
  size_t offset = FontOffset(kind);
  PortableLogFont f = profile.Font(offset);
  std::u16string face = f.Face();
  bool reset = face.empty() ||
               (kind != CoverFontKind::kHeading && (edition == 2 || edition == 9) && face == u"Arial");
  if (reset) {
    // Replaces the whole record, so height, weight and the other attributes are reset along with
    // the face.
    f = DefaultCoverFont(kind, edition, japaneseSystem);
    profile.SetFont(offset, f);
  }
  return f;
}
