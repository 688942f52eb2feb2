// The free objects of a spread: clip art, attached files, link areas and
// shapes. Each record carries its spread (negative: shown on every spread);
// coordinates are spread units, x stored mirrored for right-to-left binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bookmodel/portable/byte_io.h"
#include "bookmodel/portable/layout.h"

struct _SPCA {
  int32_t spread = 0;
  int32_t category = 0;  // clip-art bitmap id 30050..30060
  int32_t item = 0;      // cell in the category's bitmap
  int32_t centreX = 5000, centreY = 5000;

  static constexpr size_t kSize = 20;
  static _SPCA Read(const uint8_t* p);
  void Write(uint8_t* p) const;
  int32_t Spread() const { return spread; }
  bool operator==(const _SPCA&) const = default;
};

constexpr size_t kSpaddPathUnits = 200;
struct _SPADD {
  int32_t spread = 0;
  SpreadRect rect;
  std::u16string path;  // the copy inside the book's "add" folder (at most 199 units)
  int32_t showControls = 0;

  static constexpr size_t kSize = 544;
  static _SPADD Read(const uint8_t* p);
  void Write(uint8_t* p) const;
  int32_t Spread() const { return spread; }
  bool operator==(const _SPADD&) const = default;
};

constexpr size_t kSplinkAddressUnits = 260;
struct _SPLINK {
  int32_t spread = 0;
  SpreadRect rect;
  int32_t target = -1;      // spread to turn to; -1 opens the address
  std::u16string address;   // at most 259 units

  static constexpr size_t kSize = 544;
  static _SPLINK Read(const uint8_t* p);
  void Write(uint8_t* p) const;
  int32_t Spread() const { return spread; }
  bool operator==(const _SPLINK&) const = default;
};

enum ShapeKind : int32_t {
  kShapeArrow = 0,
  kShapeRectangle = 1,
  kShapeEllipse = 2,
  kShapeRectCallout = 3,
  kShapeEllipseCallout = 4,
};

struct _SPSHAPE {
  int32_t kind = kShapeArrow;
  int32_t spread = 0;  // the second field: byte offset 4
  int32_t lineWidth = 1;
  uint32_t colour = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // arrow start and head, callout tip at point 2
  int32_t headSize = 4;
  SpreadRect box;

  static constexpr size_t kSize = 52;
  static _SPSHAPE Read(const uint8_t* p);
  void Write(uint8_t* p) const;
  int32_t Spread() const { return spread; }
  bool operator==(const _SPSHAPE&) const = default;
};

// Every coordinate the editor stores lies within one spread's width or
// height beyond each edge of the spread: a drag keeps the grabbed point on
// the page, so an object can stand at most its own size (at most the spread)
// off it, and the unused points of a rectangle or an ellipse lie just off its
// top-left corner (10010 mirrored). The range is the same mirrored. The pixel
// conversions below keep to it; readers of foreign records accept it.
constexpr int32_t kObjectUnitsMin = -10000, kObjectUnitsMax = 20000;
constexpr bool InObjectUnits(int64_t v) { return v >= kObjectUnitsMin && v <= kObjectUnitsMax; }

// Turning "every spread" on and off keeps the home spread: n <-> -n, and
// 0 <-> -10000000.
constexpr int32_t kEverySpreadFromZero = -10000000;
int32_t ToggleEverySpread(int32_t spread);

// Object blocks: an int32 count, then the records.
template <class Record>
void WriteObjectBlock(const std::vector<Record>& records, ByteSink& sink);
// Reads a block whose records all lie inside the bytes; a block that claims
// more records than remain reads the whole records that fit. Returns the
// bytes consumed (0 when not even the count fits).
template <class Record>
size_t ReadObjectBlock(const uint8_t* data, size_t size, std::vector<Record>& out);

// Clip-art categories.
struct ClipArtCategory {
  int32_t bitmapId;
  const char16_t* nameJa;
  const char16_t* nameEn;
  int32_t items;
  int32_t cellWidth, cellHeight;  // pixels at the profile's page height
};
const ClipArtCategory* GetClipArtCategories(size_t* count);
const ClipArtCategory* FindClipArtCategory(int32_t bitmapId);  // null when not in the table

// Pixel conversions; w x h is the pixel size of the whole spread image. The
// conversions from pixels keep their results within the object units.
SpreadRect SpreadRectToPixels(const SpreadRect& stored, int w, int h, bool rightToLeft);
SpreadRect SpaddRectFromPixels(const SpreadRect& pixels, int w, int h, bool rightToLeft);  // no rounding
SpreadRect ShapeRectFromPixels(const SpreadRect& pixels, int w, int h, bool rightToLeft);  // rounded
SpreadRect SpcaToPixels(const _SPCA& ca, int w, int h, int pageHeight, bool rightToLeft);
void SpcaCentreFromPixels(_SPCA& ca, const SpreadRect& pixels, int w, int h, bool rightToLeft);
_SPSHAPE SpshapeFromPixels(int32_t kind, int32_t spread, int32_t lineWidth, uint32_t colour, const SpreadRect& pixelBox,
                           int32_t px1, int32_t py1, int32_t px2, int32_t py2, int w, int h, bool rightToLeft);
void SpshapeToPixels(const _SPSHAPE& shape, int w, int h, bool rightToLeft, SpreadRect* box, int32_t* x1,
                     int32_t* y1, int32_t* x2, int32_t* y2);
