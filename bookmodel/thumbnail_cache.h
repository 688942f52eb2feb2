// Thumbnail cache files ("cache" beside the photos) and the memory budget of
// the thumbnails frames hold. The editor's thumbnail workers write the same
// files from their own threads through SaveThumbnailCacheFile.
#pragma once

#include <windows.h>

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

// Makes photos' missing cache files away from the window's thread (the
// editor's thumbnail workers). While one is set, a frame whose cache file is
// missing hands its photo over and has no thumbnail until the file is there
// (a later call loads it), instead of decoding the photo itself; a render
// for output loads such a photo itself. Set and used on the window's thread.
class ThumbnailMaker {
 public:
  // True when the cache file of `photo` (a full path) will be made.
  virtual bool Want(const std::wstring& photo) = 0;
  // The picture just made for a wanted photo, handed over once (the caller
  // owns it; `full` gets the photo's size), so that the window's thread does
  // not decode the cache file again; null when there is none.
  virtual CImg* TakeMade(const std::wstring& photo, SIZE* full) {
    (void)photo;
    (void)full;
    return nullptr;
  }

 protected:
  ~ThumbnailMaker() = default;
};
void SetThumbnailMaker(ThumbnailMaker* maker);  // null: none
ThumbnailMaker* GetThumbnailMaker();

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
