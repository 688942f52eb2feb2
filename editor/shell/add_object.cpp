// The add-object flows of the book settings command: a picture, movie or web
// address, a text, clip art, a shape or a link area on the spread on show.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "editor/dialogs/rtf_dlg.h"
#include "bookmodel/portable/book_profile.h"
#include "editor/shell/add_object_dlgs.h"
#include "editor/shell/child_view.h"
#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/user_files.h"
#include "framework/mouse_loop.h"

namespace {

// Start colour of both the shape template and the settings dialog; the dialog's choice replaces it
// before drawing begins.
constexpr COLORREF kShapeColour = RGB(255, 0, 0);


// The file to add, chosen in the system's open dialog.
bool ChooseFileToAdd(HWND owner, std::wstring& path) {
  // The buffer must start empty, because the open dialog takes its content as the initial file
  // name.
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = IsJapaneseSystem() ? L"すべてのファイル(*.*)\0*.*\0\0" : L"All Files(*.*)\0*.*\0\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&ofn)) return false;
  path = file;
  return true;
}

// An Internet shortcut to `url` in a new temporary file.
bool WriteShortcut(const std::wstring& url, std::wstring& path) {
  MakeTempFileName(path, L".url");
  // The call creates the file when it is missing and writes a URL line under [InternetShortcut],
  // which is the form of a .url file.
  return WritePrivateProfileStringW(L"InternetShortcut", L"URL", url.c_str(), path.c_str()) != FALSE;
}

// A temporary file that is gone when the flow ends, however it ends.
class TemporaryUrlFile {
 public:
  explicit TemporaryUrlFile(std::wstring path) : path_(std::move(path)) {}
  ~TemporaryUrlFile() {
    // An empty path means there is nothing to clean up. The existence check covers a name that was
    // reserved but never written.
    if (!path_.empty() && PathExists(path_) == kPathFile) DeleteFileForce(path_);
  }
  // A copy would delete the file in its own destructor while the other guard's flow still needed
  // it.
  TemporaryUrlFile(const TemporaryUrlFile&) = delete;
  TemporaryUrlFile& operator=(const TemporaryUrlFile&) = delete;

 private:
  std::wstring path_;
};

// The page viewer as the drawing loops see it: its window, client size and
// the book's natural page height, and the scale between the two.
struct DrawingArea {
  // A snapshot taken by OpenDrawingArea: `screen` is the whole window in screen coordinates, while
  // `width` and `height` are the client area alone.
  HWND window = nullptr;
  RECT screen = {};
  int width = 0, height = 0;
  int naturalHeight = 0;

