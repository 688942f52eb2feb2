/*
 * Connects the platform-free rich text layout to GDI and to files. Each public function goes
 * through LayOut, which supplies a measurer working on a device context and a decoder for the
 * thread's ANSI code page, and gets back positioned runs. Those runs are then converted for the
 * caller, reduced to their bounds, or drawn. Measuring and drawing both build their fonts with
 * ToLogFont, so the text is drawn in the fonts it was measured with.
 */
#include "foundation/rich_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "foundation/paths.h"
#include "foundation/portable/rich_text.h"

namespace {

LOGFONTW ToLogFont(const RichTextFont& font) {
  LOGFONTW lf = {};
  lf.lfHeight = font.height;
  lf.lfWeight = font.weight;
  lf.lfItalic = font.italic;
  lf.lfUnderline = font.underline;
  lf.lfStrikeOut = font.strikeOut;
  lf.lfCharSet = font.charSet;
  // Cuts the face name to 31 units; the zeroed structure supplies the terminator.
  size_t length = std::min<size_t>(font.face.size(), LF_FACESIZE - 1);
  std::copy_n(font.face.begin(), length, lf.lfFaceName);
  return lf;
}

// GDI takes int lengths, so a longer text is clamped rather than wrapping to a negative count.
int TextLength(std::u16string_view text) { return int(std::min<size_t>(text.size(), INT_MAX)); }

// Both character types are 16 bits wide on Windows. A view need not end in a zero, so the pointer
// must always travel with its length.
const wchar_t* AsWide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

// A DC to measure on: the given one, or the desktop's for as long as it lives.
class MeasuringDc {
 public:
  // `owned_` looks at the parameter, not at dc_, so only a DC fetched here is released.
  explicit MeasuringDc(HDC dc) : dc_(dc ? dc : GetDC(nullptr)), owned_(!dc) {}
  ~MeasuringDc() {
    if (owned_ && dc_) ReleaseDC(nullptr, dc_);
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  bool owned_;
};

// Measures with GetTextExtentPoint32, keeping the last font selected while
// consecutive calls ask for the same one.
class GdiMeasurer : public RichTextMeasurer {
 public:
  explicit GdiMeasurer(HDC dc) : dc_(dc) {}
  // The DC's own font goes back first, because a font must not be deleted while it is selected.
  ~GdiMeasurer() override {
    if (font_) {
      SelectObject(dc_, previous_);
      DeleteObject(font_);
    }
  }
  GdiMeasurer(const GdiMeasurer&) = delete;
  GdiMeasurer& operator=(const GdiMeasurer&) = delete;

  // Without a DC, or when a GDI call fails, the extent is 0 x 0. If the new font cannot be
  // created, the old one stays selected and remembered, so the state still agrees with the DC.
  RichTextExtent Measure(const RichTextFont& font, std::u16string_view text) override {
    if (!dc_) return {};
    if (!font_ || !(font == current_)) {
      LOGFONTW lf = ToLogFont(font);
      HFONT created = CreateFontIndirectW(&lf);
      if (!created) return {};
      HGDIOBJ old = SelectObject(dc_, created);
      // Only the first selection returns the DC's original font, which the destructor needs. Later
      // ones return our own previous font, now deselected and free to delete.
      if (font_) {
        DeleteObject(font_);
      } else {
        previous_ = old;
      }
      font_ = created;
      current_ = font;
    }
    SIZE size = {};
    if (!GetTextExtentPoint32W(dc_, AsWide(text), TextLength(text), &size)) return {};
    return {size.cx, size.cy};
  }

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  RichTextFont current_;
};

// The ANSI code page of the calling thread's locale.
class ThreadCodePage : public AnsiCodePage {
 public:
  ThreadCodePage() {
    DWORD cp = 0;
    // LOCALE_RETURN_NUMBER makes the call store a DWORD in the buffer, whose size is still given
    // in characters: 4 bytes are 2. A locale without an ANSI code page can report 0, and the
    // system's code page then stands in.
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&cp), sizeof(cp) / sizeof(wchar_t)) == 0 ||
        cp == 0) {
      cp = GetACP();
    }
    codePage_ = cp;
  }
  bool IsLeadByte(uint8_t byte) const override { return IsDBCSLeadByteEx(codePage_, byte); }
  std::u16string Decode(std::string_view bytes) const override {
    if (bytes.empty() || bytes.size() > INT_MAX) return {};
    // The first call only counts the units, the second fills a string of exactly that size. Empty
    // input or a failed count decodes to an empty string.
    int length = MultiByteToWideChar(codePage_, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (length <= 0) return {};
    std::u16string out(size_t(length), u'\0');
    MultiByteToWideChar(codePage_, 0, bytes.data(), int(bytes.size()), reinterpret_cast<LPWSTR>(out.data()),
                        length);
    return out;
  }

 private:
  UINT codePage_ = CP_ACP;
};

