// Working on the spread's objects in the book window with real mouse input:
// drags, the context menu and its commands, the coordinate dialog, copy and
// paste, and the clicks of the viewer mode. Results are read back from the
// saved book data file.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bookmodel/book_data.h"
#include "editor/dialogs/book_window_dialogs.h"
#include "editor/dialogs/coord_dlg.h"
#include "editor/dialogs/rtf_dlg.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/testing/crash_harness.h"
#include "foundation/wide_text.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "resources/book_objects_ids.h"
#include "resources/rich_text_editor_ids.h"

namespace {

std::wstring Lang() { return IsJapaneseSystem() ? L"_ja" : L"_en"; }

// Spread 0 of a three-spread book holds one object of each kind, all in
// spread units; the attached files lie in the book's "add" folder.
const _SPCA kArt{0, 30050, 0, 2500, 3000};
const SpreadRect kShapeBox{6000, 2000, 7500, 3500};
const SpreadRect kNoteRect{2000, 6000, 4000, 8500};
const SpreadRect kMovieRect{4500, 1000, 5500, 2000};
const SpreadRect kLinkRect{7000, 6500, 9000, 8000};

std::wstring WriteObjectBook(const std::wstring& folder) {
  if (booktest::WriteBookFolder(folder, 3, false).empty()) return {};
  CBook book;
  if (LoadBookData(&book, folder, nullptr, FALSE) != 1) return {};
  std::wstring add = book.GetAddFolder();
  CreateFolderPath(add);
  bwtest::WriteBytes(JoinPath(add, L"note.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Note\\par}");
  bwtest::WriteBytes(JoinPath(add, L"movie.wmv"), std::string(64, 'm'));
  book.m_arrClipArts.push_back(std::make_unique<_SPCA>(kArt));
  auto shape = std::make_unique<_SPSHAPE>();
  shape->kind = kShapeRectangle;
  shape->lineWidth = 3;
  shape->colour = RGB(200, 0, 0);
  shape->box = kShapeBox;
  shape->headSize = 12;
  book.m_arrShapes.push_back(std::move(shape));
  for (auto [name, rect] : {std::pair{L"note.rtf", kNoteRect}, std::pair{L"movie.wmv", kMovieRect}}) {
    auto file = std::make_unique<_SPADD>();
    file->rect = rect;
    std::wstring path = JoinPath(add, name);
    file->path.assign(path.begin(), path.end());
    book.m_arrAddFiles.push_back(std::move(file));
  }
  auto link = std::make_unique<_SPLINK>();
  link->rect = kLinkRect;
  link->address = u"https://example.com/";
  book.m_arrLinks.push_back(std::move(link));
  return SaveBookData(folder, &book) == 1 ? folder : std::wstring();
}

// A book whose frames have text areas under their photos.
std::wstring WriteTextAreaBook(const std::wstring& folder) {
  if (WriteObjectBook(folder).empty()) return {};
  CBook book;
  if (LoadBookData(&book, folder, nullptr, FALSE) != 1) return {};
  const std::vector<CFramePos> layout = {{0, 1, {500, 500, 4500, 5500}, {500, 6000, 4500, 7500}},
                                         {0, 1, {5500, 500, 9500, 5500}, {5500, 6000, 9500, 7500}}};
  if (!book.SaveLayout(layout)) return {};
  book.m_profile.SetUsesUserLayout(true);
  book.ApplyLayoutToBook();
  return SaveBookData(folder, &book) == 1 ? folder : std::wstring();
}

// Stands in for the main frame: a window with a caption, which the system
// gives the keyboard (Escape during a drag).
class EditHost : public CWindow {
 public:
  bool Open(int width, int height) {
    RECT r = {0, 0, width, height};
    AdjustWindowRectEx(&r, WS_POPUP | WS_CAPTION, FALSE, 0);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    if (!Create(nullptr, L"book", WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 0, RECT{x, y, x + w, y + h}))
      return false;
    SetForegroundWindow(hwnd());
    return true;
  }

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwTestEditHost";
    spec.background = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    return spec;
  }
  bool OnMessage(Msg& m) override {
    if (m.id != WM_APPLY_BOOK_REGION) return false;
    m.result = 1;  // a viewer-mode book: the host keeps its own shape
    return true;
  }
};

// An edit-mode (or viewer-mode) book window on the book, showing spread 0.
struct OpenBook {
  EditHost host;
  std::unique_ptr<CBookWnd> book = std::make_unique<CBookWnd>();
  std::wstring folder;

