// The manager's small dialogs, each opened modally and closed with real
// clicks and keys (played on a thread of their own once the dialog is up),
// with a screenshot of each; and the backup rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "foundation/img.h"
#include "foundation/internet.h"
#include "foundation/messages.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "manager/dialogs/small_dialogs.h"
#include "resources/manager_dialogs_ids.h"

namespace {

std::function<void(HWND)> g_action;
std::thread g_player;
HWND g_seen = nullptr;

std::wstring Suffix() { return IsJapaneseSystem() ? L"_ja" : L"_en"; }

// Acts on the dialog once it is the active window and has painted.
void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  HWND dlg = GetActiveWindow();
  if (!dlg) return;
  KillTimer(nullptr, id);
  g_seen = dlg;
  UpdateWindow(dlg);
  g_action(dlg);
}

// Runs the dialog; `action` sees it up and starts the input that ends it.
INT_PTR RunDialog(const std::function<INT_PTR()>& run, std::function<void(HWND)> action) {
  g_action = std::move(action);
  g_seen = nullptr;
  SetTimer(nullptr, 0, 400, ActOnDialog);
  INT_PTR result = run();
  if (g_player.joinable()) g_player.join();
  return result;
}

POINT Centre(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Mouse input as the user makes it, with the pauses Wine needs to see the
// button state change.
void RealClick(POINT at) {
  bwtest::MouseMoveTo(at);
  Sleep(60);
  bwtest::MouseButton(true);
  Sleep(60);
  bwtest::MouseButton(false);
}

// A real click on the dialog's control `id` (or on the point), after a
// screenshot of the dialog as it is.
void ShootAndClick(HWND dlg, const std::wstring& name, POINT at) {
  EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, name));
  g_player = std::thread([at] { RealClick(at); });
}
void ShootAndClickItem(HWND dlg, const std::wstring& name, int id) { ShootAndClick(dlg, name, Centre(GetDlgItem(dlg, id))); }

std::wstring ItemText(HWND dlg, int id) {
  wchar_t text[4096] = {};
  GetDlgItemTextW(dlg, id, text, int(std::size(text)));
  return text;
}

