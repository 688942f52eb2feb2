/*
 * Turns rich text into runs of characters placed line by line in a box. The input is read twice
 * through the same tokenizer: first for the font and colour tables, then for the text, which looks
 * its fonts and colours up in those tables. The text pass breaks lines by measured widths and
 * gives runs a line number and x but no final y, because a line's height is known only when its
 * last run is in. A last step groups runs by line number, sets y and counts the runs that fit the
 * height.
 */
#include "foundation/portable/rich_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Both tables have this many entries from the start, so a range check against it is enough before
// indexing; entries the file does not fill keep their defaults.
constexpr size_t kTableSize = 256;
// The largest size the rich edit control sets (1638 points); anything above
// only comes from a damaged or hostile file.
constexpr int32_t kMaxHalfPoints = 3276;
constexpr int64_t kMaxFontHeight = 32767;
constexpr size_t kMaxFaceLength = 31;
constexpr size_t kMaxRunUnits = 1024;

bool IsTokenDelimiter(char c) {
  return c == '\\' || c == ';' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

bool IsEscapedSymbol(char c) { return c == '\\' || c == ';' || c == '{' || c == '}'; }

// A character that is not a digit counts as 0, so \'G1 becomes byte 0x01. The tokenizer relies on
// this, since it takes the two characters after \' unchecked.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

bool HasPrefix(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

int32_t Clamp32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

// The number at `from` in the manner of atoi, saturating instead of wrapping;
// `end` receives the index after its last digit.
int32_t NumberAt(std::string_view s, size_t from, size_t* end = nullptr) {
  size_t i = from;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // Capping at 2^32 after each digit keeps value * 10 far from 64-bit overflow, yet stays outside
  // the 32-bit range, so Clamp32 still saturates: "99999999999" reads as 2147483647 and all its
  // digits are consumed.
  int64_t value = 0;
  size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t(1) << 32);
    ++i;
  }
  // Leaving `end` equal to `from` is how UnicodeWord learns that there was no number.
  if (i == digits) i = from;  // a sign alone is not a number
  if (end) *end = i;
  return Clamp32(negative ? -value : value);
}

std::vector<RichTextFont> DefaultFonts() { return std::vector<RichTextFont>(kTableSize); }

struct Tables {
  std::vector<RichTextFont> fonts = DefaultFonts();
  std::vector<uint32_t> colours = std::vector<uint32_t>(kTableSize, 0);
};

std::u16string FaceName(std::string_view bytes, const AnsiCodePage& codePage) {
  std::u16string face = codePage.Decode(bytes);
  if (face.size() > kMaxFaceLength) {
    face.resize(kMaxFaceLength);
    // The cut may fall inside a surrogate pair; its orphaned first half is dropped too, leaving 30
    // units.
    if (face.back() >= 0xD800 && face.back() <= 0xDBFF) face.pop_back();
  }
  return face;
}

