/*
 * Matches a bare name, not a path, ignoring case.
 */
#include "manager/storage/leftovers.h"

#include <windows.h>

#include <cwctype>

#include "foundation/paths.h"

bool IsAtomicWriteLeftover(const std::wstring& name) {
  // At least one digit is needed: bw1.tmp has seven characters, bw.tmp only six.
  if (name.size() < 7 || name.size() > 10) return false;
  if (towlower(name[0]) != L'b' || towlower(name[1]) != L'w') return false;
  if (_wcsicmp(name.c_str() + name.size() - 4, L".tmp") != 0) return false;
  for (size_t i = 2; i + 4 < name.size(); ++i)
    if (!iswxdigit(name[i])) return false;
  return true;
}