  bool Open(const std::wstring& bookFolder, bool viewer = false) {
    folder = bookFolder;
    SetSpreadRenderer(nullptr);  // the page renderer: frames and objects as drawn
    book->m_nViewMode = viewer ? 101 : 0;
    book->m_dialogs = BookWindowDialogs();  // as the shell hands them
    if (LoadBookData(book.get(), folder, nullptr, FALSE) != 1) return false;
    book->m_nEdition = 1;
    if (!host.Open(1064, 788) || !book->CreateIn(host.hwnd())) return false;
    book->FitToParent();
    book->SetPosition({book->GetSpreadCount(), false, false, 0, false});
    book->Refresh(TRUE);
    SetFocus(book->hwnd());
    bwtest::PumpMessagesFor(100);
    return true;
  }
  SIZE Page() const {
    RECT r;
    GetClientRect(book->PageWnd()->hwnd(), &r);
    return {r.right, r.bottom};
  }
  // A point given in spread units, on the screen.
  POINT At(int x, int y) const {
    SIZE s = Page();
    POINT p = {LONG(std::lround(double(x) * s.cx / 10000)), LONG(std::lround(double(y) * s.cy / 10000))};
    ClientToScreen(book->PageWnd()->hwnd(), &p);
    return p;
  }
  std::unique_ptr<CBook> Saved() const {
    if (SaveBookData(folder, book.get()) != 1) return nullptr;
    auto saved = std::make_unique<CBook>();
    if (LoadBookData(saved.get(), folder, nullptr, FALSE) != 1) return nullptr;
    return saved;
  }
  // Spread units that `pixels` of mouse travel make across and down.
  double UnitsX(int pixels) const { return pixels * 10000.0 / Page().cx; }
  double UnitsY(int pixels) const { return pixels * 10000.0 / Page().cy; }
};

// Plays input on a thread of its own while this thread runs the loops the
// input starts, until the input is done and no loop holds the mouse.
void Play(const std::function<void()>& input) {
  std::atomic<bool> done{false};
  std::thread player([&] {
    input();
    done = true;
  });
  bwtest::PumpUntil([&] { return done.load() && GetCapture() == nullptr; }, 10000);
  player.join();
  bwtest::PumpMessagesFor(50);
}

void Drag(POINT from, POINT to, bool escapeBeforeRelease = false) {
  const DWORD uiThread = GetCurrentThreadId();
  Play([=] {
    bwtest::MouseMoveTo(from);
    Sleep(30);
    bwtest::MouseButton(true);
    Sleep(30);
    for (int i = 1; i <= 8; ++i) {
      bwtest::MouseMoveTo({from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8});
      Sleep(25);
    }
    if (escapeBeforeRelease) {
      // The button stays down until the drag has taken the key.
      bwtest::PressKey(VK_ESCAPE);
      GUITHREADINFO info = {sizeof(info)};
      for (int i = 0; i < 200 && GetGUIThreadInfo(uiThread, &info) && info.hwndCapture; ++i) Sleep(10);
    }
    bwtest::MouseButton(false);
    Sleep(30);
  });
}

void Click(POINT at) {
  Play([=] {
    bwtest::MouseMoveTo(at);
    Sleep(30);
    bwtest::MouseButton(true);
    Sleep(20);
    bwtest::MouseButton(false);
    Sleep(30);
  });
}

void EmptyClipboard(HWND owner) {
  if (OpenClipboard(owner)) {
    ::EmptyClipboard();
    CloseClipboard();
  }
}

// Watches for the context menu while it tracks: records its items, saves a
// screenshot when asked, then picks `choose` with the keyboard (Escape when
// the menu has no such item).
class MenuWatcher {
 public:
  struct Item {
    UINT id;
    bool checked;
    bool operator==(const Item&) const = default;
  };
  explicit MenuWatcher(UINT choose, std::wstring screenshot = L"") : choose_(choose), shot_(std::move(screenshot)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 40, OnTimer);
  }
  ~MenuWatcher() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  // Set once the click is played whole: a choice made before the button's
  // release would let the release fall on whatever the command opens (the
  // text editor's own menu comes up on a release).
  std::atomic<bool> played{false};
  bool seen = false;
  std::vector<Item> items;
  std::vector<UINT> Ids() const {
    std::vector<UINT> ids;
    for (const Item& i : items) ids.push_back(i.id);
    return ids;
  }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) noexcept {
    MenuWatcher* self = current_;
    if (!self || self->seen || !self->played) return;
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    auto popup = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    if (!popup) return;
    self->seen = true;
    int position = -1;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      UINT id = GetMenuItemID(popup, i);
      self->items.push_back({id, (GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0});
      if (id == self->choose_) position = i;
    }
    if (!self->shot_.empty()) bwtest::SaveWindowScreenshot(menu, self->shot_);
    if (position < 0) {
      bwtest::PressKey(VK_ESCAPE);
      return;
    }
    for (int i = 0; i <= position; ++i) bwtest::PressKey(VK_DOWN);
    bwtest::PressKey(VK_RETURN);
  }
  static inline MenuWatcher* current_ = nullptr;
  UINT choose_;
  std::wstring shot_;
  UINT_PTR timer_ = 0;
};