// The font and colour tables; they end where the colour table closes.
Tables ReadTables(std::string_view rtf, const AnsiCodePage& codePage) {
  Tables tables;
  enum { kNone, kFonts, kColours } table = kNone;
  // Counted from inside the table's own group, whose brace came before the table word. In
  // {\fonttbl{\f0 Arial;}} the inner braces go to 1 and back to 0, and the outer close gives -1,
  // which ends the table.
  int64_t nesting = 0;
  size_t fontCount = 0, colourCount = 0;
  RichTextFont font;
  uint32_t red = 0, green = 0, blue = 0;
  RichTextTokenizer tokens(rtf, false);
  for (RichTextToken t = tokens.Next(); t.kind != RichTextToken::kEnd; t = tokens.Next()) {
    if (t.kind == RichTextToken::kWord && t.text == "fonttbl") {
      table = kFonts;
      nesting = 0;
      continue;
    }
    if (t.kind == RichTextToken::kWord && t.text == "colortbl") {
      table = kColours;
      nesting = 0;
      continue;
    }
    if (table == kNone) continue;
    if (t.kind == RichTextToken::kOpen) ++nesting;
    if (t.kind == RichTextToken::kClose && --nesting < 0) {
      if (table == kColours) break;
      table = kNone;
      continue;
    }
    if (table == kFonts) {
      if (t.kind == RichTextToken::kWord && HasPrefix(t.text, "fcharset")) {
        font.charSet = uint8_t(NumberAt(t.text, 8));
      } else if (t.kind == RichTextToken::kText) {
        font.face = FaceName(t.text, codePage);
      } else if (t.kind == RichTextToken::kSemicolon && fontCount < kTableSize) {
        // A semicolon completes an entry, and its index is its position in the table: words such
        // as \f0 are not read here.
        tables.fonts[fontCount++] = font;
      }
    } else {
      if (t.kind == RichTextToken::kWord) {
        if (HasPrefix(t.text, "red")) red = uint8_t(NumberAt(t.text, 3));
        if (HasPrefix(t.text, "green")) green = uint8_t(NumberAt(t.text, 5));
        if (HasPrefix(t.text, "blue")) blue = uint8_t(NumberAt(t.text, 4));
      } else if (t.kind == RichTextToken::kSemicolon && colourCount < kTableSize) {
        // Red is the lowest byte: \red255\green128\blue0 gives 0x0080FF. A semicolon at the very
        // start of the table records black, because the three parts begin at zero.
        tables.colours[colourCount++] = red | green << 8 | blue << 16;
      }
    }
  }
  return tables;
}

using Characters = std::vector<std::u16string>;

// The text pass: formatting state and the character-wrapping layout.
class TextPass {
 public:
  // A zoom or multiplier of zero or less is replaced by a default, so neither can turn the sign of
  // the font height computed from them. The tables, measurer, code page and run list are held by
  // reference and must outlive the pass.
  TextPass(const Tables& tables, int32_t boxWidth, int32_t boxHeight, int zoomTenths,
           int multiplier, RichTextMeasurer& measurer, const AnsiCodePage& codePage,
           std::vector<RichTextRun>& runs)
      : tables_(tables),
        boxWidth_(boxWidth),
        boxHeight_(boxHeight),
        zoom_(zoomTenths > 0 ? zoomTenths : 9),
        multiplier_(multiplier > 0 ? multiplier : 1),
        measurer_(measurer),
        codePage_(codePage),
        runs_(runs) {}

  void Run(std::string_view rtf) {
    RichTextTokenizer tokens(rtf, true);
    for (RichTextToken t = tokens.Next(); t.kind != RichTextToken::kEnd && !full_; t = tokens.Next()) {
      switch (t.kind) {
        case RichTextToken::kText: Text(t.text); break;
        case RichTextToken::kWord: Word(t.text); break;
        case RichTextToken::kSemicolon:
          if (fallbackToSkip_ > 0) {
            --fallbackToSkip_;
          } else {
            FlushUnicode();
          }
          break;
        default:  // a group's end also ends the fallback of \uN
          fallbackToSkip_ = 0;
          FlushUnicode();
          break;
      }
    }
    FlushUnicode();
  }

