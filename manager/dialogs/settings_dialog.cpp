/*
 * Edits a settings record through child dialogs laid over a tab control. Opening creates the
 * pages, fills their controls from the record and shows the first; switching tabs only changes
 * which page is visible, so entries on hidden pages survive until OK. OK deals with the data
 * folder first, because that step can refuse and keep the dialog open, and then reads the other
 * pages back. In portable mode the data-folder page is never created, so each use of it has to be
 * guarded.
 */
#include "manager/dialogs/settings_dialog.h"

#include <commctrl.h>

#include <memory>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/storage_env.h"
#include "manager/storage/data_root_move.h"
#include "resources/disc_output_ids.h"
#include "resources/manager_notices_ids.h"
#include "resources/manager_settings_ids.h"

namespace {

constexpr int kTabs = 4;  // backup, import, trash, data folder
// The last tab, so leaving it out in portable mode doesn't shift the indexes of the others.
// PageOfTab and kTabNames must keep the same order.
constexpr int kDataFolderTab = 3;
const wchar_t* const kTabNames[kTabs] = {L"バックアップ", L"取り込み", L"ゴミ箱フォルダ", L"データフォルダ"};
// The position in this list is the value kept in recycleNotice: 1 means "100 MB". Reordering the
// entries would change what an already stored value selects.
const wchar_t* const kTrashSizes[] = {L"10 MB", L"100 MB", L"500 MB", L"1 GB", L"10 GB"};

int Notice(HWND owner, const std::wstring& text) { return ShowMessageBox(owner, text, MB_OK | MB_ICONINFORMATION); }
bool Ask(HWND owner, const std::wstring& text) {
  return ShowMessageBox(owner, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// An item's index is its number minus from: in a list from 1 to 100, index 29 holds "30". The
// temporary string lives until SendMessageW returns.
void FillCombo(HWND combo, int from, int to) {
  for (int i = from; i <= to; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(i).c_str()));
}

}  // namespace

// Also serves as a marker: ApplyDataFolder compares the edit text with it exactly, so a text
// changed by even one character is taken as a path.
std::wstring DefaultDataFolderText() {
  return IsJapaneseSystem() ? L"［既定のデータフォルダ］" : L"[default data folder]";
}

// ---------------------------------------------------------------------------
// Data-folder page

CSettingDataDirTab::CSettingDataDirTab() : CSettingPage(IDD_SETTINGS_DATADIR) {}

bool CSettingDataDirTab::OnCommand(UINT id, UINT code, HWND) {
  if (code != BN_CLICKED) return false;
  if (id == IDC_DATADIR_BROWSE) {
    OnBrowse();
    return true;
  }
  if (id == IDC_DATADIR_DEFAULT) {
    OnDefault();
    return true;
  }
  return false;
}

// The path only goes into the edit field here; ApplyDataFolder checks it at OK, together with
// paths typed by hand.
void CSettingDataDirTab::OnBrowse() {
  std::wstring folder;
  if (BrowseForFolder(folder, LoadResourceString(IDS_CHOOSE_DATADIR))) SetItemText(IDC_DATADIR_PATH, folder);
}

void CSettingDataDirTab::OnDefault() { SetItemText(IDC_DATADIR_PATH, DefaultDataFolderText()); }

// ---------------------------------------------------------------------------
// Settings dialog

CSettingDlg::CSettingDlg(ManagerSettingsValues& values)
    : CDialog(DialogTemplate(IDD_SETTINGS)),
      m_values(values),
      m_pageBackup(IDD_SETTINGS_BACKUP),
      m_pageTrash(IDD_SETTINGS_TRASH),
      m_pageImport(IDD_SETTINGS_IMPORT) {}

// The one place that ties tab indexes to pages. Null means no page exists for that tab, as with
// the data folder in portable mode, and the loops over the tabs skip it.
CSettingPage* CSettingDlg::PageOfTab(int tab) {
  switch (tab) {
    case 0: return &m_pageBackup;
    case 1: return &m_pageImport;
    case 2: return &m_pageTrash;
    case kDataFolderTab: return m_values.portable ? nullptr : &m_pageDataDir;
  }
  return nullptr;
}

bool CSettingDlg::OnInitDialog() {
  m_tab = Item(IDC_SETTINGS_TAB);
  const bool portable = m_values.portable;
  for (CSettingPage* page : {static_cast<CSettingPage*>(&m_pageBackup), &m_pageTrash, &m_pageImport})
    if (!page->CreateModeless(hwnd())) return false;
  if (!portable && !m_pageDataDir.CreateModeless(hwnd())) return false;

  // Every page in the backup page's size, 20 right and 40 down.
  RECT client;
  // A client rectangle starts at 0,0, so right and bottom serve as width and height.
  GetClientRect(m_pageBackup.hwnd(), &client);
  for (int t = 0; t < kTabs; ++t)
    if (CSettingPage* page = PageOfTab(t))
      SetWindowPos(page->hwnd(), HWND_TOP, 20, 40, client.right, client.bottom, SWP_NOACTIVATE);

  for (int t = 0; t < (portable ? 3 : kTabs); ++t) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    // TCITEMW wants a non-const pointer, but inserting an item only reads the text.
    item.pszText = const_cast<wchar_t*>(kTabNames[t]);
    SendMessageW(m_tab, TCM_INSERTITEMW, WPARAM(t), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(m_tab, TCM_SETCURSEL, 0, 0);

  if (!portable) {
    m_pageDataDir.SetItemText(IDC_DATADIR_PATH, m_values.dataRoot != m_values.defaultDataRoot
                                                    ? m_values.dataRoot
                                                    : DefaultDataFolderText());
    m_pageDataDir.SetChecked(IDC_DATADIR_MOVE, true);
  }

  m_pageBackup.SetChecked(IDC_BACKUP_ON, m_values.backupSpan > 0);
  HWND days = m_pageBackup.Item(IDC_BACKUP_DAYS);
  FillCombo(days, 1, 100);
  // Day counts start at 1 and combo indexes at 0: a span of 30 selects index 29, and OnOK adds the
  // 1 again.
  if (m_values.backupSpan > 0) SendMessageW(days, CB_SETCURSEL, WPARAM(m_values.backupSpan - 1), 0);

  m_pageTrash.SetChecked(IDC_TRASH_NOTICE_ON, m_values.recycleNotice >= 0);
  HWND sizes = m_pageTrash.Item(IDC_TRASH_NOTICE_SIZE);
  for (const wchar_t* size : kTrashSizes) SendMessageW(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
  // Here 0 is a real choice, the first size, and only a negative value means off. An index of -1
  // leaves the combo without a selection.
  SendMessageW(sizes, CB_SETCURSEL, WPARAM(m_values.recycleNotice), 0);

  // A value outside 0 to 2 selects no button here, and OnOK replaces it only when a button is
  // found checked.
  if (m_values.importOrder >= 0 && m_values.importOrder <= 2)
    m_pageImport.SetRadioIndex(IDC_IMPORT_KEEP, IDC_IMPORT_BY_NAME, m_values.importOrder);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be shown explicitly after it, here
  // and in OnOK.
  ShowPage(0);
  return true;
}

bool CSettingDlg::OnNotify(NMHDR& header, LRESULT& result) {
  if (header.idFrom != IDC_SETTINGS_TAB || header.code != TCN_SELCHANGE) return false;
  ShowPage(int(SendMessageW(m_tab, TCM_GETCURSEL, 0, 0)));
  result = 0;
  return true;
}

void CSettingDlg::ShowPage(int tab) {
  CSettingPage* shown = PageOfTab(tab);
  for (int t = 0; t < kTabs; ++t)
    if (CSettingPage* page = PageOfTab(t)) ShowWindow(page->hwnd(), page == shown ? SW_SHOW : SW_HIDE);
}

// The data folder comes before the other values are stored, so a refusal leaves the backup, trash
// and import settings in the record untouched.
void CSettingDlg::OnOK() {
  if (!m_values.portable && !ApplyDataFolder()) {
    // A refused folder is not lost: the page shows it again to be mended.
    SendMessageW(m_tab, TCM_SETCURSEL, kDataFolderTab, 0);
    ShowPage(kDataFolderTab);
    HWND edit = m_pageDataDir.Item(IDC_DATADIR_PATH);
    SetFocus(edit);
    // Selects the whole path, so that typing replaces it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return;
  }

  const int day = int(SendMessageW(m_pageBackup.Item(IDC_BACKUP_DAYS), CB_GETCURSEL, 0, 0));
  // A ticked box with no day selected gives an index of -1 and is stored as off, like an unticked
  // box; the trash notice follows the same rule.
  m_values.backupSpan = m_pageBackup.IsChecked(IDC_BACKUP_ON) && day >= 0 ? day + 1 : -1;
  const int size = int(SendMessageW(m_pageTrash.Item(IDC_TRASH_NOTICE_SIZE), CB_GETCURSEL, 0, 0));
  m_values.recycleNotice = m_pageTrash.IsChecked(IDC_TRASH_NOTICE_ON) && size >= 0 ? size : -1;
  const int order = m_pageImport.RadioIndex(IDC_IMPORT_KEEP, IDC_IMPORT_BY_NAME);
  if (order >= 0) m_values.importOrder = order;

  if (m_bRestart) {
    Notice(hwnd(), LoadStringPair(IDS_RESTART_JA, IDS_RESTART_EN));
    // Posted, not sent, so this dialog gets to EndDialog before its parent handles the close.
    if (HWND parent = GetParent(hwnd())) PostMessageW(parent, WM_CLOSE, 0, 0);
  }
  EndDialog(IDOK);
}

// Goes from cheap checks to lasting changes: compare, validate, ask, settle an earlier move, look
// for content, then record or move. A return of 0 keeps the dialog open, and each refusal made
// here is preceded by a message or by the user's own No.
int CSettingDlg::ApplyDataFolder() {
  // Stripping stops at three characters: "D:\Data\\" becomes "D:\Data", while "E:\" keeps the
  // separator that makes it a root.
  std::wstring chosen = m_pageDataDir.ItemText(IDC_DATADIR_PATH);
  if (chosen == DefaultDataFolderText()) chosen = m_values.defaultDataRoot;
  // Every test below is of the folder without its trailing separators: "E:"
  // with two of them is the drive root.
  while (chosen.size() > 3 && (chosen.back() == L'\\' || chosen.back() == L'/')) chosen.pop_back();
  const std::wstring chosenKey = FolderKey(chosen), rootKey = FolderKey(m_values.dataRoot);
  // The same folder however it is written (case, trailing separator).
  if (chosenKey == rootKey) return 1;

  const int kind = PathExists(chosen);
  if (kind == kPathFile) {
    Notice(hwnd(), LoadResourceString(IDS_NOT_A_FOLDER));
    return 0;
  }
  if (kind != kPathFolder) {
    Notice(hwnd(), LoadResourceString(IDS_NO_SUCH_FOLDER));
    return 0;
  }
  // A drive root, or a folder inside the data root or holding it: the copy
  // would run into its own output, and deleting the old root would take the
  // new one with it.
  if (IsVolumeRootKey(chosenKey) || IsFolderInside(chosenKey, rootKey) || IsFolderInside(rootKey, chosenKey)) {
    Notice(hwnd(), LoadStringPair(IDS_ROOT_FOLDER_JA, IDS_ROOT_FOLDER_EN));
    return 0;
  }
  // No leaves the data root as it is but still returns 1, so OnOK goes on to store the other
  // settings and closes.
  if (!Ask(hwnd(), LoadResourceString(IDS_ASK_MOVE_DATADIR))) return 1;

  const bool move = m_pageDataDir.IsChecked(IDC_DATADIR_MOVE);
  // A move that ended half-way is settled before "datadir" changes, so that
  // no later start reads its record against a choice the move did not make
  // (and a half copy in the chosen folder is gone before it is looked into).
  SettleEndedDataRootMove(m_values.defaultDataRoot, chosen, move, hwnd());
  uint64_t bytes = 0;
  CountFolderFiles(chosen, bytes, nullptr, true);
  if (bytes != 0) {
    // A move needs an empty target. Without one, a folder that already has content may be used,
    // once the user agrees.
    if (move) {
      Notice(hwnd(), LoadStringPair(IDS_SELECT_EMPTY_FOLDER_JA, IDS_SELECT_EMPTY_FOLDER_EN));
      return 0;
    }
    if (!Ask(hwnd(), LoadStringPair(IDS_ASK_USE_NONEMPTY_JA, IDS_ASK_USE_NONEMPTY_EN))) return 0;
  }
  const std::wstring notRecorded = LoadStringPair(IDS_DATADIR_NOT_RECORDED_JA, IDS_DATADIR_NOT_RECORDED_EN);

  // Only the choice is recorded and no data is copied. m_values.dataRoot keeps the old folder, and
  // m_bRestart makes OnOK announce the restart and close the parent.
  if (!move) {
    if (!RecordDataFolder(chosen)) {
      Notice(hwnd(), notRecorded);
      return 0;
    }
    m_bRestart = 1;
    return 1;
  }
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const DataRootMove result = MoveDataRoot(m_values.dataRoot, chosen, m_values.edition);
  // Restored before the switch, so that the messages below don't appear under the wait cursor.
  SetCursor(old);
  switch (result) {
    case DataRootMove::kCopyFailed: Notice(hwnd(), LoadResourceString(IDS_COPY_ERROR)); return 0;
    case DataRootMove::kRecordFailed: Notice(hwnd(), notRecorded); return 0;
    case DataRootMove::kRefused: Notice(hwnd(), LoadStringPair(IDS_ROOT_FOLDER_JA, IDS_ROOT_FOLDER_EN)); return 0;
    // The old root's delete is tried once more, and where it stays is told
    // with the reason.
    case DataRootMove::kOldRootLeft: FinishEndedDataRootMove(m_values.defaultDataRoot, hwnd()); break;
    case DataRootMove::kMoved: break;
  }
  // Reached only when the data is in the new folder, including the case where the old root could
  // not be deleted; the failures above return with dataRoot unchanged.
  m_values.dataRoot = chosen;
  return 1;
}
