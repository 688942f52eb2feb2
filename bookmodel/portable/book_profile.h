// The 65536-byte book profile block, stored byte for byte in book data files
// and book files. Accessors read and write the fields at their fixed offsets;
// bytes no accessor names are carried unchanged. Values that index tables or
// divide are range-checked where they are used (see the *ForUse accessors):
// the stored bytes of a damaged profile are never rewritten behind the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "bookmodel/portable/byte_io.h"

constexpr size_t kProfileSize = 65536;
constexpr size_t kOldProfileSize = 4464;  // what files before version 2.0 store

// LOGFONTW as stored (92 bytes).
struct PortableLogFont {
  int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  char16_t faceName[32] = {};

  static constexpr size_t kSize = 92;
  static PortableLogFont Read(const uint8_t* p);
  void Write(uint8_t* p) const;
  // The face up to its NUL, never past the 32 units of the field.
  std::u16string Face() const;
  void SetFace(const std::u16string& face);
  bool operator==(const PortableLogFont& o) const;
};

// Page-number style (104 bytes): position 0..6, font, colour, offset 0..30.
struct _PAGENUMSTYLE {
  int32_t position = 0;
  PortableLogFont font;
  uint32_t colour = 0;
  int32_t offset = 0;

  static constexpr size_t kSize = 104;
  static _PAGENUMSTYLE Read(const uint8_t* p);
  void Write(uint8_t* p) const;
};

// Binding margin: position 0..3 and amount in steps of 25 spread units.
struct BindingMargin {
  uint8_t position = 0;
  int8_t amount = 0;
};

namespace profile_offset {
constexpr size_t kBookId = 0, kTitle = 200, kLedgerRow1Value = 400, kLedgerRow3Value = 600, kAuthor = 800,
                 kLedgerRow4Value = 1000;
constexpr size_t kRightToLeft = 1400, kPageNumbersHidden = 1401, kPageWidth = 1402, kPageHeight = 1404,
                 kSpineWidth = 1406, kImageCount = 1408;
constexpr size_t kPngPages = 1817;
constexpr size_t kTitlePosition = 1946, kShowTitle = 1947, kShowAuthor = 1948, kTitleFont = 1952,
                 kAuthorFont = 2044, kTitleColour = 2136, kAuthorColour = 2140, kCoverColour = 2144,
                 kMusicNotOffered = 2147;
constexpr size_t kSortItemNames = 2352;  // five names of 20 units: 2352, 2392, 2432, 2472, 2512
constexpr size_t kShownSpread = 2970;
constexpr size_t kPublisherText = 3170, kPublisherAddress = 3370, kPublisherKind = 3770, kPublisherFont = 3772,
                 kPublisherColour = 3864, kPublisherPosition = 3868, kPublisherRect = 3872;
constexpr size_t kOldLayoutCode = 3888, kPaperType = 3890, kPaperCell = 3892, kBindingMargin = 3894,
                 kLedgerPhoto = 3896;
constexpr size_t kHeadingFont = 3960, kHeadingColour = 4052, kLedgerHeading = 4056, kLedgerLabelRow2 = 4096,
                 kLedgerLabelRow5 = 4136, kLedgerLabelRow1 = 4176, kLedgerLabelRow3 = 4216,
                 kLedgerLabelRow4 = 4256;
constexpr size_t kOld4404 = 4298, kLedgerVariant = 4300, kPageTurnSound = 4301;
constexpr size_t kManagerByte4303 = 4303, kManagerByte4304 = 4304, kManagerBlock4308 = 4308,
                 kManagerInt4400 = 4400, kManagerInt4404 = 4404;
constexpr size_t kShowPublisher = 4410, kRichTextZoom = 4411, kLayoutGroup = 4412, kLayoutSlot = 4414,
                 kUserLayout = 4416, kSortItemName6 = 4418, kUserLayoutMirrored = 4458, kPageTurnType = 4459,
                 kManagerByte4460 = 4460, kPageNumberStyle = 4464;
}  // namespace profile_offset

constexpr size_t kProfileTextUnits = 100;   // id, title, author and cover values
constexpr size_t kLedgerLabelUnits = 20;    // ledger heading and labels, sort-item names
constexpr size_t kPublisherAddressUnits = 200;

constexpr uint16_t kDefaultPageWidth = 512, kDefaultPageHeight = 768;
constexpr int16_t kShownFrontCover = -2, kShownBackCover = -1;

struct _BOOKPROFILE {
  alignas(4) uint8_t bytes[kProfileSize];

