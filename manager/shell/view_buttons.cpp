// The main view's buttons: which the edition shows, their tips, places
// and states, and their drawing.
#include "manager/shell/child_view.h"

#include <algorithm>
#include <string>

#include "foundation/drawing.h"
#include "foundation/messages.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/shell/shell_art.h"
#include "manager/shell/view_metrics.h"
#include "resources/manager_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

// Whether the button exists in this edition and case.
bool ButtonExists(int id) {
  // MakeButton asks this before creating a window, so a button refused here has no control and the
  // layout and state code pass over it. The answer depends on the edition, the language and
  // whether the data lies beside the program.
  const CShelfwrightApp* app = TheApp();
  const bool disc = app->m_bDataBeside != 0, ja = IsJapaneseSystem();
  const int e = app->m_nEdition;
  switch (id) {
    case IDC_EXIT:
    case IDC_MINIMIZE:
    case IDC_MANUAL:
    case IDC_HOMEPAGE:
    case IDC_OPEN_BOOK: return true;
    case IDC_SETTINGS: return !disc && e != 4;
    case IDC_UPDATE: return !disc && ja;
    case IDC_LOAD_BOOK_FILE: return !disc && e != 1 && e != 4;
    case IDC_EDIT_BOOK:
    case IDC_ADD_BOOK:
    case IDC_BOOK_OPERATIONS: return !disc && e != 4;
    case IDC_IMPORT_XML: return !disc && (e == 2 || e == 7 || e == 9);
    case IDC_SHELF_DISC: return !disc && (e == 2 || e == 3 || e == 7);
    case IDC_SAVE_SHELF_FILE:
    case IDC_LOAD_SHELF_FILE: return !disc && (e == 2 || e == 3 || e == 7 || e == 9);
    case IDC_TRASH_FOLDER: return !disc && ja && e != 4;
    // Edition 4 gets its "delete" button through this case, since the cases above exclude it from
    // editing, adding and operations but do not name deletion.
    default: return !disc;  // the arrows and the other shelf and book commands
  }
}

// The tooltip of a button by the system language and edition.
std::wstring ButtonTip(int id) {
  const int e = TheApp()->m_nEdition;
  const bool ja = IsJapaneseSystem();
  // Japanese tips join the edition's word for a book to the verb part: edition 7 with "を編集" gives
  // "写真帳を編集". English tips ignore the edition and use the given text whole.
  auto bookTip = [&](const wchar_t* verbJa, const wchar_t* en) -> std::wstring {
    if (!ja) return en;
    std::wstring word = (e == 2 || e == 9) ? L"工事写真台帳" : e == 7 ? L"写真帳" : L"本";
    return word + verbJa;
  };
  switch (id) {
    case IDC_EXIT: return ja ? L"プログラムを終了" : L"exit program";
    case IDC_SETTINGS: return ja ? L"設定" : L"settings";
    case IDC_MINIMIZE: return ja ? L"最小化" : L"minimize";
    case IDC_MANUAL: return ja ? L"ヘルプ" : L"help";
    case IDC_HOMEPAGE: return ja ? L"ブランブルワークスのホームページへ" : L"Brambleworx's Web page";
    case IDC_UPDATE: return ja ? L"自動更新" : L"online update";
    case IDC_BOOK_UP:
    case IDC_SHELF_UP: return ja ? L"１つ上に移動" : L"up";
    case IDC_BOOK_DOWN:
    case IDC_SHELF_DOWN: return ja ? L"１つ下に移動" : L"down";
    case IDC_BOOK_TOP:
    case IDC_SHELF_TOP: return ja ? L"一番上に移動" : L"to top";
    case IDC_BOOK_BOTTOM:
    case IDC_SHELF_BOTTOM: return ja ? L"一番下に移動" : L"to down";
    case IDC_LOAD_BOOK_FILE:
      // The language is settled first, so the edition matters for the Japanese text alone.
      if (!ja) return L"Load Book File";
      return e == 3 ? L"ブックファイルを読み込み" : L"写真帳ファイルを読み込み";
    case IDC_EDIT_BOOK: return bookTip(L"を編集", L"edit Book");
    case IDC_ADD_BOOK: return bookTip(L"を追加", L"add Book");
    case IDC_DELETE_BOOK: return bookTip(L"を削除", L"delete Book");
    case IDC_OPEN_BOOK: return bookTip(L"を開く", L"open Book");
    case IDC_BOOK_OPERATIONS: return bookTip(L"の操作", L"Book Operations");
    case IDC_IMPORT_XML: return e == 7 ? L"XMLファイルを取り込み" : L"電子納品イメージを取り込み";
    case IDC_SHELF_DISC: return ja ? L"本棚CD(DVD)を作成" : L"create Bookshelf CD(DVD)";
    case IDC_SAVE_SHELF_FILE: return ja ? L"本棚をバックアップ" : L"save Bookshelf File";
    case IDC_LOAD_SHELF_FILE: return ja ? L"本棚ファイルを読み込み" : L"load Bookshelf File";
    case IDC_RENAME_SHELF: return ja ? L"本棚の編集" : L"edit Bookshelf";
    case IDC_ADD_SHELF: return ja ? L"本棚を追加" : L"add Bookshelf";
    case IDC_DELETE_SHELF: return ja ? L"本棚を削除" : L"delete Bookshelf";
    case IDC_DUPLICATE_SHELF: return ja ? L"本棚を複製" : L"duplicate Bookshelf";
    case IDC_TRASH_FOLDER: return ja ? L"ゴミ箱フォルダを開く" : L"open TrashBox Folder";
  }
  return L"";
}

}  // namespace