 private:
  void Word(std::string_view w) {
    // A whole control word counts as a single fallback character and has no other effect while
    // being skipped.
    if (fallbackToSkip_ > 0) {
      --fallbackToSkip_;
      return;
    }
    if (UnicodeWord(w)) return;
    FlushUnicode();
    // Nothing is shown or formatted before the first \pard, which keeps the tables and header from
    // appearing as text. A later \pard falls through to the "par" prefix below and ends a
    // paragraph without resetting the formatting.
    if (!started_) {
      if (w == "pard") {
        started_ = true;
        fontIndex_ = colourIndex_ = 0;
        halfPoints_ = 16;
        bold_ = italic_ = underline_ = strike_ = false;
        // \pard is a paragraph end itself, so an empty first paragraph
        // keeps its height too.
        paragraphWithoutText_ = true;
      }
      return;
    }
    // Order matters among these prefixes: if "f" were tested before "fs", \fs20 would find no
    // digit after the "f" and select font 0 instead of setting the size.
    if (HasPrefix(w, "cf")) {
      colourIndex_ = NumberAt(w, 2);
    } else if (HasPrefix(w, "fs")) {
      halfPoints_ = std::clamp(NumberAt(w, 2), 0, kMaxHalfPoints);
    } else if (HasPrefix(w, "f")) {
      fontIndex_ = NumberAt(w, 1);
    } else if (HasPrefix(w, "b")) {
      bold_ = w == "b";
    } else if (HasPrefix(w, "i")) {
      italic_ = w == "i";
    } else if (HasPrefix(w, "ul")) {
      underline_ = w == "ul";
    } else if (HasPrefix(w, "strike")) {
      strike_ = w == "strike";
    } else if (HasPrefix(w, "par")) {
      ParagraphEnd();
    } else if (HasPrefix(w, "plain")) {
      bold_ = italic_ = underline_ = strike_ = false;
    }
  }

  // \ucN (how many fallback characters follow \uN) and \uN (one UTF-16
  // unit, negative values counted from 65536).
  bool UnicodeWord(std::string_view w) {
    if (w.size() < 2 || w[0] != 'u') return false;
    size_t end = 0;
    if (w[1] == 'c') {
      int32_t n = NumberAt(w, 2, &end);
      if (end == 2) return false;
      fallbackLength_ = std::clamp(n, 0, 16);
      return true;
    }
    int64_t unit = NumberAt(w, 1, &end);
    if (end == 1) return false;
    if (unit < 0) unit += 65536;
    if (started_ && unit > 0 && unit <= 0xFFFF) pendingUnicode_ += char16_t(unit);
    // Set even when the unit itself was dropped, as zero, out of range or before \pard, so that
    // its fallback does not show up in its place.
    fallbackToSkip_ = fallbackLength_;
    return true;
  }

