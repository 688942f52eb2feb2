// The main view's colours and font, shared by its creation, its painting
// and its summary line.
#pragma once

#include <windows.h>

namespace viewstyle {

constexpr COLORREF kViewColour = RGB(245, 250, 254);
constexpr COLORREF kHeaderBand = RGB(207, 211, 215);
constexpr COLORREF kHeaderText = RGB(88, 122, 194);
constexpr COLORREF kDisabledText = RGB(192, 192, 192);
constexpr COLORREF kListColour = RGB(229, 234, 238);

// The view's face ("ＭＳ ゴシック" on a Japanese system, else Arial) at
// `height` pixels; the caller deletes it.
HFONT MakeFont(int height, int weight);

}  // namespace viewstyle
