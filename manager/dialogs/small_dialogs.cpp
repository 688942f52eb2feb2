#include "manager/dialogs/small_dialogs.h"

#include <climits>
#include <cstdlib>

#include "foundation/img.h"
#include "foundation/internet.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "resources/manager_dialogs_ids.h"

namespace {

// A lone LF or CR ends a line too: the edit control breaks lines at CR LF only.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
      out += L"\r\n";
      ++i;
    } else if (c == L'\r' || c == L'\n') {
      out += L"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Licence agreement

CLicenseDlg::CLicenseDlg(const std::wstring& path)
    : CDialog(DialogTemplate(IDD_LICENSE_JA, IDD_LICENSE_EN)), m_strPath(path) {}

bool CLicenseDlg::OnInitDialog() {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!LoadFileData(m_strPath, data, size)) return false;
  std::wstring text;
  if (size > 0 && size < size_t(INT_MAX)) {
    const char* bytes = reinterpret_cast<const char*>(data);
    int length = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, int(size), nullptr, 0);
    if (length > 0) {
      text.resize(size_t(length));
      MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, int(size), text.data(), length);
    }
  }
  free(data);
  // A NUL in the file ends the text, as it would for the edit control.
  text.resize(wcsnlen(text.c_str(), text.size()));
  SetItemText(IDC_LICENSE_TEXT, WithCrLf(text));
  // The focused edit would show the whole agreement selected.
  PostMessageW(Item(IDC_LICENSE_TEXT), EM_SETSEL, 0, 0);
  return true;
}

// ---------------------------------------------------------------------------
// Backup reminder

uint64_t FileTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool IsBackupDue(int days, uint64_t& lastReminder, uint64_t now) {
  if (lastReminder == 0) lastReminder = now;
  if (days < 0) return false;
  // A clock set back makes the difference negative: not due, rather than a
  // huge unsigned difference.
  if (now < lastReminder) return false;
  const uint64_t elapsed = now - lastReminder;
  // Spans beyond what 64 bits can count are never due.
  if (uint64_t(days) > uint64_t(INT64_MAX) / uint64_t(kFileTimeDay)) return false;
  return elapsed > uint64_t(days) * uint64_t(kFileTimeDay);
}

int ShowBackupReminder(int edition, int days, uint64_t& lastReminder, uint64_t now) {
  if (days < 0 || !IsBackupDue(days, lastReminder, now)) return 1;
  // Stored before the dialog: a reminder that ends the start is not shown
  // again until the next interval has passed.
  lastReminder = now;
  if (edition == 4) return 1;
  CBackupDlg dialog(days, edition);
  // No owner: the reminder comes before the manager's windows.
  return dialog.DoModal(nullptr) == IDOK ? 1 : 0;
}

CBackupDlg::CBackupDlg(int days, int edition)
    : CDialog(DialogTemplate(IDD_BACKUP)), m_nDays(days), m_nEdition(edition) {}

std::wstring CBackupDlg::MethodAddress(int edition) {
  const wchar_t* folder = nullptr;
  switch (edition) {
    case 1: folder = L"q7lumen"; break;
    case 2:
    case 9: folder = L"q7rampart"; break;
    case 3: folder = L"q7steward"; break;
    case 7: folder = L"q7ozk"; break;
    default: return {};
  }
  // The backup page lies in the edition's folder of the maker's web service.
  return MakerWebUrl(std::wstring(folder) + L"/photo.html");
}

bool CBackupDlg::OnInitDialog() {
  SetItemText(IDC_BACKUP_MESSAGE, FormatText(LoadResourceString(IDS_BACKUP_MESSAGE_JA).c_str(), m_nDays));
  return true;
}

bool CBackupDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (id != IDC_BACKUP_SHOW_METHOD || code != BN_CLICKED) return false;
  OnShowMethod();
  return true;
}

