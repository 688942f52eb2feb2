/*
 * Asks the questions of the add-object flows, one small modal dialog each, and supplies the
 * translucent band shown while a link area is dragged. A dialog sets its controls up when it
 * opens, and OK copies the answer into members before closing, so callers read them only after
 * IDOK. The spread and clip art dialogs also paint their own previews from draw messages. Clip art
 * choices all go through one category table, whose order must match that of the combo box.
 */
#include "editor/shell/add_object_dlgs.h"

#include <commdlg.h>

#include <algorithm>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/page_render.h"
#include "bookmodel/portable/book_profile.h"
#include "bookmodel/portable/spread_objects.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/rich_text.h"
#include "resources/book_shape_ids.h"

namespace {

constexpr COLORREF kItemFrame = RGB(192, 192, 192);
// Added to the cell height of a row: a cell of 64 gives a row of 72, with 4 pixels above and below
// the picture.
constexpr int kItemPadding = 8;


struct ObjectRadio {
  int id;
  addobject::ObjectChoice choice;
};
// OK walks this table, so a new choice needs a row here. Rows whose button is absent from the
// dialog's template are skipped.
constexpr ObjectRadio kObjectRadios[] = {
    {IDC_OBJECT_FILE, addobject::kChoiceFile},        {IDC_OBJECT_TEXT, addobject::kChoiceText},
    {IDC_OBJECT_CLIP_ART, addobject::kChoiceClipArt}, {IDC_OBJECT_SHAPE, addobject::kChoiceShape},
    {IDC_OBJECT_LINK, addobject::kChoiceLink},
};

const ClipArtCategory& Category(int index) {
  size_t count = 0;
  const ClipArtCategory* all = GetClipArtCategories(&count);
  // Brings any index into the table: -1 gives the first category, one past the end the last. The
  // table must have at least one entry.
  return all[std::clamp<size_t>(size_t(std::max(index, 0)), 0, count - 1)];
}

// On Windows both character types have 16 bits, so copying unit by unit keeps the text intact,
// surrogate pairs included.
std::wstring Wide(const char16_t* text) { return std::wstring(text, text + std::char_traits<char16_t>::length(text)); }

}  // namespace

// What to add.

CSelObjectDlg::CSelObjectDlg(int edition, bool restricted)
    : CDialog(IsLedgerEdition(edition) ? DialogTemplate(IDD_SEL_OBJECT_LEDGER)
                                       : DialogTemplate(IDD_SEL_OBJECT_JA, IDD_SEL_OBJECT_EN)),
      m_bRestricted(restricted) {}

bool CSelObjectDlg::OnInitDialog() {
  SetChecked(IDC_OBJECT_FILE, true);
  if (m_bRestricted) {
    SetItemText(IDC_OBJECT_FILE, IsJapaneseSystem() || GetDlgItem(hwnd(), IDC_OBJECT_SHAPE) ? L"画像" : L"Image");
    // The link button may be absent from the template. Where it exists it is disabled, and OK
    // passes over disabled buttons.
    if (HWND link = Item(IDC_OBJECT_LINK)) EnableWindow(link, FALSE);
  }
  CenterOnOwner();
  return true;
}

void CSelObjectDlg::OnOK() {
  m_nChoice = addobject::kChoiceNone;
  for (const ObjectRadio& r : kObjectRadios)
    if (Item(r.id) && IsWindowEnabled(Item(r.id)) && IsChecked(r.id)) m_nChoice = r.choice;
  // Without a usable choice the dialog ends as if cancelled, so IDOK always comes with a real
  // choice.
  EndDialog(m_nChoice == addobject::kChoiceNone ? IDCANCEL : IDOK);
}

// An address.

bool CUrlDlg::OnInitDialog() {
  // Limits what the user can type or paste to 255 characters.
  SendMessageW(Item(IDC_URL_EDIT), EM_LIMITTEXT, 255, 0);
  CenterOnOwner();
  return true;
}

void CUrlDlg::OnOK() {
  // An empty address is let through; the flows that open this dialog treat it as giving up.
  m_strUrl = ItemText(IDC_URL_EDIT);
  EndDialog(IDOK);
}

// The target spread.

CSelectSpDlg::CSelectSpDlg(CBook& book, int start)
    : CDialog(DialogTemplate(IDD_SELECT_SPREAD_JA, IDD_SELECT_SPREAD_EN)), m_nSpread(start), m_book(book) {}

CSelectSpDlg::~CSelectSpDlg() = default;