  void Text(std::string_view bytes) {
    size_t skipped = std::min<size_t>(size_t(fallbackToSkip_), bytes.size());
    fallbackToSkip_ -= int32_t(skipped);
    bytes.remove_prefix(skipped);
    if (bytes.empty()) return;
    FlushUnicode();
    if (!started_) return;
    Characters chars;
    for (size_t i = 0; i < bytes.size();) {
      // A lead byte and its trail byte are decoded together and become one element, so a line
      // break cannot separate them. A lead byte at the end of the token is decoded alone.
      size_t length = codePage_.IsLeadByte(uint8_t(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
      std::u16string c = codePage_.Decode(bytes.substr(i, length));
      if (!c.empty()) chars.push_back(std::move(c));
      i += length;
    }
    LayOut(chars);
    paragraphWithoutText_ = false;
  }

  void FlushUnicode() {
    if (pendingUnicode_.empty()) return;
    Characters chars;
    for (size_t i = 0; i < pendingUnicode_.size(); ++i) {
      char16_t u = pendingUnicode_[i];
      // A surrogate pair becomes one element, so wrapping never splits it; an unpaired half stands
      // as an element of its own.
      bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < pendingUnicode_.size() &&
                  pendingUnicode_[i + 1] >= 0xDC00 && pendingUnicode_[i + 1] <= 0xDFFF;
      chars.push_back(pendingUnicode_.substr(i, pair ? 2 : 1));
      if (pair) ++i;
    }
    pendingUnicode_.clear();
    LayOut(chars);
    paragraphWithoutText_ = false;
  }

  // An empty paragraph keeps the height of a blank.
  void ParagraphEnd() {
    // If LayOut has just ended the line itself, the current height is zero, so this adds no blank
    // line, only a gap in the line numbers. PlaceLines merely compares those numbers for equality,
    // so gaps do no harm.
    NewLine();
    if (paragraphWithoutText_) {
      LayOut({u" "});
      NewLine();
    }
    paragraphWithoutText_ = true;
  }

  void NewLine() {
    linesBottom_ += lineHeight_;
    lineHeight_ = 0;
    ++line_;
    x_ = 0;
    // Lines below one that already overflows the box are never shown.
    if (linesBottom_ > boxHeight_) full_ = true;
  }

  RichTextFont CurrentFont() const {
    size_t index = fontIndex_ >= 0 && size_t(fontIndex_) < kTableSize ? size_t(fontIndex_) : 0;
    RichTextFont font = tables_.fonts[index];
    // Half-points to pixels at 96 per inch, where a zoom of 10 is full size: \fs16 is 8 points, 10
    // * 16 * 96 / 1440 = 10.67, rounded to 11. Rounding comes before the multiplier, so a
    // multiplier of 4 gives exactly 44 and the layout scales evenly.
    double pixels = std::trunc(double(zoom_) * halfPoints_ * 96.0 / 1440.0 + 0.5);
    // The cap is applied while the value is still a double, because converting one beyond the
    // 32-bit range would be undefined.
    font.height = -int32_t(std::min<double>(pixels * multiplier_, kMaxFontHeight));
    font.weight = bold_ ? 700 : 400;
    font.italic = italic_;
    font.underline = underline_;
    font.strikeOut = strike_;
    return font;
  }

  uint32_t CurrentColour() const {
    bool inTable = colourIndex_ >= 0 && size_t(colourIndex_) < kTableSize;
    return tables_.colours[inTable ? size_t(colourIndex_) : 0];
  }

  RichTextExtent Measure(const RichTextFont& font, std::u16string_view text) {
    // All measuring passes through here, so a negative extent from the measurer cannot move x_ or
    // the line bottom backwards.
    RichTextExtent e = measurer_.Measure(font, text);
    return {std::max(e.cx, 0), std::max(e.cy, 0)};
  }

  void AddRun(const RichTextFont& font, std::u16string text, RichTextExtent extent) {
    RichTextRun run;
    run.line = Clamp32(line_);
    run.x = Clamp32(x_);
    run.y = extent.cy;
    run.width = extent.cx;
    run.height = extent.cy;
    run.font = font;
    run.colour = CurrentColour();
    run.text = std::move(text);
    runs_.push_back(std::move(run));
    x_ += extent.cx;
    lineHeight_ = std::max<int64_t>(lineHeight_, extent.cy);
  }

  // Characters join the line while they fit; a run is cut where one does not
  // fit and at the end of the text. A character wider than the box stands
  // alone on its own line.
  void LayOut(const Characters& chars) {
    const RichTextFont font = CurrentFont();
    std::u16string buffer;
    // The index advances only when a character is taken. One that does not fit forces out the
    // buffer or starts a new line and is tried again; at x 0 with an empty buffer it is placed
    // regardless, so the loop always gets on. In a box 100 wide, three characters of 40 give a run
    // of two at x 0, then the third on the next line.
    for (size_t i = 0; i < chars.size() && !full_;) {
      const RichTextExtent c = Measure(font, chars[i]);
      const RichTextExtent b = buffer.empty() ? RichTextExtent{} : Measure(font, buffer);
      if (x_ + b.cx + c.cx <= boxWidth_) {
        buffer += chars[i];
        if (++i == chars.size()) {
          // Measured before the call, since the order in which arguments are evaluated is not
          // fixed and the buffer is moved away in the same call.
          const int32_t width = Measure(font, buffer).cx;
          AddRun(font, std::move(buffer), {width, c.cy});
          buffer.clear();
          // The last character's width stands for the next, still unknown one. In a box 100 wide,
          // text ending at 80 with a last character of 40 closes the line, even if the text that
          // follows is narrower.
          if (x_ + c.cx > boxWidth_) NewLine();
        } else if (buffer.size() >= kMaxRunUnits) {
          // Characters without width never fill a line; measuring an ever
          // longer buffer would take quadratic time.
          AddRun(font, buffer, Measure(font, buffer));
          buffer.clear();
        }
        continue;
      }
      if (!buffer.empty()) {
        AddRun(font, std::move(buffer), b);
        buffer.clear();
      } else if (x_ == 0) {
        // Without this case a character wider than the box would be refused on every new line.
        AddRun(font, chars[i], c);
        ++i;
      }
      // The character did not fit after the run, so the line is full; it is
      // laid out again on the next one.
      NewLine();
    }
  }

  const Tables& tables_;
  const int32_t boxWidth_;
  const int32_t boxHeight_;
  const int zoom_;
  const int multiplier_;
  RichTextMeasurer& measurer_;
  const AnsiCodePage& codePage_;
  std::vector<RichTextRun>& runs_;

  bool started_ = false;
  int32_t fontIndex_ = 0;
  int32_t colourIndex_ = 0;
  int32_t halfPoints_ = 16;
  bool bold_ = false, italic_ = false, underline_ = false, strike_ = false;
  bool paragraphWithoutText_ = false;
  int32_t fallbackLength_ = 1;
  int32_t fallbackToSkip_ = 0;
  std::u16string pendingUnicode_;

  // Positions add up in 64 bits, so long texts cannot wrap them; they are clamped to 32 bits when
  // stored in a run.
  int64_t line_ = 0;
  int64_t x_ = 0;
  int64_t lineHeight_ = 0;
  // Total height of the finished lines. Once it exceeds the box, full_ stops both the token loop
  // and LayOut.
  int64_t linesBottom_ = 0;
  bool full_ = false;
};

// Runs of one line stand on a common bottom line; returns how many runs from
// `first` lie on lines that fit the box height.
size_t PlaceLines(std::vector<RichTextRun>& runs, size_t first, int32_t boxHeight) {
  int64_t top = 0;
  for (size_t i = first; i < runs.size();) {
    size_t end = i;
    int32_t lineHeight = 0;
    for (; end < runs.size() && runs[end].line == runs[i].line; ++end)
      lineHeight = std::max(lineHeight, runs[end].height);
    // A line that ends exactly at the box height still fits. Runs from the first line that does
    // not fit stay in the vector, so callers must go by the returned count, not by its size.
    if (top + lineHeight > boxHeight) return i - first;
    for (size_t j = i; j < end; ++j) {
      // Shorter runs are pushed down to the shared bottom: on a line with top 20, heights 10 and
      // 16 get y 26 and 20.
      runs[j].y = Clamp32(top + lineHeight - runs[j].height);
      runs[j].lineHeight = lineHeight;
    }
    top += lineHeight;
    i = end;
  }
  return runs.size() - first;
}

}  // namespace

// Input ends at the first zero byte, if there is one.
RichTextTokenizer::RichTextTokenizer(std::string_view input, bool textPass)
    : in_(input.substr(0, input.find('\0'))), textPass_(textPass) {}

bool RichTextTokenizer::StartsEscape(size_t at) const {
  if (at + 1 >= in_.size() || in_[at] != '\\') return false;
  char next = in_[at + 1];
  // The table pass treats only \' as an escape; a backslash before another symbol starts a control
  // word there.
  return next == '\'' || (textPass_ && IsEscapedSymbol(next));
}

bool RichTextTokenizer::IsUnicodeWordAt(size_t at) const {
  if (at + 1 >= in_.size() || in_[at] != 'u') return false;
  char next = in_[at + 1];
  return (next >= '0' && next <= '9') || next == '-';
}

RichTextToken RichTextTokenizer::Next() {
  while (pos_ < in_.size() && (in_[pos_] == '\r' || in_[pos_] == '\n')) ++pos_;
  if (pos_ >= in_.size()) return {};
  switch (in_[pos_]) {
    case ';': ++pos_; return {RichTextToken::kSemicolon, {}};
    case '{': ++pos_; return {RichTextToken::kOpen, {}};
    case '}': ++pos_; return {RichTextToken::kClose, {}};
    default: break;
  }
  if (in_[pos_] == '\\' && !StartsEscape(pos_)) {
    size_t start = ++pos_;
    if (textPass_ && IsUnicodeWordAt(start)) {
      // \uN ends after its number: the fallback characters that follow it
      // are text.
      pos_ += 2;
      while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
    } else {
      while (pos_ < in_.size() && in_[pos_] != ' ' && !IsTokenDelimiter(in_[pos_])) ++pos_;
    }
    RichTextToken word{RichTextToken::kWord, std::string(in_.substr(start, pos_ - start))};
    // One space belongs to the control word as its terminator; a second one is text and is kept.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    return word;
  }
  size_t start = pos_;
  // The branches above have dealt with separators, line breaks and control words, so the first
  // character is plain or starts an escape. At least one is therefore consumed, and callers
  // looping on Next always advance.
  while (pos_ < in_.size()) {
    char c = in_[pos_];
    if (c == ';' || c == '{' || c == '}') break;
    // In the text pass a line break splits the text and the next call skips it, so it never
    // reaches the layout.
    if (textPass_ && (c == '\r' || c == '\n')) break;
    if (c == '\\') {
      if (!StartsEscape(pos_)) break;
      // \'hh takes its two digits whatever they are.
      pos_ += in_[pos_ + 1] == '\'' ? std::min<size_t>(4, in_.size() - pos_) : 2;
      continue;
    }
    ++pos_;
  }
  return {RichTextToken::kText, Unescape(in_.substr(start, pos_ - start))};
}

std::string RichTextTokenizer::Unescape(std::string_view raw) const {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] != '\\') {
      out += raw[i++];
      continue;
    }
    if (i + 1 >= raw.size()) break;
    if (raw[i + 1] != '\'') {
      out += raw[i + 1];
      i += 2;
      continue;
    }
    if (i + 3 >= raw.size()) break;  // cut short by the end of the input
    // The result is a raw byte, decoded later through the code page. As token boundaries are
    // already fixed, a byte such as 0x5C made here is not taken for a backslash again.
    out += char(HexDigit(raw[i + 2]) << 4 | HexDigit(raw[i + 3]));
    i += 4;
  }
  return out;
}

