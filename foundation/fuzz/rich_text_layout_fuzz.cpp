// The layout of hostile rich text: box, zoom and multiplier come from the
// first six bytes, the text from the rest.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/portable/rich_text.h"

namespace {

// Widths from 0 to 24 pixels by character, so that zero-width and wide
// characters both occur; the height is the font's.
class VaryingMeasurer : public RichTextMeasurer {
 public:
  RichTextExtent Measure(const RichTextFont& font, std::u16string_view text) override {
    int32_t width = 0;
    for (char16_t c : text) width += (c * 7) % 25;
    return {width, -font.height};
  }
};

// A double-byte code page: bytes 0xE0-0xFF lead, a lone lead decodes to
// nothing.
class DoubleByteCodePage : public AnsiCodePage {
 public:
  bool IsLeadByte(uint8_t b) const override { return b >= 0xE0; }
  std::u16string Decode(std::string_view bytes) const override {
    std::u16string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
      uint8_t b = uint8_t(bytes[i]);
      if (!IsLeadByte(b)) {
        out += char16_t(b);
      } else if (i + 1 < bytes.size()) {
        out += char16_t(0x4000 + (b << 8 | uint8_t(bytes[++i])));
      }
    }
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  int32_t width = int16_t(data[0] | data[1] << 8);
  int32_t height = int16_t(data[2] | data[3] << 8);
  int zoom = data[4];
  int multiplier = data[5] % 4;
  std::string_view rtf(reinterpret_cast<const char*>(data + 6), size - 6);
  VaryingMeasurer measurer;
  DoubleByteCodePage codePage;
  std::vector<RichTextRun> runs;
  size_t count = LayOutRichText(rtf, width, height, zoom, multiplier, measurer, codePage, runs);
  if (count > runs.size()) __builtin_trap();
  for (size_t i = 0; i < runs.size(); ++i) {
    const RichTextRun& r = runs[i];
    if (r.text.empty() || r.x < 0 || r.width < 0 || r.height < 0) __builtin_trap();
    // Only a character wider than the box stands out of it, alone on a line.
    if (int64_t(r.x) + r.width > width && r.x != 0) __builtin_trap();
    if (i > 0 && r.line < runs[i - 1].line) __builtin_trap();
    if (i < count && (r.y < 0 || int64_t(r.y) + r.height > height)) __builtin_trap();
  }
  UnionOfRuns(runs, count);
  return 0;
}
