// The main view's lists of shelves and books: filling them, keys, the
// wheel, their notifications and the drags out of them.
#include "manager/shell/child_view.h"

#include <algorithm>
#include <string>

#include "framework/clipboard.h"
#include "manager/shell/shelfwright_app.h"
#include "resources/manager_shell_ids.h"

// Lists.

void CChildView::DetachLists() {
  // Run before the store changes its shelves or books. It does nothing until the shelf list
  // exists.
  if (!m_lstShelves) return;
  // The hover preview goes first, since its cycler may still be working on a book that is about to
  // change or go away.
  ResetHover();
  // Emptying the list loses its selection, so it is saved in the store, where RefreshBookList
  // reads it back. With nothing selected the store keeps the index it has.
  const int book = SelectedBook();
  if (book >= 0) m_store->SelectBook(book);
  // The rows are plain pointers into the store's shelves and books; dropping them here keeps the
  // lists from drawing an object that has been freed.
  m_wndBookList.ResetContent();
  m_wndShelfList.ResetContent();
}

void CChildView::LoadShelves() {
  DetachLists();
  CShelfwrightApp* app = TheApp();
  // The index remembered by the application is a request. The store's own answer is read back
  // below, and a negative one does not overwrite the remembered index.
  m_store->LoadShelves(app->m_nCurShelf);
  app->m_bUpdateFlag = 0;
  m_nCurShelf = m_store->CurrentShelf();
  if (m_nCurShelf >= 0) app->m_nCurShelf = m_nCurShelf;
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::SelectShelf(int shelf) {
  EndPartnerPick();  // the partner is picked on the first book's shelf
  DetachLists();
  // DetachLists has just saved the old shelf's row, which means nothing on the new shelf. If the
  // index is still -1 at the refresh, RefreshBookList selects row 0.
  m_store->SelectBook(-1);
  m_store->SelectShelf(shelf);
  m_nCurShelf = m_store->CurrentShelf();
  if (m_nCurShelf >= 0) TheApp()->m_nCurShelf = m_nCurShelf;
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::RefreshShelfList() {
  if (!m_lstShelves) return;
  m_nCurShelf = m_store->CurrentShelf();
  if (m_nCurShelf >= 0) TheApp()->m_nCurShelf = m_nCurShelf;
  // Drawing is off while the rows are replaced, to avoid flicker. Turning it on again does not
  // repaint by itself, hence the InvalidateRect at the end.
  SendMessageW(m_lstShelves, WM_SETREDRAW, FALSE, 0);
  m_wndShelfList.ResetContent();
  for (const auto& shelf : m_store->shelves()) m_wndShelfList.AddItem(shelf.get());
  // Rows follow the store's order, so the shelf index is also the row; -1 clears the selection.
  // This message sends no LBN_SELCHANGE, so SelectShelf is not entered again.
  SendMessageW(m_lstShelves, LB_SETCURSEL, WPARAM(m_nCurShelf), 0);
  SendMessageW(m_lstShelves, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_lstShelves, nullptr, TRUE);
}

void CChildView::RefreshBookList() {
  if (!m_lstBooks) return;
  SendMessageW(m_lstBooks, WM_SETREDRAW, FALSE, 0);
  m_wndBookList.ResetContent();
  for (const auto& book : m_store->books()) m_wndBookList.AddItem(book.get());
  int sel = m_store->SelectedBook();
  // A shelf with books gets its first one selected when the store has no selection; an empty shelf
  // stays at -1.
  if (sel < 0 && !m_store->books().empty()) sel = 0;
  SetSelectedBook(sel);
  SendMessageW(m_lstBooks, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_lstBooks, nullptr, TRUE);
  UpdateControls();
  Invalidate(false);
}

// Keys, wheel and list notifications.

bool CChildView::ListHasFocusAndSelection(HWND list) const {
  // A null list fails the first test, and LB_GETCURSEL gives -1 when no row is selected.
  return list && GetFocus() == list && SendMessageW(list, LB_GETCOUNT, 0, 0) > 0 &&
         SendMessageW(list, LB_GETCURSEL, 0, 0) >= 0;
}

void CChildView::MoveListSelection(HWND list, int step) {
  const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  const int sel = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
  // Needs at least one row, which the callers ensure through ListHasFocusAndSelection. On the last
  // of 5 rows, 4 + 1 is held at 4, so nothing changes but the focus.
  const int next = std::clamp(sel + step, 0, count - 1);
  if (next != sel) {
    if (list == m_lstShelves) {
      // Setting the row from code raises no notification, so the shelf change is made by hand on
      // the next line.
      SendMessageW(list, LB_SETCURSEL, WPARAM(next), 0);
      SelectShelf(next);
    } else {
      SetSelectedBook(next);
      UpdateControls();
    }
  }
  SetFocus(list);
}

// True means the key was used up. Enter and Delete count as used even when there is nothing for
// them to act on.
bool CChildView::OnKeyDown(UINT key) {
  HWND focus = GetFocus();
  switch (key) {
    case VK_RETURN:
      if (ListHasFocusAndSelection(m_lstBooks)) {
        m_store->SelectBook(SelectedBook());
        m_store->RunEditorForBook(false);
        SetFocus(m_lstBooks);
      }
      return true;
    case VK_ESCAPE:
      // Escape first ends a pick of a partner; only then does it exit.
      if (m_bPickingPartner) EndPartnerPick();
      else OnExitCommand();
      return true;
    case VK_UP:
    case VK_DOWN:
      // MoveListSelection leaves the focus on the list it moved, so one key press cannot move both
      // lists.
      for (HWND list : {m_lstShelves, m_lstBooks})
        if (ListHasFocusAndSelection(list)) MoveListSelection(list, key == VK_UP ? -1 : 1);
      return true;
    case VK_DELETE:
      if (TheApp()->m_bDataBeside) return true;
      if (focus == m_lstShelves) OnDeleteShelf();
      else if (focus == m_lstBooks) OnDeleteBook();
      return true;
    case VK_F1:
      OnManual();
      return true;
    case VK_F7:
      // Ctrl+Shift+Alt+F7 copies the selected book's id to the clipboard; plain F7 is left to
      // others.
      if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_MENU) < 0) {
        const int b = SelectedBook();
        if (b >= 0 && b < int(m_store->books().size()) && m_store->books()[size_t(b)]->m_pBook) {
          std::u16string id = m_store->books()[size_t(b)]->m_pBook->m_profile.BookId();
          // Both character types are 16 bits wide on Windows, so the units are copied one by one.
          // The size passed below is in bytes and includes the closing zero: 10 characters make 22
          // bytes.
          std::wstring text(id.begin(), id.end());
          CClipboard clipboard(hwnd());
          if (clipboard.IsOpen() && clipboard.Empty())
            clipboard.Put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        }
        return true;
      }
      return false;
  }
  return false;
}

