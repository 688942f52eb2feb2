// Ordering the book's photos (310), the thumbnail browser the sort and the
// delete choice open, and the photo search (311).
#include <windows.h>

#include "editor/shell/child_view.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/photo_search.h"
#include "editor/shell/tn_creator.h"
#include "editor/shell/tn_dlg.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/rich_text.h"
#include "foundation/settings.h"
#include "foundation/wait_cursor.h"
#include "framework/dialog.h"
#include "resources/photo_order_ids.h"

namespace {

constexpr size_t kLedgerKind = 4300;
// The information items' names: five of 20 characters, and the sixth.
constexpr size_t kInfoItemNames[] = {2352, 2392, 2432, 2472, 2512, 4418};
constexpr int kInfoNameChars = 20;

// The sort method: the radio of the stored value at start, the chosen value
// at OK (the information item when no other is set). The information item
// shows in the editions that have it and acts only for the books it can sort
// (edition 7, or a ledger book); where it is hidden or would do nothing it is
// never the starting choice, and where it shows but would do nothing it is
// disabled.
class CSelSortDlg : public CDialog {
 public:
  CSelSortDlg(int stored, int edition, bool infoActive)
      : CDialog(DialogTemplate(IDD_SEL_SORT_JA, IDD_SEL_SORT_EN)),
        m_nValue(stored),
        m_nEdition(edition),
        m_bInfoActive(infoActive) {}
  int m_nValue;

 protected:
  bool OnInitDialog() override {
    const bool shown = m_nEdition == 2 || m_nEdition == 7 || m_nEdition == 9;
    if (m_nEdition == 7) SetItemText(IDC_SORT_INFO, L"写真情報で並べ替え");
    else if (shown) SetItemText(IDC_SORT_INFO, L"工事情報で並べ替え");
    else ShowWindow(Item(IDC_SORT_INFO), SW_HIDE);
    EnableWindow(Item(IDC_SORT_INFO), shown && m_bInfoActive);
    const bool takeStored = m_nValue >= 0 && m_nValue <= 4 && (m_nValue != 2 || (shown && m_bInfoActive));
    SetChecked(kRadios[takeStored ? m_nValue : 0], true);
    CenterOnOwner();
    return true;
  }
  void OnOK() override {
    m_nValue = 2;
    for (int value : {0, 1, 3, 4})
      if (IsChecked(kRadios[value])) m_nValue = value;
    EndDialog(IDOK);
  }

 private:
  static constexpr int kRadios[] = {IDC_SORT_DRAG, IDC_SORT_CLICK, IDC_SORT_INFO, IDC_SORT_DATE, IDC_SORT_NAME};
  int m_nEdition;
  bool m_bInfoActive;
};

// The information item to sort by: codes 109..114 (0 for none).
class CSortInfoDlg : public CDialog {
 public:
  explicit CSortInfoDlg(const _BOOKPROFILE& profile) : CDialog(DialogTemplate(IDD_SORT_INFO)), m_profile(profile) {}
  int m_nCode = 0;

 protected:
  bool OnInitDialog() override {
    for (int i = 0; i < 6; ++i) {
      std::wstring name;
      for (int c = 0; c < kInfoNameChars; ++c) {
        const size_t at = kInfoItemNames[i] + 2 * size_t(c);
        const wchar_t ch = wchar_t(m_profile.bytes[at] | m_profile.bytes[at + 1] << 8);
        if (!ch) break;
        name += ch;
      }
      SetItemText(IDC_SORT_INFO_FIRST + i, name);
    }
    CenterOnOwner();
    return true;
  }
  void OnOK() override {
    const int index = RadioIndex(IDC_SORT_INFO_FIRST, IDC_SORT_INFO_LAST);
    m_nCode = index < 0 ? 0 : 109 + index;
    EndDialog(IDOK);
  }

 private:
  const _BOOKPROFILE& m_profile;
};

// The search fields; OK only with a field given and the dates readable.
class CSearchDlg : public CDialog {
 public:
  CSearchDlg() : CDialog(DialogTemplate(IDD_SEARCH_JA, IDD_SEARCH_EN)) {}
  PhotoQuery m_query;

