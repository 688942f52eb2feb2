#include "rozizu/portable/cabinet_names.h"

#include "foundation/portable/file_names.h"

bool IsSafeCabinetEntryName(const std::u16string& name) {
  // Each folder and the file itself is one safe name; an empty part also
  // refuses a leading separator (a rooted or UNC name) and a trailing one.
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of(u"\\/", start);
    if (!IsSafeFileName(name.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start)))
      return false;
    if (end == std::u16string::npos) return true;
    start = end + 1;
  }
}
