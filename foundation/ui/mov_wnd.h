// A borderless window showing a picture stretched to its size: the drag
// picture and the hover preview of the thumbnail views.
#pragma once

#include "foundation/img.h"
#include "framework/window.h"

class CMovWnd : public CWindow {
 public:
  // The caller keeps `image` alive while the window exists.
  explicit CMovWnd(const CImg* image) : image_(image) {}
  ~CMovWnd() override { Destroy(); }

 protected:
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;

 private:
  const CImg* image_;
};
