// An independent writer of the book-file, bookshelf-file and shelf-profile
// byte layouts, built from their tables for the tests: it shares no code with
// the readers under test.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testbuild {

inline void U32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
inline void U16(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}
// A wide text in a field of `units` UTF-16 units, zero-padded.
inline std::string WideField(const std::u16string& text, size_t units) {
  std::string out;
  for (size_t i = 0; i < units; ++i) U16(out, i < text.size() ? uint16_t(text[i]) : 0);
  return out;
}

inline std::string Profile(size_t size, const std::u16string& id, const std::u16string& title = u"") {
  std::string p(size, '\0');
  std::string idField = WideField(id, 100), titleField = WideField(title, 100);
  p.replace(0, 200, idField);
  p.replace(200, 200, titleField);
  return p;
}

// "Brambleworx DoduvFileE V<version>" (version "1.1" .. "1.6", "2.0").
class EStream {
 public:
  explicit EStream(const std::string& version = "2.0", const std::u16string& id = u"ABCDEFGHIJ0123456789",
                   const std::u16string& title = u"Title") {
    bytes_ = "Brambleworx DoduvFileE V" + version;
    bytes_ += Profile(version == "2.0" ? 65536 : 4464, id, title);
    ends_.push_back(bytes_.size());
  }
  // A version 2.0 stream whose header carries the given 65536-byte block.
  static EStream WithBlock(const std::string& block) {
    EStream s;
    s.bytes_ = "Brambleworx DoduvFileE V2.0" + block;
    s.ends_ = {s.bytes_.size()};
    return s;
  }
  EStream& Raw(const std::string& raw) {
    bytes_ += raw;
    ends_.push_back(bytes_.size());
    return *this;
  }
  EStream& Body(uint8_t tag, const std::string& body) {
    bytes_ += char(tag);
    U32(bytes_, uint32_t(body.size()));
    bytes_ += body;
    ends_.push_back(bytes_.size());
    return *this;
  }
  EStream& Image(const std::u16string& name, const std::string& photo, const std::string& info = "") {
    bytes_ += char(0);
    bytes_ += WideField(name, 256);
    U32(bytes_, uint32_t(photo.size()));
    bytes_ += photo;
    U32(bytes_, uint32_t(info.size()));
    bytes_ += info;
    ends_.push_back(bytes_.size());
    return *this;
  }
  EStream& Drawing(const std::u16string& name, const std::string& data) {
    bytes_ += char(5);
    bytes_ += WideField(name, 256);
    U32(bytes_, uint32_t(data.size()));
    bytes_ += data;
    ends_.push_back(bytes_.size());
    return *this;
  }
  // Records of clip art (6, 20 bytes), links (8, 544) or shapes (9, 52).
  EStream& Records(uint8_t tag, const std::vector<std::string>& records) {
    bytes_ += char(tag);
    U32(bytes_, uint32_t(records.size()));
    for (const std::string& r : records) bytes_ += r;
    ends_.push_back(bytes_.size());
    return *this;
  }
  // Tag 7: per record the 544-byte record and the file.
  EStream& AddFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    bytes_ += char(7);
    U32(bytes_, uint32_t(files.size()));
    for (const auto& [record, data] : files) {
      bytes_ += record;
      U32(bytes_, uint32_t(data.size()));
      bytes_ += data;
    }
    ends_.push_back(bytes_.size());
    return *this;
  }
  const std::string& bytes() const { return bytes_; }
  // Where the header and each entry end: the lengths of whole streams.
  const std::vector<size_t>& ends() const { return ends_; }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