// Which button exists, what it shows and where its picture is.
struct CChildView::ButtonSpec {
  int id;
  // One cell number serves both languages, so the Japanese and English strips must keep their
  // columns in the same order.
  int stripJa, stripEn, cell;
  int cx, cy;
};

// Returns a pointer into a static table, valid for the life of the process, or null for an id
// without a picture. The table says nothing about editions; that is left to ButtonExists.
const CChildView::ButtonSpec* CChildView::FindButton(int id) {
  // Book and shelf commands share pictures: editing a book and renaming a shelf both use command
  // cell 0. Changing a cell's drawing therefore changes both buttons.
  static const ButtonSpec specs[] = {
      {IDC_EXIT, kStripTopIcons, kStripTopIcons, 5, 17, 17},
      {IDC_SETTINGS, kStripTopIcons, kStripTopIcons, 6, 17, 17},
      {IDC_MINIMIZE, kStripTopIcons, kStripTopIcons, 4, 17, 17},
      {IDC_MANUAL, kStripTopIcons, kStripTopIcons, 3, 17, 17},
      {IDC_HOMEPAGE, kStripTopIcons, kStripTopIcons, 1, 17, 17},
      {IDC_UPDATE, kStripTopIcons, kStripTopIcons, 2, 17, 17},
      {IDC_BOOK_UP, kStripArrows, kStripArrows, 1, 18, 18},
      {IDC_BOOK_DOWN, kStripArrows, kStripArrows, 2, 18, 18},
      {IDC_BOOK_TOP, kStripArrows, kStripArrows, 0, 18, 18},
      {IDC_BOOK_BOTTOM, kStripArrows, kStripArrows, 3, 18, 18},
      {IDC_LOAD_BOOK_FILE, kStripLoadBook, kStripLoadBook, 0, 18, 18},
      {IDC_EDIT_BOOK, kStripCommandsJa, kStripCommandsEn, 0, 70, 18},
      {IDC_ADD_BOOK, kStripCommandsJa, kStripCommandsEn, 1, 70, 18},
      {IDC_DELETE_BOOK, kStripCommandsJa, kStripCommandsEn, 2, 70, 18},
      {IDC_OPEN_BOOK, kStripCommandsJa, kStripCommandsEn, 3, 70, 18},
      {IDC_BOOK_OPERATIONS, kStripCommandsJa, kStripCommandsEn, 5, 70, 18},
      {IDC_SHELF_UP, kStripArrows, kStripArrows, 1, 18, 18},
      {IDC_SHELF_DOWN, kStripArrows, kStripArrows, 2, 18, 18},
      {IDC_SHELF_TOP, kStripArrows, kStripArrows, 0, 18, 18},
      {IDC_SHELF_BOTTOM, kStripArrows, kStripArrows, 3, 18, 18},
      {IDC_IMPORT_XML, kStripImportXml, kStripImportXml, 0, 18, 18},
      {IDC_SHELF_DISC, kStripShelfDiscJa, kStripShelfDiscEn, 0, 126, 18},
      {IDC_SAVE_SHELF_FILE, kStripShelfFileJa, kStripShelfFileEn, 0, 126, 18},
      {IDC_LOAD_SHELF_FILE, kStripLoadShelf, kStripLoadShelf, 0, 18, 18},
      {IDC_RENAME_SHELF, kStripCommandsJa, kStripCommandsEn, 0, 70, 18},
      {IDC_ADD_SHELF, kStripCommandsJa, kStripCommandsEn, 1, 70, 18},
      {IDC_DELETE_SHELF, kStripCommandsJa, kStripCommandsEn, 2, 70, 18},
      {IDC_DUPLICATE_SHELF, kStripCommandsJa, kStripCommandsEn, 4, 70, 18},
      {IDC_TRASH_FOLDER, kStripTrash, kStripTrash, 0, 17, 17},
  };
  for (const ButtonSpec& spec : specs)
    if (spec.id == id) return &spec;
  return nullptr;
}

