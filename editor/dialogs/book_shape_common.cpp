/*
 * Wraps the system file, font and colour dialogs, paints picture-list items, runs the page-number
 * controls and keeps undo copies of book files for the settings dialogs. Each picker first tries
 * the replacement held in one shared set and falls back to the Windows dialog when that entry is
 * empty. FileUndo takes a copy through Take before a change; Restore then puts it back through
 * ReplaceFileWith, which goes by way of a new file beside the target. A copy that could not be put
 * back outlives its FileUndo object, so that TellRestoreFailed can name it.
 */
#include "editor/dialogs/book_shape_common.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/dialogs/book_shape_dialogs.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/user_files.h"
#include "resources/book_shape_ids.h"

namespace {

// A function-local static is built at the first call, so the set exists whenever it is asked for,
// even during static initialisation.
BookShapePickers& Pickers() {
  static BookShapePickers pickers;
  return pickers;
}

// "name|pattern||" as the common dialogs want it: NUL-separated, two NULs at the end.
std::wstring FilterFromPipes(const std::wstring& filter) {
  // "Images|*.jpg||" becomes "Images", NUL, "*.jpg", NUL, NUL and one NUL more. The pushed NUL
  // closes the list even for a filter that ends in a single pipe.
  std::wstring out = filter;
  std::replace(out.begin(), out.end(), L'|', L'\0');
  out.push_back(L'\0');
  return out;
}

// Position codes 0..6 and their radios.
constexpr int kPlaceRadios[7] = {IDC_PAGE_NUMBER_F, IDC_PAGE_NUMBER_E, IDC_PAGE_NUMBER_G, IDC_PAGE_NUMBER_B,
                                 IDC_PAGE_NUMBER_A, IDC_PAGE_NUMBER_C, IDC_PAGE_NUMBER_D};

}  // namespace

// Replaces the set as a whole: a call that fills only `file` also drops an earlier `font` or
// `colour`.
void SetBookShapePickers(BookShapePickers pickers) { Pickers() = std::move(pickers); }

namespace bookshape {

bool PickFile(HWND owner, bool save, const std::wstring& filter, const wchar_t* defaultExt, std::wstring& path) {
  if (Pickers().file) return Pickers().file(owner, save, filter, defaultExt, path);
  // Kept in a named local because ofn holds only a pointer into it while the dialog runs.
  const std::wstring filters = FilterFromPipes(filter);
  std::vector<wchar_t> buffer(MAX_PATH * 4, L'\0');
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filters.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = DWORD(buffer.size());
  ofn.lpstrDefExt = defaultExt;
  if (save) {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    if (!GetSaveFileNameW(&ofn)) return false;
  } else {
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameW(&ofn)) return false;
  }
  // Reached only after OK, so a cancelled dialog leaves the caller's path as it was.
  path = buffer.data();
  return !path.empty();
}

bool PickFont(HWND owner, LOGFONTW& font, COLORREF& colour) {
  if (Pickers().font) return Pickers().font(owner, font, colour);
  CHOOSEFONTW cf = {};
  cf.lStructSize = sizeof(cf);
  cf.hwndOwner = owner;
  cf.lpLogFont = &font;
  cf.rgbColors = colour;
  // CF_INITTOLOGFONTSTRUCT opens the dialog on the caller's font, and CF_EFFECTS makes it show and
  // return the colour in rgbColors.
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY | CF_NOVERTFONTS;
  if (!ChooseFontW(&cf)) return false;
  colour = cf.rgbColors;
  return true;
}

bool PickColour(HWND owner, COLORREF& colour) {
  if (Pickers().colour) return Pickers().colour(owner, colour);
  // Static, so the custom colours mixed in one call are offered again in the next for as long as
  // the program runs.
  static COLORREF custom[16] = {};
  CHOOSECOLORW cc = {};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = owner;
  cc.rgbResult = colour;
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  if (!ChooseColorW(&cc)) return false;
  colour = cc.rgbResult;
  return true;
}

