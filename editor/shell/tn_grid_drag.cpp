// A press on a thumbnail browser grid's cell: the selection by click (or the
// click order), and the drag of the selected photos, within the grid to
// reorder them or out of the browser as files.
#include "editor/shell/tn_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "bookmodel/book.h"
#include "editor/shell/child_view.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/ui/mov_wnd.h"
#include "framework/mouse_loop.h"
#include "resources/foundation_ids.h"

namespace {

// The distance has to exceed this value: a straight move of 6 pixels is still a click, 7 pixels
// start a drag.
constexpr int kDragThreshold = 6;
constexpr DWORD kAutoScrollMs = 250;
constexpr int kDragAlphaPercent = 75;  // 191 of 255
// The drag picture stacks at most this many thumbnails.
constexpr int kMaxStacked = 8;

// Each cursor is loaded on first use and kept in a static. If the move cursor can't be loaded, the
// "no" cursor stands in even over a target.
HCURSOR DropCursor(bool overTarget) {
  static HCURSOR target = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_MOVE_HANDLE));
  static HCURSOR no = LoadCursorW(nullptr, IDC_NO);
  return overTarget && target ? target : no;
}

}  // namespace

bool CanDrag(int mode) { return mode == kTnDragSort || mode == kTnChooseDelete || mode == kTnChooseSave; }

// Waits in a mouse loop to learn whether the press is a click or a drag, and only then changes the
// selection. A press that hits no photo leaves everything as it was.
void CTnList::OnPress(POINT client, WPARAM keys) {
  RECT rect;
  GetClientRect(hwnd(), &rect);
  const int index = GridHit(client, Count(), Columns(), m_nScroll, m_grid, rect.right);
  if (index < 0) return;
  const bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
  POINT start = client;
  ClientToScreen(hwnd(), &start);
  bool drag = false;
  RunMouseLoop(hwnd(), {}, [&](const MSG& msg) {
    // Shift or Ctrl held at the press, or a mode without dragging, makes every move count for
    // nothing, so the press can only end as a click.
    if (msg.message != WM_MOUSEMOVE || shift || ctrl || !CanDrag(m_nMode)) return true;
    if (std::hypot(double(msg.pt.x - start.x), double(msg.pt.y - start.y)) <= kDragThreshold) return true;
    drag = true;
    return false;
  });
  if (drag) {
    Drag(index, start);
  } else if (m_nMode == kTnClickOrder) {
    // A refused click, such as on a photo that already has its number, changes nothing, so the
    // redraw is skipped too.
    if (!m_clicks.Click(index, shift)) return;
    m_selected[index] = 1;
    m_numbers = m_clicks.Numbers();
    m_dialog.SetOutput(m_clicks.Order());
  } else {
    ClickSelect(m_selected, index, shift, ctrl);
  }
  Redraw();
}

