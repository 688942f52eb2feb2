/*
 * Creates dialogs from templates, runs them modally or modeless and converts the contents of their
 * controls. DoModal and CreateModeless both go through CreateFromTemplate, which binds the window
 * to the object and resets the outcome. EndDialog records a result; a modal loop notices the flag
 * and destroys the window itself, while a modeless dialog is destroyed at once. Messages come in
 * through OnUnhandled, which calls OnInitDialog, OnOK and OnCancel.
 */
#include "framework/dialog.h"

#include <commctrl.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

#include "framework/application.h"
#include "framework/system.h"

namespace {

// Dialog windows are subclassed by the framework at creation; the dialog
// procedure itself leaves everything to the default handling.
INT_PTR CALLBACK NoDialogProcedure(HWND, UINT, WPARAM, LPARAM) noexcept { return FALSE; }

// The registered number is the same for the whole session, so one lookup is kept.
UINT ShowDialogMessage() {
  static const UINT message = RegisterWindowMessageW(L"BwShowDialog");
  return message;
}

void EnsureCommonControls() {
  static bool done = [] {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)done;
}

}  // namespace

UINT DialogTemplate::Chosen() const { return IsJapaneseSystem() ? japaneseId : englishId; }

bool CDialog::CreateFromTemplate(HWND owner) {
  if (hwnd()) return false;
  EnsureCommonControls();
  // Reset before creation, because WM_INITDIALOG arrives during it and OnInitDialog may already
  // call EndDialog.
  ended_ = false;
  result_ = -1;
  HWND made = CreateBound(
      [&] {
        return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(template_.Chosen()), owner,
                                  NoDialogProcedure, 0);
      },
      true);
  // The handles differ or are null when the dialog was destroyed while it was being made.
  return made != nullptr && made == hwnd();
}

bool CDialog::CreateModeless(HWND owner) {
  modal_ = false;
  return CreateFromTemplate(owner);
}

INT_PTR CDialog::DoModal(HWND owner) {
  if (!owner) {
    CApplication* app = CurrentApplication();
    if (app && app->MainWindow()) owner = app->MainWindow()->hwnd();
  }
  // The owner may be a child window, but it is its top-level window that must refuse input.
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  // Only a window that was enabled is enabled again. With one dialog on top of another, the inner
  // one leaves alone what the outer one disabled.
  bool reenable = top && IsWindowEnabled(top);
  if (reenable) EnableWindow(top, FALSE);
  // Set before creation, so an EndDialog from OnInitDialog only sets the flag and leaves the
  // window to this function.
  modal_ = true;
  if (!CreateFromTemplate(owner)) {
    if (reenable) EnableWindow(top, TRUE);
    modal_ = false;
    return -1;
  }
  HWND self = hwnd();
  // A dialog that ended during creation is never shown; the loop is skipped and its result
  // returned.
  if (!ended_ && !IsWindowVisible(self)) {
    if (showLater_)
      PostMessageW(self, ShowDialogMessage(), 0, 0);
    else
      ShowWindow(self, SW_SHOWNORMAL);
  }

  MSG msg;
  bool idle = true;
  while (!ended_ && IsWindow(self)) {
    if (idle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (owner) SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(self));
      // WM_ENTERIDLE goes out once per idle period; the next pass then blocks in GetMessageW.
      idle = false;
      continue;
    }
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(int(msg.wParam));  // the outer loop must see it too
      break;
    }
    if (got == -1) continue;
    if (!PreTranslateThroughChain(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (IsIdleEndingMessage(msg)) idle = true;
  }

  // The owner gets its activation back before the dialog goes.
  if (reenable) EnableWindow(top, TRUE);
  // The window may already be gone if something other than EndDialog destroyed it.
  if (IsWindow(self)) {
    if (owner && GetActiveWindow() == self) SetActiveWindow(owner);
    DestroyWindow(self);
  }
  modal_ = false;
  return result_;
}

void CDialog::EndDialog(INT_PTR result) {
  result_ = result;
  ended_ = true;
  if (!modal_) Destroy();
}

