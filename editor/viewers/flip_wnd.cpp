/*
 * Plays page turns in a popup window laid over the book. Begin places the window, captures what
 * lies under it and renders the turning pages; Run then draws, retires landed pages, steps the
 * rest and polls input until the queue is empty; End frees the pictures. The queue, the capture
 * and the frame region are shared with the page-turn kinds, whose DrawPages paints into the
 * capture and adds its outline to the region. That region shapes both the turn window and the book
 * window. The book already holds its destination when Run starts, so a turn that cannot be
 * animated still arrives.
 */
#include "editor/viewers/flip_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/drawing.h"
#include "foundation/paths.h"
#include "framework/mouse_loop.h"

using namespace flipturn;

namespace {

CFlipAnimation::FrameObserver& Observer() {
  static CFlipAnimation::FrameObserver observer;
  return observer;
}

// Once set, it replaces the screen capture for every animation, as there is one for the whole
// program.
CFlipAnimation::ScreenCapturer& Capturer() {
  static CFlipAnimation::ScreenCapturer capturer;
  return capturer;
}

double MillisecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  if (frequency.QuadPart <= 0) return 0;
  return 1000.0 * double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

// The state as of the message being handled counts too: Wine answers "up"
// from a cached asynchronous state for a moment after the press.
bool PrimaryDown() {
  int key = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return IsPrimaryButtonDown() || (GetKeyState(key) & 0x8000) != 0;
}

RECT ToWinRect(const geometry::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// The window.

bool CFlipWnd::CreateHidden() { return Create(nullptr, L"", WS_POPUP, 0, RECT{0, 0, 0, 0}); }

WindowClassSpec CFlipWnd::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwFlipWnd";
  // No background is erased, so nothing flashes between two frames copied to the window.
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  return spec;
}

// A tool window gets no taskbar button and does not appear in Alt+Tab.
void CFlipWnd::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle |= WS_EX_TOOLWINDOW; }

// The animation.

CFlipAnimation::CFlipAnimation(CBookWnd* owner) : m_pOwner(owner) {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  m_nProcessors = std::max<int>(1, int(info.dwNumberOfProcessors));
}

CFlipAnimation::~CFlipAnimation() { End(); }

void CFlipAnimation::SetFrameObserver(FrameObserver observer) { Observer() = std::move(observer); }
void CFlipAnimation::SetScreenCapturer(ScreenCapturer capturer) { Capturer() = std::move(capturer); }

// Reading clears the flag. GoToSpread calls this once before the turn to drop an old value and
// once after it for the result.
BOOL CFlipAnimation::TakeReversed() {
  BOOL r = m_queue.reversed ? TRUE : FALSE;
  m_queue.reversed = false;
  return r;
}

// The side of the screen the turn heads for: the queue's direction, with its sign flipped for a
// right-to-left book. Forward (1) in such a book gives -1.
int CFlipAnimation::GetScreenDirection() const {
  int binding = m_pOwner->m_profile.RightToLeft() ? -1 : 1;
  return binding * m_queue.direction;
}

HWND CFlipAnimation::FlipHwnd() const { return m_pOwner->FlipWnd() ? m_pOwner->FlipWnd()->hwnd() : nullptr; }

// Handling messages can destroy either window, so this is asked again after each point where
// messages are pumped.
bool CFlipAnimation::StillThere() const {
  HWND flip = FlipHwnd();
  return m_pOwner->hwnd() && IsWindow(m_pOwner->hwnd()) && flip && IsWindow(flip);
}

// The layout's rectangle in turn-window coordinates: shifted down by m_nLift, the band kept free
// above the spread for the lifting page.
RECT CFlipAnimation::SpreadRectOf(int pageId) const {
  bookview::Rect r = bookview::SpreadRect(m_pOwner->GetLayout(), pageId);
  return {r.left, r.top + m_nLift, r.right, r.bottom + m_nLift};
}

// A view, not a copy: what DrawPages writes through it lands in m_capture.
BgrPixels CFlipAnimation::CaptureRows() const {
  BgrPixels top = m_capture.Pixels();
  if (!top.row0 || top.height <= 0) return {};
  // Bottom row first: the page arithmetic counts rows upwards.
  return {top.Row(top.height - 1), -top.pitch, top.width, top.height};
}

