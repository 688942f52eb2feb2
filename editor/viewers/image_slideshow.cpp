// The photo slideshow on Direct3D 9: a small slide framework of our own (the
// window, the device, a loop that keeps the editor's other windows working,
// a bar of buttons, texts and a slider drawn in our own look) around the
// step of photo_slideshow_step.h. Direct3D is loaded when the show starts, so
// the editor starts without it; textures are made from our own decoded image.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/viewers/book_wnd.h"
#include "editor/viewers/image_slideshow.h"
#include "editor/viewers/portable/photo_slideshow_step.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/whole_file.h"
#include "foundation/portable/jpeg_codec.h"
#include "framework/callback_guard.h"

namespace {

constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kFrameMs = 16;  // about 60 frames a second
constexpr int kBarHeight = 30;

struct SlideVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
static_assert(sizeof(SlideVertex) == 28, "the vertex format is 28 bytes");

// The bar's changing texts are made of these, each drawn once beforehand.
constexpr wchar_t kGlyphs[] = L"0123456789/";

enum ControlId { kClose = 0, kPrev = 1, kPlay = 2, kNext = 3, kCountdown = 4, kPosition = 5, kSlider = 6, kInterval = 7 };

struct Control {
  int id;
  RECT rect;  // in the back buffer
};

const wchar_t* ButtonLabel(int id, bool pause) {
  const bool japanese = IsJapaneseSystem();
  switch (id) {
    case kPrev: return japanese ? L"前へ" : L"Prev";
    case kPlay: return pause ? (japanese ? L"一時停止" : L"Pause") : (japanese ? L"再生" : L"Play");
    case kNext: return japanese ? L"次へ" : L"Next";
    case kClose: return japanese ? L"終了" : L"Close";
  }
  return L"";
}

using Direct3DCreate9Function = IDirect3D9*(WINAPI*)(UINT);

SlideshowFrameHook& FrameHook() {
  static SlideshowFrameHook hook;
  return hook;
}
bool g_readBack = true;

std::function<void(bool windowed)>& EndHook() {
  static std::function<void(bool)> hook;
  return hook;
}

template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The decoder's rows, kept from photo to photo: a decode of the same size
// writes into pages already there.
class ReusedBgrAllocator : public BgrPixelsAllocator {
 public:
  BgrPixels Allocate(int32_t width, int32_t height) override {
    if (width <= 0 || height <= 0) return {};
    rows_.resize(size_t(width) * 3 * size_t(height));
    pixels_ = BgrPixels{rows_.data(), ptrdiff_t(width) * 3, width, height};
    return pixels_;
  }
  const BgrPixels& pixels() const { return pixels_; }

 private:
  std::vector<uint8_t> rows_;
  BgrPixels pixels_;
};

// A decoded photo in the texture's layout: 4-byte pixels (blue, green, red,
// unused), rows of width * 4 bytes. Converted on the decoder's thread so the
// loop only copies rows.
struct BgrxImage {
  std::vector<uint32_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* Row(int32_t y) const { return pixels.data() + size_t(width) * size_t(y); }
};

void ToBgrx(const BgrPixels& from, BgrxImage& to) {
  to.width = from.width;
  to.height = from.height;
  to.pixels.resize(size_t(from.width) * size_t(from.height));
  for (int32_t y = 0; y < from.height; ++y) {
    const uint8_t* src = from.Row(y);
    uint32_t* dst = to.pixels.data() + size_t(from.width) * size_t(y);
    for (int32_t x = 0; x < from.width; ++x, src += 3)
      dst[x] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
  }
}

// A photo of any kind the editor imports, decoded on a worker thread no
// larger than the box: JPEGs (colour, grey and CMYK) by the library's reduced
// decode, every other kind (PNG, BMP, GIF, TIFF...) through the system's
// decoders, resampled to the size the box needs. `file`, `rows` and `image`
// keep their memory for the next photo: fresh pages cost more to touch than
// the decode's own work on them.
bool DecodeSlide(const std::wstring& path, int boxW, int boxH, std::vector<uint8_t>& file, ReusedBgrAllocator& rows,
                 BgrxImage& image) {
  if (!ReadWholeFile(path, file, MaxDecodedBytes()) || file.empty()) return false;
  JpegHeader header;
  JpegDecodeResult result;
  if (ReadJpegHeader(file.data(), file.size(), header)) {
    if (!DecodeJpegScaled(file.data(), file.size(), FitSize(header.size, boxW, boxH, false), rows, result))
      return false;
    ToBgrx(rows.pixels(), image);
    return true;
  }
  CImg picture;
  if (!picture.LoadScaled(path, nullptr, false, 0, nullptr) || picture.GetWidth() <= 0 || picture.GetHeight() <= 0)
    return false;
  const PixelSize fitted = FitSize({int32_t(picture.GetWidth()), int32_t(picture.GetHeight())}, boxW, boxH, false);
  if ((fitted.cx != picture.GetWidth() || fitted.cy != picture.GetHeight()) &&
      !picture.Resample(SIZE{fitted.cx, fitted.cy}, 0))
    return false;
  if (picture.GetBPP() != 24) return false;
  ToBgrx(picture.Pixels(), image);
  return true;
}

// One photo decoded on a thread of its own; the show never waits for it.
struct SlideDecode {
  std::thread thread;
  std::atomic<bool> done{false};
  int index = -1;  // -1: none
  int boxW = 0, boxH = 0;
  bool ok = false;  // read once `done`
  std::vector<uint8_t> file;
  ReusedBgrAllocator rows;
  BgrxImage image;

