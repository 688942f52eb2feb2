// Japanese names (photo files, shelves, the Japanese-only edition's texts) on
// the screen in every interface font, on an English system as on a Japanese
// one: each character shows a shape of its own, not the empty box of a glyph
// that the font lacks. A window shows one character per control in each font;
// the test compares what the screen shows of the controls.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/system.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"

namespace {

// Characters of different shapes from photo and shelf names.
constexpr wchar_t kCharacters[] = L"海辺の朝旅";
constexpr int kCount = int(std::size(kCharacters)) - 1;
constexpr int kCell = 40;

struct InterfaceFont {
  const char* name;
  HFONT font;
  bool owned;
};

// The fonts the system draws its own parts in (title bars, menus, message
// boxes, status bars, list column captions, dialogs), and Arial, which the
// programs draw their own title bars, shelf names and tips in on an English
// system.
std::vector<InterfaceFont> InterfaceFonts() {
  NONCLIENTMETRICSW metrics = {sizeof metrics};
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  std::vector<InterfaceFont> fonts = {
      {"caption", CreateFontIndirectW(&metrics.lfCaptionFont), true},
      {"menu", CreateFontIndirectW(&metrics.lfMenuFont), true},
      {"message box", CreateFontIndirectW(&metrics.lfMessageFont), true},
      {"status bar", CreateFontIndirectW(&metrics.lfStatusFont), true},
      {"default GUI font", static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false},
  };
  struct Face {
    const char* name;
    const wchar_t* face;
    LONG weight;
    bool italic = false;
  };
  for (const Face& f : {Face{"dialog", L"MS Shell Dlg", FW_NORMAL}, Face{"dialog 2", L"MS Shell Dlg 2", FW_NORMAL},
                        Face{"Tahoma", L"Tahoma", FW_NORMAL}, Face{"Tahoma bold", L"Tahoma", FW_BOLD},
                        Face{"Arial", L"Arial", FW_NORMAL}, Face{"Arial bold", L"Arial", FW_BOLD},
                        Face{"Arial italic", L"Arial", FW_NORMAL, true}}) {
    LOGFONTW lf = {};
    lf.lfHeight = -13;
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(lf.lfFaceName, f.face);
    fonts.push_back({f.name, CreateFontIndirectW(&lf), true});
  }
  return fonts;
}

// The screen's pixels of a window, as 0xRRGGBB.
std::vector<COLORREF> ScreenPixels(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::vector<COLORREF> pixels(static_cast<const COLORREF*>(bits), static_cast<const COLORREF*>(bits) + size_t(w) * size_t(h));
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  for (COLORREF& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

TEST(JapaneseText, EveryInterfaceFontDrawsEachCharacterInItsOwnShape) {
  const std::vector<InterfaceFont> fonts = InterfaceFonts();
  const int rows = int(fonts.size());
  HWND window = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"海辺の朝 旅", WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN | SS_WHITERECT, 20, 20,
                                kCell * kCount + 20, kCell * rows + 60, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
  ASSERT_NE(window, nullptr);
  std::vector<std::vector<HWND>> cells(fonts.size());
  for (int row = 0; row < rows; ++row) {
    for (int i = 0; i < kCount; ++i) {
      const wchar_t text[2] = {kCharacters[i], 0};
      HWND cell = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_CENTER, 10 + kCell * i,
                                  10 + kCell * row, kCell - 4, kCell - 4, window, nullptr, nullptr, nullptr);
      SendMessageW(cell, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[size_t(row)].font), FALSE);
      cells[size_t(row)].push_back(cell);
    }
  }
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  bwtest::PumpMessagesFor(300);
  bwtest::SaveWindowScreenshot(window, IsJapaneseSystem() ? L"japanese_text_ja" : L"japanese_text_en");

  for (int row = 0; row < rows; ++row) {
    LOGFONTW lf = {};
    GetObjectW(fonts[size_t(row)].font, sizeof lf, &lf);
    std::string face;
    for (const wchar_t* c = lf.lfFaceName; *c; ++c) face += *c < 128 ? char(*c) : '?';
    SCOPED_TRACE(std::string(fonts[size_t(row)].name) + ": " + face + ", weight " + std::to_string(lf.lfWeight));
    std::set<std::vector<COLORREF>> shapes;
    for (HWND cell : cells[size_t(row)]) {
      const std::vector<COLORREF> pixels = ScreenPixels(cell);
      EXPECT_NE(std::set<COLORREF>(pixels.begin(), pixels.end()).size(), 1u) << "a character drew nothing";
      shapes.insert(pixels);
    }
    // Missing glyphs all draw the same box.
    EXPECT_EQ(shapes.size(), size_t(kCount)) << "characters drawn alike (empty boxes)";
  }
  DestroyWindow(window);
  for (const InterfaceFont& f : fonts)
    if (f.owned) DeleteObject(f.font);
}

// Latin text in Arial keeps Arial's own widths (font units, at an em of 2048
// pixels) with Japanese linked to it, so that texts wrap and tab stops fall
// where a Windows system puts them.
TEST(JapaneseText, LatinTextInArialKeepsArialWidths) {
  HFONT font = CreateFontW(-2048, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(screen, LF_FACESIZE, face);
  SIZE hello = {};
  GetTextExtentPoint32W(screen, L"Hello world", 11, &hello);
  INT digit = 0;
  GetCharWidth32W(screen, L'0', L'0', &digit);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  EXPECT_STREQ(face, L"Arial");
  EXPECT_EQ(hello.cx, 10130);
  EXPECT_EQ(digit, 1139);
}

}  // namespace