// The scene keeps pointers into views, so the caller must keep that vector alive and unchanged
// until the frame is drawn. An entry without an image, or without pixels, gets a null pointer.
void CFlipAnimation::DescribeFrame(FrameGeometry& f, std::vector<BgrPixels>& views) const {
  f.w = m_nSpreadWidth;
  f.h = m_nSpreadHeight;
  f.lift = m_nLift;
  f.W = m_nWndWidth;
  f.H = m_nWndHeight;
  f.screenDirection = GetScreenDirection();
  const auto& entries = m_queue.Entries();
  views.clear();
  views.reserve(entries.size() + 1);  // the pointers below stay put
  auto view = [&views](const CImg* img) -> const BgrPixels* {
    if (!img) return nullptr;
    views.push_back(img->Pixels());
    return views.back().row0 ? &views.back() : nullptr;
  };
  f.baseImage = view(m_pBaseImage);
  f.entries.clear();
  for (const FlipEntry& e : entries) f.entries.push_back({e.progress, e.pageId, view(e.image)});
}

// The caller owns the result; Begin and QueueOneMore store it in a queue entry, and End deletes
// what is still there. A page rendered ahead is used first and is not counted in pagesRendered.
CImg* CFlipAnimation::RenderPage(int pageId) {
  CPageWnd* viewer = m_pOwner->PageWnd();
  if (CImg* ahead = viewer ? viewer->TakeTurnPage(pageId) : nullptr) return ahead;
  ++m_stats.pagesRendered;
  return RenderTurnPageBitmap(*m_pOwner, pageId);
}

// Fills m_capture with what lies under the turn window. m_rcViewerSpread is left non-empty only if
// the spread came from the viewer's bitmap, which tells Begin that this bitmap can be taken over.
bool CFlipAnimation::CaptureScreen(const RECT& screen, int fromIndex) {
  SetRectEmpty(&m_rcViewerSpread);
  if (Capturer()) return Capturer()(&m_capture, screen);
  // The spread on show is the page viewer's own bitmap: capturing the screen
  // costs several times more. Not so for a cover, which shows only half of
  // its bitmap, nor for a viewer reaching out of the turn window.
  CPageWnd* viewer = m_pOwner->PageWnd();
  const CImg* shown = fromIndex >= 0 && viewer && IsWindowVisible(viewer->hwnd()) ? viewer->PaintedImage() : nullptr;
  RECT spread = {}, inside = {}, all = {0, 0, m_nWndWidth, m_nWndHeight};
  if (shown) {
    GetWindowRect(viewer->hwnd(), &spread);
    // From screen coordinates to those of the turn window, which the strips and the comparison in
    // Begin use.
    OffsetRect(&spread, -screen.left, -screen.top);
  }
  if (!shown || !IntersectRect(&inside, &spread, &all) || !EqualRect(&inside, &spread))
    return CaptureScreenRect(&m_capture, screen);
  // Kept from the last turn when it fits: fresh memory costs more to touch.
  if (m_capture.GetBPP() != 24 || !m_capture.IsDIBSection() || m_capture.GetWidth() != m_nWndWidth ||
      m_capture.GetHeight() != m_nWndHeight) {
    m_capture.Destroy();
    if (!m_capture.Create(m_nWndWidth, m_nWndHeight, 24)) return false;
  }
  HDC screenDc = GetDC(nullptr);
  HDC dc = m_capture.GetDC();
  bool ok = screenDc && dc;
  // What lies around the spread: the band the pages lift into, the stacks.
  const RECT around[] = {{0, 0, m_nWndWidth, spread.top},
                         {0, spread.top, spread.left, spread.bottom},
                         {spread.right, spread.top, m_nWndWidth, spread.bottom},
                         {0, spread.bottom, m_nWndWidth, m_nWndHeight}};
  // The four strips and the spread together cover the window without overlapping. After a failed
  // copy the rest is skipped, but both device contexts are still released below.
  for (const RECT& r : around) {
    if (ok && !IsRectEmpty(&r))
      ok = ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, screenDc, screen.left + r.left,
                    screen.top + r.top, SRCCOPY) != FALSE;
  }
  if (ok) ok = shown->BitBlt(dc, spread.left, spread.top, SRCCOPY);
  if (dc) m_capture.ReleaseDC();
  if (screenDc) ReleaseDC(nullptr, screenDc);
  if (ok) m_rcViewerSpread = spread;
  return ok;
}

