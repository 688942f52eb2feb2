// The book frame: the main view's child that holds the book window in edit
// mode, paints the surround in the book's background colour and refits the
// book window when it is resized.
#pragma once

#include <windows.h>

#include "framework/window.h"

class CBookFrame : public CWindow {
 public:
  CBookFrame() = default;
  ~CBookFrame() override;

 protected:
  WindowClassSpec WindowClass() const override;
  bool OnMessage(Msg& m) override;
};