// A right click at `at`; the menu's items, after `choose` was picked (0:
// none) and its command ran.
std::vector<MenuWatcher::Item> RightClick(POINT at, UINT choose, const std::wstring& screenshot = L"") {
  MenuWatcher watcher(choose, screenshot);
  Play([at, &watcher] {
    bwtest::MouseMoveTo(at);
    Sleep(30);
    bwtest::MouseButton(true, false);
    Sleep(20);
    bwtest::MouseButton(false, false);
    watcher.played = true;
    Sleep(30);
  });
  bwtest::PumpUntil([&] { return watcher.seen; }, 1500);
  // The keys that close the menu arrive late on a busy machine: the menu is
  // gone before the next click.
  bwtest::PumpUntil([] {
    HWND menu = FindWindowW(L"#32768", nullptr);
    return !menu || !IsWindowVisible(menu);
  });
  bwtest::PumpMessagesFor(150);
  return watcher.items;
}

class BookObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WriteObjectBook(dir / L"book").empty());
    ASSERT_TRUE(b.Open(dir / L"book"));
    EmptyClipboard(b.book->hwnd());
  }
  void TearDown() override {
    SetAddressOpener(nullptr);
    SetFileViewer(nullptr);
    booktest::UseTestRenderer();
  }
  bwtest::TempDir dir;
  OpenBook b;
};

TEST_F(BookObjects, DragsMoveClipArtShapesAndAttachedFilesByTheDraggedDistance) {
  // Clip art and a shape (on its outline) move with the mouse.
  POINT art = b.At(kArt.centreX, kArt.centreY);
  Drag(art, {art.x + 100, art.y + 50});
  POINT edge = b.At(kShapeBox.left, (kShapeBox.top + kShapeBox.bottom) / 2);
  Drag(edge, {edge.x - 80, edge.y + 60});
  // The attached file moves from inside and is resized by its bottom-right corner.
  POINT inside = b.At((kNoteRect.left + kNoteRect.right) / 2, (kNoteRect.top + kNoteRect.bottom) / 2);
  Drag(inside, {inside.x + 50, inside.y - 40});
  POINT corner = b.At(kNoteRect.right + int(b.UnitsX(50)), kNoteRect.bottom - int(b.UnitsY(40)));
  Drag(corner, {corner.x + 60, corner.y + 30});

  auto saved = b.Saved();
  ASSERT_TRUE(saved);
  // Within the rounding of one pixel each way.
  const double x = b.UnitsX(2), y = b.UnitsY(2);
  ASSERT_EQ(saved->m_arrClipArts.size(), 1u);
  EXPECT_NEAR(saved->m_arrClipArts[0]->centreX, kArt.centreX + b.UnitsX(100), x);
  EXPECT_NEAR(saved->m_arrClipArts[0]->centreY, kArt.centreY + b.UnitsY(50), y);
  ASSERT_EQ(saved->m_arrShapes.size(), 1u);
  EXPECT_NEAR(saved->m_arrShapes[0]->box.left, kShapeBox.left - b.UnitsX(80), x);
  EXPECT_NEAR(saved->m_arrShapes[0]->box.bottom, kShapeBox.bottom + b.UnitsY(60), y);
  ASSERT_EQ(saved->m_arrAddFiles.size(), 2u);
  const SpreadRect& note = saved->m_arrAddFiles[0]->rect;
  EXPECT_NEAR(note.left, kNoteRect.left + b.UnitsX(50), x);
  EXPECT_NEAR(note.top, kNoteRect.top - b.UnitsY(40), y);
  EXPECT_NEAR(note.right, kNoteRect.right + b.UnitsX(50 + 60), x);
  EXPECT_NEAR(note.bottom, kNoteRect.bottom - b.UnitsY(40 - 30), y);
  bwtest::SaveWindowScreenshot(b.host.hwnd(), L"book_objects_dragged" + Lang());
}

TEST_F(BookObjects, EscapeDuringADragPutsTheObjectBack) {
  POINT art = b.At(kArt.centreX, kArt.centreY);
  Drag(art, {art.x + 120, art.y + 40}, true);
  EXPECT_EQ(*b.book->m_arrClipArts[0], kArt);
  EXPECT_EQ(GetCapture(), nullptr);
  RECT clip, screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetClipCursor(&clip);
  EXPECT_TRUE(EqualRect(&clip, &screen));
}

// A window that takes the press late (a busy machine) finds the mouse moved
// on already: the object still moves by the whole distance from the press.
TEST_F(BookObjects, ADragCountsFromThePressNotFromWhereTheCursorIsWhenTaken) {
  const POINT art = b.At(kArt.centreX, kArt.centreY);
  // Queued before this thread looks at its messages again.
  bwtest::MouseMoveTo(art);
  bwtest::MouseButton(true);
  bwtest::MouseMoveTo({art.x + 8, art.y + 4});  // still over the clip art
  Play([=] {
    Sleep(50);
    bwtest::MouseMoveTo({art.x + 80, art.y + 40});
    Sleep(30);
    bwtest::MouseButton(false);
    Sleep(30);
  });
  const _SPCA& moved = *b.book->m_arrClipArts[0];
  EXPECT_NEAR(moved.centreX, kArt.centreX + b.UnitsX(80), b.UnitsX(2));
  EXPECT_NEAR(moved.centreY, kArt.centreY + b.UnitsY(40), b.UnitsY(2));
}