  bool Idle() const { return index == -1 || done; }
  // Only when idle: a running decode is never waited for on the show's thread.
  void Start(int photo, const std::wstring& path, int w, int h) {
    Finish();
    index = photo;
    boxW = w;
    boxH = h;
    done = false;
    ok = false;
    thread = std::thread([this, path] {
      try {
        ok = DecodeSlide(path, boxW, boxH, file, rows, image);
      } catch (...) {
        ok = false;
      }
      done = true;
    });
  }
  void Finish() {
    if (thread.joinable()) thread.join();
  }
};

// A photo's texture. Its rows are copied into a texture in system memory
// (kept whole, so a reset can upload it again) under one lock, and uploaded
// from there into the drawn texture a band per frame: no frame carries a whole
// photo's upload. Every lock waits until the device has drawn what was asked
// of it, so a photo takes one.
struct SlideTexture {
  IDirect3DTexture9* staging = nullptr;  // D3DPOOL_SYSTEMMEM
  IDirect3DTexture9* drawn = nullptr;    // D3DPOOL_DEFAULT, lost at a reset
  int32_t width = 0;
  int32_t height = 0;
  bool staged = false;  // the photo's rows are in `staging`
  int32_t rows = 0;     // uploaded from the top
  bool Complete() const { return drawn && staged && rows == height; }
};
constexpr int kUploadBands = 8;  // a photo is uploaded over this many frames

class ImageSlideshow {
 public:
  bool Run(int start);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  bool CreateDevice();
  bool ResetDevice();
  void ToggleFullScreen();
  void ReleaseTextures();
  bool Reset();
  void WarmUp();
  bool CreateDrawn(SlideTexture& t);
  bool AcquireTexture(SlideTexture& t, int32_t width, int32_t height);
  bool Stage(SlideTexture& t, const BgrxImage& image);
  bool UploadStaged(SlideTexture& t, int32_t first, int32_t count);
  void Recycle(SlideTexture& t);
  void PumpUpload();
  void Frame(double t);
  void Render(IDirect3DTexture9* photo, const SlideQuad& quad, int alpha);
  void Layout();
  SlideLoad LoadPhoto(int index, PixelSize& size);
  bool StartDecode(int index);
  void FinishDecode();
  bool PhotoPath(int index, std::wstring& path) const;
  void SlideBox(int& w, int& h) const;
  IDirect3DTexture9* TextTexture(const std::wstring& text, SIZE& size);
  void DrawQuad(float l, float t, float r, float b, DWORD colour, IDirect3DTexture9* texture);
  // Returns the rectangle the text took.
  RECT DrawText(const std::wstring& text, const RECT& box, bool centred);
  void OnClick(int id);
  int HitTest(POINT p) const;
  const Control* Find(int id) const;
  uint32_t CentrePixel();

