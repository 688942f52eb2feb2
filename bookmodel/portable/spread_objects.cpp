/*
 * Stores the objects placed on spreads and converts their positions between spread units, 10000 to
 * the full width or height, and pixels. Records are read and written field by field at fixed
 * offsets, and the block functions put a 32-bit count in front of them. On the way to pixels a
 * position is mirrored for right-to-left binding and then scaled; on the way back it is scaled
 * first and mirrored last, so the records hold positions as for left-to-right binding. The scaling
 * works in 64 bits on operands limited beforehand.
 */
#include "bookmodel/portable/spread_objects.h"

#include <cstring>

namespace {
SpreadRect ReadRect(const uint8_t* p) { return {GetLE32s(p), GetLE32s(p + 4), GetLE32s(p + 8), GetLE32s(p + 12)}; }
void WriteRect(uint8_t* p, const SpreadRect& r) {
  PutLE32(p, uint32_t(r.left));
  PutLE32(p + 4, uint32_t(r.top));
  PutLE32(p + 8, uint32_t(r.right));
  PutLE32(p + 12, uint32_t(r.bottom));
}
}  // namespace

_SPCA _SPCA::Read(const uint8_t* p) {
  _SPCA r;
  r.spread = GetLE32s(p);
  r.category = GetLE32s(p + 4);
  r.item = GetLE32s(p + 8);
  r.centreX = GetLE32s(p + 12);
  r.centreY = GetLE32s(p + 16);
  return r;
}

void _SPCA::Write(uint8_t* p) const {
  const int32_t f[5] = {spread, category, item, centreX, centreY};
  for (int i = 0; i < 5; ++i) PutLE32(p + 4 * i, uint32_t(f[i]));
}

_SPADD _SPADD::Read(const uint8_t* p) {
  _SPADD r;
  r.spread = GetLE32s(p);
  r.rect = ReadRect(p + 4);
  r.path = GetUtf16Field(p + 20, kSpaddPathUnits - 1);  // the last unit is always the terminator
  r.showControls = GetLE32s(p + 420);
  return r;
}

void _SPADD::Write(uint8_t* p) const {
  // WriteObjectBlock uses one buffer for all its records, so bytes that no field sets would
  // otherwise carry leftovers of the record before.
  memset(p, 0, kSize);
  PutLE32(p, uint32_t(spread));
  WriteRect(p + 4, rect);
  PutUtf16Field(p + 20, kSpaddPathUnits, path);
  PutLE32(p + 420, uint32_t(showControls));
}

_SPLINK _SPLINK::Read(const uint8_t* p) {
  _SPLINK r;
  r.spread = GetLE32s(p);
  r.rect = ReadRect(p + 4);
  r.target = GetLE32s(p + 20);
  // The field's last unit is left out here too, as with the path of _SPADD.
  r.address = GetUtf16Field(p + 24, kSplinkAddressUnits - 1);
  return r;
}

void _SPLINK::Write(uint8_t* p) const {
  memset(p, 0, kSize);
  PutLE32(p, uint32_t(spread));
  WriteRect(p + 4, rect);
  PutLE32(p + 20, uint32_t(target));
  PutUtf16Field(p + 24, kSplinkAddressUnits, address);
}

_SPSHAPE _SPSHAPE::Read(const uint8_t* p) {
  _SPSHAPE r;
  r.kind = GetLE32s(p);
  r.spread = GetLE32s(p + 4);
  r.lineWidth = GetLE32s(p + 8);
  r.colour = GetLE32(p + 12);
  r.x1 = GetLE32s(p + 16);
  r.y1 = GetLE32s(p + 20);
  r.x2 = GetLE32s(p + 24);
  r.y2 = GetLE32s(p + 28);
  r.headSize = GetLE32s(p + 32);
  r.box = ReadRect(p + 36);
  return r;
}

