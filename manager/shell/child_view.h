// The manager's main view: the whole user interface inside the frameless
// frame. Shelves on the left, the books of the current shelf on the right,
// command buttons under and beside each list, window buttons at the top
// right, hint windows over an empty list. The shelves and books themselves
// live in the shelf store; the view keeps its lists in step with it.
//
// Its members are defined by subject: creation and messages here
// (child_view.cpp), the buttons (view_buttons.cpp), painting
// (view_paint.cpp), the lists (view_lists.cpp), files given to it
// (view_files.cpp), moving and resizing the frame (view_move_resize.cpp),
// and the commands (view_commands.cpp, view_book_operations.cpp,
// view_settings.cpp, view_shelf_disc.cpp, view_hover.cpp).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/help_wnd.h"
#include "framework/controls.h"
#include "framework/window.h"
#include "manager/shell/editor_launch.h"
#include "manager/shell/image_cycler.h"
#include "manager/shell/shelf_lists.h"
#include "manager/storage/shelf_store.h"

class CChildView;
class CClientWatch;

constexpr UINT WM_VIEW_STARTUP = WM_USER + 600;
constexpr UINT kManagerViewId = 0xE900;  // the frame's first pane

constexpr COLORREF kViewBackground = RGB(245, 250, 254);
constexpr COLORREF kViewText = RGB(88, 123, 194);
constexpr COLORREF kHeaderBar = RGB(207, 211, 215);
constexpr COLORREF kListBackground = RGB(229, 234, 238);

class CChildView : public CWindow, public EditorFrame {
 public:
  CChildView();
  ~CChildView() override;

  bool CreateView(HWND frame);
  void CreateControls();
  void LayoutControls();
  void UpdateControls();
  void PlaceHintWindows();

  // Shelves and books.
  CShelfStore& Store() { return *m_store; }
  void LoadShelves();
  void SelectShelf(int shelf);
  void RefreshShelfList();
  void RefreshBookList();
  // Empties both lists before the store changes its arrays: their rows point
  // into those arrays, and a paint during the change must not reach a
  // record that is gone. The refreshes fill them again.
  void DetachLists();
  int SelectedShelf() const;
  int SelectedBook() const;
  void SetSelectedBook(int book);

  // Files.
  bool IsBookshelfFile(const std::wstring& path) const;
  // Imports the file into the current shelf (into a new shelf when there is
  // none) when it is a book file of the edition; true when it was one.
  bool ImportIfBookFile(const std::wstring& path);
  void ImportShelfFile(const std::wstring& path);

  // Book operations (the chooser of command 229). SeparateBook asks for the
  // spread; CombineBooks(-1, b) starts the pick of the partner for book b,
  // CombineBooks(a, -1) combines the remembered first book with book a.
  void SeparateBook(int book);
  void CombineBooks(int a, int b);
  // Ends the pick of a partner without combining and frees the cursor
  // (Escape, the same book clicked, the window left, another shelf).
  void EndPartnerPick();
  void DuplicateBook(int book);

  // Test seams: the name asked for a new or renamed shelf (false: cancelled)
  // and the file chosen in an open or save dialog.
  using NameAsker = std::function<bool(std::wstring& name)>;
  using FileChooser = std::function<bool(bool save, const std::wstring& proposed, std::wstring& path)>;
  void SetNameAsker(NameAsker asker) { m_askName = std::move(asker); }
  void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

  // EditorFrame: the editor runs while the manager hides.
  HWND ViewHandle() override { return hwnd(); }
  RECT WindowRect() override;
  void Hide() override;
  void Show() override;
  void MoveTo(const RECT& rect) override;

