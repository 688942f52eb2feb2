#include "editor/shell/tn_dlg.h"

#include <algorithm>
#include <string>

#include "bookmodel/book.h"
#include "editor/shell/tn_creator.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "resources/photo_order_ids.h"

namespace {

// The workers held for the opening go on after the first paint, or after
// this long should the grid not be painted.
constexpr UINT_PTR kReleaseWorkersTimer = 4;
constexpr UINT kReleaseWorkersTimerMs = 1000;
constexpr UINT kPlaceDialog = WM_APP + 1;
constexpr UINT kShowGrid = WM_APP + 2;

// The grid's place in a client area of this size.
RECT GridRect(int width, int height) { return {10, 36, 10 + std::max(0, width - 20), 36 + std::max(0, height - 92)}; }

struct ModeTexts {
  const wchar_t* captionJa;
  const wchar_t* captionEn;
  const wchar_t* helpJa;
  const wchar_t* helpEn;
};

const ModeTexts kModeTexts[] = {
    {L"並べ替え", L"Sort photos",
     L"画像をクリックして選択し、ドラッグアンドドロップで並べ替えてください（ShiftキーやCtrlキーで複数選択可能です）。"
     L"「選択画像を削除」ボタンで画像の削除もできます。画像をダブルクリックすると、拡大表示します。",
     L"Drag-and-drop thumbnails to sort photos."},
    {L"並べ替え", L"Sort photos",
     L"並べ替えたい順番に画像をクリックしてください（Shiftキーを押してクリックすると、途中の番号から開始できます）。\n"
     L"画像をダブルクリックすると、拡大表示します。",
     L"In the click order, the photos will be sorted."},
    {L"画像一覧", L"Images",
     L"コピー対象の画像をクリックして選択してください（ShiftキーやCtrlキーで複数選択可能です）。\n"
     L"画像をダブルクリックすると、拡大表示します。",
     nullptr},
    {L"削除", L"Images",
     L"削除したい画像をクリックして「選択画像を削除」ボタンを押してください（ShiftキーやCtrlキーで複数選択可能です）。"
     L"ドラッグアンドドロップで並べ替えもできます。画像をダブルクリックすると、拡大表示します。",
     L"Select thumbnails to delete photos."},
    {L"保存", L"Images",
     L"保存したい画像をクリックして「保存」ボタンを押してください（ShiftキーやCtrlキーで複数選択可能です）。"
     L"ドラッグアンドドロップで並べ替えもできます。画像をダブルクリックすると、拡大表示します。",
     L"Select thumbnails to save photos."},
};

}  // namespace

CTnDlg::CTnDlg(HWND view, CBook& book, int mode, int first, PhotoOrder* output)
    : CDialog(DialogTemplate(IDD_TN_DLG_JA, IDD_TN_DLG_EN)),
      m_hView(view),
      m_book(book),
      m_nMode(std::clamp(mode, 0, 4)),
      m_nFirst(first),
      m_pOutput(output),
      m_list(std::make_unique<CTnList>(*this, book, m_nMode, first)) {
  ShowAfterCreation();
  if (m_pOutput) m_pOutput->clear();
  if (m_pOutput && m_nMode == kTnClickOrder) *m_pOutput = m_list->Clicks().Order();
}

CTnDlg::~CTnDlg() {
  HoldWorkers(false);
  m_list.reset();
}

bool CTnDlg::OnInitDialog() {
  StartTimer(kReleaseWorkersTimer, kReleaseWorkersTimerMs);
  // The template's client size: WM_SIZE moves the controls from there.
  RECT client;
  GetClientRect(hwnd(), &client);
  m_client = {client.right, client.bottom};
  FillInfoList();
  const int size = std::clamp(GetProfileIntEx(L"app", L"tnsize", kDefaultTnSize, m_book.m_bUseRegIni != 0),
                              kMinTnSize, kMaxTnSize);
  SendMessageW(Item(IDC_TN_SIZE), TBM_SETRANGE, FALSE, MAKELPARAM(64, 512));
  SendMessageW(Item(IDC_TN_SIZE), TBM_SETPOS, TRUE, size);
  const bool japanese = IsJapaneseSystem();
  const ModeTexts& texts = kModeTexts[m_nMode];
  SetText(japanese ? texts.captionJa : texts.captionEn);
  SetItemText(IDC_TN_HELP, japanese || !texts.helpEn ? texts.helpJa : texts.helpEn);
  if (m_nMode == kTnDragSort || m_nMode == kTnChooseDelete) SetItemText(IDOK, L"閉じる");
  if (m_nMode == kTnChooseSave) SetItemText(IDOK, L"保存");
  ShowWindow(Item(IDCANCEL), m_nMode == kTnClickOrder ? SW_SHOW : SW_HIDE);
  ShowWindow(Item(IDC_TN_DELETE), CanDrag(m_nMode) ? SW_SHOW : SW_HIDE);
  m_list->SetThumbSize(size);
  // A modal opening goes in steps, each its own message, since under Wine
  // each costs tens of milliseconds: the dialog is made (this message),
  // takes its stored place and makes the grid, is shown, then shows the
  // grid (its frame and scroll bar are drawn at once), which paints.
  if (IsModal()) {
    PostMessageW(hwnd(), kPlaceDialog, 0, 0);
  } else {
    PlaceDialog();
    SetFocus(m_list->hwnd());
  }
  return false;
}