bool CSelectSpDlg::OnInitDialog() {
  // The preview is drawn by the dialog.
  HWND preview = Item(IDC_SPREAD_PREVIEW);
  // The type bits of a static control are one value, not separate flags, so the old type is
  // cleared before owner drawing is set.
  SetWindowLongPtrW(preview, GWL_STYLE, (GetWindowLongPtrW(preview, GWL_STYLE) & ~SS_TYPEMASK) | SS_OWNERDRAW);
  // A step of zero passes the given start through the same range rule as the buttons use.
  m_nSpread = addobject::StepSpread(m_nSpread, 0, m_book.GetSpreadCount());
  UpdateChoice();
  CenterOnOwner();
  return true;
}

bool CSelectSpDlg::OnCommand(UINT id, UINT code, HWND) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_SPREAD_DOWN10: Step(-10); return true;
    case IDC_SPREAD_DOWN1: Step(-1); return true;
    case IDC_SPREAD_UP1: Step(1); return true;
    case IDC_SPREAD_UP10: Step(10); return true;
  }
  return false;
}

bool CSelectSpDlg::OnMessage(Msg& m) {
  if (m.id == WM_DRAWITEM && m.wParam == IDC_SPREAD_PREVIEW) {
    DrawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam));
    // The result tells Windows that the item has been drawn.
    m.result = TRUE;
    return true;
  }
  return false;
}

void CSelectSpDlg::Step(int step) {
  const int next = addobject::StepSpread(m_nSpread, step, m_book.GetSpreadCount());
  // At either end of the book a step may change nothing, and then the rendered preview is kept.
  if (next == m_nSpread) return;
  m_nSpread = next;
  // The image shows the old spread; dropping it makes the next paint render the new one.
  m_pPreview.reset();
  UpdateChoice();
}

void CSelectSpDlg::UpdateChoice() {
  const addobject::SpreadSteps steps = addobject::EnabledSteps(m_nSpread, m_book.GetSpreadCount());
  // A button that is about to be disabled must not keep the focus.
  EnableWindow(Item(IDC_SPREAD_DOWN10), steps.down10);
  EnableWindow(Item(IDC_SPREAD_DOWN1), steps.down1);
  EnableWindow(Item(IDC_SPREAD_UP1), steps.up1);
  EnableWindow(Item(IDC_SPREAD_UP10), steps.up10);
  // Checked after all four buttons are set, since stepping to an end can disable the very button
  // just clicked. The keyboard would be dead with the focus on it.
  HWND focus = GetFocus();
  if (focus && !IsWindowEnabled(focus)) SetFocus(Item(IDOK));
  // Spreads count from 0 and pages from 1: spread 0 reads 1,2 and spread 3 reads 7,8.
  SetItemText(IDC_SPREAD_LABEL, FormatText(IsJapaneseSystem() ? L"%d,%d ページ" : L"%d,%d page", 2 * m_nSpread + 1,
                                           2 * m_nSpread + 2));
  InvalidateRect(Item(IDC_SPREAD_PREVIEW), nullptr, TRUE);
}

void CSelectSpDlg::DrawPreview(const DRAWITEMSTRUCT& item) {
  const RECT area = item.rcItem;
  FillRect(item.hDC, &area, HBRUSH(GetStockObject(WHITE_BRUSH)));
  // Rendered at the first paint after a change and then kept, so later paints only scale the
  // image.
  if (!m_pPreview) {
    // Not collected: the page viewer keeps the frame infos of the spread it shows.
    _RENDERINFO info;
    info.profile = &m_book.m_profile;
    info.index = m_nSpread;
    info.finalOutput = 1;
    info.quality = 1;
    m_pPreview.reset(RenderPageImage(&info, &m_book));
  }
  // A failed render leaves the white background.
  if (!m_pPreview || m_pPreview->IsNull()) return;
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  const int iw = m_pPreview->GetWidth(), ih = m_pPreview->GetHeight();
  if (aw <= 0 || ah <= 0 || iw <= 0 || ih <= 0) return;
  // Fits the width first, then the height if that is too tall. An image of 1000 by 800 in 200 by
  // 100 would be 160 high, so it becomes 125 by 100. The products are taken in 64 bits so that
  // they can't overflow.
  int w = aw, h = int(int64_t(ih) * aw / iw);
  if (h > ah) {
    h = ah;
    w = int(int64_t(iw) * ah / ih);
  }
  const RECT dst = {area.left + (aw - w) / 2, area.top + (ah - h) / 2, area.left + (aw - w) / 2 + w,
                    area.top + (ah - h) / 2 + h};
  m_pPreview->DrawHighQuality(item.hDC, dst);
}

// Clip art.

CCaDlg::CCaDlg() : CDialog(DialogTemplate(IDD_CLIP_ART_JA, IDD_CLIP_ART_EN)) {}

