// A small writer of TIFF/EXIF data and JPEG files for the tests, written
// from the EXIF and JPEG tables alone and sharing no code with the reader.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace exiftest {

using Bytes = std::vector<uint8_t>;

enum : uint16_t {
  BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SBYTE = 6,
  UNDEFINED = 7, SSHORT = 8, SLONG = 9, SRATIONAL = 10, FLOAT = 11, DOUBLE = 12,
};

struct Dir;

// One directory entry. `value` holds the bytes in the file's byte order; a
// value of up to four bytes is stored inside the entry.
struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  Bytes value;
  std::shared_ptr<Dir> sub;  // EXIF sub-directory (pointer) or maker note (inline block)
  bool subIsMakerNote = false;
};

struct Dir {
  std::vector<Entry> entries;
};

class Tiff {
 public:
  explicit Tiff(bool bigEndian) : big_(bigEndian) {}
  bool big() const { return big_; }

  Bytes U16(uint16_t v) const { return big_ ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)}; }
  Bytes U32(uint32_t v) const {
    return big_ ? Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}
                : Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }

  Entry Raw(uint16_t tag, uint16_t type, uint32_t count, Bytes value) const {
    Entry e;
    e.tag = tag;
    e.type = type;
    e.count = count;
    e.value = std::move(value);
    return e;
  }
  Entry Ascii(uint16_t tag, const std::string& text) const {
    Bytes v(text.begin(), text.end());
    v.push_back(0);
    return Raw(tag, ASCII, uint32_t(v.size()), v);
  }
  Entry Undefined(uint16_t tag, const Bytes& v) const { return Raw(tag, UNDEFINED, uint32_t(v.size()), v); }
  Entry Byte(uint16_t tag, const Bytes& v) const { return Raw(tag, BYTE, uint32_t(v.size()), v); }
  Entry Shorts(uint16_t tag, std::initializer_list<uint16_t> values, uint16_t type = SHORT) const {
    Bytes v;
    for (uint16_t x : values) Append(v, U16(x));
    return Raw(tag, type, uint32_t(values.size()), v);
  }
  Entry Short(uint16_t tag, uint16_t value) const { return Shorts(tag, {value}); }
  Entry Long(uint16_t tag, uint32_t value, uint16_t type = LONG) const { return Raw(tag, type, 1, U32(value)); }
  Entry Rationals(uint16_t tag, std::initializer_list<std::pair<uint32_t, uint32_t>> values,
                  uint16_t type = RATIONAL) const {
    Bytes v;
    for (auto [n, d] : values) {
      Append(v, U32(n));
      Append(v, U32(d));
    }
    return Raw(tag, type, uint32_t(values.size()), v);
  }
  Entry Rational(uint16_t tag, uint32_t n, uint32_t d) const { return Rationals(tag, {{n, d}}); }
  Entry SRational(uint16_t tag, int32_t n, int32_t d) const {
    return Rationals(tag, {{uint32_t(n), uint32_t(d)}}, SRATIONAL);
  }
  // Tag 8769 pointing at `exif`.
  Entry ExifPointer(const Dir& exif) const {
    Entry e = Raw(0x8769, LONG, 1, U32(0));
    e.sub = std::make_shared<Dir>(exif);
    return e;
  }
  // Tag 927C holding `note` as a directory block (its offsets count from the
  // start of the TIFF data, as in the main directories).
  Entry MakerNote(const Dir& note) const {
    Entry e = Raw(0x927C, UNDEFINED, 0, {});
    e.sub = std::make_shared<Dir>(note);
    e.subIsMakerNote = true;
    return e;
  }

  // Header, IFD0 (with its sub-directories), then IFD1 with the thumbnail.
  Bytes Build(const Dir& ifd0, const Dir* ifd1 = nullptr, const Bytes& thumbnail = {}) const {
    Bytes out = big_ ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    Append(out, U32(8));
    uint32_t ifd1At = uint32_t(8 + DirSize(ifd0));
    out.resize(ifd1At);
    WriteDir(out, ifd0, 8, ifd1 ? ifd1At : 0);
    if (ifd1) {
      Dir withThumb = *ifd1;
      const uint32_t thumbAt = uint32_t(ifd1At + DirSize(*ifd1) + 24);
      if (!thumbnail.empty()) {
        withThumb.entries.push_back(Raw(0x0201, LONG, 1, U32(thumbAt)));
        withThumb.entries.push_back(Raw(0x0202, LONG, 1, U32(uint32_t(thumbnail.size()))));
      }
      out.resize(thumbAt);
      WriteDir(out, withThumb, ifd1At, 0);
      Append(out, thumbnail);
    }
    return out;
  }

  static size_t DirSize(const Dir& d) {
    size_t size = 2 + 12 * d.entries.size() + 4;
    for (const Entry& e : d.entries) {
      if (e.sub) size += DirSize(*e.sub);
      else if (e.value.size() > 4) size += (e.value.size() + 1) & ~size_t(1);
    }
    return size;
  }

  static void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

 private:
  void Put(Bytes& out, size_t at, const Bytes& v) const {
    if (out.size() < at + v.size()) out.resize(at + v.size());
    std::copy(v.begin(), v.end(), out.begin() + long(at));
  }

  void WriteDir(Bytes& out, const Dir& d, uint32_t at, uint32_t next) const {
    Put(out, at, U16(uint16_t(d.entries.size())));
    uint32_t data = uint32_t(at + 2 + 12 * d.entries.size() + 4);
    for (size_t i = 0; i < d.entries.size(); ++i) {
      const Entry& e = d.entries[i];
      const size_t p = at + 2 + 12 * i;
      Bytes field = e.value;
      uint32_t count = e.count;
      uint16_t type = e.type;
      if (e.sub) {
        WriteDir(out, *e.sub, data, 0);
        if (e.subIsMakerNote) count = uint32_t(DirSize(*e.sub));
        field = U32(data);
        if (e.subIsMakerNote) type = UNDEFINED;
        data += uint32_t(DirSize(*e.sub));
      } else if (field.size() > 4) {
        Put(out, data, field);
        field = U32(data);
        data += uint32_t((e.value.size() + 1) & ~size_t(1));
      }
      field.resize(4);
      Put(out, p, U16(e.tag));
      Put(out, p + 2, U16(type));
      Put(out, p + 4, U32(count));
      Put(out, p + 8, field);
    }
    Put(out, at + 2 + 12 * d.entries.size(), U32(next));
  }

  bool big_;
};