TEST_F(BookObjects, TheContextMenuOffersEachKindItsItems) {
  struct Case {
    const wchar_t* name;
    POINT at;
    std::vector<UINT> ids;
  } cases[] = {
      {L"clip art", b.At(kArt.centreX, kArt.centreY), {ID_OBJ_COPY, ID_OBJ_ALL_SPREADS_CLIPART, ID_OBJ_DELETE_CLIPART}},
      {L"shape", b.At(kShapeBox.left, 2500), {ID_OBJ_COPY, ID_OBJ_ALL_SPREADS_SHAPE, ID_OBJ_DELETE_SHAPE}},
      {L"text", b.At(3000, 7000),
       {ID_OBJ_COPY, ID_OBJ_EDIT_TEXT, ID_OBJ_COORDS_ATTACHMENT, ID_OBJ_ALL_SPREADS_ATTACHMENT,
        ID_OBJ_DELETE_ATTACHMENT}},
      {L"movie", b.At(5000, 1500),
       {ID_OBJ_COPY, ID_OBJ_SHOW_CONTROLS, ID_OBJ_COORDS_ATTACHMENT, ID_OBJ_ALL_SPREADS_ATTACHMENT,
        ID_OBJ_DELETE_ATTACHMENT}},
      {L"link", b.At(8000, 7000), {ID_OBJ_COPY, ID_OBJ_COORDS_LINK, ID_OBJ_ALL_SPREADS_LINK, ID_OBJ_DELETE_LINK}},
      {L"nothing", b.At(5000, 9000), {}},
  };
  bool first = true;
  for (const Case& c : cases) {
    std::wstring shot = first ? L"book_object_menu" + Lang() : L"";
    first = false;
    auto items = RightClick(c.at, 0, shot);
    std::vector<UINT> ids;
    for (const auto& item : items) ids.push_back(item.id);
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  // With an object on the clipboard, Paste joins the menu, also over nothing.
  RightClick(b.At(kArt.centreX, kArt.centreY), ID_OBJ_COPY);
  auto items = RightClick(b.At(5000, 9000), 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, UINT(ID_OBJ_PASTE));
}

TEST_F(BookObjects, EachMenuCommandChangesTheDataFile) {
  const POINT art = b.At(kArt.centreX, kArt.centreY), shape = b.At(kShapeBox.left, 2500), note = b.At(3000, 7000),
              movie = b.At(5000, 1500), link = b.At(8000, 7000);
  RightClick(art, ID_OBJ_ALL_SPREADS_CLIPART);
  RightClick(shape, ID_OBJ_ALL_SPREADS_SHAPE);
  RightClick(note, ID_OBJ_ALL_SPREADS_ATTACHMENT);
  RightClick(link, ID_OBJ_ALL_SPREADS_LINK);
  RightClick(movie, ID_OBJ_SHOW_CONTROLS);
  {
    auto saved = b.Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->m_arrClipArts[0]->spread, kEverySpreadFromZero);
    EXPECT_EQ(saved->m_arrShapes[0]->spread, kEverySpreadFromZero);
    EXPECT_EQ(saved->m_arrAddFiles[0]->spread, kEverySpreadFromZero);
    EXPECT_EQ(saved->m_arrLinks[0]->spread, kEverySpreadFromZero);
    EXPECT_EQ(saved->m_arrAddFiles[1]->showControls, 1);
  }
  // The items show the new states ticked; toggling again brings spread 0 back.
  auto items = RightClick(art, ID_OBJ_ALL_SPREADS_CLIPART);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[1].checked);
  EXPECT_EQ(b.book->m_arrClipArts[0]->spread, 0);

  // Coordinates of the link in the dialog.
  {
    bwtest::CommandToDialog typed(IDC_COORD_LEFT, IDOK, [](HWND dlg) {
      bwtest::SaveWindowScreenshot(dlg, L"coordinate_dialog" + Lang());
      // Every text in the system's language.
      const bool ja = IsJapaneseSystem();
      const std::pair<int, const wchar_t*> texts[] = {
          {IDC_COORD_LEFT_LABEL, ja ? L"左" : L"Left"},     {IDC_COORD_TOP_LABEL, ja ? L"上" : L"Top"},
          {IDC_COORD_RIGHT_LABEL, ja ? L"右" : L"Right"},   {IDC_COORD_BOTTOM_LABEL, ja ? L"下" : L"Bottom"},
          {IDCANCEL, ja ? L"キャンセル" : L"Cancel"}};
      wchar_t text[64];
      for (const auto& [id, want] : texts) {
        GetDlgItemTextW(dlg, id, text, 64);
        EXPECT_STREQ(text, want) << id;
      }
      GetWindowTextW(dlg, text, 64);
      EXPECT_STREQ(text, ja ? L"座標" : L"Coordinates");
      SetDlgItemInt(dlg, IDC_COORD_LEFT, 1000, TRUE);
      SetDlgItemInt(dlg, IDC_COORD_TOP, 1200, TRUE);
      SetDlgItemInt(dlg, IDC_COORD_RIGHT, 3000, TRUE);
      SetDlgItemInt(dlg, IDC_COORD_BOTTOM, 3400, TRUE);
    });
    RightClick(link, ID_OBJ_COORDS_LINK);
    bwtest::PumpUntil([&] { return typed.done(); });
    bwtest::PumpMessagesFor(200);
  }
  EXPECT_EQ(b.book->m_arrLinks[0]->rect, (SpreadRect{1000, 1200, 3000, 3400}));

  // The attached text in the rich-text editor: the object takes the text's size.
  {
    bwtest::CommandToDialog typed(IDC_RTF_EDIT, IDOK, [](HWND dlg) {
      HWND edit = GetDlgItem(dlg, IDC_RTF_EDIT);
      SendMessageW(edit, EM_SETSEL, WPARAM(-1), -1);
      SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L" and a much longer line of text"));
    });
    RightClick(note, ID_OBJ_EDIT_TEXT);
    bwtest::PumpUntil([&] { return typed.done(); });
    bwtest::PumpMessagesFor(200);
  }
  const SpreadRect& text = b.book->m_arrAddFiles[0]->rect;
  EXPECT_NEAR(text.left, kNoteRect.left, b.UnitsX(1));
  EXPECT_NEAR(text.top, kNoteRect.top, b.UnitsY(1));
  EXPECT_GT(text.right - text.left, 1000);
  EXPECT_NE(text, kNoteRect);

  // Deleting: the attached file goes with its file.
  std::wstring notePath = ToWide(b.book->m_arrAddFiles[0]->path);
  RightClick(b.At(2000, 1300), ID_OBJ_DELETE_LINK);  // the link's new place, over the clip art
  RightClick(b.At(2500, 3000), ID_OBJ_DELETE_CLIPART);
  RightClick(shape, ID_OBJ_DELETE_SHAPE);
  RightClick(b.At(kNoteRect.left + 100, kNoteRect.top + 100), ID_OBJ_DELETE_ATTACHMENT);
  auto saved = b.Saved();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->m_arrClipArts.empty());
  EXPECT_TRUE(saved->m_arrShapes.empty());
  EXPECT_TRUE(saved->m_arrLinks.empty());
  ASSERT_EQ(saved->m_arrAddFiles.size(), 1u);
  EXPECT_EQ(PathExists(notePath), kPathMissing);
}

