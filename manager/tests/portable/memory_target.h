// Collects the files of an extracted stream in memory, checking that each
// path stays inside the book folder.
#pragma once

#include <map>
#include <string>

#include "manager/storage/portable/book_file.h"

class MemoryTarget : public ExtractTarget {
 public:
  bool BeginFile(const std::u16string& path) override {
    if (!IsInsideBook(path)) escaped = true;
    current = path;
    files[path].clear();
    return true;
  }
  bool WriteData(const uint8_t* data, size_t size) override {
    files[current].append(reinterpret_cast<const char*>(data), size);
    return !failWrites;
  }
  bool EndFile() override { return true; }

  // A bare name, or one level under "dra" or "add".
  static bool IsInsideBook(const std::u16string& path) {
    std::u16string name = path;
    if (path.rfind(u"dra\\", 0) == 0 || path.rfind(u"add\\", 0) == 0) name = path.substr(4);
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name)
      if (c == u'\\' || c == u'/' || c == u':' || c < 32) return false;
    return true;
  }

  std::map<std::u16string, std::string> files;
  std::u16string current;
  bool escaped = false;
  bool failWrites = false;
};
