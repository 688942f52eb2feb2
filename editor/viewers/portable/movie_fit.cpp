/*
 * Fits a movie's natural size into an area with FitSize, centres the result and derives the scales
 * from it.
 */
#include "editor/viewers/portable/movie_fit.h"

#include "foundation/portable/image_fit.h"

namespace bookview {

std::optional<MovieFit> FitMovie(int32_t naturalWidth, int32_t naturalHeight, const geometry::Rect& area) {
  // Widened before subtracting, since the difference of two int32 edges can overflow.
  const int64_t width = int64_t(area.right) - area.left, height = int64_t(area.bottom) - area.top;
  if (naturalWidth <= 0 || naturalHeight <= 0 || width <= 0 || height <= 0 || width > INT32_MAX ||
      height > INT32_MAX)
    return std::nullopt;
  const PixelSize fitted = FitSize({naturalWidth, naturalHeight}, int32_t(width), int32_t(height), true);
  MovieFit fit;
  fit.rect.left = int32_t(area.left + (width - fitted.cx) / 2);
  fit.rect.top = int32_t(area.top + (height - fitted.cy) / 2);
  fit.rect.right = fit.rect.left + fitted.cx;
  fit.rect.bottom = fit.rect.top + fitted.cy;
  // Taken from the fitted whole pixels, so the scales match the rectangle even after rounding.
  fit.scaleX = float(double(fitted.cx) / naturalWidth);
  fit.scaleY = float(double(fitted.cy) / naturalHeight);
  return fit;
}

}  // namespace bookview