  int m_nCurShelf = -1;
  HFONT m_font = nullptr;
  HBRUSH m_pBkBrush = nullptr;
  CHelpWnd m_wndEmptyShelfHint;
  CHelpWnd m_wndNoShelfHint;
  // The hover preview: the cycler loads the photos of the book under the
  // cursor; the 250 ms timer shows its current picture. The picture shown is
  // held here (before the window, so it outlives it) while the window paints it.
  CImageCycler m_cycler;
  POINT m_ptHoverCursor = {-1, -1};
  std::shared_ptr<const CImg> m_pPreviewImage;
  bool m_bHoverFocused = false;
  CHelpWnd m_wndPreview;
  UINT_PTR m_nPreviewTimer = 0;
  int m_nCombineFirst = -1;
  // The server mode's watcher: runs while this process serves the local link.
  std::unique_ptr<CClientWatch> m_pClientWatch;
  bool m_bLinkLostShown = false;
  int m_bPickingPartner = 0;

 protected:
  friend class CMainFrame;
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  bool OnNotify(NMHDR& header, LRESULT& result) override;

 private:
  struct ButtonSpec;
  static const ButtonSpec* FindButton(int id);

  bool OnCreate();
  void OnDestroy();
  void Paint();
  void DrawBanner(HDC dc, int width);
  void DrawTexts(HDC dc);
  bool DrawButton(DRAWITEMSTRUCT& item);
  bool OnKeyDown(UINT key);
  void OnMouseWheel(int delta);
  void OnDropFiles(HDROP drop);
  bool OnListCommand(UINT id, UINT code);
  LRESULT OnBookDragMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnShelfDragMessage(WPARAM wParam, LPARAM lParam);
  void MoveListSelection(HWND list, int step);
  void OnLButtonDown(POINT pt);
  void OnMouseMove(POINT pt);
  void OnLinkLost();
  // Hover preview.
  void StartHoverPreview();
  void StopHoverPreview();
  void OnPreviewTimer();
  CBok* BookUnderCover(POINT screen);
  void FadePreview(bool in);
  void ResetHover();
  void ResizeLoop(int code);
  void MoveLoop();
  HWND MakeButton(int id);
  void MoveControl(int id, int x, int y, int cx, int cy);
  bool ListHasFocusAndSelection(HWND list) const;
  HWND FrameHwnd() const { return GetParent(hwnd()); }
  bool AskYesNo(const std::wstring& text);

  // Commands and the start-up sequence.
  void OnStartup();
  void OnExitCommand();
  void OnEditBook();
  void OnAddBook();
  void OnDeleteBook();
  void OnOpenBook();
  void OnRenameShelf();
  void OnNewShelf();
  void OnDeleteShelf();
  void OnDuplicateShelf();
  void OnSaveShelfFile();
  void OnLoadBookFile();
  void OnLoadShelfFile();
  void OnMoveBook(UINT id);
  void OnMoveShelf(UINT id);
  void OnHomePage();
  void OnManual();
  // Commands whose windows come with other parts of the program.
  void OnOnlineUpdate();
  void OnSettings();
  void OnBookOperations();
  void OnShelfDisc();
  void OnTrashFolder();
  bool AskShelfName(std::wstring& name);
  bool ChooseFile(bool save, const std::wstring& proposed, std::wstring& path, const std::wstring& filter,
                  const std::wstring& defaultExt);

  std::unique_ptr<CShelfStore> m_store;
  CBookList m_wndBookList;
  CBksList m_wndShelfList;
  HWND m_lstShelves = nullptr;  // the lists' windows
  HWND m_lstBooks = nullptr;
  std::vector<HWND> m_buttons;
  CToolTip m_toolTip;
  DWORD m_dwShelfSelectTick = 0;
  DWORD m_dwLastWheelTick = 0;
  int m_nWheelTotal = 0;
  NameAsker m_askName;
  FileChooser m_chooseFile;
};

// Stages the current shelf with the manager and editor programs: into an
// empty folder the user picks (toFolder = 1) or into a temporary folder that
// Discscribe burns and that goes afterwards (toFolder = 0). 1 done, 0 not.
int BuildShelfDisc(CChildView& view, int toFolder);
// The folder that makes a copy's manager use the data beside it, by edition.
std::wstring ShelfDiscMarker(int edition);
