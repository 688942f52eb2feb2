// The disc-or-folder chooser run modally, answered from a timer inside its
// own loop.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/messages.h"
#include "foundation/testing/test_support.h"
#include "foundation/ui/cd_or_hdd_dlg.h"
#include "resources/foundation_ids.h"

namespace {

// A timer callback carries no user data, so the action for the running dialog is handed over here.
std::function<void(HWND)> g_action;

// Acts on the active dialog once it is up.
void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  // DoModal blocks the test, so this runs from the dialog's message loop. With no active window
  // yet, the timer stays on and tries again at the next tick.
  HWND dlg = GetActiveWindow();
  if (!dlg) return;
  // Stopped before acting, so that the action runs once per dialog.
  KillTimer(nullptr, id);
  g_action(dlg);
}

INT_PTR RunChooser(UINT templateId, int& choice, std::function<void(HWND)> action) {
  g_action = std::move(action);
  // 7 is neither answer, so the check below proves that the constructor itself writes 0.
  choice = 7;
  CCdOrHddDlg dlg(templateId, nullptr, &choice);
  EXPECT_EQ(choice, 0);
  choice = 7;  // so that a choice left untouched shows
  SetTimer(nullptr, 0, 100, ActOnDialog);
  return dlg.DoModal();
}

struct Press {
  UINT id;
  int choice;
  INT_PTR result;
};

TEST(CdOrHddDlg, ButtonsSetTheChoiceAndTheResult) {
  // The cancel row expects 7, the value planted before the run, because cancelling must not write
  // a choice.
  for (Press p : {Press{IDC_WRITE_TO_DISC, 0, 1}, Press{IDC_SAVE_TO_DISK, 1, 1}, Press{IDCANCEL, 7, 0}}) {
    int choice;
    INT_PTR result = RunChooser(IDD_CD_OR_HDD_EN, choice, [&](HWND dlg) {
      // Posted, not sent, so the timer callback returns before the dialog handles the click.
      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(p.id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, int(p.id))));
    });
    EXPECT_EQ(result, p.result) << p.id;
    EXPECT_EQ(choice, p.choice) << p.id;
  }
}

TEST(CdOrHddDlg, EscapeGivesZeroAndLeavesTheChoiceAlone) {
  int choice;
  INT_PTR result = RunChooser(IDD_CD_OR_HDD_EN, choice, [](HWND dlg) {
    // Posting to the focused control takes the key through the message queue, as a real key press
    // would go.
    PostMessageW(GetFocus() ? GetFocus() : dlg, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(choice, 7);
}

TEST(CdOrHddDlg, EveryTemplateShows) {
  // Only the chooser in the system's own language is tried; the two photo forms run on either
  // system.
  bool japanese = IsJapaneseSystem();
  struct Shown {
    UINT id;
    const wchar_t* name;
  } templates[] = {{japanese ? UINT(IDD_CD_OR_HDD_JA) : UINT(IDD_CD_OR_HDD_EN), japanese ? L"chooser_ja" : L"chooser_en"},
                   {IDD_CD_OR_HDD_PHOTO_LEDGER, L"chooser_163"},
                   {IDD_CD_OR_HDD_BUILDING, L"chooser_159"}};
  for (const Shown& t : templates) {
    std::wstring title;
    int choice;
    RunChooser(t.id, choice, [&](HWND dlg) {
      wchar_t text[128] = {};
      GetWindowTextW(dlg, text, 128);
      title = text;
      // Paints at once, so that the screenshot does not catch an undrawn dialog.
      UpdateWindow(dlg);
      // On a system that is not Japanese, the photo forms are checked for a title but not
      // captured.
      if (japanese || t.id == IDD_CD_OR_HDD_EN) bwtest::SaveWindowScreenshot(dlg, t.name);
      PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(title.empty()) << t.id;
  }
}

}  // namespace
