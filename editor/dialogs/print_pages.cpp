/*
 * Runs the windows of the print wizard: pages that fill one shared job record, the system printer
 * dialog and the contact sheet settings. Each wizard page loads its controls from the record,
 * draws previews rendered from the book, and on OK writes its choice back through the functions of
 * print_steps before ending with IDOK. Back ends a page with its own result and writes nothing, so
 * the record keeps what earlier pages stored. The common base page does the painting, the Back
 * button and a cache of rendered pictures. The printer page instead works through a hook on the
 * system dialog and leaves its results in its own members.
 */
#include "editor/dialogs/print_pages.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "bookmodel/book.h"
#include "bookmodel/page_render.h"
#include "foundation/messages.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "framework/callback_guard.h"
#include "resources/print_wizard_ids.h"

namespace {

constexpr wchar_t kSection[] = L"app";
constexpr wchar_t kPrintSelKey[] = L"printsel";
// Set to 1 by the hook when Back closes the printer dialog, because that dialog then ends with
// IDOK just as it does for Print.
constexpr wchar_t kPrinterBackKey[] = L"prntdlgprev";

// The frame lies one pixel outside r, so it covers none of the picture: 10,10,50,40 is framed at
// 9,9,51,41. The stock brush must not be deleted.
void Outline(HDC dc, const RECT& r) {
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT box = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  FrameRect(dc, &box, black);
}

// A white sheet with a black outline (the pages behind a preview).
void Sheet(HDC dc, const RECT& r) {
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Outline(dc, r);
}

// Room for three sheets at 3 pixels each. PaintOnSheets uses it both as the width it holds back
// and as the first sheet's offset, so the two stay in step.
constexpr int kSheetsInset = 9;

void StretchImage(HDC dc, const RECT& r, const CImg& image) {
  HDC src = image.GetDC();
  if (!src) return;
  SetStretchBltMode(dc, HALFTONE);
  // Windows asks for the brush origin to be set again after switching to HALFTONE, or the brush
  // pattern may be misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, src, 0, 0, image.GetWidth(), image.GetHeight(),
             SRCCOPY);
  image.ReleaseDC();
}

// Takes the rectangle by value, so the caller's copy stays put.
RECT Shifted(RECT r, int dx) {
  OffsetRect(&r, dx, 0);
  return r;
}

void ShowItem(HWND dlg, int id, bool show) { ShowWindow(GetDlgItem(dlg, id), show ? SW_SHOW : SW_HIDE); }

}  // namespace

// ---------------------------------------------------------------------------

CPrintPageDlg::CPrintPageDlg(HWND parent, DialogTemplate templ, _PRINTJOB* job, CBook& book)
    : CDialog(templ), parent_(parent), job_(job), book_(book) {}

// BeginPaint and EndPaint must frame the drawing even when a page draws nothing: they validate the
// window, and without that WM_PAINT would keep coming.
bool CPrintPageDlg::OnMessage(Msg& m) {
  if (m.id != WM_PAINT) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  OnPaintPictures(dc);
  EndPaint(hwnd(), &ps);
  return true;
}

// Pages with buttons of their own pass unknown ids on to this, which is how Back works on them
// too. It bypasses OnOK, so the page's current choice is dropped.
bool CPrintPageDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_PRINT_BACK && code == BN_CLICKED) {
    EndDialog(kPrintBack);
    return true;
  }
  return false;
}

int CPrintPageDlg::SpreadCount() const { return book_.GetSpreadCount(); }

// The returned picture belongs to the cache and lives as long as its entry. Adding entries moves
// the smart pointers but not the images, so pointers handed out earlier stay good. A null result
// means there is nothing to draw, and the painting functions accept it.
CImg* CPrintPageDlg::Preview(int index, int onePage) {
  for (const Cached& c : previews_)
    if (c.index == index && c.onePage == onePage) return c.image.get();
  std::unique_ptr<CImg> image;
  // A spread index must lie inside the book; among negative values just the front cover code is
  // rendered.
  if (index >= 0 ? index < SpreadCount() : index == kRenderFrontCover) {
    _RENDERINFO info;
    info.profile = &book_.m_profile;
    info.index = index;
    info.onePage = onePage;
    image.reset(RenderPageImage(&info, &book_));
  }
  // A page that cannot be rendered is simply not drawn; remember that too.
  previews_.push_back({index, onePage, std::move(image)});
  return previews_.back().image.get();
}

