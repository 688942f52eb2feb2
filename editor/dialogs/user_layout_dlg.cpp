/*
 * Lets the user arrange the photo and text areas of a half page or a whole spread, by dragging
 * them in a preview or typing numbers. The areas are kept in spread units, 10000 by 10000 for the
 * whole spread, and a parallel list of preview rectangles serves painting and hit testing; each
 * edit must update both. A press of the mouse first applies the typed numbers, then selects an
 * area and runs a drag loop until the button is released. Every way of accepting goes through one
 * closing routine that reports to the caller where the layout is to be saved. Page-number settings
 * go straight into the book's profile, so the entry function keeps a copy of it for Cancel.
 */
#include "editor/dialogs/user_layout_dlg.h"

#include <algorithm>
#include <memory>
#include <string>

#include "editor/dialogs/book_shape_common.h"
#include "editor/dialogs/portable/book_shape.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "framework/dialog.h"
#include "framework/mouse_loop.h"
#include "resources/book_shape_ids.h"

using namespace bookshape;

namespace {

// Asks what kind of layout to make: 0 for a half page, 1 for a spread, 2 for the remaining button.
// The caller's variable is written on OK alone.
class CUserLayoutSelDlg : public CDialog {
 public:
  explicit CUserLayoutSelDlg(int* kind)
      : CDialog(DialogTemplate(IDD_USER_LAYOUT_SEL_JA, IDD_USER_LAYOUT_SEL_EN)), kind_(kind) {}

 protected:
  bool OnInitDialog() override {
    CheckRadioButton(hwnd(), IDC_USER_HALF_PAGE, IDC_USER_SPREAD, IDC_USER_SPREAD);
    return true;
  }
  void OnOK() override {
    *kind_ = IsChecked(IDC_USER_HALF_PAGE) ? 0 : IsChecked(IDC_USER_SPREAD) ? 1 : 2;
    EndDialog(IDOK);
  }

