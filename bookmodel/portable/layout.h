// Layout positions: the predefined table, the layout file ("layout.2",
// ".Q7LAYOUT") and the older headerless "layout" file, the validation of a
// book's layout choice and the mapping of a position to pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bookmodel/portable/book_profile.h"
#include "bookmodel/portable/byte_io.h"

// A rectangle in spread units (0..10000 across the spread) or in pixels.
struct SpreadRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SpreadRect&) const = default;
  bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// One layout area. Kind 0 fits the photo inside its rectangle, any other kind
// fills it; mode places the frame's text: 0 centred, 1 top, 2 bottom.
struct CFramePos {
  int32_t kind = 0;
  int32_t mode = 1;
  SpreadRect photo;
  SpreadRect text;
  bool operator==(const CFramePos&) const = default;

  // The stored order: photo rectangle, kind, text rectangle, mode.
  static constexpr size_t kRecordSize = 40;
  static CFramePos Read(const uint8_t* p);
  void Write(uint8_t* p) const;
};

constexpr int kLayoutGroups = 8;
constexpr int kLayoutSlots = 32;
constexpr int kLayoutAreas = 8;
// The most positions a layout file may hold: the largest count of the
// predefined table. Every spread gets one frame per position, so a file of
// thousands would make books of thousands of frames a spread.
constexpr int kMaxLayoutPositions = kLayoutAreas;

struct _LAYOUTGROUP {
  char16_t nameJa[32];
  char16_t nameEn[32];
  int32_t positions;  // photos per spread: group index + 1
  int32_t layouts;    // slots in use
  struct Slot {
    int32_t bitmapId;
    CFramePos areas[kLayoutAreas];
  } slots[kLayoutSlots];
};

// The eight predefined groups; groups 2, 4 and 6 hold no layouts.
const _LAYOUTGROUP* GetLayoutGroups();

struct LayoutChoice {
  int group = 0;
  int slot = 0;
  bool operator==(const LayoutChoice&) const = default;
};
bool IsValidLayoutChoice(LayoutChoice choice);
// Validates the profile's group and slot, or converts an old layout code, by
// edition; afterwards the old code is 255 (converted).
void NormalizeLayoutChoice(_BOOKPROFILE& profile, int edition);
// The positions of the profile's predefined choice. A choice outside the
// table (a damaged profile) gives the edition's default layout instead; the
// profile is not changed.
void GetPredefinedPositions(const _BOOKPROFILE& profile, int edition, std::vector<CFramePos>& out);

// Layout files.
enum class LayoutFileResult {
  kRead,                // positions (and the style of version 1.1) read
  kUnsupportedVersion,  // "Brambleworx LayoutFile" of another version
  kInvalid,             // anything else, a count outside 1..kMaxLayoutPositions or records past the end
};
// Reads a whole layout file. On anything but kRead `out` and `style` are left
// untouched: a damaged file yields no positions, never part of a layout.
LayoutFileResult ParseLayoutFile(const uint8_t* data, size_t size, std::vector<CFramePos>& out,
                                 _PAGENUMSTYLE* style);
// The older "layout": a count and the records, no magic and no style.
LayoutFileResult ParseOldLayoutFile(const uint8_t* data, size_t size, std::vector<CFramePos>& out);
// Version 1.1 with a zero style block.
void WriteLayoutFileBytes(const std::vector<CFramePos>& positions, ByteSink& sink);

// Pixel rectangle of a position's photo or text rectangle in a width x height
// spread image: mirrored for right-to-left binding, moved by the binding
// margin (null for user layouts), then scaled with rounding half up.
void CalcFrameImageRect(const CFramePos& position, const BindingMargin* margin, int width, int height,
                        SpreadRect* out, bool mirror);
void CalcFrameTextRect(const CFramePos& position, const BindingMargin* margin, int width, int height,
                       SpreadRect* out, bool mirror);

// round(value * scale / 10000), halves up, in 64-bit arithmetic.
int32_t ScaleSpreadUnits(int64_t value, int64_t scale);