size_t LayOutRichText(std::string_view rtf, int32_t boxWidth, int32_t boxHeight, int zoomTenths,
                      int multiplier, RichTextMeasurer& measurer, const AnsiCodePage& codePage,
                      std::vector<RichTextRun>& runs) {
  // New runs are appended and earlier ones left alone; the returned count starts here, not at the
  // beginning of the vector.
  const size_t first = runs.size();
  const Tables tables = ReadTables(rtf, codePage);
  TextPass(tables, boxWidth, boxHeight, zoomTenths, multiplier, measurer, codePage, runs).Run(rtf);
  return PlaceLines(runs, first, boxHeight);
}

RichTextBounds UnionOfRuns(const std::vector<RichTextRun>& runs, size_t count) {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (size_t i = 0; i < count && i < runs.size(); ++i) {
    const RichTextRun& r = runs[i];
    int64_t l = r.x, t = r.y, rr = int64_t(r.x) + r.width, b = int64_t(r.y) + r.height;
    // Runs without area are skipped, so they cannot stretch the bounds. If no run has any, the
    // result is all zeros.
    if (rr <= l || b <= t) continue;
    if (!any) {
      left = l, top = t, right = rr, bottom = b;
      any = true;
      continue;
    }
    left = std::min(left, l), top = std::min(top, t);
    right = std::max(right, rr), bottom = std::max(bottom, b);
  }
  return {Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
}