  HMODULE d3dModule_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DPRESENT_PARAMETERS params_ = {};
  HWND hwnd_ = nullptr;
  PhotoSlideshowState state_;
  SlideTexture current_, next_;
  SlideTexture loading_;              // the photo being uploaded
  std::vector<SlideTexture> spare_;   // reused by photos of the same size
  std::map<std::wstring, std::pair<IDirect3DTexture9*, SIZE>> texts_;
  std::vector<Control> controls_;
  HFONT font_ = nullptr;
  int slider_ = 10;
  int pressed_ = -1;
  bool dragging_ = false;
  bool resize_ = false;
  bool toggle_ = false;
  bool ending_ = false;  // the show is over: nothing more is drawn
  bool closing_ = false;  // asked to close: the loop ends, leaves full screen, then destroys the window
  RECT windowRect_ = {};
  RECT intervalDrawn_ = {};  // where the interval's value was drawn last
  LARGE_INTEGER frequency_ = {}, started_ = {};
  // The photo asked for, and the one after it decoded ahead on a second
  // thread meanwhile: a patient viewer finds the next photo decoded at the
  // switch, an impatient one waits for what is left of its decode.
  std::unique_ptr<SlideDecode> decode_ = std::make_unique<SlideDecode>();
  std::unique_ptr<SlideDecode> ahead_ = std::make_unique<SlideDecode>();
  bool uploadStarted_ = false;
  bool uploadFailed_ = false;
};

bool ImageSlideshow::CreateDevice() {
  d3dModule_ = LoadLibraryW(L"d3d9.dll");
  if (!d3dModule_) return false;
  auto create = reinterpret_cast<Direct3DCreate9Function>(reinterpret_cast<void*>(GetProcAddress(d3dModule_, "Direct3DCreate9")));
  if (!create || !(d3d_ = create(D3D_SDK_VERSION))) return false;
  RECT client;
  GetClientRect(hwnd_, &client);
  params_ = {};
  params_.Windowed = TRUE;
  params_.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params_.BackBufferFormat = D3DFMT_X8R8G8B8;
  params_.BackBufferWidth = UINT(std::max<LONG>(client.right, 1));
  params_.BackBufferHeight = UINT(std::max<LONG>(client.bottom, 1));
  params_.EnableAutoDepthStencil = TRUE;
  params_.AutoDepthStencilFormat = D3DFMT_D24S8;
  params_.hDeviceWindow = hwnd_;
  params_.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  for (DWORD vertex : {DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING), DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING)}) {
    if (SUCCEEDED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd_, vertex, &params_, &device_))) break;
    device_ = nullptr;
  }
  if (!device_) return false;
  Layout();
  return true;
}

// The photos' drawn textures are let go before the reset (the device refuses
// one while they live) and uploaded again from their copies after it; the
// reset drops the compiled draw paths too, so they are made again here
// rather than on the first frames of the next photo.
bool ImageSlideshow::Reset() {
  for (SlideTexture* t : {&current_, &next_, &loading_}) Release(t->drawn);
  for (SlideTexture& t : spare_) {
    Release(t.drawn);
    Release(t.staging);
  }
  spare_.clear();
  const bool reset = SUCCEEDED(device_->Reset(&params_));
  for (SlideTexture* t : {&current_, &next_, &loading_})
    if (t->staging && (!CreateDrawn(*t) || !UploadStaged(*t, 0, t->rows))) Release(t->drawn);
  if (reset && !ending_) WarmUp();
  return reset;
}

bool ImageSlideshow::ResetDevice() {
  if (!params_.Windowed) return Reset();
  RECT client;
  GetClientRect(hwnd_, &client);
  params_.BackBufferWidth = UINT(std::max<LONG>(client.right, 1));
  params_.BackBufferHeight = UINT(std::max<LONG>(client.bottom, 1));
  if (!Reset()) return false;
  Layout();
  return true;
}

