// The book window: one spread (or cover) of the book at a time, drawn as an
// open book with page stacks at its edges; pages turn by click, key, wheel and
// the navigation bar. It is also the process's one book (CBook).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "editor/viewers/background_music.h"
#include "editor/viewers/book_dialog_callbacks.h"
#include "editor/viewers/portable/book_geometry.h"
#include "framework/window.h"
#include "resources/book_window_ids.h"

class CPageWnd;
class CControl;
class CFlipWnd;
class CFlipAnimation;

// Messages the book window answers (WM_USER+101 is WM_BOOK_GRAPH_EVENT).
constexpr UINT WM_BOOK_REFRESH = WM_USER + 102;      // refresh, dropping the rendered spread
constexpr UINT WM_BOOK_CLOSE_MEDIA = WM_USER + 103;  // close the page viewer's media controls
constexpr UINT WM_BOOK_GO_TO = WM_USER + 104;        // GoToSpread(wParam, FALSE)
constexpr UINT WM_BOOK_PLACE_BAR = WM_USER + 106;    // place the navigation bar
// WM_USER + 202: the book window (viewer mode) hands its window region, in
// its own client coordinates, to the main frame (lParam); the frame applies
// a copy and the book window keeps its region.
constexpr UINT WM_APPLY_BOOK_REGION = WM_USER + 202;

// The move cursor of the program's resources.
constexpr UINT IDC_BOOK_MOVE = IDC_BOOK_MOVE_RES;

class CBookWnd : public CWindow, public CBook {
 public:
  CBookWnd();
  ~CBookWnd() override;

  // "ss" on the command line: the book window lives in the slideshow window.
  static void SetSlideshowMode(bool on);
  static bool IsSlideshowMode();

  // Creates the window as a visible child of `parent` with an empty rectangle.
  bool CreateIn(HWND parent, UINT id = 0);

  void FitToParent();
  void Refresh(BOOL discardImage);
  void GoToSpread(int target, BOOL byMouse);
  void Redraw(HDC dc);
  // Without an argument the spread and stacks; with one, that region (the
  // page turn's shape, which the window takes over) with the stacks.
  void UpdateWindowRgn(HRGN add);
  // The spread a click at the cursor turns to (0: none) and its cursor.
  int GetSpreadAtCursor(int* target, HCURSOR* cursor);
  bool IsMouseOver() const;
  bool IsOverNavBar() const;
  // Over a media control that takes the mouse itself.
  bool IsOverControl() const;
  void UpdateStackCounts();
  // Replaces the page-turn animation: 0 the first kind, 1 the second; any
  // other kind leaves none (pages then turn without animation).
  void SetFlipType(int type);
  int PlayBgm();
  void StopBgm();
  HRESULT BgmResult() const { return m_music.LastResult(); }

  // Spread objects: the one under the cursor (its kind, 0 for none, the
  // index in its array or the frame's, and the cursor to show), the left
  // button's action on it, the drags (see the drag functions' results in
  // the source), links and frame texts.
  int HitTestObject(int* index, HCURSOR* cursor);
  // `press`: where the button went down, in screen pixels.
  bool ClickObject(POINT press);
  int DragShape(int index);
  int DragAddFile(int index);
  int DragClipArt(int index);
  void ActivateLink(int index);
  // `index`: a frame of the shown spread, in its spread's frame order.
  void EditFrameText(int index);
  bool HasClipObject();
  // One of the book's attached files (which the renderer also lists among
  // the frames it drew).
  bool IsAttachedFile(const std::wstring& path) const;

  // Handlers the book frame forwards its clicks and wheel turns to.
  bool OnLButtonDown(UINT flags, POINT client);
  bool OnMouseWheel(WPARAM wParam, LPARAM lParam);
  bool OnKeyDown(UINT key);

  bookview::Layout GetLayout() const;
  bookview::BookPosition GetPosition() const;
  void SetPosition(const bookview::BookPosition& position);
  CPageWnd* PageWnd() const { return m_pPageWnd; }
  CControl* NavigationBar() const { return m_pControl; }
  CFlipWnd* FlipWnd() const { return m_pFlipWnd; }
  CFlipAnimation* FlipAnimation() const { return m_pFlipAnim; }
  bookview::WheelFilter& Wheel() { return m_wheel; }
  HWND ToolTip() const { return m_hToolTip; }
  // Pages of the next turns are being rendered ahead in idle time; for the
  // benchmark, which waits for them as a reader would.
  bool IsRenderingAhead() const { return m_bRenderingAhead; }
  // Times the music was (re)started; for the tests of the loop.
  int MusicStarts() const { return m_nMusicStarts; }

