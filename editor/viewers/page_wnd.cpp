#include "editor/viewers/page_wnd.h"

#include <algorithm>
#include <memory>

#include "bookmodel/page_render.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/paint_scope.h"
#include "foundation/img.h"
#include "foundation/messages.h"

namespace {

// The screen's renders: the spread below its objects is kept, so that
// editing objects redraws only them. Never destroyed: page viewers give their
// images back to it up to the end of the process.
SpreadBaseCache& ScreenCache() {
  static SpreadBaseCache* cache = new SpreadBaseCache;
  return *cache;
}

// The spread or cover on show, for the screen: the whole spread, the book's
// frame infos refilled, photos at the quality the area needs.
CImg* RenderForScreen(CBook& book, int index) {
  _RENDERINFO info;
  info.profile = &book.m_profile;
  info.index = index;
  info.onePage = 0;
  info.collect = 1;
  info.quality = 1;
  return ScreenCache().Render(&info, &book);
}

SpreadRenderer& Renderer() {
  static SpreadRenderer renderer = RenderForScreen;
  return renderer;
}

bool g_ownRenderer = false;  // a renderer other than the page renderer is in
int g_rendererGeneration = 0;  // counts the renderer changes: pages rendered ahead go with one

constexpr COLORREF kPlaceholderColour = RGB(98, 0, 255);
constexpr COLORREF kPlaceholderText = RGB(224, 224, 224);

}  // namespace

void SetSpreadRenderer(SpreadRenderer renderer) {
  g_ownRenderer = bool(renderer);
  ++g_rendererGeneration;
  Renderer() = renderer ? std::move(renderer) : SpreadRenderer(RenderForScreen);
}

CImg* RenderTurnPage(CBook& book, int pageId) {
  if (g_ownRenderer) return Renderer() ? Renderer()(book, pageId) : nullptr;
  _RENDERINFO info;
  info.profile = &book.m_profile;
  info.index = pageId;
  return RenderPageImage(&info, &book);
}

CImg* RenderTurnPageBitmap(CBook& book, int pageId) {
  std::unique_ptr<CImg> img(RenderTurnPage(book, pageId));
  if (!img || img->IsNull()) return nullptr;
  if ((img->GetBPP() != 24 || !img->IsDIBSection()) && !(ConvertTo24Bit(img.get()) && ConvertToDibSection(img.get())))
    return nullptr;
  return img.release();
}

CPageWnd::~CPageWnd() {
  Destroy();
  DiscardImage();
}

WindowClassSpec CPageWnd::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwPageWnd";
  spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  spec.cursor = LoadCursorW(nullptr, IDC_HAND);
  return spec;
}

void CPageWnd::DiscardImage() {
  DiscardShownImage();
  m_turnPages.clear();
}

void CPageWnd::DiscardShownImage() {
  if (m_pImage && m_pScaled) {
    // Kept as a pair: the next spread resamples only where it differs.
    if (m_spareSource) ScreenCache().Recycle(m_spareSource.release());
    m_spareSource.reset(m_pImage);
  } else {
    ScreenCache().Recycle(m_pImage);
    m_spareSource.reset();
  }
  m_pImage = nullptr;
  if (m_pScaled) m_spareScaled.reset(m_pScaled);
  m_pScaled = nullptr;
}

const CImg* CPageWnd::PaintedImage() const {
  RECT client;
  if (!hwnd() || !GetClientRect(hwnd(), &client)) return nullptr;
  auto fits = [&client](const CImg* img) {
    return img && !img->IsNull() && img->GetWidth() == client.right && img->GetHeight() == client.bottom;
  };
  // The order Paint picks them in.
  if (fits(m_pImage)) return m_pImage;
  if (m_pImage && !m_pImage->IsNull() && fits(m_pScaled)) return m_pScaled;
  return nullptr;
}

CImg* CPageWnd::TakePaintedImage() {
  const CImg* painted = PaintedImage();
  if (!painted || painted->GetBPP() != 24 || !painted->IsDIBSection()) return nullptr;
  CImg*& owner = painted == m_pImage ? m_pImage : m_pScaled;
  CImg* taken = owner;
  owner = nullptr;
  if (!m_pImage && m_pScaled) {
    // Resampled from the image taken: never to be paired with the next one.
    m_spareScaled.reset(m_pScaled);
    m_spareSource.reset();
    m_pScaled = nullptr;
  }
  return taken;
}

bool CPageWnd::RenderTurnPageAhead(const std::vector<int>& pageIds) {
  if (m_nTurnPagesRenderer != g_rendererGeneration) m_turnPages.clear();
  m_nTurnPagesRenderer = g_rendererGeneration;
  for (auto it = m_turnPages.begin(); it != m_turnPages.end();)
    it = std::find(pageIds.begin(), pageIds.end(), it->first) == pageIds.end() ? m_turnPages.erase(it) : ++it;
  for (int pageId : pageIds) {
    if (m_turnPages.count(pageId)) continue;
    // A page that cannot be rendered is kept as null: the turn renders it again.
    m_turnPages[pageId].reset(RenderTurnPageBitmap(*m_pBook, pageId));
    return true;
  }
  return false;
}