// Full screen at the desktop's mode and back to the window where it was.
void ImageSlideshow::ToggleFullScreen() {
  if (params_.Windowed) {
    D3DDISPLAYMODE mode;
    if (FAILED(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return;
    GetWindowRect(hwnd_, &windowRect_);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, int(mode.Width), int(mode.Height), SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    params_.Windowed = FALSE;
    params_.BackBufferWidth = mode.Width;
    params_.BackBufferHeight = mode.Height;
    params_.BackBufferFormat = mode.Format;
    params_.FullScreen_RefreshRateInHz = mode.RefreshRate;
  } else {
    params_.Windowed = TRUE;
    params_.BackBufferFormat = D3DFMT_X8R8G8B8;
    params_.FullScreen_RefreshRateInHz = 0;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetWindowPos(hwnd_, HWND_NOTOPMOST, windowRect_.left, windowRect_.top, windowRect_.right - windowRect_.left,
                 windowRect_.bottom - windowRect_.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    RECT client;
    GetClientRect(hwnd_, &client);
    params_.BackBufferWidth = UINT(std::max<LONG>(client.right, 1));
    params_.BackBufferHeight = UINT(std::max<LONG>(client.bottom, 1));
  }
  resize_ = false;
  if (Reset()) Layout();
}

void ImageSlideshow::Layout() {
  const int w = int(params_.BackBufferWidth), y = int(params_.BackBufferHeight) - kBarHeight + 4;
  auto at = [&](int id, int x, int width) { controls_.push_back({id, RECT{x, y, x + width, y + 22}}); };
  controls_.clear();
  at(kPrev, w / 2 - 270, 125);
  at(kPlay, w / 2 - 135, 125);
  at(kNext, w / 2, 125);
  at(kClose, w / 2 + 165, 125);
  at(kPosition, 0, 75);
  // The interval's value stands left of the slider with a gap: two digits
  // are wider than the 16 pixels the slider leaves beside it.
  at(kInterval, w - 205, 34);
  at(kSlider, w - 165, 125);
  at(kCountdown, w - 40, 40);
  // The photo on screen keeps its place in the new size.
  if (state_.hasCurrent) state_.quad = PlaceSlide(state_.currentSize, w, int(params_.BackBufferHeight));
}

const Control* ImageSlideshow::Find(int id) const {
  for (const Control& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

int ImageSlideshow::HitTest(POINT p) const {
  for (const Control& c : controls_)
    if ((c.id <= kNext || c.id == kSlider) && PtInRect(&c.rect, p)) return c.id;
  return -1;
}

bool ImageSlideshow::CreateDrawn(SlideTexture& t) {
  return SUCCEEDED(device_->CreateTexture(UINT(t.width), UINT(t.height), 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                          &t.drawn, nullptr));
}

// `t` made ready for a photo of width x height: the textures of one of that
// size are taken again (most photos of a show share a size), else new ones.
bool ImageSlideshow::AcquireTexture(SlideTexture& t, int32_t width, int32_t height) {
  t.rows = 0;
  t.staged = false;
  if (t.drawn && t.width == width && t.height == height) return true;
  Recycle(t);
  auto same = std::find_if(spare_.begin(), spare_.end(),
                           [&](const SlideTexture& s) { return s.width == width && s.height == height; });
  if (same != spare_.end()) {
    t = *same;
    spare_.erase(same);
    t.rows = 0;
    t.staged = false;
    return true;
  }
  t.width = width;
  t.height = height;
  if (SUCCEEDED(device_->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                       &t.staging, nullptr)) &&
      CreateDrawn(t))
    return true;
  Release(t.staging);
  Release(t.drawn);
  t = {};
  return false;
}

// Keeps the textures of a photo no longer shown for the next of its size; the
// oldest beyond two are let go.
void ImageSlideshow::Recycle(SlideTexture& t) {
  if (t.staging && t.drawn) spare_.push_back(t);
  else {
    Release(t.staging);
    Release(t.drawn);
  }
  t = {};
  while (spare_.size() > 2) {
    Release(spare_.front().drawn);
    Release(spare_.front().staging);
    spare_.erase(spare_.begin());
  }
}

bool ImageSlideshow::Stage(SlideTexture& t, const BgrxImage& image) {
  D3DLOCKED_RECT locked;
  if (FAILED(t.staging->LockRect(0, &locked, nullptr, 0))) return false;
  const size_t rowBytes = size_t(t.width) * 4;
  for (int32_t y = 0; y < t.height; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + ptrdiff_t(locked.Pitch) * y, image.Row(y), rowBytes);
  t.staging->UnlockRect(0);
  t.staged = true;
  return true;
}

bool ImageSlideshow::UploadStaged(SlideTexture& t, int32_t first, int32_t count) {
  if (!t.drawn) return false;  // a reset that failed
  if (count <= 0) return true;
  IDirect3DSurface9* from = nullptr;
  IDirect3DSurface9* to = nullptr;
  const RECT band = {0, first, t.width, first + count};
  const POINT at = {0, first};
  const bool ok = SUCCEEDED(t.staging->GetSurfaceLevel(0, &from)) && SUCCEEDED(t.drawn->GetSurfaceLevel(0, &to)) &&
                  SUCCEEDED(device_->UpdateSurface(from, &band, to, &at));
  Release(from);
  Release(to);
  return ok;
}

// A step of the decoded photo's way to its texture per frame, from the frame
// the decoder is done: textures (new ones are not locked in the frame that
// made them), the copy, then the upload in bands.
void ImageSlideshow::PumpUpload() {
  // With no photo on screen (the user skipped ahead of the loading) there is
  // no fade to keep smooth: the whole way is gone in one frame.
  const bool atOnce = !state_.hasCurrent;
  do {
    if (decode_->index == -1 || !decode_->done || !decode_->ok || uploadFailed_ || loading_.Complete()) return;
    const BgrxImage& image = decode_->image;
    SlideTexture& t = loading_;
    if (!uploadStarted_) {
      uploadStarted_ = true;
      if (!AcquireTexture(t, image.width, image.height)) uploadFailed_ = true;
    } else if (!t.staged) {
      if (!Stage(t, image)) uploadFailed_ = true;
    } else {
      const int32_t band =
          atOnce ? t.height - t.rows : std::min((t.height + kUploadBands - 1) / kUploadBands, t.height - t.rows);
      if (!UploadStaged(t, t.rows, band)) uploadFailed_ = true;
      t.rows += band;
    }
  } while (atOnce);
}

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

IDirect3DTexture9* ImageSlideshow::TextTexture(const std::wstring& text, SIZE& size) {
  auto found = texts_.find(text);
  if (found != texts_.end()) {
    size = found->second.second;
    return found->second.first;
  }
  if (texts_.size() > 64) {
    for (auto& [key, entry] : texts_) entry.first->Release();
    texts_.clear();
  }
  // GDI draws the text white on black; its brightness becomes the alpha.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  size = {};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  size.cx = std::max<LONG>(size.cx, 1);
  size.cy = std::max<LONG>(size.cy, 1);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  IDirect3DTexture9* texture = nullptr;
  if (bitmap) {
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    RECT all = {0, 0, size.cx, size.cy};
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, text.c_str(), UINT(text.size()), nullptr);
    GdiFlush();
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device_->CreateTexture(UINT(size.cx), UINT(size.cy), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                         nullptr)) &&
        SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
      for (LONG y = 0; y < size.cy; ++y) {
        const auto* src = static_cast<const uint8_t*>(bits) + size_t(y) * size_t(size.cx) * 4;
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + ptrdiff_t(locked.Pitch) * y);
        for (LONG x = 0; x < size.cx; ++x) dst[x] = uint32_t(src[4 * x + 1]) << 24 | 0xFFFFFF;
      }
      texture->UnlockRect(0);
    }
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
  }
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  if (texture) texts_[text] = {texture, size};
  return texture;
}