  POINT Client(POINT screenPoint) const {
    ScreenToClient(window, &screenPoint);
    return screenPoint;
  }
  POINT Natural(POINT screenPoint) const {
    POINT p = Client(screenPoint);
    // Both axes go through the same pair of heights, so one ratio serves x and y and a shape keeps
    // its proportions.
    return {addobject::ViewerToNatural(p.x, naturalHeight, height), addobject::ViewerToNatural(p.y, naturalHeight, height)};
  }
};

// Fills `area` from the live page viewer. It fails without a viewer window or with an empty client
// area, so the flows that go on have positive sizes to scale by.
bool OpenDrawingArea(CBookWnd& book, DrawingArea& area) {
  CPageWnd* viewer = book.PageWnd();
  if (!viewer || !viewer->hwnd()) return false;
  area.window = viewer->hwnd();
  RECT client;
  GetClientRect(area.window, &client);
  GetWindowRect(area.window, &area.screen);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  area.width = client.right;
  area.height = client.bottom;
  area.naturalHeight = book.m_profile.PageHeightForUse();
  if (area.width <= 0 || area.height <= 0) return false;
  return true;
}

// Starts a drawing loop with the cursor in the middle of the page viewer.
void CentreCursor(const DrawingArea& area) {
  SetCursorPos((area.screen.left + area.screen.right) / 2, (area.screen.top + area.screen.bottom) / 2);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// Repaints the spread with the shape being drawn; only the newest of queued
// moves is drawn.
void RepaintDrawing(CBookWnd& book, const DrawingArea& area) {
  MSG next;
  // The queued move is only looked at, not removed: the loop will fetch it next and repaint then,
  // so a slow render doesn't lag behind the cursor.
  if (PeekMessageW(&next, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) return;
  // The viewer's image was rendered with the shape's earlier position, so it is dropped first; the
  // immediate redraw then shows the new one.
  book.PageWnd()->DiscardImage();
  RedrawWindow(area.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The second press of a fast pair can arrive as a double click and must count as a press as well.
bool IsPress(const MSG& msg) { return msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK; }
bool IsEscape(const MSG& msg) { return msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE; }

// Shows the shape template as the preview of the renderer while it lives.
class DrawingPreview {
 public:
  // The book gets a pointer to the caller's shape, not a copy. Changes made during the loop
  // therefore show at the next render, and the shape must outlive this object.
  DrawingPreview(CBookWnd& book, _SPSHAPE& shape) : book_(book) { book_.m_pDrawingShape = &shape; }
  // The spread is rendered again when it is painted next: at once by the
  // refresh after an addition, by the system otherwise.
  ~DrawingPreview() {
    // The pointer is cleared before the repaint is requested, so that no later paint reads a
    // template whose owner has returned.
    book_.m_pDrawingShape = nullptr;
    if (CPageWnd* viewer = book_.PageWnd()) {
      viewer->DiscardImage();
      if (viewer->hwnd()) InvalidateRect(viewer->hwnd(), nullptr, FALSE);
    }
  }
  DrawingPreview(const DrawingPreview&) = delete;
  DrawingPreview& operator=(const DrawingPreview&) = delete;

 private:
  CBookWnd& book_;
};

// Runs a drawing loop over the page viewer, with the shape template (when
// given) as the renderer's preview; false when the user gave up with Escape.
bool RunDrawingLoop(CBookWnd& book, _SPSHAPE* shape, const DrawingArea& area, bool centreCursor,
                    const std::function<void(const MSG&)>& onInput) {
  // Stays empty for a link area, which has no shape template. Otherwise its destructor takes the
  // preview down on each way out of this function.
  std::optional<DrawingPreview> preview;
  if (shape) preview.emplace(book, *shape);
  if (centreCursor) CentreCursor(area);
  MouseLoopOptions options;
  // The options point into `area`, which therefore has to stay alive until the loop returns.
  options.confine = &area.screen;
  options.waitForPress = true;
  bool cancelled = false;
  RunMouseLoop(area.window, options, [&](const MSG& msg) {
    // Sets the flag and yields false in one expression, which ends the loop; `onInput` never sees
    // the Escape key.
    if (IsEscape(msg)) return !(cancelled = true);
    onInput(msg);
    return true;
  });
  // True means only that Escape was not pressed. A loop can end without a press, so the callers
  // also test a flag of their own.
  return !cancelled;
}

}  // namespace

// Asks what to add and hands over to one flow. Each flow reports true only after it has called the
// book to add its object, and the refresh below depends on that.
bool CChildView::AddObject() {
  CBookWnd* book = TheBookWnd();
  if (!book) return false;
  CSelObjectDlg chooser(TheApp()->m_nEdition, book->m_profile.MusicNotOffered());
  if (chooser.DoModal(hwnd()) != IDOK) return false;
  bool added = false;
  switch (chooser.m_nChoice) {
    case addobject::kChoiceFile: added = AddFileObject(); break;
    case addobject::kChoiceText: added = AddTextObject(); break;
    case addobject::kChoiceClipArt: added = AddClipArtObject(); break;
    case addobject::kChoiceShape: added = AddShapeObject(); break;
    case addobject::kChoiceLink: added = AddLinkObject(); break;
    default: break;
  }
  if (added) RefreshBook();
  return added;
}

bool CChildView::AddFileObject() {
  CBookWnd* book = TheBookWnd();
  std::wstring path, shortcut;
  const bool restricted = book->m_profile.MusicNotOffered();
  bool remote = false;
  // The question of file or web address is skipped for a ledger edition or a restricted book; both
  // go straight to a local file.
  if (!IsLedgerEdition(TheApp()->m_nEdition) && !restricted) {
    CAddSelDlg where;
    if (where.DoModal(hwnd()) != IDOK) return false;
    remote = where.m_nChoice == 1;
  }
  if (remote) {
    CUrlDlg address;
    // An empty address counts as giving up, just like Cancel.
    if (address.DoModal(hwnd()) != IDOK || address.m_strUrl.empty()) return false;
    if (!WriteShortcut(address.m_strUrl, shortcut)) return false;
    path = shortcut;
  } else if (!ChooseFileToAdd(hwnd(), path)) {
    return false;
  }
  // For a local file `shortcut` is still empty, so the guard leaves the user's own file alone. A
  // shortcut is removed whether the book accepts or refuses it.
  TemporaryUrlFile temporary(shortcut);

  // A spread is two pages wide and one high: pages of 600 by 800 give 1200 by 800.
  const int spreadW = 2 * book->m_profile.PageWidthForUse(), spreadH = book->m_profile.PageHeightForUse();
  SIZE size = {0, 0};
  // A web address is never measured. It shares the middle-fifth placement with files that are not
  // images or report an empty size.
  const bool picture = !remote && GetImageSize(path, &size) && size.cx > 0 && size.cy > 0;
  const SpreadRect place = picture ? addobject::PlaceImage(size.cx, size.cy, spreadW, spreadH)
                                   : addobject::PlaceMiddleFifth(spreadW, spreadH);
  const RECT rect = {place.left, place.top, place.right, place.bottom};
  std::vector<std::wstring> extensions;
  GetImageExtensions(extensions);
  if (book->AddSpadd(book->m_nCurSpread, path, &rect, extensions)) return true;
  ShowMessageBox(hwnd(), LoadStringPair(IDS_FILE_REFUSED_JA, IDS_FILE_REFUSED_EN), MB_OK | MB_ICONINFORMATION);
  return false;
}

bool CChildView::AddTextObject() {
  CBookWnd* book = TheBookWnd();
  std::wstring path;
  MakeTempFileName(path, L".rtf");
  TemporaryUrlFile temporary(path);  // the book keeps its own copy
  CMyRtfDlg editor(hwnd(), path, CMyRtfDlg::kModeObject);
  // OK alone is not enough: the editor may close without having written the file, and then there
  // is nothing to add.
  if (editor.DoModal(hwnd()) != IDOK || PathExists(path) != kPathFile) return false;
  std::vector<std::wstring> extensions;
  GetImageExtensions(extensions);
  // No rectangle is passed, unlike for a file, so the placement is left to the book.
  return book->AddSpadd(book->m_nCurSpread, path, nullptr, extensions);
}

bool CChildView::AddClipArtObject() {
  CBookWnd* book = TheBookWnd();
  CCaDlg dialog;
  // The category is a bitmap id, so zero means nothing was chosen. The item is an index from zero
  // and can't serve as that test.
  if (dialog.DoModal(hwnd()) != IDOK || !dialog.m_nCategory) return false;
  book->AddSpca(book->m_nCurSpread, dialog.m_nCategory, dialog.m_nItem);
  return true;
}

// Collects kind, width and colour first, then lets the user draw. The template is filled in step
// by step, and nothing reaches the book until the last gesture succeeds.
bool CChildView::AddShapeObject() {
  CBookWnd* book = TheBookWnd();
  CSelShapeDlg kind;
  if (kind.DoModal(hwnd()) != IDOK) return false;
  _SPSHAPE shape;
  shape.kind = kind.m_nKind;
  shape.spread = book->m_nCurSpread;
  shape.colour = kShapeColour;
  shape.lineWidth = 0;
  shape.headSize = 0;
  CSetShapeDlg settings(shape.kind, kShapeColour);
  if (settings.DoModal(hwnd()) != IDOK) return false;
  shape.lineWidth = settings.m_nWidth;
  shape.colour = settings.m_crColour;
  // Derived from the line width, so it has to follow the settings dialog.
  shape.headSize = addobject::HeadSize(shape.lineWidth);
  switch (shape.kind) {
    case kShapeArrow: return DrawArrow(shape);
    case kShapeRectCallout:
    // A callout takes two gestures: the box is only recorded, then the tip step adds the finished
    // shape. Giving up on the box skips the tip.
    case kShapeEllipseCallout: return DragShapeBox(shape, false) && PlaceCalloutTip(shape);
    default: return DragShapeBox(shape, true);
  }
}

// Turns one drag into `shape.box` in natural page units. With `addNow` false the box is left in
// the template for PlaceCalloutTip.
bool CChildView::DragShapeBox(_SPSHAPE& shape, bool addNow) {
  CBookWnd* book = TheBookWnd();
  DrawingArea area;
  if (!OpenDrawingArea(*book, area)) return false;
  shape.box = {};
  shape.x1 = shape.y1 = shape.x2 = shape.y2 = -1;
  bool anchored = false;
  POINT anchor = {}, end = {};
  const bool done = RunDrawingLoop(*book, &shape, area, true, [&](const MSG& msg) {
    if (IsPress(msg)) {
      anchored = true;
      // Both ends start at the press, so a click without a drag leaves a zero size and is refused
      // below.
      anchor = end = area.Natural(msg.pt);
    } else if (anchored && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
      end = area.Natural(msg.pt);
      // The corners are put in order, so a drag may go any way: from 300,200 to 100,50 the box is
      // 100,50 to 300,200.
      shape.box = addobject::Normalised(anchor.x, anchor.y, end.x, end.y);
      if (msg.message == WM_MOUSEMOVE) RepaintDrawing(*book, area);
    }
  });
  // A box needs both a width and a height; a straight horizontal or vertical drag adds nothing.
  if (!done || !anchored || anchor.x == end.x || anchor.y == end.y) return false;
  shape.box = addobject::Normalised(anchor.x, anchor.y, end.x, end.y);
  if (addNow) {
    const RECT box = {shape.box.left, shape.box.top, shape.box.right, shape.box.bottom};
    // The box is in natural units, so the natural spread size goes with it.
    book->AddSpshape(shape.lineWidth, box, shape.kind, shape.spread, 2 * book->m_profile.PageWidthForUse(),
                     area.naturalHeight, POINT{0, 0}, POINT{-1, -1}, shape.colour);
  }
  return true;
}

// Needs the box that DragShapeBox left in the template. The cursor is not centred this time, so it
// stays where the box drag ended.
bool CChildView::PlaceCalloutTip(_SPSHAPE& shape) {
  CBookWnd* book = TheBookWnd();
  DrawingArea area;
  if (!OpenDrawingArea(*book, area)) return false;
  shape.x1 = shape.y1 = 0;
  bool placed = false;
  // The press places the tip; its release is taken too, so that the book
  // window never sees half a click.
  const bool done = RunDrawingLoop(*book, &shape, area, false, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE && !IsPress(msg)) return;
    const POINT tip = area.Natural(msg.pt);
    // The tip follows the cursor before any press, which lets the user see the callout before
    // fixing it.
    shape.x2 = tip.x;
    shape.y2 = tip.y;
    if (IsPress(msg))
      placed = true;
    else
      RepaintDrawing(*book, area);
  });
  // The box was never added by itself, so giving up here leaves the book as it was.
  if (!done || !placed) return false;
  const RECT box = {shape.box.left, shape.box.top, shape.box.right, shape.box.bottom};
  book->AddSpshape(shape.lineWidth, box, shape.kind, shape.spread, 2 * book->m_profile.PageWidthForUse(),
                   area.naturalHeight, POINT{0, 0}, POINT{shape.x2, shape.y2}, shape.colour);
  return true;
}

bool CChildView::DrawArrow(_SPSHAPE& shape) {
  CBookWnd* book = TheBookWnd();
  DrawingArea area;
  if (!OpenDrawingArea(*book, area)) return false;
  shape.box = {};
  shape.x1 = shape.y1 = shape.x2 = shape.y2 = -1;
  bool started = false;
  const bool done = RunDrawingLoop(*book, &shape, area, true, [&](const MSG& msg) {
    const POINT p = area.Natural(msg.pt);
    if (IsPress(msg)) {
      started = true;
      // Both ends start at the press; later moves carry only the second one.
      shape.x1 = shape.x2 = p.x;
      shape.y1 = shape.y2 = p.y;
    } else if (started && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
      shape.x2 = p.x;
      shape.y2 = p.y;
      if (msg.message == WM_MOUSEMOVE) RepaintDrawing(*book, area);
    }
  });
  // Only an arrow without length is refused. Unlike a box it may be level or upright: 10,10 to
  // 200,10 is accepted.
  if (!done || !started || (shape.x1 == shape.x2 && shape.y1 == shape.y2)) return false;
  book->AddSpshape(shape.lineWidth, RECT{0, 0, 0, 0}, shape.kind, shape.spread, 2 * book->m_profile.PageWidthForUse(),
                   area.naturalHeight, POINT{shape.x1, shape.y1}, POINT{shape.x2, shape.y2}, shape.colour);
  return true;
}

bool CChildView::AddLinkObject() {
  CBookWnd* book = TheBookWnd();
  CLinkSelDlg kind;
  if (kind.DoModal(hwnd()) != IDOK) return false;
  // Stays -1 for a web address; the choice at the end tells the two kinds of link apart by it.
  int target = -1;
  std::wstring url;
  if (kind.m_nChoice == 0) {
    CSelectSpDlg spread(*book, book->m_nCurSpread);
    if (spread.DoModal(hwnd()) != IDOK) return false;
    target = spread.m_nSpread;
  } else {
    CUrlDlg address;
    if (address.DoModal(hwnd()) != IDOK || address.m_strUrl.empty()) return false;
    url = address.m_strUrl;
  }
  // The instruction has to come before the drag, since the loop takes the mouse as soon as it
  // starts.
  ShowMessageBox(hwnd(), LoadStringPair(IDS_SELECT_LINK_AREA_JA, IDS_SELECT_LINK_AREA_EN), MB_OK | MB_ICONINFORMATION);
  RECT area;
  DrawingArea viewer;
  if (!OpenDrawingArea(*book, viewer) || !DragLinkArea(area)) return false;
  // The drag is in client pixels of the viewer. Its client size and the reading direction are
  // needed to turn that into the units a link is stored in.
  const SpreadRect units = addobject::ViewerRectToSpreadUnits({area.left, area.top, area.right, area.bottom},
                                                              viewer.width, viewer.height, book->m_profile.RightToLeft());
  const RECT stored = {units.left, units.top, units.right, units.bottom};
  if (target >= 0)
    book->AddSpreadSplink(stored, book->m_nCurSpread, target);
  else
    book->AddUrlSplink(stored, book->m_nCurSpread, url);
  return true;
}

// Returns the dragged area in client pixels of the page viewer. The drag itself runs in screen
// coordinates, because the band is a popup window placed on the screen.
bool CChildView::DragLinkArea(RECT& area) {
  CBookWnd* book = TheBookWnd();
  DrawingArea viewer;
  if (!OpenDrawingArea(*book, viewer)) return false;
  RectWnd band;
  bool pressed = false;
  POINT from = {}, to = {};
  const bool done = RunDrawingLoop(*book, nullptr, viewer, true, [&](const MSG& msg) {
    // Only the first press opens the band; a further one must not create it again or move the
    // start.
    if (IsPress(msg) && !pressed) {
      pressed = true;
      from = to = msg.pt;
      band.Open(hwnd(), RECT{from.x, from.y, from.x + 1, from.y + 1});
    } else if (pressed && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
      to = msg.pt;
      SpreadRect r = addobject::Normalised(from.x, from.y, to.x, to.y);
      // The band is kept at least one pixel wide and high so that it stays visible; the result is
      // taken from the raw points instead.
      band.MoveTo(RECT{r.left, r.top, std::max(r.right, r.left + 1), std::max(r.bottom, r.top + 1)});
    }
  });
  // The band goes away before the book is refreshed, and this happens after Escape too.
  band.Destroy();
  RefreshBook();
  if (!done || !pressed) return false;
  const POINT a = viewer.Client(from), b = viewer.Client(to);
  const SpreadRect r = addobject::Normalised(a.x, a.y, b.x, b.y);
  area = {r.left, r.top, r.right, r.bottom};
  // A click, or a drag along a single line, has an empty area and counts as giving up.
  return !IsRectEmpty(&area);
}

void CChildView::ShowTextEntryHint() {
  CHowToEntTxtDlg hint(TheApp()->m_nEdition);
  // A choice that cannot be stored only shows the hint once more.
  if (hint.DoModal(hwnd()) == IDOK && hint.m_bDontShow) WriteAppProfileInt(L"app", L"dntdspittxtmsg", 1);
}