void _SPSHAPE::Write(uint8_t* p) const {
  // Unlike the other records, this one starts with the kind and has the spread second. The nine
  // values fill bytes 0 to 35, and the box follows at 36.
  const int32_t f[9] = {kind, spread, lineWidth, int32_t(colour), x1, y1, x2, y2, headSize};
  for (int i = 0; i < 9; ++i) PutLE32(p + 4 * i, uint32_t(f[i]));
  WriteRect(p + 36, box);
}

// The sign carries the mark: 5 becomes -5 and -5 becomes 5 again. Zero has no negative, so
// kEverySpreadFromZero takes that place.
int32_t ToggleEverySpread(int32_t spread) {
  if (spread == 0) return kEverySpreadFromZero;
  if (spread == kEverySpreadFromZero) return 0;
  if (spread == INT32_MIN) return INT32_MAX;  // -INT32_MIN does not exist
  return -spread;
}

template <class Record>
void WriteObjectBlock(const std::vector<Record>& records, ByteSink& sink) {
  // The buffer holds the count first, so a record type needs a kSize of at least 4.
  uint8_t buffer[Record::kSize];
  PutLE32(buffer, uint32_t(records.size()));
  sink.Write(buffer, 4);
  for (const Record& r : records) {
    r.Write(buffer);
    sink.Write(buffer, Record::kSize);
  }
}

// Appends to `out` and returns the bytes used, count included, which is where the next data
// starts; 0 means that not even the count was there. Bytes of an incomplete last record are not
// counted.
template <class Record>
size_t ReadObjectBlock(const uint8_t* data, size_t size, std::vector<Record>& out) {
  ByteCursor cursor(data, size);
  uint32_t raw = 0;
  if (!cursor.ReadLE32(raw)) return 0;
  int32_t count = int32_t(raw);
  size_t fit = cursor.remaining() / Record::kSize;
  // The count is not relied on: a negative one reads as no records, and a large one is cut to the
  // whole records present before memory is reserved. A count of 5 with 50 bytes left and 20-byte
  // records gives 2 records and a return value of 44.
  size_t n = count <= 0 ? 0 : size_t(count) < fit ? size_t(count) : fit;
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(Record::Read(cursor.Peek()));
    cursor.Skip(Record::kSize);
  }
  return cursor.offset();
}

// The template bodies are defined in this source file, so a new record type needs its own pair of
// lines here, or its callers will not link.
template void WriteObjectBlock(const std::vector<_SPCA>&, ByteSink&);
template void WriteObjectBlock(const std::vector<_SPADD>&, ByteSink&);
template void WriteObjectBlock(const std::vector<_SPLINK>&, ByteSink&);
template void WriteObjectBlock(const std::vector<_SPSHAPE>&, ByteSink&);
template size_t ReadObjectBlock(const uint8_t*, size_t, std::vector<_SPCA>&);
template size_t ReadObjectBlock(const uint8_t*, size_t, std::vector<_SPADD>&);
template size_t ReadObjectBlock(const uint8_t*, size_t, std::vector<_SPLINK>&);
template size_t ReadObjectBlock(const uint8_t*, size_t, std::vector<_SPSHAPE>&);

