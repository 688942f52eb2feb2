// The layout flow of the book settings: predefined or custom, the predefined
// layout dialog, and turning an edited or loaded custom layout into the
// book's "layout.2".
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/layouts.h"
#include "editor/dialogs/book_shape_common.h"
#include "editor/dialogs/book_shape_dialogs.h"
#include "editor/dialogs/portable/book_shape.h"
#include "editor/dialogs/user_layout_dlg.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/img.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "framework/dialog.h"
#include "resources/book_shape_ids.h"
#include "resources/bookmodel_ids.h"

using namespace bookshape;

namespace {

// WM_MEASUREITEM reports this row height and DrawLayoutItem fits its picture into 16 pixels less,
// so 112; both follow when it changes.
constexpr int kLayoutItemHeight = 128;
// The array index is the stored margin position. OnInitDialog turns a position into a radio button
// with it and OnOK turns the checked button back, so the order has to stay.
constexpr int kMarginRadios[4] = {IDC_MARGIN_POS0, IDC_MARGIN_POS1, IDC_MARGIN_POS2, IDC_MARGIN_POS3};

// Predefined (1) or custom (2).
class CLayoutSelDlg : public CDialog {
 public:
  // The caller owns the int behind kind and has to keep it alive while the dialog runs. It is
  // written in OnOK alone, so a cancel leaves the old value.
  explicit CLayoutSelDlg(int* kind) : CDialog(DialogTemplate(IDD_LAYOUT_SEL_JA, IDD_LAYOUT_SEL_EN)), kind_(kind) {}

 protected:
  bool OnInitDialog() override {
    // A value other than 2 selects the predefined button, so the dialog opens with one button
    // checked whatever the caller passes.
    CheckRadioButton(hwnd(), IDC_LAYOUT_DEFAULT, IDC_LAYOUT_CUSTOM,
                     *kind_ == 2 ? IDC_LAYOUT_CUSTOM : IDC_LAYOUT_DEFAULT);
    return true;
  }
  void OnOK() override {
    *kind_ = IsChecked(IDC_LAYOUT_DEFAULT) ? 1 : 2;
    EndDialog(IDOK);
  }

 private:
  int* kind_;
};

// The group is used as an array index without a check, so it has to be between 0 and kLayoutGroups
// - 1. Copying stops at a zero or after 32 characters, which also handles a name that fills its
// field with no terminator.
std::wstring GroupName(int group) {
  const _LAYOUTGROUP& g = GetLayoutGroups()[group];
  const char16_t* name = IsJapaneseSystem() ? g.nameJa : g.nameEn;
  std::wstring out;
  for (size_t i = 0; i < 32 && name[i]; ++i) out.push_back(wchar_t(name[i]));
  return out;
}

// Draws a layout's areas (photo and text rectangles) into `rect`.
void DrawAreas(HDC dc, const RECT& rect, const CFramePos* areas, int count) {
  // The frame rectangles are calculated for a spread of this size starting at 0,0, which is why
  // rect.left and rect.top are added to each one before drawing.
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  HBRUSH photo = CreateSolidBrush(RGB(224, 255, 255)), text = CreateSolidBrush(RGB(255, 224, 255));
  HBRUSH fold = CreateSolidBrush(RGB(220, 220, 220));
  // A line one pixel wide marks the fold. It is drawn before the areas, so a photo that crosses
  // the middle of the spread covers it.
  const RECT middle = {rect.left + w / 2, rect.top, rect.left + w / 2 + 1, rect.bottom};
  FillRect(dc, &middle, fold);
  for (int i = 0; i < count; ++i) {
    SpreadRect p;
    CalcFrameImageRect(areas[i], nullptr, w, h, &p, false);
    RECT r = {rect.left + p.left, rect.top + p.top, rect.left + p.right, rect.top + p.bottom};
    FillRect(dc, &r, photo);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // An area without text has an empty rectangle and gets no text box. Where text and photo
    // overlap, the text stays visible because it is filled last.
    if (!areas[i].text.IsEmpty()) {
      CalcFrameTextRect(areas[i], nullptr, w, h, &p, false);
      RECT t = {rect.left + p.left, rect.top + p.top, rect.left + p.right, rect.top + p.bottom};
      FillRect(dc, &t, text);
    }
  }
  // The three brushes made above belong to this function and would leak GDI handles on each redraw
  // if they were not deleted; the gray one is a stock object and needs no deletion.
  DeleteObject(photo);
  DeleteObject(text);
  DeleteObject(fold);
}

// One predefined layout with the page numbers and the binding margin.
class CDefLayoutDlg : public CDialog {
 public:
  // The value holds the group in its upper half and the slot in its lower half. LayoutStart
  // replaces an out-of-range part by 0, so group_ is a valid array index from the start. The style
  // and margin are copies, and the profile's own are set in OnOK.
  CDefLayoutDlg(CBookWnd& book, int32_t* value)
      : CDialog(DialogTemplate(IDD_DEF_LAYOUT_JA, IDD_DEF_LAYOUT_EN)),
        book_(book),
        value_(value),
        style_(book.m_profile.PageNumberStyle()),
        margin_(book.m_profile.Margin()) {
    const Pair start = UnpackChoice(*value);
    const Pair clamped = LayoutStart(start.high, start.low);
    group_ = clamped.high;
    index_ = clamped.low;
  }

