// Any program can put bytes under the image clipboard format: every record
// read must lie inside the block and carry a plain file name.
#include <cstddef>
#include <cstdint>

#include "editor/shell/portable/image_clip_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClipReadResult read = ReadImageClipBlock(data, size);
  for (const ClipRecord& r : read.records) {
    if (r.photo.offset + r.photo.size > size || r.photo.size == 0) __builtin_trap();
    if (SafeClipFileName(r.photo.name).empty()) __builtin_trap();
    if (r.hasSide && (r.side.offset + r.side.size > size || SafeClipFileName(r.side.name).empty())) __builtin_trap();
  }
  return 0;
}