void ImageSlideshow::DrawQuad(float l, float t, float r, float b, DWORD colour, IDirect3DTexture9* texture) {
  const SlideVertex quad[4] = {{l, t, 0, 1, colour, 0, 0}, {r, t, 0, 1, colour, 1, 0},
                               {l, b, 0, 1, colour, 0, 1}, {r, b, 0, 1, colour, 1, 1}};
  device_->SetTexture(0, texture);
  const DWORD op = texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
  device_->SetTextureStageState(0, D3DTSS_COLOROP, op);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SlideVertex));
}

// A text not drawn before is put together from the glyphs' textures when it
// can be: making a texture waits until the device has drawn what was asked of
// it, and the countdown and position change while the show runs.
RECT ImageSlideshow::DrawText(const std::wstring& text, const RECT& box, bool centred) {
  if (text.empty()) return {};
  std::vector<std::pair<IDirect3DTexture9*, SIZE>> pieces;
  auto drawn = [&](const std::wstring& t) { return texts_.find(t) != texts_.end(); };
  if (!drawn(text) && std::all_of(text.begin(), text.end(), [&](wchar_t c) { return drawn(std::wstring(1, c)); })) {
    for (wchar_t c : text) pieces.push_back(texts_[std::wstring(1, c)]);
  } else {
    SIZE size;
    if (IDirect3DTexture9* texture = TextTexture(text, size)) pieces.push_back({texture, size});
  }
  LONG width = 0, height = 0;
  for (const auto& [texture, size] : pieces) {
    width += size.cx;
    height = std::max(height, size.cy);
  }
  float x = float(centred ? box.left + (box.right - box.left - width) / 2 : box.left);
  const float y = float(box.top + (box.bottom - box.top - height) / 2);
  const RECT taken = {LONG(x), LONG(y), LONG(x) + width, LONG(y) + height};
  for (const auto& [texture, size] : pieces) {
    DrawQuad(x, y, x + float(size.cx), y + float(size.cy), 0xFFFFFFFF, texture);
    x += float(size.cx);
  }
  return taken;
}