 protected:
  bool OnInitDialog() override {
    // The position in the combo box is used as the group number, both for CB_SETCURSEL and in
    // OnCommand, so the box has to keep the order of insertion.
    for (int g = 0; g < kLayoutGroups; ++g)
      SendDlgItemMessageW(hwnd(), IDC_LAYOUT_GROUP, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GroupName(g).c_str()));
    SendDlgItemMessageW(hwnd(), IDC_LAYOUT_GROUP, CB_SETCURSEL, group_, 0);
    FillList();
    // The four cell controls serve as placeholders: their rectangles are kept in client
    // coordinates for PaintMarginCells, then the controls are hidden so they do not cover the
    // painted pictures.
    for (int i = 0; i < 4; ++i) {
      HWND cell = Item(IDC_MARGIN_CELL0 + i);
      GetWindowRect(cell, &cells_[i]);
      MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&cells_[i]), 2);
      ShowWindow(cell, SW_HIDE);
    }
    numbers_.Init(hwnd(), style_, book_.m_profile.PageNumbersHidden());
    const int pos = margin_.position >= 1 && margin_.position <= 3 ? margin_.position : 0;
    CheckRadioButton(hwnd(), IDC_MARGIN_POS0, IDC_MARGIN_POS3, kMarginRadios[pos]);
    // An amount outside the slider's range is pulled in, and OnOK stores the result. A stored 25
    // opens as 20 and becomes 20 in the profile after OK, even if the slider was not moved.
    amount_ = std::clamp<int>(margin_.amount, 0, 20);
    SetTrackbar(hwnd(), IDC_MARGIN_AMOUNT, 0, 20, amount_);
    SetDlgItemInt(hwnd(), IDC_MARGIN_AMOUNT_VALUE, UINT(amount_), FALSE);
    return true;
  }

  bool OnCommand(UINT id, UINT code, HWND) override {
    if (id == IDC_SHOW_PAGE_NUMBER && code == BN_CLICKED) {
      numbers_.Enable(hwnd(), IsChecked(IDC_SHOW_PAGE_NUMBER));
      return true;
    }
    if (id == IDC_LAYOUT_LIST && code == LBN_SELCHANGE) {
      const LRESULT sel = SendDlgItemMessageW(hwnd(), IDC_LAYOUT_LIST, LB_GETCURSEL, 0, 0);
      // LB_ERR means that no row is selected; the last index is then kept rather than replaced by
      // -1.
      if (sel != LB_ERR) index_ = int(sel);
      return true;
    }
    if (id == IDC_LAYOUT_GROUP && code == CBN_SELCHANGE) {
      const LRESULT sel = SendDlgItemMessageW(hwnd(), IDC_LAYOUT_GROUP, CB_GETCURSEL, 0, 0);
      if (sel != CB_ERR && sel < kLayoutGroups) group_ = int(sel);
      // The group has to be set first, because FillList takes its number of rows from it.
      FillList();
      return true;
    }
    if (id == IDC_PAGE_NUMBER_FONT && code == BN_CLICKED) {
      numbers_.ChooseFont(hwnd(), style_, book_.m_profile.PageHeightForUse());
      return true;
    }
    return false;
  }

  bool OnMessage(Msg& m) override {
    switch (m.id) {
      case WM_HSCROLL: return OnHScroll(m.wParam, m.lParam);
      // BeginPaint also validates the update region; without the pair of calls Windows would keep
      // sending WM_PAINT.
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd(), &ps);
        numbers_.PaintPicture(dc);
        PaintMarginCells(dc);
        EndPaint(hwnd(), &ps);
        return true;
      }
      // For an owner-drawn list with fixed row height this message arrives while the dialog's
      // controls are being created, before OnInitDialog, so the answer must not depend on anything
      // set up there.
      case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam);
        if (item->CtlID != IDC_LAYOUT_LIST) return false;
        item->itemHeight = kLayoutItemHeight;
        m.result = TRUE;
        return true;
      }
      case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam);
        if (item->CtlID != IDC_LAYOUT_LIST) return false;
        DrawLayoutItem(*item);
        m.result = TRUE;
        return true;
      }
    }
    return false;
  }

  // The layout choice goes back to the caller through value_, while the page-number and margin
  // settings are written straight into the book's profile. A group without layouts keeps the
  // dialog open and writes nothing.
  void OnOK() override {
    if (GroupLayouts() == 0) return;
    *value_ = PackChoice(group_, index_);
    style_.position = numbers_.CheckedPosition(hwnd(), style_.position);
    _BOOKPROFILE& p = book_.m_profile;
    // The profile stores whether the numbers are hidden and the box asks whether to show them, so
    // the value is inverted: checked stores 0.
    p.SetU8(profile_offset::kPageNumbersHidden, IsChecked(IDC_SHOW_PAGE_NUMBER) ? 0 : 1);
    p.SetPageNumberStyle(style_);
    // Starting from the profile's margin keeps its position when none of the four buttons is
    // checked.
    BindingMargin margin = p.Margin();
    for (int i = 0; i < 4; ++i)
      if (IsChecked(kMarginRadios[i])) {
        margin.position = uint8_t(i);
        break;
      }
    margin.amount = int8_t(amount_);
    p.SetMargin(margin);
    EndDialog(IDOK);
  }

 private:
  int GroupLayouts() const { return GetLayoutGroups()[group_].layouts; }

  // Rebuilds the rows for the current group. The strings are row numbers, and DrawLayoutItem uses
  // the item ID as the slot whose areas it draws.
  void FillList() {
    HWND list = Item(IDC_LAYOUT_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < GroupLayouts(); ++i)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(i).c_str()));
    // The index stays as it was, also past this group's layouts.
    SendMessageW(list, LB_SETCURSEL, index_ < GroupLayouts() ? index_ : -1, 0);
    // Matches the test in OnOK: a group with no layouts offers nothing to confirm.
    EnableWindow(Item(IDOK), GroupLayouts() > 0);
  }

  void DrawLayoutItem(const DRAWITEMSTRUCT& item) {
    if (int(item.itemID) < 0 || int(item.itemID) >= GroupLayouts()) return;
    const _LAYOUTGROUP& g = GetLayoutGroups()[group_];
    const int itemW = item.rcItem.right - item.rcItem.left;
    // The picture shows a whole spread, so it is two pages wide: pages of 600 by 800 give 1200 by
    // 800. The lower limit of 1 keeps the target width positive in a very narrow list.
    SIZE pic = {2 * book_.m_profile.PageWidthForUse(), book_.m_profile.PageHeightForUse()};
    ScaleToFit(&pic, std::max(1, itemW - 48), kLayoutItemHeight - 16, true);
    // The count comes from the group table and is limited to the size of the areas array, so
    // DrawAreas cannot read past a slot.
    const int count = std::clamp<int>(g.positions, 0, kLayoutAreas);
    DrawPictureItem(item, pic, book_.m_profile.RightToLeft(), [&](HDC dc, const RECT& r) {
      DrawAreas(dc, r, g.slots[item.itemID].areas, count);
    });
  }

  // Both kinds of slider report through the same message. The page-number controls are asked
  // first, then the window handle in lParam tells whether the margin slider moved.
  bool OnHScroll(WPARAM wParam, LPARAM lParam) {
    if (numbers_.OnHScroll(hwnd(), wParam, lParam, style_.offset)) return true;
    if (reinterpret_cast<HWND>(lParam) != Item(IDC_MARGIN_AMOUNT)) return false;
    amount_ = StepTrackbar(hwnd(), IDC_MARGIN_AMOUNT, IDC_MARGIN_AMOUNT_VALUE, wParam, amount_, 0, 20);
    return true;
  }

  void PaintMarginCells(HDC dc) {
    HBITMAP cells = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_BINDING_MARGINS));
    if (!cells) return;
    BITMAP bm = {};
    GetObjectW(cells, sizeof bm, &bm);
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, cells);
    // The bitmap is a strip of four pictures of equal width. With a width of 200, cw is 50 and the
    // third cell is copied from x = 100.
    const int cw = bm.bmWidth / 4;
    for (int i = 0; i < 4; ++i) {
      const RECT& r = cells_[i];
      StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, src, i * cw, 0, cw, bm.bmHeight, SRCCOPY);
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    // The bitmap has to be out of the memory DC before it is deleted, because GDI does not delete
    // a bitmap that is still selected.
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(cells);
  }

  CBookWnd& book_;
  int32_t* value_;
  _PAGENUMSTYLE style_;
  BindingMargin margin_;
  int group_ = 0, index_ = 0, amount_ = 0;
  PageNumberControls numbers_;
  RECT cells_[4] = {};
};

