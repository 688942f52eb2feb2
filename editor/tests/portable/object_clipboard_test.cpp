/*
 * Checks that an object copied to the clipboard as a block comes back equal, and that damaged
 * blocks are refused. Expected blocks are put together field by field at literal offsets, so a
 * change of layout shows up even if WriteBlock and ReadBlock change together. Those same blocks
 * are then shortened or altered in one field to find what ReadBlock must reject. The final test
 * turns this round: it feeds in objects produced by the editor's own conversion and drag
 * functions, so the range limits cannot be tightened below what editing really creates.
 */
#include "editor/viewers/portable/object_clipboard.h"

#include <gtest/gtest.h>

#include "editor/viewers/portable/object_hit.h"
#include "foundation/tests/portable/stored_name_cases.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace objclip;

namespace {

// The block built field by field, independently of the record writers.
class Bytes {
 public:
  // The setters return the same object so that calls can be chained, and the closing `.b` copies
  // the bytes out before the temporary ends. No setter checks its offset against the size.
  explicit Bytes(size_t size) : b(size, 0) {}
  explicit Bytes(std::vector<uint8_t> bytes) : b(std::move(bytes)) {}
  // The wide parameter lets both -5 and 0xFFFFFFFF be passed without a cast; the low 32 bits are
  // stored, lowest byte first, so -5 becomes FB FF FF FF.
  Bytes& I32(size_t at, int64_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint64_t(v) >> (8 * i));
    return *this;
  }
  // No terminator is written. In a fresh block the zero fill supplies it, but text put over a
  // longer string must carry its own zero, or the old tail stays attached.
  Bytes& Text(size_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
      b[at + 2 * i] = uint8_t(s[i]);
      b[at + 2 * i + 1] = uint8_t(s[i] >> 8);
    }
    return *this;
  }
  Bytes& Raw(size_t at, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) b[at + i] = uint8_t(s[i]);
    return *this;
  }
  std::vector<uint8_t> b;
};

constexpr size_t R = 4;  // the record's offset in the block

ClipObject ClipArt() {
  ClipObject o;
  o.kind = kClipArt;
  o.clipArt = {3, 30050, 2, 1234, 5678};
  return o;
}
// Five 32-bit fields in a row, with the centre in the last two, at R + 12 and R + 16. The rest of
// the header stays zero, including the file length.
std::vector<uint8_t> ClipArtBytes() {
  return Bytes(kHeaderSize).I32(0, 0).I32(R, 3).I32(R + 4, 30050).I32(R + 8, 2).I32(R + 12, 1234).I32(R + 16, 5678).b;
}

ClipObject Link() {
  ClipObject o;
  o.kind = kLink;
  // The negative spread and the target of -1 check that signed values survive the trip.
  o.link.spread = -5;
  o.link.rect = {100, 200, 3000, 4000};
  o.link.target = -1;
  o.link.address = u"https://example.com/a";
  return o;
}
std::vector<uint8_t> LinkBytes() {
  return Bytes(kHeaderSize)
      .I32(0, 1)
      .I32(R, -5)
      .I32(R + 4, 100).I32(R + 8, 200).I32(R + 12, 3000).I32(R + 16, 4000)
      .I32(R + 20, -1)
      .Text(R + 24, u"https://example.com/a")
      .b;
}

ClipObject Attachment(const std::string& content) {
  ClipObject o;
  o.kind = kAttachment;
  o.attachment.spread = 1;
  o.attachment.rect = {10, 20, 5000, 6000};
  o.attachment.path = u"C:\\books\\00000001\\add\\movie.wmv";
  o.attachment.showControls = 1;
  o.fileBytes.assign(content.begin(), content.end());
  return o;
}
// The path field runs from R + 20 to R + 420, which is 400 bytes or 200 units. The file's length
// sits inside the header, while its bytes start right behind it at kHeaderSize.
std::vector<uint8_t> AttachmentBytes(const std::string& content) {
  return Bytes(kHeaderSize + content.size())
      .I32(0, 2)
      .I32(R, 1)
      .I32(R + 4, 10).I32(R + 8, 20).I32(R + 12, 5000).I32(R + 16, 6000)
      .Text(R + 20, u"C:\\books\\00000001\\add\\movie.wmv")
      .I32(R + 420, 1)
      .I32(kLengthOffset, int64_t(content.size()))
      .Raw(kHeaderSize, content)
      .b;
}