// The start point is in screen coordinates. Pressing a selected photo drags the whole selection;
// pressing an unselected one first makes it the only selection, so at least one photo is always
// dragged.
void CTnList::Drag(int pressed, POINT start) {
  if (!m_selected[pressed]) {
    std::fill(m_selected.begin(), m_selected.end(), 0);
    m_selected[pressed] = 1;
  }
  // The changed selection is painted at once, before the drag picture is built and the loop
  // starts.
  Redraw();
  UpdateWindow(hwnd());
  // The drag picture: the selected thumbnails stacked 8 pixels apart on black.
  const std::vector<int32_t> chosen = SelectedPositions();
  const int k = std::min<int>(int(chosen.size()), kMaxStacked);
  CImg picture;
  std::unique_ptr<CMovWnd> dragWnd;
  // Each further picture adds 8 pixels: three photos at 160 by 120 need 176 by 136.
  const int cx = m_grid.size + 8 * (k - 1), cy = m_grid.pictureHeight + 8 * (k - 1);
  if (picture.Create(cx, cy, 24) && FillImage(&picture, cx, cy, RGB(0, 0, 0))) {
    std::vector<const CImg*> thumbs;
    std::vector<SIZE> sizes;
    for (int i = 0; i < k; ++i) {
      CFrame* frame = m_book.GetImageFrame(chosen[i]);
      // Asked without loading, so the cache drops nothing and the pointers stay good until the
      // pictures are drawn. A picture not in memory gives null and is drawn as a white
      // placeholder.
      const CImg* thumb = frame ? CellPicture(*frame, false, nullptr) : nullptr;
      thumbs.push_back(thumb);
      sizes.push_back(thumb ? SIZE{thumb->GetWidth(), thumb->GetHeight()} : SIZE{0, 0});
    }
    const std::vector<RECT> pieces = DragPictureRects(sizes, m_grid);
    HDC dc = picture.GetDC();
    for (int i = 0; i < k; ++i) {
      const RECT& r = pieces[size_t(i)];
      const CImg* thumb = thumbs[size_t(i)];
      if (thumb && thumb->GetWidth() == r.right - r.left && thumb->GetHeight() == r.bottom - r.top)
        thumb->BitBlt(dc, r.left, r.top);
      else if (thumb)
        thumb->DrawHighQuality(dc, r);
      else
        FillSolid(dc, r, RGB(255, 255, 255));
    }
    picture.ReleaseDC();
    dragWnd = std::make_unique<CMovWnd>(&picture);
    // Centred on the press point; the loop below keeps the same offset from the mouse.
    const RECT rect = {start.x - cx / 2, start.y - cy / 2, start.x - cx / 2 + cx, start.y - cy / 2 + cy};
    if (dragWnd->Create(hwnd(), L"", WS_POPUP, WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, rect)) {
      // Only the pictures show: the black between them is cut away.
      HRGN shape = CreateRectRgn(0, 0, 0, 0);
      for (const RECT& r : pieces) {
        HRGN piece = CreateRectRgnIndirect(&r);
        // The combined region holds its own copy of the area, so each piece is deleted right away.
        CombineRgn(shape, shape, piece, RGN_OR);
        DeleteObject(piece);
      }
      if (!SetWindowRgn(dragWnd->hwnd(), shape, FALSE)) DeleteObject(shape);  // the window owns it once set
      SetWindowAlpha(dragWnd->hwnd(), kDragAlphaPercent);
      ShowWindow(dragWnd->hwnd(), SW_SHOWNOACTIVATE);
    }
  }
  int target = -1;
  bool left = false;
  DWORD lastScroll = 0;
  MouseLoopOptions options;
  // Scrolls one row at a time while the mouse rests near the top or bottom edge. The unsigned tick
  // difference stays right when the tick count wraps.
  options.idle = [&] {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(hwnd(), &p);
    RECT client;
    GetClientRect(hwnd(), &client);
    const int topBand = GetSystemMetrics(SM_CYCAPTION) + 30;
    const int step = p.y < topBand ? -1 : p.y >= client.bottom - 30 ? 1 : 0;
    const DWORD now = GetTickCount();
    if (step == 0 || now - lastScroll < kAutoScrollMs) return;
    lastScroll = now;
    ScrollTo(m_nScroll + step * m_grid.cellHeight);
  };
  RunMouseLoop(hwnd(), options, [&](const MSG& msg) {
    // The release goes through the same steps as a move, so the target is found with the scroll
    // position of that moment, even if the grid scrolled under a resting mouse.
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) return true;
    RECT bounds;
    GetWindowRect(hwnd(), &bounds);
    if (!PtInRect(&bounds, msg.pt)) {
      // Moving out of the window turns the drag into a file drag; a release seen outside just ends
      // it with no target.
      left = msg.message == WM_MOUSEMOVE;
      target = -1;
      return false;
    }
    POINT p = msg.pt;
    ScreenToClient(hwnd(), &p);
    RECT client;
    GetClientRect(hwnd(), &client);
    const int hit = GridHit(p, Count(), Columns(), m_nScroll, m_grid, client.right);
    // A selected photo is no target: DropOrder places the group beside an unselected one and would
    // lose the moved photos otherwise.
    target = hit >= 0 && !m_selected[hit] ? hit : -1;
    SetCursor(DropCursor(target >= 0));
    if (dragWnd && dragWnd->hwnd())
      SetWindowPos(dragWnd->hwnd(), nullptr, msg.pt.x - cx / 2, msg.pt.y - cy / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  });
  // The drag picture is taken down before the file drag or the reorder begins.
  dragWnd.reset();
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  if (left) {
    // Out of the browser: the photos as files for other programs.
    std::vector<std::wstring> paths;
    for (int32_t i : chosen) {
      std::wstring path;
      if (m_book.GetImageInfo(i, &path, nullptr, nullptr)) paths.push_back(path);
    }
    // The file paths were gathered from the list made at the start, so the selection can be
    // cleared before the file drag runs.
    std::fill(m_selected.begin(), m_selected.end(), 0);
    Redraw();
    DoDragDropFiles(paths);
    return;
  }
  // DropOrder reads the selection, so it is cleared only afterwards. The refresh is posted, not
  // sent, and only when the reorder succeeds.
  if (target >= 0 && m_book.ReorderImages(DropOrder(m_selected, target, pressed)))
    PostMessageW(m_dialog.View(), WM_VIEW_REFRESH, 0, 0);
  std::fill(m_selected.begin(), m_selected.end(), 0);
  Redraw();
}