struct JpegParts {
  Bytes tiff;             // APP1 "Exif" payload after its six-byte header; none when empty
  bool jfif = false;      // a JFIF APP0 segment before the EXIF segment
  std::string comment;    // COM segment when not empty
  uint16_t width = 640, height = 480;
  uint8_t components = 3, precision = 8;
  uint8_t frameMarker = 0xC0;
  bool frame = true;
};

inline void Segment(Bytes& out, uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
  Tiff::Append(out, payload);
}

// A JPEG with its header segments and a token scan: enough for every reader
// of segments, not for a decoder.
inline Bytes Jpeg(const JpegParts& parts) {
  Bytes out{0xFF, 0xD8};
  if (parts.jfif) Segment(out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  if (!parts.tiff.empty()) {
    Bytes app1{'E', 'x', 'i', 'f', 0, 0};
    Tiff::Append(app1, parts.tiff);
    Segment(out, 0xE1, app1);
  }
  if (!parts.comment.empty()) Segment(out, 0xFE, Bytes(parts.comment.begin(), parts.comment.end()));
  Bytes dqt{0};
  dqt.resize(65, 1);
  Segment(out, 0xDB, dqt);
  if (parts.frame) {
    Bytes sof{parts.precision, uint8_t(parts.height >> 8), uint8_t(parts.height), uint8_t(parts.width >> 8),
              uint8_t(parts.width), parts.components};
    for (uint8_t c = 1; c <= parts.components; ++c) sof.insert(sof.end(), {c, 0x11, 0});
    Segment(out, parts.frameMarker, sof);
  }
  Segment(out, 0xDA, {1, 1, 0, 0, 63, 0});
  out.insert(out.end(), {0x12, 0x34, 0x56, 0x78, 0xFF, 0xD9});
  return out;
}

inline Bytes Thumbnail(uint16_t width, uint16_t height) {
  JpegParts parts;
  parts.width = width;
  parts.height = height;
  return Jpeg(parts);
}

}  // namespace exiftest
