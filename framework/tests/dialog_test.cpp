// Dialogs from twin templates, the modal loop and the field helpers.
#include <gtest/gtest.h>

#include <vector>

#include "framework/application.h"
#include "framework/dialog.h"
#include "framework/system.h"
#include "framework/testing/gui_support.h"
#include "framework/tests/test_ids.h"

namespace {

// Runs dialogs over a real owner window and drives the modal ones from inside. OnInitDialog starts
// a timer, the modal loop delivers it, and the test's script then posts the command or key that
// ends the dialog. OnOK copies the fields into members, which outlive the window and can be
// checked after DoModal. The owner counts the idle notices and pre-translated messages that the
// loop passes to it.
class OwnerWindow : public CWindow {
 public:
  int enterIdle = 0;
  int pretranslatedUserMessages = 0;
  bool PreTranslateMessage(MSG& msg) override {
    if (msg.message == WM_USER + 5) ++pretranslatedUserMessages;
    return false;
  }

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestOwnerWindow";
    return spec;
  }
  bool OnMessage(Msg& m) override {
    if (m.id == WM_ENTERIDLE && m.wParam == MSGF_DIALOGBOX) ++enterIdle;
    return false;
  }
};

// Plays a script from a timer while the modal loop runs.
class ScriptedDialog : public CDialog {
 public:
  using CDialog::CDialog;
  std::function<void(ScriptedDialog&)> script;
  std::wstring label;
  // Neither a button index nor the -1 for no selection, so an OnOK that never ran shows up.
  int radio = -2;
  std::optional<int> number;
  bool ownerDisabled = false;

  using CDialog::Number;
  using CDialog::RadioIndex;
  using CDialog::SetNumber;
  using CDialog::SetRadioIndex;

 protected:
  bool OnInitDialog() override {
    label = ItemText(IDC_TEST_LABEL);
    SetRadioIndex(IDC_TEST_RADIO1, IDC_TEST_RADIO3, 1);
    StartTimer(1, 200);  // time for the queue to run dry first
    return true;
  }
  bool OnMessage(Msg& m) override {
    if (m.id != WM_TIMER) return false;
    // A timer repeats until it is stopped; stopping it first makes the script run once.
    StopTimer(1);
    // Must be read while the dialog is open, because DoModal has enabled the owner again by the
    // time it returns.
    ownerDisabled = !IsWindowEnabled(GetWindow(hwnd(), GW_OWNER));
    if (script) script(*this);
    return true;
  }
  void OnOK() override {
    // The controls are read before EndDialog, while they still exist.
    radio = RadioIndex(IDC_TEST_RADIO1, IDC_TEST_RADIO3);
    number = Number(IDC_TEST_NUMBER);
    EndDialog(IDOK);
  }
};

struct OwnedDialogTest : ::testing::Test {
  OwnerWindow owner;
  // A failed ASSERT in SetUp keeps the test body from running without an owner.
  void SetUp() override { ASSERT_TRUE(owner.Create(nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {0, 0, 400, 300})); }
};

TEST_F(OwnedDialogTest, ModalRunPicksTheTwinOfTheSystemLanguageAndReturnsTheResult) {
  ScriptedDialog dlg(DialogTemplate(IDD_TEST_JA, IDD_TEST_EN));
  dlg.script = [](ScriptedDialog& d) {
    d.SetNumber(IDC_TEST_NUMBER, -12);
    // Posted, so the script and the timer handler return before the loop handles OK and the dialog
    // ends.
    PostMessageW(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  EXPECT_EQ(dlg.DoModal(owner.hwnd()), IDOK);
  EXPECT_EQ(dlg.label, IsJapaneseSystem() ? L"日本語のダイアログ" : L"English dialog");
  EXPECT_EQ(dlg.radio, 1);
  EXPECT_EQ(dlg.number, -12);
  EXPECT_TRUE(dlg.ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  EXPECT_EQ(dlg.hwnd(), nullptr);
  // The 200 ms before the script leave the queue empty for a while, which is when a dialog loop
  // sends WM_ENTERIDLE.
  EXPECT_GE(owner.enterIdle, 1);
}

TEST_F(OwnedDialogTest, EscapeCancelsAndTheMainWindowSeesTheDialogsMessages) {
  CApplication app;
  app.SetMainWindow(&owner);
  ScriptedDialog dlg(IDD_TEST_JA_ONLY);
  dlg.script = [](ScriptedDialog& d) {
    // Queued ahead of Escape, so the loop meets it before the dialog is cancelled.
    PostMessageW(d.Item(IDC_TEST_NUMBER), WM_USER + 5, 0, 0);
    SetFocus(d.Item(IDC_TEST_NUMBER));
    PostMessageW(d.Item(IDC_TEST_NUMBER), WM_KEYDOWN, VK_ESCAPE, 0);
  };
  EXPECT_EQ(dlg.DoModal(owner.hwnd()), IDCANCEL);
  EXPECT_EQ(dlg.label, L"日本語だけのダイアログ");
  EXPECT_EQ(owner.pretranslatedUserMessages, 1);
  // The application ends with this test body but the owner only with the fixture, so the link is
  // cut while both exist.
  app.SetMainWindow(nullptr);
}

TEST_F(OwnedDialogTest, NumberFieldAcceptsOnlyWholeNumbers) {
  ScriptedDialog dlg(DialogTemplate(IDD_TEST_JA, IDD_TEST_EN));
  ASSERT_TRUE(dlg.CreateModeless(owner.hwnd()));
  // Spaces around the number and a plus sign are accepted, but one stray letter rejects the whole
  // text. An empty field gives no value rather than 0, and 99999999999 gives none because it
  // exceeds the int maximum of 2147483647.
  struct Case {
    const wchar_t* text;
    std::optional<int> value;
  } cases[] = {{L"42", 42}, {L" -7 ", -7}, {L"", std::nullopt}, {L"12a", std::nullopt},
               {L"99999999999", std::nullopt}, {L"+3", 3}};
  for (const auto& c : cases) {
    SetDlgItemTextW(dlg.hwnd(), IDC_TEST_NUMBER, c.text);
    EXPECT_EQ(dlg.Number(IDC_TEST_NUMBER), c.value) << c.text;
  }
  // -1 clears the group, and reading it back gives -1 again.
  dlg.SetRadioIndex(IDC_TEST_RADIO1, IDC_TEST_RADIO3, -1);
  EXPECT_EQ(dlg.RadioIndex(IDC_TEST_RADIO1, IDC_TEST_RADIO3), -1);
  dlg.EndDialog(0);  // modeless: destroys it
  EXPECT_EQ(dlg.hwnd(), nullptr);
}

TEST_F(OwnedDialogTest, MissingTemplateFailsWithoutDisablingTheOwner) {
  ScriptedDialog dlg(DialogTemplate(12345));
  // -1 differs from IDOK and IDCANCEL, so a dialog that never opened cannot pass for an answer. An
  // owner left disabled here would have no dialog to enable it again.
  EXPECT_EQ(dlg.DoModal(owner.hwnd()), -1);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

}  // namespace