// False means there is nothing to animate, and Run returns at once. The queue is started before
// the checks, so End has its entries to clear either way.
bool CFlipAnimation::Begin(int n, int direction, int fromIndex) {
  m_queue.quick = IsQuickEdition(m_pOwner->m_nEdition);
  m_queue.duration = DurationFor(m_pOwner->m_nEdition);
  bookview::BookPosition after = m_pOwner->GetPosition();
  m_queue.Start(n, direction, fromIndex, after);
  HWND flip = FlipHwnd();
  if (n <= 0 || !StillThere() || !IsWindowVisible(m_pOwner->hwnd())) return false;
  bookview::Layout layout = m_pOwner->GetLayout();
  if (!bookview::CanDraw(layout)) return false;
  bookview::Rect r = bookview::SpreadRect(layout, after.Shown());
  m_nSpreadWidth = r.right - r.left;
  m_nSpreadHeight = r.bottom - r.top;
  // Too small to show a page lifting: the book changes spread all the same.
  if (m_nSpreadWidth < 4 || m_nSpreadHeight < 2) return false;
  double w = m_nSpreadWidth, h = m_nSpreadHeight;
  // The page's outer corner is sqrt((w / 2)² + h²) from the foot of the spine, which is more than
  // h when the page stands up. For a spread of 800 by 600 that is 721, so 121 rows are needed
  // above it.
  m_nLift = std::max(1, int(std::trunc(std::sqrt(w * w / 4 + h * h) + 0.5)) - m_nSpreadHeight);
  RECT book;
  GetWindowRect(m_pOwner->hwnd(), &book);
  RECT screen = {book.left, book.top + r.top - m_nLift, book.right, book.top + r.bottom};
  m_nWndWidth = screen.right - screen.left;
  m_nWndHeight = screen.bottom - screen.top;
  if (m_nWndWidth <= 0 || m_nWndHeight <= 0) return false;
  // The window is only placed here, without taking the focus from the book; DrawFrame shows it
  // once it has a shape.
  SetWindowPos(flip, HWND_TOP, screen.left, screen.top, m_nWndWidth, m_nWndHeight, SWP_NOACTIVATE);
  bool captured = CaptureScreen(screen, fromIndex);
  // A replaced capturer may hand back a picture of another size, and the drawing relies on this
  // one.
  if (captured && (m_capture.GetWidth() != m_nWndWidth || m_capture.GetHeight() != m_nWndHeight ||
                   !m_capture.Pixels().row0))
    captured = false;
  if (captured) {
    RECT from = SpreadRectOf(fromIndex);
    // The viewer's bitmap is that very picture: taken over rather than
    // copied into fresh memory, which costs more to touch than the copy.
    if (!IsRectEmpty(&m_rcViewerSpread) && EqualRect(&from, &m_rcViewerSpread))
      m_pBaseImage = m_pOwner->PageWnd()->TakePaintedImage();
    if (!m_pBaseImage) m_pBaseImage = CopyImageRect(&m_capture, from);
  }
  if (!captured || !m_pBaseImage) {
    m_capture.Destroy();
    return false;
  }
  BgrPixels rows = m_capture.Pixels();
  m_pristine.resize(size_t(std::abs(rows.pitch)) * size_t(rows.height));  // kept from the last turn when it fits
  // In a bottom-up bitmap the pitch is negative and the last row has the lowest address, so the
  // copy starts there to take the whole block in one go.
  std::memcpy(m_pristine.data(), m_capture.GetPixelAddress(0, rows.pitch < 0 ? rows.height - 1 : 0), m_pristine.size());
  // The first frame can draw straight onto the capture; later ones must restore it first.
  m_captureClean = true;
  std::vector<FlipEntry>& entries = m_queue.Entries();
  // Pages that RendersImage turns down keep a null image.
  for (int i = 0; i < n; ++i)
    if (RendersImage(i, n)) entries[i].image = RenderPage(entries[i].pageId);
  SetRectEmpty(&m_rcTarget);
  for (const FlipEntry& e : entries) {
    RECT s = SpreadRectOf(e.pageId);
    UnionRect(&m_rcTarget, &m_rcTarget, &s);
  }
  // Mouse input goes to the turn window for the length of the turn; End gives it back.
  SetCapture(flip);
  return true;
}

