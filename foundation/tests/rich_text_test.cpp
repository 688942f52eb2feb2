/*
 * Checks that rich text becomes the right runs of text, each with its font, colour, line and
 * position, and that files of it are measured and drawn in the right place. One test takes its
 * input from real rich edit controls, through RichEditOutput and its stream callback; the others
 * write theirs by hand, some of it cut short or out of range. Runs from ReadRtfText are compared
 * through LineTexts and FindRun. Measured sizes are compared with what GDI gives for the same
 * font, and drawings by the ink they leave on a test canvas.
 */
#include "foundation/rich_text.h"

#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/testing/test_support.h"
#include "foundation/tests/test_canvas.h"

namespace {

// The control calls this for each piece of its output, with the address of the receiving string as
// the cookie. Zero lets it go on and any other value stops the stream. An exception from append
// must not pass through the control's own code, so it is turned into that stop value.
DWORD CALLBACK CollectStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) noexcept {
  try {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(buffer), size_t(size));
    *done = size;
    return 0;
  } catch (...) {
    return 1;
  }
}

// A stretch of characters from `from` up to but not including `to`, counted as EM_SETSEL counts
// them. Sizes are in twips, a twentieth of a point, so 280 is 14 points.
struct Span {
  LONG from, to;
  DWORD effects;
  COLORREF colour;
  LONG twips;
  const wchar_t* face;
};