  int m_nShadow = 2;
  int m_nRightStack = 0;
  int m_nLeftStack = 0;
  int m_nPagesInFlight = 0;
  HRGN m_hRgn = nullptr;  // owned; the frame and the system get copies
  HRGN Region() const { return m_hRgn; }
  int m_nTurnState = bookview::kTurnIdle;
  int m_bModalOpen = 0;
  // Told by the program: a distributed read-only copy, whose objects have no
  // context menu. Unset: an ordinary book.
  std::function<bool()> m_isReadOnlyCopy;
  // Handed by the shell: the callbacks that open the window's dialogs.
  BookDialogCallbacks m_dialogs;
  // Told by the view: the window's menu removed a file of the book (an
  // attached file), so the book's size is to be measured again.
  std::function<void()> m_filesChanged;
  UINT m_cfObjects = 0;  // "Q7CBDATA", the objects' clipboard format
  // The object the context menu was opened on, for its commands.
  int m_nMenuKind = 0;
  int m_nMenuIndex = -1;
  POINT m_ptMenu = {0, 0};
  // Where the button went down for the object drag under way (screen).
  POINT m_ptPress = {0, 0};

 protected:
  friend class CMainFrame;
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;
  bool OnCommand(UINT id, UINT code, HWND control) override;

 private:
  bool OnCreate();
  void OnDestroy();
  void OnMouseMove(POINT client);
  void OnGraphEvent();
  void OnPlaceControl();
  void UpdateCaption();
  void UpdateToolTip(POINT client);
  bookview::ClickTarget SpreadAt(POINT client) const;
  HCURSOR CursorAt(POINT client) const;
  RECT PageRect() const;     // the page viewer's rectangle in client coordinates
  RECT VisiblePageRect() const;
  void RelayToToolTip(UINT message, WPARAM wParam, POINT client);
  bool PublisherLinkRect(RECT* inPageWnd) const;
  bool ViewerWindowDrag(POINT client);
  bool IsViewerMode() const { return m_nViewMode == 101; }

  // Spread objects (book_objects.cpp).
  struct ObjectUnderPoint;
  ObjectUnderPoint ObjectAt(POINT inPageWnd) const;
  POINT CursorInPageWnd() const;
  HCURSOR ObjectCursorAt(POINT client) const;
  bool WaitForClickRelease();
  int RunObjectDrag(const RECT& confine, HCURSOR cursor, const std::function<bool(int dx, int dy)>& step,
                    const std::function<void()>& restore);
  void ViewFramePhoto(int frameInfo);
  void EditTextFile(const std::wstring& path);
  bool OnRButtonDown(POINT client);
  bool OnObjectCommand(UINT id);
  void CopyObject();
  void PasteObject();
  void EditCoordinates(bool link, int index);
  void EditAttachedText(int index);
  void PrintShownSpread();

  bookview::StackCounts CurrentStackCounts() const;
  void MakeFlipAnimation(int type);
  // Rendering ahead (book_wnd_render_ahead.cpp): the timer's id, and the
  // pages a turn by key from the spread on show draws, both ways.
  static constexpr UINT_PTR kRenderAheadTimer = 0x4252;
  std::vector<int> TurnPagesAhead() const;
  void ScheduleRenderAhead();
  void StopRenderAhead();
  void OnRenderAheadTimer();

  CPageWnd* m_pPageWnd;
  CControl* m_pControl;
  CFlipAnimation* m_pFlipAnim = nullptr;  // made on first use
  CFlipWnd* m_pFlipWnd;
  int m_nFlipKind = -1;  // the kind m_pFlipAnim was made for
  HWND m_hToolTip = nullptr;
  CBackgroundMusic m_music;
  bookview::WheelFilter m_wheel;
  std::wstring m_strCaption;  // the caption last set
  std::wstring m_strTip;
  bool m_bBusy = false;
  bool m_bPainting = false;
  bool m_bStartMusic = true;
  bool m_bRenderingAhead = false;
  int m_nMusicStarts = 0;
};

// How a clicked web or mail address is opened: the shell's "open" verb; tests
// put in a recorder. Only addresses IsOpenableAddress accepts get here.
using AddressOpener = std::function<void(HWND owner, const std::wstring& address)>;
void SetAddressOpener(AddressOpener opener);

// How a photo or an attached file is shown when clicked: ViewFile; tests put
// in a recorder. True when the file changed.
using FileViewer = std::function<bool(const std::wstring& path, bool openMedia)>;
void SetFileViewer(FileViewer viewer);

// The process's book window object (null before the start made it).
CBookWnd* TheBookWnd();
void SetTheBookWnd(CBookWnd* book);
