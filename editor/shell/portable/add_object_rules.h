// Where a newly added object goes and how the areas the user drags out become
// spread units: the arithmetic of the add-object flows, free of windows.
#pragma once

#include <cstdint>

#include "bookmodel/portable/layout.h"
#include "editor/viewers/portable/book_geometry.h"

namespace addobject {

// A picture of imageW x imageH fitted into the spreadW x spreadH spread
// (keeping its aspect, enlarging allowed), at a third of that size, centred.
SpreadRect PlaceImage(int64_t imageW, int64_t imageH, int spreadW, int spreadH);
// Files that are no picture (movies, documents, shortcuts): the middle fifth.
SpreadRect PlaceMiddleFifth(int spreadW, int spreadH);

// A rectangle in page-viewer client pixels as spread units (integer
// arithmetic), mirrored in x for right-to-left binding.
SpreadRect ViewerRectToSpreadUnits(const SpreadRect& viewer, int viewerW, int viewerH, bool rightToLeft);

// Page-viewer pixels as pixels of the spread at its natural page height.
int32_t ViewerToNatural(int32_t v, int naturalHeight, int viewerHeight);
int32_t NaturalToViewer(int32_t v, int naturalHeight, int viewerHeight);

// The rectangle of two corners, left <= right and top <= bottom.
SpreadRect Normalised(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The spread chooser's steps: "--" -10, "-" -1, "+" +1, "++" +10, by
// bookview::StepSpread (editor/viewers/portable/book_geometry.h); which of
// them can move.
using bookview::StepSpread;
struct SpreadSteps {
  bool down10, down1, up1, up10;
};
SpreadSteps EnabledSteps(int current, int count);

// Line widths of the shape settings: thin, medium, thick.
constexpr int kShapeWidths[3] = {2, 6, 10};
constexpr int HeadSize(int lineWidth) { return 4 * lineWidth; }

// The object chooser's answer, by the radio set at OK.
enum ObjectChoice { kChoiceNone = 0, kChoiceFile = 1, kChoiceText = 2, kChoiceClipArt = 3, kChoiceShape = 4,
                    kChoiceLink = 5 };

}  // namespace addobject