void ImageSlideshow::Render(IDirect3DTexture9* photo, const SlideQuad& q, int alpha) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  if (FAILED(device_->BeginScene())) return;
  device_->SetFVF(kVertexFormat);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  if (photo) DrawQuad(q.left, q.top, q.right, q.bottom, DWORD(alpha) << 24 | 0xFFFFFF, photo);
  // The bar is drawn also without a photo, so Close is always there.
  const float w = float(params_.BackBufferWidth), h = float(params_.BackBufferHeight);
  DrawQuad(0, h - kBarHeight, w, h, 0xA0202020, nullptr);
  for (const Control& c : controls_) {
    const RECT& r = c.rect;
    std::wstring label;
    switch (c.id) {
      case kPrev:
      case kPlay:
      case kNext:
      case kClose: label = ButtonLabel(c.id, state_.pauseLabel); break;
      case kPosition: label.assign(state_.positionText.begin(), state_.positionText.end()); break;
      case kInterval: label.assign(state_.intervalText.begin(), state_.intervalText.end()); break;
      case kCountdown: label.assign(state_.countdownText.begin(), state_.countdownText.end()); break;
      case kSlider: {
        const float mid = float(r.top + r.bottom) / 2;
        DrawQuad(float(r.left), mid - 2, float(r.right), mid + 2, 0xFF808080, nullptr);
        const float x = float(r.left) + float(r.right - r.left - 10) * float(slider_ - 5) / 15.0f;
        DrawQuad(x, float(r.top) + 2, x + 10, float(r.bottom) - 2, 0xFFE0E0E0, nullptr);
        continue;
      }
    }
    if (c.id <= kNext) {
      const DWORD face = pressed_ == c.id ? 0xFF303848 : 0xFF586078;
      DrawQuad(float(r.left), float(r.top), float(r.right), float(r.bottom), 0xFF9098A8, nullptr);
      DrawQuad(float(r.left) + 1, float(r.top) + 1, float(r.right) - 1, float(r.bottom) - 1, face, nullptr);
    }
    const RECT drawn = DrawText(label, r, c.id != kInterval);
    if (c.id == kInterval) intervalDrawn_ = drawn;
  }
  device_->EndScene();
}

// Draws once what every frame draws (a photo fading, the bar, its texts) and
// waits for the device to have done it: the draw paths are set up here, not
// in the frames while the first photo loads.
void ImageSlideshow::WarmUp() {
  constexpr int32_t kSide = 3;  // not a power of two, like the photos
  SlideTexture probe;
  BgrxImage grey{std::vector<uint32_t>(kSide * kSide, 0xFF808080u), kSide, kSide};
  if (!AcquireTexture(probe, kSide, kSide) || !Stage(probe, grey) || !UploadStaged(probe, 0, kSide)) {
    Recycle(probe);
    return;
  }
  SIZE size;
  for (const wchar_t* glyph = kGlyphs; *glyph; ++glyph) TextTexture(std::wstring(1, *glyph), size);
  for (int id : {kPrev, kNext, kClose}) TextTexture(ButtonLabel(id, false), size);
  for (bool pause : {false, true}) TextTexture(ButtonLabel(kPlay, pause), size);
  Render(probe.drawn, SlideQuad{0, 0, 8, 8}, 128);
  Release(probe.drawn);
  Release(probe.staging);
  IDirect3DQuery9* done = nullptr;
  if (SUCCEEDED(device_->CreateQuery(D3DQUERYTYPE_EVENT, &done)) && SUCCEEDED(done->Issue(D3DISSUE_END))) {
    const DWORD started = GetTickCount();
    while (done->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE && GetTickCount() - started < 5000) Sleep(1);
  }
  Release(done);
}

