// The arithmetic of the book-wide settings dialogs (layout choice, custom
// layout editors, spread size, paper, cover): packed choice values, unit
// conversions, the custom layout's drag and edit rules and the half-page
// conversions, free of windows so that each can be checked in a table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bookmodel/portable/book_profile.h"
#include "bookmodel/portable/layout.h"

namespace bookshape {

// Choice values that pack two numbers: high << 16 | low; -1 means none.
constexpr int32_t kNoChoice = -1;
int32_t PackChoice(int high, int low);  // -1 when either is negative or above 0xFFFF
struct Pair {
  int high = 0;
  int low = 0;
  bool operator==(const Pair&) const = default;
};
// High half sign-extended, low half as is.
Pair UnpackChoice(int32_t value);

// Predefined layouts: the dialog's starting group and index from stored
// values; a group outside the table starts at 0, an index past the slots at 0.
Pair LayoutStart(int group, int index);

// Paper: a stored type or pattern outside the table starts at 0.
constexpr int kPaperTypes = 4;
constexpr int kPaperPatterns = 6;
Pair PaperStart(int type, int pattern);
// The paper dialog's OK: -1 when unchanged or nothing is chosen.
int32_t PaperResult(int type, int pattern, int32_t original);
// Whether a returned value may be stored (type 0..3, pattern 0..5).
bool IsStorablePaper(int32_t value);

// Spread size: a typed value clamped to 100..1200 and made even.
constexpr int kMinSpreadSide = 100, kMaxSpreadSide = 1200;
int ClampSpreadSide(uint64_t typed);
// A trackbar step (TB_LINEUP.. codes as in the system header: 0 line up,
// 1 line down, 2 page up, 3 page down, 4 thumb position, 5 thumb track):
// 8 a step, a thumb position truncated to a multiple of 8, kept in range.
int SpreadTrackbarStep(int code, int position, int thumb);

// Custom layout editors.
// Pixels of `pixels` typed into an edit as spread units over `span` units,
// halves up, in 64 bits.
int64_t PixelsToUnits(int64_t value, int64_t pixels, int64_t span = 10000);
// Spread units shown as pixels, halves up, in 64 bits.
int64_t UnitsToPixels(int64_t value, int64_t pixels, int64_t span = 10000);

enum class EditField { kLeft, kTop, kWidth, kHeight };
// One edit applied to an area's rectangle (in spread units). `typed` is the
// value in the current unit; `pixelUnit` with `pixels` the spread's (or the
// half page's) pixel extent along the field's axis. Left and top are clamped
// to 0..maxUnits (10000, 5000 for the half page's left); widths and heights
// below 1 are ignored. Returns the clamped value in the typed unit when the
// edit must be rewritten, nullopt otherwise; `applied` says whether the
// rectangle changed.
struct EditOutcome {
  bool applied = false;
  std::optional<int64_t> rewrite;
};
EditOutcome ApplyEdit(SpreadRect& rect, EditField field, int64_t typed, bool pixelUnit, int pixels, int maxUnits);

// The drag of a selected pixel rectangle by handle `code` (1..9) over
// (dx, dy), snapped to 4 pixels, stopped at the opposite edge, then pushed
// back inside `bounds` with its size kept.
SpreadRect DragRect(int code, const SpreadRect& start, int dx, int dy, const SpreadRect& bounds);
// A preview pixel rectangle in spread units: x and width over `spanX`
// (10000, or 5000 for the half page), y and height over 10000.
SpreadRect PreviewToUnits(const SpreadRect& pixel, const SpreadRect& preview, int spanX);

// The area a custom layout's Add makes.
CFramePos NewArea();

// Half-page layouts. The editor shows the left page as it appears in the
// book; a right-to-left book draws spread units mirrored, so its left page is
// the mirror of the stored first page when the right page is "the same".
bool HalfPageShownMirrored(bool rightToLeft, bool rightPageMirrors);
// Keeps the first count / 2 areas and mirrors them for the editor when needed.
void PrepareHalfPage(std::vector<CFramePos>& areas, bool rightToLeft, bool rightPageMirrors);
// After the editor: stores the left page for the final mirror choice and
// appends the right page (mirror of the left page, or the same shifted by
// half a spread). Empty text rectangles stay empty.
void FinishHalfPage(std::vector<CFramePos>& areas, bool rightToLeft, bool rightPageMirrors);
// x' = span - x for every photo and text rectangle (empty ones stay empty).
void MirrorAreas(std::vector<CFramePos>& areas, int span);

// Cover settings.
constexpr size_t kCoverTextMax = 99;
constexpr int kCoverStyleRadios = 9;
// The style value of radio i (ids 1306..1314 in order) and back: a stored
// style outside 0..7 selects the last radio.
int CoverStyleOfRadio(int radio);
int CoverRadioOfStyle(int style);
// Title and author cut at 99 units; cover colour into bytes 2144..2146.
void SetCoverTitle(_BOOKPROFILE& profile, const std::u16string& text);
void SetCoverAuthor(_BOOKPROFILE& profile, const std::u16string& text);
void SetCoverColour(_BOOKPROFILE& profile, uint8_t red, uint8_t green, uint8_t blue);

// Music: whether the first bytes of a file are those of a sound file the
// music player takes (WAV, RIFF MIDI, MIDI, MP3, Windows Media audio, AIFF,
// AU), judged by the header alone. kSoundHeaderBytes are enough to tell.
constexpr size_t kSoundHeaderBytes = 16;
bool HasSoundFileHeader(const std::vector<uint8_t>& head);

}  // namespace bookshape