LOGFONTW ToLogFont(const PortableLogFont& f) {
  LOGFONTW lf = {};
  lf.lfHeight = f.height, lf.lfWidth = f.width, lf.lfEscapement = f.escapement, lf.lfOrientation = f.orientation;
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic, lf.lfUnderline = f.underline, lf.lfStrikeOut = f.strikeOut, lf.lfCharSet = f.charSet;
  lf.lfOutPrecision = f.outPrecision, lf.lfClipPrecision = f.clipPrecision, lf.lfQuality = f.quality;
  lf.lfPitchAndFamily = f.pitchAndFamily;
  const std::u16string face = f.Face();
  // The terminating NUL comes from the zeroed lf, as only the characters of the name are copied.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return lf;
}

PortableLogFont FromLogFont(const LOGFONTW& lf) {
  PortableLogFont f;
  f.height = lf.lfHeight, f.width = lf.lfWidth, f.escapement = lf.lfEscapement, f.orientation = lf.lfOrientation;
  f.weight = lf.lfWeight;
  f.italic = lf.lfItalic, f.underline = lf.lfUnderline, f.strikeOut = lf.lfStrikeOut, f.charSet = lf.lfCharSet;
  f.outPrecision = lf.lfOutPrecision, f.clipPrecision = lf.lfClipPrecision, f.quality = lf.lfQuality;
  f.pitchAndFamily = lf.lfPitchAndFamily;
  // The bounded length stops at LF_FACESIZE, so a face name without a terminator is not read past
  // its array.
  const size_t n = wcsnlen(lf.lfFaceName, LF_FACESIZE);
  f.SetFace(std::u16string(lf.lfFaceName, lf.lfFaceName + n));
  return f;
}

void DrawPictureItem(const DRAWITEMSTRUCT& item, SIZE picture, bool mirror,
                     const std::function<void(HDC dc, const RECT& rect)>& draw) {
  const RECT& r = item.rcItem;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC mem;
  HBITMAP bitmap;
  if (!CreateMemDC(mem, item.hDC, bitmap, w, h, RGB(255, 255, 255))) return;
  // Relative to the memory bitmap, whose origin is the item's corner: in an item 120 wide, a
  // picture 80 wide runs from 20 to 100.
  const RECT pic = {(w - picture.cx) / 2, (h - picture.cy) / 2, (w - picture.cx) / 2 + picture.cx,
                    (h - picture.cy) / 2 + picture.cy};
  draw(mem, pic);
  DrawFrameBorder(pic, 1, mem, RGB(192, 192, 192));
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  if (!focused) DrawDropShadow(pic, 4, mem, 4, 0.5);
  // A negative width makes StretchBlt run leftwards. With r.left 10 and r.right 110 it starts at
  // 109 and fills down to 10, hence the minus one.
  if (mirror)
    StretchBlt(item.hDC, r.right - 1, r.top, -w, h, mem, 0, 0, w, h, SRCCOPY);
  else
    BitBlt(item.hDC, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
  DeleteMemDC(mem, bitmap);
  // The mark and the focus rectangle go straight onto the item after the copy, so mirroring does
  // not turn them round.
  if (item.itemState & ODS_SELECTED) {
    HBITMAP mark = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_LIST_SELECTED));
    BITMAP bm = {};
    if (mark && GetObjectW(mark, sizeof bm, &bm)) {
      HDC src = CreateCompatibleDC(item.hDC);
      HGDIOBJ old = SelectObject(src, mark);
      BitBlt(item.hDC, r.left + 2, r.top + (h - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
    }
    if (mark) DeleteObject(mark);
  }
  if (focused) DrawFocusRect(item.hDC, &r);
}

void PageNumberControls::Init(HWND dlg, const _PAGENUMSTYLE& style, bool hidden) {
  HWND place = GetDlgItem(dlg, IDC_PAGE_NUMBER_PICTURE);
  GetWindowRect(place, &picture_);
  // A RECT is passed as two points, which turns screen coordinates into the dialog's client
  // coordinates, the ones PaintPicture draws in.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&picture_), 2);
  ShowWindow(place, SW_HIDE);
  CheckDlgButton(dlg, IDC_SHOW_PAGE_NUMBER, hidden ? BST_UNCHECKED : BST_CHECKED);
  for (int code = 0; code < 7; ++code)
    CheckDlgButton(dlg, kPlaceRadios[code], code == style.position ? BST_CHECKED : BST_UNCHECKED);
  // The trackbar and its number show the clamped value, so a stored offset of 45 appears as 30;
  // the style itself is not written here.
  const int offset = std::clamp(style.offset, 0, 30);
  SetTrackbar(dlg, IDC_PAGE_NUMBER_OFFSET, 0, 30, offset);
  SetDlgItemInt(dlg, IDC_PAGE_NUMBER_OFFSET_VALUE, UINT(offset), FALSE);
  Enable(dlg, !hidden);
}

// The show check box is left out on purpose: it has to stay usable to switch the other controls on
// again.
void PageNumberControls::Enable(HWND dlg, bool shown) {
  for (int id : kPlaceRadios) EnableWindow(GetDlgItem(dlg, id), shown);
  for (int id : {IDC_PAGE_NUMBER_OFFSET_LABEL, IDC_PAGE_NUMBER_OFFSET, IDC_PAGE_NUMBER_OFFSET_VALUE,
                 IDC_PAGE_NUMBER_FONT})
    EnableWindow(GetDlgItem(dlg, id), shown);
}

// A stored code outside 0..6 checks no radio in Init, so it comes back unchanged here unless the
// user picks a place.
int32_t PageNumberControls::CheckedPosition(HWND dlg, int32_t current) const {
  for (int code = 0; code < 7; ++code)
    if (IsDlgButtonChecked(dlg, kPlaceRadios[code]) == BST_CHECKED) return code;
  return current;
}

bool PageNumberControls::OnHScroll(HWND dlg, WPARAM wParam, LPARAM lParam, int32_t& offset) {
  // WM_HSCROLL carries the handle of its trackbar in lParam; false leaves the message of another
  // trackbar to the dialog.
  if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dlg, IDC_PAGE_NUMBER_OFFSET)) return false;
  offset = StepTrackbar(dlg, IDC_PAGE_NUMBER_OFFSET, IDC_PAGE_NUMBER_OFFSET_VALUE, wParam, offset, 0, 30);
  return true;
}