// Pointers are cleared as they are freed, so a second call, as from the destructor after Run, does
// no harm.
void CFlipAnimation::End() {
  for (FlipEntry& e : m_queue.Entries()) {
    delete e.image;
    e.image = nullptr;
  }
  m_queue.Entries().clear();
  // The capture's bitmap and the copy of it stay for the next turn: fresh
  // memory of their size costs more to touch than the key may wait.
  SetRectEmpty(&m_rcTarget);
  HWND flip = FlipHwnd();
  // Only if the turn window still has the capture: another window may have taken it since.
  if (flip && GetCapture() == flip) ReleaseCapture();
  delete m_pBaseImage;
  m_pBaseImage = nullptr;
  if (m_hFrameRgn) DeleteObject(m_hFrameRgn);
  m_hFrameRgn = nullptr;
}

void CFlipAnimation::Run(int pageCount, int direction, int fromIndex, BOOL allowDrag) {
  // Whatever way the turn ends (an exception included), the pictures go and
  // the mouse is free again.
  struct EndScope {
    CFlipAnimation* a;
    ~EndScope() { a->End(); }
  } scope{this};
  QueryPerformanceCounter(&m_runStart);
  m_stats = {};
  if (!Begin(pageCount, direction, fromIndex)) return;
  m_stats.beginMs = MillisecondsSince(m_runStart);
  m_stats.animated = true;
  m_queue.dragState = 0;
  // Does not return until the button is let go, so the loop below plays only what is left of the
  // turn.
  if (allowDrag && PrimaryDown()) DragStart();
  while (StillThere()) {
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    FlushPaintMessages();
    if (!StillThere()) break;
    DrawFrame();
    ++m_stats.passes;
    FlipEntry landed;
    // A landed page's picture becomes the base the next frames are drawn on, and its ownership
    // passes from the queue to m_pBaseImage. The book is redrawn because its stacks have changed.
    while (m_queue.PopFinished(&landed)) {
      delete m_pBaseImage;
      m_pBaseImage = landed.image;
      m_pOwner->Redraw(nullptr);
    }
    if (m_queue.Count() == 0) break;
    m_queue.StepAll();
    int input = PollInput();
    if (input == kInputStop) break;
    // Input against the turn sends the pages back; input along it queues one more page. A
    // reversal, or a page that could not be added, goes straight to the next frame without the
    // wait below.
    if (input != kInputNone && input != m_queue.direction) {
      Reverse();
      continue;
    }
    if (input != kInputNone && !QueueOneMore()) continue;
    // Never faster than the frame cap allows, or the turn would be shorter
    // than its duration.
    double elapsed = MillisecondsSince(start);
    double least = MinPassMilliseconds(m_queue.duration);
    if (elapsed < least) {
      // Rounded up to whole milliseconds: 6.2 of 10 used gives Sleep(4). The time is measured
      // again because Sleep may take longer than asked.
      Sleep(DWORD(std::ceil(least - elapsed)));
      elapsed = MillisecondsSince(start);
    }
    m_queue.OnPassTime(elapsed);
  }
}

// dragState is 0 for a plain turn, 1 while the page follows the cursor and -1 once it is let go. A
// press that moves 6 pixels or less stays at 0 and the turn plays as for a click: (4, 4) is 5.7,
// (5, 4) is 6.4.
void CFlipAnimation::DragStart() {
  POINT start;
  GetCursorPos(&start);
  bool moved = false;
  HCURSOR previous = nullptr;
  auto step = [&] {
    if (!StillThere()) return false;
    if (!moved) {
      POINT p;
      GetCursorPos(&p);
      if (std::hypot(double(p.x - start.x), double(p.y - start.y)) <= 6.0) return true;
      moved = true;
      m_queue.dragState = 1;
      previous = SetCursor(LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_BOOK_MOVE)));
    }
    DrawFrame();
    return true;
  };
  MouseLoopOptions options;
  // Frames are drawn in idle time too, so the picture keeps up while the mouse is still.
  options.idle = [&] { step(); };
  RunMouseLoop(FlipHwnd(), options, [&](const MSG& msg) {
    if (msg.message == WM_MOUSEMOVE) return step();
    return StillThere();
  });
  if (!StillThere()) return;
  // The loop gave the capture up; the rest of the turn keeps it.
  SetCapture(FlipHwnd());
  if (!moved) return;
  SetCursor(previous);
  // Set before OnDragEnd, which decides whether the page goes back.
  m_queue.dragState = -1;
  OnDragEnd();
}

