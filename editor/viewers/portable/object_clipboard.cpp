/*
 * Turns a spread object into a flat clipboard block and back. WriteBlock lays down kind, record,
 * length and file bytes without judging the values; ReadBlock checks kind and length, then lets
 * Valid judge the decoded record, and copies file bytes last. A block that was written can
 * therefore still be refused on reading.
 */
#include "editor/viewers/portable/object_clipboard.h"

#include <cstring>

#include "foundation/portable/file_names.h"

namespace objclip {
namespace {

// Geometry as the editor stores it: within the object units around the
// spread (objects dragged partly off it, unused shape points just outside).
bool InSpread(int32_t v) { return InObjectUnits(v); }

// Edges may coincide, so a rectangle without width or height passes; an inverted one does not.
bool RectInSpread(const SpreadRect& r) {
  return InSpread(r.left) && InSpread(r.top) && InSpread(r.right) && InSpread(r.bottom) && r.left <= r.right &&
         r.top <= r.bottom;
}

bool Valid(const ClipObject& o) {
  switch (o.kind) {
    case kClipArt:
      return InSpread(o.clipArt.centreX) && InSpread(o.clipArt.centreY);
    case kLink:
      return RectInSpread(o.link.rect) && o.link.target >= -1;
    case kAttachment:
      return RectInSpread(o.attachment.rect) && !PlainFileName(o.attachment.path).empty();
    case kShape:
      // An empty box is accepted without a range check, since a shape may be described by its two
      // points alone.
      return o.shape.kind >= kShapeArrow && o.shape.kind <= kShapeEllipseCallout && o.shape.lineWidth >= 0 &&
             InSpread(o.shape.x1) && InSpread(o.shape.y1) && InSpread(o.shape.x2) && InSpread(o.shape.y2) &&
             (o.shape.box.IsEmpty() || RectInSpread(o.shape.box));
  }
  return false;
}

}  // namespace

std::vector<uint8_t> WriteBlock(const ClipObject& object) {
  bool file = object.kind == kAttachment;
  // Zero filled, so the length field of an object without a file already reads 0, as ReadBlock
  // demands.
  std::vector<uint8_t> block(kHeaderSize + (file ? object.fileBytes.size() : 0), 0);
  uint8_t* record = block.data() + 4;
  switch (object.kind) {
    case kClipArt: object.clipArt.Write(record); break;
    case kLink: object.link.Write(record); break;
    case kAttachment: object.attachment.Write(record); break;
    case kShape: object.shape.Write(record); break;
    default: return {};
  }
  PutLE32(block.data(), uint32_t(object.kind));
  if (file) {
    PutLE32(block.data() + kLengthOffset, uint32_t(object.fileBytes.size()));
    if (!object.fileBytes.empty()) memcpy(block.data() + kHeaderSize, object.fileBytes.data(), object.fileBytes.size());
  }
  return block;
}

std::optional<ClipObject> ReadBlock(const uint8_t* data, size_t size) {
  // This has to come first: the record and length reads below, and the subtraction from `size`,
  // rely on a full header.
  if (!data || size < kHeaderSize) return std::nullopt;
  ClipObject o;
  o.kind = GetLE32s(data);
  const uint8_t* record = data + 4;
  switch (o.kind) {
    case kClipArt: o.clipArt = _SPCA::Read(record); break;
    case kLink: o.link = _SPLINK::Read(record); break;
    case kAttachment: o.attachment = _SPADD::Read(record); break;
    case kShape: o.shape = _SPSHAPE::Read(record); break;
    default: return std::nullopt;
  }
  uint32_t length = GetLE32(data + kLengthOffset);
  if (o.kind != kAttachment && length != 0) return std::nullopt;
  // Compared by subtraction so that a huge length cannot wrap around. Bytes beyond the stated
  // length are allowed and ignored.
  if (length > size - kHeaderSize) return std::nullopt;
  if (!Valid(o)) return std::nullopt;
  // Copied after the checks, so a refused block costs no allocation for its file.
  if (o.kind == kAttachment) o.fileBytes.assign(data + kHeaderSize, data + kHeaderSize + length);
  return o;
}

std::u16string PlainFileName(const std::u16string& path) { return SafeFileNameOf(path); }

}  // namespace objclip
