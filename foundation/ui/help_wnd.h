// The rounded tip window: a help text or a picture, optionally a drop area
// for files (the editor's "drop photos here" hint over an empty book, the
// manager's hints and its hover preview).
#pragma once

#include <string>

#include "foundation/img.h"
#include "framework/window.h"

class CHelpWnd : public CWindow {
 public:
  CHelpWnd() = default;
  ~CHelpWnd() override;

  // The text of a string resource; clears the picture.
  void SetHelpText(UINT stringId);
  void SetHelpText(const std::wstring& text);
  // Makes the window a drop area: files dropped on it that are pictures or
  // media files (folders searched through) are posted to `receiver` as a
  // file list (WM_ADD_FILES). Before Create.
  void EnableDrop(UINT stringId, HWND receiver);
  // Shows a picture in place of the text (the caller keeps it alive); null
  // leaves the window blank.
  void ShowImage(const CImg* image);

  const std::wstring& helpText() const { return text_; }

 protected:
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;

 private:
  bool OnCreate();
  bool OnPaint();
  void UpdateShape();
  void Refresh();
  void OnDropFiles(HDROP drop);

  std::wstring text_;
  HFONT font_ = nullptr;
  const CImg* image_ = nullptr;
  bool drop_ = false;
  HWND receiver_ = nullptr;
};
