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

bool CChildView::PrepareBookCopy(CCopyTarget& target, HWND parent) {
  CBookWnd* book = TheBookWnd();
  if (!book || !target.MakeFolder(L"data")) {
    target.Discard();
    return false;
  }
  const std::wstring data = target.Path(L"data");
  book->BuildThumbnailCache();
  bool copied;
  {
    CWaitDlg wait(parent);
    copied = CopyFolder(BookFolder(), data, false, false);
  }
  // The copy holds the book as it is now; pages pre-rendered by an earlier
  // copy of the book would be stale.
  const std::wstring scache = JoinPath(data, L"scache");
  bool ok = copied && SaveBookData(data, book) == 1 && DeleteFolder(scache) && WriteSpreadCache(book, scache);
  if (ok) {
    std::wstring programFolder;
    GetPathFolder(TheApp()->m_strProgramPath, programFolder);
    ok = target.CopyIn(TheApp()->m_strProgramPath, L"Pagewright.exe") &&
         target.CopyIn(JoinPath(programFolder, L"ijl15.dll"), L"ijl15.dll", true) &&
         target.CopyIn(JoinPath(programFolder, L"d3dx9_32.dll"), L"d3dx9_32.dll", true) &&
         target.CopyIn(JoinPath(programFolder, L"q7data"), L"q7data", true);
  }
  if (!ok) target.Discard();
  return ok;
}
