/*
 * Checks a rich text layout from its tokens up to placed runs. The tokenizer is tested alone in
 * its two passes; the layout tests then send RTF through LayOut, which supplies a measurer with
 * fixed character widths and a small made-up code page, so that positions can be worked out by
 * hand. Describe turns the resulting runs into short strings for comparison. The last tests call
 * the layout directly where they need the measurer's call count or a run list that already has
 * entries.
 */
#include "foundation/portable/rich_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Every character is 10 pixels wide, 'W' 30 and '~' 0; the height is the
// font's pixel height.
class FixedMeasurer : public RichTextMeasurer {
 public:
  // Font heights are negative pixel counts here, so the sign is turned to give a positive line
  // height: -11 measures as 11.
  RichTextExtent Measure(const RichTextFont& font, std::u16string_view text) override {
    ++calls;
    int32_t width = 0;
    for (char16_t c : text) width += c == u'W' ? 30 : c == u'~' ? 0 : 10;
    return {width, -font.height};
  }
  // Lets tests bound how much measuring a layout does, whatever its result.
  int calls = 0;
};

// Latin-1, with a made-up double-byte range: a lead byte 0x81-0x9F and the
// byte after it make one character.
char16_t DoubleByte(uint8_t lead, uint8_t trail) { return char16_t(0x3000 + ((lead - 0x81) << 8 | trail)); }

class FakeCodePage : public AnsiCodePage {
 public:
  bool IsLeadByte(uint8_t b) const override { return b >= 0x81 && b <= 0x9F; }
  std::u16string Decode(std::string_view bytes) const override {
    std::u16string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
      uint8_t b = uint8_t(bytes[i]);
      // The trail byte is taken whatever its value, so 0x82 followed by 'x' is one character. A
      // lead byte at the very end has no partner and decodes alone.
      if (IsLeadByte(b) && i + 1 < bytes.size()) {
        out += DoubleByte(b, uint8_t(bytes[++i]));
      } else {
        out += char16_t(b);
      }
    }
    return out;
  }
};

struct Layout {
  std::vector<RichTextRun> runs;
  size_t count = 0;
};

// The defaults give a box with ample room and a zoom at which \fs16 is 11 pixels high. The
// measurer and code page live only for this call, while the runs are returned.
Layout LayOut(std::string_view rtf, int32_t width = 1000, int32_t height = 1000, int zoom = 10,
              int multiplier = 1) {
  FixedMeasurer measurer;
  FakeCodePage codePage;
  Layout l;
  l.count = LayOutRichText(rtf, width, height, zoom, multiplier, measurer, codePage, l.runs);
  return l;
}

// "line:x:y:text" for each run, to compare whole layouts at a glance.
std::vector<std::string> Describe(const Layout& l) {
  std::vector<std::string> out;
  for (const RichTextRun& r : l.runs) {
    std::string text;
    // Characters beyond ASCII show as '?', so tests that care about them compare the run's text
    // itself.
    for (char16_t c : r.text) text += c < 0x80 ? char(c) : '?';
    out.push_back(std::to_string(r.line) + ":" + std::to_string(r.x) + ":" + std::to_string(r.y) +
                  ":" + text);
  }
  return out;
}

// Writes the token stream as one string. Adjacent T(...) groups show where text was split, and W()
// is a control word with no name.
std::string Tokens(std::string_view input, bool textPass) {
  RichTextTokenizer tokens(input, textPass);
  std::string out;
  for (RichTextToken t = tokens.Next(); t.kind != RichTextToken::kEnd; t = tokens.Next()) {
    switch (t.kind) {
      case RichTextToken::kText: out += "T(" + t.text + ")"; break;
      case RichTextToken::kWord: out += "W(" + t.text + ")"; break;
      case RichTextToken::kSemicolon: out += ";"; break;
      case RichTextToken::kOpen: out += "{"; break;
      default: out += "}"; break;
    }
  }
  return out;
}

// The outermost group is left open, so bodies appended to it end with their own closing brace.
const char* const kHeader = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 X;}}";

