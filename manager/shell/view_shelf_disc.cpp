// Command 232: the current shelf as a copy that runs the manager on its own
// data, saved into an empty folder or burnt to a CD or DVD.
#include <windows.h>

#include "bookmodel/disc_output.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/ui/cd_or_hdd_dlg.h"
#include "foundation/ui/wait_dlg.h"
#include "foundation/wait_cursor.h"
#include "manager/shell/child_view.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/storage/folder_create_error.h"
#include "resources/disc_output_ids.h"
#include "resources/foundation_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

// The copy starts the manager, which finds its data beside itself.
constexpr char kAutorun[] = "[autorun]\nOPEN=Shelfwright.exe";

// Lets a failing step clean up and leave BuildShelfDisc with its failure value in one statement.
int Failed(CCopyTarget& target) {
  target.Discard();
  return 0;
}

}  // namespace

// Names the folder on the copy that holds the shelf; editions without a case of their own share
// the last name.
std::wstring ShelfDiscMarker(int edition) {
  switch (edition) {
    case 2:
    case 9: return L"rampartdata";
    case 3: return L"stewarddata";
    case 7: return L"ozkdata";
  }
  return L"tomepile";
}

void CChildView::OnShelfDisc() {
  if (SelectedShelf() < 0) return;
  if (m_store->books().empty()) {
    ShowMessageBox(hwnd(),
                   FormatText(LoadStringPair(IDS_NO_BOOKS_JA, IDS_NO_BOOKS_EN).c_str(), TheApp()->m_strBookWord.c_str()),
                   MB_ICONINFORMATION);
    return;
  }
  if (!AskYesNo(LoadStringPair(IDS_ASK_SHELF_DISC_JA, IDS_ASK_SHELF_DISC_EN))) return;
  // Only a choice of 1 means a folder; any other value goes the disc way.
  int choice = 0;
  CCdOrHddDlg chooser(IsJapaneseSystem() ? IDD_CD_OR_HDD_JA : IDD_CD_OR_HDD_EN, hwnd(), &choice);
  if (chooser.DoModal() == 1) BuildShelfDisc(*this, choice == 1 ? 1 : 0);
}

// Returns 1 when the copy was finished and 0 when the user cancelled or a step failed. A disc
// writer's error is only reported and still gives 1.
int BuildShelfDisc(CChildView& view, int toFolder) {
  CShelfwrightApp* app = TheApp();
  CShelfStore& store = view.Store();
  if (store.CurrentShelf() < 0) return 0;
  std::wstring folder;
  if (toFolder) {
    if (!ChooseEmptyFolder(view.hwnd(), folder)) return 0;
  } else if (!MakeTempFolder(folder)) {
    ShowFolderCreateError();
    return 0;
  }
  CCopyTarget target(folder, !toFolder);
  // The copy holds a single shelf, so it takes number 0 whatever its place in the manager. For
  // edition 3 this is stewarddata\00000000.
  const std::wstring shelf = ShelfDiscMarker(app->m_nEdition) + L"\\00000000";
  if (!target.MakeFolder(ShelfDiscMarker(app->m_nEdition)) || !target.MakeFolder(shelf)) {
    target.Discard();
    ShowFolderCreateError();
    return 0;
  }
  {
    WaitCursor cursor;
    // The pages are rendered from the books' photos: their images first.
    for (const auto& entry : store.books())
      if (entry->IsReadable() && entry->m_pBook) entry->m_pBook->BuildThumbnailCache();

    const std::wstring source = store.ShelfFolder(store.CurrentShelf()), copy = target.Path(shelf);
    bool copied;
    {
      // The inner block closes the wait window before an error can be shown.
      CWaitDlg wait(view.hwnd());
      copied = CopyFolder(source, copy, false, false);
    }
    if (!copied) {
      Failed(target);
      ShowCopyError(source, copy);
      return 0;
    }
    // A book whose folder already holds pre-rendered pages keeps them.
    for (int i = 0;; ++i) {
      const std::wstring book = JoinPath(copy, FormatText(L"%08d", i));
      // Book folders are numbered without gaps from 00000000, so the first missing number ends the
      // walk.
      if (PathExists(book) != kPathFolder) break;
      const std::wstring scache = JoinPath(book, L"scache");
      // The folder's number is also the index into the store's books, so it is checked against the
      // list before the entry is read below.
      if (PathExists(scache) == kPathFolder || i >= int(store.books().size())) continue;
      CBok* entry = store.books()[size_t(i)].get();
      if (!entry->IsReadable() || !entry->m_pBook) continue;
      // The pages are written into the copy; the user's own shelf is not given an scache folder.
      if (!WriteSpreadCache(entry->m_pBook.get(), scache)) {
        Failed(target);
        ShowFolderCreateError();
        return 0;
      }
    }

    const std::wstring programs = app->ProgramFolder();
    // The manager's program changes its extension on the way, to match the name that autorun.inf
    // opens; Windows ignores the difference in case.
    const struct {
      const wchar_t *from, *to;
      bool optional;
    } files[] = {{L"shelfwright.bin", L"shelfwright.exe", false},
                 {L"pagewright.bin", L"pagewright.bin", false},
                 {L"ijl15.dll", L"ijl15.dll", true},
                 {L"d3dx9_32.dll", L"d3dx9_32.dll", true}};
    for (const auto& file : files) {
      if (target.CopyIn(JoinPath(programs, file.from), file.to, file.optional)) continue;
      Failed(target);
      ShowCopyError(JoinPath(programs, file.from), target.Path(file.to));
      return 0;
    }
    // The size leaves out the string's closing null, which does not belong in the text file.
    if (!target.WriteFile(L"autorun.inf", kAutorun, sizeof kAutorun - 1)) return Failed(target);
  }

  // A folder the user chose is the result itself, so it is kept; the temporary one is only a
  // source for the disc.
  if (toFolder) {
    ShowMessageBox(view.hwnd(), LoadStringPair(IDS_DONE_JA, IDS_DONE_EN), MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  if (!AskDiscSize(view.hwnd(), folder)) return Failed(target);
  ReportDiscWriterResult(RunDiscscribe(app->ProgramFolder(), folder), view.hwnd());
  // The folder is discarded only after RunDiscscribe, which is given it as its source, has
  // returned.
  target.Discard();
  return 1;
}