bool CCaDlg::OnInitDialog() {
  size_t count = 0;
  const ClipArtCategory* all = GetClipArtCategories(&count);
  HWND combo = Item(IDC_CLIP_CATEGORY);
  const bool japanese = IsJapaneseSystem();
  for (size_t i = 0; i < count; ++i)
    SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(Wide(japanese ? all[i].nameJa : all[i].nameEn).c_str()));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  // Also records the shown category, without which DrawPicture draws nothing.
  FillPictures(0);
  SendMessageW(Item(IDC_CLIP_PICTURES), LB_SETCURSEL, 0, 0);
  CenterOnOwner();
  return true;
}

bool CCaDlg::OnCommand(UINT id, UINT code, HWND) {
  if (id == IDC_CLIP_CATEGORY && code == CBN_SELCHANGE) {
    FillPictures(int(SendMessageW(Item(IDC_CLIP_CATEGORY), CB_GETCURSEL, 0, 0)));
    return true;
  }
  return false;
}

bool CCaDlg::OnMessage(Msg& m) {
  if (m.id == WM_DRAWITEM && m.wParam == IDC_CLIP_PICTURES) {
    DrawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam));
    m.result = TRUE;
    return true;
  }
  return false;
}

void CCaDlg::FillPictures(int index) {
  // The combo box reports -1 when nothing is selected; the list then stays as it is.
  if (index < 0) return;
  const ClipArtCategory& category = Category(index);
  HWND list = Item(IDC_CLIP_PICTURES);
  // Read before the list is emptied, which loses the selection. The position is kept if the new
  // category has it: item 5 falls back to 0 in a category of four.
  const int selected = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // The rows carry no text; the list needs only their number, because DrawPicture works from the
  // item index.
  for (int i = 0; i < category.items; ++i) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(L""));
  // Rows of an owner-drawn list with fixed height share one height, so setting it for item 0
  // covers them all.
  SendMessageW(list, LB_SETITEMHEIGHT, 0, category.cellHeight + kItemPadding);
  SendMessageW(list, LB_SETCURSEL, selected >= 0 && selected < category.items ? selected : 0, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  m_nShownCategory = index;
}