 protected:
  bool OnInitDialog() override {
    CenterOnOwner();
    return true;
  }
  void OnOK() override {
    PhotoQuery q;
    q.name = ItemText(IDC_SEARCH_NAME);
    q.caption = ItemText(IDC_SEARCH_CAPTION);
    for (auto [id, day] : {std::pair{IDC_SEARCH_FROM, &q.from}, std::pair{IDC_SEARCH_TO, &q.to}}) {
      const std::wstring text = ItemText(id);
      *day = NormalizeDay(text);
      if (!text.empty() && day->empty()) {
        SetFocus(Item(id));
        SendMessageW(Item(id), EM_SETSEL, 0, -1);
        MessageBeep(MB_ICONWARNING);
        return;
      }
    }
    if (q.IsEmpty()) return;
    m_query = q;
    EndDialog(IDOK);
  }
};

// The caption of a photo: the text of its information file.
std::wstring CaptionText(const std::wstring& infoPath) {
  std::wstring text;
  if (infoPath.empty() || PathExists(infoPath) != kPathFile) return text;
  RichTextRuns runs;
  int count = 0;
  LoadRtfText(infoPath, nullptr, runs, SIZE{100000, 1000000}, count, 0, 0);
  for (const _ARRICHTXT& run : runs) text += run.text + L" ";
  return text;
}

bool AskYes(HWND owner, UINT japaneseId, UINT englishId) {
  return ShowMessageBox(owner, LoadStringPair(japaneseId, englishId), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

INT_PTR CChildView::RunThumbnailBrowser(int mode, int first, PhotoOrder* output) {
  CBookWnd* book = TheBookWnd();
  if (!book) return IDCANCEL;
  CPagewrightApp* app = TheApp();
  CTnCreator* creator = app->ThumbnailCreator();
  CTnDlg dialog(hwnd(), *book, mode, first, output);
  dialog.SetWorkers(creator);
  // The workers keep filling the cache while the browser shows it.
  app->m_bThumbnailBrowserOpen = 1;
  if (creator) creator->Resume();
  const INT_PTR result = dialog.DoModal(hwnd());
  app->m_bThumbnailBrowserOpen = 0;
  m_list.FillFromBook();
  return result;
}

void CChildView::AfterReorder() {
  m_list.FillFromBook();
  RepaintList();
  RefreshBook();
  UpdateControls();
  if (m_wndBookFrame.hwnd()) InvalidateRect(m_wndBookFrame.hwnd(), nullptr, FALSE);
  SaveBook();
}

void CChildView::OnSort() {
  CBookWnd* book = TheBookWnd();
  if (!book || book->GetSpreadCount() == 0 || SendMessageW(List(), LB_GETCOUNT, 0, 0) < 2) return;
  const int edition = TheApp()->m_nEdition;
  const bool infoActive = edition == 7 || book->m_profile.bytes[kLedgerKind] == 2;
  CSelSortDlg choice(int(GetAppProfileInt(L"app", L"sorttype", 0)), edition, infoActive);
  if (choice.DoModal(hwnd()) != IDOK) return;
  // A preference: one that cannot be stored is as before at the next start.
  WriteAppProfileInt(L"app", L"sorttype", choice.m_nValue);
  switch (choice.m_nValue) {
    case 0:
      // Each drop has changed the book already, however the browser closes.
      RunThumbnailBrowser(kTnDragSort, Selection(), nullptr);
      book->UpdateFolderSize();
      book->ApplyLayoutToBook();
      AfterReorder();
      return;
    case 1: {
      PhotoOrder order;
      if (RunThumbnailBrowser(kTnClickOrder, -1, &order) != IDOK) return;
      bool changed = false;
      for (size_t i = 0; i < order.size(); ++i) changed = changed || order[i] != int32_t(i);
      if (!changed || !AskYes(hwnd(), IDS_ASK_CLICK_ORDER_JA, IDS_ASK_CLICK_ORDER_EN)) return;
      if (book->ReorderImages(order)) AfterReorder();
      PostMessageW(hwnd(), WM_VIEW_REFRESH, 0, 0);
      return;
    }
    case 2: {
      if (!infoActive) return;
      CSortInfoDlg info(book->m_profile);
      if (info.DoModal(hwnd()) != IDOK || info.m_nCode == 0 || !AskYes(hwnd(), IDS_ASK_SORT_JA, IDS_ASK_SORT_EN))
        return;
      // The information items have no sort key: the order stays.
      {
        WaitCursor wait;
        book->SortImages(info.m_nCode);
      }
      AfterReorder();
      return;
    }
    default:
      if (!AskYes(hwnd(), IDS_ASK_SORT_JA, IDS_ASK_SORT_EN)) return;
      {
        WaitCursor wait;
        book->SortImages(choice.m_nValue == 3 ? CBook::kSortByDate : CBook::kSortByName);
      }
      AfterReorder();
      return;
  }
}

void CChildView::OnSelectAndDelete() {
  // The browser deletes through WM_USER+204 as the user presses its button.
  RunThumbnailBrowser(kTnChooseDelete, Selection(), nullptr);
  AfterDelete();
}

int CChildView::ApplySearch(const PhotoQuery& query) {
  CBookWnd* book = TheBookWnd();
  if (!book) return 0;
  int hits = 0, first = -1;
  for (int i = 0; i < book->GetImageCount(); ++i) {
    CFrame* frame = book->GetImageFrame(i);
    std::wstring name, date;
    GetPathFileName(frame->m_strPhotoPath, name);
    if (!query.from.empty() || !query.to.empty()) frame->GetShootingDate(date);
    const bool hit = PhotoMatches(query, name, date, [&] { return CaptionText(frame->m_strInfoPath); });
    book->SetSearchHit(i, hit);
    if (hit && hits++ == 0) first = i;
  }
  UpdateControls();
  RepaintList();
  RefreshBook();
  if (first >= 0) SelectEntry(first);
  return hits;
}

void CChildView::OnSearch() {
  CBookWnd* book = TheBookWnd();
  if (!book) return;
  // While hits are shown the button reads "clear search".
  if (book->HasSearchHits()) {
    book->ClearSearchHits();
    UpdateControls();
    RepaintList();
    RefreshBook();
    return;
  }
  CSearchDlg dialog;
  if (dialog.DoModal(hwnd()) != IDOK) return;
  if (ApplySearch(dialog.m_query) == 0)
    ShowMessageBox(hwnd(), LoadStringPair(IDS_SEARCH_NONE_JA, IDS_SEARCH_NONE_EN), MB_OK | MB_ICONINFORMATION);
}