TEST_F(BookObjects, CopyAndPasteInTheSameBookMakeAFileOfItsOwn) {
  const POINT note = b.At(3000, 7000);
  RightClick(note, ID_OBJ_COPY);
  // Two places: two quick right clicks on one spot are a double click,
  // which opens no menu.
  RightClick(b.At(5000, 9000), ID_OBJ_PASTE);
  RightClick(b.At(6000, 9000), ID_OBJ_PASTE);
  auto saved = b.Saved();
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->m_arrAddFiles.size(), 4u);
  std::wstring add = b.book->GetAddFolder();
  // Free names as the book's unique names go: a counter before the extension.
  std::wstring first = ToWide(saved->m_arrAddFiles[2]->path), second = ToWide(saved->m_arrAddFiles[3]->path);
  std::wstring firstFolder, secondFolder;
  GetPathFolder(first, firstFolder);
  GetPathFolder(second, secondFolder);
  EXPECT_EQ(firstFolder, add);
  EXPECT_EQ(secondFolder, add);
  EXPECT_NE(first, JoinPath(add, L"note.rtf"));
  EXPECT_NE(first, second);
  EXPECT_EQ(bwtest::ReadBytes(first), bwtest::ReadBytes(JoinPath(add, L"note.rtf")));
  EXPECT_EQ(bwtest::ReadBytes(second), bwtest::ReadBytes(JoinPath(add, L"note.rtf")));
  EXPECT_EQ(saved->m_arrAddFiles[2]->rect, kNoteRect);
}

// A file standing where the book's "add" folder belongs stays as it is: the
// pasted attached file is told as not written, and the book gets no record.
TEST_F(BookObjects, APasteTellsAFileInThePlaceOfTheAddFolderAndKeepsIt) {
  RightClick(b.At(3000, 7000), ID_OBJ_COPY);
  const std::wstring add = b.book->GetAddFolder(), aside = add + L"-aside";
  ASSERT_TRUE(MoveFileW(add.c_str(), aside.c_str()));
  ASSERT_TRUE(bwtest::WriteBytes(add, "a file of the user's"));
  const size_t before = b.book->m_arrAddFiles.size();
  {
    bwtest::MessageRecorder messages;
    RightClick(b.At(5000, 9000), ID_OBJ_PASTE);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_NE(messages.messages()[0].text.find(JoinPath(add, L"note.rtf")), std::wstring::npos);
  }
  EXPECT_EQ(b.book->m_arrAddFiles.size(), before);
  EXPECT_EQ(bwtest::ReadBytes(add), "a file of the user's");
  DeleteFileW(add.c_str());
  MoveFileW(aside.c_str(), add.c_str());
}

