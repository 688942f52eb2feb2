/*
 * Works out which main view buttons an edition has, how they look and where each child window
 * goes, by arithmetic on the client size, size level and edition without touching a window.
 * ViewButtons and ComputeViewLayout both filter through ViewButtonExists, so for one edition they
 * name the same buttons, and a button added to one must be added to the other. The list width of
 * 20 pixels per size level runs through the list, the bottom row, the middle row and the book
 * frame, so those offsets have to change together. The remaining functions give the summary text,
 * page paths and the rectangle of a frame being resized.
 */
#include "editor/shell/view_layout.h"

#include <algorithm>
#include <cstdio>

#include "foundation/img.h"
#include "resources/editor_ids.h"

namespace {

// Sprite strips drawn by view_sprites.cpp: Japanese/English pairs.
constexpr UINT kLargeJ = 612, kLargeE = 622, kBottomJ = 613, kBottomE = 621, kWindow = 614, kLeft = 615,
               kRowJ = 631, kRowE = 632;

// Besides gating the search and cover buttons, this decides whether Japanese texts speak of photos
// or of images.
bool PhotoEdition(int edition) { return edition == 2 || edition == 7 || edition == 9; }

// The left column in order, with the step from the previous existing button.
struct LeftSlot {
  UINT id;
  // Distance from the top of the previous button that exists. When a slot is skipped its step is
  // skipped too, so no hole appears: without ID_VIEW_SEARCH, ID_VIEW_EXIF sits 32 below
  // ID_VIEW_THUMB_SIZE.
  int step;
};
// Buttons are 18 high, so a step of 18 joins neighbours into a group and 32 leaves 14 pixels
// between groups. The steps add up to 378; with the last button's 18 that makes the 396 used to
// centre the column in ComputeViewLayout.
constexpr LeftSlot kLeftColumn[] = {
    {ID_VIEW_MOVE_TOP, 0},         {ID_VIEW_MOVE_UP, 18},    {ID_VIEW_MOVE_DOWN, 18},
    {ID_VIEW_MOVE_BOTTOM, 18},     {ID_VIEW_ROTATE_RIGHT, 32}, {ID_VIEW_ROTATE_LEFT, 18},
    {ID_VIEW_GO_TO_PHOTO, 32},     {ID_VIEW_SCROLL_TO_SPREAD, 18}, {ID_VIEW_CLIPBOARD, 32},
    {ID_VIEW_SAVE_IMAGES, 32},     {ID_VIEW_THUMB_SIZE, 32}, {ID_VIEW_SEARCH, 32},
    {ID_VIEW_EXIF, 32},            {ID_VIEW_COVER_PHOTO, 32}, {ID_VIEW_INSERT_BLANK, 32},
};

RECT At(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

}  // namespace

// Ids not named in the switch exist in every edition. ComputeViewLayout relies on that for the
// photo list and the summary, which pass through here although they are not buttons.
bool ViewButtonExists(UINT id, int edition) {
  switch (id) {
    case ID_VIEW_SEARCH:
    case ID_VIEW_COVER_PHOTO:
      return PhotoEdition(edition);
    case ID_VIEW_INSERT_BLANK:
      return edition != 0;
    case ID_VIEW_WEB_BOOK:
    case ID_VIEW_DISC:
      return edition != 1 && edition != 9;
    case ID_VIEW_PRINT:
      return edition == 2 || edition == 3 || edition == 7 || edition == 9;
    case ID_VIEW_SLIDESHOW:
      return edition != 1;
  }
  return true;
}

bool IsButtonEnabled(EnableRule rule, bool photos, bool selection) {
  switch (rule) {
    case EnableRule::kAlways: return true;
    case EnableRule::kPhotos: return photos;
    case EnableRule::kPhotosAndSelection: return photos && selection;
  }
  // Reached only by a value outside the enumeration, which counts as enabled.
  return true;
}

// An out-of-range level falls back to 0, not to the nearest bound: 6 gives 0, not 5.
int ClampSizeLevel(int level) { return level < 0 || level > 5 ? 0 : level; }
int ListItemHeight(int level) { return ClampSizeLevel(level) * 20 + 76; }

std::vector<ViewButton> ViewButtons(int edition, bool japanese, bool searchHits) {
  const bool photo = PhotoEdition(edition);
  const UINT large = japanese ? kLargeJ : kLargeE, bottom = japanese ? kBottomJ : kBottomE,
             row = japanese ? kRowJ : kRowE;
  auto pick = [&](const wchar_t* j, const wchar_t* e) { return std::wstring(japanese ? j : e); };
  // Japanese has separate wordings for photo and other editions; English has one for both.
  auto word = [&](const wchar_t* photoJ, const wchar_t* imageJ, const wchar_t* e) {
    return std::wstring(japanese ? (photo ? photoJ : imageJ) : e);
  };
  using R = EnableRule;
  // The third value is the cell's position in its strip, so it must agree with the label tables
  // and glyph cases in view_sprites.cpp. Some buttons pick their cell by state or edition:
  // ID_VIEW_BOOK_FILE shows cell 8 in edition 1, 7 in photo editions and 6 otherwise, in either
  // language's strip.
  std::vector<ViewButton> all = {
      {ID_VIEW_HOME_PAGE, kWindow, 1, R::kAlways, pick(L"ブランブルワークスのホームページへ", L"Brambleworx's Web page")},
      {ID_VIEW_MANUAL, kWindow, 3, R::kAlways, pick(L"ヘルプ", L"help")},
      {ID_VIEW_MINIMIZE, kWindow, 4, R::kAlways, pick(L"最小化", L"minimize")},
      {ID_VIEW_CLOSE, kWindow, 5, R::kAlways, pick(L"プログラムを終了", L"exit program")},
      {ID_VIEW_ADD_IMAGES, bottom, 0, R::kAlways, word(L"写真を追加", L"画像を追加", L"add image")},
      {ID_VIEW_DELETE, bottom, 1, R::kPhotos, word(L"写真を削除", L"画像を削除", L"delete selected image")},
      {ID_VIEW_SORT, bottom, 3, R::kPhotos, word(L"写真を並べ替え", L"画像を並べ替え", L"sort images")},
      {ID_VIEW_OPEN_IMAGE, bottom, 4, R::kPhotosAndSelection, word(L"写真を開く", L"画像を開く", L"open images")},
      {ID_VIEW_MOVE_TOP, kLeft, 0, R::kPhotosAndSelection, pick(L"一番上に移動", L"to top")},
      {ID_VIEW_MOVE_UP, kLeft, 1, R::kPhotosAndSelection, pick(L"１つ上に移動", L"up")},
      {ID_VIEW_MOVE_DOWN, kLeft, 2, R::kPhotosAndSelection, pick(L"１つ下に移動", L"down")},
      {ID_VIEW_MOVE_BOTTOM, kLeft, 3, R::kPhotosAndSelection, pick(L"一番下に移動", L"to down")},
      {ID_VIEW_ROTATE_RIGHT, kLeft, 4, R::kPhotosAndSelection,
       pick(L"時計回りに９０度回転", L"rotate 90 degrees clockwise")},
      {ID_VIEW_ROTATE_LEFT, kLeft, 5, R::kPhotosAndSelection,
       pick(L"反時計回りに９０度回転", L"rotate 90 degrees counter-clockwise")},
      {ID_VIEW_GO_TO_PHOTO, kLeft, 12, R::kPhotosAndSelection, pick(L"選択している写真のページを開く", L"jump1")},
      {ID_VIEW_SCROLL_TO_SPREAD, kLeft, 13, R::kPhotos, pick(L"開いているページの写真までスクロール", L"jump2")},
      {ID_VIEW_CLIPBOARD, kLeft, 11, R::kAlways, pick(L"クリップボード", L"ClipBoard")},
      {ID_VIEW_SAVE_IMAGES, kLeft, 15, R::kAlways, pick(L"画像を保存", L"Save Images")},
      {ID_VIEW_THUMB_SIZE, kLeft, 14, R::kPhotos, pick(L"縮小画像のサイズを変更", L"change thumbnail size")},
      {ID_VIEW_SEARCH, kLeft, searchHits ? 9 : 8, R::kPhotos, searchHits ? L"検索解除" : L"検索"},
      {ID_VIEW_EXIF, kLeft, 10, R::kPhotosAndSelection, pick(L"Exif情報を表示", L"show exif info.")},
      {ID_VIEW_COVER_PHOTO, kLeft, 7, R::kPhotosAndSelection, L"表紙の画像に設定"},
      {ID_VIEW_INSERT_BLANK, kLeft, 6, R::kAlways, pick(L"空白を挿入", L"insert a space")},
      {ID_VIEW_BOOK_SETTINGS, row, photo ? 0 : 1, R::kPhotos,
       word(L"写真帳の各種設定", L"ブックの各種設定", L"Book Settings")},
      {ID_VIEW_ACTUAL_SIZE, row, 2, R::kPhotos, pick(L"実際のサイズで表示", L"view with actual size")},
      {ID_VIEW_MANAGER, row, 3, R::kAlways, pick(L"管理ウィンドウに戻る", L"return to management window")},
      {ID_VIEW_BOOK_FILE, large, edition == 1 ? 8 : photo ? 7 : 6, R::kPhotos,
       japanese ? (edition == 1 ? L"出版する" : photo ? L"写真帳ファイルを保存" : L"ブックファイル出力")
                : (edition == 1 ? L"Publisg" : L"create Book File")},
      {ID_VIEW_WEB_BOOK, large, 1, R::kPhotos, pick(L"Webブックの作成と管理", L"Web Book")},
      {ID_VIEW_DISC, large, 3, R::kPhotos, pick(L"ブックCD(DVD)の作成", L"create Book CD(DVD)")},
      {ID_VIEW_PRINT, large, 2, R::kPhotos, word(L"写真帳を印刷", L"ブックを印刷", L"print book")},
      {ID_VIEW_SLIDESHOW, large, 0, R::kPhotos, pick(L"スライドショー", L"Slideshow")},
  };
  std::vector<ViewButton> out;
  // The table's order survives the filter, so the result is still in creation order.
  for (ViewButton& b : all)
    if (ViewButtonExists(b.id, edition)) out.push_back(std::move(b));
  return out;
}

std::vector<ChildPlace> ComputeViewLayout(int W, int H, int level, int edition) {
  const int L = ClampSizeLevel(level);
  std::vector<ChildPlace> out;
  // Drops buttons the edition lacks, so the code below can place them without asking. Their places
  // stay empty; only the left column closes up.
  auto put = [&](UINT id, RECT r) {
    if (ViewButtonExists(id, edition)) out.push_back({id, r});
  };
  put(ID_VIEW_HOME_PAGE, At(W - 88, 6, 17, 17));
  put(ID_VIEW_MANUAL, At(W - 67, 6, 17, 17));
  put(ID_VIEW_MINIMIZE, At(W - 46, 6, 17, 17));
  put(ID_VIEW_CLOSE, At(W - 25, 6, 17, 17));
  // The bottom edge comes to 63 + H - 97 = H - 34, four pixels above the bottom row.
  put(IDC_PHOTO_LIST, At(26, 63, 20 * L + 315, H - 97));
  put(IDC_SUMMARY, At(26, 29, 20 * L + 315, 14));

  // The four 70-pixel buttons leave 20L + 35 of the list's width, shared by five equal gaps. At
  // level 0 the gap is 7: the buttons start at 33, 110, 187 and 264, and the last ends at 334, 7
  // short of the list's right edge at 341.
  const int f = (20 * L + 35) / 5;
  put(ID_VIEW_ADD_IMAGES, At(f + 26, H - 30, 70, 18));
  put(ID_VIEW_DELETE, At(2 * f + 96, H - 30, 70, 18));
  put(ID_VIEW_SORT, At(3 * f + 166, H - 30, 70, 18));
  put(ID_VIEW_OPEN_IMAGE, At(4 * f + 236, H - 30, 70, 18));

  // Centres the full column of 15 buttons. In an edition with fewer the top stays here and the
  // column ends higher.
  int y = (H - 396) / 2;
  bool first = true;
  for (const LeftSlot& slot : kLeftColumn) {
    if (!ViewButtonExists(slot.id, edition)) continue;
    if (!first) y += slot.step;
    first = false;
    put(slot.id, At(5, y, 18, 18));
  }

  // This row starts 10 pixels right of the list and advances by 176, a button's 160 plus a gap of
  // 16.
  put(ID_VIEW_BOOK_SETTINGS, At(20 * L + 351, 43, 160, 24));
  put(ID_VIEW_ACTUAL_SIZE, At(20 * L + 527, 43, 160, 24));
  put(ID_VIEW_MANAGER, At(20 * L + 703, 43, 160, 24));

  // Editions 1 and 9 fill one row at the top right, the others two. BookFrameRect's top edge
  // depends on this split, so a button moved to another row has to be matched there.
  if (edition == 1) {
    put(ID_VIEW_BOOK_FILE, At(W - 172, 73, 160, 24));
  } else if (edition == 9) {
    put(ID_VIEW_SLIDESHOW, At(W - 172, 73, 160, 24));
    put(ID_VIEW_BOOK_FILE, At(W - 348, 73, 160, 24));
    put(ID_VIEW_PRINT, At(W - 524, 73, 160, 24));
  } else {
    put(ID_VIEW_WEB_BOOK, At(W - 172, 73, 160, 24));
    put(ID_VIEW_DISC, At(W - 348, 73, 160, 24));
    put(ID_VIEW_PRINT, At(W - 524, 73, 160, 24));
    put(ID_VIEW_SLIDESHOW, At(W - 172, 103, 160, 24));
    put(ID_VIEW_BOOK_FILE, At(W - 348, 103, 160, 24));
  }
  return out;
}

RECT BookFrameRect(int W, int H, int level, int edition, int pageWidth, int pageHeight) {
  const int L = ClampSizeLevel(level);
  // Six pixels below the last button row: 73 + 24 + 6 with one row, 103 + 24 + 6 with two.
  const int top = edition == 1 || edition == 9 ? 103 : 133;
  const int x0 = 20 * L + 351;
  SIZE size = {2 * pageWidth + 40, pageHeight + 42};
  ScaleToFit(&size, W - x0 - 8, H - top - 5, false);
  // Centres the fitted frame in the space left. With a 1280 x 900 client, level 0, two button rows
  // and 200 x 300 pages, the frame is 440 x 342, x is 351 + 481 / 2 = 591 and y is 133 + 420 / 2 =
  // 343.
  const int x = x0 + (W - 8 - size.cx - x0) / 2, y = top + (H - 5 - size.cy - top) / 2;
  return RECT{x, y, x + size.cx, y + size.cy};
}

// Repeats the photo list's rectangle from ComputeViewLayout as edges instead of width and height;
// change both together.
RECT HelpArea(int H, int level) {
  const int L = ClampSizeLevel(level);
  return RECT{26, 63, 20 * L + 341, H - 34};
}

std::wstring FormatSummaryText(int edition, bool japanese, int photos, uint64_t folderBytes, bool hasDrive,
                               bool freeOk, uint64_t freeBytes) {
  const bool photo = PhotoEdition(edition);
  const double megabytes = double(folderBytes) / 1048576.0;
  wchar_t text[256];
  const wchar_t* head = japanese ? (photo ? L"%d 枚の写真(%.1f MB)" : L"%d 個の画像(%.1f MB)") : L"%d images(%.1f MB)";
  // The three formats take the same arguments in the same order, an int and then a double, and a
  // new wording must keep to that.
  swprintf(text, 256, head, photos, megabytes);
  std::wstring out = text;
  if (!hasDrive) return out;
  // A failed query counts as zero and shows as "0 MB". The shift drops fractions of a megabyte, so
  // 1023 is still shown in MB while 1536 becomes "1.5 GB".
  const uint64_t freeMb = freeOk ? freeBytes >> 20 : 0;
  if (freeMb >= 1024)
    swprintf(text, 256, L"%.1f GB", double(freeMb) / 1024.0);
  else
    swprintf(text, 256, L"%d MB", int(freeMb));
  out += japanese ? L"/ドライブの空き:" : L"/free space:";
  return out + text;
}

std::wstring HomePagePath(int edition, bool japanese) {
  switch (edition) {
    case 1: return japanese ? L"q7lumen/q7lumen.html" : L"q7lumen/q7lumen_e.html";
    case 2:
    case 9: return L"q7rampart/q7rampart.html";
    case 3: return japanese ? L"q7steward/q7steward.html" : L"q7steward/q7steward_e.html";
    case 7: return L"q7ozk/q7ozk.html";
  }
  return japanese ? L"pagewright/pagewright.html" : L"pagewright/pagewright_e.html";
}

// For editions 1 and 3 the page for other languages is the same one HomePagePath gives.
std::wstring ManualPagePath(int edition, bool japanese) {
  switch (edition) {
    case 1: return japanese ? L"q7lumen/manual.html" : L"q7lumen/q7lumen_e.html";
    case 2:
    case 9: return L"q7rampart/manual.html";
    case 3: return japanese ? L"q7steward/manual.html" : L"q7steward/q7steward_e.html";
    case 7: return L"q7ozk/manual.html";
  }
  return japanese ? L"q7tomepile/q7tomepile.html" : L"q7tomepile/q7tomepile_e.html";
}

bool HasLocalManual(int edition) {
  return edition == 1 || edition == 2 || edition == 3 || edition == 7 || edition == 9;
}

// Codes 1 to 4 are the corners top left, top right, bottom left and bottom right; 5 to 8 are the
// left, top, right and bottom edges. Any other code returns the start rectangle. The offsets count
// from `start`, not from the previous step of the drag.
RECT ResizeFrameRect(const RECT& start, int code, int dx, int dy, int minWidth, int minHeight) {
  RECT r = start;
  const bool left = code == 1 || code == 3 || code == 5, right = code == 2 || code == 4 || code == 7;
  const bool top = code == 1 || code == 2 || code == 6, bottom = code == 3 || code == 4 || code == 8;
  // The opposite edge stays put and limits the moving one: with left 100, right 500, a minimum
  // width of 300 and dx 150, left stops at 200 instead of 250.
  if (left) r.left = std::min(int(start.left) + dx, int(start.right) - minWidth);
  if (right) r.right = std::max(int(start.right) + dx, int(start.left) + minWidth);
  if (top) r.top = std::min(int(start.top) + dy, int(start.bottom) - minHeight);
  if (bottom) r.bottom = std::max(int(start.bottom) + dy, int(start.top) + minHeight);
  return r;
}
