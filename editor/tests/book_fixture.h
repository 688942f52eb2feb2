// Shared by the book window tests: a viewer-mode host standing in for the
// frameless main frame, a small book in memory and a renderer that draws
// recognisable pages without the page renderer.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "framework/window.h"

namespace booktest {

// A popup that takes the book window's region as its own, as the viewer
// frame does.
class ViewerHost : public CWindow {
 public:
  // Client of `width` x `height`, centred on the screen.
  bool Open(int width, int height);
  int regionsTaken = 0;

 protected:
  WindowClassSpec WindowClass() const override;
  bool OnMessage(Msg& m) override;
};

// `spreads` empty spreads of a 512 x 768 book whose edge is 40 pixels wide,
// with `photos` counted in the profile (the bar shows only with photos).
void MakeBook(CBook& book, int spreads, bool rightToLeft, int photos = 10);

// The editor's title as built here (the edition decided from the files beside
// the tests): the settings key it reads.
std::wstring EditorTitleHere();

// A JPEG photo of w x h in one colour.
bool SaveJpeg(const std::wstring& path, int w, int h, COLORREF colour);

// A mono 16-bit PCM WAV of silence.
std::string SilentWav(double seconds = 0.5);

// A file dropped from the shell onto the cover dialog's well made on the
// place of its static `place` (posted: callable from an input thread).
void DropOnWell(HWND dialog, int place, const std::wstring& path);

// Writes a book folder (photos and "data") of `spreads` spreads of two
// photos each, 512 x 768 pages, untitled; returns the folder.
std::wstring WriteBookFolder(const std::wstring& folder, int spreads, bool rightToLeft);

// Installs the drawing renderer: covers in a dark colour on their half,
// spreads in their page colour with six photo blocks and the page numbers.
void UseTestRenderer();
CImg* RenderTestSpread(CBook& book, int index);

// Opens a viewer-mode book window of `spreads` in a host of hostWidth x
// hostHeight (1064 x 788: the spread at 100 %).
struct ViewerBook {
  ViewerHost host;
  int hostWidth = 1064, hostHeight = 788;
  std::unique_ptr<CBookWnd> book = std::make_unique<CBookWnd>();
  bool Open(int spreads, bool rightToLeft = false, int photos = 10);
  HWND Bar() const;
  int SliderPos() const;
  POINT ScreenPoint(int x, int y) const;  // book-window client to screen
};

// The editor started in this process as the manager starts it (InitInstance
// with the given arguments) and ended the way the process ends.
class TestApp : public CPagewrightApp {
 public:
  using CPagewrightApp::CPagewrightApp;
  bool Start() { return InitInstance(); }
  void End() {
    if (MainWindow() && MainWindow()->hwnd()) DestroyWindow(MainWindow()->hwnd());
    ExitInstance();
  }
};

// `app` made and started on the book folder `book` (empty: no book named, the
// default book) and the messages pumped until its main view has made its
// windows (the help window is the last); its main frame, null when it fails.
CMainFrame* StartEditorInProcess(std::unique_ptr<TestApp>& app, const std::wstring& book);

}  // namespace booktest
