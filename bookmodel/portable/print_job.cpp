/*
 * Converts the print request between its fields and the stored record, one field at a time at
 * fixed offsets, so that struct padding never reaches the stored form; both directions need kSize
 * bytes at the pointer.
 */
#include "bookmodel/portable/print_job.h"

#include <cstring>

#include "bookmodel/portable/byte_io.h"

_PRINTJOB _PRINTJOB::Read(const uint8_t* p) {
  _PRINTJOB job;
  job.halfPages = p[0];
  job.reserved1 = p[1];
  job.firstSpread = int16_t(GetLE16(p + 2));
  job.lastSpread = int16_t(GetLE16(p + 4));
  job.pageMask = int16_t(GetLE16(p + 6));
  job.pageNumbers = p[8];
  job.frameOutlines = p[9];
  job.cover = p[10];
  job.contactSheet = p[11];
  job.duplex = p[12];
  job.cdImage = p[13];
  // 14 bytes of fields and 244 of tail make up the 258.
  std::memcpy(job.reserved, p + 14, sizeof job.reserved);
  return job;
}

void _PRINTJOB::Write(uint8_t* p) const {
  p[0] = halfPages;
  p[1] = reserved1;
  PutLE16(p + 2, uint16_t(firstSpread));
  PutLE16(p + 4, uint16_t(lastSpread));
  PutLE16(p + 6, uint16_t(pageMask));
  p[8] = pageNumbers;
  p[9] = frameOutlines;
  p[10] = cover;
  p[11] = contactSheet;
  p[12] = duplex;
  p[13] = cdImage;
  std::memcpy(p + 14, reserved, sizeof reserved);
}