// Returns null both when the edition has no such button and when Windows cannot create it. A new
// button has an empty rectangle until LayoutControls places it.
HWND CChildView::MakeButton(int id) {
  if (!ButtonExists(id)) return nullptr;
  // BS_OWNERDRAW makes Windows ask the parent to paint, which DrawButton does. For a child window
  // the menu argument carries the control id, by which the button is later found.
  HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!button) return nullptr;
  m_buttons.push_back(button);
  m_toolTip.AddTool(button, std::wstring());
  if (id == IDC_HOMEPAGE) SetClassLongPtrW(button, GCLP_HCURSOR, LONG_PTR(LoadCursorW(nullptr, IDC_HAND)));
  return button;
}

void CChildView::CreateControls() {
  const bool ja = IsJapaneseSystem();
  m_font = CreateFontW(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       ja ? L"ＭＳ ゴシック" : L"Arial");
  m_pBkBrush = CreateSolidBrush(kListBackground);
  // The tooltip window comes before the first MakeButton call, which registers each new button
  // with it.
  m_toolTip.Create(hwnd());
  CShelfwrightApp* app = TheApp();
  const bool disc = app->m_bDataBeside != 0;
  for (int id : {IDC_EXIT, IDC_SETTINGS, IDC_MINIMIZE, IDC_MANUAL, IDC_HOMEPAGE, IDC_UPDATE}) MakeButton(id);
  const ShelfListOptions options = {app->m_nEdition, disc};
  m_wndBookList.SetOptions(options);
  m_wndShelfList.SetOptions(options);
  // The cursor handle is read once, here, so the application has to have made it by now; otherwise
  // the list is given null.
  m_wndShelfList.SetDragCursor(app->m_hMoveCursor);
  m_wndBookList.Create(hwnd(), RECT{0, 0, 0, 0}, IDC_BOOK_LIST);
  m_lstBooks = m_wndBookList.hwnd();
  for (int id : {IDC_BOOK_UP, IDC_BOOK_DOWN, IDC_BOOK_TOP, IDC_BOOK_BOTTOM, IDC_LOAD_BOOK_FILE}) MakeButton(id);
  // These branches agree with ButtonExists, which MakeButton asks again. Giving an edition another
  // book command means changing both places.
  if (disc) {
    MakeButton(IDC_OPEN_BOOK);
  } else if (app->m_nEdition == 4) {
    MakeButton(IDC_DELETE_BOOK);
    MakeButton(IDC_OPEN_BOOK);
  } else {
    for (int id : {IDC_EDIT_BOOK, IDC_ADD_BOOK, IDC_DELETE_BOOK, IDC_OPEN_BOOK, IDC_BOOK_OPERATIONS}) MakeButton(id);
  }
  m_wndShelfList.Create(hwnd(), RECT{0, 0, 0, 0}, IDC_SHELF_LIST);
  // Setting this handle opens the gate in LayoutControls and UpdateControls, which return at once
  // while it is null. A size message that arrives during creation thus finds nothing to do.
  m_lstShelves = m_wndShelfList.hwnd();
  for (int id : {IDC_SHELF_UP, IDC_SHELF_DOWN, IDC_SHELF_TOP, IDC_SHELF_BOTTOM, IDC_IMPORT_XML, IDC_SHELF_DISC,
                 IDC_SAVE_SHELF_FILE, IDC_LOAD_SHELF_FILE, IDC_RENAME_SHELF, IDC_ADD_SHELF, IDC_DELETE_SHELF,
                 IDC_DUPLICATE_SHELF, IDC_TRASH_FOLDER})
    MakeButton(id);
  LayoutControls();
  UpdateControls();
}

