// The photo slideshow: its window and the loop that keeps the editor's other
// windows working, the photos in book order with the next one decoded ahead,
// around the step of photo_slideshow_step.h. Direct3D is loaded when the show
// starts, so the editor starts without it (image_slideshow_direct3d.cpp).
#include "editor/viewers/image_slideshow.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "editor/viewers/book_wnd.h"
#include "editor/viewers/image_slideshow_window.h"
#include "foundation/messages.h"
#include "foundation/paths.h"

namespace imageslideshow {
namespace {

SlideshowFrameHook& FrameHook() {
  static SlideshowFrameHook hook;
  return hook;
}
bool g_readBack = true;

std::function<void(const SlideshowEndInfo&)>& EndHook() {
  static std::function<void(const SlideshowEndInfo&)> hook;
  return hook;
}

}  // namespace

void ImageSlideshow::FinishDecode() {
  decode_->Finish();
  decode_->index = -1;
}

SlideLoad ImageSlideshow::LoadPhoto(int index, PixelSize& size) {
  if (decode_->index != -1) {
    if (!decode_->done) return SlideLoad::kPending;
    if (decode_->index == index) {
      if (decode_->ok && !uploadFailed_ && !loading_.Complete()) return SlideLoad::kPending;
      FinishDecode();
      if (!decode_->ok || uploadFailed_) return SlideLoad::kFailed;
      size = {loading_.width, loading_.height};
      Recycle(next_);
      std::swap(next_, loading_);
      return SlideLoad::kLoaded;
    }
    FinishDecode();
  }
  return StartDecode(index) ? SlideLoad::kPending : SlideLoad::kFailed;
}

bool ImageSlideshow::PhotoPath(int index, std::wstring& path) const {
  CBookWnd* book = TheBookWnd();
  return book && book->GetImageInfo(index, &path, nullptr, nullptr) && PathExists(path) == kPathFile;
}

// Decoded at the scale that still covers the box (no full 24-megapixel
// decode); the texture is one level of that size.
void ImageSlideshow::SlideBox(int& w, int& h) const {
  w = std::max(std::min(int(params_.BackBufferWidth) - 60, 1280), 1);
  h = std::max(std::min(int(params_.BackBufferHeight) - 60, 1024), 1);
}

bool ImageSlideshow::StartDecode(int index) {
  std::wstring path;
  if (!PhotoPath(index, path)) return false;
  int boxW, boxH;
  SlideBox(boxW, boxH);
  // The photo decoded ahead is taken over, finished or still running.
  if (ahead_->index == index && ahead_->boxW == boxW && ahead_->boxH == boxH)
    std::swap(decode_, ahead_);
  else
    decode_->Start(index, path, boxW, boxH);
  uploadFailed_ = false;
  uploadStarted_ = false;
  // And the one after it, when the second thread is free (a decode for a
  // photo skipped past runs out first; its result is dropped).
  const int following = state_.count > 0 ? (index + 1) % state_.count : -1;
  if (following >= 0 && following != index && ahead_->Idle() && ahead_->index != following &&
      PhotoPath(following, path))
    ahead_->Start(following, path, boxW, boxH);
  return true;
}

void ImageSlideshow::Frame(double t) {
  PumpUpload();
  auto load = [this](int index, PixelSize& size) { return LoadPhoto(index, size); };
  const int switches = state_.switches;
  StepPhotoSlideshow(state_, t, slider_, int(params_.BackBufferWidth), int(params_.BackBufferHeight),
                     params_.Windowed != FALSE, load);
  // The show goes full screen with its first photo, and again whenever the
  // user has left full screen by the next one.
  if (state_.wantFullScreen && params_.Windowed) toggle_ = true;
  state_.wantFullScreen = false;
  // The textures follow the state: at a switch the one loaded ahead is shown.
  if (state_.switches != switches) {
    Recycle(current_);
    std::swap(current_, next_);
    // The following photo is decoded while this one fades in; the step asks
    // for it once it stands.
    if (decode_->index == -1 && state_.count > 0) StartDecode((state_.index + 1) % state_.count);
  }
  if (!state_.hasCurrent) Recycle(current_);
  if (!state_.hasNext) Recycle(next_);
}

bool ImageSlideshow::Run(int start) {
  CBookWnd* book = TheBookWnd();
  state_.Reset(start, book ? book->GetImageCount() : 0);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"BrambleworxSlideShow";
  RegisterClassW(&wc);
  LOGFONTW lf = {};
  lf.lfHeight = -13;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(lf.lfFaceName, IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial");
  font_ = CreateFontIndirectW(&lf);
  hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"Brambleworx SlideShow", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, 1024, 768, nullptr, nullptr, wc.hInstance, this);
  bool ran = false;
  if (hwnd_ && CreateDevice()) {
    ran = true;
    WarmUp();
    ShowWindow(hwnd_, SW_SHOW);
    // The editor stays put while the show runs: no photo is deleted under it.
    HWND owner = GetAncestor(book && book->hwnd() ? book->hwnd() : nullptr, GA_ROOT);
    if (owner) EnableWindow(owner, FALSE);
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&started_);
    bool quit = false;
    WPARAM quitCode = 0;
    while (hwnd_ && !quit && !closing_) {
      const DWORD frameStart = GetTickCount();
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          // Handed on to the editor's own loop once the show has ended.
          quit = true;
          quitCode = msg.wParam;
          break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (closing_) break;
      }
      if (quit || closing_ || !hwnd_) break;
      if (toggle_) {
        toggle_ = false;
        ToggleFullScreen();
      }
      if (resize_) {
        resize_ = false;
        // A size message that changes nothing (the one after going full
        // screen) costs no reset.
        RECT client;
        GetClientRect(hwnd_, &client);
        if (params_.Windowed && (UINT(std::max<LONG>(client.right, 1)) != params_.BackBufferWidth ||
                                 UINT(std::max<LONG>(client.bottom, 1)) != params_.BackBufferHeight))
          ResetDevice();
      }
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      Frame(double(now.QuadPart - started_.QuadPart) / double(frequency_.QuadPart));
      Render(state_.hasCurrent ? current_.drawn : nullptr, state_.quad, state_.alpha);
      // Read back before Present: a discarded back buffer is undefined after it.
      if (FrameHook()) {
        SlideshowFrameInfo info;
        info.window = hwnd_;
        info.hasPhoto = state_.hasCurrent;
        info.alpha = state_.alpha;
        info.switches = state_.switches;
        info.nextDecoded = decode_->index != -1 && decode_->done;
        info.loadedAhead = state_.hasNext;
        info.nextUploaded = state_.hasNext || (decode_->index != -1 && loading_.Complete());
        info.windowed = params_.Windowed != FALSE;
        info.resets = resets_;
        info.backBuffer = {LONG(params_.BackBufferWidth), LONG(params_.BackBufferHeight)};
        if (g_readBack) info.centrePixel = CentrePixel();
        if (const Control* c = Find(kClose)) info.closeButton = c->rect;
        if (const Control* c = Find(kNext)) info.nextButton = c->rect;
        if (const Control* c = Find(kSlider)) info.slider = c->rect;
        info.intervalText = intervalDrawn_;
        FrameHook()(info);
      }
      HRESULT presented = device_->Present(nullptr, nullptr, nullptr, nullptr);
      if (presented == D3DERR_DEVICELOST && device_->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) ResetDevice();
      const DWORD spent = GetTickCount() - frameStart;
      if (spent < kFrameMs) MsgWaitForMultipleObjects(0, nullptr, FALSE, kFrameMs - spent, QS_ALLINPUT);
    }
    if (owner) EnableWindow(owner, TRUE);
    if (quit) PostQuitMessage(int(quitCode));
    // Windowed again before the device goes, so the desktop mode is restored.
    ending_ = true;
    if (!params_.Windowed && hwnd_) ToggleFullScreen();
  }
  FinishDecode();
  ahead_->Finish();
  ReleaseTextures();
  if (device_ && EndHook()) EndHook()(EndState());
  Release(device_);
  Release(d3d_);
  if (hwnd_) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  if (d3dModule_) FreeLibrary(d3dModule_);
  if (font_) DeleteObject(font_);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  return ran;
}