namespace {
const ClipArtCategory kClipArt[] = {
    {30050, u"矢印", u"arrow", 12, 80, 80},
    {30051, u"付箋", u"tag", 4, 180, 42},
    {30052, u"付箋（小）", u"small tag", 4, 105, 25},
    {30053, u"吹き出し", u"baloon", 4, 180, 180},
    {30054, u"吹き出し（小）", u"small baloon", 4, 100, 100},
    {30055, u"コンピュータ", u"computer", 8, 120, 76},
    {30056, u"クリップ", u"clip", 8, 25, 69},
    {30057, u"ピン", u"pin", 4, 14, 20},
    {30058, u"ポイント", u"point", 4, 15, 15},
    {30059, u"カメラ", u"camera", 4, 120, 66},
    {30060, u"その他", u"misc", 2, 128, 128},
};

// round(v * scale / den), halves up, for den > 0, in 64-bit arithmetic.
int32_t RoundScale(int64_t v, int64_t scale, int64_t den) {
  // Adding den to the doubled product adds one half without fractions. Division truncates toward
  // zero, so a negative result with a remainder is lowered by one to get the floor: -7000 * 1 /
  // 10000 gives -4000 / 20000, which is 0 and becomes -1.
  int64_t num = 2 * v * scale + den;
  int64_t q = num / (2 * den);
  if (num % (2 * den) != 0 && num < 0) --q;
  return int32_t(q);
}
int64_t Clamp(int64_t v, int64_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }
// With these limits the doubled product in ToPixels reaches at most 2^56, well inside 64 bits.
constexpr int64_t kCoordLimit = int64_t(1) << 31, kSizeLimit = int64_t(1) << 24;
int32_t ToPixels(int64_t units, int size) { return RoundScale(Clamp(units, kCoordLimit), Clamp(size, kSizeLimit), 10000); }
int32_t ObjectUnits(int64_t v) { return int32_t(v < kObjectUnitsMin ? kObjectUnitsMin : v > kObjectUnitsMax ? kObjectUnitsMax : v); }
// Pixels beyond three spreads give the range's end anyway; clamped first, the
// products stay small.
int32_t FromPixelsRounded(int64_t px, int size) {
  // An image without extent has no scale; 0 is returned instead of dividing by zero.
  if (size <= 0) return 0;
  int64_t s = Clamp(size, kSizeLimit);
  return ObjectUnits(RoundScale(Clamp(px, 3 * s), 10000, s));
}
// Drops the fraction where FromPixelsRounded rounds: pixel 2 of 3 is 6666 here and 6667 there.
// _SPADD rectangles use this one, shapes the other, so swapping them shifts stored values by a
// unit.
int32_t FromPixelsTruncated(int64_t px, int size) {
  if (size <= 0) return 0;
  int64_t s = Clamp(size, kSizeLimit);
  return ObjectUnits(Clamp(px, 3 * s) * 10000 / s);
}
// Its own inverse (2000 gives 8000 and 8000 gives 2000), so the same function serves both
// directions.
int64_t Mirror(int64_t x) { return 10000 - x; }
}  // namespace

const ClipArtCategory* GetClipArtCategories(size_t* count) {
  if (count) *count = sizeof kClipArt / sizeof kClipArt[0];
  return kClipArt;
}

const ClipArtCategory* FindClipArtCategory(int32_t bitmapId) {
  for (const ClipArtCategory& c : kClipArt)
    if (c.bitmapId == bitmapId) return &c;
  return nullptr;
}

SpreadRect SpreadRectToPixels(const SpreadRect& r, int w, int h, bool rightToLeft) {
  int64_t l = r.left, rr = r.right;
  if (rightToLeft) {
    // Mirroring turns the right edge into the left one, so the edges trade places to keep left
    // below right: 1000..3000 becomes 7000..9000.
    l = Mirror(r.right);
    rr = Mirror(r.left);
  }
  return {ToPixels(l, w), ToPixels(r.top, h), ToPixels(rr, w), ToPixels(r.bottom, h)};
}

SpreadRect SpaddRectFromPixels(const SpreadRect& px, int w, int h, bool rightToLeft) {
  SpreadRect r{FromPixelsTruncated(px.left, w), FromPixelsTruncated(px.top, h), FromPixelsTruncated(px.right, w),
               FromPixelsTruncated(px.bottom, h)};
  if (rightToLeft) r = {int32_t(Mirror(r.right)), r.top, int32_t(Mirror(r.left)), r.bottom};
  return r;
}

SpreadRect ShapeRectFromPixels(const SpreadRect& px, int w, int h, bool rightToLeft) {
  SpreadRect r{FromPixelsRounded(px.left, w), FromPixelsRounded(px.top, h), FromPixelsRounded(px.right, w),
               FromPixelsRounded(px.bottom, h)};
  if (rightToLeft) r = {int32_t(Mirror(r.right)), r.top, int32_t(Mirror(r.left)), r.bottom};
  return r;
}