void CFlipAnimation::AddToFrameRegion(const std::vector<geometry::Rect>& rects) {
  if (rects.empty() || !m_hFrameRgn) return;
  // One block, the header followed directly by the rectangles, makes the region in a single call
  // instead of one combine for each rectangle.
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = DWORD(rects.size());
  header->nRgnSize = DWORD(rects.size() * sizeof(RECT));
  RECT bounds = {};
  auto* out = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  for (size_t i = 0; i < rects.size(); ++i) {
    out[i] = ToWinRect(rects[i]);
    UnionRect(&bounds, &bounds, &out[i]);
  }
  header->rcBound = bounds;
  HRGN piece = ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
  if (!piece) return;
  CombineRgn(m_hFrameRgn, m_hFrameRgn, piece, RGN_OR);
  DeleteObject(piece);
}

void CFlipAnimation::AddPolygonToFrameRegion(const std::vector<geometry::Point>& points) {
  if (points.size() < 3 || !m_hFrameRgn) return;
  std::vector<POINT> corners;
  for (const geometry::Point& p : points) corners.push_back({p.x, p.y});
  HRGN piece = CreatePolygonRgn(corners.data(), int(corners.size()), WINDING);
  if (!piece) return;
  CombineRgn(m_hFrameRgn, m_hFrameRgn, piece, RGN_OR);
  DeleteObject(piece);
}

void CFlipAnimation::DrawFrame() {
  bookview::BookPosition p = m_pOwner->GetPosition();
  int count = m_queue.Count(), dir = m_queue.direction, n = p.spreads;
  // The position is already the destination, so the count of pages in flight tells whether a cover
  // is still involved. Forward onto spread 0 with one page in flight: 0 - 1 < 0, the turn left the
  // front cover. Backward onto spread 9 of 10: 9 + 1 >= 10, it left the back cover.
  bool front = p.frontCover || (!p.backCover && p.current - count < 0 && dir > 0);
  bool back = p.backCover || (!p.frontCover && p.current + count >= n && dir < 0);
  for (const FlipEntry& e : m_queue.Entries()) {
    RECT s = SpreadRectOf(e.pageId);
    UnionRect(&m_rcTarget, &m_rcTarget, &s);
  }
  // A closed book covers only the half of the spread where its cover lies.
  RECT base = {0, m_nLift, m_nWndWidth, m_nWndHeight};
  auto middle = [this](int spread) {
    RECT r = SpreadRectOf(spread);
    return int((r.left + r.right) / 2);
  };
  // With both covers involved no half stays flat, so only the moving pages make up the shape.
  if (front && back) {
    SetRectEmpty(&base);
  } else if (!p.rightToLeft) {
    if (front)
      base.left = middle(0) - 1;
    else if (back)
      base.right = middle(n - 1) + 1;
  } else {
    if (back)
      base.left = middle(n - 1) - 1;
    else if (front)
      base.right = middle(0) + 1;
  }
  if (m_hFrameRgn) DeleteObject(m_hFrameRgn);
  // Must exist before DrawPages: the functions that add to the region do nothing without it.
  m_hFrameRgn = CreateRectRgnIndirect(&base);
  if (!m_hFrameRgn) return;
  // The last frame was drawn into the capture itself, so the untouched copy is put back first, or
  // old pages would leave trails. The start address must be found as in Begin.
  if (!m_pristine.empty() && !m_captureClean) {
    BgrPixels rows = m_capture.Pixels();
    std::memcpy(m_capture.GetPixelAddress(0, rows.pitch < 0 ? rows.height - 1 : 0), m_pristine.data(),
                m_pristine.size());
  }
  LARGE_INTEGER step;
  QueryPerformanceCounter(&step);
  DrawPages();
  m_captureClean = false;
  m_stats.drawMs = MillisecondsSince(step);
  QueryPerformanceCounter(&step);
  // The book window takes the same shape in its own coordinates.
  HRGN bookShape = CreateRectRgn(0, 0, 0, 0);
  // UpdateWindowRgn takes the region over, so it is deleted here only if the copy failed.
  if (bookShape && CombineRgn(bookShape, m_hFrameRgn, nullptr, RGN_COPY) != ERROR) {
    OffsetRgn(bookShape, 0, -m_nLift);
    m_pOwner->UpdateWindowRgn(bookShape);  // takes it
  } else if (bookShape) {
    DeleteObject(bookShape);
  }
  HWND flip = FlipHwnd();
  // Cut to the columns the turning pages' spreads have covered so far; the book beside them stays
  // visible.
  HRGN shape = CreateRectRgn(m_rcTarget.left, 0, m_rcTarget.right, m_nWndHeight);
  if (shape) {
    CombineRgn(shape, shape, m_hFrameRgn, RGN_AND);
    // On success the system owns the region and it must not be deleted; on failure it is still
    // ours.
    if (!SetWindowRgn(flip, shape, TRUE)) DeleteObject(shape);
  }
  // Shown only after the shape is set, so the full rectangle never appears, and without activating
  // it.
  if (!IsWindowVisible(flip)) ShowWindow(flip, SW_SHOWNA);
  m_stats.shapeMs = MillisecondsSince(step);
  QueryPerformanceCounter(&step);
  if (HDC dc = GetDC(flip)) {
    m_capture.BitBlt(dc, 0, 0, SRCCOPY);
    ReleaseDC(flip, dc);
  }
  m_stats.copyMs = MillisecondsSince(step);
  QueryPerformanceCounter(&step);
  FlushPaintMessages();
  m_stats.flushMs = MillisecondsSince(step);
  if (m_stats.firstFrameMs == 0) m_stats.firstFrameMs = MillisecondsSince(m_runStart);
  m_stats.frames = m_queue.frames;
  if (Observer()) Observer()(*this);
}

