// The photo file names of a book, for the tests of every program.
#pragma once

#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "foundation/paths.h"

namespace booktest {

// The names (without folder) of the book's photos, in book order.
inline std::vector<std::wstring> PhotoFileNames(const CBook& book) {
  std::vector<std::wstring> names;
  for (int i = 0; i < book.GetImageCount(); ++i) {
    std::wstring path, name;
    book.GetImageInfo(i, &path, nullptr, nullptr);
    GetPathFileName(path, name);
    names.push_back(name);
  }
  return names;
}

}  // namespace booktest
