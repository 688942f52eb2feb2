// The rich-text editor as the user works in it: a real modal dialog, driven
// from a timer inside its own loop, with real keys where the keyboard matters.
#include "editor/dialogs/rtf_dlg.h"

#include <dlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/rich_text.h"
#include "foundation/settings.h"
#include "foundation/testing/crash_harness.h"
#include "foundation/testing/test_support.h"
#include "framework/testing/gui_support.h"
#include "resources/rich_text_editor_ids.h"

namespace {

std::wstring Lang() { return IsJapaneseSystem() ? L"_ja" : L"_en"; }

// Runs the editor on `path`; `act` works in the open dialog, then
// `closeWith` is posted to it.
INT_PTR RunEditor(const std::wstring& path, int mode, HWND owner, const std::function<void(HWND)>& act,
                  UINT closeWith = IDOK) {
  CMyRtfDlg dlg(owner, path, mode);
  bwtest::CommandToDialog script(IDC_RTF_EDIT, closeWith, act);
  return dlg.DoModal(owner);
}

CHARFORMATW SelectionFormat(HWND edit) {
  CHARFORMATW format{};
  format.cbSize = sizeof(format);
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

std::wstring EditText(HWND edit) {
  std::wstring text(size_t(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(edit, text.data(), int(text.size()))));
  return text;
}

void Command(HWND dlg, UINT id) { SendMessageW(dlg, WM_COMMAND, id, 0); }

// Where the character at `index` is drawn, in the control's client area.
POINT CharPosition(HWND edit, int index) {
  POINTL at = {};
  SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), index);
  return POINT{at.x, at.y};
}

// Real keys into the focused text, waiting until the control has them.
void Type(HWND edit, const std::wstring& keys) {
  size_t before = size_t(GetWindowTextLengthW(edit));
  for (wchar_t key : keys) bwtest::PressKey(WORD(key));
  bwtest::PumpUntil([&] { return size_t(GetWindowTextLengthW(edit)) >= before + keys.size(); });
}

// The run holding `text` as the page renderer reads the saved file.
const _ARRICHTXT* RunWith(const RichTextRuns& runs, const std::wstring& text) {
  for (const auto& run : runs) {
    if (run.text.find(text) != std::wstring::npos) return &run;
  }
  return nullptr;
}

RichTextRuns RenderedRuns(const std::wstring& path) {
  RichTextRuns runs;
  int count = 0;
  LoadRtfText(path, nullptr, runs, SIZE{1000, 1000}, count, 0, 0);
  return runs;
}

// The window's client area as drawn (the caret hidden meanwhile): for
// each pixel whether it is darker than mid-grey, row by row.
struct Ink {
  int width = 0, height = 0;
  std::vector<uint8_t> dark;
  int Count() const { return int(std::count(dark.begin(), dark.end(), 1)); }
  // The rightmost column with a dark pixel, or -1.
  int Right() const {
    int right = -1;
    for (int y = 0; y < height; ++y)
      for (int x = width - 1; x > right; --x)
        if (dark[size_t(y) * size_t(width) + size_t(x)]) {
          right = x;
          break;
        }
    return right;
  }
};

Ink InkOf(HWND window) {
  Ink ink;
  RECT client;
  GetClientRect(window, &client);
  HideCaret(window);
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP shot = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (shot) {
    HGDIOBJ old = SelectObject(memory, shot);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    GdiFlush();
    ink.width = client.right;
    ink.height = client.bottom;
    const auto* pixel = static_cast<const uint32_t*>(bits);
    for (LONG i = 0; i < client.right * client.bottom; ++i) {
      const uint32_t p = pixel[i];
      ink.dark.push_back(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 128 ? 1 : 0);
    }
    SelectObject(memory, old);
    DeleteObject(shot);
  }
  DeleteDC(memory);
  ReleaseDC(window, screen);
  ShowCaret(window);
  return ink;
}

// Stands in for the book window: counts the preview's refresh requests.
class PreviewOwner : public CWindow {
 public:
  int refreshes = 0;
  DWORD lastRefresh = 0;

