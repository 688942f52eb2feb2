// The page viewer: the child of the book window over the spread on show. It
// paints the rendered spread (or cover), kept until it is discarded.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/window.h"

class CBook;
class CBookWnd;
class CImg;

constexpr UINT WM_PAGE_CREATE_CONTROLS = WM_USER + 400;

// Renders spread `index` (-2 front cover, -1 back cover) of the book as a
// new image, or null. The page renderer by default (and again after an empty
// renderer is set); tests put in their own.
using SpreadRenderer = std::function<CImg*(CBook& book, int index)>;
void SetSpreadRenderer(SpreadRenderer renderer);
// A page of a page turn (-2 front cover, -1 back cover): the page renderer
// with the plain request, or the renderer the tests put in.
CImg* RenderTurnPage(CBook& book, int pageId);

class CPageWnd : public CWindow {
 public:
  explicit CPageWnd(CBookWnd* book) : m_pBook(book) {}
  ~CPageWnd() override;

  void DiscardImage();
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
  std::vector<HWND> m_arrMediaHosts;  // the controls' hosting windows
  std::vector<RECT> m_arrControlRects;  // of the controls that take the mouse

 protected:
  WindowClassSpec WindowClass() const override;
  bool OnMessage(Msg& m) override;

 private:
  void Paint(HDC dc);
  CBookWnd* m_pBook;
};