// Takes at most one message a pass. Keys count wherever the mouse is; the wheel and clicks only
// over the book, and otherwise stay queued for their own windows.
int CFlipAnimation::PollInput() {
  bool over = m_pOwner->IsMouseOver();
  MSG msg;
  // A right click over the book ends the turn and is left for its menu.
  if (over && PeekMessageW(&msg, nullptr, WM_RBUTTONDOWN, WM_RBUTTONDOWN, PM_NOREMOVE)) return kInputStop;
  // Removed from the queue, so the book's OnKeyDown does not handle the same key again after the
  // turn.
  if (PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
    return KeyInput(uint32_t(msg.wParam), m_pOwner->m_profile.RightToLeft());
  if (!over) return kInputNone;
  if (PeekMessageW(&msg, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE))
    return m_pOwner->Wheel().FeedDuringTurn(uint32_t(msg.time), GET_WHEEL_DELTA_WPARAM(msg.wParam));
  // The second of two quick clicks arrives as a double click and must count as a click too.
  if (PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE) ||
      PeekMessageW(&msg, nullptr, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_REMOVE))
    return HitTestClick();
  return kInputNone;
}

int CFlipAnimation::HitTestClick() {
  int spread = 0;
  bool hit = m_pOwner->GetSpreadAtCursor(&spread, nullptr) != 0;
  return ClickInput(hit, spread, m_pOwner->GetPosition());
}

// The queue works on a copy of the position, which is then stored back in the book. The new page
// is the last entry and needs its image before the next frame.
bool CFlipAnimation::QueueOneMore() {
  bookview::BookPosition p = m_pOwner->GetPosition();
  bool added = m_queue.QueueOneMore(p, std::rand());
  m_pOwner->SetPosition(p);
  if (!added) return false;
  m_queue.Entries().back().image = RenderPage(m_queue.Entries().back().pageId);
  m_pOwner->Redraw(nullptr);
  return true;
}

bool CFlipAnimation::CursorOverOrigin() const {
  HWND flip = FlipHwnd();
  if (!flip) return false;
  POINT c;
  GetCursorPos(&c);
  ScreenToClient(flip, &c);
  double W = m_nWndWidth;
  // Mirrored so that the half the page came from is the right one in both directions. With W =
  // 1000 and direction -1, a cursor at 200 becomes 800, which is over the origin; exactly in the
  // middle is not.
  double x = std::clamp(GetScreenDirection() > 0 ? double(c.x) : W - c.x, 0.0, W);
  return x - W / 2 > 0;
}

// The book's position changes along with the queue, so that the book ends on the spread the pages
// now fall back to.
void CFlipAnimation::ReverseQueue() {
  bookview::BookPosition p = m_pOwner->GetPosition();
  m_queue.Reverse(p, m_pBaseImage);
  m_pOwner->SetPosition(p);
}
