// The large blocks of the JPEG library (the whole-image coefficient arrays of
// a lossless turn, buffers of big decodes). A block given back is kept for a
// few seconds and handed out again for a request it fits: first touching
// fresh memory costs a page fault per 4 KB (about 2.7 ms per MB measured on
// our machines), which is more than half of turning a 24-megapixel photo, and
// photos are turned and decoded one after another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jpeg_memory {

// A block of at least `size` bytes, kept or fresh; null when there is no memory.
void* Take(size_t size) noexcept;
// Gives back a block from Take.
void Give(void* block) noexcept;

struct Counts {
  uint64_t fresh = 0;   // blocks taken from the system
  uint64_t reused = 0;  // blocks handed out again
  size_t keptBytes = 0;
};
Counts GetCounts();

// Frees every kept block now.
void ReleaseKept();

// How long a given-back block is kept (in milliseconds), returning the previous value.
int SetKeepMillisecondsForTesting(int milliseconds);

}  // namespace jpeg_memory