// The block crosses to another editor process with another book: the
// attached file is recreated in that book's "add" folder.
TEST_F(BookObjects, CopyInOneEditorAndPasteInAnotherWithAnotherBook) {
  RightClick(b.At(3000, 7000), ID_OBJ_COPY);
  std::wstring other = booktest::WriteBookFolder(dir / L"other", 2, false);
  ASSERT_FALSE(other.empty());
  const std::wstring frame = L" wait-window class:PagewrightFrame 15000";
  // Frame, view (the first pane), book frame, book window (all made with the
  // frame): to spread 0, Paste Object, close, which saves the book. The
  // editor takes posted messages in order and after the book load the view
  // posted on its creation; the turn ends before the paste is taken.
  bwtest::DriverRun run = bwtest::RunDriver(
      L"start \"\\\"" + bwtest::BinFile(L"Pagewright.bin") + L"\\\" \\\"" + other + L"\\\"\"" + frame +
      L" item 59648 item 0 item 0 post 1128 0 0 post 273 3460 0" + frame + L" post 16 0 0 wait-exit 15000");
  EXPECT_EQ(run.exitCode, 0) << std::string(run.output.begin(), run.output.end());
  CBook pasted;
  ASSERT_EQ(LoadBookData(&pasted, other, nullptr, FALSE), 1);
  ASSERT_EQ(pasted.m_arrAddFiles.size(), 1u);
  const _SPADD& file = *pasted.m_arrAddFiles[0];
  EXPECT_EQ(ToWide(file.path), JoinPath(pasted.GetAddFolder(), L"note.rtf"));
  EXPECT_EQ(file.spread, 0);
  EXPECT_EQ(file.rect, kNoteRect);
  EXPECT_EQ(bwtest::ReadBytes(ToWide(file.path)), bwtest::ReadBytes(JoinPath(b.book->GetAddFolder(), L"note.rtf")));
}

bwtest::MessageRecorder* g_coordMessages = nullptr;

void CALLBACK RetypeAfterTheMessage(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = GetActiveWindow();
  if (g_coordMessages && g_coordMessages->messages().size() == 1 && active && GetDlgItem(active, IDC_COORD_LEFT) &&
      GetDlgItemInt(active, IDC_COORD_RIGHT, nullptr, TRUE) == 99) {
    SetDlgItemInt(active, IDC_COORD_RIGHT, 100, TRUE);
    PostMessageW(active, WM_COMMAND, IDOK, 0);
  }
}

TEST(CoordinateDialog, RefusesRectanglesOutsideTheSpreadOrBelow100Units) {
  struct Case {
    RECT r;
    bool accepted;
  } cases[] = {{{0, 0, 100, 100}, true},         {{0, 0, 99, 100}, false},   {{100, 100, 10000, 10000}, true},
               {{-1, 0, 500, 500}, false},       {{0, 0, 10001, 500}, false}, {{500, 500, 400, 900}, false},
               {{0, 500, 500, 400}, false}};
  for (const Case& c : cases) EXPECT_EQ(CCoordDlg::IsAcceptable(c.r), c.accepted);

  bwtest::MessageRecorder recorder;
  g_coordMessages = &recorder;
  RECT r = {0, 0, 5000, 5000};
  CCoordDlg dlg(&r);
  bwtest::CommandToDialog first(IDC_COORD_LEFT, IDOK, [&](HWND d) { SetDlgItemInt(d, IDC_COORD_RIGHT, 99, TRUE); });
  // The refused entry keeps the dialog open after its message; a second OK
  // with 100 closes it.
  UINT_PTR timer = SetTimer(nullptr, 0, 60, RetypeAfterTheMessage);
  EXPECT_EQ(dlg.DoModal(nullptr), IDOK);
  KillTimer(nullptr, timer);
  g_coordMessages = nullptr;
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_NE(recorder.messages()[0].text.find(L"10000"), std::wstring::npos);
  EXPECT_EQ(r.right, 100);
}

}  // namespace

namespace {

// The centre of a frame's area, as the page viewer shows it, on the screen.
POINT FrameCentre(const OpenBook& b, const RECT& area) {
  SIZE page = b.Page();
  double scale = double(page.cy) / b.book->m_profile.PageHeightForUse();
  POINT p = {LONG(scale * (area.left + area.right) / 2), LONG(scale * (area.top + area.bottom) / 2)};
  ClientToScreen(b.book->PageWnd()->hwnd(), &p);
  return p;
}

}  // namespace