void CBackupDlg::OnShowMethod() {
  // Nothing to open for editions without a page.
  std::wstring address = MethodAddress(m_nEdition);
  if (!address.empty()) OpenWebAddress(hwnd(), address);
}

// ---------------------------------------------------------------------------
// Overview picture

CKihonDlg::CKihonDlg(HWND parent, const std::wstring& path)
    : CDialog(DialogTemplate(IDD_OVERVIEW)), m_hParent(parent), m_strPath(path), m_pImage(new CImg) {}

CKihonDlg::~CKihonDlg() = default;

bool CKihonDlg::OnInitDialog() {
  // Without its picture the dialog would be an empty box: it ends at once.
  if (!m_pImage->Load(m_strPath)) {
    EndDialog(0);
    return false;
  }
  // The client area takes the whole picture; the frame goes around it.
  RECT frame = {0, 0, m_pImage->GetWidth(), m_pImage->GetHeight()};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(hwnd(), GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongW(hwnd(), GWL_EXSTYLE)));
  RECT place = {};
  CenterInWorkArea(place, SIZE{frame.right - frame.left, frame.bottom - frame.top});
  SetWindowPos(hwnd(), nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool CKihonDlg::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      if (!m_pImage->IsNull()) m_pImage->BitBlt(dc, 0, 0);
      EndPaint(hwnd(), &ps);
      return true;
    }
    case WM_LBUTTONDOWN:
      EndDialog(0);
      return true;
    case WM_DESTROY:
      m_pImage->Destroy();
      return false;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Trash folder

CRecycleDlg::CRecycleDlg(const std::wstring* notice, int settingsHint, int edition)
    : CDialog(DialogTemplate(IDD_RECYCLE)), m_pNotice(notice), m_bSettingsHint(settingsHint), m_nEdition(edition) {}

bool CRecycleDlg::OnInitDialog() {
  std::wstring notice = m_pNotice ? *m_pNotice : std::wstring();
  if (m_bSettingsHint) {
    notice += L"\nこのメッセージの表示タイミングは、管理ウィンドウ右上の「設定」ボタンで変更できます。";
  }
  SetItemText(IDC_RECYCLE_NOTICE, notice);
  const wchar_t* word = L"ブック";
  if (m_nEdition == 2 || m_nEdition == 9) word = L"台帳";
  if (m_nEdition == 7) word = L"写真帳";
  SetItemText(IDC_RECYCLE_EXPLANATION,
              FormatText(L"このボタンを押すと、ゴミ箱フォルダをエクスプローラで開きます。\n"
                         L"ゴミ箱フォルダ内の画像を%sに戻したい場合、戻す先の%sを開いて、"
                         L"ゴミ箱フォルダから%sに画像ファイルをドラッグアンドドロップしてください。",
                         word, word, word));
  return true;
}

bool CRecycleDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (code != BN_CLICKED) return false;
  if (id == IDC_RECYCLE_OPEN) {
    EndDialog(kOpen);
    return true;
  }
  if (id == IDC_RECYCLE_EMPTY) {
    EndDialog(kEmpty);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Shelf name

constexpr int kShelfNameLimit = 99;

CBksSettingsDlg::CBksSettingsDlg(std::wstring* name)
    : CDialog(DialogTemplate(IDD_SHELF_NAME_JA, IDD_SHELF_NAME_EN)), m_pName(name) {}

bool CBksSettingsDlg::OnInitDialog() {
  SendMessageW(Item(IDC_SHELF_NAME), EM_LIMITTEXT, kShelfNameLimit, 0);
  std::wstring name = m_pName ? *m_pName : std::wstring();
  if (name.size() > size_t(kShelfNameLimit)) name.resize(kShelfNameLimit);
  SetItemText(IDC_SHELF_NAME, name);
  return true;
}

void CBksSettingsDlg::OnOK() {
  if (m_pName) *m_pName = ItemText(IDC_SHELF_NAME);
  EndDialog(IDOK);
}