// Half 1 is the left page and 2 the right, stored under keys -101 and -102 in the same cache as
// whole spreads. Both halves are cut from one cached rendering, so the spread is rendered once.
CImg* CPrintPageDlg::PreviewHalf(int spread, int half) {
  const int key = -100 - half;  // halves are cached under their own page code
  for (const Cached& c : previews_)
    if (c.index == spread && c.onePage == key) return c.image.get();
  std::unique_ptr<CImg> image;
  if (CImg* whole = Preview(spread)) {
    const int w = whole->GetWidth() / 2;
    // An odd width gives the spare pixel to the right half: 401 splits into 0..200 and 200..401.
    RECT r = {half == 1 ? 0 : w, 0, half == 1 ? w : whole->GetWidth(), whole->GetHeight()};
    // A picture one pixel wide has no half; the null is cached like any other result.
    if (w > 0) image.reset(CopyImageRect(whole, r));
  }
  previews_.push_back({spread, key, std::move(image)});
  return previews_.back().image.get();
}

// Gives a control's rectangle in the dialog's client coordinates, which is what painting needs. An
// unknown id gives an empty rectangle, and the painters skip it.
RECT CPrintPageDlg::PlaceRect(int id) const {
  RECT r = {};
  HWND item = Item(id);
  if (!item) return r;
  GetWindowRect(item, &r);
  // A RECT is handed over as its two corner points, hence the count of 2.
  MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Scales the picture to the control's place and centres it there: in a place 200 wide, a picture
// fitted to 120 starts 40 in. Returns the rectangle drawn, or an empty one when there was no
// picture or no place.
RECT CPrintPageDlg::PaintPicture(HDC dc, int id, CImg* image, bool outline) {
  RECT place = PlaceRect(id);
  if (!image || image->IsNull() || IsRectEmpty(&place)) return {};
  const int pw = std::max<int>(place.right - place.left, 1), ph = place.bottom - place.top;
  SIZE fit = {image->GetWidth(), image->GetHeight()};
  ScaleToFit(&fit, pw, ph, true);
  RECT r = {place.left + (pw - fit.cx) / 2, place.top + (ph - fit.cy) / 2, 0, 0};
  r.right = r.left + fit.cx;
  r.bottom = r.top + fit.cy;
  StretchImage(dc, r, *image);
  if (outline) Outline(dc, r);
  return r;
}

void CPrintPageDlg::PaintOnSheets(HDC dc, int id, CImg* image) {
  const RECT top = PlaceRect(id);
  if (!image || image->IsNull() || IsRectEmpty(&top)) return;
  // Three white sheets behind the picture, each 3 pixels left of the one
  // behind it, the last one 9 pixels right of the picture.
  SIZE fit = {image->GetWidth(), image->GetHeight()};
  // The width for the sheets is held back before scaling, so the stack to the right still ends
  // inside the control's place.
  ScaleToFit(&fit, std::max<int>(top.right - top.left - kSheetsInset, 1), top.bottom - top.top, true);
  // Centred in height but flush left, since the sheets stick out on the right.
  RECT r = {top.left, top.top + (top.bottom - top.top - fit.cy) / 2, 0, 0};
  r.right = r.left + fit.cx;
  r.bottom = r.top + fit.cy;
  // The furthest sheet goes first, at 9, then 6 and 3; each one covers the last except for a
  // strip, and the picture covers them all.
  for (int dx = kSheetsInset; dx > 0; dx -= 3) Sheet(dc, Shifted(r, dx));
  StretchImage(dc, r, *image);
  Outline(dc, r);
}

// A spread holds two pages counted from 1: spread 0 is "1,2" and spread 4 is "9,10".
std::wstring CPrintPageDlg::PageNumbers(int spread) const {
  return std::to_wstring(2 * spread + 1) + L"," + std::to_wstring(2 * spread + 2);
}

// ---------------------------------------------------------------------------
// Kind of print.

CPrintSelDlg::CPrintSelDlg(HWND parent, DialogTemplate templ, _PRINTJOB* job, bool cdAllowed, CBook& book)
    : CPrintPageDlg(parent, templ, job, book), cdAllowed_(cdAllowed) {}

// The page owns both bitmaps. They are loaded when the dialog opens, so either may be null here.
CPrintSelDlg::~CPrintSelDlg() {
  if (thumbnails_) DeleteObject(thumbnails_);
  if (cdImage_) DeleteObject(cdImage_);
}

namespace {

// The position in the table is the PrintKind value, and OnInitDialog and OnOK convert by index; a
// reordered entry would select another kind.
constexpr int kKindRadios[] = {IDC_PRINT_RANGE, IDC_PRINT_ONE_SPREAD, IDC_PRINT_COVER, IDC_PRINT_THUMBNAILS,
                               IDC_PRINT_CD_IMAGE};  // by PrintKind

// Like PaintPicture, but for a plain bitmap whose size has to be asked from GDI. A null bitmap, as
// after a failed load, draws nothing.
void PaintBitmap(HDC dc, const RECT& place, HBITMAP bitmap) {
  BITMAP info;
  if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info)) return;
  SIZE fit = {info.bmWidth, info.bmHeight};
  ScaleToFit(&fit, place.right - place.left, place.bottom - place.top, true);
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, bitmap);
  SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, place.left + (place.right - place.left - fit.cx) / 2, place.top + (place.bottom - place.top - fit.cy) / 2,
             fit.cx, fit.cy, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  // The bitmap must be out of the device context before that is deleted, because the page keeps it
  // for the next paint.
  SelectObject(src, old);
  DeleteDC(src);
}

}  // namespace