TEST(BookViewer, ClicksOpenPhotosAndTextsAndOnlyWebLinks) {
  bwtest::TempDir dir;
  std::wstring folder = WriteTextAreaBook(dir / L"book");
  ASSERT_FALSE(folder.empty());
  {
    CBook book;
    ASSERT_EQ(LoadBookData(&book, folder, nullptr, FALSE), 1);
    for (auto [address, rect] : {std::pair{u"file:///C:/windows/notepad.exe", SpreadRect{1000, 8600, 2000, 9600}},
                                 std::pair{u"C:\\windows\\notepad.exe", SpreadRect{2500, 8600, 3500, 9600}}}) {
      auto link = std::make_unique<_SPLINK>();
      link->rect = rect;
      link->address = address;
      book.m_arrLinks.push_back(std::move(link));
    }
    ASSERT_EQ(SaveBookData(folder, &book), 1);
  }
  OpenBook b;
  ASSERT_TRUE(b.Open(folder, true));
  std::vector<std::wstring> viewed, opened;
  SetFileViewer([&](const std::wstring& path, bool) {
    viewed.push_back(path);
    return false;
  });
  SetAddressOpener([&](HWND, const std::wstring& address) { opened.push_back(address); });
  ASSERT_FALSE(b.book->m_arrFrameInfos.empty());
  const _FRAMEINFO info = *b.book->m_arrFrameInfos[0];

  Click(FrameCentre(b, info.rcImage));
  EXPECT_EQ(viewed, std::vector<std::wstring>{info.strSource});

  // The folder is writable, but the viewer shows the text read-only.
  bool editorSeen = false, readOnly = false;
  {
    bwtest::CommandToDialog close(IDC_RTF_EDIT, IDCANCEL, [&](HWND d) {
      editorSeen = true;
      readOnly = (GetWindowLongW(GetDlgItem(d, IDC_RTF_EDIT), GWL_STYLE) & ES_READONLY) != 0 &&
                 !IsWindowVisible(GetDlgItem(d, IDOK));
    });
    Click(FrameCentre(b, info.rcText));
    bwtest::PumpUntil([&] { return close.done(); }, 3000);
    bwtest::PumpMessagesFor(100);
  }
  EXPECT_TRUE(editorSeen);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(PathExists(info.strTextFile), kPathMissing);  // the cancelled edit left no file

  Click(b.At(1500, 9100));  // file: address
  Click(b.At(3000, 9100));  // a program's path
  Click(b.At(8000, 7000));  // the web address
  EXPECT_EQ(opened, std::vector<std::wstring>{L"https://example.com/"});
  SetAddressOpener(nullptr);
  SetFileViewer(nullptr);
  booktest::UseTestRenderer();
}

// The attached movie of spread 0 plays in place after a page turn ends there;
// any edit closes the controls first.
TEST_F(BookObjects, AMovieBecomesALivePlayerAfterAPageTurnUntilTheNextEdit) {
  CPageWnd* page = b.book->PageWnd();
  b.book->GoToSpread(1, FALSE);
  b.book->GoToSpread(0, FALSE);
  ASSERT_TRUE(bwtest::PumpUntil([&] { return !page->m_arrMediaHosts.empty(); }, 5000));
  ASSERT_EQ(page->m_arrMediaHosts.size(), 1u);
  HWND host = page->m_arrMediaHosts[0];
  wchar_t name[64] = {};
  GetClassNameW(host, name, 64);
  EXPECT_STREQ(name, L"AtlAxWin90");
  EXPECT_TRUE(IsWindowVisible(host));
  RECT r;
  GetWindowRect(host, &r);
  POINT topLeft = b.At(kMovieRect.left, kMovieRect.top);
  EXPECT_NEAR(r.left, topLeft.x, 1);
  EXPECT_NEAR(r.top, topLeft.y, 1);
  // Without controls the movie plays at once and the mouse stays the book's.
  EXPECT_TRUE(page->m_arrControlRects.empty());
  bwtest::PumpMessagesFor(300);
  bwtest::SaveWindowScreenshot(b.host.hwnd(), L"book_movie_control" + Lang());

  RightClick(b.At(kArt.centreX, kArt.centreY), ID_OBJ_ALL_SPREADS_CLIPART);
  EXPECT_TRUE(page->m_arrMediaHosts.empty());
  EXPECT_FALSE(IsWindow(host));
}

// Which of the five kinds of control this system hosts.
TEST_F(BookObjects, MediaKindsThisSystemHosts) {
  std::wstring add = b.book->GetAddFolder();
  bwtest::WriteBytes(JoinPath(add, L"web.url"), "[InternetShortcut]\r\nURL=https://example.com/\r\n");
  bwtest::WriteBytes(JoinPath(add, L"doc.pdf"), "%PDF-1.4\n");
  bwtest::WriteBytes(JoinPath(add, L"clip.swf"), "FWS");
  bwtest::WriteBytes(JoinPath(add, L"clip.mov"), "moov");
  bwtest::WriteBytes(JoinPath(add, L"file.url"), "[InternetShortcut]\r\nURL=file:///C:/windows/notepad.exe\r\n");
  struct Case {
    const wchar_t* name;
    int created;
  } cases[] = {{L"movie.wmv", 1}, {L"web.url", 1}, {L"doc.pdf", 0}, {L"clip.swf", 0}, {L"clip.mov", 0},
               {L"file.url", 0}};
  CPageWnd* page = b.book->PageWnd();
  for (const Case& c : cases) {
    int created = page->CreateMediaControl(JoinPath(add, c.name), RECT{10, 10, 200, 150}, TRUE);
    EXPECT_EQ(created, c.created) << std::wstring(c.name).c_str();
    page->DestroyControls();
  }
}

