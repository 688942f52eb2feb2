// A picture window that moves its owner when dragged: the logo and the banner
// of the frameless main windows.
#pragma once

#include <memory>
#include <string>

#include "foundation/img.h"
#include "framework/window.h"

class CLogoWnd : public CWindow {
 public:
  CLogoWnd() = default;
  ~CLogoWnd() override;

  // The window owns its picture; drawn whole into the client area.
  void SetImage(std::unique_ptr<CImg> image);
  CImg* Image() const { return image_.get(); }
  // A text the owner keeps here (the banner's version line); not painted.
  // Invalidates only when it changes.
  void SetText(const std::wstring& text);
  const std::wstring& text() const { return text_; }

 protected:
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;

 private:
  bool OnPaint();
  void DragOwner(Msg& m);

  std::wstring text_;
  std::unique_ptr<CImg> image_;
};