bool CPrintSelDlg::OnInitDialog() {
  // A stored CD choice falls back to a range when CDs are not allowed, so the checked radio is
  // never the one hidden below.
  const PrintKind kind =
      InitialPrintKind(GetProfileIntEx(kSection, kPrintSelKey, 0, book_.m_bUseRegIni != 0), cdAllowed_);
  for (int id : kKindRadios) SetChecked(id, id == kKindRadios[int(kind)]);
  if (!cdAllowed_) {
    ShowItem(hwnd(), IDC_PRINT_CD_IMAGE, false);
    ShowItem(hwnd(), IDC_PRINT_CD_PICTURE, false);
  }
  HINSTANCE module = GetModuleHandleW(nullptr);
  thumbnails_ = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(IDB_PRINT_THUMBNAILS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (cdAllowed_)
    cdImage_ = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(IDB_PRINT_CD_IMAGE), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  return true;
}

// The current spread serves two pictures and the cover one. All come from the cache after the
// first paint, so repaints do not render again.
void CPrintSelDlg::OnPaintPictures(HDC dc) {
  PaintPicture(dc, IDC_PRINT_COVER_PICTURE, Preview(kRenderFrontCover, 1), true);
  PaintBitmap(dc, PlaceRect(IDC_PRINT_THUMBNAILS_PICTURE), thumbnails_);
  if (cdAllowed_) PaintBitmap(dc, PlaceRect(IDC_PRINT_CD_PICTURE), cdImage_);
  CImg* spread = Preview(book_.GetCurrentSpread());
  PaintPicture(dc, IDC_PRINT_SPREAD_PICTURE, spread, true);
  // The range: the spread on a stack of sheets.
  PaintOnSheets(dc, IDC_PRINT_STACK_PICTURE, spread);
}

void CPrintSelDlg::OnOK() {
  PrintKind kind = PrintKind::kRange;
  for (int i = 0; i < 5; ++i)
    if (IsChecked(kKindRadios[i]) && (i != int(PrintKind::kCdImage) || cdAllowed_)) kind = PrintKind(i);
  // Resets the record's range even when the user came back and kept the same kind; a range chosen
  // earlier starts again at the first spread, while a single spread is carried over.
  const int printsel = ApplyPrintKind(*job_, kind);
  // A preference: one that cannot be stored is as before at the next start.
  WriteProfileIntEx(kSection, kPrintSelKey, printsel, book_.m_bUseRegIni != 0);
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// One spread: which.

bool CPrintCurPageDlg1::OnInitDialog() {
  // Back from the options page finds the spread chosen before.
  spread_ = StepSpread(job_->lastSpread, 0, SpreadCount());
  Update();
  return true;
}

// Other buttons go to the base page for Back; notifications other than clicks are left unhandled.
bool CPrintCurPageDlg1::OnCommand(UINT id, UINT code, HWND control) {
  if (code != BN_CLICKED) return false;
  int delta = 0;
  switch (id) {
    case IDC_PRINT_STEP_DOWN10: delta = -10; break;
    case IDC_PRINT_STEP_DOWN: delta = -1; break;
    case IDC_PRINT_STEP_UP: delta = 1; break;
    case IDC_PRINT_STEP_UP10: delta = 10; break;
    default: return CPrintPageDlg::OnCommand(id, code, control);
  }
  // StepSpread keeps the result inside the book, so a step of 10 near an end needs no check here.
  spread_ = StepSpread(spread_, delta, SpreadCount());
  Update();
  return true;
}

// Must follow each change of spread_: it brings buttons, text and picture into line. The buttons
// for 10 stay enabled as long as a single step is possible, since a long step stops at the end of
// the book.
void CPrintCurPageDlg1::Update() {
  const int last = SpreadCount() - 1;
  EnableWindow(Item(IDC_PRINT_STEP_DOWN10), spread_ > 0);
  EnableWindow(Item(IDC_PRINT_STEP_DOWN), spread_ > 0);
  EnableWindow(Item(IDC_PRINT_STEP_UP), spread_ < last);
  EnableWindow(Item(IDC_PRINT_STEP_UP10), spread_ < last);
  SetItemText(IDC_PRINT_CHOSEN_TEXT, IsJapaneseSystem() ? PageNumbers(spread_) + L" ページ"
                                                        : L"page " + PageNumbers(spread_));
  Invalidate();
}

void CPrintCurPageDlg1::OnPaintPictures(HDC dc) {
  PaintPicture(dc, IDC_PRINT_CHOSEN_PICTURE, Preview(spread_), true);
}

// The -1 marks the record as one spread, with the number in lastSpread. Writing the number into
// both fields would make it a range, and Back from the printer page would lead to the range
// options.
void CPrintCurPageDlg1::OnOK() {
  job_->firstSpread = -1;
  job_->lastSpread = int16_t(spread_);
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// One spread: style and options.

namespace {

// Indexed by SpreadStyle. The whole-spread button is shared with the range table below, where its
// index is 2 instead of 3, so an index means something only with its own table.
constexpr int kSpreadStyleRadios[] = {IDC_PRINT_LEFT_PAGE, IDC_PRINT_RIGHT_PAGE, IDC_PRINT_BOTH_PAGES,
                                      IDC_PRINT_WHOLE_SPREAD};  // by SpreadStyle
constexpr int kRangeStyleRadios[] = {IDC_PRINT_HALF_PAGES, IDC_PRINT_HALF_DUPLEX,
                                     IDC_PRINT_WHOLE_SPREAD};  // by RangeStyle

template <size_t N>
int CheckedIndex(HWND dlg, const int (&ids)[N], int fallback) {
  // Gives the position of the first checked button, or the fallback when none is checked, so the
  // cast to an enum stays in range.
  for (size_t i = 0; i < N; ++i)
    if (IsDlgButtonChecked(dlg, ids[i]) == BST_CHECKED) return int(i);
  return fallback;
}

template <size_t N>
void CheckIndex(HWND dlg, const int (&ids)[N], int index) {
  // Each button is set explicitly because CheckDlgButton does not clear the others of a radio
  // group.
  for (size_t i = 0; i < N; ++i) CheckDlgButton(dlg, ids[i], int(i) == index ? BST_CHECKED : BST_UNCHECKED);
}

// The two check boxes of both options pages; the page-number box goes when
// the book shows no page numbers.
void InitOptionChecks(HWND dlg, const _PRINTJOB& job, const CBook& book) {
  CheckDlgButton(dlg, IDC_PRINT_PAGE_NUMBERS, job.pageNumbers ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, IDC_PRINT_FRAME_OUTLINES, job.frameOutlines ? BST_CHECKED : BST_UNCHECKED);
  // The hidden box still has a check state; OnOK therefore passes on that the numbers are hidden,
  // and the stored choice is kept.
  if (book.m_profile.PageNumbersHidden()) ShowItem(dlg, IDC_PRINT_PAGE_NUMBERS, false);
}

}  // namespace

bool CPrintCurPageDlg2::OnInitDialog() {
  // Starts on both pages at each visit, whatever style the record holds; the two check boxes do
  // come from the record.
  CheckIndex(hwnd(), kSpreadStyleRadios, int(SpreadStyle::kBothPages));
  InitOptionChecks(hwnd(), *job_, book_);
  return true;
}

// The spread is in lastSpread, as firstSpread is -1 on this route. Each half appears twice, once
// alone and once in the both-pages picture, and the second use comes from the cache.
void CPrintCurPageDlg2::OnPaintPictures(HDC dc) {
  const int s = job_->lastSpread;
  PaintPicture(dc, IDC_PRINT_SPREAD_PICTURE, Preview(s), true);
  PaintPicture(dc, IDC_PRINT_LEFT_HALF_PICTURE, PreviewHalf(s, 1), true);
  PaintPicture(dc, IDC_PRINT_BOTH_LEFT_PICTURE, PreviewHalf(s, 1), true);
  PaintPicture(dc, IDC_PRINT_RIGHT_HALF_PICTURE, PreviewHalf(s, 2), true);
  PaintPicture(dc, IDC_PRINT_BOTH_RIGHT_PICTURE, PreviewHalf(s, 2), true);
}

void CPrintCurPageDlg2::OnOK() {
  const auto style = SpreadStyle(CheckedIndex(hwnd(), kSpreadStyleRadios, int(SpreadStyle::kBothPages)));
  ApplySpreadStyle(*job_, style, IsChecked(IDC_PRINT_PAGE_NUMBERS), !book_.m_profile.PageNumbersHidden(),
                   IsChecked(IDC_PRINT_FRAME_OUTLINES));
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Range: which spreads.

bool CPrintMultiPageDlg1::OnInitDialog() {
  bool all = false;
  // Coming from the kind page the record says 0..0; coming back from the options page it holds the
  // range chosen before.
  InitialRange(*job_, SpreadCount(), &start_, &end_, &all);
  SetChecked(IDC_PRINT_ALL_PAGES, all);
  SetChecked(IDC_PRINT_SELECT_RANGE, !all);
  Update();
  return true;
}

// A step on one end can drag the other along, so both are passed by reference and Update refreshes
// both afterwards.
bool CPrintMultiPageDlg1::OnCommand(UINT id, UINT code, HWND control) {
  if (code != BN_CLICKED) return false;
  const int count = SpreadCount();
  switch (id) {
    case IDC_PRINT_START_DOWN5: StepRangeStart(start_, end_, -5, count); break;
    case IDC_PRINT_START_DOWN: StepRangeStart(start_, end_, -1, count); break;
    case IDC_PRINT_START_UP: StepRangeStart(start_, end_, 1, count); break;
    case IDC_PRINT_START_UP5: StepRangeStart(start_, end_, 5, count); break;
    case IDC_PRINT_END_DOWN5: StepRangeEnd(start_, end_, -5, count); break;
    case IDC_PRINT_END_DOWN: StepRangeEnd(start_, end_, -1, count); break;
    case IDC_PRINT_END_UP: StepRangeEnd(start_, end_, 1, count); break;
    case IDC_PRINT_END_UP5: StepRangeEnd(start_, end_, 5, count); break;
    default: return CPrintPageDlg::OnCommand(id, code, control);
  }
  Update();
  return true;
}

void CPrintMultiPageDlg1::Update() {
  const int last = SpreadCount() - 1;
  // Each end is limited by the book and not by the other end: start may step past end because end
  // then follows.
  for (int id : {IDC_PRINT_START_DOWN5, IDC_PRINT_START_DOWN}) EnableWindow(Item(id), start_ > 0);
  for (int id : {IDC_PRINT_START_UP, IDC_PRINT_START_UP5}) EnableWindow(Item(id), start_ < last);
  for (int id : {IDC_PRINT_END_DOWN5, IDC_PRINT_END_DOWN}) EnableWindow(Item(id), end_ > 0);
  for (int id : {IDC_PRINT_END_UP, IDC_PRINT_END_UP5}) EnableWindow(Item(id), end_ < last);
  const bool ja = IsJapaneseSystem();
  SetItemText(IDC_PRINT_START_TEXT, ja ? L"開始：" + PageNumbers(start_) + L" ページ" : L"from: page " + PageNumbers(start_));
  SetItemText(IDC_PRINT_END_TEXT, ja ? L"終了：" + PageNumbers(end_) + L" ページ" : L"end: page " + PageNumbers(end_));
  // Each end names both pages of its spread, so spreads 1 to 4 read "from page 3,4 to page 9,10".
  SetItemText(IDC_PRINT_RANGE_SUMMARY, ja ? PageNumbers(start_) + L" ～ " + PageNumbers(end_) + L" ページ"
                                          : L"from page " + PageNumbers(start_) + L" to page " + PageNumbers(end_));
  Invalidate();
}

void CPrintMultiPageDlg1::OnPaintPictures(HDC dc) {
  PaintPicture(dc, IDC_PRINT_START_PICTURE, Preview(start_), true);
  PaintPicture(dc, IDC_PRINT_END_PICTURE, Preview(end_), true);
}

void CPrintMultiPageDlg1::OnOK() {
  // The steppers keep start at or below end, so a refusal needs a range that was already reversed
  // when the page opened. The dialog then stays open with the record unchanged.
  if (!ApplyRange(*job_, IsChecked(IDC_PRINT_ALL_PAGES), start_, end_, SpreadCount())) {
    ShowMessageBox(hwnd(), LoadStringPair(IDS_PRINT_BAD_RANGE_JA, IDS_PRINT_BAD_RANGE_EN), MB_OK | MB_ICONERROR);
    return;
  }
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Range: style and options.

bool CPrintMultiPageDlg2::OnInitDialog() {
  // Unlike the one-spread options, the style is read back from the record.
  CheckIndex(hwnd(), kRangeStyleRadios, int(InitialRangeStyle(*job_)));
  InitOptionChecks(hwnd(), *job_, book_);
  return true;
}

void CPrintMultiPageDlg2::OnPaintPictures(HDC dc) {
  // A negative firstSpread is a marker, not a spread, and would have no preview.
  const int s = std::max<int>(job_->firstSpread, 0);
  PaintPicture(dc, IDC_PRINT_SPREAD_PICTURE, Preview(s), true);
  // Single pages on a few sheets, as they come out of the printer.
  PaintOnSheets(dc, IDC_PRINT_HALF_PICTURE, PreviewHalf(s, 1));
  PaintOnSheets(dc, IDC_PRINT_DUPLEX_PICTURE, PreviewHalf(s, 1));
}

void CPrintMultiPageDlg2::OnOK() {
  // The fallback is half pages, the same style InitialRangeStyle picks for unclear records.
  const auto style = RangeStyle(CheckedIndex(hwnd(), kRangeStyleRadios, int(RangeStyle::kHalfPages)));
  ApplyRangeStyle(*job_, style, IsChecked(IDC_PRINT_PAGE_NUMBERS), !book_.m_profile.PageNumbersHidden(),
                  IsChecked(IDC_PRINT_FRAME_OUTLINES));
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Printer.

namespace {

// Lives on the stack of DoModal and is reached from the hook by pointer; that holds because
// PrintDlgW returns after its dialog has closed.
struct PrinterHookContext {
  _PRINTJOB* job;
  bool useRegIni;
};

// Window property that carries the context from WM_INITDIALOG, the message that delivers it, to
// later ones.
constexpr wchar_t kHookProp[] = L"BwPrintHook";

// Returning FALSE leaves a message to the system dialog, TRUE says it was handled. The guard wraps
// the whole body because an exception must not pass through the system's frames, and out of a
// noexcept function it would end the program.
UINT_PTR CALLBACK PrinterHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return GuardCallback<UINT_PTR>("print dialog hook", FALSE, [&]() -> UINT_PTR {
    if (message == WM_INITDIALOG) {
      // For a print hook the lParam of WM_INITDIALOG is the PRINTDLG structure given to PrintDlgW,
      // and lCustData in it is the context.
      auto* pd = reinterpret_cast<PRINTDLGW*>(lParam);
      auto* context = reinterpret_cast<PrinterHookContext*>(pd->lCustData);
      SetPropW(dlg, kHookProp, context);
      // The note appears for duplex jobs on a Japanese system; otherwise the text is blanked.
      const bool note = IsJapaneseSystem() && context->job->duplex;
      SetDlgItemTextW(dlg, IDC_PRINT_DUPLEX_NOTE,
                      note ? L"【重要】両面印刷を行う場合は、「プロパティ」ボタンを押して、プリンタの設定で「両面印刷」を設定してください。"
                           : L"");
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_PRINT_BACK && HIWORD(wParam) == BN_CLICKED) {
      auto* context = static_cast<PrinterHookContext*>(GetPropW(dlg, kHookProp));
      // Written before the dialog ends, so the setting is in place once DoModal returns. A missing
      // property counts as not using the ini setting.
      WriteProfileIntEx(L"app", kPrinterBackKey, 1, context && context->useRegIni);
      EndDialog(dlg, IDOK);
      return TRUE;
    }
    // A window property has to be removed before its window is gone; here the pointer also refers
    // to a stack object about to end.
    if (message == WM_DESTROY) RemovePropW(dlg, kHookProp);
    return FALSE;
  });
}

}  // namespace

CPrinterDlg::CPrinterDlg(HWND parent, DialogTemplate templ, _PRINTJOB* job, bool useRegIni)
    : parent_(parent), template_(templ), job_(job), useRegIni_(useRegIni) {}

CPrinterDlg::~CPrinterDlg() = default;

// Shows the system print dialog with the wizard's own template and copies what was chosen into
// printer, copies, collate and devmode, since the system's memory blocks are freed before
// returning.
INT_PTR CPrinterDlg::DoModal() {
  PrinterHookContext context = {job_, useRegIni_};
  // The zeroed device handles make the dialog start from the default printer.
  PRINTDLGW pd = {};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = parent_;
  pd.Flags = PD_ENABLEPRINTTEMPLATE | PD_ENABLEPRINTHOOK | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
  pd.nCopies = 1;
  pd.hInstance = GetModuleHandleW(nullptr);
  pd.lpPrintTemplateName = MAKEINTRESOURCEW(template_.Chosen());
  pd.lpfnPrintHook = PrinterHook;
  pd.lCustData = reinterpret_cast<LPARAM>(&context);
  const BOOL ok = PrintDlgW(&pd);
  if (ok && pd.hDevNames) {
    if (auto* names = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames))) {
      // wDeviceOffset counts characters from the start of the block, not bytes, hence the cast
      // before adding.
      printer = reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset;
      GlobalUnlock(pd.hDevNames);
    }
  }
  // The number of copies can arrive in nCopies or in the driver's dmCopies, so the larger is
  // taken: 1 and 3 give 3. The lower bound of 1 holds after a cancel too.
  copies = std::max<int>(pd.nCopies, 1);
  collate = (pd.Flags & PD_COLLATE) != 0;
  if (ok && pd.hDevMode) {
    if (auto* dm = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode))) {
      // A driver keeps private data behind the public structure, and both parts are needed to
      // reproduce its settings.
      const size_t size = size_t(dm->dmSize) + dm->dmDriverExtra;
      // The block must be large enough for the fields read below, and its stated size must not
      // reach past the memory really allocated.
      if (size >= sizeof(DEVMODEW) && size <= GlobalSize(pd.hDevMode)) {
        if (dm->dmFields & DM_COPIES) copies = std::max<int>(copies, dm->dmCopies);
        if (dm->dmFields & DM_COLLATE) collate = collate || dm->dmCollate == DMCOLLATE_TRUE;
        devmode.assign(reinterpret_cast<const uint8_t*>(dm), reinterpret_cast<const uint8_t*>(dm) + size);
      }
      GlobalUnlock(pd.hDevMode);
    }
  }
  // The caller of PrintDlgW owns these handles and frees them, also when the dialog was cancelled.
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  // OK without a printer name is treated as a cancel, since there would be nothing to print to.
  return ok && !printer.empty() ? IDOK : IDCANCEL;
}

// ---------------------------------------------------------------------------
// Contact sheets.

CClgPrintDlg::CClgPrintDlg(HWND parent, int w, int h, int images, ContactGrid* grid, CBook& book)
    : CDialog(DialogTemplate(IDD_CLG_PRINT)), parent_(parent), w_(w), h_(h), images_(images), grid_(grid),
      book_(book) {}

// Fills both lists with 2 to 40 and fits the preview, with the aspect of the paper, into the place
// of a control.
bool CClgPrintDlg::OnInitDialog() {
  for (int id : {IDC_CLG_ROWS, IDC_CLG_COLUMNS}) {
    for (int n = 2; n <= 40; ++n)
      SendMessageW(Item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(n).c_str()));
    const int current = id == IDC_CLG_ROWS ? grid_->rows : grid_->columns;
    // CB_SELECTSTRING matches the start of an entry, so "2" also fits "20"; the search begins at
    // the top, where 2 comes before 20.
    SendMessageW(Item(id), CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(std::to_wstring(current).c_str()));
  }
  RECT place = {};
  GetWindowRect(Item(IDC_CLG_PREVIEW), &place);
  MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&place), 2);
  const int box[4] = {place.left, place.top, place.right, place.bottom};
  int fitted[4];
  FitAspectCentred(box, w_, h_, fitted);
  preview_ = {fitted[0], fitted[1], fitted[2], fitted[3]};
  // The control serves as a placeholder. It is hidden so that it does not draw over the preview
  // painted by the dialog.
  ShowWindow(Item(IDC_CLG_PREVIEW), SW_HIDE);
  SetItemText(IDC_CLG_IMAGES, std::to_wstring(images_));
  return true;
}

