// Orders of the book's photos as index lists: entry i names the photo (by
// its present book-order index) that goes to place i.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using PhotoOrder = std::vector<int32_t>;

// The order that sorts the keys by their UTF-16 code units; photos with
// equal keys keep their present order.
PhotoOrder OrderByKeys(const std::vector<std::wstring>& keys);
// Each of 0..count-1 exactly once.
bool IsPhotoPermutation(const PhotoOrder& order, size_t count);
// The place photo `index` takes in `order` (-1 when it is not listed).
int32_t PlaceOf(const PhotoOrder& order, int32_t index);