TEST(RichTextTokenizer, CutsTokensAsBothPassesDo) {
  struct Case {
    std::string input;
    bool textPass;
    std::string tokens;
  } cases[] = {
      {"{\\fs20 abc;}", true, "{W(fs20)T(abc);}"},
      {"\\b\\i0\r\n\\par", true, "W(b)W(i0)W(par)"},
      {"\\par\r\nline2", true, "W(par)T(line2)"},
      {"ab\r\ncd", true, "T(ab)T(cd)"},
      {"ab\r\ncd", false, "T(ab\r\ncd)"},
      {"a\\'41\\'e9\\'E9b", true, "T(aA\xe9\xe9" "b)"},
      {"a\\'zz", true, "T(a\0)"s},
      {"a\\{x\\}\\\\y\\;z", true, "T(a{x}\\y;z)"},
      {"a\\{x", false, "T(a)W(){T(x)"},
      {"\\{x\\}", true, "T({x})"},  // an escaped symbol may also start text
      {"\\'", true, "T()"},         // cut short by the end: nothing
      {"x\\'4", true, "T(x)"},
      {"\\", true, "W()"},
      {"\\u26085?\\'93", true, "W(u26085)T(?\x93)"},
      {"\\u-3 x\\upr", true, "W(u-3)T(x)W(upr)"},
      {"\\u26085?x", false, "W(u26085?x)"},
      {"ab\0\\par"s, true, "T(ab)"},  // the control writes a closing zero
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.input, c.textPass), c.tokens) << c.input;
}

TEST(RichText, FontTableEntryWithScaledHeight) {
  Layout l = LayOut(std::string(kHeader) + "\\pard\\fs20 abc\\par}", 1000, 1000, 0, 1);
  ASSERT_EQ(l.runs.size(), 1u);
  EXPECT_EQ(l.count, 1u);
  const RichTextRun& r = l.runs[0];
  EXPECT_EQ(r.text, u"abc");
  EXPECT_EQ(r.line, 0);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.font.face, u"X");
  EXPECT_EQ(r.font.charSet, 128);
  EXPECT_EQ(r.font.height, -12);  // trunc(9 * 20 * 96 / 1440 + 0.5)
  EXPECT_EQ(r.font.weight, 400);
  EXPECT_EQ(r.lineHeight, 12);
}

// Height is trunc(zoom * fs * 96 / 1440 + 0.5), then multiplied: \fs20 at zoom 10 gives 13.83, cut
// to 13, and doubled to 26 rather than 27. A multiplier of 0 acts as 1, and negative sizes become
// 0. The cap of 1638 points gives 1638 * 96 / 72 = 2184.
TEST(RichText, FontHeightFromZoomAndMultiplier) {
  struct Case {
    int fs, zoom, multiplier, height;
  } cases[] = {
      {20, 0, 1, -12}, {20, 10, 1, -13}, {20, 10, 2, -26}, {24, 10, 0, -16},
      {16, 10, 1, -11}, {0, 10, 1, 0},   {-40, 10, 1, 0},
      {999999999, 10, 1, -2184},  // at most 1638 points
  };
  for (const Case& c : cases) {
    std::string rtf = "\\pard\\fs" + std::to_string(c.fs) + " a";
    Layout l = LayOut(rtf, 1000, 100000, c.zoom, c.multiplier);
    ASSERT_EQ(l.runs.size(), 1u) << c.fs;
    EXPECT_EQ(l.runs[0].font.height, c.height) << c.fs << " " << c.zoom << " " << c.multiplier;
  }
}

TEST(RichText, BodyCases) {
  struct Case {
    const char* body;
    std::vector<std::string> runs;  // line:x:y:text, fs 16 at zoom 10 is 11 pixels high
  } cases[] = {
      {"hidden\\pard shown", {"0:0:0:shown"}},
      {"\\pard a\\par\\par b", {"0:0:0:a", "2:0:11: ", "3:0:22:b"}},
      {"\\pard line1\\par\r\nline2\\par", {"0:0:0:line1", "1:0:11:line2"}},
      {"\\pard a;b", {"0:0:0:a", "0:10:0:b"}},
      {"\\pard a\\par\\pard b", {"0:0:0:a", "2:0:11: ", "3:0:22:b"}},
      {"\\pard \\line a\\tab b", {"0:0:0:a", "0:10:0:b"}},
      {"\\pard {\\*\\unknown x}y", {"0:0:0:x", "0:10:0:y"}},
      // Empty paragraphs, also the first one, keep a blank's height.
      {"\\pard \\par\\par", {"1:0:0: ", "3:0:11: "}},
      {"\\pard \\par b", {"1:0:0: ", "2:0:11:b"}},
      // Runs of one line stand on the tallest run's bottom line.
      {"\\pard a\\fs32 b\\fs16 c", {"0:0:10:a", "0:10:0:b", "0:20:10:c"}},
  };
  for (const Case& c : cases) {
    Layout l = LayOut(std::string(kHeader) + c.body + "}");
    EXPECT_EQ(Describe(l), c.runs) << c.body;
    // The count is of runs, not lines, and equals the list's size here because everything fits the
    // box.
    EXPECT_EQ(l.count, l.runs.size()) << c.body;
  }
}