void CChildView::MoveControl(int id, int x, int y, int cx, int cy) {
  // A missing control is passed over, so the layout can name buttons the edition does not have.
  if (HWND control = Item(id)) MoveWindow(control, x, y, cx, cy, TRUE);
}

void CChildView::LayoutControls() {
  if (!m_lstShelves) return;
  const auto [W, H, A, d] = MetricsOf(hwnd());

  // The list ends at 63 + H - 113 + d = H - 50 + d, six pixels above the command row at H - 44 +
  // d.
  MoveControl(IDC_SHELF_LIST, 26, 63, A, H - 113 + d);
  // The arrow column scales with the height from a base of 768. At H = 768 the arrows sit at 319,
  // 337, 355 and 373.
  int y = MulDivRound(H, 319, 768);
  for (int id : {IDC_SHELF_TOP, IDC_SHELF_UP, IDC_SHELF_DOWN, IDC_SHELF_BOTTOM}) {
    if (!Item(id)) continue;
    MoveControl(id, 5, y, 18, 18);
    y += 18;
  }
  // The loop has already moved 18 past the last arrow, so 14 more puts the next button 32 below
  // that arrow's top: 405 at H = 768. Without the import button the load button takes this place
  // instead of 437.
  y += 32 - 18;
  if (Item(IDC_IMPORT_XML)) {
    MoveControl(IDC_IMPORT_XML, 5, y, 18, 18);
    y += 32;
  }
  MoveControl(IDC_LOAD_SHELF_FILE, 5, y, 18, 18);
  MoveControl(IDC_TRASH_FOLDER, 14, H - 20, 17, 17);

  // The width left over by four 70-pixel buttons is cut into seven parts: two before, one in each
  // of the three gaps, two after. With A = 420, f is 20 and the buttons start at 66, 156, 246 and
  // 336, ending 40 short of the list's right edge at 446.
  const int f = (A - 280) / 7;
  int x = 26 + 2 * f;
  for (int id : {IDC_RENAME_SHELF, IDC_ADD_SHELF, IDC_DELETE_SHELF, IDC_DUPLICATE_SHELF}) {
    MoveControl(id, x, H - 44 + d, 70, 18);
    x += 70 + f;
  }

  // The book list starts 12 pixels after the shelf list's right edge (26 + A) and ends at W - 26.
  MoveControl(IDC_BOOK_LIST, A + 38, 63, W - A - 64, H - 113 + d);
  y = MulDivRound(H, 337, 768);
  for (int id : {IDC_BOOK_TOP, IDC_BOOK_UP, IDC_BOOK_DOWN, IDC_BOOK_BOTTOM}) {
    MoveControl(id, W - 23, y, 18, 18);
    y += 18;
  }
  // Takes back the loop's last step, then goes 32 below the last arrow, the same spacing as in the
  // left column.
  MoveControl(IDC_LOAD_BOOK_FILE, W - 23, y - 18 + 32, 18, 18);

  // The same division for five buttons: 350 pixels of buttons and eight parts, two at each end and
  // four between. With W = 1024 and A = 420 the list is 540 wide, g is 190 / 8 = 23 and the first
  // button starts at 504; the remainder of 6 stays at the right.
  const int g = (W - A - 64 - 350) / 8;
  x = A + 38 + 2 * g;
  for (int id : {IDC_EDIT_BOOK, IDC_ADD_BOOK, IDC_DELETE_BOOK, IDC_OPEN_BOOK, IDC_BOOK_OPERATIONS}) {
    // In edition 4 only "delete" and "open" exist; they keep their places.
    MoveControl(id, x, H - 44 + d, 70, 18);
    x += 70 + g;
  }

  const bool ja = IsJapaneseSystem();
  // The top row is filled from right to left, each small button taking 17 pixels plus a gap of 4.
  // Absent buttons are skipped before x moves, so the row closes up without holes.
  x = W - 25;
  MoveControl(IDC_EXIT, x, 6, 17, 17);
  for (int id : {IDC_MINIMIZE, IDC_MANUAL, IDC_UPDATE, IDC_HOMEPAGE, IDC_SETTINGS}) {
    if (!Item(id)) continue;
    if (id == IDC_SETTINGS && !(ja && !TheApp()->m_bDataBeside)) continue;  // keeps an empty rectangle
    x -= 21;
    MoveControl(id, x, 6, 17, 17);
  }
  // These continue leftwards from wherever the small buttons ended. With W = 1024 and all five
  // placed, x is 894, so the disc button goes to 760 and the save button to 626; without the disc
  // button the save button takes 760.
  for (int id : {IDC_SHELF_DISC, IDC_SAVE_SHELF_FILE}) {
    if (!Item(id)) continue;
    x -= 8 + 126;
    MoveControl(id, x, 6, 126, 18);
  }
  PlaceHintWindows();
}