 private:
  int* kind_;
};

RECT ToRECT(const SpreadRect& r) { return {r.left, r.top, r.right, r.bottom}; }
SpreadRect ToSpread(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// A size fitted into `box` (enlarging), centred there.
RECT FitCentred(const RECT& box, int cx, int cy) {
  // Sizes below 1 are raised to 1, so that the scaling has no zero to divide by. A page of 200 by
  // 100 in a box of 400 by 300 becomes 400 by 200, with 50 pixels free above and below.
  SIZE size = {std::max(cx, 1), std::max(cy, 1)};
  ScaleToFit(&size, box.right - box.left, box.bottom - box.top, true);
  const int x = box.left + (box.right - box.left - size.cx) / 2, y = box.top + (box.bottom - box.top - size.cy) / 2;
  return {x, y, x + size.cx, y + size.cy};
}

// The two tables run in step, and ApplyEditField relies on their order: entries 0 and 2 are
// horizontal. Left and top also come before width and height when all four are applied.
constexpr int kEditIds[4] = {IDC_UL_LEFT, IDC_UL_TOP, IDC_UL_WIDTH, IDC_UL_HEIGHT};
constexpr EditField kEditFields[4] = {EditField::kLeft, EditField::kTop, EditField::kWidth, EditField::kHeight};

class CUserLayoutDlg : public CDialog {
 public:
  // The areas are edited in place through the reference, while the mirror choice is worked on in a
  // copy and written back at the end. A null mirrorByte means that the caller has no use for that
  // choice.
  CUserLayoutDlg(CBookWnd& book, bool half, std::vector<CFramePos>& areas, uint8_t* mirrorByte,
                 LayoutSaveTarget* target)
      : CDialog(half ? DialogTemplate(IDD_USER_LAYOUT_HALF_JA, IDD_USER_LAYOUT_HALF_EN)
                     : DialogTemplate(IDD_USER_LAYOUT_SPREAD_JA, IDD_USER_LAYOUT_SPREAD_EN)),
        book_(book),
        half_(half),
        areas_(areas),
        mirrorByte_(mirrorByte),
        mirror_(mirrorByte ? *mirrorByte : 0),
        target_(target),
        pageW_(book.m_profile.PageWidthForUse()),
        pageH_(book.m_profile.PageHeightForUse()) {}

 protected:
  bool OnInitDialog() override {
    CheckRadioButton(hwnd(), IDC_UL_UNITS, IDC_UL_PIXELS, IDC_UL_UNITS);
    ShowUnitText();
    HWND place = Item(IDC_UL_PREVIEW);
    RECT box;
    GetWindowRect(place, &box);
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&box), 2);
    // The preview takes the shape of what is edited, one page wide or two. It must be set before
    // BuildPixelRects below, which scales the areas to it.
    preview_ = FitCentred(box, half_ ? pageW_ : 2 * pageW_, pageH_);
    ShowWindow(place, SW_HIDE);
    // The half-page form has a second, small preview showing the whole spread that results from
    // the edited page.
    if (half_) {
      HWND small = Item(IDC_UL_SMALL_PREVIEW);
      GetWindowRect(small, &box);
      MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&box), 2);
      small_ = FitCentred(box, 2 * pageW_, pageH_);
      ShowWindow(small, SW_HIDE);
      CheckRadioButton(hwnd(), IDC_UL_SAME, IDC_UL_MIRROR, mirror_ ? IDC_UL_MIRROR : IDC_UL_SAME);
    }
    numbers_.Init(hwnd(), book_.m_profile.PageNumberStyle(), book_.m_profile.PageNumbersHidden());
    BuildPixelRects();
    UpdateDeleteButton();
    return true;
  }

  bool OnCommand(UINT id, UINT code, HWND) override {
    if (code == EN_KILLFOCUS) {
      for (int i = 0; i < 4; ++i)
        if (int(id) == kEditIds[i]) {
          ApplyEditField(i);
          return true;
        }
      return false;
    }
    if (code != BN_CLICKED) return false;
    switch (id) {
      case IDC_UL_ADD: OnAdd(); return true;
      case IDC_UL_DELETE: OnDelete(); return true;
      case IDC_UL_UNITS:
      case IDC_UL_PIXELS:
        // Clicking a unit button takes the focus from an edit field first, so a typed number is
        // still applied in the old unit. The switch changes just the display; the areas stay in
        // spread units.
        unit_ = id == IDC_UL_PIXELS ? 1 : 0;
        ShowUnitText();
        ShowSelectionValues();
        return true;
      case IDC_UL_SAME:
      case IDC_UL_MIRROR:
        mirror_ = id == IDC_UL_MIRROR ? 1 : 0;
        InvalidateRect(hwnd(), &small_, FALSE);
        return true;
      case IDC_SHOW_PAGE_NUMBER: numbers_.Enable(hwnd(), IsChecked(IDC_SHOW_PAGE_NUMBER)); return true;
      case IDC_PAGE_NUMBER_FONT: {
        // The style is read as a copy and stored again only if a font was chosen, so closing the
        // font dialog without a choice changes nothing.
        _PAGENUMSTYLE style = book_.m_profile.PageNumberStyle();
        if (numbers_.ChooseFont(hwnd(), style, pageH_)) book_.m_profile.SetPageNumberStyle(style);
        return true;
      }
      case IDC_UL_SAVE_FILE: Finish(LayoutSaveTarget::kLayoutFile); return true;
      case IDC_UL_SAVE_MASTER: Finish(LayoutSaveTarget::kMasterLayout); return true;
    }
    return false;
  }

  void OnOK() override { Finish(LayoutSaveTarget::kApplyOnly); }

  bool OnMessage(Msg& m) override {
    switch (m.id) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd(), &ps);
        Paint(dc);
        EndPaint(hwnd(), &ps);
        return true;
      }
      case WM_HSCROLL: {
        _PAGENUMSTYLE style = book_.m_profile.PageNumberStyle();
        // The scroll handler changes the offset in a local copy of the style, which then has to be
        // put back into the profile.
        if (!numbers_.OnHScroll(hwnd(), m.wParam, m.lParam, style.offset)) return false;
        book_.m_profile.SetPageNumberStyle(style);
        return true;
      }
      case WM_MOUSEMOVE: OnMouseMove(m.Point()); return true;
      case WM_SETCURSOR:
        // Child controls keep their own cursors. For the dialog's own area the handle found at the
        // last mouse move decides, and the TRUE result stops Windows from setting its default
        // arrow.
        if (reinterpret_cast<HWND>(m.wParam) != hwnd() || LOWORD(m.lParam) != HTCLIENT) return false;
        SetCursor(handle_ ? LoadHandleCursor(handle_) : LoadCursorW(nullptr, IDC_ARROW));
        m.result = TRUE;
        return true;
      case WM_LBUTTONDOWN: return OnLButtonDown(m.Point());
    }
    return false;
  }

 private:
  // A half page uses the same units as the spread, so it covers 5000 of the 10000 across; the
  // height is 10000 for both.
  int SpanX() const { return half_ ? 5000 : 10000; }
  bool HasSelection() const { return selPhoto_ >= 0 || selText_ >= 0; }
  int Selected() const { return selPhoto_ >= 0 ? selPhoto_ : selText_; }
  // Call this, and SelectedPixels, only with a selection: without one the index is -1, which as
  // size_t lies far outside the vector.
  SpreadRect& SelectedUnits() {
    CFramePos& a = areas_[size_t(Selected())];
    return selPhoto_ >= 0 ? a.photo : a.text;
  }
  RECT& SelectedPixels() { return selPhoto_ >= 0 ? photoPx_[size_t(selPhoto_)] : textPx_[size_t(selText_)]; }

  // Spread units to preview pixels: the half page's preview is the left half
  // of a spread twice its width.
  RECT PixelsOf(const CFramePos& a, bool text) const {
    // For a half-page preview 300 pixels wide the rectangles are computed for a width of 600. An
    // area reaching from 0 to 5000 units then fills exactly the 300 that are shown.
    const int w = preview_.right - preview_.left, h = preview_.bottom - preview_.top;
    SpreadRect r;
    if (text)
      CalcFrameTextRect(a, nullptr, half_ ? 2 * w : w, h, &r, false);
    else
      CalcFrameImageRect(a, nullptr, half_ ? 2 * w : w, h, &r, false);
    return {preview_.left + r.left, preview_.top + r.top, preview_.left + r.right, preview_.top + r.bottom};
  }

  void BuildPixelRects() {
    // Entry i of both lists belongs to area i. Adding and deleting keep them in step by hand,
    // without a rebuild.
    photoPx_.clear();
    textPx_.clear();
    for (const CFramePos& a : areas_) {
      photoPx_.push_back(PixelsOf(a, false));
      textPx_.push_back(PixelsOf(a, true));
    }
  }

  void ShowUnitText() {
    const bool ja = IsJapaneseSystem();
    const UINT id = half_ ? (ja ? IDS_HALF_PAGE_UNITS_JA : IDS_HALF_PAGE_UNITS_EN)
                          : (ja ? IDS_SPREAD_UNITS_JA : IDS_SPREAD_UNITS_EN);
    // With pages 400 pixels wide, the text gives a width of 400 or 800 in pixels, and of 5000 or
    // 10000 in units.
    const int w = unit_ ? (half_ ? pageW_ : 2 * pageW_) : SpanX(), h = unit_ ? pageH_ : 10000;
    SetItemText(IDC_UL_UNIT_TEXT, FormatText(LoadResourceString(id).c_str(), w, h));
  }

  void ShowSelectionValues() {
    if (!HasSelection()) {
      for (int id : kEditIds) SetItemText(id, L"");
      return;
    }
    SpreadRect r = SelectedUnits();
    if (unit_) {
      // The conversion works on a whole frame, so the selected rectangle, photo or text, travels
      // as the photo of a temporary one. The scale is the full spread even for a half page: 2500
      // units with pages 400 wide give 200 pixels.
      CFramePos a;
      a.photo = r;
      SpreadRect p;
      CalcFrameImageRect(a, nullptr, 2 * pageW_, pageH_, &p, false);
      r = p;
    }
    SetNumber(IDC_UL_LEFT, r.left);
    SetNumber(IDC_UL_TOP, r.top);
    SetNumber(IDC_UL_WIDTH, r.right - r.left);
    SetNumber(IDC_UL_HEIGHT, r.bottom - r.top);
  }

  void ApplyEditField(int i) {
    if (!HasSelection()) return;
    const std::optional<int> typed = Number(kEditIds[i]);
    // An empty field or one without a number is skipped, leaving the area as it is.
    if (!typed) return;
    const bool x = i == 0 || i == 2;
    const int maxUnits = i == 0 ? SpanX() : 10000;
    SpreadRect& units = SelectedUnits();
    const EditOutcome out = ApplyEdit(units, kEditFields[i], *typed, unit_ == 1, x ? 2 * pageW_ : pageH_, maxUnits);
    // A corrected number goes back into the field even when the edit is not applied, hence the
    // order of these two lines.
    if (out.rewrite) SetNumber(kEditIds[i], int(*out.rewrite));
    if (!out.applied) return;
    SelectedPixels() = PixelsOf(areas_[size_t(Selected())], selText_ >= 0);
    InvalidatePreviews();
  }

  void ApplyEdits() {
    for (int i = 0; i < 4; ++i) ApplyEditField(i);
  }

  void InvalidatePreviews() {
    InvalidateRect(hwnd(), &preview_, FALSE);
    if (half_) InvalidateRect(hwnd(), &small_, FALSE);
  }

  // The last area cannot be deleted, so a layout has at least one as long as it began with one.
  // OnDelete tests the same condition again.
  void UpdateDeleteButton() { EnableWindow(Item(IDC_UL_DELETE), HasSelection() && areas_.size() >= 2); }

  void ClearSelection() {
    selPhoto_ = selText_ = -1;
    // The handle belonged to the selection. Left set, the next press would start a drag with
    // nothing selected.
    handle_ = 0;
    UpdateDeleteButton();
  }

  void OnAdd() {
    // The area goes in first because its preview rectangles are computed from the stored copy. The
    // new area is not selected.
    areas_.push_back(NewArea());
    photoPx_.push_back(PixelsOf(areas_.back(), false));
    textPx_.push_back(PixelsOf(areas_.back(), true));
    ClearSelection();
    ShowSelectionValues();
    InvalidatePreviews();
  }

  void OnDelete() {
    if (!HasSelection() || areas_.size() < 2) return;
    if (ShowMessageBox(hwnd(), LoadResourceString(IDS_ASK_DELETE_AREA), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The index is taken before ClearSelection resets it, and the same entry leaves all three
    // lists so that they still match.
    const size_t i = size_t(Selected());
    areas_.erase(areas_.begin() + ptrdiff_t(i));
    photoPx_.erase(photoPx_.begin() + ptrdiff_t(i));
    textPx_.erase(textPx_.begin() + ptrdiff_t(i));
    ClearSelection();
    ShowSelectionValues();
    InvalidatePreviews();
  }

  void OnMouseMove(POINT p) {
    if (!HasSelection()) {
      handle_ = 0;
      return;
    }
    // Only the selected area reacts to the pointer. The handle is remembered because WM_SETCURSOR
    // and the next button press use it.
    handle_ = HitTestHandle(8, SelectedPixels(), p, 8, true);
    SetCursor(handle_ ? LoadHandleCursor(handle_) : LoadCursorW(nullptr, IDC_ARROW));
  }

  bool OnLButtonDown(POINT p) {
    if (!PtInRect(&preview_, p)) return false;
    // Pressing the mouse on the preview does not take the focus from an edit field, so typed
    // numbers are applied now, while the area they belong to is still selected.
    ApplyEdits();
    for (int id : kEditIds) SetItemText(id, L"");
    int mode = handle_;
    if (mode == 0) {
      ClearSelection();
      // The search runs backwards because later areas are painted over earlier ones, and text is
      // tried before photo for the same reason: the topmost rectangle under the pointer wins. The
      // assignments in the conditions leave its handle in mode for the drag.
      for (int i = int(areas_.size()) - 1; i >= 0 && !HasSelection(); --i) {
        if (!areas_[size_t(i)].text.IsEmpty() && (mode = HitTestHandle(8, textPx_[size_t(i)], p, 8, true)) != 0)
          selText_ = i;
        else if ((mode = HitTestHandle(8, photoPx_[size_t(i)], p, 8, true)) != 0)
          selPhoto_ = i;
      }
      UpdateDeleteButton();
      ShowSelectionValues();
      InvalidatePreviews();
      // The pending paint is carried out now, so that the new selection frame is visible before
      // the drag loop takes over the messages.
      FlushPaintMessages();
      if (!HasSelection()) return true;
    }
    Drag(p, mode);
    return true;
  }

  void Drag(POINT start, int mode) {
    // Each move is computed from the rectangle and point at the start, not from the previous step,
    // so rounding and the limits at the border do not add up. A start at 50 and a pointer now at
    // 80 mean a shift of 30.
    const SpreadRect s = ToSpread(SelectedPixels());
    const SpreadRect bounds = ToSpread(preview_);
    RECT confine = preview_;
    // The area that confines the mouse is wanted in screen coordinates. The options hold a pointer
    // to it, so it has to outlive the loop.
    MapWindowPoints(hwnd(), nullptr, reinterpret_cast<POINT*>(&confine), 2);
    MouseLoopOptions options;
    options.confine = &confine;
    RunMouseLoop(hwnd(), options, [&](const MSG& msg) {
      if (msg.message != WM_MOUSEMOVE) return true;
      // The message carries the pointer in screen coordinates, while the starting point is in
      // those of the dialog.
      POINT pt = msg.pt;
      ScreenToClient(hwnd(), &pt);
      SetCursor(LoadHandleCursor(mode));
      const SpreadRect moved = DragRect(mode, s, pt.x - start.x, pt.y - start.y, bounds);
      // Pixels and units are set from the same moved rectangle, so the numbers shown and the
      // picture agree during the drag.
      SelectedPixels() = ToRECT(moved);
      SelectedUnits() = PreviewToUnits(moved, bounds, SpanX());
      ShowSelectionValues();
      InvalidatePreviews();
      return true;
    });
  }

  void Finish(LayoutSaveTarget target) {
    // As with a press on the preview, a number may still sit in a field that has kept the focus.
    ApplyEdits();
    _BOOKPROFILE& p = book_.m_profile;
    _PAGENUMSTYLE style = p.PageNumberStyle();
    // The position buttons are read just here, at the end, unlike font and offset, which are
    // stored as soon as they change.
    style.position = numbers_.CheckedPosition(hwnd(), style.position);
    p.SetPageNumberStyle(style);
    // Whether page numbers are shown is a setting of this book, so it is stored when the layout is
    // merely applied; saving to a file or as the master leaves it alone.
    if (target == LayoutSaveTarget::kApplyOnly)
      p.SetU8(profile_offset::kPageNumbersHidden, IsChecked(IDC_SHOW_PAGE_NUMBER) ? 0 : 1);
    if (mirrorByte_) *mirrorByte_ = mirror_;
    *target_ = target;
    EndDialog(IDOK);
  }

  void Paint(HDC dc) {
    const int w = preview_.right - preview_.left, h = preview_.bottom - preview_.top;
    HDC mem;
    HBITMAP bitmap;
    if (w > 0 && h > 0 && CreateMemDC(mem, dc, bitmap, w, h, RGB(255, 255, 255))) {
      HFONT font = CreateFontW(14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                               IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
      HGDIOBJ oldFont = SelectObject(mem, font);
      SetBkMode(mem, TRANSPARENT);
      SetTextColor(mem, RGB(0, 0, 0));
      const bool ja = IsJapaneseSystem();
      // The order of painting is what the hit test in OnLButtonDown reverses: ascending areas,
      // each with its text over its photo. Labels count from 1.
      for (size_t i = 0; i < areas_.size(); ++i) {
        DrawArea(mem, photoPx_[i], RGB(224, 255, 255), int(i) == selPhoto_,
                 FormatText(ja ? L"画像%d" : L"image%d", int(i + 1)));
        if (!areas_[i].text.IsEmpty())
          DrawArea(mem, textPx_[i], RGB(255, 224, 255), int(i) == selText_,
                   FormatText(ja ? L"文章%d" : L"text%d", int(i + 1)));
      }
      // The font has to leave the DC before it can be deleted.
      SelectObject(mem, oldFont);
      DeleteObject(font);
      BitBlt(dc, preview_.left, preview_.top, w, h, mem, 0, 0, SRCCOPY);
      DeleteMemDC(mem, bitmap);
    }
    numbers_.PaintPicture(dc);
    if (half_) PaintSmallPreview(dc);
  }

  void DrawArea(HDC mem, const RECT& screen, COLORREF fill, bool selected, const std::wstring& label) {
    // The rectangles are in dialog coordinates, but the memory bitmap starts at 0, so the
    // preview's corner is subtracted from a copy.
    RECT r = screen;
    OffsetRect(&r, -preview_.left, -preview_.top);
    // The stock DC brush takes its colour from the DC, so there is no brush to create and free for
    // each area.
    SetDCBrushColor(mem, fill);
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    // Areas of one colour may touch: a thin outline keeps them apart.
    FrameRect(mem, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    if (selected) DrawFrameBorder(r, 2, mem, RGB(255, 0, 0));
    DrawTextW(mem, label.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

  // The whole spread: the left page as edited, the right page the same or
  // its mirror.
  void PaintSmallPreview(HDC dc) {
    const int w = small_.right - small_.left, h = small_.bottom - small_.top;
    HDC mem;
    HBITMAP bitmap;
    if (w <= 0 || h <= 0 || !CreateMemDC(mem, dc, bitmap, w, h, RGB(255, 255, 255))) return;
    for (const CFramePos& a : areas_) {
      for (bool text : {false, true}) {
        if (text && a.text.IsEmpty()) continue;
        SpreadRect p;
        if (text)
          CalcFrameTextRect(a, nullptr, w, h, &p, false);
        else
          CalcFrameImageRect(a, nullptr, w, h, &p, false);
        SetDCBrushColor(mem, text ? RGB(255, 224, 255) : RGB(224, 255, 255));
        const RECT left = ToRECT(p);
        // With the picture 400 wide, an area from 20 to 80 on the left appears at 320 to 380 when
        // mirrored and at 220 to 280 when repeated. Mirroring swaps the edges, so the old right
        // edge gives the new left one.
        const RECT right = mirror_ ? RECT{w - p.right, p.top, w - p.left, p.bottom}
                                   : RECT{p.left + w / 2, p.top, p.right + w / 2, p.bottom};
        FillRect(mem, &left, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        FillRect(mem, &right, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      }
    }
    // Border and fold are drawn last, so that areas reaching the edge or the middle do not cover
    // them.
    const RECT all = {0, 0, w, h}, fold = {w / 2, 0, w / 2 + 1, h};
    FrameRect(mem, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    FillRect(mem, &fold, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    BitBlt(dc, small_.left, small_.top, w, h, mem, 0, 0, SRCCOPY);
    DeleteMemDC(mem, bitmap);
  }

  CBookWnd& book_;
  const bool half_;
  std::vector<CFramePos>& areas_;
  uint8_t* mirrorByte_;
  uint8_t mirror_;
  LayoutSaveTarget* target_;
  const int pageW_, pageH_;
  RECT preview_ = {}, small_ = {};
  std::vector<RECT> photoPx_, textPx_;
  // At most one of the two selections is set, and -1 means none. A handle_ of 0 means that the
  // pointer is on no handle, and unit_ is 0 for spread units and 1 for pixels.
  int selPhoto_ = -1, selText_ = -1, handle_ = 0, unit_ = 0;
  PageNumberControls numbers_;
};

}  // namespace

int RunUserLayoutKindChoice(HWND parent) {
  int kind = 1;
  CUserLayoutSelDlg dlg(&kind);
  // A cancelled choice gives -1, which is none of the kinds 0 to 2.
  return dlg.DoModal(parent) == IDOK ? kind : -1;
}

INT_PTR RunUserLayoutEditor(HWND parent, CBookWnd& book, bool halfPage, std::vector<CFramePos>& areas,
                            uint8_t* mirrorByte, LayoutSaveTarget* target) {
  // The page-number font and offset are written into the book's style at
  // once, so that the editor shows them; Cancel takes the whole profile back.
  const auto saved = std::make_unique<_BOOKPROFILE>(book.m_profile);
  CUserLayoutDlg dlg(book, halfPage, areas, mirrorByte, target);
  const INT_PTR result = dlg.DoModal(parent);
  // The areas are not restored here: they were edited in the caller's vector, so a caller that
  // wants them unchanged after Cancel has to pass a copy.
  if (result != IDOK) book.m_profile = *saved;
  return result;
}
