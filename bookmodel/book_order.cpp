// Rearranging the whole book: by file name, by shooting date, or by an
// order the user gave.
#include "bookmodel/book.h"
#include "bookmodel/photo_order.h"

namespace {
// The profile's cover photo: a book-order index, -1 for none.
constexpr size_t kCoverPhotoIndex = 3896;
}  // namespace

bool CBook::SortImages(int code) {
  if (code != kSortByName && code != kSortByDate) return false;
  std::vector<std::wstring> keys;
  for (CFrame* frame : FramesInBookOrder()) {
    if (!frame->IsUsed()) continue;
    keys.emplace_back();
    if (code == kSortByName) keys.back() = frame->m_strPhotoPath;
    else frame->GetShootingDate(keys.back());
  }
  return ReorderImages(OrderByKeys(keys));
}

bool CBook::ReorderImages(const std::vector<int32_t>& order) {
  std::vector<std::unique_ptr<CFrame>> frames = TakeFramesInBookOrder();
  std::vector<std::unique_ptr<CFrame>> used, empty;
  for (auto& frame : frames) (frame->IsUsed() ? used : empty).push_back(std::move(frame));
  // Anything but a permutation would place one frame twice and lose another.
  const bool valid = IsPhotoPermutation(order, used.size());
  std::vector<std::unique_ptr<CFrame>> sequence;
  if (valid) {
    for (int32_t i : order) sequence.push_back(std::move(used[i]));
  } else {
    sequence = std::move(used);
  }
  for (auto& frame : empty) sequence.push_back(std::move(frame));
  WriteBackFrames(std::move(sequence));
  if (!valid) return false;
  // The cover photo stays the same photo.
  const int32_t cover = m_profile.I32(kCoverPhotoIndex);
  if (cover >= 0 && size_t(cover) < order.size()) m_profile.SetI32(kCoverPhotoIndex, PlaceOf(order, cover));
  return true;
}
