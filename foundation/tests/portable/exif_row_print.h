// Readable rows in test failure messages.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "foundation/portable/exif_reader.h"

inline void PrintTo(const ExifRow& row, std::ostream* os) {
  *os << "{" << row.kind << ", " << testing::PrintToString(row.label) << ", " << testing::PrintToString(row.value)
      << "}";
}