SpreadRect SpcaToPixels(const _SPCA& ca, int w, int h, int pageHeight, bool rightToLeft) {
  if (pageHeight <= 0) pageHeight = kDefaultPageHeight;
  int64_t x = rightToLeft ? Mirror(ca.centreX) : ca.centreX;
  int64_t cx = ToPixels(x, w), cy = ToPixels(ca.centreY, h);
  const ClipArtCategory* category = FindClipArtCategory(ca.category);
  // Cell sizes are given for a page of pageHeight and follow the image height: a width of 80 at
  // page height 600 is 40 in an image 300 high. An unknown category gives an empty rectangle at
  // the centre.
  int64_t cw = category ? RoundScale(Clamp(h, kSizeLimit), category->cellWidth, pageHeight) : 0;
  int64_t ch = category ? RoundScale(Clamp(h, kSizeLimit), category->cellHeight, pageHeight) : 0;
  // The far edges are derived from the near ones, so an odd size is kept whole: 25 wide runs from
  // cx - 12 to cx + 13.
  int64_t left = cx - cw / 2, top = cy - ch / 2;
  return {int32_t(left), int32_t(top), int32_t(left + cw), int32_t(top + ch)};
}

void SpcaCentreFromPixels(_SPCA& ca, const SpreadRect& px, int w, int h, bool rightToLeft) {
  // Without a usable image size the record keeps its old centre.
  if (w <= 0 || h <= 0) return;
  // The edges are summed and multiplied before any division to save the half pixel: 101 and 202 in
  // a width of 1000 give 1515, where halving first would give 1510.
  int64_t x = (int64_t(px.left) + px.right) * 10000 / 2 / w;
  int64_t y = (int64_t(px.top) + px.bottom) * 10000 / 2 / h;
  // Mirroring can move a value at the limit out of the range again, hence the second clamping.
  ca.centreX = ObjectUnits(rightToLeft ? Mirror(ObjectUnits(x)) : x);
  ca.centreY = ObjectUnits(y);
}

_SPSHAPE SpshapeFromPixels(int32_t kind, int32_t spread, int32_t lineWidth, uint32_t colour, const SpreadRect& pixelBox,
                           int32_t px1, int32_t py1, int32_t px2, int32_t py2, int w, int h, bool rightToLeft) {
  _SPSHAPE s;
  s.kind = kind;
  s.spread = spread;
  s.lineWidth = lineWidth;
  s.colour = colour;
  // Four line widths, so 3 gives 12; kCoordLimit - 1 is the largest int32_t, which keeps the cast
  // in range.
  s.headSize = int32_t(Clamp(int64_t(lineWidth) * 4, kCoordLimit - 1));
  s.box = ShapeRectFromPixels(pixelBox, w, h, rightToLeft);
  s.x1 = FromPixelsRounded(px1, w);
  s.y1 = FromPixelsRounded(py1, h);
  s.x2 = FromPixelsRounded(px2, w);
  s.y2 = FromPixelsRounded(py2, h);
  // The end points are mirrored one by one and not swapped as the box's edges are; a swap would
  // reverse the direction of the line.
  if (rightToLeft) {
    s.x1 = int32_t(Mirror(s.x1));
    s.x2 = int32_t(Mirror(s.x2));
  }
  return s;
}

void SpshapeToPixels(const _SPSHAPE& shape, int w, int h, bool rightToLeft, SpreadRect* box, int32_t* x1,
                     int32_t* y1, int32_t* x2, int32_t* y2) {
  // Each output is optional, and a null pointer skips it. The end points are mirrored in units
  // before scaling, as the box is.
  if (box) *box = SpreadRectToPixels(shape.box, w, h, rightToLeft);
  if (x1) *x1 = ToPixels(rightToLeft ? Mirror(shape.x1) : shape.x1, w);
  if (y1) *y1 = ToPixels(shape.y1, h);
  if (x2) *x2 = ToPixels(rightToLeft ? Mirror(shape.x2) : shape.x2, w);
  if (y2) *y2 = ToPixels(shape.y2, h);
}
