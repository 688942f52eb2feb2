/*
 * Shows either a text or a borrowed picture, and can collect dropped files for another window.
 * Setting one kind of content clears the other and goes through Refresh, which reshapes and
 * repaints an existing window; before creation the content is just stored. Painting builds the
 * whole client area in a memory bitmap and copies it over in one step. Drops are expanded to
 * files, filtered and posted to receiver_.
 */
#include "foundation/ui/help_wnd.h"

#include <shellapi.h>

#include <memory>

#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/ui/small_windows.h"
#include "framework/clipboard.h"

namespace {

// Longer dropped paths are left out, not cut short into some other name.
constexpr size_t kMaxDroppedPath = 512;
constexpr COLORREF kTextColour = RGB(0x40, 0x40, 0x40);
constexpr int kTextMargin = 8;

// A positive lfHeight asks for a cell height of 12 units, internal leading included, rather than a
// character height.
LOGFONTW HelpFont() {
  LOGFONTW lf = {};
  lf.lfHeight = 12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
  return lf;
}

}  // namespace

// Destroying the window here, while this class is still intact, lets WM_DESTROY reach its
// OnMessage, which frees the font.
CHelpWnd::~CHelpWnd() { Destroy(); }

void CHelpWnd::SetHelpText(UINT stringId) { SetHelpText(LoadResourceString(stringId)); }

void CHelpWnd::SetHelpText(const std::wstring& text) {
  text_ = text;
  image_ = nullptr;
  Refresh();
}

void CHelpWnd::EnableDrop(UINT stringId, HWND receiver) {
  drop_ = true;
  receiver_ = receiver;
  SetHelpText(stringId);
}

void CHelpWnd::ShowImage(const CImg* image) {
  text_.clear();
  image_ = image;
  Refresh();
}

void CHelpWnd::Refresh() {
  if (!hwnd()) return;
  UpdateShape();
  // No background erase is needed, since OnPaint covers the client area itself.
  Invalidate(false);
}

WindowClassSpec CHelpWnd::WindowClass() const { return SelfPaintedClass(L"BwHelpWnd"); }

void CHelpWnd::PreCreateWindow(CREATESTRUCTW& cs) { cs.dwExStyle |= WS_EX_TOOLWINDOW; }

bool CHelpWnd::OnMessage(Msg& m) {
  switch (m.id) {
    case WM_CREATE: return OnCreate();
    case WM_PAINT: return OnPaint();
    case WM_SIZE: UpdateShape(); return true;
    case WM_SETFOCUS:  // a tip never keeps the focus
      // wParam names the window that lost the focus; it is null when there was none to name, and
      // the focus then stays here.
      if (HWND lost = reinterpret_cast<HWND>(m.wParam); lost && IsWindow(lost)) SetFocus(lost);
      return true;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(m.wParam)); return true;
    case WM_DESTROY:
      if (font_) DeleteObject(font_);
      font_ = nullptr;
      return false;
  }
  return false;
}

bool CHelpWnd::OnCreate() {
  LOGFONTW lf = HelpFont();
  font_ = CreateFontIndirectW(&lf);
  // drop_ is read only at this point, so EnableDrop has to come before the window is created.
  if (drop_) DragAcceptFiles(hwnd(), TRUE);
  return false;  // the default handling answers WM_CREATE
}

// Rounded corners for a text; a picture fills the whole rectangle.
void CHelpWnd::UpdateShape() {
  RECT client;
  GetClientRect(hwnd(), &client);
  // The right and bottom edges of a region are exclusive, hence the + 1. A null region removes the
  // rounding left by an earlier text.
  HRGN region = image_ ? nullptr : CreateRoundRectRgn(0, 0, client.right + 1, client.bottom + 1, 4, 4);
  SetWindowRgn(hwnd(), region, TRUE);  // the window owns the region now
}

bool CHelpWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  RECT client;
  GetClientRect(hwnd(), &client);
  HDC mem;
  HBITMAP bitmap;
  // An empty client area gets no bitmap, but BeginPaint and EndPaint still run, which marks the
  // window as painted.
  if (!IsRectEmpty(&client) && CreateMemDC(mem, dc, bitmap, client.right, client.bottom, RGB(255, 255, 255))) {
    if (image_ && !image_->IsNull()) {
      image_->DrawHighQuality(mem, client);
    } else {
      HGDIOBJ oldFont = SelectObject(mem, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
      SetTextColor(mem, kTextColour);
      SetBkMode(mem, TRANSPARENT);
      RECT box = client;
      InflateRect(&box, -kTextMargin, -kTextMargin);
      // This first call only measures: it shrinks box to the wrapped text and leaves its top left
      // at the margin.
      DrawTextW(mem, text_.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
      // Centres the measured box. In a client 200 wide, a box from 8 to 108 shifts by (200 - 108 -
      // 8) / 2 = 42 and ends up from 50 to 150.
      OffsetRect(&box, (client.right - box.right - box.left) / 2, (client.bottom - box.bottom - box.top) / 2);
      DrawTextW(mem, text_.c_str(), -1, &box, DT_WORDBREAK | DT_EDITCONTROL);
      SelectObject(mem, oldFont);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    DeleteMemDC(mem, bitmap);
  }
  EndPaint(hwnd(), &ps);
  return true;
}

// Every dropped file or every file below a dropped folder, kept when it is a
// picture or a media file.
void CHelpWnd::OnDropFiles(HDROP drop) {
  auto files = std::make_unique<FileList>();
  for (const std::wstring& path : TakeDroppedFiles(drop, kMaxDroppedPath)) ListFolder(path, *files, true, false);
  std::vector<std::wstring> media;
  GetMediaExtensions(media);
  FilterImageFiles(*files, &media);
  // Ownership of the list passes on with the post; a drop with nothing usable in it posts nothing.
  if (!files->empty()) PostFileList(receiver_, std::move(files));
}