void CTnDlg::PlaceDialog() {
  const bool ini = m_book.m_bUseRegIni != 0;
  RECT stored = {GetProfileIntEx(L"tdrect", L"left", 0, ini), GetProfileIntEx(L"tdrect", L"top", 0, ini),
                 GetProfileIntEx(L"tdrect", L"right", 0, ini), GetProfileIntEx(L"tdrect", L"bottom", 0, ini)};
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT r = RepairBrowserRect(stored, work);
  MoveWindow(hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  RECT client;
  GetClientRect(hwnd(), &client);
  m_list->Create(hwnd(), L"", WS_CHILD | (IsModal() ? 0 : WS_VISIBLE) | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                 GridRect(client.right, client.bottom), IDC_TN_LIST);
  if (m_book.m_nEdition == 2 || m_book.m_nEdition == 7) m_list->EnableToolTips();
  // A move to the template's size sends no WM_SIZE. (The grid laid itself
  // out on its creation's WM_SIZE.)
  PlaceControls(client.right, client.bottom);
}

void CTnDlg::FillInfoList() {
  // The information choice belongs to the editions whose photos carry ledger
  // or category information; the caption drawn stays the file name.
  const int edition = m_book.m_nEdition;
  if (edition != 2 && edition != 7) return;
  // Where the template's layout puts it, before the dialog takes its stored size.
  RECT r = {204, 338, 204 + 90, 338 + 120};
  MapDialogRect(hwnd(), &r);
  HWND info = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd(),
                              reinterpret_cast<HMENU>(INT_PTR(IDC_TN_INFO)), GetModuleHandleW(nullptr), nullptr);
  if (!info) return;
  SendMessageW(info, WM_SETFONT, WPARAM(SendMessageW(hwnd(), WM_GETFONT, 0, 0)), FALSE);
  // Tab order: right after its label.
  SetWindowPos(info, Item(IDC_TN_INFO_LABEL), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(Item(IDC_TN_INFO_LABEL), SW_SHOWNA);
  for (const TnInfoChoice& choice : TnInfoChoices(edition, m_book.m_profile)) {
    const LRESULT at = SendMessageW(info, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text.c_str()));
    SendMessageW(info, CB_SETITEMDATA, WPARAM(at), LPARAM(choice.kind));
  }
  SendMessageW(info, CB_SETCURSEL, 0, 0);
  m_nInfoKind = -1;
}