bool PageNumberControls::ChooseFont(HWND dlg, _PAGENUMSTYLE& style, int pageHeight) {
  LOGFONTW lf = {};
  // An empty face name stands for no font chosen yet. The default height follows the page: 1200
  // high gives 20.
  if (style.font.faceName[0] == 0) {
    lf.lfHeight = pageHeight / 60;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
  } else {
    lf = ToLogFont(style.font);
  }
  COLORREF colour = style.colour;
  // The style is written only after OK, so cancelling does not store the default font either.
  if (!PickFont(dlg, lf, colour)) return false;
  style.font = FromLogFont(lf);
  style.colour = colour;
  return true;
}

void PageNumberControls::PaintPicture(HDC dc) const {
  HBITMAP places = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_PAGE_NUMBER_PLACES));
  if (!places) return;
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, places);
  BITMAP bm = {};
  GetObjectW(places, sizeof bm, &bm);
  SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, picture_.left, picture_.top, picture_.right - picture_.left, picture_.bottom - picture_.top, src, 0,
             0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  // The bitmap is selected out before it is deleted, because GDI does not delete one that is still
  // in a device context.
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(places);
}

void SetTrackbar(HWND dlg, int id, int low, int high, int position) {
  // The range goes first because the trackbar limits a position to the range it has at that
  // moment. Both ends must fit into 16 bits.
  SendDlgItemMessageW(dlg, id, TBM_SETRANGE, TRUE, MAKELPARAM(low, high));
  SendDlgItemMessageW(dlg, id, TBM_SETPOS, TRUE, position);
}

int TrackbarPosition(HWND dlg, int id) { return int(SendDlgItemMessageW(dlg, id, TBM_GETPOS, 0, 0)); }