// _SPCA: spread, category, item, centre x, centre y.
inline std::string ClipArt(int32_t spread, int32_t category = 30050) {
  std::string r;
  for (int32_t v : {spread, category, 1, 5000, 5000}) U32(r, uint32_t(v));
  return r;
}
// _SPADD: spread, rect (16), path (200 units), show-controls flag, zero rest.
inline std::string AddRecord(int32_t spread, const std::u16string& path) {
  std::string r;
  U32(r, uint32_t(spread));
  for (int32_t v : {100, 100, 2000, 2000}) U32(r, uint32_t(v));
  r += WideField(path, 200);
  U32(r, 1);
  r.resize(544, '\0');
  return r;
}
// _SPLINK: spread, rect, target, address (260 units).
inline std::string LinkRecord(int32_t spread, int32_t target) {
  std::string r;
  U32(r, uint32_t(spread));
  for (int32_t v : {0, 0, 1000, 1000}) U32(r, uint32_t(v));
  U32(r, uint32_t(target));
  r += WideField(u"", 260);
  r.resize(544, '\0');
  return r;
}
// _SPSHAPE: kind, spread, line width, colour, x1, y1, x2, y2, head size, box.
inline std::string ShapeRecord(int32_t spread) {
  std::string r;
  for (int32_t v : {1, spread, 2, 0xFF, 0, 0, 0, 0, 4, 10, 10, 500, 500}) U32(r, uint32_t(v));
  return r;
}

// A stream of version `version` ("1.1" .. "1.6", "2.0") with every tag: two
// photos (one with an information file), covers, music, a drawing, clip art
// on spread 0 and everywhere, an attached file on spread 1, a link to spread
// 3, a shape on spread 2, both layouts, and an empty front cover last.
inline EStream EveryTag(const std::string& version) {
  EStream s(version);
  s.Image(u"IMG_0001.jpg", "photo-1", "info-1")
      .Image(u"IMG_0002.JPG", "photo-2")
      .Body(1, "front")
      .Body(2, "spine")
      .Body(3, "back")
      .Body(4, "music")
      .Drawing(u"sketch.png", "drawing")
      .Records(6, {ClipArt(0), ClipArt(-1)})
      .AddFiles({{AddRecord(1, u"D:\\elsewhere\\movie.wmv"), "movie"}})
      .Records(8, {LinkRecord(0, 3)})
      .Records(9, {ShapeRecord(2)})
      .Body(10, "old-layout")
      .Body(11, "layout-2")
      .Body(1, "");  // a length of 0 writes no file
  return s;
}

// The files EveryTag extracts to in edition 4, by path in the book folder.
inline std::map<std::u16string, std::string> EveryTagTree() {
  return {
      {u"IMG_0001.jpg", "photo-1"}, {u"IMG_0001.rtf", "info-1"},     {u"IMG_0002.JPG", "photo-2"},
      {u"frontcover.jpg", "front"}, {u"spine.jpg", "spine"},         {u"backcover.jpg", "back"},
      {u"bgm", "music"},            {u"dra\\sketch.png", "drawing"}, {u"add\\movie.wmv", "movie"},
      {u"layout", "old-layout"},    {u"layout.2", "layout-2"},
  };
}

// "tomepile": magic and the 4096-byte block (title at 200, id at 400,
// 16-bit value at 600).
inline std::string ShelfProfileFile(const std::u16string& title, const std::u16string& id, uint16_t value = 100) {
  std::string block(4096, '\0');
  block.replace(200, 200, WideField(title, 100));
  block.replace(400, 200, WideField(id, 100));
  block[600] = char(value & 0xFF);
  block[601] = char(value >> 8);
  return "Brambleworx BksProfDataFile V1.0" + block;
}

inline std::string BookshelfFile(const std::string& tomepile, const std::string& info,
                                 const std::vector<std::string>& books) {
  std::string out = "Brambleworx Bookshelf File  V1.0";
  U32(out, uint32_t(tomepile.size()));
  out += tomepile;
  U32(out, uint32_t(info.size()));
  out += info;
  for (const std::string& b : books) {
    U32(out, uint32_t(b.size()));
    out += b;
  }
  return out;
}

}  // namespace testbuild