  // Raw fields.
  uint8_t U8(size_t off) const { return bytes[off]; }
  void SetU8(size_t off, uint8_t v) { bytes[off] = v; }
  uint16_t U16(size_t off) const { return GetLE16(bytes + off); }
  void SetU16(size_t off, uint16_t v) { PutLE16(bytes + off, v); }
  int32_t I32(size_t off) const { return GetLE32s(bytes + off); }
  uint32_t U32(size_t off) const { return GetLE32(bytes + off); }
  void SetI32(size_t off, int32_t v) { PutLE32(bytes + off, uint32_t(v)); }
  void SetU32(size_t off, uint32_t v) { PutLE32(bytes + off, v); }
  std::u16string Text(size_t off, size_t units) const { return GetUtf16Field(bytes + off, units); }
  void SetText(size_t off, size_t units, const std::u16string& t) { PutUtf16Field(bytes + off, units, t); }
  PortableLogFont Font(size_t off) const { return PortableLogFont::Read(bytes + off); }
  void SetFont(size_t off, const PortableLogFont& f) { f.Write(bytes + off); }

  // Identity and texts.
  std::u16string BookId() const { return Text(profile_offset::kBookId, kProfileTextUnits); }
  void SetBookId(const std::u16string& t) { SetText(profile_offset::kBookId, kProfileTextUnits, t); }
  std::u16string Title() const { return Text(profile_offset::kTitle, kProfileTextUnits); }
  void SetTitle(const std::u16string& t) { SetText(profile_offset::kTitle, kProfileTextUnits, t); }
  std::u16string Author() const { return Text(profile_offset::kAuthor, kProfileTextUnits); }
  void SetAuthor(const std::u16string& t) { SetText(profile_offset::kAuthor, kProfileTextUnits, t); }
  std::u16string PublisherText() const { return Text(profile_offset::kPublisherText, kProfileTextUnits); }
  std::u16string PublisherAddress() const {
    return Text(profile_offset::kPublisherAddress, kPublisherAddressUnits);
  }
  // Sort-item names 1..6 (20 units each).
  std::u16string SortItemName(int index) const;
  void SetSortItemName(int index, const std::u16string& t);

  // Book and pages.
  bool RightToLeft() const { return bytes[profile_offset::kRightToLeft] != 0; }
  void SetRightToLeft(bool v) { bytes[profile_offset::kRightToLeft] = v ? 1 : 0; }
  bool PageNumbersHidden() const { return bytes[profile_offset::kPageNumbersHidden] != 0; }
  uint16_t PageWidth() const { return U16(profile_offset::kPageWidth); }
  uint16_t PageHeight() const { return U16(profile_offset::kPageHeight); }
  void SetPageSize(uint16_t w, uint16_t h) {
    SetU16(profile_offset::kPageWidth, w);
    SetU16(profile_offset::kPageHeight, h);
  }
  // The page size for arithmetic: a stored 0 reads as the default, so no
  // caller ever divides by zero.
  int PageWidthForUse() const { return PageWidth() ? PageWidth() : kDefaultPageWidth; }
  int PageHeightForUse() const { return PageHeight() ? PageHeight() : kDefaultPageHeight; }
  uint16_t SpineWidth() const { return U16(profile_offset::kSpineWidth); }
  void SetSpineWidth(uint16_t v) { SetU16(profile_offset::kSpineWidth, v); }
  int32_t ImageCount() const { return I32(profile_offset::kImageCount); }
  void SetImageCount(int32_t v) { SetI32(profile_offset::kImageCount, v); }
  bool PngPages() const { return bytes[profile_offset::kPngPages] != 0; }

  // Cover.
  int8_t TitlePosition() const { return int8_t(bytes[profile_offset::kTitlePosition]); }
  int TitlePositionForUse() const { return InRangeOr(TitlePosition(), 0, 8, 0); }
  bool ShowTitle() const { return bytes[profile_offset::kShowTitle] != 0; }
  bool ShowAuthor() const { return bytes[profile_offset::kShowAuthor] != 0; }
  uint32_t TitleColour() const { return U32(profile_offset::kTitleColour); }
  uint32_t AuthorColour() const { return U32(profile_offset::kAuthorColour); }
  uint8_t CoverRed() const { return bytes[profile_offset::kCoverColour]; }
  uint8_t CoverGreen() const { return bytes[profile_offset::kCoverColour + 1]; }
  uint8_t CoverBlue() const { return bytes[profile_offset::kCoverColour + 2]; }
  bool MusicNotOffered() const { return bytes[profile_offset::kMusicNotOffered] != 0; }
  int16_t ShownSpread() const { return int16_t(U16(profile_offset::kShownSpread)); }
  void SetShownSpread(int16_t v) { SetU16(profile_offset::kShownSpread, uint16_t(v)); }
  uint8_t PublisherKind() const { return bytes[profile_offset::kPublisherKind]; }
  int8_t PublisherPosition() const { return int8_t(bytes[profile_offset::kPublisherPosition]); }
  int PublisherPositionForUse() const { return InRangeOr(PublisherPosition(), 0, 8, 0); }
  bool ShowPublisher() const { return bytes[profile_offset::kShowPublisher] != 0; }
  int32_t LedgerPhoto() const { return I32(profile_offset::kLedgerPhoto); }

