#include "manager/shell/editor_launch.h"

#include <string>

#include "bookmodel/recycle_folder.h"
#include "foundation/messages.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/storage_env.h"
#include "manager/storage/app_link.h"
#include "manager/storage/shelf_store.h"
#include "resources/manager_notices_ids.h"

namespace {

// In quotation marks, as the editor's command line is split: a drive without
// short names leaves the blanks of the long path, and an unquoted root is cut
// at the first (its trash would then be another folder's). Backslashes before
// the closing mark are doubled so that they stay backslashes.
std::wstring QuotedBookRoot(const std::wstring& root) {
  size_t trailing = 0;
  while (trailing < root.size() && root[root.size() - 1 - trailing] == L'\\') ++trailing;
  return L"\"" + root + std::wstring(trailing, L'\\') + L"\"";
}

}  // namespace

int RunEditorForBook(CShelfStore& store, EditorFrame* frame, bool edit) {
  const ShelfStoreSettings& settings = store.settings();
  const int edition = settings.edition;
  if (edition == 4) edit = false;
  const int s = store.SelectedBook(), current = store.CurrentShelf();
  if (current < 0 || s < 0 || s >= int(store.books().size())) return 0;
  if (const CBok& entry = *store.books()[size_t(s)]; !entry.IsReadable()) {
    const bool old = entry.m_state == BookEntryState::kOldStorage;
    std::wstring format = old ? LoadStringPair(IDS_OLD_BOOK_NOT_OPENED_JA, IDS_OLD_BOOK_NOT_OPENED_EN)
                              : LoadStringPair(IDS_BOOK_NOT_OPENED_JA, IDS_BOOK_NOT_OPENED_EN);
    ShowMessageBox(nullptr, FormatText(format.c_str(), store.BookFolder(s).c_str()), MB_ICONINFORMATION);
    return 0;
  }
  CBks& shelf = *store.shelves()[size_t(current)];
  shelf.Save(store.ShelfFolder(current));  // as in SaveShelves: the title is on disk already
  if (store.books()[size_t(s)]->m_pBook->GetSpreadCount() == 0 && edition != 4) edit = true;

  std::wstring title;
  shelf.GetTitle(title);
  // What the editor shows and where it opens: a write that fails leaves the
  // value before, and no book depends on it.
  const bool ini = settings.useRegIni;
  WriteProfileStringEx(L"app", L"bkstitle", title.c_str(), ini);

  std::wstring command = L"\"" + settings.programFolder + L"Pagewright.bin\" ";
  if (edit) {
    command += L"\"" + store.BookFolder(s) + L"\"";
    if (frame) {
      RECT r = frame->WindowRect();
      WriteProfileIntEx(L"rect", L"left", r.left, ini);
      WriteProfileIntEx(L"rect", L"top", r.top, ini);
      WriteProfileIntEx(L"rect", L"right", r.right, ini);
      WriteProfileIntEx(L"rect", L"bottom", r.bottom, ini);
    }
  } else {
    command += L"\"" + store.BookFolder(s) + L"\\data\" nobanner";
  }
  command += L" bookroot=" + QuotedBookRoot(Env().ShortPath(settings.dataRoot));
  if (settings.recycle) command += L" recycle";
  command += FormatText(L" mngchwnd=%X", unsigned(uintptr_t(frame ? frame->ViewHandle() : nullptr)));
  // The local link's objects, when they exist: the editor keeps the numbers
  // only as a sign of the link and never reads through them.
  if (const CAppSvr* server = TheAppServer())
    command += L" pAppSvr=" + std::to_wstring(int64_t(uintptr_t(server)));
  if (const CAppCli* client = TheAppClient())
    command += L" pAppCli=" + std::to_wstring(int64_t(uintptr_t(client)));

  if (frame) frame->Hide();
  const int code = ExecuteAndWait(command);
  if (code != 0 && frame) {
    RECT r = {GetProfileIntEx(L"rect", L"left", 0, ini), GetProfileIntEx(L"rect", L"top", 0, ini),
              GetProfileIntEx(L"rect", L"right", 0, ini), GetProfileIntEx(L"rect", L"bottom", 0, ini)};
    if (r.right > r.left && r.bottom > r.top) frame->MoveTo(r);
  }
  if (frame) frame->Show();
  if (settings.recycle) settings.recycle->Refresh();
  WriteProfileStringEx(L"app", L"bkstitle", nullptr, ini);
  return code;
}