int StepTrackbar(HWND dlg, int id, int valueId, WPARAM wParam, int current, int low, int high) {
  int v = current;
  switch (LOWORD(wParam)) {
    case TB_LINEUP:
    case TB_PAGEUP: --v; break;
    case TB_LINEDOWN:
    case TB_PAGEDOWN: ++v; break;
    case TB_THUMBPOSITION:
    // The position arrives in 16 bits; the cast to short keeps a negative one negative.
    case TB_THUMBTRACK: v = short(HIWORD(wParam)); break;
    // Other codes, such as the end of tracking or the Home and End keys, take the position the
    // control already has.
    default: v = TrackbarPosition(dlg, id); break;
  }
  v = std::clamp(v, low, high);
  // Written back because the control has already moved by its own page size, while the value moves
  // by one. At the upper end, 30 steps to 31 and is clamped to 30.
  SendDlgItemMessageW(dlg, id, TBM_SETPOS, TRUE, v);
  SetDlgItemInt(dlg, valueId, UINT(v), FALSE);
  return v;
}

// The copy goes to a file made here under a new name beside the target (a
// fixed name could be a photo of the user's), so a failed copy or rename
// removes only what this call made; one that cannot go is only a copy, in
// the book folder (covers, music), whose sync at the next start moves it
// into the trash. The caller tells the failure itself.
bool ReplaceFileWith(const std::wstring& from, const std::wstring& to) {
  std::wstring temp;
  if (!MakeNewFileBeside(to, temp)) return false;
  if (!CopyUserFile(from, temp, false)) {
    DeleteFileForce(temp);  // a copy that failed half-way leaves a part
    return false;
  }
  // Clears attributes such as read-only, which a copied file can bring along, before the file
  // takes the target's name.
  SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!MoveUserFile(temp, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileForce(temp);
    return false;
  }
  return true;
}

FileUndo::~FileUndo() {
  if (!backup_.empty() && !keep_) DeleteFileForce(backup_);
}

void FileUndo::Take(const std::wstring& file) {
  file_ = file;
  taken_ = true;
  // Only an ordinary file counts as existing.
  existed_ = PathExists(file) == kPathFile;
  if (!existed_) return;
  MakeTempFileName(backup_, L".tmp");
  if (!CopyUserFile(file, backup_, false)) {
    // An empty backup_ together with existed_ is what Unprotected() reports, so the name must not
    // outlive the failed copy.
    DeleteFileForce(backup_);
    backup_.clear();
  }
}

bool FileUndo::Restore() {
  if (!taken_) return true;
  if (!existed_) {
    // Made while the dialog was open: it goes again.
    if (PathExists(file_) == kPathFile) DeleteFileForce(file_);
    return true;
  }
  if (backup_.empty()) return true;  // the user was told before the change
  if (!ReplaceFileWith(backup_, file_)) {
    // Tells the destructor to leave the copy, now the only one of the old contents that this
    // object knows of.
    keep_ = true;
    return false;
  }
  DeleteFileForce(backup_);
  backup_.clear();
  return true;
}

bool ConfirmUnprotectedChange(HWND owner, UINT japaneseId, UINT englishId) {
  // No is the default button, so a hasty Enter does not agree to a change that cannot be undone.
  return ShowMessageBox(owner, LoadStringPair(japaneseId, englishId), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
         IDYES;
}

void TellRestoreFailed(HWND owner, const FileUndo& undo) {
  ShowMessageBox(owner,
                 FormatText(LoadStringPair(IDS_RESTORE_FAILED_JA, IDS_RESTORE_FAILED_EN).c_str(), undo.File().c_str(),
                            undo.KeptCopy().c_str()),
                 MB_ICONERROR);
}

// Does nothing before the book window exists. Controls on the page are closed first, and refitting
// comes before the redraw so that the spread is drawn at its new size.
void RefreshBook(CBookWnd& book, bool refit) {
  if (!book.hwnd()) return;
  if (book.PageWnd()) book.PageWnd()->DestroyControls();
  if (refit) book.FitToParent();
  book.Refresh(TRUE);
}

}  // namespace bookshape