std::wstring LayoutFilter() {
  return IsJapaneseSystem() ? L"レイアウトファイル (*.Q7LAYOUT)|*.Q7LAYOUT||" : L"Layout File (*.Q7LAYOUT)|*.Q7LAYOUT||";
}

// A layout file chosen by the user: its areas and page-number style, or a
// message and false; the book is not touched on failure.
bool LoadLayoutFileFor(HWND parent, CBookWnd& book, std::vector<CFramePos>& areas) {
  std::wstring path;
  if (!PickFile(parent, false, LayoutFilter(), nullptr, path)) return false;
  unsigned char* data = nullptr;
  size_t size = 0;
  // Starting as invalid sends a file that could not be loaded to the read-failed message below,
  // with no branch of its own.
  LayoutFileResult result = LayoutFileResult::kInvalid;
  _PAGENUMSTYLE style = book.m_profile.PageNumberStyle();
  if (LoadFileData(path, data, size)) {
    result = ParseLayoutFile(data, size, areas, &style);
    // The buffer filled by LoadFileData belongs to this function, which releases it as soon as
    // parsing is done.
    free(data);
  }
  if (result == LayoutFileResult::kUnsupportedVersion) {
    ShowMessageBox(parent, LoadStringPair(IDS_LAYOUT_UNSUPPORTED_JA, IDS_LAYOUT_UNSUPPORTED_EN), MB_ICONINFORMATION);
    return false;
  }
  if (result != LayoutFileResult::kRead || areas.empty()) {
    ShowMessageBox(parent, LoadStringPair(IDS_LAYOUT_READ_FAILED_JA, IDS_LAYOUT_READ_FAILED_EN), MB_ICONWARNING);
    return false;
  }
  book.m_profile.SetPageNumberStyle(style);
  return true;
}