TEST(RichText, AttributesSwitchOnAndOff) {
  // Each control word changes only its own attribute, so B loses bold and underline but stays
  // italic and struck out. Colours hold red in the lowest byte: \red255 is 0x0000FF.
  Layout l = LayOut(
      "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\b\\i\\ul\\strike\\cf1\\fs40 A"
      "\\b0\\ulnone B\\plain C\\pard D\\b1 E");
  ASSERT_EQ(l.runs.size(), 5u);
  auto attributes = [](const RichTextRun& r) {
    return std::string(r.font.weight == 700 ? "b" : "") + (r.font.italic ? "i" : "") +
           (r.font.underline ? "u" : "") + (r.font.strikeOut ? "s" : "");
  };
  EXPECT_EQ(attributes(l.runs[0]), "bius");
  EXPECT_EQ(attributes(l.runs[1]), "is");
  EXPECT_EQ(attributes(l.runs[2]), "");
  // \plain keeps size and colour; a later \pard is only a paragraph end.
  EXPECT_EQ(l.runs[2].font.height, l.runs[0].font.height);
  EXPECT_EQ(l.runs[2].colour, 0x0000FFu);
  EXPECT_EQ(l.runs[3].colour, 0x0000FFu);
  EXPECT_EQ(l.runs[3].line, 1);
  EXPECT_EQ(attributes(l.runs[4]), "");  // only the word b itself sets bold
}

TEST(RichText, TablesNumberEntriesInOrderAndCarryValuesOver) {
  // \f and \cf select entries by position, not by the number written in the table: \f5 is stored
  // as entry 0. An entry that leaves out a value keeps the one before it, so the third font is
  // still called Two, and \green99 keeps red 10 and blue 30, giving 0x1E630A.
  Layout l = LayOut(
      "{\\rtf1{\\fonttbl{\\f5\\fcharset128 One;}{\\f9 Two;}{\\f1\\fcharset0;}}"
      "{\\colortbl;\\red10\\green20\\blue30;\\green99;}}"
      "\\pard\\f0 a\\f1 b\\f2 c\\f3 d\\cf0 e\\cf1 f\\cf2 g\\cf3 h");
  ASSERT_EQ(l.runs.size(), 8u);
  EXPECT_EQ(l.runs[0].font.face, u"One");
  EXPECT_EQ(l.runs[0].font.charSet, 128);
  EXPECT_EQ(l.runs[1].font.face, u"Two");
  EXPECT_EQ(l.runs[1].font.charSet, 128);
  EXPECT_EQ(l.runs[2].font.face, u"Two");
  EXPECT_EQ(l.runs[2].font.charSet, 0);
  EXPECT_EQ(l.runs[3].font.face, u"");  // never stored: the template
  EXPECT_EQ(l.runs[3].font.charSet, 1);
  EXPECT_EQ(l.runs[4].colour, 0u);
  EXPECT_EQ(l.runs[5].colour, 0x1E140Au);
  EXPECT_EQ(l.runs[6].colour, 0x1E630Au);
  EXPECT_EQ(l.runs[7].colour, 0u);
}

TEST(RichText, FaceNamesAreDecodedAndCut) {
  Layout l = LayOut(
      "{\\fonttbl{\\f0 \\'82\\'6cabcdefghijklmnopqrstuvwxyz0123456789;}}\\pard a");
  ASSERT_EQ(l.runs.size(), 1u);
  std::u16string face = l.runs[0].font.face;
  // The cut is made after decoding: one double-byte character and 30 of the plain ones make 31.
  // Counting bytes would have left only 30 characters.
  EXPECT_EQ(face.size(), 31u);
  EXPECT_EQ(face[0], DoubleByte(0x82, 0x6C));
}

