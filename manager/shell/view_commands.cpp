// The main view's commands and its start-up sequence.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "foundation/internet.h"
#include "foundation/messages.h"
#include "manager/dialogs/small_dialogs.h"
#include "foundation/paths.h"
#include "foundation/step_times.h"
#include "manager/shell/child_view.h"
#include "manager/shell/main_frame.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/data_root.h"
#include "manager/storage/update_download.h"
#include "resources/bookmodel_ids.h"
#include "resources/manager_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

// The page is a path relative to the site, such as q7ozk/q7ozk.html; MakerWebUrl makes the address
// from it.
void OpenWebPage(HWND owner, const std::wstring& page) { OpenWebAddress(owner, MakerWebUrl(page)); }

// "name (*.EXT)|*.EXT||" as the file dialog wants it: parts separated by NULs.
std::wstring DialogFilter(const std::wstring& bars) {
  std::wstring out = bars;
  // The bars are replaced inside the string, so its length stays the same and the closing "||"
  // turns into the double NUL that ends the dialog's filter list. The text now holds NULs in its
  // middle, so anything that measures it up to the first NUL would see just the description.
  for (wchar_t& c : out)
    if (c == L'|') c = L'\0';
  return out;
}

}  // namespace

// Returns true when the command was handled here and false for an unknown id, so the caller can
// pass that one on. Notifications from the two lists carry a control handle and go to
// OnListCommand, which needs the code to tell a selection from a double click.
bool CChildView::OnCommand(UINT id, UINT code, HWND control) {
  if (control && (id == IDC_BOOK_LIST || id == IDC_SHELF_LIST)) return OnListCommand(id, code);
  switch (id) {
    case IDC_UPDATE: OnOnlineUpdate(); return true;
    case IDC_HOMEPAGE: OnHomePage(); return true;
    case IDC_MANUAL: OnManual(); return true;
    case IDC_MINIMIZE: ShowWindow(FrameHwnd(), SW_MINIMIZE); return true;
    case IDC_EXIT: OnExitCommand(); return true;
    case IDC_EDIT_BOOK: OnEditBook(); return true;
    case IDC_ADD_BOOK: OnAddBook(); return true;
    case IDC_DELETE_BOOK: OnDeleteBook(); return true;
    case IDC_OPEN_BOOK: OnOpenBook(); return true;
    case IDC_RENAME_SHELF: OnRenameShelf(); return true;
    case IDC_ADD_SHELF: OnNewShelf(); return true;
    case IDC_DELETE_SHELF: OnDeleteShelf(); return true;
    case IDC_SETTINGS: OnSettings(); return true;
    case IDC_DUPLICATE_SHELF: OnDuplicateShelf(); return true;
    case IDC_BOOK_OPERATIONS: OnBookOperations(); return true;
    case IDC_SHELF_DISC: OnShelfDisc(); return true;
    case IDC_SAVE_SHELF_FILE: OnSaveShelfFile(); return true;
    case IDC_TRASH_FOLDER: OnTrashFolder(); return true;
    // The four move buttons share one handler, which works out the target row from the id.
    case IDC_BOOK_TOP:
    case IDC_BOOK_UP:
    case IDC_BOOK_DOWN:
    case IDC_BOOK_BOTTOM: OnMoveBook(id); return true;
    case IDC_SHELF_TOP:
    case IDC_SHELF_UP:
    case IDC_SHELF_DOWN:
    case IDC_SHELF_BOTTOM: OnMoveShelf(id); return true;
    case IDC_IMPORT_XML: return true;
    case IDC_LOAD_BOOK_FILE: OnLoadBookFile(); return true;
    case IDC_LOAD_SHELF_FILE: OnLoadShelfFile(); return true;
  }
  return false;
}