// The layout file or master layout the editor asked for; a failed write is
// reported, the book gets the layout either way.
void SaveRequestedLayout(HWND parent, LayoutSaveTarget target, const std::vector<CFramePos>& areas) {
  std::wstring path;
  if (target == LayoutSaveTarget::kLayoutFile) {
    // Cancelling the file choice skips the file alone; RunCustomLayout goes on and gives the book
    // the layout.
    if (!PickFile(parent, true, LayoutFilter(), L"q7layout", path)) return;
  } else if (target == LayoutSaveTarget::kMasterLayout) {
    GetModuleFolder(path);
    path += L"mlayout";
  } else {
    return;
  }
  if (!WriteLayoutFile(path, areas))
    ShowMessageBox(parent, FormatText(LoadStringPair(IDS_LAYOUT_WRITE_FAILED_JA, IDS_LAYOUT_WRITE_FAILED_EN).c_str(),
                                      path.c_str()),
                   MB_ICONWARNING);
}

// The three kinds are half-page editing (0), whole-spread editing (1) and loading a file. Each
// ends with areas for both pages in the book's own direction, after which the saving steps are
// shared.
bool RunCustomLayout(HWND parent, CBookWnd& book) {
  std::vector<CFramePos> areas;
  book.CopyLayout(areas);
  const int kind = RunUserLayoutKindChoice(parent);
  if (kind < 0) return false;
  LayoutSaveTarget target = LayoutSaveTarget::kApplyOnly;
  _BOOKPROFILE& p = book.m_profile;
  const bool rtl = p.RightToLeft();
  if (kind == 0) {
    uint8_t* mirror = &p.bytes[profile_offset::kUserLayoutMirrored];
    PrepareHalfPage(areas, rtl, *mirror != 0);
    // Halving can leave nothing, as with a list of one area, so the editor gets a default area to
    // start from.
    if (areas.empty()) areas.push_back(NewArea());
    if (RunUserLayoutEditor(parent, book, true, areas, mirror, &target) != IDOK) return false;
    // The mirror byte lies inside the profile and was handed to the editor, so it is read again
    // after the editor closes; PrepareHalfPage used the value from before.
    FinishHalfPage(areas, rtl, *mirror != 0);
  } else if (kind == 1) {
    // A right-to-left book is edited as its mirror image and turned back after OK. Mirroring twice
    // restores the numbers: 500 to 2250 becomes 7750 to 9500, then 500 to 2250 again.
    if (rtl) MirrorAreas(areas, 10000);
    if (areas.empty()) areas.push_back(NewArea());
    if (RunUserLayoutEditor(parent, book, false, areas, nullptr, &target) != IDOK) return false;
    if (rtl) MirrorAreas(areas, 10000);
  } else {
    areas.clear();
    if (!LoadLayoutFileFor(parent, book, areas)) return false;
  }
  // After loading a file the target is still kApplyOnly, so nothing is written then.
  SaveRequestedLayout(parent, target, areas);
  for (CFramePos& a : areas) a.mode = 1;
  if (!book.SaveLayout(areas)) {
    // Without its "layout.2" the book cannot use the layout: it keeps its own.
    ShowMessageBox(parent, LoadStringPair(IDS_WRITE_ERROR_JA, IDS_WRITE_ERROR_EN), MB_ICONERROR);
    return false;
  }
  // The flag is set after SaveLayout has succeeded, so a failed write does not switch the book to
  // a custom layout.
  p.SetUsesUserLayout(true);
  book.ApplyLayoutToBook();
  RefreshBook(book, false);
  book.SaveProtoSettings();
  return true;
}

}  // namespace