ClipObject Shape() {
  ClipObject o;
  o.kind = kShape;
  o.shape.kind = kShapeEllipseCallout;
  o.shape.spread = 4;
  o.shape.lineWidth = 3;
  o.shape.colour = 0x0000FF;
  o.shape.x1 = 1000, o.shape.y1 = 1100, o.shape.x2 = 9000, o.shape.y2 = 9100;
  o.shape.headSize = 12;
  o.shape.box = {2000, 2100, 3000, 3100};
  return o;
}
// The kind is written as the plain number 4, not as kShapeEllipseCallout, so renumbering the
// constants would fail here instead of quietly changing the stored format.
std::vector<uint8_t> ShapeBytes() {
  return Bytes(kHeaderSize)
      .I32(0, 3)
      .I32(R, 4).I32(R + 4, 4).I32(R + 8, 3).I32(R + 12, 0xFF)
      .I32(R + 16, 1000).I32(R + 20, 1100).I32(R + 24, 9000).I32(R + 28, 9100)
      .I32(R + 32, 12)
      .I32(R + 36, 2000).I32(R + 40, 2100).I32(R + 44, 3000).I32(R + 48, 3100)
      .b;
}

struct KindCase {
  const char* name;
  ClipObject object;
  std::vector<uint8_t> bytes;
};

// The attachment without content has a length of zero and a block that ends with the header, which
// must still be accepted.
std::vector<KindCase> EveryKind() {
  return {{"clip art", ClipArt(), ClipArtBytes()},
          {"link", Link(), LinkBytes()},
          {"attachment", Attachment("file bytes"), AttachmentBytes("file bytes")},
          {"empty attachment", Attachment(""), AttachmentBytes("")},
          {"shape", Shape(), ShapeBytes()}};
}

// All four records are compared, not just the one `kind` selects, so a reader that leaves values
// in a record of another kind fails too.
bool SameObject(const ClipObject& a, const ClipObject& b) {
  return a.kind == b.kind && a.clipArt == b.clipArt && a.link == b.link && a.attachment == b.attachment &&
         a.shape == b.shape && a.fileBytes == b.fileBytes;
}

}  // namespace

TEST(ObjectClipboard, EachKindWritesTheGoldenBlockAndReadsBack) {
  for (const KindCase& c : EveryKind()) {
    EXPECT_EQ(WriteBlock(c.object), c.bytes) << c.name;
    auto read = ReadBlock(c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(read) << c.name;
    EXPECT_TRUE(SameObject(*read, c.object)) << c.name;
    // The system may hand out a larger block than was put there.
    std::vector<uint8_t> padded = c.bytes;
    // The filler is nonzero so that it cannot pass for unused header space. Here only acceptance
    // is checked, not the content.
    padded.resize(padded.size() + 16, 0xAB);
    EXPECT_TRUE(ReadBlock(padded.data(), padded.size())) << c.name;
  }
}

TEST(ObjectClipboard, EveryTruncationIsRefused) {
  for (const KindCase& c : EveryKind()) {
    // The largest cut lacks just one byte. For an attachment with content that leaves the header
    // whole and the stored length one too large; for the other kinds the header itself is short.
    for (size_t size = 0; size < c.bytes.size(); ++size) {
      // A copy of exactly `size` bytes, so the sanitizers see any read past it.
      std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.begin() + ptrdiff_t(size));
      EXPECT_FALSE(ReadBlock(cut.data(), cut.size())) << c.name << " cut to " << size;
    }
  }
  EXPECT_FALSE(ReadBlock(nullptr, 0));
}

