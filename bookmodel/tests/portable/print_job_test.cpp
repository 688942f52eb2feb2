// The 258-byte print job record against bytes laid out here from its table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bookmodel/portable/print_job.h"

TEST(PrintJob, FieldsAtTheirOffsetsAndReservedBytesKept) {
  std::vector<uint8_t> bytes(258);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
  // firstSpread -2, lastSpread 0x1234, pageMask 2 (little-endian int16 at 2, 4, 6).
  const uint8_t head[14] = {1, 0xAA, 0xFE, 0xFF, 0x34, 0x12, 0x02, 0x00, 0, 1, 1, 0, 1, 0};
  std::copy(head, head + 14, bytes.begin());
  const _PRINTJOB job = _PRINTJOB::Read(bytes.data());
  EXPECT_EQ(job.halfPages, 1);
  EXPECT_EQ(job.firstSpread, -2);
  EXPECT_EQ(job.lastSpread, 0x1234);
  EXPECT_EQ(job.pageMask, 2);
  EXPECT_EQ(job.pageNumbers, 0);
  EXPECT_EQ(job.frameOutlines, 1);
  EXPECT_EQ(job.cover, 1);
  EXPECT_EQ(job.contactSheet, 0);
  EXPECT_EQ(job.duplex, 1);
  EXPECT_EQ(job.cdImage, 0);
  std::vector<uint8_t> again(258);
  job.Write(again.data());
  EXPECT_EQ(again, bytes);
  // The defaults of a new job: half pages, page numbers and outlines on.
  _PRINTJOB fresh;
  std::vector<uint8_t> defaults(258);
  fresh.Write(defaults.data());
  EXPECT_EQ(defaults[0], 1);
  EXPECT_EQ(defaults[6], 3);
  EXPECT_EQ(defaults[8], 1);
  EXPECT_EQ(defaults[9], 1);
}
