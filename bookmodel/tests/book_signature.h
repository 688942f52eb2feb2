// A book on disk as its photos' bytes in book order, for tests that compare
// books across copies and crashes; a photo file that is gone shows in it.
#pragma once

#include <functional>
#include <string>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace bwtest {

inline std::string BookSignature(const std::wstring& folder, int edition) {
  CBook book;
  book.m_nEdition = edition;
  if (LoadBookData(&book, folder, nullptr, FALSE) != 1) return "unreadable book " + std::string(folder.begin(), folder.end());
  std::string sig = std::to_string(book.GetImageCount()) + " photos:";
  for (int i = 0; i < book.GetImageCount(); ++i) {
    std::wstring path;
    book.GetImageInfo(i, &path, nullptr, nullptr);
    if (PathExists(path) != kPathFile) return sig + " missing " + std::string(path.begin(), path.end());
    sig += " " + std::to_string(std::hash<std::string>()(ReadBytes(path)));
  }
  return sig;
}

}  // namespace bwtest
