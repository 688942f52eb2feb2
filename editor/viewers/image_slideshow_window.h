// The photo slideshow's window, shared by its files: the show and its
// photo order (image_slideshow.cpp), the Direct3D presenter
// (image_slideshow_direct3d.cpp), the bar's controls
// (image_slideshow_controls.cpp) and the threaded decoding
// (image_slideshow_decode.*).
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/viewers/image_slideshow.h"
#include "editor/viewers/image_slideshow_decode.h"
#include "editor/viewers/portable/photo_slideshow_step.h"

namespace imageslideshow {

constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kFrameMs = 16;  // about 60 frames a second
constexpr int kBarHeight = 30;

enum ControlId { kClose = 0, kPrev = 1, kPlay = 2, kNext = 3, kCountdown = 4, kPosition = 5, kSlider = 6, kInterval = 7 };

struct Control {
  int id;
  RECT rect;  // in the back buffer
};

const wchar_t* ButtonLabel(int id, bool pause);

using Direct3DCreate9Function = IDirect3D9*(WINAPI*)(UINT);

template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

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
  SlideshowEndInfo EndState();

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
  int resets_ = 0;       // device resets that succeeded, for the tests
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

}  // namespace imageslideshow