// Brings button states and hints into line with the current selection and store. It has to run
// after either changes, because the buttons keep their last state until then.
void CChildView::UpdateControls() {
  if (!m_lstShelves) return;
  if (m_wndPreview.hwnd()) ShowWindow(m_wndPreview.hwnd(), SW_HIDE);
  // While the frame is minimised the hints are hidden and the button states are left alone; a
  // later call has to bring them up to date.
  if (IsIconic(FrameHwnd())) {
    for (CHelpWnd* hint : {&m_wndEmptyShelfHint, &m_wndNoShelfHint})
      if (hint->hwnd()) ShowWindow(hint->hwnd(), SW_HIDE);
    return;
  }
  const bool shelf = !m_store->shelves().empty() && SelectedShelf() >= 0;
  const int b = SelectedBook();
  // A selected book counts only along with a selected shelf, so the commands for books are off
  // whenever those for shelves are.
  const bool book = shelf && !m_store->books().empty() && b >= 0;
  // The index is compared with the store's size before use, as it comes from the selection and not
  // from the store.
  const bool older = book && b < int(m_store->books().size()) &&
                     m_store->books()[size_t(b)]->m_state == BookEntryState::kOldStorage;
  for (HWND list : {m_lstShelves, m_lstBooks})
    if (!IsWindowVisible(list)) ShowWindow(list, SW_SHOW);
  // Ids without a control are ignored, so the lists below can name buttons from any edition.
  auto enable = [this](int id, bool on) {
    if (HWND control = Item(id)) EnableWindow(control, on);
  };
  for (int id : {IDC_SHELF_TOP, IDC_SHELF_UP, IDC_SHELF_DOWN, IDC_SHELF_BOTTOM, IDC_LOAD_BOOK_FILE, IDC_RENAME_SHELF,
                 IDC_DELETE_SHELF, IDC_DUPLICATE_SHELF, IDC_ADD_BOOK, IDC_SHELF_DISC, IDC_SAVE_SHELF_FILE})
    enable(id, shelf);
  for (int id : {IDC_BOOK_TOP, IDC_BOOK_UP, IDC_BOOK_DOWN, IDC_BOOK_BOTTOM, IDC_DELETE_BOOK, IDC_OPEN_BOOK,
                 IDC_BOOK_OPERATIONS})
    enable(id, book);
  // A book in the old storage state can still be opened, moved or deleted, but its edit button
  // stays off.
  enable(IDC_EDIT_BOOK, book && !older);
  // These need no selection: a shelf can be added even when there is none.
  for (int id : {IDC_IMPORT_XML, IDC_ADD_SHELF, IDC_TRASH_FOLDER}) enable(id, true);

  // SW_SHOWNA shows a hint without activating it, so the keyboard focus stays put. The two hints
  // exclude each other: this one needs a selected shelf, the next an empty shelf list.
  if (m_wndEmptyShelfHint.hwnd())
    ShowWindow(m_wndEmptyShelfHint.hwnd(), shelf && m_store->books().empty() ? SW_SHOWNA : SW_HIDE);
  if (m_wndNoShelfHint.hwnd())
    ShowWindow(m_wndNoShelfHint.hwnd(), m_store->shelves().empty() ? SW_SHOWNA : SW_HIDE);
  PlaceHintWindows();
}