bool CDialog::OnUnhandled(Msg& m) {
  // If registration failed the number is 0, which is WM_NULL, and ordinary empty messages must not
  // show the dialog.
  if (m.id == ShowDialogMessage() && m.id != 0) {
    // Shown, then activated by the next message: each costs about as much.
    if (ended_) return true;
    if (!IsWindowVisible(hwnd())) {
      ShowWindow(hwnd(), SW_SHOWNA);
      // The wParam of 1 marks the second step, which activates the window that is now visible.
      PostMessageW(hwnd(), m.id, 1, 0);
    } else if (m.wParam == 1) {
      SetActiveWindow(hwnd());
    }
    return true;
  }
  switch (m.id) {
    case WM_INITDIALOG:
      m.result = OnInitDialog() ? TRUE : FALSE;
      return true;
    case WM_COMMAND:
      // Other notification codes from a control whose id is IDOK or IDCANCEL must not close the
      // dialog.
      if (HIWORD(m.wParam) != BN_CLICKED) return false;
      if (LOWORD(m.wParam) == IDOK) {
        OnOK();
        return true;
      }
      if (LOWORD(m.wParam) == IDCANCEL) {
        OnCancel();
        return true;
      }
      return false;
  }
  return false;
}

bool CDialog::TranslateDialogInput(MSG& msg) {
  bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
               (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
  // IsDialogMessageW handles Tab, arrows, Enter and Escape. It also dispatches what it handles, so
  // a true result means the loop must not dispatch the message again.
  return input && IsDialogMessageW(hwnd(), &msg) != FALSE;
}

int CDialog::RadioIndex(int firstId, int lastId) const {
  // The first checked button wins: with ids 100 to 102 and 101 checked the result is 1.
  for (int id = firstId; id <= lastId; ++id) {
    if (IsDlgButtonChecked(hwnd(), id) == BST_CHECKED) return id - firstId;
  }
  return -1;
}

void CDialog::SetRadioIndex(int firstId, int lastId, int index) {
  for (int id = firstId; id <= lastId; ++id) {
    // An index outside the range, such as -1, clears the whole group.
    CheckDlgButton(hwnd(), id, id - firstId == index ? BST_CHECKED : BST_UNCHECKED);
  }
}

std::optional<int> CDialog::Number(int id) const {
  std::wstring text = ItemText(id);
  const wchar_t* p = text.c_str();
  while (iswspace(*p)) ++p;
  if (!*p) return std::nullopt;
  wchar_t* end = nullptr;
  errno = 0;
  long long value = wcstoll(p, &end, 10);
  // Rejects text without digits and values that do not fit an int, such as 3000000000.
  if (end == p || errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
  while (iswspace(*end)) ++end;
  // Anything but blanks after the number fails the field: " -12 " gives -12, "12a" gives nothing.
  if (*end) return std::nullopt;
  return int(value);
}

void CDialog::SetNumber(int id, int value) { SetItemText(id, std::to_wstring(value)); }

bool CDialog::IsChecked(int id) const { return IsDlgButtonChecked(hwnd(), id) == BST_CHECKED; }

void CDialog::SetChecked(int id, bool checked) { CheckDlgButton(hwnd(), id, checked ? BST_CHECKED : BST_UNCHECKED); }

std::wstring CDialog::ItemText(int id) const {
  HWND item = Item(id);
  // One more than the length, for the terminator that GetWindowTextW writes; the resize below
  // drops it again.
  std::wstring text(size_t(GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(item, text.data(), int(text.size()))));
  return text;
}

void CDialog::SetItemText(int id, const std::wstring& text) { SetDlgItemTextW(hwnd(), id, text.c_str()); }

void CDialog::CenterOnOwner() {
  RECT self, area;
  GetWindowRect(hwnd(), &self);
  HWND owner = GetWindow(hwnd(), GW_OWNER);
  // A minimised or hidden owner gives no useful rectangle to centre on.
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  int w = self.right - self.left, h = self.bottom - self.top;
  // An owner from 100 to 900 and a dialog 300 wide give 100 + (800 - 300) / 2 = 350.
  int x = area.left + (area.right - area.left - w) / 2;
  int y = area.top + (area.bottom - area.top - h) / 2;
  SetWindowPos(hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