void CTnDlg::PlaceControls(int width, int height) {
  if (width <= 0 || height <= 0) return;
  const int dx = m_client.cx ? width - m_client.cx : 0, dy = m_client.cy ? height - m_client.cy : 0;
  m_client = {width, height};
  // Under Wine even a move to the same place costs: the opening places the
  // controls twice, the second time where they already are.
  auto place = [&](HWND control, const RECT& want) {
    RECT now;
    GetWindowRect(control, &now);
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&now), 2);
    if (!EqualRect(&now, &want))
      MoveWindow(control, want.left, want.top, want.right - want.left, want.bottom - want.top, TRUE);
    return now;
  };
  if (m_list->hwnd()) place(m_list->hwnd(), GridRect(width, height));
  HWND help = Item(IDC_TN_HELP);
  RECT r;
  GetWindowRect(help, &r);
  MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
  place(help, RECT{8, r.top, 8 + std::max(0, width - 16), r.bottom});
  // The bottom row keeps its sizes: the delete button stays at the left,
  // the others move with the right edge.
  if (dx == 0 && dy == 0) return;
  for (int id : {IDC_TN_DELETE, IDC_TN_INFO_LABEL, IDC_TN_INFO, IDC_TN_SIZE_LABEL, IDC_TN_SIZE, IDOK, IDCANCEL}) {
    HWND control = Item(id);
    if (!control) continue;  // the information choice of most editions
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
    const int moveX = id == IDC_TN_DELETE ? 0 : dx;
    SetWindowPos(control, nullptr, r.left + moveX, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(hwnd(), nullptr, TRUE);
}

bool CTnDlg::WorkersFill() const { return m_pWorkers && m_pWorkers->IsRunning() && !m_pWorkers->IsFinished(); }

void CTnDlg::WantPhoto(const std::wstring& photo) {
  if (m_pWorkers) m_pWorkers->Want(photo);
}

long CTnDlg::WorkersMade() const { return m_pWorkers ? m_pWorkers->PhotosDecoded() : 0; }

void CTnDlg::SetWorkers(CTnCreator* workers) {
  HoldWorkers(false);
  m_pWorkers = workers;
  HoldWorkers(true);
}

void CTnDlg::HoldWorkers(bool hold) {
  if (m_pWorkers) m_pWorkers->Hold(hold);
}

bool CTnDlg::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_SIZE:
      PlaceControls(LOWORD(m.lParam), HIWORD(m.lParam));
      return true;
    case WM_SHOWWINDOW:
      if (m.wParam && m_list->hwnd() && !(GetWindowLongW(m_list->hwnd(), GWL_STYLE) & WS_VISIBLE))
        PostMessageW(hwnd(), kShowGrid, 0, 0);
      return false;
    case kPlaceDialog:
      PlaceDialog();
      return true;
    case kShowGrid:
      if (!IsWindowVisible(hwnd())) return true;
      ShowWindow(m_list->hwnd(), SW_SHOWNA);
      SetFocus(m_list->hwnd());
      return true;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(m.lParam);
      info->ptMinTrackSize = {kMinBrowserWidth, kMinBrowserHeight};
      return true;
    }
    case WM_HSCROLL: {
      if (reinterpret_cast<HWND>(m.lParam) != Item(IDC_TN_SIZE)) return false;
      const int pos = int(SendMessageW(Item(IDC_TN_SIZE), TBM_GETPOS, 0, 0));
      const int size = StepTnSize(m_list->Grid().size, LOWORD(m.wParam), pos);
      if (size == m_list->Grid().size) return true;
      // A preference: one that cannot be stored is as before at the next start.
      WriteProfileIntEx(L"app", L"tnsize", size, m_book.m_bUseRegIni != 0);
      m_list->SetThumbSize(size);
      return true;
    }
    case WM_MOUSEWHEEL:
      if (m_list->hwnd()) SendMessageW(m_list->hwnd(), WM_MOUSEWHEEL, m.wParam, m.lParam);
      return true;
    case WM_TIMER:
      if (m.wParam != kReleaseWorkersTimer) return false;
      StopTimer(kReleaseWorkersTimer);
      if (!m_list->IsScrolling()) HoldWorkers(false);
      return true;
    case WM_CLOSE:
      SaveRect();
      EndDialog(IDCANCEL);
      return true;
    case WM_DESTROY:
      if (m_pOutput && m_nMode >= kTnChooseCopy) *m_pOutput = m_list->SelectedPositions();
      return false;
  }
  return false;
}

bool CTnDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_TN_DELETE && code == BN_CLICKED) {
    m_list->DeleteSelected();
    return true;
  }
  if (id == IDC_TN_INFO && code == CBN_SELCHANGE) {
    const LRESULT at = SendMessageW(control, CB_GETCURSEL, 0, 0);
    if (at != CB_ERR) m_nInfoKind = int(SendMessageW(control, CB_GETITEMDATA, WPARAM(at), 0));
    m_list->Redraw();
    return true;
  }
  return false;
}

// The window's place for next time; one that cannot be stored opens as before.
void CTnDlg::SaveRect() {
  RECT r;
  GetWindowRect(hwnd(), &r);
  const bool ini = m_book.m_bUseRegIni != 0;
  WriteProfileIntEx(L"tdrect", L"left", r.left, ini);
  WriteProfileIntEx(L"tdrect", L"top", r.top, ini);
  WriteProfileIntEx(L"tdrect", L"right", r.right, ini);
  WriteProfileIntEx(L"tdrect", L"bottom", r.bottom, ini);
}

void CTnDlg::OnOK() {
  SaveRect();
  EndDialog(IDOK);
}

void CTnDlg::OnCancel() { EndDialog(IDCANCEL); }
