// The page-turn window and the animation behind it. During a turn a
// borderless pop-up lies over the book window holding a picture of the screen
// under it; every frame the turning pages are drawn into that picture and the
// window is re-shaped to the book and the lifted pages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/viewers/portable/flip_turn.h"
#include "foundation/img.h"
#include "foundation/portable/geometry.h"
#include "framework/window.h"

class CBookWnd;

// A hidden tool window with no background: shown without activation during a
// turn only.
class CFlipWnd : public CWindow {
 public:
  bool CreateHidden();

 protected:
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
};

// One page turn: the queue of turning pages, the modal loop with its timing,
// input and frame-rate adaptation, and the window shape of every frame. The
// kinds draw the pages.
class CFlipAnimation {
 public:
  explicit CFlipAnimation(CBookWnd* owner);
  virtual ~CFlipAnimation();
  CFlipAnimation(const CFlipAnimation&) = delete;
  CFlipAnimation& operator=(const CFlipAnimation&) = delete;

  // The whole modal turn of `pageCount` pages; the book is already at its
  // destination. Returns when every page has landed, the user ended the turn,
  // or the turn cannot be shown (then at once).
  void Run(int pageCount, int direction, int fromIndex, BOOL allowDrag);

  int GetDirection() const { return m_queue.direction; }
  // Whether the user let a dragged page go back; cleared by reading.
  BOOL TakeReversed();
  int GetCount() const { return m_queue.Count(); }
  // +1 when pages travel from the right half to the left half.
  int GetScreenDirection() const;

  // For tests: called after every frame; and the screen capture, which a
  // test can make fail.
  using FrameObserver = std::function<void(CFlipAnimation& animation)>;
  static void SetFrameObserver(FrameObserver observer);
  using ScreenCapturer = std::function<bool(CImg* img, const RECT& screen)>;
  static void SetScreenCapturer(ScreenCapturer capturer);
  // What the last frame showed, for tests and the benchmark.
  struct FrameStats {
    int frames = 0;   // frame count of the last pass
    int passes = 0;   // passes of the last Run
    bool animated = false;
    double firstFrameMs = 0;  // from Run to the first frame on screen
    // Where the last frame's time went: the pages drawn into the picture,
    // the window shapes, the copy onto the window, the paints flushed after.
    double drawMs = 0, shapeMs = 0, copyMs = 0, flushMs = 0;
    double beginMs = 0;       // Run to the start of the first frame: captures and pages rendered
    int pagesRendered = 0;    // pages the turn rendered itself (none rendered ahead)
  };
  const FrameStats& Stats() const { return m_stats; }
  const std::vector<flipturn::FlipEntry>& Entries() const { return m_queue.Entries(); }
  int Frames() const { return m_queue.frames; }

 protected:
  virtual void DrawPages() {}
  virtual double GetDragProgress() { return 0.0; }
  virtual void Reverse() {}
  virtual void GetFoldPosition(double progress, int32_t* out) {}
  virtual void OnDragEnd() {}

  // Unites rectangles (flip-window coordinates) that do not overlap each
  // other into the frame region.
  void AddToFrameRegion(const std::vector<geometry::Rect>& rects);
  // Unites a polygon (flip-window coordinates, winding fill).
  void AddPolygonToFrameRegion(const std::vector<geometry::Point>& points);
  // Sizes, direction and pages of this frame for the kinds' drawing; `views`
  // holds the pixel views the description points into.
  void DescribeFrame(flipturn::FrameGeometry& frame, std::vector<BgrPixels>& views) const;
  // The capture with row r counted from the bottom of the flip window.
  BgrPixels CaptureRows() const;
  // Spread rectangle of a page id in flip-window coordinates.
  RECT SpreadRectOf(int pageId) const;
  // The cursor lies over the half the pages came from.
  bool CursorOverOrigin() const;
  // Turns the queue about and moves the book back with it.
  void ReverseQueue();

  CBookWnd* m_pOwner;
  HRGN m_hFrameRgn = nullptr;
  flipturn::TurnQueue m_queue;
  CImg m_capture;
  CImg* m_pBaseImage = nullptr;
  int m_nLift = 0;
  int m_nWndWidth = 0, m_nWndHeight = 0;
  int m_nSpreadWidth = 0, m_nSpreadHeight = 0;
  RECT m_rcTarget = {};
  int m_nProcessors = 1;

 private:
  bool Begin(int pageCount, int direction, int fromIndex);
  void End();
  bool StillThere() const;
  void DragStart();
  void DrawFrame();
  int PollInput();
  int HitTestClick();
  bool QueueOneMore();
  HWND FlipHwnd() const;
  CImg* RenderPage(int pageId);
  // The screen under the turn window into m_capture.
  bool CaptureScreen(const RECT& screen, int fromIndex);

  std::vector<uint8_t> m_pristine;  // the capture as taken: every frame starts from it
  bool m_captureClean = false;      // the capture holds the pristine pixels (no frame drawn yet)
  RECT m_rcViewerSpread = {};       // where the capture holds the viewer's bitmap; empty: none
  FrameStats m_stats;
  LARGE_INTEGER m_runStart = {};
};

// The first kind, the curl (flip_curl_turn.cpp): a curved sheet hinged at the
// spine. The kinds keep their numbered names, as the stored choice "fliptype"
// numbers them (0 the first, 1 the second).
class CFlipType1 : public CFlipAnimation {
 public:
  explicit CFlipType1(CBookWnd* owner) : CFlipAnimation(owner) {}

 protected:
  void DrawPages() override;
  double GetDragProgress() override;
  void Reverse() override;
  void OnDragEnd() override;
};

// The second kind, the peel (flip_peel_turn.cpp): a flat page peeled from its
// outer bottom corner. It has no reverse of its own: a key the other way
// during a turn changes nothing.
class CFlipType2 : public CFlipAnimation {
 public:
  explicit CFlipType2(CBookWnd* owner) : CFlipAnimation(owner) {}

 protected:
  void DrawPages() override;
  void GetFoldPosition(double progress, int32_t* out) override;
  void OnDragEnd() override;
};