CImg* CPageWnd::TakeTurnPage(int pageId) {
  auto it = m_turnPages.find(pageId);
  if (it == m_turnPages.end() || m_nTurnPagesRenderer != g_rendererGeneration) return nullptr;
  CImg* img = it->second.release();
  m_turnPages.erase(it);
  return img;
}

bool CPageWnd::IsOverControl() const {
  if (!hwnd()) return false;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd(), &p);
  for (const RECT& r : m_arrControlRects)
    if (PtInRect(&r, p)) return true;
  return false;
}

void CPageWnd::Reposition() {
  if (!hwnd()) return;
  bookview::Rect r = bookview::SpreadRect(m_pBook->GetLayout(), m_pBook->GetPosition().Shown());
  bool turning = m_pBook->m_nTurnState != bookview::kTurnIdle;
  SetWindowPos(hwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (turning ? SWP_NOREDRAW : 0));
  HDC dc = GetDC(hwnd());
  Paint(dc);
  ReleaseDC(hwnd(), dc);
  ValidateRect(hwnd(), nullptr);
}

void CPageWnd::Paint(HDC dc) {
  if (m_pBook->m_nTurnState != bookview::kTurnIdle || m_pBook->GetSpreadCount() == 0) return;
  RECT client;
  GetClientRect(hwnd(), &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  int shown = m_pBook->m_bFrontCover ? -2 : m_pBook->m_bBackCover ? -1 : m_pBook->m_nCurSpread;
  if (!m_pImage && Renderer()) m_pImage = Renderer()(*m_pBook, shown);
  if (m_pImage && !m_pImage->IsNull()) {
    if (m_pImage->GetWidth() == client.right && m_pImage->GetHeight() == client.bottom) {
      m_pImage->BitBlt(dc, 0, 0, SRCCOPY);  // same size: no resampling needed
      return;
    }
    if (m_pScaled && (m_pScaled->GetWidth() != client.right || m_pScaled->GetHeight() != client.bottom)) {
      delete m_pScaled;
      m_pScaled = nullptr;
    }
    if (!m_pScaled) {
      std::unique_ptr<CImg> scaled = std::move(m_spareScaled);
      std::unique_ptr<CImg> from = std::move(m_spareSource);
      const bool reused = scaled && scaled->GetWidth() == client.right && scaled->GetHeight() == client.bottom &&
                          scaled->GetBPP() == 24 && scaled->IsDIBSection();
      if (!reused) scaled = std::make_unique<CImg>();
      if (reused || scaled->Create(client.right, client.bottom, 24)) {
        // Our resampler (area averaging down, bicubic up), as the renderer's
        // photos: a tenth of GDI+'s high-quality mode, which an edit of the
        // objects would otherwise pay on every change. Into the last one's
        // pixels only where the spread differs from the one they came from
        // (an edit touches a small part).
        GdiFlush();
        const BgrPixels source = m_pImage->Pixels();
        PixelRect part{0, 0, client.right, client.bottom};
        if (reused && from && source.row0 && from->GetWidth() == source.width && from->GetHeight() == source.height) {
          const BgrPixels before = from->Pixels();
          if (before.row0)
            part = ResampledPart(source.width, source.height, client.right, client.bottom, ResampleFilter::kBicubic,
                                 ChangedPixels(before, source));
        }
        if (source.row0 && ResamplePixelsPart(source, scaled->Pixels(), ResampleFilter::kBicubic, part,
                                              ResampleBands(int64_t(part.right - part.left) *
                                                            (part.bottom - part.top)))) {
          m_pScaled = scaled.release();
        } else if (HDC memory = scaled->GetDC()) {
          m_pImage->DrawHighQuality(memory, client);
          scaled->ReleaseDC();
          m_pScaled = scaled.release();
        }
      }
      if (from) ScreenCache().Recycle(from.release());
    }
    if (m_pScaled)
      m_pScaled->BitBlt(dc, 0, 0, SRCCOPY);
    else
      m_pImage->DrawHighQuality(dc, client);
    return;
  }
  // Rendering failed: the page numbers on a plain colour.
  HBRUSH brush = CreateSolidBrush(kPlaceholderColour);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  int s = m_pBook->GetCurrentSpread();
  std::wstring text = FormatText(L"%d, %d", 2 * s + 1, 2 * s + 2);
  LOGFONTW lf = {};
  lf.lfHeight = client.right / 8;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kPlaceholderText);
  DrawTextW(dc, text.c_str(), int(text.size()), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteObject(font);
}

bool CPageWnd::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_PAINT: {
      PaintScope paint(hwnd());
      Paint(paint.dc);
      return true;
    }
    case WM_DESTROY:
      DestroyControls();
      return false;
    case WM_PAGE_CREATE_CONTROLS:
      CreateSpreadControls();
      return true;
    case WM_SETCURSOR:
    case WM_MOUSEWHEEL:
      // The book window decides the cursor; wheel turns are its too.
      m.result = SendMessageW(GetParent(hwnd()), m.id, m.id == WM_SETCURSOR ? WPARAM(GetParent(hwnd())) : m.wParam,
                              m.lParam);
      return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      // Clicks on the spread are the book window's (the page viewer covers it).
      POINT p = m.Point();
      MapWindowPoints(hwnd(), GetParent(hwnd()), &p, 1);
      m.result = SendMessageW(GetParent(hwnd()), m.id, m.wParam, MAKELPARAM(p.x, p.y));
      return true;
    }
  }
  return false;
}