  // Layout, paper, page numbers.
  uint16_t OldLayoutCode() const { return U16(profile_offset::kOldLayoutCode); }
  void SetOldLayoutCode(uint16_t v) { SetU16(profile_offset::kOldLayoutCode, v); }
  uint16_t PaperType() const { return U16(profile_offset::kPaperType); }
  void SetPaperType(uint16_t v) { SetU16(profile_offset::kPaperType, v); }
  uint16_t PaperCell() const { return U16(profile_offset::kPaperCell); }
  void SetPaperCell(uint16_t v) { SetU16(profile_offset::kPaperCell, v); }
  int PaperTypeForUse() const { return PaperType() <= 3 ? PaperType() : 0; }
  int PaperCellForUse() const { return PaperCell() <= 5 ? PaperCell() : 0; }
  BindingMargin Margin() const {
    return {bytes[profile_offset::kBindingMargin], int8_t(bytes[profile_offset::kBindingMargin + 1])};
  }
  void SetMargin(BindingMargin m) {
    bytes[profile_offset::kBindingMargin] = m.position;
    bytes[profile_offset::kBindingMargin + 1] = uint8_t(m.amount);
  }
  uint16_t LayoutGroup() const { return U16(profile_offset::kLayoutGroup); }
  uint16_t LayoutSlot() const { return U16(profile_offset::kLayoutSlot); }
  void SetLayoutChoice(uint16_t group, uint16_t slot) {
    SetU16(profile_offset::kLayoutGroup, group);
    SetU16(profile_offset::kLayoutSlot, slot);
  }
  bool UsesUserLayout() const { return bytes[profile_offset::kUserLayout] != 0; }
  void SetUsesUserLayout(bool v) { bytes[profile_offset::kUserLayout] = v ? 1 : 0; }
  bool UserLayoutMirrored() const { return bytes[profile_offset::kUserLayoutMirrored] != 0; }
  _PAGENUMSTYLE PageNumberStyle() const { return _PAGENUMSTYLE::Read(bytes + profile_offset::kPageNumberStyle); }
  void SetPageNumberStyle(const _PAGENUMSTYLE& s) { s.Write(bytes + profile_offset::kPageNumberStyle); }
  uint8_t RichTextZoom() const { return bytes[profile_offset::kRichTextZoom]; }

  // Page turning.
  bool PageTurnSound() const { return bytes[profile_offset::kPageTurnSound] != 0; }
  uint8_t PageTurnType() const { return bytes[profile_offset::kPageTurnType]; }
  void SetPageTurnType(uint8_t v) { bytes[profile_offset::kPageTurnType] = v; }
  uint8_t LedgerVariant() const { return bytes[profile_offset::kLedgerVariant]; }

 private:
  static int InRangeOr(int v, int lo, int hi, int fallback) { return v >= lo && v <= hi ? v : fallback; }
};
static_assert(sizeof(_BOOKPROFILE) == kProfileSize);

// A new book's block: zero except the defaults (page 512 x 768, title and
// author shown, cover colour 127 + 0..128 per channel from `randomByte`,
// shown spread -2, ledger photo -1, 4404 = 1024, rich-text zoom 8).
void InitNewProfile(_BOOKPROFILE& profile, const std::function<uint8_t()>& randomByte);

// Editions 2, 7 and 9 are ledgers: labelled photo records, not free layouts.
bool IsLedgerEdition(int edition);

// The six ledger labels of editions 2, 7 and 9: empty ones get the edition's
// default, and each is cut at its 20th code unit.
void FillEditionLabels(_BOOKPROFILE& profile, int edition);

enum class CoverFontKind { kTitle, kAuthor, kHeading };
// The default cover font for the edition and the system language.
PortableLogFont DefaultCoverFont(CoverFontKind kind, int edition, bool japaneseSystem);
// The stored font, or the default (then also stored) when its face is empty;
// editions 2 and 9 also reset a title or author face of exactly "Arial".
PortableLogFont ResolveCoverFont(_BOOKPROFILE& profile, CoverFontKind kind, int edition, bool japaneseSystem);
