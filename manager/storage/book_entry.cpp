/*
 * Turns a book folder into a shelf entry: it sets up a document with the edition's defaults, reads
 * the folder's data into it and records how that went. A missing data file is first written from a
 * fresh default book, so the same read follows either way. The cover is rendered on demand through
 * a replaceable process-wide renderer, and only while the entry's state is readable.
 */
#include "manager/storage/book_entry.h"

#include "bookmodel/book_data.h"
#include "bookmodel/page_render.h"
#include "foundation/paths.h"
#include "foundation/random_id.h"
#include "foundation/settings.h"

namespace {

std::unique_ptr<CImg> RenderFrontCover(CBook& book) {
  _RENDERINFO info;
  info.profile = &book.m_profile;
  info.index = kRenderFrontCover;
  info.onePage = 1;
  return std::unique_ptr<CImg>(RenderPageImage(&info, &book));
}

FrontCoverRenderer g_coverRenderer = RenderFrontCover;

}  // namespace

void SetFrontCoverRenderer(FrontCoverRenderer renderer) {
  // Covers that entries already hold stay as they are; the new renderer serves the next GetCover
  // that finds none kept.
  g_coverRenderer = renderer ? std::move(renderer) : RenderFrontCover;
}

CBok::CBok(int edition, bool useRegIni) : m_pBook(std::make_unique<CBook>()) {
  CBook& book = *m_pBook;
  book.m_nEdition = edition;
  book.m_bUseRegIni = useRegIni ? 1 : 0;
  if (edition == 1) {
    book.m_profile.SetU8(profile_offset::kShowTitle, 0);
    book.m_profile.SetU8(profile_offset::kShowAuthor, 0);
    book.m_profile.SetLayoutChoice(0, 0);
  } else {
    book.m_profile.SetLayoutChoice(5, 3);
  }
}

CBok::~CBok() = default;

CImg* CBok::GetCover() {
  if (m_pCover) return m_pCover.get();
  if (!IsReadable()) return nullptr;
  std::unique_ptr<CImg> page = g_coverRenderer(*m_pBook);
  if (!page || page->IsNull()) return nullptr;
  SIZE size = {page->GetWidth(), page->GetHeight()};
  ScaleToFit(&size, kCoverSide, kCoverSide, true);
  if (size.cx <= 0 || size.cy <= 0 || !page->Resample(size, 0)) return nullptr;
  // The page is kept only after a successful resample, so a failure above leaves the member null.
  m_pCover = std::move(page);
  return m_pCover.get();
}

void CBok::LoadFromFolder(const std::wstring& dataRoot, const std::wstring& folder) {
  CBook& book = *m_pBook;
  // This test comes first because such a folder may lack "data", and the step below would then
  // write a default book into it.
  if (PathExists(JoinPath(folder, L"book.dat")) == kPathFile) {
    m_state = BookEntryState::kOldStorage;
    return;
  }
  const std::wstring dataFile = JoinPath(folder, kBookDataFileName);
  if (PathExists(dataFile) == kPathMissing) {
    CBok fresh(book.m_nEdition, book.m_bUseRegIni != 0);
    SaveBookData(dataFile, fresh.m_pBook.get(), TRUE);
  }
  book.m_strBookDir = folder;
  // The list shows the cover; a photo's picture is made when the preview
  // asks for it.
  if (!LoadBookData(&book, folder, nullptr, FALSE, nullptr, false)) {
    m_state = BookEntryState::kUnreadable;
    return;
  }
  m_state = BookEntryState::kReadable;
  book.m_strShelfDir = dataRoot;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  book.UpdateFolderSize();
  // Saved only when an identifier was just made, so loading a book that has one does not rewrite
  // it.
  if (EnsureBookId(book)) SaveBookData(folder, &book);
}

bool EnsureBookId(CBook& book) {
  if (!book.m_profile.BookId().empty()) return false;
  book.m_profile.SetBookId(MakeBookId());
  return true;
}

std::u16string MakeBookId() {
  std::wstring id = MakeRandomIdW();
  return std::u16string(id.begin(), id.end());
}

void ApplyProtoSettings(CBook& book, bool useRegIni) {
  _BOOKPROFILE& p = book.m_profile;
  // The book's present value is passed as the fallback, so for an absent key the setter writes
  // back what was there.
  auto get = [&](const wchar_t* key, int current) { return GetProfileIntEx(L"proto", key, current, useRegIni); };
  p.SetPageSize(uint16_t(get(L"width", p.PageWidth())), uint16_t(get(L"height", p.PageHeight())));
  p.SetPageTurnType(uint8_t(get(L"fliptype", p.PageTurnType())));
  p.SetU8(profile_offset::kRightToLeft, uint8_t(get(L"flipdir", p.U8(profile_offset::kRightToLeft))));
  p.SetPaperType(uint16_t(get(L"papertype", p.PaperType())));
  p.SetPaperCell(uint16_t(get(L"papernum", p.PaperCell())));
  p.SetLayoutChoice(uint16_t(get(L"layouttype", p.LayoutGroup())), uint16_t(get(L"layoutnum", p.LayoutSlot())));
  p.SetU8(profile_offset::kUserLayout, uint8_t(get(L"layout_c", p.U8(profile_offset::kUserLayout))));
  p.SetOldLayoutCode(uint16_t(get(L"oldlayout", p.OldLayoutCode())));
}
