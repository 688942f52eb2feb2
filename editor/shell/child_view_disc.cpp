// Command 425: the book handed out as a copy that runs without the manager,
// saved into an empty folder or burnt to a CD or DVD.
#include <windows.h>

#include "bookmodel/book_data.h"
#include "bookmodel/disc_output.h"
#include "editor/shell/child_view.h"
#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/ui/cd_or_hdd_dlg.h"
#include "foundation/ui/wait_dlg.h"
#include "resources/disc_output_ids.h"
#include "resources/editor_ids.h"
#include "resources/foundation_ids.h"

namespace {

// The copy starts the editor in viewer mode on its book data file.
constexpr char kAutorun[] = "[autorun]\nOPEN=Pagewright.exe data\\data";

}  // namespace

UINT DiscQuestionId(bool japanese, int edition, uint8_t ledgerVariant) {
  if (!japanese) return IDS_ASK_DISC_EN;
  switch (edition) {
    case 3: return IDS_ASK_DISC_STEWARD_JA;
    case 7: return IDS_ASK_DISC_OZK_JA;
    case 2:
    case 9: return ledgerVariant == 2 ? IDS_ASK_DISC_LEDGER_JA : IDS_ASK_DISC_JA;
  }
  return IDS_ASK_DISC_JA;
}

void CChildView::OnDiscOutput() {
  CBookWnd* book = TheBookWnd();
  if (!book) return;
  const UINT question = DiscQuestionId(IsJapaneseSystem(), TheApp()->m_nEdition, book->m_profile.LedgerVariant());
  if (ShowMessageBox(hwnd(), LoadResourceString(question), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  CloseMedia();
  if (!NeedSpreads()) return;

  int choice = 0;
  CCdOrHddDlg chooser(IsJapaneseSystem() ? IDD_CD_OR_HDD_JA : IDD_CD_OR_HDD_EN, hwnd(), &choice);
  if (chooser.DoModal() != 1) return;
  const bool toFolder = choice == 1;

  std::wstring folder;
  if (toFolder ? !ChooseEmptyFolder(hwnd(), folder) : !MakeTempFolder(folder)) return;
  CCopyTarget target(folder, !toFolder);
  if (!PrepareBookCopy(target, hwnd())) return;
  if (!target.WriteFile(L"autorun.inf", kAutorun, sizeof kAutorun - 1)) {
    ShowWriteError(hwnd(), target.Path(L"autorun.inf"), GetLastError());
    target.Discard();
    return;
  }
  if (toFolder) {
    ShowMessageBox(hwnd(), LoadStringPair(IDS_DONE_JA, IDS_DONE_EN), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (AskDiscSize(hwnd(), folder)) {
    std::wstring programFolder;
    GetPathFolder(TheApp()->m_strProgramPath, programFolder);
    ReportDiscWriterResult(RunDiscscribe(programFolder, folder), hwnd());
  }
  target.Discard();
}

// Every failure is told once, naming what could not be made, and the copy
// made so far goes again.
bool CChildView::PrepareBookCopy(CCopyTarget& target, HWND parent) {
  CBookWnd* book = TheBookWnd();
  if (!book) {
    target.Discard();
    return false;
  }
  auto failed = [&](bool told) {
    if (!told) ShowWriteError(parent, target.folder(), GetLastError());
    target.Discard();
    return false;
  };
  if (!target.MakeFolder(L"data")) return failed(false);
  const std::wstring data = target.Path(L"data");
  book->BuildThumbnailCache();
  bool copied;
  {
    CWaitDlg wait(parent);
    copied = CopyFolder(BookFolder(), data, false, false);
  }
  if (!copied) {
    ShowCopyError(BookFolder(), data);
    return failed(true);
  }
  if (SaveBookData(data, book) != 1) return failed(true);  // SaveBookData told the user
  // The copy holds the book as it is now; pages pre-rendered by an earlier
  // copy of the book would be stale.
  const std::wstring scache = JoinPath(data, L"scache");
  if (!DeleteFolder(scache) || !WriteSpreadCache(book, scache)) {
    ShowWriteError(parent, scache, GetLastError());
    return failed(true);
  }
  std::wstring programFolder;
  GetPathFolder(TheApp()->m_strProgramPath, programFolder);
  const struct {
    std::wstring from;
    const wchar_t* name;
    bool optional;
  } programFiles[] = {
      {TheApp()->m_strProgramPath, L"Pagewright.exe", false},
      {JoinPath(programFolder, L"ijl15.dll"), L"ijl15.dll", true},
      {JoinPath(programFolder, L"d3dx9_32.dll"), L"d3dx9_32.dll", true},
      {JoinPath(programFolder, L"q7data"), L"q7data", true},
  };
  for (const auto& file : programFiles) {
    if (target.CopyIn(file.from, file.name, file.optional)) continue;
    ShowCopyError(file.from, target.Path(file.name));
    return failed(true);
  }
  return true;
}