size_t LayOut(HDC dc, SIZE box, std::string_view rtf, int zoomTenths, int multiplier,
              std::vector<RichTextRun>& runs) {
  MeasuringDc measuringDc(dc);
  // Declared after measuringDc and so destroyed before it: the measurer puts the old font back
  // while the DC is still held.
  GdiMeasurer measurer(measuringDc.get());
  ThreadCodePage codePage;
  return LayOutRichText(rtf, box.cx, box.cy, zoomTenths, multiplier, measurer, codePage, runs);
}

// The runs of a file; false (and no runs) when it cannot be read.
bool LayOutFile(const std::wstring& path, HDC dc, SIZE box, int zoomTenths, int multiplier,
                std::vector<RichTextRun>& runs, size_t& count) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!LoadFileData(path, data, size)) return false;
  count = LayOut(dc, box, std::string_view(reinterpret_cast<const char*>(data), size), zoomTenths, multiplier,
                 runs);
  // The text was only viewed in place, so the buffer has to outlive the layout. The runs own their
  // strings and do not need it any more.
  free(data);
  return true;
}

void AppendRuns(const std::vector<RichTextRun>& from, RichTextRuns& to) {
  to.reserve(to.size() + from.size());
  for (const RichTextRun& r : from) {
    to.push_back({r.line, r.x, r.y, r.lineHeight, ToLogFont(r.font), COLORREF(r.colour),
                  std::wstring(AsWide(r.text), r.text.size())});
  }
}

}  // namespace

// New runs go behind those already in `runs`, but `count` covers only the new ones that fit. With
// 3 runs present and 5 added, of which 4 fit, count is 4 while the array holds 8.
void ReadRtfText(HDC dc, RichTextRuns& runs, SIZE box, std::string_view rtf, int& count, int zoomTenths,
                 int multiplier) {
  std::vector<RichTextRun> laidOut;
  size_t fitting = LayOut(dc, box, rtf, zoomTenths, multiplier, laidOut);
  AppendRuns(laidOut, runs);
  count = int(std::min<size_t>(fitting, INT_MAX));
}

void LoadRtfText(const std::wstring& path, HDC dc, RichTextRuns& runs, SIZE box, int& count, int zoomTenths,
                 int multiplier) {
  std::vector<RichTextRun> laidOut;
  size_t fitting = 0;
  // An unreadable file leaves both `runs` and `count` as they were.
  if (!LayOutFile(path, dc, box, zoomTenths, multiplier, laidOut, fitting)) return;
  AppendRuns(laidOut, runs);
  count = int(std::min<size_t>(fitting, INT_MAX));
}

void MeasureRichText(const std::wstring& path, SIZE& size, int zoomTenths) {
  std::vector<RichTextRun> runs;
  size_t count = 0;
  // Lines wrap at 1000 pixels, and only runs that fit a height of 1000 are counted. For an
  // unreadable file count stays 0 and the size becomes 0 x 0.
  LayOutFile(path, nullptr, SIZE{1000, 1000}, zoomTenths, 1, runs, count);
  RichTextBounds bounds = UnionOfRuns(runs, count);
  size = {bounds.Width(), bounds.Height()};
}

// An empty `rect` is replaced by a box of 1000 x 1000 at the origin. With a null `dc` nothing is
// drawn, and `rect` returns the size of the text, placed at the origin.
void DrawRichText(const std::wstring& path, HDC dc, RECT& rect, int valign, int zoomTenths, int multiplier) {
  if (IsRectEmpty(&rect)) rect = {0, 0, 1000, 1000};
  const LONG height = rect.bottom - rect.top;
  std::vector<RichTextRun> runs;
  size_t count = 0;
  LayOutFile(path, dc, SIZE{rect.right - rect.left, height}, zoomTenths, multiplier, runs, count);
  const RichTextBounds bounds = UnionOfRuns(runs, count);
  if (!dc) {
    rect = {0, 0, bounds.Width(), bounds.Height()};
    return;
  }
  LONG offset = 0;
  // 0 centres, 1 keeps the text at the top, and any other value moves it to the bottom. In a box
  // 200 high with text 60 high, the offsets are 70, 0 and 140.
  if (valign == 0) {
    offset = (height - bounds.Height()) / 2;
  } else if (valign != 1) {
    offset = height - bounds.Height();
  }
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  // Stops at `count`, since the array may also hold the runs of the first line that did not fit.
  for (size_t i = 0; i < count; ++i) {
    const RichTextRun& r = runs[i];
    LOGFONTW lf = ToLogFont(r.font);
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) continue;
    HGDIOBJ previous = SelectObject(dc, font);
    SetTextColor(dc, r.colour);
    TextOutW(dc, rect.left + r.x, rect.top + r.y + offset, AsWide(r.text), TextLength(r.text));
    SelectObject(dc, previous);
    DeleteObject(font);
  }
  // Brings back the caller's background mode and text colour, both changed above.
  RestoreDC(dc, saved);
}