// Returns true once the settings have been confirmed, applied and saved. A cancel in either dialog
// or a failed custom layout returns false.
bool RunPageLayoutSettings(HWND parent, CBookWnd& book) {
  if (book.PageWnd()) book.PageWnd()->DestroyControls();
  int kind = book.m_profile.UsesUserLayout() ? 2 : 1;
  CLayoutSelDlg sel(&kind);
  if (sel.DoModal(parent) != IDOK) return false;
  if (kind == 2) return RunCustomLayout(parent, book);

  int32_t value = PackChoice(book.m_profile.LayoutGroup(), book.m_profile.LayoutSlot());
  CDefLayoutDlg dlg(book, &value);
  if (dlg.DoModal(parent) != IDOK) return false;
  // PackChoice gives kNoChoice for numbers it cannot hold; the book then keeps its layout while
  // the other settings are still saved.
  if (value != kNoChoice) {
    const Pair choice = UnpackChoice(value);
    book.m_profile.SetLayoutChoice(uint16_t(choice.high), uint16_t(choice.low));
    book.m_profile.SetUsesUserLayout(false);
    book.ApplyLayoutToBook();
  }
  // The page-number and margin settings changed on every OK.
  RefreshBook(book, false);
  book.SaveProtoSettings();
  return true;
}