// Returns false, having drawn nothing, for other control types, ids outside the table and strips
// that could not be built.
bool CChildView::DrawButton(DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_BUTTON) return false;
  const ButtonSpec* spec = FindButton(int(item.CtlID));
  if (!spec) return false;
  // The strip belongs to the cache in ShellStripBitmap and is used again at the next paint, so it
  // is not deleted here.
  HBITMAP strip = ShellStripBitmap(IsJapaneseSystem() ? spec->stripJa : spec->stripEn);
  if (!strip) return false;
  const SIZE cell = ShellStripCell(spec->stripJa);
  // The column picks the picture and the row the pressed state: a pressed "delete" is cell 2, so
  // the source starts at 140, 18.
  const int sx = spec->cell * cell.cx, sy = (item.itemState & ODS_SELECTED) ? cell.cy : 0;
  const RECT& r = item.rcItem;
  HDC src = CreateCompatibleDC(item.hDC);
  HGDIOBJ old = SelectObject(src, strip);
  // A disabled button is the normal picture at 50/255, about a fifth, over the view's background.
  // The fill must come first, or repeated paints would build up on the old pixels.
  if (item.itemState & ODS_DISABLED) {
    HBRUSH face = CreateSolidBrush(kViewBackground);
    FillRect(item.hDC, &r, face);
    DeleteObject(face);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 50, 0};
    AlphaBlend(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, src, sx, sy, cell.cx, cell.cy, blend);
  } else {
    // BitBlt does not scale, so the button must have its cell's size; LayoutControls gives the
    // matching sizes, and a larger button would show parts of the neighbouring cells.
    BitBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, src, sx, sy, SRCCOPY);
  }
  // The strip has to leave this DC, or the next paint could not select it into another.
  SelectObject(src, old);
  DeleteDC(src);
  return true;
}

// Supplies tooltip text when it is asked for, looking it up by the button's control id. Other
// notifications return false with the result untouched.
bool CChildView::OnNotify(NMHDR& header, LRESULT& result) {
  if (header.code != TTN_GETDISPINFOW) return false;
  auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
  // With TTF_IDISHWND set, idFrom is the tool's window handle; without it, it is a plain number
  // and must not be used as a handle.
  HWND tool = (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(header.idFrom) : nullptr;
  std::wstring text;
  // Control ids are unique just within one parent, so the lookup is limited to direct children of
  // this view.
  if (tool && GetParent(tool) == hwnd()) text = ButtonTip(GetDlgCtrlID(tool));
  // szText holds 80 characters: at most 79 of text and the terminator. Copying into it also keeps
  // the text alive after the local string is gone.
  wcsncpy(info.szText, text.substr(0, 79).c_str(), 80);
  info.szText[79] = 0;
  info.lpszText = info.szText;
  result = 0;
  return true;
}
