// The main view: the frame's only child in edit mode. A title band with the
// window buttons, the photo list with its header and summary, the command
// buttons around it, the drop hint over an empty book and the book frame.
// The frame has no border or caption, so the view moves and resizes it.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/book_data.h"
#include "bookmodel/photo_order.h"
#include "editor/shell/view_layout.h"
#include "editor/shell/view_sprites.h"
#include "editor/viewers/book_frame.h"
#include "editor/viewers/img_list.h"
#include "foundation/processes.h"
#include "foundation/ui/help_wnd.h"
#include "framework/controls.h"
#include "framework/window.h"

class CTnCreator;

class CBook;
class CBookWnd;
struct BookFileFailure;
struct PhotoQuery;
class CCopyTarget;
struct _SPSHAPE;

// The editable book file as the view's export writes it: its new file, while
// it is written beside `path`, is named in the settings. 1 when written, else
// 0 with the reason in `failure`; shows no message.
int ExportBookFile(CBook& book, const std::wstring& path, BookFileFailure& failure);
// Names the web book's page folder (in the system's temporary folder) while
// the web book is written.
constexpr wchar_t kWebPagesFolderKey[] = L"webpagestmp";
// An edit-mode start removes what an export ended half-way left: the new
// book file beside the user's file and the web book's page folder.
void RemoveExportLeftover(bool useRegIni);

constexpr UINT kViewId = 0xE900;  // the frame's first pane
// Messages of the view (WM_USER + n).
constexpr UINT WM_VIEW_LOAD_BOOK = WM_USER + 802;     // posted by WM_CREATE: load the book
constexpr UINT WM_VIEW_REFIT_BOOK = WM_USER + 805;    // refit the book window
constexpr UINT WM_VIEW_LIST_DRAG = WM_USER + 806;     // the photo list's drag: 0 hit test, 1 move
constexpr UINT WM_VIEW_EMPTY_BOOK = WM_USER + 807;    // a book of its own without photos (nothing to do)
constexpr UINT WM_VIEW_SHOW_STORED = WM_USER + 808;   // turn to the spread stored in the book
constexpr UINT WM_VIEW_SHOW_SELECTED = WM_USER + 809; // turn to the selected photo's spread
constexpr UINT WM_VIEW_TEXT_HINT = WM_USER + 810;     // the text-entry hint
constexpr UINT WM_VIEW_REFRESH = WM_USER + 203;       // repaint the view and refresh the book window
constexpr UINT WM_VIEW_DELETE_LIST = WM_USER + 204;   // delete the photos at the listed indices
constexpr UINT_PTR kThumbTimer = 103;

// The print request as the wizard takes it: 258 bytes, kept in "app"/"print".
constexpr size_t kPrintJobSize = 258;

class CChildView : public CWindow {
 public:
  CChildView() = default;
  ~CChildView() override;

  bool CreateView(HWND frame);
  // Places the children for the current client size and size level.
  void LayoutControls();
  // Shows, hides and enables the controls for the book and the selection.
  void UpdateControls();
  // Centres the drop hint in the list area and has the navigation bar follow.
  void PlaceHelpWnd();
  // Shows the drop hint when the book has no photos, hides it otherwise.
  void UpdateHelpWnd();
  void OnManual();
  void OnHomePage();
  // Writes the book data file (the book folder, or the default book). A
  // folder whose data file carries another book's identifier (the manager
  // renumbered its books meanwhile) is left alone: the book goes to a file
  // beside it, and the user is told where.
  void SaveBook();

  // State the tests and the frame look at.
  HWND List() const { return m_list.hwnd(); }
  CHelpWnd& HelpWnd() { return m_wndHelp; }
  HWND BookFrame() const { return m_wndBookFrame.hwnd(); }
  int SizeLevel() const { return m_nLevel; }
  int Selection() const;
  // The book's photos are counted in its profile.
  bool HasPhotos() const;
  std::wstring SummaryText() const;

