// Rich text of page texts, read and drawn without a rich edit control: the
// runs of foundation/portable/rich_text.h measured and drawn with GDI.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One run of text with one font and colour.
struct _ARRICHTXT {
  int32_t line;        // from 0
  int32_t x;           // left edge inside the box
  int32_t y;           // top inside the box (the run's own height when its line was not placed)
  int32_t lineHeight;  // height of the run's line
  LOGFONTW font;       // height already scaled
  COLORREF colour;
  std::wstring text;
};

using RichTextRuns = std::vector<_ARRICHTXT>;

// Appends the runs of `rtf` (up to its end or its first zero byte) laid out
// for a box of box.cx x box.cy pixels with the fonts measured on `dc` (the
// desktop's when null). `count` receives how many of the appended runs fit
// the box vertically; zoomTenths 0 means 9, multiplier 0 means 1. The bytes
// are in the thread's ANSI code page.
void ReadRtfText(HDC dc, RichTextRuns& runs, SIZE box, std::string_view rtf, int& count, int zoomTenths,
                 int multiplier);
// ReadRtfText of a whole file; nothing when it cannot be read.
void LoadRtfText(const std::wstring& path, HDC dc, RichTextRuns& runs, SIZE box, int& count, int zoomTenths,
                 int multiplier);

// The size of the file's text laid out in a box of 1000 x 1000 on the
// desktop's DC; 0 x 0 when it has none.
void MeasureRichText(const std::wstring& path, SIZE& size, int zoomTenths);

// Draws the file's text into `rect` (0, 0, 1000, 1000 when it is empty):
// valign 1 at the top, 0 centred, any other value at the bottom. Without a DC
// nothing is drawn and `rect` becomes 0, 0, text width, text height.
void DrawRichText(const std::wstring& path, HDC dc, RECT& rect, int valign, int zoomTenths, int multiplier);