bool CChildView::AskYesNo(const std::wstring& text) {
  return ShowMessageBox(hwnd(), text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// WM_CLOSE is posted, not sent, so this handler has returned before the frame starts to close.
// Escape ends up here too when no partner is being picked.
void CChildView::OnExitCommand() {
  if (AskYesNo(LoadStringPair(IDS_ASK_EXIT_JA, IDS_ASK_EXIT_EN))) PostMessageW(FrameHwnd(), WM_CLOSE, 0, 0);
}

void CChildView::OnEditBook() {
  // The index is read before DetachLists, because the emptied list has no selection left to ask
  // for. SelectBook then tells the store which book EditSelectedBook is to work on.
  const int b = SelectedBook();
  if (b < 0) return;
  m_store->SelectBook(b);
  DetachLists();
  m_store->EditSelectedBook();
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::OnAddBook() {
  if (SelectedShelf() < 0) return;
  DetachLists();
  // A new book is taken to be the last one of the shelf, so with 4 books after the call index 3 is
  // selected. When AddBook fails, the selection saved by DetachLists stays and RefreshBookList
  // shows it again.
  if (m_store->AddBook()) m_store->SelectBook(int(m_store->books().size()) - 1);
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::OnDeleteBook() {
  const int b = SelectedBook();
  if (b < 0) return;
  if (!AskYesNo(FormatText(LoadStringPair(IDS_ASK_DELETE_BOOK_JA, IDS_ASK_DELETE_BOOK_EN).c_str(),
                           TheApp()->m_strBookWord.c_str())))
    return;
  // The list rows hold plain pointers to the store's books, so they are dropped before the store
  // deletes one. The question comes earlier, so a "no" leaves the lists untouched.
  DetachLists();
  m_store->DeleteBook(b);
  const int n = int(m_store->books().size());
  // The book that moved up into the gap is selected, or the new last one. Deleting index 1 of 5
  // keeps 1; deleting index 4 of 5 leaves n = 4 and selects 3; deleting the sole book gives -1, no
  // selection.
  m_store->SelectBook(b < n ? b : n - 1);
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::OnOpenBook() {
  const int b = SelectedBook();
  if (b < 0) return;
  m_store->SelectBook(b);
  m_store->RunEditorForBook(false);
  SetFocus(m_lstBooks);
}

// The name goes in as the proposal and comes back as the answer; false means the user cancelled. A
// callback in m_askName, when set, answers in place of the dialog.
bool CChildView::AskShelfName(std::wstring& name) {
  if (m_askName) return m_askName(name);
  CBksSettingsDlg dialog(&name);
  return dialog.DoModal(hwnd()) == IDOK;
}

void CChildView::OnRenameShelf() {
  const int s = SelectedShelf();
  // Edition 2 does not rename shelves. The range check protects the shelves() access below.
  if (s < 0 || s >= int(m_store->shelves().size()) || TheApp()->m_nEdition == 2) return;
  std::wstring name;
  m_store->shelves()[size_t(s)]->GetTitle(name);
  if (!AskShelfName(name)) return;
  // Names are cut to 99 characters here, as in OnNewShelf. A shorter name passes unchanged, since
  // substr stops at the end of the text.
  if (!m_store->RenameShelf(s, name.substr(0, 99)))
    ShowMessageBox(hwnd(), LoadStringPair(IDS_WRITE_ERROR_JA, IDS_WRITE_ERROR_EN), MB_ICONEXCLAMATION);
  InvalidateRect(m_lstShelves, nullptr, TRUE);
  RefreshShelfList();
}

void CChildView::OnNewShelf() {
  std::wstring name;
  if (!AskShelfName(name)) return;
  DetachLists();
  // AddShelf returns 0 on failure. The lists are refilled before that is reported, so they are not
  // left empty behind the message box.
  const int made = m_store->AddShelf(name.substr(0, 99));
  RefreshShelfList();
  RefreshBookList();
  if (!made) ShowMessageBox(hwnd(), LoadStringPair(IDS_FOLDER_CREATE_FAILED_JA, IDS_FOLDER_CREATE_FAILED_EN), MB_ICONSTOP);
}

void CChildView::OnDeleteShelf() {
  if (SelectedShelf() < 0) return;
  const std::wstring question = IsJapaneseSystem() ? LoadResourceString(IDS_ASK_DELETE_SHELF_JA)
                                           : LoadResourceString(IDS_ASK_DELETE_SHELF_EN);
  if (!AskYesNo(question)) return;
  DetachLists();
  m_store->DeleteShelf();
  // The store may have no current shelf after the deletion. The first remaining one is then
  // chosen, and when none remains the index stays negative.
  if (m_store->CurrentShelf() < 0 && !m_store->shelves().empty()) m_store->SelectShelf(0);
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::OnDuplicateShelf() {
  if (SelectedShelf() < 0) return;
  if (!AskYesNo(LoadStringPair(IDS_ASK_DUPLICATE_SHELF_JA, IDS_ASK_DUPLICATE_SHELF_EN))) return;
  DetachLists();
  m_store->DuplicateShelf();
  RefreshShelfList();
  RefreshBookList();
}

// Moves the selected book by one row or to an end of the shelf. A move that would lead nowhere
// returns before the lists are touched, which also keeps the target inside 0 to n - 1.
void CChildView::OnMoveBook(UINT id) {
  const int s = SelectedBook(), n = int(m_store->books().size());
  if (s < 0 || s >= n) return;
  if ((id == IDC_BOOK_TOP || id == IDC_BOOK_UP) && s == 0) return;
  if ((id == IDC_BOOK_DOWN || id == IDC_BOOK_BOTTOM) && s == n - 1) return;
  // With 5 books and s = 2, the targets are 0 for top, 1 for up, 3 for down and 4 for bottom.
  const int t = id == IDC_BOOK_TOP ? 0 : id == IDC_BOOK_UP ? s - 1 : id == IDC_BOOK_DOWN ? s + 1 : n - 1;
  DetachLists();
  m_store->MoveBookInShelf(s, t);
  RefreshBookList();
  SetFocus(m_lstBooks);
}

void CChildView::OnMoveShelf(UINT id) {
  const int s = SelectedShelf(), n = int(m_store->shelves().size());
  if (s < 0 || s >= n) return;
  if ((id == IDC_SHELF_TOP || id == IDC_SHELF_UP) && s == 0) return;
  if ((id == IDC_SHELF_DOWN || id == IDC_SHELF_BOTTOM) && s == n - 1) return;
  // The same rule as for books: with 3 shelves and s = 0, down gives 1 and bottom gives 2, while
  // top and up have already returned.
  const int t = id == IDC_SHELF_TOP ? 0 : id == IDC_SHELF_UP ? s - 1 : id == IDC_SHELF_DOWN ? s + 1 : n - 1;
  DetachLists();
  m_store->MoveShelf(s, t);
  RefreshShelfList();
  RefreshBookList();
  SetFocus(m_lstShelves);
}

// Asks for a file to save or open and puts it into path; false means cancelled or no name. A
// callback in m_chooseFile replaces the dialog and gets neither the filter nor the extension.
bool CChildView::ChooseFile(bool save, const std::wstring& proposed, std::wstring& path, const std::wstring& filter,
                            const std::wstring& defaultExt) {
  if (m_chooseFile) return m_chooseFile(save, proposed, path);
  // The dialog uses one buffer for the proposed name and for the answer. It holds 1040 characters,
  // and the copy stops at 1039 so that a closing zero remains.
  std::vector<wchar_t> buffer(MAX_PATH * 4, L'\0');
  proposed.copy(buffer.data(), std::min(proposed.size(), buffer.size() - 1));
  // The dialog structure keeps just a pointer to this text, so it needs a variable that lives
  // until the dialog has closed.
  const std::wstring filterText = DialogFilter(filter);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd();
  ofn.lpstrFilter = filterText.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = DWORD(buffer.size());
  ofn.lpstrDefExt = defaultExt.c_str();
  if (save) {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&ofn)) return false;
  } else {
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn)) return false;
  }
  path = buffer.data();
  return !path.empty();
}

void CChildView::OnSaveShelfFile() {
  const int s = SelectedShelf();
  if (s < 0 || s >= int(m_store->shelves().size())) return;
  CShelfwrightApp* app = TheApp();
  // An empty shelf is refused before any question is asked.
  if (m_store->books().empty()) {
    ShowMessageBox(hwnd(), FormatText(LoadStringPair(IDS_NO_BOOKS_JA, IDS_NO_BOOKS_EN).c_str(), app->m_strBookWord.c_str()),
                   MB_ICONINFORMATION);
    return;
  }
  const std::wstring question =
      IsJapaneseSystem() ? FormatText(LoadResourceString(IDS_ASK_SAVE_SHELF_FILE_JA).c_str(), app->m_strBookWord.c_str())
                 : LoadResourceString(IDS_ASK_SAVE_SHELF_FILE_EN);
  if (!AskYesNo(question)) return;
  std::wstring proposed;
  m_store->shelves()[size_t(s)]->GetTitle(proposed);
  // A shelf without a title still gets a file name to propose.
  if (proposed.empty()) proposed = L"bookshelf";
  std::wstring path;
  const std::wstring filter =
      IsJapaneseSystem() ? L"本棚ファイル (*.Q7RBKS)|*.Q7RBKS||" : L"Bookshelf File (*.Q7BKS)|*.Q7BKS||";
  if (!ChooseFile(true, proposed, path, filter, L"q7bks")) return;
  // The lists are emptied only after the file is chosen, so cancelling the dialog leaves them as
  // they were.
  DetachLists();
  m_store->ExportShelfFile(path);
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::OnLoadBookFile() {
  if (SelectedShelf() < 0) return;
  std::wstring path;
  const std::wstring filter = IsJapaneseSystem() ? L"ブックファイル (*.Q7FOLIO)|*.Q7FOLIO||" : L"Book File (*.Q7FOLIO)|*.Q7FOLIO||";
  if (!ChooseFile(false, L"", path, filter, L"q7folio")) return;
  // The content decides, not the dialog's filter: ImportIfBookFile returns false and imports
  // nothing when the file is not recognised as a book.
  ImportIfBookFile(path);
}

// Needs no selected shelf, unlike loading a book file. The edition chooses the file type offered,
// and in the last branch the system language does too.
void CChildView::OnLoadShelfFile() {
  const int e = TheApp()->m_nEdition;
  std::wstring filter, ext;
  if (e == 2 || e == 9) {
    filter = L"本棚ファイル (*.Q7RBKS)|*.Q7RBKS||";
    ext = L"q7rbks";
  } else if (e == 7) {
    filter = L"本棚ファイル (*.Q7OBKS)|*.Q7OBKS||";
    ext = L"q7obks";
  } else {
    filter = IsJapaneseSystem() ? L"本棚ファイル (*.Q7RBKS)|*.Q7RBKS||" : L"Bookshelf File (*.Q7BKS)|*.Q7BKS||";
    ext = L"q7bks";
  }
  std::wstring path;
  if (!ChooseFile(false, L"", path, filter, ext)) return;
  // IsBookshelfFile checks the extension and the first bytes, so a renamed file of another kind is
  // passed over without a message.
  if (IsBookshelfFile(path)) ImportShelfFile(path);
}

void CChildView::OnHomePage() {
  const int e = TheApp()->m_nEdition;
  const bool ja = IsJapaneseSystem();
  std::wstring page;
  // Editions 2, 7 and 9 have one page for both languages; the others have a separate "_e" page for
  // systems that are not Japanese. An edition not listed gets the default page.
  switch (e) {
    case 1: page = ja ? L"q7lumen/q7lumen.html" : L"q7lumen/q7lumen_e.html"; break;
    case 2:
    case 9: page = L"q7rampart/q7rampart.html"; break;
    case 3: page = ja ? L"q7steward/q7steward.html" : L"q7steward/q7steward_e.html"; break;
    case 7: page = L"q7ozk/q7ozk.html"; break;
    default: page = ja ? L"q7tomepile/q7tomepile.html" : L"q7tomepile/q7tomepile_e.html"; break;
  }
  OpenWebPage(hwnd(), page);
}

void CChildView::OnManual() {
  CShelfwrightApp* app = TheApp();
  const int e = app->m_nEdition;
  const bool ja = IsJapaneseSystem();
  // On a Japanese system these editions prefer the manual installed beside the program. If
  // index.html is not there, control falls through to the web page below.
  if (ja && (e == 1 || e == 2 || e == 3 || e == 7 || e == 9)) {
    const std::wstring local = app->ProgramFolder() + L"manual\\index.html";
    if (PathExists(local) == kPathFile) {
      ShellExecuteW(hwnd(), L"open", local.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      return;
    }
  }
  std::wstring page;
  if (ja && e == 1) page = L"q7lumen/manual.html";
  else if (ja && e == 3) page = L"q7steward/manual.html";
  else if (ja && e == 7) page = L"q7ozk/manual.html";
  else if (e == 1) page = L"q7lumen/q7lumen_e.html";
  else if (e == 3) page = L"q7steward/q7steward_e.html";
  else page = ja ? L"q7tomepile/q7tomepile.html" : L"q7tomepile/q7tomepile_e.html";
  OpenWebPage(hwnd(), page);
}

void CChildView::OnOnlineUpdate() {
  CShelfwrightApp* app = TheApp();
  std::wstring folder;
  GetModuleFolder(folder);
  // Closes the frame itself when a package is ready for Rozizu.
  RunOnlineUpdate(FrameHwnd(), folder, app->m_strWebFolder, app->m_nEdition, app->m_bUseRegIni != 0);
}

void CChildView::OnTrashFolder() {
  CShelfwrightApp* app = TheApp();
  // Without a recycle object there is nothing to show, and the dialog takes it by reference, so
  // the pointer is tested first.
  if (!app->m_pRecycle) return;
  RunRecycleDialog(hwnd(), *app->m_pRecycle, app->m_nEdition);
  Invalidate(false);
}

// Runs the start-up steps in a fixed order: first-start picture, sample offer, loading the
// shelves, helper windows, showing the frame, and then a file from the command line.
void CChildView::OnStartup() {
  CShelfwrightApp* app = TheApp();
  const std::wstring& program = app->ProgramFolder();
  const std::wstring overview = program + L"manual\\kihon.png";
  if (!app->m_bDataBeside && !app->m_bNotFirst && PathExists(overview) == kPathFile) {
    // The view is disabled while the picture is open, so it takes no mouse or key input behind it.
    EnableWindow(hwnd(), FALSE);
    CKihonDlg(hwnd(), overview).DoModal();
    EnableWindow(hwnd(), TRUE);
  }
  if (!app->m_bDataBeside && app->m_bSampleOffer) {
    if (PathExists(program + L"SAMPLE\\S0000000") == kPathFolder) {
      // The copy runs only after a "yes", and the error appears only if that copy fails. This
      // comes before LoadShelves, so the copied data is in place when the shelves are loaded.
      if (ShowMessageBox(hwnd(), LoadResourceString(IDS_ASK_SAMPLE), MB_YESNO | MB_ICONQUESTION) == IDYES &&
          !CopySampleData(program + L"SAMPLE", app->m_strDataRoot))
        ShowCopyError(program + L"SAMPLE", app->m_strDataRoot);
    }
    // Cleared whatever the answer was, and also when there is no sample folder, so the offer is
    // not repeated.
    app->m_bSampleOffer = 0;
  }
  NoteStep("shelves to load");
  LoadShelves();
  NoteStep("shelves loaded");

  const RECT none = {0, 0, 0, 0};
  // The popups start hidden and without a size. The preview is layered because FadePreview works
  // by changing its opacity.
  m_wndPreview.Create(hwnd(), L"", WS_POPUP, WS_EX_LAYERED | WS_EX_TOPMOST, none);
  StartHoverPreview();
  m_wndNoShelfHint.Create(hwnd(), L"", WS_POPUP, 0, none);
  m_wndEmptyShelfHint.Create(hwnd(), L"", WS_POPUP, 0, none);
  Invalidate(false);
  HWND frame = FrameHwnd();
  // The frame appears once the shelves are loaded, and UpdateWindow paints it at once instead of
  // waiting for the message loop.
  if (!IsWindowVisible(frame)) {
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    NoteStep("frame shown");
  }
  // Set only now, because the picture at the top depends on the old value.
  if (app->m_bUseRegIni || app->m_nEdition == 4) app->m_bNotFirst = 1;
  LayoutControls();
  UpdateControls();

  // A book file given on the command line goes into the current shelf (a new
  // one on a first start); a bookshelf file is imported only when handed over
  // by a second start.
  if (!app->m_strStartFile.empty()) ImportIfBookFile(app->m_strStartFile);

  // Done after the import, which may have created the current shelf whose title becomes the
  // frame's caption.
  if (app->m_bDataBeside && m_store->CurrentShelf() >= 0) {
    std::wstring title;
    m_store->shelves()[size_t(m_store->CurrentShelf())]->GetTitle(title);
    SetWindowTextW(frame, title.c_str());
  }
  // The first tick of the hover timer moves the focus on to the shelf list while m_bHoverFocused
  // is still unset.
  SetFocus(hwnd());
  NoteStep("shelves shown");
}
