/*
 * Maps an edition code to a fixed title; codes 2, 7 and 9 ignore the language flag.
 */
#include "foundation/portable/edition_titles.h"

namespace {

// Keep in step with the cases of EditionTitle; ManagerTitle turns other codes into 4, which takes
// the default title.
bool KnownEdition(int code) { return code == 1 || code == 2 || code == 3 || code == 7 || code == 9; }

}  // namespace

std::u16string EditionTitle(int edition, bool japanese) {
  switch (edition) {
    case 1: return japanese ? u"ルーメン フォトブック" : u"Lumen Photo Book";
    case 2: return u"ランパート 工事写真台帳";
    case 9: return u"ランパートLE 工事写真台帳";
    case 7: return u"オズク 写真帳";
    case 3: return japanese ? u"スチュワード 本棚" : u"Steward Bookshelf";
    default: return japanese ? u"トームパイル 本棚" : u"Tomepile Bookshelf";
  }
}

std::u16string ManagerTitle(int q7dataCode, bool japanese) {
  return EditionTitle(KnownEdition(q7dataCode) ? q7dataCode : 4, japanese);
}