void CChildView::OnMouseWheel(int delta) {
  HWND list = nullptr;
  for (HWND candidate : {m_lstShelves, m_lstBooks})
    if (ListHasFocusAndSelection(candidate)) list = candidate;
  if (!list) return;
  const DWORD now = GetTickCount();
  // A wheel message within 9 ms of the last accepted one is dropped. The unsigned subtraction
  // stays right when the tick count wraps.
  if (now - m_dwLastWheelTick <= 9) return;
  m_dwLastWheelTick = now;
  m_nWheelTotal += delta;
  // 120 is one wheel notch, and smaller deltas add up: three of 50 give 150, which moves one row
  // up and keeps 30 for later.
  while (m_nWheelTotal >= 120) {
    m_nWheelTotal -= 120;
    MoveListSelection(list, -1);
  }
  while (m_nWheelTotal <= -120) {
    m_nWheelTotal += 120;
    MoveListSelection(list, 1);
  }
}

bool CChildView::OnListCommand(UINT id, UINT code) {
  if (id == IDC_BOOK_LIST) {
    if (code == LBN_SELCHANGE) {
      m_store->SelectBook(SelectedBook());
      UpdateControls();
      if (m_bPickingPartner) {
        // This click names the partner, so the pick is ended and the cursor released before the
        // books are combined.
        m_bPickingPartner = 0;
        ClipCursor(nullptr);
        CombineBooks(SelectedBook(), -1);
      }
      return true;
    }
    if (code == LBN_DBLCLK) {
      m_store->SelectBook(SelectedBook());
      CShelfwrightApp* app = TheApp();
      if (app->m_nEdition == 4 || app->m_bDataBeside)
        m_store->RunEditorForBook(false);
      else
        OnEditBook();
      SetFocus(m_lstBooks);
      return true;
    }
  } else if (id == IDC_SHELF_LIST) {
    if (code == LBN_SELCHANGE) {
      const int sel = SelectedShelf();
      // Choosing the shelf that is already current does not reload it.
      if (sel != m_nCurShelf && sel >= 0) {
        m_dwShelfSelectTick = GetTickCount();
        SelectShelf(sel);
      }
      return true;
    }
    if (code == LBN_DBLCLK) {
      // A double click whose first click changed the shelf does not rename it: 200 ms after the
      // change it is ignored, at 500 ms it counts.
      if (GetTickCount() - m_dwShelfSelectTick > 499) OnRenameShelf();
      return true;
    }
  }
  return false;
}

// Drags out of the lists: the lists run the mouse loop, the view answers
// where the cursor is and carries out the drop.

LRESULT CChildView::OnBookDragMessage(WPARAM wParam, LPARAM lParam) {
  // The drag packs both rows into lParam, the source in the low word and the target in the high
  // one. For case 2 the target is a shelf.
  const int from = LOWORD(lParam), to = HIWORD(lParam);
  switch (wParam) {
    case 0: return BookDragHitTest(m_lstBooks, m_lstShelves, m_store->CurrentShelf());
    case 1:
      DetachLists();
      // The selection follows the book to its new row, replacing the old row that DetachLists
      // saved.
      if (m_store->MoveBookInShelf(from, to)) m_store->SelectBook(to);
      RefreshBookList();
      return 0;
    case 2:
      DetachLists();
      m_store->MoveBookToShelf(to, from);
      RefreshShelfList();
      RefreshBookList();
      return 0;
  }
  return 0;
}

LRESULT CChildView::OnShelfDragMessage(WPARAM wParam, LPARAM lParam) {
  // Code 0 asks where the cursor is; code 1 carries out the drop.
  if (wParam == 0) return ShelfDragHitTest(m_lstShelves);
  if (wParam == 1) {
    DetachLists();
    m_store->MoveShelf(LOWORD(lParam), HIWORD(lParam));
    RefreshShelfList();
    RefreshBookList();
  }
  return 0;
}