TEST(RichText, WrapsCharacterByCharacter) {
  // Characters are 10 wide, so three fill a width of 30 exactly. Each line takes at least one
  // character even when the box is narrower or its width is negative; without that the layout
  // could not move forward.
  struct Case {
    const char* body;
    int32_t width;
    std::vector<std::string> runs;
  } cases[] = {
      {"abcdefg", 30, {"0:0:0:abc", "1:0:11:def", "2:0:22:g"}},
      // After a run that ends the text, a line with no room for another
      // character of the same width ends.
      {"abc\\b de", 30, {"0:0:0:abc", "1:0:11:de"}},
      {"ab\\b cd", 30, {"0:0:0:ab", "0:20:0:c", "1:0:11:d"}},
      // Wider than the box: alone on its own line, then on with the rest.
      {"aWb", 20, {"0:0:0:a", "1:0:11:W", "2:0:22:b"}},
      {"W", 0, {"0:0:0:W"}},
      {"ab", 0, {"0:0:0:a", "1:0:11:b"}},
      {"ab", -5, {"0:0:0:a", "1:0:11:b"}},
  };
  for (const Case& c : cases) {
    Layout l = LayOut(std::string("\\pard ") + c.body, c.width);
    EXPECT_EQ(Describe(l), c.runs) << c.body << " in " << c.width;
  }
}

TEST(RichText, CountsOnlyLinesThatFitTheBoxHeight) {
  // The first line ends at 11, within 15, but the second would reach at least 22.
  Layout l = LayOut("\\pard ab\\par cd\\fs40 e\\par f\\par g", 1000, 15);
  EXPECT_EQ(l.count, 1u);
  // The first line that does not fit is kept uncounted; nothing after it.
  EXPECT_EQ(Describe(l), (std::vector<std::string>{"0:0:0:ab", "1:0:11:cd", "1:20:27:e"}));
  // Two lines of 11 fill 22 exactly, and an exact fit counts.
  EXPECT_EQ(LayOut("\\pard ab\\par cd", 1000, 22).count, 2u);
  EXPECT_EQ(LayOut("\\pard ab", 1000, 10).count, 0u);
}

TEST(RichText, DoubleByteCharactersStayWhole) {
  // The width of 20 holds two characters. The second pair joins an escaped lead byte with a plain
  // x, and the final 0x9F is a lead byte with nothing after it, so it stands alone on the next
  // line.
  Layout l = LayOut("\\pard \\'82\\'a0\\'82x\\'9f", 20);
  std::vector<std::u16string> texts;
  for (const RichTextRun& r : l.runs) texts.push_back(r.text);
  std::u16string pair = {DoubleByte(0x82, 0xA0)};
  std::u16string leadWithX = {DoubleByte(0x82, 'x')};
  EXPECT_EQ(texts, (std::vector<std::u16string>{pair + leadWithX, u"\x9f"}));
}

TEST(RichText, UnicodeCharactersAndTheirFallbacks) {
  struct Case {
    const char* body;
    std::u16string text;
  } cases[] = {
      {"\\u26085?\\u26412?", u"\u65E5\u672C"},
      {"a\\u26085?b", u"a|\u65E5|b"},
      {"\\uc2\\u26085\\'93\\'fa!", u"\u65E5|!"},
      {"\\uc0\\u-3\\u8364 x", u"\uFFFD\u20AC|x"},
      {"\\u55357?\\u56832?", u"\U0001F600"},
      {"\\u26085 {x}", u"\u65E5|x"},  // a group ends the fallback
      {"\\u0?\\u99999?z", u"z"},
      {"\\upr\\ud x", u"x"},
      {"\\u26085? x", u"\u65E5| x"},
  };
  for (const Case& c : cases) {
    Layout l = LayOut(std::string("\\pard ") + c.body);
    std::u16string joined;
    for (const RichTextRun& r : l.runs) joined += (joined.empty() ? u"" : u"|") + r.text;
    EXPECT_EQ(joined, c.text) << c.body;
  }
}

