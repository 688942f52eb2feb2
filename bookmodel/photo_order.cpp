/*
 * Builds, checks and searches photo orders held as index lists. OrderByKeys sorts indices and
 * leaves the keys in place, so its result passes IsPhotoPermutation.
 */
#include "bookmodel/photo_order.h"

#include <algorithm>
#include <numeric>

PhotoOrder OrderByKeys(const std::vector<std::wstring>& keys) {
  PhotoOrder order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return keys[a] < keys[b]; });
  return order;
}

bool IsPhotoPermutation(const PhotoOrder& order, size_t count) {
  if (order.size() != count) return false;
  std::vector<bool> seen(count, false);
  for (int32_t i : order) {
    // The range test must precede seen[i]. With the sizes equal, refusing repeats also proves none
    // is missing.
    if (i < 0 || size_t(i) >= count || seen[i]) return false;
    seen[i] = true;
  }
  return true;
}

int32_t PlaceOf(const PhotoOrder& order, int32_t index) {
  auto at = std::find(order.begin(), order.end(), index);
  return at == order.end() ? -1 : int32_t(at - order.begin());
}
