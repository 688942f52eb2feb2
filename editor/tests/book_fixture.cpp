/*
 * Provides tests with books, a host window for the book viewer, small media files and a running
 * editor. ViewerBook::Open installs the plain spread renderer, fills a book in memory, opens the
 * host and creates the book window inside it, in that order. WriteBookFolder instead saves a book
 * with real pictures to disk, giving a path that StartEditorInProcess can take. Failures come back
 * as false, null or an empty string, so callers have to check before going on.
 */
#include "editor/tests/book_fixture.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bookmodel/book_data.h"
#include "editor/viewers/navigation_bar.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"
#include "framework/testing/gui_support.h"

namespace booktest {

std::wstring EditorTitleHere() {
  std::wstring folder;
  GetModuleFolder(folder);
  std::u16string title = DecideEdition(GatherEditionFacts(folder, folder + L"Pagewright.bin")).title;
  // Copies unit by unit, which loses nothing because wchar_t is 16 bits wide on Windows.
  return std::wstring(title.begin(), title.end());
}

// Mono 16-bit PCM. Half a second gives 11025 samples, 22050 data bytes and, with the 44-byte
// header, a file of 22094 bytes.
std::string SilentWav(double seconds) {
  const uint32_t rate = 22050, dataBytes = uint32_t(rate * seconds) * 2;
  std::string wav = "RIFF";
  auto u32 = [&wav](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&wav](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk, 8 for the
  // data chunk's header, then the samples.
  u32(36 + dataBytes);
  wav += "WAVEfmt ";
  // Format chunk length, PCM tag, channels, sample rate, bytes per second, bytes per sample frame
  // and bits per sample; the order is fixed by the format.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  wav += "data";
  u32(dataBytes);
  wav.append(dataBytes, '\0');
  return wav;
}

bool SaveJpeg(const std::wstring& path, int w, int h, COLORREF colour) {
  CImg photo;
  return photo.Create(w, h, 24) && FillImage(&photo, w, h, colour) && photo.SaveAsJpeg(path);
}

WindowClassSpec ViewerHost::WindowClass() const {
  WindowClassSpec spec;
  spec.name = L"BwTestViewerHost";
  spec.background = CreateSolidBrush(RGB(0, 128, 0));
  return spec;
}

bool ViewerHost::Open(int width, int height) {
  int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  RECT r = {(sx - width) / 2, (sy - height) / 2, (sx - width) / 2 + width, (sy - height) / 2 + height};
  // A popup has no border here, so the client area is exactly width x height. WS_CLIPCHILDREN
  // keeps the green background from being painted over the book window.
  if (!Create(nullptr, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, r)) return false;
  SetForegroundWindow(hwnd());
  return true;
}

bool ViewerHost::OnMessage(Msg& m) {
  if (m.id == WM_APPLY_BOOK_REGION) {
    // The region is in the book window's client coordinates; the book window
    // keeps it, the host applies a copy.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // CombineRgn needs an existing destination region, which is why an empty one is created first.
    CombineRgn(region, reinterpret_cast<HRGN>(m.lParam), nullptr, RGN_COPY);
    // Takes the host's first child to be the book window, so the host should have no other child
    // above it.
    HWND book = GetWindow(hwnd(), GW_CHILD);
    POINT origin = {0, 0};
    MapWindowPoints(book, hwnd(), &origin, 1);
    // SetWindowRgn expects coordinates from the window's corner; without a border these equal the
    // host's client coordinates.
    OffsetRgn(region, origin.x, origin.y);
    // On success the system owns the region, so it is deleted only after a failure.
    if (!SetWindowRgn(hwnd(), region, TRUE)) DeleteObject(region);
    ++regionsTaken;
    m.result = 1;
    return true;
  }
  return false;
}

void MakeBook(CBook& book, int spreads, bool rightToLeft, int photos) {
  book.m_profile.SetPageSize(512, 768);
  book.m_profile.SetSpineWidth(60);  // edge width 40 at 768 pixels
  book.m_profile.SetRightToLeft(rightToLeft);
  book.m_profile.SetImageCount(photos);
  // Lets a book be filled again without keeping its earlier spreads.
  book.m_arrSpreadPages.clear();
  for (int i = 0; i < spreads; ++i) book.m_arrSpreadPages.push_back(std::make_unique<CSpreadPage>());
  book.m_bFrontCover = 1;
  book.m_bBackCover = 0;
  book.m_nCurSpread = 0;
  book.m_crBackground = RGB(40, 60, 90);
}

std::wstring WriteBookFolder(const std::wstring& folder, int spreads, bool rightToLeft) {
  CreateFolderPath(folder);
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  book.m_profile.SetPageSize(512, 768);
  book.m_profile.SetSpineWidth(60);
  book.m_profile.SetRightToLeft(rightToLeft);
  book.m_profile.SetLayoutChoice(1, 0);  // two photos a spread
  book.m_profile.SetOldLayoutCode(255);
  book.ApplyLayoutToBook();
  // Two pictures for each spread, to match the layout chosen above. The colour changes with the
  // number: p7.jpg gets RGB(24, 120, 95), since 280 % 256 is 24.
  for (int i = 0; i < 2 * spreads; ++i) {
    CImg photo;
    std::wstring path = JoinPath(folder, L"p" + std::to_wstring(i) + L".jpg");
    if (!photo.Create(320, 240, 24) || !FillImage(&photo, 320, 240, RGB(40 * i % 256, 120, 200 - 15 * i)) ||
        !photo.SaveAsJpeg(path))
      return {};
    book.AddImage(path);
  }
  // Only a result of 1 counts as saved; otherwise the caller gets an empty path.
  return SaveBookData(folder, &book) == 1 ? folder : std::wstring();
}

// Index -2 is the front cover, any other negative index the back cover, and 0 upwards the inner
// spreads. The caller owns the returned image, which is null when it can't be created.
CImg* RenderTestSpread(CBook& book, int index) {
  int w = book.m_profile.PageWidthForUse(), h = book.m_profile.PageHeightForUse();
  auto img = std::make_unique<CImg>();
  if (!img->Create(2 * w, h, 24)) return nullptr;
  HDC dc = img->GetDC();
  RECT all = {0, 0, 2 * w, h};
  bool rtl = book.m_profile.RightToLeft();
  auto fill = [dc](RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  auto text = [dc](RECT r, const std::wstring& s, int height) {
    HFONT font = CreateFontW(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(30, 30, 30));
    DrawTextW(dc, s.c_str(), int(s.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
  };
  fill(all, RGB(255, 255, 255));
  if (index < 0) {
    // Reading left to right, the front cover lies on the right half and the back cover on the
    // left; right to left swaps them.
    bool rightHalf = (index == -2) != rtl;
    RECT cover = rightHalf ? RECT{w, 0, 2 * w, h} : RECT{0, 0, w, h};
    fill(cover, index == -2 ? RGB(150, 40, 40) : RGB(60, 60, 120));
    const bool ja = IsJapaneseSystem();
    text(cover, index == -2 ? (ja ? L"表紙" : L"Front cover") : (ja ? L"裏表紙" : L"Back cover"), 48);
  } else {
    fill(all, book.GetSpreadColor(index));
    static const COLORREF photos[] = {RGB(220, 120, 60), RGB(70, 160, 90), RGB(60, 110, 200),
                                      RGB(200, 180, 60), RGB(160, 80, 170), RGB(80, 170, 180)};
    for (int i = 0; i < 6; ++i) {
      int page = i / 3, row = i % 3;
      // Three blocks to a page, 230 apart. On 512 x 768 pages block 4 is page 1, row 1: {572, 270,
      // 964, 470}.
      RECT r = {page * w + 60, 40 + row * 230, page * w + w - 60, 40 + row * 230 + 200};
      // Shifting by the spread's index gives neighbouring spreads different colours in the same
      // place.
      fill(r, photos[(i + index) % 6]);
    }
    int first = 2 * index + 1;
    // Spread 2 starts at page 5: left to right shows 5 and 6, right to left 6 and 5.
    text({0, h - 40, w, h}, std::to_wstring(rtl ? first + 1 : first), 24);
    text({w, h - 40, 2 * w, h}, std::to_wstring(rtl ? first : first + 1), 24);
    RECT spine = {w - 1, 0, w + 1, h};
    fill(spine, RGB(150, 150, 150));
  }
  img->ReleaseDC();
  return img.release();
}

void UseTestRenderer() { SetSpreadRenderer(RenderTestSpread); }

bool ViewerBook::Open(int spreads, bool rightToLeft, int photos) {
  UseTestRenderer();
  MakeBook(*book, spreads, rightToLeft, photos);
  book->m_nViewMode = 101;
  if (!host.Open(hostWidth, hostHeight)) return false;
  if (!book->CreateIn(host.hwnd())) return false;
  book->FitToParent();
  book->Refresh(TRUE);
  SetFocus(book->hwnd());
  // Lets queued size and paint messages run before the test looks at the window.
  bwtest::PumpMessagesFor(100);
  return true;
}

HWND ViewerBook::Bar() const { return book->NavigationBar()->hwnd(); }

int ViewerBook::SliderPos() const {
  return int(SendMessageW(GetDlgItem(Bar(), IDC_BAR_SLIDER), TBM_GETPOS, 0, 0));
}

POINT ViewerBook::ScreenPoint(int x, int y) const {
  POINT p = {x, y};
  ClientToScreen(book->hwnd(), &p);
  return p;
}

void DropOnWell(HWND dialog, int place, const std::wstring& path) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, place), &r);
  // The two extra characters are the terminators, one for the path and one for the whole file
  // list. GHND zeroes the block, so copying the bare characters is enough.
  const size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  // Goes to whatever window lies under the control's centre, so the dialog must be visible and
  // uncovered. The message is posted, so nothing has happened on return: the caller must pump
  // messages, and the block now belongs to the receiver.
  PostMessageW(WindowFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), WM_DROPFILES,
               reinterpret_cast<WPARAM>(block), 0);
}

// `app` receives the program before it starts, so it is set even when null is returned. An empty
// `book` starts the editor without a book argument.
CMainFrame* StartEditorInProcess(std::unique_ptr<TestApp>& app, const std::wstring& book) {
  std::vector<std::wstring> args = {bwtest::BinFile(L"Pagewright.bin")};
  if (!book.empty()) args.push_back(book);
  app = std::make_unique<TestApp>(args);
  if (!app->Start()) return nullptr;
  auto* frame = static_cast<CMainFrame*>(app->MainWindow());
  // The help window serves as the sign that the view has been built; if it doesn't appear before
  // PumpUntil gives up, the result is null.
  return frame && bwtest::PumpUntil([&] { return frame->m_wndView.HelpWnd().hwnd() != nullptr; }) ? frame : nullptr;
}

}  // namespace booktest
