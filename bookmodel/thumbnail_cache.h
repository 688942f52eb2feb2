// Thumbnail cache files ("cache" beside the photos) and the memory budget of
// the thumbnails frames hold. The editor's thumbnail workers write the same
// files from their own threads through SaveThumbnailCacheFile.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

class CFrame;
class CImg;

// Longer side of a photo's cache picture.
constexpr int kThumbnailSide = 512;

// The process-wide lock around creating a cache folder and saving a cache
// file, shared by the frames' loader and the thumbnail workers.
std::mutex& ThumbnailCacheLock();

// Saves `picture` as the cache file `target` (".jpg" as JPEG, other names by
// their extension): under the cache lock the folder is created when missing
// and the file is written under a temporary name beside the target and then
// renamed into place, so a reader sees no file or a whole one. False (and
// nothing left behind) when the folder or the file cannot be written.
bool SaveThumbnailCacheFile(const CImg& picture, const std::wstring& target);

// In-memory thumbnails: the most recently used ones are kept up to a budget
// of bytes; older ones are freed (their frames reload them from the cache on
// demand). The `keepRecent` most recently used are never freed, so the
// thumbnails of the spread being drawn stay valid.
struct ThumbnailBudget {
  size_t bytes;
  size_t keepRecent;
};
ThumbnailBudget GetThumbnailBudget();
void SetThumbnailBudget(ThumbnailBudget budget);  // frees at once what is over it
size_t ThumbnailMemoryInUse();
size_t ThumbnailsInMemory();
