#include "editor/dialogs/rtf_dlg.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/user_files.h"
#include "framework/callback_guard.h"
#include "framework/controls.h"
#include "resources/rich_text_editor_ids.h"

namespace {

constexpr UINT_PTR kPreviewTimer = 1;
constexpr UINT kPreviewDelay = 500;
constexpr UINT kToolBarId = 0xE800;  // the standard toolbar id
constexpr int kDefaultSizeTenths = 160;
constexpr COLORREF kImageMask = RGB(255, 0, 255);

RtfColourChooser g_colourChooser;

HINSTANCE Resources() { return GetModuleHandleW(nullptr); }

// The rich edit class lives in riched20.dll, which must be loaded before a
// template naming it is created.
void LoadRichEditLibrary() {
  static HMODULE library = LoadLibraryW(L"riched20.dll");
  (void)library;
}

std::wstring DefaultFaceName() {
  std::wstring face = GetAppProfileString(L"app", L"rtffontname", L"");
  if (face.empty()) face = IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial";
  return face;
}

// The part of a "status\ntip" string after the line break.
std::wstring ToolTipText(UINT id) {
  std::wstring text = LoadResourceString(id);
  size_t brk = text.find(L'\n');
  return brk == std::wstring::npos ? text : text.substr(brk + 1);
}

DWORD CALLBACK StreamOutToString(DWORD_PTR cookie, BYTE* bytes, LONG count, LONG* done) noexcept {
  return GuardCallback("rich edit stream", DWORD(1), [&] {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(bytes), size_t(count));
    *done = count;
    return DWORD(0);
  });
}

struct StreamSource {
  const unsigned char* data;
  size_t left;
};

DWORD CALLBACK StreamInFromMemory(DWORD_PTR cookie, BYTE* bytes, LONG count, LONG* done) noexcept {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  size_t n = std::min(source->left, size_t(count > 0 ? count : 0));
  memcpy(bytes, source->data, n);
  source->data += n;
  source->left -= n;
  *done = LONG(n);
  return 0;
}

// The font dialog's hook: remembers the "set as default font" box at OK.
UINT_PTR CALLBACK FontDialogHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return GuardCallback("font dialog hook", UINT_PTR(0), [&] {
    if (message == WM_INITDIALOG) {
      auto* choose = reinterpret_cast<CHOOSEFONTW*>(lParam);
      SetPropW(dlg, L"BwSetDefault", reinterpret_cast<HANDLE>(choose->lCustData));
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
      if (auto* setDefault = reinterpret_cast<bool*>(GetPropW(dlg, L"BwSetDefault"))) {
        *setDefault = IsDlgButtonChecked(dlg, IDC_RTF_SET_DEFAULT) == BST_CHECKED;
      }
    } else if (message == WM_DESTROY) {
      RemovePropW(dlg, L"BwSetDefault");
    }
    return UINT_PTR(0);
  });
}

// Replaces the face name by the name of the font the system draws for it.
void InstalledFace(LOGFONTW& font) {
  HFONT made = CreateFontIndirectW(&font);
  if (!made) return;
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, made);
  wchar_t face[LF_FACESIZE] = {};
  if (GetTextFaceW(screen, LF_FACESIZE, face) > 0 && face[0] != L'@') wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  DeleteObject(made);
}

}  // namespace

void SetRtfColourChooserForTesting(RtfColourChooser chooser) { g_colourChooser = std::move(chooser); }

// ---------------------------------------------------------------------------
// The text control

bool CMyRichEditCtrl::PreTranslateMessage(MSG& msg) {
  // Tab types a tab (undoable) instead of moving the focus.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    if ((GetWindowLongW(hwnd(), GWL_STYLE) & ES_READONLY) == 0) {
      SendMessageW(hwnd(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
    }
    return true;
  }
  return false;
}

bool CMyRichEditCtrl::OnMessage(Msg& m) {
  if (m.id == WM_RBUTTONUP) {
    POINT screen = m.Point();
    ClientToScreen(hwnd(), &screen);
    HWND dialog = GetParent(hwnd());
    UINT command = TrackPopupMenuFromResource(dialog, IDM_OBJECT_MENU, 0, screen, [](HMENU menu) {
      DeleteMenu(menu, ID_OBJECT_MENU_PLACEHOLDER, MF_BYCOMMAND);
      AppendMenuW(menu, MF_STRING, ID_RTF_COPY, LoadStringPair(IDS_RTF_COPY_JA, IDS_RTF_COPY_EN).c_str());
      AppendMenuW(menu, MF_STRING, ID_RTF_PASTE, LoadStringPair(IDS_RTF_PASTE_JA, IDS_RTF_PASTE_EN).c_str());
    });
    if (command) PostMessageW(dialog, WM_COMMAND, command, 0);
    return true;
  }
  return false;
}