  // The commands of the view's buttons.
  void OnDelete();
  void OnMove(UINT id);
  void OnRotate(bool clockwise);
  void OnInsertBlank();
  void OnOpenImage();
  void OnCoverPhoto();
  void OnGoToSelected();
  void OnScrollToSpread();
  void OnNextThumbSize();
  void OnActualSize();
  void OnReturnToManager();
  void OnWriteBookFile();
  void OnPrint();
  // WM_USER+204: lParam points to the indices (ascending), owned by the sender.
  void DeletePhotos(const std::vector<int32_t>& indices);
  // Brings the files into the book before list entry `insertAt` (-1: at the
  // end): copied into the book's folder, the default book's beside the
  // program too (moved when they come out of the trash); then saved.
  void ImportFiles(const FileList& files, int insertAt);
  void OnDropFiles(HDROP drop);
  void OnAddImages();
  // An import is running: the frame defers a close (one sent from another
  // thread still arrives while the loop looks for paints) until it ends.
  bool IsImporting() const { return m_bImporting; }
  void CloseAfterImport() { m_bCloseAfterImport = true; }
  // The delete choices after the choice dialog (each asks first).
  void DeleteSelectedPhoto();
  void DeleteAllPhotos();
  // The editable book file (behind its progress window); true when written,
  // else the user is told the file and the reason.
  bool WriteBookFileTo(const std::wstring& path);
  // Command 425: the book as a copy that runs on its own, in an empty folder
  // the user picks or burnt to a disc by Discscribe.
  void OnDiscOutput();
  // Fills the target with the copy: the book folder as "data" with the book
  // data file written anew and the spreads pre-rendered into "data\scache",
  // the program as "Pagewright.exe", and "ijl15.dll", "d3dx9_32.dll" and
  // "q7data" when they are beside the program (the program decodes JPEG
  // itself and runs without an edition file). A failure is told and
  // discards what the copy made.
  bool PrepareBookCopy(CCopyTarget& target, HWND parent);
  // Command 317: the selected photo's EXIF rows in the information dialog.
  void OnExifInfo();
  // The web book (422): publish the book on the maker's web service, or open
  // the service's page of the user's web books.
  void OnWebBook();
  void OpenWebBookManagement();
  // Writes the web variant of the book file, uploads it and opens the page
  // the service answers with.
  void UploadWebBook(HWND parent);
  // Command 319: the chosen photos copied into a folder the user picks.
  void OnSaveImages();
  bool SaveImagesToFolder(const std::vector<int32_t>& indices);
  // Command 318: photos carried between editors through the image clipboard.
  void OnImageClipboard();
  void CopyImagesToClipboard();
  void PasteImagesFromClipboard();
  // The photos to save or copy (kChooseToSave, kChooseToCopy), picked in the
  // thumbnail browser; false when the user cancelled.
  bool ChoosePhotos(int mode, std::vector<int32_t>& chosen);
  // Command 480: the photo slideshow here or the book slideshow in a second editor.
  void OnSlideshow();
  int LaunchBookSlideshow();
  // Command 310: the method choice, then the browser or a sort of the book.
  void OnSort();
  // Command 311: finds photos and marks them as search hits, or clears the
  // hits while there are some.
  void OnSearch();
  // Marks the photos matching `query`; the number of hits.
  int ApplySearch(const PhotoQuery& query);
  // The delete choice's browser (its delete button removes the photos).
  void OnSelectAndDelete();
  // The thumbnail browser in `mode` (kTnDragSort...), modal.
  INT_PTR RunThumbnailBrowser(int mode, int first, PhotoOrder* output);
  // Command 413: the chooser of book-wide settings and what follows it.
  void OnBookSettings();
  // The layout branch of 413: predefined or custom layout, then the photo
  // list and book frame repainted for the re-flowed spreads.
  void ChangeLayout();
  // Fits the book window to the book frame again and repaints it.
  void RefitBookWnd();
  // A new object on the spread on show, asked for in small dialogs; true
  // when one was added (the book window is then refreshed).
  bool AddObject();
  bool AddFileObject();
  bool AddTextObject();
  bool AddClipArtObject();
  bool AddShapeObject();
  bool AddLinkObject();
  // WM_USER+810: the hint on entering photo texts, until the user declines it.
  void ShowTextEntryHint();

 protected:
  friend class CMainFrame;
  WindowClassSpec WindowClass() const override;
  void PreCreateWindow(CREATESTRUCTW& cs) override;
  bool OnMessage(Msg& m) override;
  bool OnCommand(UINT id, UINT code, HWND control) override;

