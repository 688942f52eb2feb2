/*
 * Matches names character by character, so case matters and only ASCII digits pass.
 */
#include "bookmodel/portable/blank_names.h"

bool IsBlankEntryName(const std::u16string& name) {
  if (name.size() < 5 || name.compare(0, 4, u"null") != 0) return false;
  for (size_t i = 4; i < name.size(); ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return true;
}