uint32_t ImageSlideshow::CentrePixel() {
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* copy = nullptr;
  uint32_t pixel = 0;
  if (SUCCEEDED(device_->GetRenderTarget(0, &target)) &&
      SUCCEEDED(device_->CreateOffscreenPlainSurface(params_.BackBufferWidth, params_.BackBufferHeight,
                                                     params_.BackBufferFormat, D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
      SUCCEEDED(device_->GetRenderTargetData(target, copy))) {
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      const auto* row = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(locked.Pitch) * (params_.BackBufferHeight / 2);
      std::memcpy(&pixel, row + 4 * (params_.BackBufferWidth / 2), 4);
      copy->UnlockRect();
    }
  }
  Release(copy);
  Release(target);
  return pixel & 0xFFFFFF;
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

void ImageSlideshow::OnClick(int id) {
  switch (id) {
    case kClose: PostMessageW(hwnd_, WM_CLOSE, 0, 0); break;
    case kPrev: PhotoSlideshowPrevious(state_); break;
    case kPlay: PhotoSlideshowPlayPause(state_); break;
    case kNext: PhotoSlideshowNext(state_); break;
  }
  if (!state_.hasCurrent) Recycle(current_);
  if (!state_.hasNext) Recycle(next_);
}

LRESULT CALLBACK ImageSlideshow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_NCCREATE) {
    auto* created = static_cast<ImageSlideshow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<ImageSlideshow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return GuardCallback("window procedure", LRESULT(0), [&] { return self->OnMessage(msg, wParam, lParam); });
}

LRESULT ImageSlideshow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
  auto setSlider = [&] {
    if (const Control* c = Find(kSlider))
      slider_ = std::clamp(5 + int(std::lround(double(p.x - c->rect.left) * 15 / std::max<LONG>(c->rect.right - c->rect.left, 1))), 5, 20);
  };
  switch (msg) {
    case WM_LBUTTONDOWN:
      pressed_ = HitTest(p);
      if (pressed_ == kSlider) {
        dragging_ = true;
        setSlider();
      }
      SetCapture(hwnd_);
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) setSlider();
      return 0;
    case WM_LBUTTONUP: {
      const int id = HitTest(p);
      ReleaseCapture();
      if (id == pressed_ && id >= 0 && id <= kNext) OnClick(id);
      pressed_ = -1;
      dragging_ = false;
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_RETURN) {
        toggle_ = true;
        return 0;
      }
      break;
    case WM_SIZE:
      resize_ = true;
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return TRUE;
    case WM_CLOSE:
      // Every way out (Close, Escape, Alt+F4) ends the loop, which leaves
      // full screen before the window and the device go.
      closing_ = true;
      return 0;
    case WM_DESTROY:
      // Destroyed from outside while full screen: windowed first, while the
      // window still exists.
      if (device_ && !params_.Windowed) {
        ending_ = true;
        ToggleFullScreen();
      }
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void ImageSlideshow::ReleaseTextures() {
  for (SlideTexture* t : {&current_, &next_, &loading_}) Recycle(*t);
  for (SlideTexture& t : spare_) {
    Release(t.drawn);
    Release(t.staging);
  }
  spare_.clear();
  for (auto& [key, entry] : texts_) entry.first->Release();
  texts_.clear();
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
  if (device_ && EndHook()) EndHook()(params_.Windowed != FALSE);
  Release(device_);
  Release(d3d_);
  if (hwnd_) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  if (d3dModule_) FreeLibrary(d3dModule_);
  if (font_) DeleteObject(font_);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  return ran;
}

}  // namespace

void SetSlideshowFrameHookForTesting(SlideshowFrameHook hook, bool readBack) {
  FrameHook() = std::move(hook);
  g_readBack = readBack;
}

void SetSlideshowEndHookForTesting(std::function<void(bool windowed)> hook) { EndHook() = std::move(hook); }

int RunImageSlideshow(int start) {
  ImageSlideshow show;
  return show.Run(start) ? 1 : 0;
}