// The rich text a rich edit control writes for `text` with the given spans
// formatted.
std::string RichEditOutput(const wchar_t* library, const wchar_t* windowClass, const wchar_t* text,
                           const std::vector<Span>& spans) {
  // Loading the library registers its window class, so this has to come before the window is
  // created. Either failure gives an empty string, which the caller checks for.
  HMODULE module = LoadLibraryW(library);
  if (!module) return {};
  HWND edit = CreateWindowExW(0, windowClass, L"", WS_POPUP | ES_MULTILINE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  if (!edit) return {};
  SetWindowTextW(edit, text);
  for (const Span& s : spans) {
    CHARFORMAT2W cf = {};
    cf.cbSize = sizeof(cf);
    // An effect named in the mask but absent from dwEffects is switched off, so a span gets
    // exactly the effects it lists.
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR | CFM_SIZE | CFM_FACE;
    cf.dwEffects = s.effects;
    cf.crTextColor = s.colour;
    cf.yHeight = s.twips;
    wcscpy_s(cf.szFaceName, s.face);
    // SCF_SELECTION formats whatever is selected at that moment, so the selection has to be set
    // first.
    SendMessageW(edit, EM_SETSEL, s.from, s.to);
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
  std::string rtf;
  EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&rtf), 0, CollectStream};
  // The callback runs inside this call, which returns when the stream has ended, so a local string
  // can serve as its target.
  SendMessageW(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  DestroyWindow(edit);
  return rtf;
}

// Text of each line that has runs, in line order.
std::vector<std::wstring> LineTexts(const RichTextRuns& runs) {
  // The map sorts by line number. A line without runs gets no entry, so a position in the result
  // is not necessarily a line number.
  std::map<int, std::wstring> lines;
  for (const _ARRICHTXT& r : runs) lines[r.line] += r.text;
  std::vector<std::wstring> out;
  for (const auto& [line, text] : lines) out.push_back(text);
  return out;
}

// The match is on the whole text of a run, and the first one wins. The pointer goes into `runs`
// and is good only while that list is unchanged.
const _ARRICHTXT* FindRun(const RichTextRuns& runs, const std::wstring& text) {
  for (const _ARRICHTXT& r : runs)
    if (r.text == text) return &r;
  return nullptr;
}

TEST(RichEditOutput, ReadsWhatTheRichEditControlWrites) {
  // Each \r counts as one character, so Hello is 0 to 5 and World 11 to 16, as the spans below
  // say. The braces are there because they are control characters in rich text and must come back
  // as plain text.
  const wchar_t* text = L"Hello\r\r{x} World\r\x65E5\x672C\rend";
  const std::vector<Span> spans = {
      {0, 5, CFE_BOLD, RGB(255, 0, 0), 280, L"Times New Roman"},
      {11, 16, CFE_ITALIC | CFE_UNDERLINE, RGB(0, 0, 255), 200, L"Courier New"},
  };
  struct Control {
    const wchar_t* library;
    const wchar_t* windowClass;
  } controls[] = {{L"riched20.dll", RICHEDIT_CLASSW}, {L"msftedit.dll", L"RICHEDIT50W"}};
  bwtest::Canvas canvas(10, 10);
  for (const Control& control : controls) {
    std::string rtf = RichEditOutput(control.library, control.windowClass, text, spans);
    ASSERT_FALSE(rtf.empty()) << "no rich edit output (is there a display?)";
    RichTextRuns runs;
    int count = -1;
    ReadRtfText(canvas.dc(), runs, SIZE{1000, 1000}, rtf, count, 10, 1);
    EXPECT_EQ(count, int(runs.size())) << rtf;
    // The empty paragraph keeps a blank's height; \uN gives its character.
    EXPECT_EQ(LineTexts(runs), (std::vector<std::wstring>{L"Hello", L" ", L"{x} World", L"\x65E5\x672C", L"end"}))
        << rtf;

    const _ARRICHTXT* hello = FindRun(runs, L"Hello");
    ASSERT_NE(hello, nullptr) << rtf;
    EXPECT_EQ(hello->font.lfWeight, 700);
    EXPECT_EQ(hello->colour, RGB(255, 0, 0));
    EXPECT_STREQ(hello->font.lfFaceName, L"Times New Roman");
    EXPECT_EQ(hello->font.lfHeight, -19);  // 14 points at 96 dots per inch
    EXPECT_EQ(hello->x, 0);
    EXPECT_EQ(hello->line, 0);

    // World is found as a run of its own, though its line reads {x} World, because its formatting
    // differs from the text before it.
    const _ARRICHTXT* world = FindRun(runs, L"World");
    ASSERT_NE(world, nullptr) << rtf;
    EXPECT_TRUE(world->font.lfItalic);
    EXPECT_TRUE(world->font.lfUnderline);
    // The bold of Hello must not carry over into later text.
    EXPECT_EQ(world->font.lfWeight, 400);
    EXPECT_EQ(world->colour, RGB(0, 0, 255));
    EXPECT_STREQ(world->font.lfFaceName, L"Courier New");
    // 10 points are 13.33 pixels at 96 dots per inch, rounded to 13; the minus sign asks for a
    // character height.
    EXPECT_EQ(world->font.lfHeight, -13);
    EXPECT_GT(world->x, 0);

    // Lines follow each other without gaps or overlaps.
    int top = 0, line = -1, lineHeight = 0;
    for (const _ARRICHTXT& r : runs) {
      if (r.line != line) top += lineHeight, lineHeight = r.lineHeight, line = r.line;
      EXPECT_EQ(r.lineHeight, lineHeight);
      // A run may sit lower than the top of its line, as small text beside large does, but has to
      // start inside it.
      EXPECT_GE(r.y, top);
      EXPECT_LT(r.y, top + lineHeight);
    }
  }
}

TEST(RichTextGdi, JapaneseBytesReadInTheThreadCodePage) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72 "
      "\\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}\r\n\\pard\\fs20 \\'93\\'fa\\'96\\'7b\\par\r\n}";
  LCID saved = GetThreadLocale();
  ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), SORT_DEFAULT)));
  bwtest::Canvas canvas(10, 10);
  RichTextRuns runs;
  int count = 0;
  ReadRtfText(canvas.dc(), runs, SIZE{1000, 1000}, rtf, count, 0, 1);
  // Put back before the first check that can leave the test, so that a failure does not pass the
  // Japanese locale on to later tests.
  SetThreadLocale(saved);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, L"\x65E5\x672C");
  EXPECT_STREQ(runs[0].font.lfFaceName, L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF");
  EXPECT_EQ(runs[0].font.lfCharSet, 128);
  // The same \fs20 is expected as -13 in the measuring test, which uses a call with 10 where this
  // one passes 0.
  EXPECT_EQ(runs[0].font.lfHeight, -12);
}

