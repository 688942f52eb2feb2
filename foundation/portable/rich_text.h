// The subset of rich text that the rich edit control writes for page texts:
// font and colour tables, font, size, colour, bold, italic, underline,
// strike-through and paragraph ends, laid out into lines inside a box with
// character wrapping. Platform-free: text is measured and ANSI bytes are
// decoded through the two small interfaces below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The font of a run; the fields a LOGFONT needs beyond these are 0.
struct RichTextFont {
  int32_t height = 10;
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = 1;  // DEFAULT_CHARSET
  std::u16string face;  // at most 31 units

  bool operator==(const RichTextFont&) const = default;
};

// One run of text with one font and colour.
struct RichTextRun {
  int32_t line = 0;
  int32_t x = 0;           // left edge inside the box
  int32_t y = 0;           // top inside the box once its line is placed
  int32_t lineHeight = 0;  // height of the run's line once placed
  int32_t width = 0;       // measured extent of the text
  int32_t height = 0;
  RichTextFont font;
  uint32_t colour = 0;  // 0x00BBGGRR
  std::u16string text;
};

struct RichTextExtent {
  int32_t cx = 0;
  int32_t cy = 0;
};

class RichTextMeasurer {
 public:
  virtual ~RichTextMeasurer() = default;
  // Extent of `text` drawn on one line in `font`.
  virtual RichTextExtent Measure(const RichTextFont& font, std::u16string_view text) = 0;
};

// The code page the bytes of the text are in.
class AnsiCodePage {
 public:
  virtual ~AnsiCodePage() = default;
  virtual bool IsLeadByte(uint8_t byte) const = 0;
  virtual std::u16string Decode(std::string_view bytes) const = 0;
};

// Tokens of the reader. The table pass and the text pass cut the bytes
// slightly differently: the text pass keeps the escapes \\ \; \{ \} inside
// text, ends text at line breaks and ends \uN after its number.
struct RichTextToken {
  enum Kind { kEnd, kText, kWord, kSemicolon, kOpen, kClose };
  Kind kind = kEnd;
  std::string text;  // unescaped bytes of text; characters of a control word
};

class RichTextTokenizer {
 public:
  // The input ends at its first zero byte, as the control writes one.
  RichTextTokenizer(std::string_view input, bool textPass);
  RichTextToken Next();
  size_t position() const { return pos_; }

 private:
  bool StartsEscape(size_t at) const;
  bool IsUnicodeWordAt(size_t at) const;
  std::string Unescape(std::string_view raw) const;

  std::string_view in_;
  size_t pos_ = 0;
  bool textPass_;
};

// Reads `rtf` and appends its runs laid out for a box of boxWidth x boxHeight
// pixels. Returns how many of the appended runs fit the box vertically; the
// runs of the first line that does not fit stay in the array uncounted, and
// nothing after that line is laid out. zoomTenths 0 means 9, multiplier 0
// means 1.
size_t LayOutRichText(std::string_view rtf, int32_t boxWidth, int32_t boxHeight, int zoomTenths,
                      int multiplier, RichTextMeasurer& measurer, const AnsiCodePage& codePage,
                      std::vector<RichTextRun>& runs);

struct RichTextBounds {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// Union of the rectangles (x, y, x + width, y + height) of the first `count`
// runs; empty rectangles add nothing. All zero when none has an area.
RichTextBounds UnionOfRuns(const std::vector<RichTextRun>& runs, size_t count);
