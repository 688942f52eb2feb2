// Layout files come with books from other people and as ".Q7LAYOUT" files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bookmodel/portable/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<CFramePos> positions;
  _PAGENUMSTYLE style;
  if (ParseLayoutFile(data, size, positions, &style) == LayoutFileResult::kRead) {
    // Each position takes a full record of input, so more positions than size / kRecordSize would
    // have been read from nowhere.
    if (positions.empty() || positions.size() > size / CFramePos::kRecordSize ||
        positions.size() > size_t(kMaxLayoutPositions))
      __builtin_trap();
    // What was read writes back as a file that reads the same positions.
    VectorSink sink;
    WriteLayoutFileBytes(positions, sink);
    std::vector<CFramePos> again;
    if (ParseLayoutFile(sink.bytes().data(), sink.bytes().size(), again, nullptr) != LayoutFileResult::kRead ||
        again != positions)
      __builtin_trap();
    for (const CFramePos& p : positions) {
      SpreadRect out;
      // The margin and flags derive from the input size, so a run can be repeated exactly: size
      // 200 gives 200 % 5 = 0 and int8_t(200) = -56.
      BindingMargin margin{uint8_t(size % 5), int8_t(size)};
      // The rectangles are not compared with anything; the calls only have to survive whatever
      // positions the parser accepted.
      CalcFrameImageRect(p, &margin, 1024, 768, &out, (size & 1) != 0);
      CalcFrameTextRect(p, &margin, 1024, 768, &out, (size & 2) != 0);
    }
  } else if (!positions.empty()) {
    // A failed parse must leave the list as empty as it was.
    __builtin_trap();
  }
  // Leftovers from the first parser would distort the check on the second one.
  positions.clear();
  if (ParseOldLayoutFile(data, size, positions) == LayoutFileResult::kRead &&
      (positions.empty() || positions.size() > size_t(kMaxLayoutPositions)))
    __builtin_trap();
  return 0;
}
