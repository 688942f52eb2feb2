// The main view's book operations: the chooser, separating a book at a
// spread, combining two books (the second picked in the book list) and
// duplicating a book. The new books go to the end of the shelf; the source
// books stay.
#include <windows.h>

#include "foundation/messages.h"
#include "manager/dialogs/book_operations.h"
#include "manager/shell/child_view.h"
#include "manager/shell/shelfwright_app.h"
#include "resources/manager_operations_ids.h"

void CChildView::OnBookOperations() {
  const int b = SelectedBook();
  if (b < 0) return;
  int choice = CFunctionSelDlg::kSeparate;
  CFunctionSelDlg chooser(&choice);
  if (chooser.DoModal(hwnd()) != IDOK) return;
  const wchar_t* word = TheApp()->m_strBookWord.c_str();
  const bool ja = IsJapaneseSystem();
  switch (choice) {
    case CFunctionSelDlg::kSeparate:
      if (AskYesNo(ja ? FormatText(LoadResourceString(IDS_ASK_SEPARATE_JA).c_str(), word, word, word)
                      : LoadResourceString(IDS_ASK_SEPARATE_EN)))
        SeparateBook(b);
      break;
    case CFunctionSelDlg::kCombine:
      if (AskYesNo(ja ? FormatText(LoadResourceString(IDS_ASK_COMBINE_JA).c_str(), word, word, word, word, word)
                      : LoadResourceString(IDS_ASK_COMBINE_EN)))
        CombineBooks(-1, b);
      break;
    default:
      if (AskYesNo(FormatText(LoadStringPair(IDS_ASK_DUPLICATE_BOOK_JA, IDS_ASK_DUPLICATE_BOOK_EN).c_str(), word)))
        DuplicateBook(b);
      break;
  }
}

void CChildView::SeparateBook(int book) {
  if (book < 0 || book >= int(m_store->books().size())) return;
  CBok& entry = *m_store->books()[size_t(book)];
  if (!entry.IsReadable()) return;
  int split = 0;
  CSeparateDlg dialog(&split, entry.m_pBook.get());
  if (dialog.DoModal(hwnd()) != IDOK || split == 0) return;
  DetachLists();
  m_store->SeparateBook(book, split);
  RefreshShelfList();
  RefreshBookList();
  SetFocus(m_lstBooks);
}

void CChildView::CombineBooks(int a, int b) {
  if (a < 0 && b >= 0) {
    // First step: the partner is the next book the user clicks, and the
    // cursor stays over the book list until then or until the pick ends
    // (EndPartnerPick).
    if (ShowMessageBox(hwnd(), LoadStringPair(IDS_PICK_PARTNER_JA, IDS_PICK_PARTNER_EN),
                       MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
      return;
    RECT list;
    GetWindowRect(m_lstBooks, &list);
    ClipCursor(&list);
    m_nCombineFirst = b;
    m_bPickingPartner = 1;
    return;
  }
  const int first = m_nCombineFirst;
  m_nCombineFirst = -1;
  if (b >= 0 || a < 0 || first < 0 || a == first) return;
  DetachLists();
  m_store->CombineBooks(first, a);
  RefreshShelfList();
  RefreshBookList();
  SetFocus(m_lstBooks);
}

void CChildView::EndPartnerPick() {
  if (!m_bPickingPartner) return;
  m_bPickingPartner = 0;
  m_nCombineFirst = -1;
  ClipCursor(nullptr);
}

void CChildView::DuplicateBook(int book) {
  if (book < 0) return;
  DetachLists();
  m_store->DuplicateBook(book);
  RefreshShelfList();
  RefreshBookList();
  SetFocus(m_lstBooks);
}
