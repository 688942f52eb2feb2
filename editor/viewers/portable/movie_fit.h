// Where a movie control goes over its object's rectangle: the movie's natural
// size fitted into the rectangle keeping its aspect (enlarged when smaller),
// centred, and the scale the control is told in each direction.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/portable/geometry.h"

namespace bookview {

struct MovieFit {
  geometry::Rect rect;  // the control's place, centred in the object's rectangle
  float scaleX = 1;     // fitted width / natural width
  float scaleY = 1;     // fitted height / natural height
  bool operator==(const MovieFit&) const = default;
};

// Nothing when the natural size or the rectangle has no area.
std::optional<MovieFit> FitMovie(int32_t naturalWidth, int32_t naturalHeight, const geometry::Rect& area);

}  // namespace bookview