TEST(ObjectClipboard, BadFieldsAreRefused) {
  // Each row changes one field of a block that is otherwise accepted, so a refusal can be put down
  // to that field. Limits are tried one unit outside kObjectUnitsMin and kObjectUnitsMax. Inverted
  // rectangles come from moving one side past its partner: a link's left of 5000 against its right
  // of 3000. "L past the end" claims 4 bytes where 3 follow. The replacement paths count their
  // closing zero in the length, 8 and 13 units, to cut off the old path.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"kind 7", Bytes(ClipArtBytes()).I32(0, 7).b},
      {"kind -1", Bytes(ClipArtBytes()).I32(0, -1).b},
      {"L past the end", Bytes(AttachmentBytes("abc")).I32(kLengthOffset, 4).b},
      {"L huge", Bytes(AttachmentBytes("abc")).I32(kLengthOffset, 0xFFFFFFFF).b},
      {"L on a link", Bytes(LinkBytes()).I32(kLengthOffset, 1).b},
      {"clip art centre a spread off the left", Bytes(ClipArtBytes()).I32(R + 12, kObjectUnitsMin - 1).b},
      {"clip art centre a spread off the bottom", Bytes(ClipArtBytes()).I32(R + 16, kObjectUnitsMax + 1).b},
      {"clip art centre hostile", Bytes(ClipArtBytes()).I32(R + 16, 0x7FFFFFFF).b},
      {"link inverted", Bytes(LinkBytes()).I32(R + 4, 5000).b},
      {"link past the spread", Bytes(LinkBytes()).I32(R + 16, kObjectUnitsMax + 1).b},
      {"link hostile", Bytes(LinkBytes()).I32(R + 4, int64_t(INT32_MIN)).b},
      {"link target -2", Bytes(LinkBytes()).I32(R + 20, -2).b},
      {"attachment inverted", Bytes(AttachmentBytes("x")).I32(R + 8, 7000).b},
      {"attachment no name", Bytes(AttachmentBytes("x")).Text(R + 20, std::u16string(u"C:\\add\\\0", 8)).b},
      {"attachment stream", Bytes(AttachmentBytes("x")).Text(R + 20, std::u16string(u"a.txt:hidden\0", 13)).b},
      {"shape kind 5", Bytes(ShapeBytes()).I32(R, 5).b},
      {"shape point outside", Bytes(ShapeBytes()).I32(R + 16, kObjectUnitsMin - 1).b},
      {"shape box outside", Bytes(ShapeBytes()).I32(R + 48, kObjectUnitsMax + 1).b},
      {"attachment outside", Bytes(AttachmentBytes("x")).I32(R + 4, kObjectUnitsMin - 1).b},
      {"shape box inverted", Bytes(ShapeBytes()).I32(R + 36, 9000).b},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReadBlock(c.bytes.data(), c.bytes.size())) << c.name;
}

// A path that fills its whole field without a terminator still reads as a
// bounded name.
TEST(ObjectClipboard, UnterminatedPathStaysInItsField) {
  Bytes b(AttachmentBytes("x"));
  // These 200 units reach right up to R + 420, where the nonzero showControls value follows, so a
  // reader without a bound would run on into it. The last unit gives way to a terminator, leaving
  // 199.
  b.Text(R + 20, std::u16string(200, u'n'));
  auto read = ReadBlock(b.b.data(), b.b.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->attachment.path.size(), 199u);
}

TEST(ObjectClipboard, FileNamesAreReducedToPlainNames) {
  for (const auto& c : nametest::StoredNameCases())
    EXPECT_EQ(PlainFileName(c.stored), c.name) << nametest::Printable(c.stored);
}

namespace {

// The objects the editor's own edits store, made by its own code: Add Object
// (shapes drawn on the spread, clip art at the centre, a file placed, a link
// dragged out), then drags of each object to each edge of the page (the
// grabbed point crosses the whole page, three times over) and resizes of an
// attached file by each corner, on spreads of two sizes, left-to-right and
// right-to-left.
struct Spread {
  int w, h;
  bool rtl;
};
// The sizes 301 and 197 do not divide the spread's 10000 units evenly, so these rows bring in
// rounding that must not push a stored object out of range.
const Spread kSpreads[] = {{1024, 768, false}, {1024, 768, true}, {301, 197, false}, {301, 197, true}};
// Directions only; the loops below scale them by w - 1 and h - 1, so each pull spans the full
// page.
const std::pair<int, int> kPulls[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}};