 protected:
  bool OnMessage(Msg& m) override {
    if (m.id != WM_RTF_PREVIEW_SAVED) return false;
    ++refreshes;
    lastRefresh = GetTickCount();
    return true;
  }
};

class RtfEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAppProfileString(L"app", L"rtffontname", nullptr);
    WriteAppProfileString(L"app", L"rtffontsize", nullptr);
    WriteAppProfileInt(L"app", L"rtpreviw", 1);
  }
  void TearDown() override { SetRtfColourChooserForTesting(nullptr); }
  bwtest::TempDir dir;
};

TEST_F(RtfEditor, FormatsApplyToTheSelectionAndTheSavedTextKeepsThem) {
  const std::wstring path = dir / L"text.rtf";
  ASSERT_TRUE(bwtest::WriteBytes(path, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs32 Hello world\\par}"));
  SetRtfColourChooserForTesting([](HWND, COLORREF& colour) {
    colour = RGB(200, 0, 0);
    return true;
  });
  bool fontDialogSeen = false;
  INT_PTR result = RunEditor(path, CMyRtfDlg::kModeObject, nullptr, [&](HWND dlg) {
    HWND edit = GetDlgItem(dlg, IDC_RTF_EDIT);
    EXPECT_EQ(EditText(edit).substr(0, 11), L"Hello world");
    // Loaded text keeps no trace of the control's own bold default.
    EXPECT_FALSE(SelectionFormat(edit).dwEffects & CFE_BOLD);
    SendMessageW(edit, EM_SETSEL, 0, 5);

    Command(dlg, ID_RTF_BOLD);
    EXPECT_TRUE(SelectionFormat(edit).dwEffects & CFE_BOLD);
    Command(dlg, ID_RTF_BOLD);
    EXPECT_FALSE(SelectionFormat(edit).dwEffects & CFE_BOLD);
    Command(dlg, ID_RTF_BOLD);
    EXPECT_TRUE(SelectionFormat(edit).dwEffects & CFE_BOLD);
    EXPECT_TRUE(SendMessageW(GetDlgItem(dlg, 0xE800), TB_ISBUTTONCHECKED, ID_RTF_BOLD, 0));
    // Italic and underline alternate between setting and clearing.
    Command(dlg, ID_RTF_ITALIC);
    EXPECT_TRUE(SelectionFormat(edit).dwEffects & CFE_ITALIC);
    Command(dlg, ID_RTF_ITALIC);
    EXPECT_FALSE(SelectionFormat(edit).dwEffects & CFE_ITALIC);
    Command(dlg, ID_RTF_UNDERLINE);
    EXPECT_TRUE(SelectionFormat(edit).dwEffects & CFE_UNDERLINE);

    Command(dlg, ID_RTF_COLOUR);
    CHARFORMATW coloured = SelectionFormat(edit);
    EXPECT_FALSE(coloured.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(coloured.crTextColor, RGB(200, 0, 0));

    // The real font dialog: another face at 20 points, kept as the default of
    // new texts.
    {
      bwtest::CommandToDialog font(IDC_RTF_SET_DEFAULT, IDOK, [&](HWND fontDlg) {
        fontDialogSeen = true;
        bwtest::SaveWindowScreenshot(fontDlg, L"rich_text_font" + Lang());
        // It opens on the selection's face (the font drawn for "Arial") and size.
        wchar_t shown[LF_FACESIZE] = {}, arial[LF_FACESIZE] = {};
        HFONT font = CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, font);
        GetTextFaceW(screen, LF_FACESIZE, arial);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        DeleteObject(font);
        GetDlgItemTextW(fontDlg, cmb1, shown, LF_FACESIZE);
        EXPECT_STREQ(shown, arial);
        GetDlgItemTextW(fontDlg, cmb3, shown, LF_FACESIZE);
        EXPECT_STREQ(shown, L"16");
        CheckDlgButton(fontDlg, IDC_RTF_SET_DEFAULT, BST_CHECKED);
        HWND face = GetDlgItem(fontDlg, cmb1);
        EXPECT_NE(SendMessageW(face, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(L"DejaVu Serif")), CB_ERR);
        SendMessageW(fontDlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(face));
        HWND size = GetDlgItem(fontDlg, cmb3);
        SetWindowTextW(size, L"20");
        SendMessageW(fontDlg, WM_COMMAND, MAKEWPARAM(cmb3, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(size));
      });
      Command(dlg, ID_RTF_FONT);
    }
    CHARFORMATW sized = SelectionFormat(edit);
    EXPECT_EQ(sized.yHeight, 400);
    EXPECT_STREQ(sized.szFaceName, L"DejaVu Serif");

    // Tab types a tab.
    SendMessageW(edit, EM_SETSEL, 11, 11);
    bwtest::PressKey(VK_TAB);
    bwtest::PumpUntil([&] { return EditText(edit).find(L'\t') != std::wstring::npos; });
    EXPECT_EQ(EditText(edit).substr(0, 12), L"Hello world\t");
    EXPECT_EQ(GetFocus(), edit);
    // The caret stands behind the tab, at the first tab stop after the last
    // letter (the stops are half an inch apart from the text's left edge),
    // in either language.
    UpdateWindow(edit);
    POINT caret = {}, start = CharPosition(edit, 0), afterWorld = CharPosition(edit, 11),
          afterTab = CharPosition(edit, 12);
    EXPECT_TRUE(GetCaretPos(&caret));
    EXPECT_LE(std::abs(caret.x - afterTab.x), 1) << caret.x << " " << afterTab.x;
    HDC screen = GetDC(nullptr);
    const int tabStop = GetDeviceCaps(screen, LOGPIXELSX) / 2;
    ReleaseDC(nullptr, screen);
    EXPECT_GT(afterTab.x, afterWorld.x);
    EXPECT_LE(afterTab.x - afterWorld.x, tabStop) << afterWorld.x << " " << afterTab.x;
    EXPECT_EQ((afterTab.x - start.x) % tabStop, 0) << start.x << " " << afterTab.x;
    SendMessageW(edit, EM_SETSEL, 0, 5);
    UpdateWindow(edit);  // the selection as the user sees it
    bwtest::SaveWindowScreenshot(dlg, L"rich_text_editor" + Lang());
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(fontDialogSeen);
  EXPECT_EQ(GetAppProfileString(L"app", L"rtffontname", L""), L"DejaVu Serif");
  EXPECT_EQ(GetAppProfileInt(L"app", L"rtffontsize", 0), 200u);

  // The page renderer reads the formats back from the saved file.
  RichTextRuns runs = RenderedRuns(path);
  const _ARRICHTXT* hello = RunWith(runs, L"Hello");
  const _ARRICHTXT* world = RunWith(runs, L"world");
  ASSERT_TRUE(hello && world);
  EXPECT_GE(hello->font.lfWeight, FW_BOLD);
  EXPECT_FALSE(hello->font.lfItalic);
  EXPECT_TRUE(hello->font.lfUnderline);
  EXPECT_EQ(hello->colour, RGB(200, 0, 0));
  EXPECT_LT(world->font.lfWeight, FW_BOLD);
  EXPECT_FALSE(world->font.lfUnderline);
  EXPECT_GT(-hello->font.lfHeight, -world->font.lfHeight);
}

TEST_F(RtfEditor, ANewTextStartsInTheDefaultFontAndAnEmptyOneLeavesNoFile) {
  WriteAppProfileString(L"app", L"rtffontname", L"Courier New");
  WriteAppProfileInt(L"app", L"rtffontsize", 120);
  const std::wstring path = dir / L"new.rtf";
  INT_PTR result = RunEditor(path, CMyRtfDlg::kModeObject, nullptr, [&](HWND dlg) {
    HWND edit = GetDlgItem(dlg, IDC_RTF_EDIT);
    Type(edit, L"AB");  // keys without shift: "ab"
    SendMessageW(edit, EM_SETSEL, 0, 2);
    CHARFORMATW format = SelectionFormat(edit);
    EXPECT_STREQ(format.szFaceName, L"Courier New");
    EXPECT_EQ(format.yHeight, 240);
    EXPECT_FALSE(format.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE));
  });
  EXPECT_EQ(result, IDOK);
  const _ARRICHTXT* run = RunWith(RenderedRuns(path), L"ab");
  ASSERT_TRUE(run);
  EXPECT_LT(run->font.lfWeight, FW_BOLD);
  EXPECT_EQ(std::wstring(run->font.lfFaceName), L"Courier New");

  result = RunEditor(path, CMyRtfDlg::kModeObject, nullptr, [&](HWND dlg) {
    HWND edit = GetDlgItem(dlg, IDC_RTF_EDIT);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(PathExists(path), kPathMissing);
}

// In the frame-text mode every pause saves the text and asks the owner to
// redraw the spread, about half a second after the last change.
TEST_F(RtfEditor, PreviewSavesAndNotifiesHalfASecondAfterTheLastChange) {
  PreviewOwner owner;
  ASSERT_TRUE(owner.Create(nullptr, L"owner", WS_POPUP, 0, RECT{0, 0, 10, 10}));
  const std::wstring path = dir / L"frame.rtf";
  DWORD lastChange = 0;
  INT_PTR result = RunEditor(
      path, CMyRtfDlg::kModeFrameText, owner.hwnd(),
      [&](HWND dlg) {
        HWND edit = GetDlgItem(dlg, IDC_RTF_EDIT);
        Type(edit, L"XY");
        lastChange = GetTickCount();
        // The caret follows the last letter typed, in the language's default font.
        UpdateWindow(edit);
        POINT caret = {};
        EXPECT_TRUE(GetCaretPos(&caret));
        EXPECT_LE(std::abs(caret.x - CharPosition(edit, 2).x), 1);
        const int inkRight = InkOf(edit).Right();
        EXPECT_GE(caret.x, inkRight - 1);
        EXPECT_LE(caret.x, inkRight + 4) << "ink ends at " << inkRight;
        ASSERT_TRUE(bwtest::PumpUntil([&] { return owner.refreshes > 0 && owner.lastRefresh >= lastChange; }, 5000));
        EXPECT_GE(owner.lastRefresh - lastChange, 400u);
        EXPECT_NE(bwtest::ReadBytes(path).find("xy"), std::string::npos);
      },
      IDCANCEL);
  EXPECT_EQ(result, IDCANCEL);
  // The cancelled edit leaves no file that was not there before it.
  EXPECT_EQ(PathExists(path), kPathMissing);

  // The object mode runs no preview on typing.
  owner.refreshes = 0;
  RunEditor(
      path, CMyRtfDlg::kModeObject, owner.hwnd(),
      [&](HWND dlg) {
        Type(GetDlgItem(dlg, IDC_RTF_EDIT), L"Z");
        bwtest::PumpMessagesFor(900);
        EXPECT_EQ(PathExists(path), kPathMissing);
      },
      IDCANCEL);
  EXPECT_EQ(owner.refreshes, 0);
}

// OK on a text that cannot be stored tells the file and the reason and keeps
// the dialog open on the text, the file as it was; Cancel then leaves it so,
// and OK again stores the text.
TEST_F(RtfEditor, ATextThatCannotBeStoredIsToldAndTheOldTextStays) {
  const std::string old = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs32 Hello world\\par}";
  const std::wstring path = dir / L"text.rtf";
  const std::wstring told = WriteErrorText(path, WriteErrorReason(ERROR_DISK_FULL));
  const struct {
    const char* what;
    bool existed;
    UINT then;  // after the failed OK
  } cases[] = {
      {"a text, then Cancel", true, IDCANCEL},
      {"a text, then OK again", true, IDOK},
      {"a new text, then Cancel", false, IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(path.c_str());
    if (c.existed) {
      ASSERT_TRUE(bwtest::WriteBytes(path, old));
    }
    bwtest::MessageRecorder messages;
    std::vector<std::wstring> texts;
    bool stepFailed = false;
    std::wstring kept;
    std::vector<std::wstring> files;
    const INT_PTR result = RunEditor(
        path, CMyRtfDlg::kModeObject, nullptr,
        [&](HWND dlg) {
          HWND edit = GetDlgItem(dlg, IDC_RTF_EDIT);
          Type(edit, L"Q");  // "q": no letter of the old text
          {
            bwtest::FailingStep failing(1);
            Command(dlg, IDOK);
            stepFailed = failing.Failed();
          }
          texts = messages.texts();
          kept = EditText(edit);
          files = bwtest::FilesIn(dir.path());
        },
        c.then);
    EXPECT_TRUE(stepFailed);
    EXPECT_EQ(texts, std::vector<std::wstring>{told});
    EXPECT_EQ(kept.find(L'q'), 0u) << "the typed text is still in the dialog";
    EXPECT_EQ(files, c.existed ? std::vector<std::wstring>{L"text.rtf"} : std::vector<std::wstring>{})
        << "no temporary file beside the text";
    EXPECT_EQ(result, INT_PTR(c.then)) << "the failed OK did not end the dialog";
    if (c.then == IDOK) {
      EXPECT_NE(RunWith(RenderedRuns(path), L"q"), nullptr) << "stored by the second OK";
    } else if (c.existed) {
      EXPECT_EQ(bwtest::ReadBytes(path), old);
    } else {
      EXPECT_EQ(PathExists(path), kPathMissing);
    }
  }
}

// A text on a medium that cannot be written, or of a book open in the
// viewer, is only shown: no caret, no toolbar, Close in place of OK and
// Cancel, and the text as it was written.
TEST_F(RtfEditor, AFolderThatCannotBeWrittenGivesTheReadOnlyForm) {
  const std::wstring caption = dir / L"caption.rtf";
  ASSERT_TRUE(bwtest::WriteBytes(caption,
                                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs32 Summer at the lake\\par"
                                 "\\b Second day\\b0\\par}"));
  struct Case {
    const char* what;
    std::wstring path;
    bool showOnly;  // else the folder decides
  } cases[] = {
      // The host's /proc takes no new file, whoever runs the tests (Wine
      // reads its files as empty).
      {"a folder that cannot be written", L"Z:\\proc\\version", false},
      {"a caption of a book open in the viewer", caption, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(PathExists(c.path), kPathFile);
    const std::string before = c.showOnly ? bwtest::ReadBytes(c.path) : std::string();
    CMyRtfDlg dlg(nullptr, c.path, CMyRtfDlg::kModeObject);
    if (c.showOnly) dlg.ShowOnly();
    bwtest::CommandToDialog script(IDC_RTF_EDIT, IDCANCEL, [&](HWND dlg) {
      HWND edit = GetDlgItem(dlg, IDC_RTF_EDIT);
      EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
      EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL)) << "no caret in a text that is only shown";
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDOK)));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 0xE800)));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_RTF_PREVIEW)));
      wchar_t text[64] = {};
      GetDlgItemTextW(dlg, IDCANCEL, text, 64);
      EXPECT_STREQ(text, IsJapaneseSystem() ? L"閉じる" : L"Close");
      GetWindowTextW(dlg, text, 64);
      EXPECT_STREQ(text, IsJapaneseSystem() ? L"テキスト" : L"Text");
      size_t before = EditText(edit).size();
      bwtest::PressKey(VK_TAB);
      bwtest::PumpMessagesFor(100);
      EXPECT_EQ(EditText(edit).size(), before);
      if (c.showOnly) {
        const std::wstring shown = EditText(edit);
        EXPECT_EQ(shown.find(L"Summer at the lake"), 0u) << shown;
        EXPECT_NE(shown.find(L"Second day"), std::wstring::npos) << shown;
        UpdateWindow(edit);
        EXPECT_GT(InkOf(edit).Count(), 100) << "the text is drawn";
        bwtest::SaveWindowScreenshot(dlg, L"rich_text_read_only" + Lang());
      }
    });
    EXPECT_EQ(dlg.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(PathExists(c.path), kPathFile);
    if (c.showOnly) {
      EXPECT_EQ(bwtest::ReadBytes(c.path), before);
    }
  }
}

}  // namespace