bool CMyRichEditCtrl::OnReflected(Msg& m) {
  if (m.id == WM_COMMAND && HIWORD(m.wParam) == EN_CHANGE && m_nMode == CMyRtfDlg::kModeFrameText) {
    SendMessageW(GetParent(hwnd()), WM_RTF_CHANGED, 0, 0);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The dialog

CMyRtfDlg::CMyRtfDlg(HWND owner, const std::wstring& path, int mode)
    : CDialog(DialogTemplate(IDD_RTF_JA, IDD_RTF_EN)),
      m_pOwner(owner),
      m_strPath(path),
      m_nMode(mode == kModeFrameText ? kModeFrameText : kModeObject),
      m_bExisted(PathExists(path) == kPathFile) {
  LoadRichEditLibrary();
}

CMyRtfDlg::~CMyRtfDlg() { Destroy(); }

bool CMyRtfDlg::OnInitDialog() {
  HWND edit = Item(IDC_RTF_EDIT);
  if (!edit || !m_wndEdit.Subclass(edit)) return true;
  CreateToolBar();

  m_bPreview = GetAppProfileInt(L"app", L"rtpreviw", 1) ? 1 : 0;
  SetChecked(IDC_RTF_PREVIEW, m_bPreview != 0);
  SendMessageW(edit, EM_EXLIMITTEXT, 0, 100000000);
  ApplyDefaultFormat();

  RECT client;
  GetClientRect(hwnd(), &client);
  Layout(client.right, client.bottom);
  CenterOnOwner();

  std::wstring folder;
  GetPathFolder(m_strPath, folder);
  if (m_bShowOnly || !IsFolderWritable(folder)) EnterReadOnlyMode();
  Load();
  SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
  // Changes are reported only from here on: loading is no edit.
  m_wndEdit.m_nMode = m_nMode;
  SendMessageW(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
  UpdateToolBarChecks();
  // A text that is only shown has no caret: the focus goes to Close.
  SetFocus(m_bReadOnly ? Item(IDCANCEL) : edit);
  return false;
}

void CMyRtfDlg::CreateToolBar() {
  m_wndToolBar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                 WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | CCS_NORESIZE |
                                     CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                 0, 0, 0, 0, hwnd(), reinterpret_cast<HMENU>(UINT_PTR(kToolBarId)), Resources(),
                                 nullptr);
  if (!m_wndToolBar) return;
  SendMessageW(m_wndToolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  m_imageList = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 0);
  if (HBITMAP strip = LoadBitmapW(Resources(), MAKEINTRESOURCEW(IDB_RTF_TOOLBAR))) {
    ImageList_AddMasked(m_imageList, strip, kImageMask);
    DeleteObject(strip);
  }
  SendMessageW(m_wndToolBar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imageList));
  SendMessageW(m_wndToolBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
  SendMessageW(m_wndToolBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(24, 24));
  const TBBUTTON buttons[] = {
      {0, ID_RTF_FONT, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
      {1, ID_RTF_BOLD, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0},
      {2, ID_RTF_ITALIC, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0},
      {3, ID_RTF_UNDERLINE, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0},
      {4, ID_RTF_COLOUR, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
  };
  SendMessageW(m_wndToolBar, TB_ADDBUTTONSW, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
  SIZE size{};
  SendMessageW(m_wndToolBar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
  SetWindowPos(m_wndToolBar, nullptr, 0, 0, size.cx, std::max<LONG>(size.cy, 24), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Every attribute set, so that no run inherits the control's own default
// (bold System under Wine) and new texts are saved as they look.
void CMyRtfDlg::ApplyDefaultFormat() {
  CHARFORMATW format{};
  format.cbSize = sizeof(format);
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR |
                  CFM_PROTECTED | CFM_OFFSET | CFM_CHARSET;
  format.dwEffects = CFE_AUTOCOLOR;
  int tenths = int(GetAppProfileInt(L"app", L"rtffontsize", kDefaultSizeTenths));
  if (tenths < 10 || tenths > 16380) tenths = kDefaultSizeTenths;
  format.yHeight = tenths * 2;
  format.bCharSet = DEFAULT_CHARSET;
  format.bPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  std::wstring face = DefaultFaceName();
  wcsncpy(format.szFaceName, face.c_str(), LF_FACESIZE - 1);
  if (IsJapaneseSystem()) format.bCharSet = SHIFTJIS_CHARSET;
  HWND edit = EditCtrl();
  SendMessageW(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  SendMessageW(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

void CMyRtfDlg::EnterReadOnlyMode() {
  m_bReadOnly = true;
  SendMessageW(EditCtrl(), EM_SETREADONLY, TRUE, 0);
  if (m_wndToolBar) ShowWindow(m_wndToolBar, SW_HIDE);
  ShowWindow(Item(IDOK), SW_HIDE);
  ShowWindow(Item(IDC_RTF_PREVIEW), SW_HIDE);  // nothing is saved to preview
  SetItemText(IDCANCEL, LoadStringPair(IDS_RTF_CLOSE_JA, IDS_RTF_CLOSE_EN));
  SetText(LoadStringPair(IDS_RTF_VIEW_CAPTION_JA, IDS_RTF_VIEW_CAPTION_EN));
}

void CMyRtfDlg::Layout(int width, int height) {
  HWND edit = EditCtrl();
  if (!edit || width <= 0 || height <= 0) return;
  RECT rect;
  GetWindowRect(edit, &rect);
  MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&rect), 2);
  int left = rect.left, top = rect.top;
  MoveWindow(edit, left, top, std::max(0, width - 2 * left), std::max(0, height - left - top), TRUE);
}

bool CMyRtfDlg::Load() {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!LoadFileData(m_strPath, data, size)) return false;
  StreamSource source{data, size};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, StreamInFromMemory};
  SendMessageW(EditCtrl(), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  free(data);
  return stream.dwError == 0;
}

// Written beside the file and then put in its place: a failed save leaves the
// previous text as it was.
bool CMyRtfDlg::Save() {
  if (m_bReadOnly) return false;
  std::string rtf;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&rtf), 0, StreamOutToString};
  SendMessageW(EditCtrl(), EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  if (stream.dwError != 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  if (!WriteFileData(m_strPath, rtf.data(), rtf.size())) return false;
  SendMessageW(EditCtrl(), EM_SETMODIFY, FALSE, 0);
  m_bSaved = true;
  return true;
}

bool CMyRtfDlg::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_RTF_CHANGED:
      RestartPreviewTimer();
      return true;
    case WM_TIMER:
      if (m.wParam != kPreviewTimer) return false;
      OnPreviewTimer();
      return true;
    case WM_SIZE:
      if (m.wParam != SIZE_MINIMIZED) Layout(LOWORD(m.lParam), HIWORD(m.lParam));
      return false;
    case WM_LBUTTONDOWN:
      // A click beside the text: from now on the buttons follow the caret.
      m_bClicked = 1;
      SetFocus(EditCtrl());
      SendMessageW(EditCtrl(), EM_HIDESELECTION, TRUE, 0);
      UpdateToolBarChecks();
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
  }
  return false;
}

bool CMyRtfDlg::OnCommand(UINT id, UINT code, HWND control) {
  switch (id) {
    case ID_RTF_BOLD: OnBold(); return true;
    case ID_RTF_ITALIC: OnItalicOrUnderline(CFM_ITALIC, CFE_ITALIC, m_bItalicNext); return true;
    case ID_RTF_UNDERLINE: OnItalicOrUnderline(CFM_UNDERLINE, CFE_UNDERLINE, m_bUnderlineNext); return true;
    case ID_RTF_COLOUR: OnColour(); return true;
    case ID_RTF_FONT: OnFont(); return true;
    case ID_RTF_COPY: SendMessageW(EditCtrl(), WM_COPY, 0, 0); return true;
    case ID_RTF_PASTE: SendMessageW(EditCtrl(), WM_PASTE, 0, 0); return true;
    case IDC_RTF_PREVIEW:
      if (code != BN_CLICKED) return false;
      m_bPreview = IsChecked(IDC_RTF_PREVIEW) ? 1 : 0;
      RestartPreviewTimer();
      return true;
  }
  return false;
}

bool CMyRtfDlg::OnNotify(NMHDR& header, LRESULT& result) {
  if (header.code == NM_CUSTOMDRAW && header.hwndFrom == m_wndToolBar) {
    // The toolbar draws its buttons without frames here: each gets its
    // edge, sunk while it is checked or pressed.
    auto& draw = reinterpret_cast<NMCUSTOMDRAW&>(header);
    if (draw.dwDrawStage == CDDS_PREPAINT) {
      result = CDRF_NOTIFYITEMDRAW;
    } else if (draw.dwDrawStage == CDDS_ITEMPREPAINT) {
      result = CDRF_NOTIFYPOSTPAINT;
    } else if (draw.dwDrawStage == CDDS_ITEMPOSTPAINT) {
      const bool down = (draw.uItemState & (CDIS_CHECKED | CDIS_SELECTED)) != 0;
      DrawEdge(draw.hdc, &draw.rc, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
      result = CDRF_DODEFAULT;
    } else {
      result = CDRF_DODEFAULT;
    }
    return true;
  }
  if (header.code == TTN_GETDISPINFOW) {
    static std::wstring tip;  // must outlive the notification
    tip = ToolTipText(UINT(header.idFrom));
    auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
    info.lpszText = tip.data();
    info.hinst = nullptr;
    return true;
  }
  if (header.code == EN_SELCHANGE && header.hwndFrom == EditCtrl()) {
    UpdateToolBarChecks();
    return true;
  }
  return false;
}

void CMyRtfDlg::RestartPreviewTimer() {
  if (m_nTimer) KillTimer(hwnd(), m_nTimer);
  m_nTimer = SetTimer(hwnd(), kPreviewTimer, kPreviewDelay, nullptr);
}

void CMyRtfDlg::OnPreviewTimer() {
  KillTimer(hwnd(), m_nTimer);
  m_nTimer = 0;
  if (!m_bPreview || m_bReadOnly) return;
  // A preview that cannot be saved is tried again at the next change; OK tells.
  if (Save() && m_nMode == kModeFrameText && m_pOwner) PostMessageW(m_pOwner, WM_RTF_PREVIEW_SAVED, 0, 0);
}

void CMyRtfDlg::OnOK() {
  // A preference: one that cannot be stored is as before at the next start.
  WriteAppProfileInt(L"app", L"rtpreviw", m_bPreview);
  if (m_bReadOnly) {
    EndDialog(IDCANCEL);
    return;
  }
  if (!Save()) {
    // The text stays open: the user may try again or cancel.
    ShowWriteError(hwnd(), m_strPath, GetLastError());
    return;
  }
  m_bConfirmed = true;
  EndDialog(IDOK);
}

void CMyRtfDlg::OnCancel() { EndDialog(IDCANCEL); }

// An empty text confirmed with OK removes its file (so an empty new text adds
// nothing); a cancelled edit leaves no file that was not there before it. A
// text that merely failed to load is never deleted.
void CMyRtfDlg::OnDestroy() {
  if (m_nTimer) KillTimer(hwnd(), m_nTimer);
  m_nTimer = 0;
  if (!m_bReadOnly) {
    bool empty = GetWindowTextLengthW(EditCtrl()) == 0;
    bool createdHere = !m_bExisted && PathExists(m_strPath) == kPathFile;
    // An empty text, or one made only by this dialog: when it stays, it shows nothing new.
    if ((m_bConfirmed && empty) || (!m_bConfirmed && createdHere)) DeleteFileForce(m_strPath);
  }
  if (m_imageList) ImageList_Destroy(m_imageList);
  m_imageList = nullptr;
}

CHARFORMATW& CMyRtfDlg::SelectionFormat() {
  m_format = {};
  m_format.cbSize = sizeof(m_format);
  SendMessageW(EditCtrl(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&m_format));
  return m_format;
}

void CMyRtfDlg::ApplyToSelection(CHARFORMATW& format) {
  SendMessageW(EditCtrl(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SetFocus(EditCtrl());
  UpdateToolBarChecks();
}

void CMyRtfDlg::OnBold() {
  CHARFORMATW& format = SelectionFormat();
  if (format.dwMask & CFM_BOLD) {
    format.dwEffects ^= CFE_BOLD;
  } else {
    format.dwEffects |= CFE_BOLD;
  }
  format.dwMask = CFM_BOLD;
  ApplyToSelection(format);
}

void CMyRtfDlg::OnItalicOrUnderline(DWORD mask, DWORD effect, int32_t& next) {
  CHARFORMATW& format = SelectionFormat();
  format.dwMask = mask;
  format.dwEffects = next ? effect : 0;
  next = next ? 0 : 1;
  ApplyToSelection(format);
}

// Only a chosen colour is applied: a cancelled choice leaves the text as it was.
void CMyRtfDlg::OnColour() {
  CHARFORMATW& format = SelectionFormat();
  COLORREF colour = (format.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : format.crTextColor;
  bool chosen = false;
  if (g_colourChooser) {
    chosen = g_colourChooser(hwnd(), colour);
  } else {
    static COLORREF custom[16] = {};
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = hwnd();
    choose.rgbResult = colour;
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT;
    chosen = ChooseColorW(&choose) != FALSE;
    colour = choose.rgbResult;
  }
  if (!chosen) return;
  format.dwMask = CFM_COLOR;
  format.dwEffects &= ~CFE_AUTOCOLOR;
  format.crTextColor = colour;
  ApplyToSelection(format);
}

void CMyRtfDlg::OnFont() {
  CHARFORMATW& format = SelectionFormat();
  LOGFONTW font{};
  HDC screen = GetDC(nullptr);
  font.lfHeight = -MulDiv(int(format.yHeight), GetDeviceCaps(screen, LOGPIXELSY), 1440);
  ReleaseDC(nullptr, screen);
  font.lfWeight = (format.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  font.lfItalic = (format.dwEffects & CFE_ITALIC) ? TRUE : FALSE;
  font.lfCharSet = format.bCharSet;
  font.lfPitchAndFamily = format.bPitchAndFamily;
  wcsncpy(font.lfFaceName, format.szFaceName, LF_FACESIZE - 1);
  // The dialog lists installed faces only: a name the system substitutes
  // ("ＭＳ ゴシック" where another font stands in) would start it on its
  // first entry.
  InstalledFace(font);

  bool setDefault = false;
  CHOOSEFONTW choose{};
  choose.lStructSize = sizeof(choose);
  choose.hwndOwner = hwnd();
  choose.lpLogFont = &font;
  // Vertical ("@") faces are for vertical writing, which the text never uses.
  choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOSCRIPTSEL | CF_NOVERTFONTS | CF_ENABLETEMPLATE |
                 CF_ENABLEHOOK;
  choose.hInstance = Resources();
  choose.lpTemplateName = MAKEINTRESOURCEW(IsJapaneseSystem() ? IDD_RTF_FONT_JA : IDD_RTF_FONT_EN);
  choose.lpfnHook = FontDialogHook;
  choose.lCustData = reinterpret_cast<LPARAM>(&setDefault);
  if (!ChooseFontW(&choose)) return;

  format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET;
  wcsncpy(format.szFaceName, font.lfFaceName, LF_FACESIZE - 1);
  format.szFaceName[LF_FACESIZE - 1] = 0;
  format.yHeight = choose.iPointSize * 2;
  format.bCharSet = font.lfCharSet;
  ApplyToSelection(format);
  if (setDefault) {
    // A preference: one that cannot be stored is as before at the next start.
    WriteAppProfileString(L"app", L"rtffontname", font.lfFaceName);
    WriteAppProfileInt(L"app", L"rtffontsize", choose.iPointSize);
  }
}

// The check buttons show the selection's attributes; a mixed selection keeps
// them as they are; an empty selection follows the caret only after a click
// beside the text, and shows them released before.
void CMyRtfDlg::UpdateToolBarChecks() {
  if (!m_wndToolBar) return;
  CHARRANGE range{};
  SendMessageW(EditCtrl(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  bool empty = range.cpMin == range.cpMax;
  CHARFORMATW format{};
  format.cbSize = sizeof(format);
  SendMessageW(EditCtrl(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  const struct {
    UINT id;
    DWORD mask;
    DWORD effect;
  } checks[] = {{ID_RTF_BOLD, CFM_BOLD, CFE_BOLD},
                {ID_RTF_ITALIC, CFM_ITALIC, CFE_ITALIC},
                {ID_RTF_UNDERLINE, CFM_UNDERLINE, CFE_UNDERLINE}};
  for (const auto& check : checks) {
    if (empty && !m_bClicked) {
      SendMessageW(m_wndToolBar, TB_CHECKBUTTON, check.id, FALSE);
    } else if (format.dwMask & check.mask) {
      SendMessageW(m_wndToolBar, TB_CHECKBUTTON, check.id, (format.dwEffects & check.effect) ? TRUE : FALSE);
    }
  }
}

INT_PTR RunRichTextEditor(HWND owner, const std::wstring& path, bool frameText) {
  return CMyRtfDlg(owner, path, frameText ? CMyRtfDlg::kModeFrameText : CMyRtfDlg::kModeObject).DoModal(owner);
}

void ShowRichText(HWND owner, const std::wstring& path) {
  CMyRtfDlg dlg(owner, path, CMyRtfDlg::kModeFrameText);
  dlg.ShowOnly();
  dlg.DoModal(owner);
}
