// The photo slideshow on Direct3D 9: the device (windowed and full screen),
// the photos' textures uploaded a band per frame, the bar drawn in our own
// look with texts made by GDI, and the frame read back for the tests.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "editor/viewers/image_slideshow_window.h"

namespace imageslideshow {
namespace {

struct SlideVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
static_assert(sizeof(SlideVertex) == 28, "the vertex format is 28 bytes");

// The bar's changing texts are made of these, each drawn once beforehand.
constexpr wchar_t kGlyphs[] = L"0123456789/";

}  // namespace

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
  if (reset) ++resets_;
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

}  // namespace imageslideshow