// Read back, not taken from what was asked of the last reset: a reset that
// failed leaves the device as it was.
SlideshowEndInfo ImageSlideshow::EndState() {
  SlideshowEndInfo end;
  IDirect3DSwapChain9* chain = nullptr;
  D3DPRESENT_PARAMETERS now = {};
  end.deviceWindowed =
      SUCCEEDED(device_->GetSwapChain(0, &chain)) && SUCCEEDED(chain->GetPresentParameters(&now)) && now.Windowed;
  Release(chain);
  end.resets = resets_;
  const LONG_PTR style = hwnd_ ? GetWindowLongPtrW(hwnd_, GWL_STYLE) : 0;
  end.framed = (style & WS_CAPTION) == WS_CAPTION && !(style & WS_POPUP);
  return end;
}

}  // namespace imageslideshow

using namespace imageslideshow;

void SetSlideshowFrameHookForTesting(SlideshowFrameHook hook, bool readBack) {
  FrameHook() = std::move(hook);
  g_readBack = readBack;
}

void SetSlideshowEndHookForTesting(std::function<void(const SlideshowEndInfo&)> hook) { EndHook() = std::move(hook); }

int RunImageSlideshow(int start) {
  ImageSlideshow show;
  return show.Run(start) ? 1 : 0;
}