std::vector<ClipObject> EditorObjects() {
  std::vector<ClipObject> out;
  // Each object starts out fresh, so nothing from the previous one can leak into the comparison of
  // unused records.
  auto keep = [&](auto set) {
    ClipObject o;
    set(o);
    out.push_back(o);
  };
  for (const Spread& s : kSpreads) {
    const int w = s.w, h = s.h;
    std::vector<_SPSHAPE> shapes;
    // Both this loop and the `>=` test below rely on the shape kinds being numbered in sequence,
    // with the callouts at the end.
    for (int kind = kShapeArrow; kind <= kShapeEllipseCallout; ++kind) {
      // Rectangles and ellipses keep points (0, 0) and (-1, -1); a callout
      // has its tip as point 2; an arrow has no box.
      const SpreadRect box = kind == kShapeArrow ? SpreadRect{} : SpreadRect{w / 4, h / 4, w / 2, h / 2};
      int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
      if (kind == kShapeArrow) x1 = w / 5, y1 = h / 5, x2 = w - 1, y2 = h - 1;
      if (kind >= kShapeRectCallout) x2 = 0, y2 = h - 1;
      shapes.push_back(SpshapeFromPixels(kind, 0, 6, 0x0000FF, box, x1, y1, x2, y2, w, h, s.rtl));
    }
    std::vector<_SPCA> arts;
    for (int32_t category : {30050, 30053, 30060}) arts.push_back(_SPCA{0, category, 0, 5000, 5000});
    // One file covers the middle third and one the whole spread. At 301 x 197 the first is (100,
    // 65)-(200, 131) after integer division.
    std::vector<SpreadRect> files = {SpaddRectFromPixels({w / 3, h / 3, 2 * w / 3, 2 * h / 3}, w, h, s.rtl),
                                     SpaddRectFromPixels({0, 0, w, h}, w, h, s.rtl)};
    for (const _SPSHAPE& added : shapes) {
      keep([&](ClipObject& o) { o.kind = kShape, o.shape = added; });
      for (auto [px, py] : kPulls) {
        _SPSHAPE dragged = added;
        // Each pass starts from the previous result, so rounding adds up and the shape can end far
        // from where it began.
        for (int i = 0; i < 3; ++i) dragged = bookview::ShapeDragged(dragged, px * (w - 1), py * (h - 1), w, h, s.rtl);
        keep([&](ClipObject& o) { o.kind = kShape, o.shape = dragged; });
      }
    }
    for (const _SPCA& added : arts) {
      keep([&](ClipObject& o) { o.kind = kClipArt, o.clipArt = added; });
      for (auto [px, py] : kPulls) {
        _SPCA dragged = added;
        for (int i = 0; i < 3; ++i)
          dragged = bookview::ClipArtDragged(dragged, px * (w - 1), py * (h - 1), w, h, 768, s.rtl);
        keep([&](ClipObject& o) { o.kind = kClipArt, o.clipArt = dragged; });
      }
    }
    for (const SpreadRect& added : files) {
      // Attachments are dragged in pixels but stored in spread units, so the rectangle is
      // converted here and converted back when it is kept.
      const SpreadRect start = SpreadRectToPixels(added, w, h, s.rtl);
      const geometry::Rect px = {start.left, start.top, start.right, start.bottom};
      for (int handle : {int(geometry::kHandleInside), int(geometry::kHandleTopLeft), int(geometry::kHandleTopRight),
                         int(geometry::kHandleBottomLeft), int(geometry::kHandleBottomRight)}) {
        for (auto [px2, py2] : kPulls) {
          // The call is given no page or limit, so a long pull can carry a corner past the
          // opposite one. At width 1024 a left side at 341 pulled right by 1023 lands at 1364,
          // beyond the right side at 682; the check below leaves such results out.
          const geometry::Rect r = bookview::AttachmentDragged(handle, px, px2 * (w - 1), py2 * (h - 1));
          // A corner stops 10 pixels short of the opposite one.
          if (r.right - r.left < 10 || r.bottom - r.top < 10) continue;
          keep([&](ClipObject& o) {
            o.kind = kAttachment;
            o.attachment.rect = SpaddRectFromPixels({r.left, r.top, r.right, r.bottom}, w, h, s.rtl);
            o.attachment.path = u"C:\\book\\add\\photo.jpg";
            o.fileBytes = {1, 2, 3};
          });
        }
      }
    }
    keep([&](ClipObject& o) {
      o.kind = kLink;
      // A right-to-left spread gets a link over its full area, the other a small one in the bottom
      // left corner; both touch the 10000 limit, which must count as inside.
      o.link.rect = s.rtl ? SpreadRect{0, 0, 10000, 10000} : SpreadRect{0, 9000, 1000, 10000};
      o.link.target = 2;
    });
  }
  return out;
}

}  // namespace

TEST(ObjectClipboard, EveryObjectTheEditorStoresCopiesAndPastesBackEqual) {
  const std::vector<ClipObject> objects = EditorObjects();
  // Guards against loops that yield too little to prove anything. The clip art alone gives 3 x (1
  // + 6) x 4 = 84 objects.
  ASSERT_GT(objects.size(), 200u);
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::vector<uint8_t> block = WriteBlock(objects[i]);
    auto read = ReadBlock(block.data(), block.size());
    ASSERT_TRUE(read) << "object " << i << " kind " << objects[i].kind;
    EXPECT_TRUE(SameObject(*read, objects[i])) << "object " << i;
  }
}