void CCaDlg::DrawPicture(const DRAWITEMSTRUCT& item) {
  // Windows sends item -1 when an empty list has to show its focus.
  if (int(item.itemID) < 0 || m_nShownCategory < 0) return;
  const ClipArtCategory& category = Category(m_nShownCategory);
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (item.itemState & ODS_SELECTED) {
    // The selection mark the other picture lists show, at the left edge.
    if (HBITMAP selection = LoadBitmapW(module, MAKEINTRESOURCEW(IDB_LIST_SELECTED))) {
      BITMAP bm = {};
      GetObjectW(selection, sizeof bm, &bm);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, selection);
      BitBlt(dc, r.left + 2, (r.top + r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
      // A bitmap can't be deleted while it is selected into a device context, so the old one goes
      // back first.
      SelectObject(memory, old);
      DeleteDC(memory);
      DeleteObject(selection);
    }
  }
  const int cw = category.cellWidth, ch = category.cellHeight;
  const int x = (r.left + r.right - cw) / 2, y = (r.top + r.bottom - ch) / 2;
  const RECT picture = {x, y, x + cw, y + ch};
  if (HBITMAP strip = LoadBitmapW(module, MAKEINTRESOURCEW(category.bitmapId))) {
    // A category's pictures lie side by side in one strip: with cells 64 wide, item 3 spans 192 to
    // 256.
    const RECT cell = {int(item.itemID) * cw, 0, int(item.itemID + 1) * cw, ch};
    DrawTransparentBitmap(dc, picture, strip, cell);
    DeleteObject(strip);
  }
  // One pixel outside the picture on each side, so the frame doesn't cover it.
  RECT frame = {picture.left - 1, picture.top - 1, picture.right + 1, picture.bottom + 1};
  HBRUSH border = CreateSolidBrush(kItemFrame);
  FrameRect(dc, &frame, border);
  DeleteObject(border);
  if (item.itemState & ODS_FOCUS)
    DrawFocusRect(dc, &r);
  else
    DrawDropShadow(frame, 4, dc, 4, 0.5);
}

void CCaDlg::OnOK() {
  const int index = int(SendMessageW(Item(IDC_CLIP_CATEGORY), CB_GETCURSEL, 0, 0));
  const int item = int(SendMessageW(Item(IDC_CLIP_PICTURES), LB_GETCURSEL, 0, 0));
  // Both controls answer -1 when nothing is selected, and half an answer is treated as Cancel.
  if (index < 0 || item < 0) {
    EndDialog(IDCANCEL);
    return;
  }
  // The caller gets the strip's bitmap id, not the position in the combo box.
  m_nCategory = Category(index).bitmapId;
  m_nItem = item;
  EndDialog(IDOK);
}

// Shapes.

bool CSelShapeDlg::OnInitDialog() {
  SetChecked(IDC_SHAPE_ARROW, true);
  CenterOnOwner();
  return true;
}

bool CSelShapeDlg::OnCommand(UINT id, UINT code, HWND) {
  // Clicking a picture selects its radio button. Both sets of five ids run in the same order, so
  // the third picture, offset 2, checks the third button.
  if (code != STN_CLICKED || id < IDC_SHAPE_PICTURE_FIRST || id >= IDC_SHAPE_PICTURE_FIRST + 5) return false;
  SetRadioIndex(IDC_SHAPE_ARROW, IDC_SHAPE_ARROW + 4, int(id - IDC_SHAPE_PICTURE_FIRST));
  return true;
}

void CSelShapeDlg::OnOK() {
  // The button's position is the shape kind itself, so the order of the buttons must match the
  // kinds. No selection falls back to 0.
  m_nKind = std::max(0, RadioIndex(IDC_SHAPE_ARROW, IDC_SHAPE_ARROW + 4));
  EndDialog(IDOK);
}

bool CSetShapeDlg::OnInitDialog() {
  // The instructions are consecutive string resources in the order of the kinds; the clamp keeps
  // the id within the five.
  SetItemText(IDC_SHAPE_INSTRUCTION, LoadResourceString(IDS_DRAW_ARROW + UINT(std::clamp(m_nKind, 0, 4))));
  SetChecked(IDC_WIDTH_MEDIUM, true);
  CenterOnOwner();
  return true;
}

bool CSetShapeDlg::OnCommand(UINT id, UINT code, HWND) {
  if (id != IDC_SHAPE_COLOUR || code != BN_CLICKED) return false;
  COLORREF custom[16];
  // The custom colours start as greys from 0 to 240 in steps of 16. The array is local, so changes
  // to it last only for this call.
  for (int i = 0; i < 16; ++i) custom[i] = RGB(16 * i, 16 * i, 16 * i);
  CHOOSECOLORW cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = hwnd();
  cc.rgbResult = m_crColour;
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  // Cancel leaves the earlier colour in place.
  if (ChooseColorW(&cc)) m_crColour = cc.rgbResult;
  return true;
}

void CSetShapeDlg::OnOK() {
  // Medium is the fallback when neither of the other two is checked.
  m_nWidth = IsChecked(IDC_WIDTH_THIN)    ? addobject::kShapeWidths[0]
             : IsChecked(IDC_WIDTH_THICK) ? addobject::kShapeWidths[2]
                                          : addobject::kShapeWidths[1];
  EndDialog(IDOK);
}

// The text-entry hint.

bool CHowToEntTxtDlg::OnInitDialog() {
  UINT text = 0;
  switch (m_nEdition) {
    case 2:
    case 9: text = IDS_HINT_LEDGER; break;
    case 3: text = IDS_HINT_STEWARD; break;
    case 7: text = IDS_HINT_OZK; break;
  }
  // Editions not listed above get an empty text.
  SetItemText(IDC_HINT_TEXT, text ? LoadResourceString(text) : L"");
  CenterOnOwner();
  return true;
}

void CHowToEntTxtDlg::OnOK() {
  m_bDontShow = IsChecked(IDC_HINT_DONT_SHOW);
  EndDialog(IDOK);
}

// The rubber band.

WindowClassSpec RectWnd::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwRectWnd";
  // The background brush is the band's whole content. Stock brushes belong to the system and need
  // no deletion.
  spec.background = HBRUSH(GetStockObject(WHITE_BRUSH));
  return spec;
}

bool RectWnd::Open(HWND owner, const RECT& screen) {
  // The band must not take the activation: the drawing loop still needs the keyboard for Escape.
  if (!Create(owner, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, screen)) return false;
  // Set before the window is shown, so that it doesn't flash up opaque.
  SetWindowAlpha(hwnd(), 50);
  ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd());
  return true;
}

void RectWnd::MoveTo(const RECT& screen) {
  // DragLinkArea doesn't look at the result of Open; without a window the moves do nothing and the
  // drag still yields its area.
  if (!hwnd()) return;
  SetWindowPos(hwnd(), nullptr, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Painted at once, so the band keeps up with the cursor while moves are still arriving.
  UpdateWindow(hwnd());
}

void InstallRichTextMeasure() {
  // Installs a callback that measures a text file at a zoom. It sets `bounds` only on success, so
  // callers must check the result first.
  SetRichTextMeasure([](const std::wstring& path, int zoom, RECT* bounds) {
    SIZE size = {0, 0};
    MeasureRichText(path, size, zoom);
    if (size.cx <= 0 || size.cy <= 0) return false;  // no text to show
    *bounds = {0, 0, size.cx, size.cy};
    return true;
  });
}