 private:
  bool OnCreate();
  void CreateChildren();
  void OnStartup();
  void OnDestroy();
  void Paint();
  void DrawButton(const DRAWITEMSTRUCT& item);
  void DrawSummary(const DRAWITEMSTRUCT& item);
  void OnKeyDown(UINT key);
  void OnMouseWheel(WPARAM wParam);
  void OnTimer();
  // Draws again what waited for a picture the workers have made since.
  void ShowMadeThumbnails(const CTnCreator& creator);
  void OnLButtonDown(POINT client);
  void OnMouseMove(POINT client);
  void ResizeLoop(int code);
  void MoveLoop();
  LRESULT OnListDrag(WPARAM wParam, LPARAM lParam);
  void RefreshBook();
  void AfterDelete();
  // The photo list, the book window and the data file follow a new order.
  void AfterReorder();
  void RepaintList();
  void RepaintSummary();
  void SelectEntry(int index);
  // Needs spreads (else the "add images first" message) and, with
  // `selection`, a selected photo (else "Image is not selected.").
  bool NeedSpreads() const;
  bool NeedSelection() const;
  void CloseMedia();
  std::wstring BookFolder() const;
  const SpriteStrip& Strip(UINT id);
  void OpenWebPage(const std::wstring& path);
  // The drawing loops of the shape flow over the page viewer; `shape` is the
  // template, in pixels of the spread at its natural size while drawn.
  bool DragShapeBox(_SPSHAPE& shape, bool addNow);
  bool PlaceCalloutTip(_SPSHAPE& shape);
  bool DrawArrow(_SPSHAPE& shape);
  // The link area dragged out over the page viewer, in its client pixels.
  bool DragLinkArea(RECT& area);

  HFONT m_font = nullptr;
  HBRUSH m_pListBrush = nullptr;
  CImgList m_list;  // the photo list, id 300
  CHelpWnd m_wndHelp;
  CBookFrame m_wndBookFrame;
  CToolTip m_toolTip;
  std::vector<ViewButton> m_buttons;
  std::map<UINT, SpriteStrip> m_strips;
  UINT_PTR m_nThumbTimer = 0;
  long m_nWantedShown = 0;
  int m_nLevel = 0;
  int m_nEdition = 0;
  bool m_bLoaded = false;  // the book on screen came from its file (or is new)
  BookLoadStatus m_loadStatus = BookLoadStatus::kMissing;
  std::wstring m_strSavedAside;  // the file the book goes to once its folder holds another book
  DWORD m_dwLastWheel = 0;
  int m_nWheelSum = 0;
  bool m_bImporting = false;
  bool m_bCloseAfterImport = false;
};

// The print request for the current spread: the stored record when it has
// exactly 258 bytes, else the defaults (type 1, bytes 8 and 9 set).
void PreparePrintJob(uint8_t* job, const uint8_t* stored, size_t storedSize, bool frontCover, bool backCover,
                     int currentSpread, int spreadCount);
// The blank entry's path: the book folder and "\null%d" with the smallest
// number no list entry uses.
std::wstring NextBlankPath(const std::wstring& bookFolder, const std::vector<std::wstring>& entries);
// The name the book file's save dialog proposes: the book's title made a
// file name that can be saved with the extension ("book" when nothing of the
// title is left).
std::wstring BookFileSaveName(const std::u16string& title);
// The second editor of the view at actual size.
std::wstring ActualSizeCommandLine(const std::wstring& programFolder, const std::wstring& dataPath, int startSpread);
// The question before a disc or folder copy: by edition on a Japanese
// system (editions 2 and 9 by the book's ledger variant).
UINT DiscQuestionId(bool japanese, int edition, uint8_t ledgerVariant);
// The page of a published web book: the plain web scheme, `host`, "/" and the
// service's reply (ANSI) as the path. False, with `out` empty, for a reply
// that is no plain path on that host (empty, a scheme, "//", a backslash,
// control bytes) and for an address that does not fit 260 bytes.
bool WebBookPageAddress(const char* reply, const std::wstring& host, std::wstring& out);
// Wheel steps: the deltas summed, one step per full 120 (positive: up).
int TakeWheelSteps(int& sum, int delta);