TEST(SmallDialogs, LicenceShowsTheFileInTheAnsiCodePage) {
  bwtest::TempDir dir;
  const std::wstring text = IsJapaneseSystem() ? L"ソフトウェアのご利用規約\r\n第1条 本ソフトウェア" : L"License\r\nCafé terms";
  // The file is in the system's ANSI code page (Shift_JIS on a Japanese
  // system), with a line ending in a lone LF.
  std::string bytes(size_t(WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), bytes.data(), int(bytes.size()), nullptr, nullptr);
  bytes += "\nend";
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"license.txt", bytes));

  std::wstring shown;
  CLicenseDlg agree(dir / L"license.txt");
  INT_PTR result = RunDialog([&] { return agree.DoModal(nullptr); }, [&](HWND dlg) {
    shown = ItemText(dlg, IDC_LICENSE_TEXT);
    ShootAndClickItem(dlg, L"manager_license" + Suffix(), IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(shown, text + L"\r\nend");

  // A file that cannot be read: an empty agreement that can still be refused.
  CLicenseDlg missing(dir / L"none.txt");
  result = RunDialog([&] { return missing.DoModal(nullptr); }, [&](HWND dlg) {
    shown = ItemText(dlg, IDC_LICENSE_TEXT);
    ShootAndClickItem(dlg, L"manager_license_empty" + Suffix(), IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(shown, L"");
}

TEST(SmallDialogs, ShelfNameTakesAtMost99Characters) {
  // 98 characters and two typed: the 99th is taken, the 100th is not.
  std::wstring name(98, L'n');
  CBksSettingsDlg typed(&name);
  INT_PTR result = RunDialog([&] { return typed.DoModal(nullptr); }, [&](HWND dlg) {
    EXPECT_EQ(ItemText(dlg, IDC_SHELF_NAME), std::wstring(98, L'n'));
    SendDlgItemMessageW(dlg, IDC_SHELF_NAME, EM_SETSEL, 98, 98);
    EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, L"manager_shelf_name" + Suffix()));
    POINT ok = Centre(GetDlgItem(dlg, IDOK));
    g_player = std::thread([ok] {
      bwtest::PressKey('A');
      Sleep(40);
      bwtest::PressKey('B');
      Sleep(40);
      RealClick(ok);
    });
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(name, std::wstring(98, L'n') + L"a");

  // Cancel leaves the caller's name alone.
  std::wstring kept = L"Family";
  CBksSettingsDlg cancelled(&kept);
  result = RunDialog([&] { return cancelled.DoModal(nullptr); }, [&](HWND dlg) {
    SetDlgItemTextW(dlg, IDC_SHELF_NAME, L"Changed");
    ShootAndClickItem(dlg, L"manager_shelf_name_cancel" + Suffix(), IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(kept, L"Family");
}

TEST(SmallDialogs, TrashDialogButtonsAndTexts) {
  const std::wstring notice = L"ゴミ箱フォルダのサイズが 120 MB になりました。";
  const struct {
    int id;
    INT_PTR result;
    int edition;
    int hint;
    const wchar_t* word;
  } cases[] = {{IDC_RECYCLE_OPEN, 1, 2, 1, L"台帳"}, {IDC_RECYCLE_EMPTY, 2, 7, 0, L"写真帳"}, {IDCANCEL, 0, 3, 0, L"ブック"}};
  for (const auto& c : cases) {
    CRecycleDlg dialog(&notice, c.hint, c.edition);
    std::wstring shownNotice, explanation;
    INT_PTR result = RunDialog([&] { return dialog.DoModal(nullptr); }, [&](HWND dlg) {
      shownNotice = ItemText(dlg, IDC_RECYCLE_NOTICE);
      explanation = ItemText(dlg, IDC_RECYCLE_EXPLANATION);
      ShootAndClickItem(dlg, L"manager_trash_" + std::to_wstring(c.id) + Suffix(), c.id);
    });
    EXPECT_EQ(result, c.result) << c.id;
    EXPECT_EQ(shownNotice.rfind(notice, 0), 0u);
    EXPECT_EQ(shownNotice.find(L"「設定」ボタンで変更できます") != std::wstring::npos, c.hint != 0);
    EXPECT_NE(explanation.find(std::wstring(L"画像を") + c.word + L"に戻したい場合"), std::wstring::npos) << c.edition;
  }
}

TEST(SmallDialogs, OverviewPictureSizesTheDialogAndAClickCloses) {
  bwtest::TempDir dir;
  CImg picture;
  ASSERT_TRUE(picture.Create(360, 220, 24));
  ASSERT_TRUE(FillImage(&picture, 360, 220, RGB(230, 240, 250)));
  HDC dc = picture.GetDC();
  RECT band = {20, 20, 340, 80};
  HBRUSH brush = CreateSolidBrush(RGB(88, 123, 194));
  FillRect(dc, &band, brush);
  DeleteObject(brush);
  picture.ReleaseDC();
  ASSERT_TRUE(picture.Save(dir / L"kihon.png"));

  CKihonDlg overview(nullptr, dir / L"kihon.png");
  SIZE client = {};
  INT_PTR result = RunDialog([&] { return overview.DoModal(); }, [&](HWND dlg) {
    RECT r;
    GetClientRect(dlg, &r);
    client = {r.right, r.bottom};
    ShootAndClick(dlg, L"manager_overview" + Suffix(), Centre(dlg));
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(client.cx, 360);
  EXPECT_EQ(client.cy, 220);

  // A picture that cannot be loaded: an empty dialog of the template's size.
  CKihonDlg empty(nullptr, dir / L"missing.png");
  result = RunDialog([&] { return empty.DoModal(); }, [&](HWND dlg) {
    ShootAndClick(dlg, L"manager_overview_empty" + Suffix(), Centre(dlg));
  });
  EXPECT_EQ(result, 0);
}

TEST(SmallDialogs, BackupReminderOkGoesOnAnyOtherCloseEndsTheStart) {
  std::wstring opened = L"-";
  SetWebAddressOpenerForTesting([&](const std::wstring& address) { opened = address; });
  const uint64_t now = 200 * kFileTimeDay;

  // Due: the time is stored before the dialog; the method button opens the
  // edition's page and leaves the dialog open; OK goes on.
  uint64_t last = now - 8 * kFileTimeDay;
  std::wstring message;
  int goOn = 0;
  RunDialog([&] { return INT_PTR(goOn = ShowBackupReminder(1, 7, last, now)); }, [&](HWND dlg) {
    message = ItemText(dlg, IDC_BACKUP_MESSAGE);
    EXPECT_TRUE(bwtest::SaveWindowScreenshot(dlg, L"manager_backup" + Suffix()));
    POINT method = Centre(GetDlgItem(dlg, IDC_BACKUP_SHOW_METHOD)), ok = Centre(GetDlgItem(dlg, IDOK));
    g_player = std::thread([method, ok] {
      RealClick(method);
      Sleep(200);
      RealClick(ok);
    });
  });
  EXPECT_EQ(goOn, 1);
  EXPECT_EQ(last, now);
  EXPECT_EQ(opened, MakerWebUrl(L"q7lumen/photo.html"));
  EXPECT_EQ(message.rfind(L"前回のバックアップのお知らせから 7 日以上が経過しました。", 0), 0u);

  // Escape (or the close box) ends the start.
  last = now - 8 * kFileTimeDay;
  RunDialog([&] { return INT_PTR(goOn = ShowBackupReminder(3, 7, last, now)); }, [&](HWND dlg) {
    g_player = std::thread([] { bwtest::PressKey(VK_ESCAPE); });
  });
  EXPECT_EQ(goOn, 0);
  EXPECT_EQ(last, now);
  SetWebAddressOpenerForTesting(nullptr);
}

TEST(SmallDialogs, BackupReminderWithoutDialog) {
  const uint64_t now = 100 * kFileTimeDay;
  // Edition 4: the time moves on, nothing shows (a dialog would block here).
  uint64_t last = now - 30 * kFileTimeDay;
  EXPECT_EQ(ShowBackupReminder(4, 7, last, now), 1);
  EXPECT_EQ(last, now);
  // Reminder off, and not yet due: nothing changes.
  last = now - 30 * kFileTimeDay;
  EXPECT_EQ(ShowBackupReminder(1, -1, last, now), 1);
  EXPECT_EQ(last, now - 30 * kFileTimeDay);
  last = now - 7 * kFileTimeDay;
  EXPECT_EQ(ShowBackupReminder(1, 7, last, now), 1);
  EXPECT_EQ(last, now - 7 * kFileTimeDay);
}

TEST(SmallDialogs, BackupDueRule) {
  const uint64_t second = 10000000, now = 1000 * kFileTimeDay;
  const struct {
    int days;
    uint64_t last;
    bool due;
    uint64_t lastAfter;
  } cases[] = {
      {7, now - 7 * kFileTimeDay - second, true, now - 7 * kFileTimeDay - second},
      {7, now - 7 * kFileTimeDay, false, now - 7 * kFileTimeDay},
      {7, 0, false, now},                   // first start: only starts the count
      {0, now - 1, true, now - 1},
      {7, now + kFileTimeDay, false, now + kFileTimeDay},  // clock set back
      {INT32_MAX, 1, false, 1},             // beyond 64 bits of days
  };
  for (const auto& c : cases) {
    uint64_t last = c.last;
    EXPECT_EQ(IsBackupDue(c.days, last, now), c.due) << c.days << " " << c.last;
    EXPECT_EQ(last, c.lastAfter);
  }
  EXPECT_EQ(CBackupDlg::MethodAddress(9), L"http://www.brambleworx.com/q7rampart/photo.html");
  EXPECT_EQ(CBackupDlg::MethodAddress(7), MakerWebUrl(L"q7ozk/photo.html"));
  EXPECT_EQ(CBackupDlg::MethodAddress(4), L"");
}

}  // namespace