// Takes a new row or column count from the list's text. The caller's grid changes at once, not at
// OK.
bool CClgPrintDlg::OnCommand(UINT id, UINT code, HWND control) {
  if ((id != IDC_CLG_ROWS && id != IDC_CLG_COLUMNS) || code != CBN_SELCHANGE) return false;
  const LRESULT sel = SendMessageW(control, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return true;
  wchar_t text[16] = {};
  // The length leaves out the terminator, so below 16 it fits. A longer text is not fetched; the
  // buffer stays empty, reads as 0 and is refused by the range check.
  if (SendMessageW(control, CB_GETLBTEXTLEN, WPARAM(sel), 0) < LRESULT(std::size(text)))
    SendMessageW(control, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(text));
  const int value = _wtoi(text);
  if (value < 2 || value > 40) return true;
  (id == IDC_CLG_ROWS ? grid_->rows : grid_->columns) = value;
  Recompute();
  // No erase is needed because the preview covers its whole rectangle in one copy, which avoids
  // flicker.
  InvalidateRect(hwnd(), &preview_, FALSE);
  return true;
}

// Rebuilds the whole grid, cell sizes included, from the paper size and the two counts.
void CClgPrintDlg::Recompute() {
  *grid_ = ContactGridFor(w_, h_, grid_->columns, grid_->rows);
  // The grid can be computed before the window exists; the sheet count is then not shown.
  if (hwnd()) SetItemText(IDC_CLG_SHEETS, std::to_wstring(SheetCount()) + L"枚");
}

bool CClgPrintDlg::OnMessage(Msg& m) {
  if (m.id != WM_PAINT) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  PaintPreview(dc);
  EndPaint(hwnd(), &ps);
  return true;
}

// Draws the first sheet in miniature, with grey boxes for photos. It is composed off screen and
// copied in one go; if the image cannot be made, nothing is drawn.
void CClgPrintDlg::PaintPreview(HDC dc) {
  const int pw = preview_.right - preview_.left, ph = preview_.bottom - preview_.top;
  CImg sheet;
  if (pw <= 0 || ph <= 0 || w_ <= 0 || h_ <= 0 || !sheet.Create(pw, ph, 24) || !FillImage(&sheet, pw, ph, RGB(255, 255, 255)))
    return;
  HDC mem = sheet.GetDC();
  if (!mem) return;
  ContactGrid small = *grid_;
  small.margin = std::min(pw, ph) / 20.0;
  // Cells shrink by the ratio of preview to paper: on paper 2000 wide shown 200 wide, a cell of
  // 300 becomes 30. The margin is instead a twentieth of the preview's shorter side.
  small.cellWidth = grid_->cellWidth * pw / w_;
  small.cellHeight = grid_->cellHeight * ph / h_;
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  for (int i = 0; i < small.PerSheet() && i < images_; ++i) {
    std::wstring path;
    // A skipped image still uses up its index, so its cell stays white and the later ones do not
    // move up.
    if (!book_.GetImageInfo(i, &path, nullptr, nullptr) || path.empty() || GetMediaKind(path) != kMediaNone) continue;
    int x = 0, y = 0;
    // Cells fill row by row: with 4 columns, image 6 lands in column 2 of row 1, both counted from
    // 0.
    ContactCellOrigin(small, pw, ph, i % small.columns, i / small.columns, &x, &y);
    // At least one pixel each way, so that a dense grid still shows its cells.
    RECT cell = {x, y, x + std::max(1, int(small.cellWidth)), y + std::max(1, int(small.cellHeight))};
    FillRect(mem, &cell, grey);
  }
  DeleteObject(grey);
  // Must come before ReleaseDC, as mem is the image's own device context.
  BitBlt(dc, preview_.left, preview_.top, pw, ph, mem, 0, 0, SRCCOPY);
  sheet.ReleaseDC();
}