TEST(RichText, HostileInputEndsWithoutHarm) {
  std::string deep(100000, '{');
  std::string longWord = "\\pard\\" + std::string(100000, 'x') + " a";
  const std::string cases[] = {
      "\\pard a\\'",
      "\\pard a\\'4",
      "\\pard\\f300\\cf999\\f-2\\cf-7 a",
      "\\pard\\fs99999999999999999999999999 a",
      "\\pard\\fs-99999999999999999999999999 a",
      "{\\fonttbl{\\f0\\fcharset99999999999 A;}{{{",
      "{\\colortbl;\\red-1\\green300\\blue99999999999;",
      deep + "\\pard a",
      "\\pard a" + deep,
      longWord,
      "\\pard " + std::string(20000, 'W'),
      "\\pard " + std::string(20000, '\x82'),
      "\\pard \\uc99999999999\\u1 abc\\par d",
      "\\pard \\uc-5\\u1 abc",
  };
  for (const std::string& rtf : cases) {
    // A width of 25 takes two ordinary characters but not a single W, and 0 takes none, so the
    // forced single-character lines are tried too.
    for (int32_t width : {0, 25, 1000}) {
      Layout l = LayOut(rtf, width, 1000);
      EXPECT_LE(l.count, l.runs.size());
    }
  }
  Layout indexes = LayOut("{\\colortbl;\\red1;}\\pard\\f300\\cf999 a");
  ASSERT_EQ(indexes.runs.size(), 1u);
  EXPECT_EQ(indexes.runs[0].colour, 0u);  // entries beyond the table read as the first
  EXPECT_EQ(indexes.runs[0].font.face, u"");
}

TEST(RichText, MeasuresOnlyWhatCanBeShown) {
  // A long text in a low box stops after the first line that overflows.
  FixedMeasurer measurer;
  FakeCodePage codePage;
  std::vector<RichTextRun> runs;
  // Four lines of 11 fit into 50 and the fifth overflows. With ten characters a line, about 50 of
  // the 100,000 need measuring.
  LayOutRichText("\\pard " + std::string(100000, 'a'), 100, 50, 10, 1, measurer, codePage, runs);
  EXPECT_LT(runs.size(), 10u);
  EXPECT_LT(measurer.calls, 200);
}

TEST(RichText, CharactersWithoutWidthStillEndRuns) {
  FixedMeasurer measurer;
  FakeCodePage codePage;
  std::vector<RichTextRun> runs;
  // Characters of no width never fill a line, so width alone cannot end a run. More than 100 runs
  // means they average under about 2,000 characters, and the limit on calls allows fewer than 2.5
  // per character, which measuring each run again from its start for every added character would
  // exceed.
  size_t count = LayOutRichText("\\pard " + std::string(200000, '~') + "ab", 100, 50, 10, 1, measurer, codePage, runs);
  EXPECT_EQ(count, runs.size());
  ASSERT_GT(runs.size(), 100u);
  const std::u16string& last = runs.back().text;
  ASSERT_GE(last.size(), 2u);
  EXPECT_EQ(last.substr(last.size() - 2), u"ab");
  for (const RichTextRun& r : runs) EXPECT_EQ(r.line, 0);
  EXPECT_LT(measurer.calls, 500000);
}

TEST(RichText, AppendsToTheCallersRuns) {
  FixedMeasurer measurer;
  FakeCodePage codePage;
  std::vector<RichTextRun> runs(2);
  // The result counts only new runs that fit: a fills the 11-pixel box, b is appended as the
  // uncounted overflow, and the two existing entries stay in front.
  EXPECT_EQ(LayOutRichText("\\pard a\\par b", 100, 11, 10, 1, measurer, codePage, runs), 1u);
  EXPECT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[2].text, u"a");
}

TEST(RichText, UnionOfRunsSkipsEmptyRectangles) {
  // Run 1 has no width; including it would pull left to 0 and bottom to 28. The right edge comes
  // from 12 + 30 and the bottom from 11 + 9, both in run 2.
  std::vector<RichTextRun> runs(4);
  runs[0].x = 5, runs[0].y = 3, runs[0].width = 10, runs[0].height = 8;
  runs[1].x = 0, runs[1].y = 20, runs[1].width = 0, runs[1].height = 8;  // no width
  runs[2].x = 12, runs[2].y = 11, runs[2].width = 30, runs[2].height = 9;
  runs[3].x = 0, runs[3].y = 0, runs[3].width = 500, runs[3].height = 500;  // not counted
  RichTextBounds b = UnionOfRuns(runs, 3);
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 3);
  EXPECT_EQ(b.right, 42);
  EXPECT_EQ(b.bottom, 20);
  // With no runs to join, the bounds have zero size.
  RichTextBounds none = UnionOfRuns(runs, 0);
  EXPECT_EQ(none.Width(), 0);
  EXPECT_EQ(none.Height(), 0);
}

}  // namespace