// A frame's text written in the editor is drawn by the renderer on the spread.
TEST(BookFrameText, TheSavedTextShowsOnTheSpread) {
  bwtest::TempDir dir;
  std::wstring folder = WriteTextAreaBook(dir / L"book");
  ASSERT_FALSE(folder.empty());
  OpenBook b;
  ASSERT_TRUE(b.Open(folder));
  ASSERT_FALSE(b.book->m_arrFrameInfos.empty());
  const RECT text = b.book->m_arrFrameInfos[0]->rcText;
  auto inkInText = [&] {
    // Dark pixels inside the first frame's text area, on the screen.
    SIZE page = b.Page();
    double scale = double(page.cy) / b.book->m_profile.PageHeightForUse();
    POINT origin = {0, 0};
    ClientToScreen(b.book->PageWnd()->hwnd(), &origin);
    HDC screen = GetDC(nullptr);
    int dark = 0;
    for (int y = LONG(text.top * scale); y < LONG(text.bottom * scale); ++y)
      for (int x = LONG(text.left * scale); x < LONG(text.right * scale); ++x) {
        COLORREF c = GetPixel(screen, origin.x + x, origin.y + y);
        if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) ++dark;
      }
    ReleaseDC(nullptr, screen);
    return dark;
  };
  const int before = inkInText();
  {
    bwtest::CommandToDialog typed(IDC_RTF_EDIT, IDOK, [](HWND dlg) {
      SendMessageW(GetDlgItem(dlg, IDC_RTF_EDIT), EM_REPLACESEL, TRUE,
                   reinterpret_cast<LPARAM>(L"A day at the sea"));
    });
    b.book->EditFrameText(0);
  }
  bwtest::PumpMessagesFor(200);
  EXPECT_GT(inkInText(), before + 40);
  bwtest::SaveWindowScreenshot(b.host.hwnd(), L"book_frame_text" + Lang());
  booktest::UseTestRenderer();
}

// Cancel puts the frame's text back as it was; when it cannot be written
// back, the edited text stays whole, the old one is kept in a copy and the
// user is told where.
TEST(BookFrameText, ACancelThatCannotPutTheTextBackKeepsItAndSaysWhere) {
  bwtest::TempDir dir;
  const std::wstring folder = WriteTextAreaBook(dir / L"book");
  ASSERT_FALSE(folder.empty());
  OpenBook b;
  ASSERT_TRUE(b.Open(folder));
  const auto& frames = b.book->m_arrSpreadPages[size_t(b.book->m_nCurSpread)]->m_arrFrames;
  ASSERT_FALSE(frames.empty());
  const std::wstring text = frames[0]->m_strInfoPath;
  const std::string old = "{\\rtf1 as it was}", typed = "{\\rtf1 typed, then cancelled}";
  ASSERT_TRUE(bwtest::WriteBytes(text, old));
  b.book->m_dialogs.editRichText = [&](HWND, const std::wstring& path, bool) -> INT_PTR {
    bwtest::WriteBytes(path, typed);
    return IDCANCEL;
  };
  b.book->EditFrameText(0);
  EXPECT_EQ(bwtest::ReadBytes(text), old);

  bwtest::MessageRecorder messages;
  {
    bwtest::FailingStep failing(1);  // the write of the text put back
    b.book->EditFrameText(0);
  }
  EXPECT_EQ(bwtest::ReadBytes(text), typed);
  ASSERT_EQ(messages.messages().size(), 1u);
  const std::wstring told = messages.messages()[0].text;
  EXPECT_NE(told.find(text), std::wstring::npos);
  const std::wstring kept = told.substr(told.find_last_of(L'\n') + 1);
  EXPECT_EQ(bwtest::ReadBytes(kept), old) << std::string(kept.begin(), kept.end());
  DeleteFileW(kept.c_str());
  booktest::UseTestRenderer();
}

// The viewer's menu offers printing for the editions that print.
TEST(BookViewer, PrintIsTheViewerMenuOfPrintingEditions) {
  bwtest::TempDir dir;
  std::wstring folder = WriteObjectBook(dir / L"book");
  ASSERT_FALSE(folder.empty());
  OpenBook b;
  ASSERT_TRUE(b.Open(folder, true));
  struct Case {
    int edition;
    std::vector<UINT> ids;
  } cases[] = {{1, {}}, {3, {ID_OBJ_PRINT}}, {9, {ID_OBJ_PRINT}}};
  int x = 4000;  // a new place each time: two clicks on one spot make a double click
  for (const Case& c : cases) {
    b.book->m_nEdition = c.edition;
    std::vector<UINT> ids;
    for (const auto& item : RightClick(b.At(x += 500, 9000), 0)) ids.push_back(item.id);
    EXPECT_EQ(ids, c.ids) << c.edition;
  }
  // Print opens the print wizard on the shown spread.
  bool wizard = false;
  {
    bwtest::CommandToDialog cancel(2404 /* the wizard's first page */, IDCANCEL, [&](HWND) { wizard = true; });
    RightClick(b.At(3000, 9200), ID_OBJ_PRINT);
    bwtest::PumpUntil([&] { return cancel.done(); }, 3000);
    bwtest::PumpMessagesFor(200);
  }
  EXPECT_TRUE(wizard);
  booktest::UseTestRenderer();
}