// The cases end inside a \' code, use a box too narrow for one letter, a size beyond 32 bits, font
// and colour numbers outside their tables, and groups that are not closed. The 50000 open braces
// would exhaust the stack of a reader that called itself for each one. In every case the readable
// letters still have to come out.
TEST(RichTextGdi, HostileTextEndsWithoutHarm) {
  struct Case {
    std::string rtf;
    SIZE box;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"\\pard a\\'", {1000, 1000}, {L"a"}},
      {"\\pard a\\'4", {1000, 1000}, {L"a"}},
      {"\\pard\\fs200 WW", {5, 1000}, {L"W", L"W"}},  // each wider than the box, alone on a line
      {"\\pard\\fs99999999999 W", {100000, 100000}, {L"W"}},
      {"{\\colortbl;\\red9;}\\pard\\f300\\cf999 a", {1000, 1000}, {L"a"}},
      {std::string(50000, '{') + "\\pard a", {1000, 1000}, {L"a"}},
      {"\\pard a{{{{", {1000, 1000}, {L"a"}},
  };
  bwtest::Canvas canvas(10, 10);
  for (const Case& c : cases) {
    // Exactly the bytes of the case, without a terminating zero after them.
    std::vector<char> bytes(c.rtf.begin(), c.rtf.end());
    RichTextRuns runs;
    int count = -1;
    ReadRtfText(canvas.dc(), runs, c.box, std::string_view(bytes.data(), bytes.size()), count, 10, 1);
    EXPECT_EQ(LineTexts(runs), c.lines) << c.rtf.substr(0, 60);
    EXPECT_EQ(count, int(runs.size())) << c.rtf.substr(0, 60);
    // The colour number 999 is past the end of its table and falls back to black, not to the one
    // entry with red 9.
    for (const _ARRICHTXT& r : runs) EXPECT_EQ(r.colour, 0u);
  }
}

TEST(RichTextGdi, FilesThatCannotBeReadGiveNothing) {
  bwtest::TempDir dir;
  // One run and a count of 7 are values to recognise afterwards: a missing file must leave both as
  // they were.
  RichTextRuns runs(1);
  int count = 7;
  LoadRtfText(dir / L"missing.rtf", nullptr, runs, SIZE{100, 100}, count, 10, 1);
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_EQ(count, 7);

  ASSERT_TRUE(bwtest::WriteBytes(dir / L"empty.rtf", ""));
  // MeasureRichText, unlike the call above, does write its result when there is no text: 5 by 5
  // must become 0 by 0.
  SIZE size = {5, 5};
  MeasureRichText(dir / L"empty.rtf", size, 10);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 0);
  MeasureRichText(dir / L"missing.rtf", size, 10);
  EXPECT_EQ(size.cx, 0);

  bwtest::Canvas canvas(50, 50);
  RECT rect = {0, 0, 50, 50};
  DrawRichText(dir / L"missing.rtf", canvas.dc(), rect, 1, 10, 1);
  RECT ink = canvas.Ink();
  EXPECT_TRUE(IsRectEmpty(&ink));
}

