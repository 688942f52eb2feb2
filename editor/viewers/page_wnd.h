// The page viewer: the child of the book window over the spread on show. It
// paints the rendered spread (or cover), kept until it is discarded.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/img.h"
#include "framework/window.h"

class CBook;
class CBookWnd;

constexpr UINT WM_PAGE_CREATE_CONTROLS = WM_USER + 400;

// Renders spread `index` (-2 front cover, -1 back cover) of the book as a
// new image, or null. The page renderer by default (and again after an empty
// renderer is set); tests put in their own.
using SpreadRenderer = std::function<CImg*(CBook& book, int index)>;
void SetSpreadRenderer(SpreadRenderer renderer);
// A page of a page turn (-2 front cover, -1 back cover): the page renderer
// with the plain request, or the renderer the tests put in.
CImg* RenderTurnPage(CBook& book, int pageId);
// The same as a 24-bit DIB section, as the turn draws it; null on failure.
CImg* RenderTurnPageBitmap(CBook& book, int pageId);

class CPageWnd : public CWindow {
 public:
  explicit CPageWnd(CBookWnd* book) : m_pBook(book) {}
  ~CPageWnd() override;

  // Drops every rendering: the shown spread's and the turn pages rendered
  // ahead (the book or its rendering changed).
  void DiscardImage();
  // Drops the shown spread's rendering only: another spread is to be shown.
  void DiscardShownImage();
  // The bitmap that the last paint copied onto the whole client area; null
  // when there is none (nothing rendered, or a placeholder was painted).
  const CImg* PaintedImage() const;
  // The same handed over to the caller when it is a 24-bit DIB section, else
  // null; the viewer renders again on its next paint.
  CImg* TakePaintedImage();
  // Pages of the next page turns rendered ahead in idle time, so that a turn
  // need not render them between the key and its first frame. Renders the
  // first of `pageIds` not yet rendered and drops the pages not listed;
  // false when nothing is left to render.
  bool RenderTurnPageAhead(const std::vector<int>& pageIds);
  // The page rendered ahead, handed over to the caller; null if there is none.
  CImg* TakeTurnPage(int pageId);
  // Closes the hosted media controls; true when there were any.
  bool DestroyControls();
  // Onto the shown spread's rectangle, then paints at once.
  void Reposition();
  bool IsOverControl() const;
  // Shows the media file (or the address of an Internet shortcut) in place
  // over `rect` of the client area; 1 on success.
  int CreateMediaControl(const std::wstring& path, const RECT& rect, BOOL showControls);
  bool HasImage() const { return m_pImage != nullptr; }

  // The shown spread's media controls (WM_PAGE_CREATE_CONTROLS).
  void CreateSpreadControls();

  CImg* m_pImage = nullptr;  // owned
  // m_pImage resampled to the client size once, so that repaints copy it
  // instead of resampling the whole spread each time.
  CImg* m_pScaled = nullptr;  // owned
  // The last one, discarded: the next of its size is resampled into it, as
  // fresh memory costs more to touch than the resampling.
  std::unique_ptr<CImg> m_spareScaled;
  // The spread m_spareScaled was resampled from, while it is kept.
  std::unique_ptr<CImg> m_spareSource;
  std::vector<HWND> m_arrMediaHosts;  // the controls' hosting windows
  std::vector<RECT> m_arrControlRects;  // of the controls that take the mouse

 protected:
  WindowClassSpec WindowClass() const override;
  bool OnMessage(Msg& m) override;

 private:
  void Paint(HDC dc);
  CBookWnd* m_pBook;
  std::map<int, std::unique_ptr<CImg>> m_turnPages;  // rendered ahead, by page id
  int m_nTurnPagesRenderer = 0;                       // the renderer they were made with
};
