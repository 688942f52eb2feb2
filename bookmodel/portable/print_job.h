// The print request: 258 bytes, kept whole as the settings value "print".
// The wizard fills the first 14 bytes; the rest is carried unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

struct _PRINTJOB {
  uint8_t halfPages = 1;      // each page of a spread on its own sheet
  uint8_t reserved1 = 0;
  int16_t firstSpread = 0;
  int16_t lastSpread = 0;
  int16_t pageMask = 3;       // half-page mode: 1 left page, 2 right page
  uint8_t pageNumbers = 1;    // print page numbers
  uint8_t frameOutlines = 1;  // grey outlines of empty frames (editions 2, 7 and 9)
  uint8_t cover = 0;
  uint8_t contactSheet = 0;
  uint8_t duplex = 0;
  uint8_t cdImage = 0;
  uint8_t reserved[244] = {};

  static constexpr size_t kSize = 258;
  // Fields in their stored order, little-endian.
  static _PRINTJOB Read(const uint8_t* p);
  void Write(uint8_t* p) const;
};