TEST(RichTextGdi, MeasureGivesTheTextExtent) {
  bwtest::TempDir dir;
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"t.rtf", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\fs20 abc\\par\r\nde\\par}"));
  SIZE size = {};
  MeasureRichText(dir / L"t.rtf", size, 10);

  HDC screen = GetDC(nullptr);
  LOGFONTW lf = {};
  // This has to be the font the reader makes for \fs20 Arial, 10 points or 13 pixels; a different
  // height or weight would change the widths compared below.
  lf.lfHeight = -13;
  lf.lfWeight = 400;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, L"Arial");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ previous = SelectObject(screen, font);
  SIZE abc = {};
  GetTextExtentPoint32W(screen, L"abc", 3, &abc);
  // A font cannot be deleted while it is selected, so the previous one goes back first.
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);

  // The width is that of the widest line, abc. The height is two lines: the last \par ends the
  // second line and adds no third.
  EXPECT_EQ(size.cx, abc.cx);
  EXPECT_EQ(size.cy, 2 * abc.cy);
}

TEST(RichTextGdi, DrawRichTextPlacesTheTextByVerticalAlignment) {
  bwtest::TempDir dir;
  const std::wstring path = dir / L"t.rtf";
  ASSERT_TRUE(bwtest::WriteBytes(
      path, "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\\pard\\cf1\\fs48 Hg\\par Hg\\par}"));
  RECT measured = {};
  // Without a device context nothing is drawn and the rectangle receives the size of the text,
  // which the positions below are worked out from.
  DrawRichText(path, nullptr, measured, 1, 10, 1);
  ASSERT_GT(measured.bottom, 20);
  ASSERT_EQ(measured.left, 0);
  ASSERT_EQ(measured.top, 0);
  const LONG textHeight = measured.bottom;

  const RECT box = {20, 10, 220, 190};
  const LONG boxHeight = box.bottom - box.top;
  std::map<int, RECT> ink;
  for (int valign : {1, 0, 2, 7}) {
    bwtest::Canvas canvas(240, 200);
    // A fresh copy for each round, since the call takes the rectangle by reference and can change
    // it, as it did when measuring.
    RECT rect = box;
    DrawRichText(path, canvas.dc(), rect, valign, 10, 1);
    ink[valign] = canvas.Ink();
    EXPECT_TRUE(canvas.Has(RGB(200, 0, 0))) << valign;
    EXPECT_GE(ink[valign].left, box.left) << valign;
    EXPECT_GE(ink[valign].top, box.top) << valign;
    EXPECT_LE(ink[valign].bottom, box.bottom) << valign;
  }
  EXPECT_LT(ink[1].top - box.top, 10);
  // Letters start a little below the top of their line. Comparing ink with ink cancels that gap
  // and leaves the pure shift: a text 72 high in this box of 180 moves down 54 when centred and
  // 108 at the bottom.
  EXPECT_EQ(ink[0].top - ink[1].top, (boxHeight - textHeight) / 2);
  EXPECT_EQ(ink[2].top - ink[1].top, boxHeight - textHeight);
  // The value 7 acts like 2, at the bottom.
  EXPECT_EQ(ink[7].top, ink[2].top);
  for (int valign : {0, 2}) {
    EXPECT_EQ(ink[valign].left, ink[1].left);
    EXPECT_EQ(ink[valign].bottom - ink[valign].top, ink[1].bottom - ink[1].top);
  }
}

TEST(RichTextGdi, DrawRichTextWithAnEmptyRectangleUsesAThousandPixelBox) {
  bwtest::TempDir dir;
  const std::wstring path = dir / L"t.rtf";
  std::string rtf = "\\pard\\fs24 ";
  // 400 letters without a blank are far wider than 1000 pixels, so the line has to be broken
  // inside the word. A letter that no longer fits moves to the next line, which leaves the widest
  // line a little under the limit.
  for (int i = 0; i < 400; ++i) rtf += "m";
  ASSERT_TRUE(bwtest::WriteBytes(path, rtf));
  RECT rect = {};
  DrawRichText(path, nullptr, rect, 1, 10, 1);
  EXPECT_GT(rect.right, 900);
  EXPECT_LE(rect.right, 1000);
  EXPECT_GT(rect.bottom, 20);  // wrapped onto several lines
}

}  // namespace
