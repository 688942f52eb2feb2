// Not a test: the photo slideshow on 24-megapixel JPEG photos. For each
// switch to a new photo it takes the time until the following photo is
// decoded and until its texture is uploaded (both run while the shown photo
// fades in), and the frame times from the switch until that upload is done;
// then, as the reference measured in the same run, the frame times of as many
// frames with nothing loading before it presses Next. Prints medians, 95th
// percentiles and the ratio of loading to reference: on a software renderer
// the absolute frame time says little, the ratio says whether a load costs
// any. The show's start is left out and printed on its own: the device, the
// first photo, the change to full screen that photo asks for (a reset, after
// which the draw paths are set up again) and the load of the second photo
// that runs meanwhile.
//
//   tools/wine-run.sh build/win64/bin/editor_slideshow_bench.exe [switches]
// Targets: the next photo ready in under 300 ms, p95 frame time under 20 ms.
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "editor/shell/photo_out.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/image_slideshow.h"
#include "foundation/img.h"
#include "foundation/paths.h"

namespace {

constexpr int kReferenceFrames = 30;  // frames with nothing loading, per photo

double Seconds() {
  LARGE_INTEGER f, now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(f.QuadPart);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A 6000 x 4000 photo with structure for the decoder: bands of colour.
bool WritePhoto(const std::wstring& path, int seed) {
  CImg img;
  if (!img.Create(6000, 4000, 24)) return false;
  HDC dc = img.GetDC();
  for (int i = 0; i < 40; ++i) {
    HBRUSH b = CreateSolidBrush(RGB((seed * 40 + i * 20) % 256, (i * 37) % 256, (seed * 90 + i * 11) % 256));
    RECT r = {i * 150, 0, i * 150 + 150, 4000};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  img.ReleaseDC();
  return img.SaveAsJpeg(path);
}

void PrintFrames(const char* what, const std::vector<double>& frames) {
  printf("  frame time %s: median %.1f ms, p95 %.1f ms, max %.1f ms (%zu frames)\n", what, Percentile(frames, 0.5),
         Percentile(frames, 0.95), Percentile(frames, 1.0), frames.size());
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int switches = argc > 1 ? _wtoi(argv[1]) : 12;
  OleInitialize(nullptr);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = JoinPath(temp, L"slideshow_bench.tmp");
  CreateFolderPath(folder);
  CBookWnd book;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  book.ApplyLayoutToBook();
  for (int i = 0; i < 3; ++i) {
    std::wstring photo = JoinPath(folder, L"p" + std::to_wstring(i) + L".jpg");
    if (!WritePhoto(photo, i)) {
      printf("cannot write the photos\n");
      return 1;
    }
    book.AddImage(photo);
  }
  SetTheBookWnd(&book);

  std::vector<double> decoded, ready, loadingFrames, idleFrames, startFrames;
  double lastFrame = 0, switchedAt = 0, firstPhoto = 0;
  const double started = Seconds();
  int lastSwitches = 0, idle = 0;
  enum { kStart, kAwaitSwitch, kDecoding, kUploading, kIdle } phase = kStart;
  auto pressNext = [&](const SlideshowFrameInfo& info) {
    phase = kAwaitSwitch;
    if (int(ready.size()) >= switches) {
      PostMessageW(info.window, WM_CLOSE, 0, 0);
      return;
    }
    // The photo waiting is shown at once, which starts the next decode. The
    // Next button sits two buttons left of Close.
    const RECT close = info.closeButton;
    const POINT next = {close.left - 165 + 62, (close.top + close.bottom) / 2};
    PostMessageW(info.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(next.x, next.y));
    PostMessageW(info.window, WM_LBUTTONUP, 0, MAKELPARAM(next.x, next.y));
  };
  SetSlideshowFrameHookForTesting([&](const SlideshowFrameInfo& info) {
    const double now = Seconds();
    const double frame = (now - lastFrame) * 1000;
    lastFrame = now;
    const bool switched = info.switches != lastSwitches;
    lastSwitches = info.switches;
    if (phase == kStart) {
      if (info.switches == 0) return;
      if (!firstPhoto) firstPhoto = now;
      else startFrames.push_back(frame);
      // The measured part starts with the switch to the second photo.
      if (info.loadedAhead && info.alpha == 255) pressNext(info);
      return;
    }
    if (switched) {
      // The switch frame shows the photo loaded ahead and starts the next
      // decode: it is counted with the load.
      loadingFrames.push_back(frame);
      switchedAt = now;
      phase = kDecoding;
      return;
    }
    switch (phase) {
      case kDecoding:
      case kUploading:
        loadingFrames.push_back(frame);
        if (phase == kDecoding && info.nextDecoded) {
          decoded.push_back((now - switchedAt) * 1000);
          phase = kUploading;
        }
        if (phase == kUploading && info.nextUploaded) {
          ready.push_back((now - switchedAt) * 1000);
          phase = kIdle;
          idle = 0;
        }
        break;
      case kIdle:
        if (idle < kReferenceFrames) {
          idleFrames.push_back(frame);
          ++idle;
        } else if (info.loadedAhead && info.alpha == 255) {
          pressNext(info);
        }
        break;
      default:
        break;
    }
  }, false);
  RunImageSlideshow(0);
  SetSlideshowFrameHookForTesting(nullptr);
  SetTheBookWnd(nullptr);
  DeleteFolder(folder);
  printf("photo slideshow, 24-megapixel JPEG photos, %zu switches measured in %.1f s\n", ready.size(),
         Seconds() - started);
  printf("  start (left out): first photo shown after %.0f ms; then, while it goes full screen and the second loads, "
         "median frame %.1f ms, max %.1f ms\n",
         firstPhoto ? (firstPhoto - started) * 1000 : 0.0, Percentile(startFrames, 0.5), Percentile(startFrames, 1.0));
  printf("  switch to next photo decoded: median %.0f ms, max %.0f ms\n", Percentile(decoded, 0.5),
         Percentile(decoded, 1.0));
  printf("  switch to next photo ready (uploaded): median %.0f ms, max %.0f ms (target < 300 ms)\n",
         Percentile(ready, 0.5), Percentile(ready, 1.0));
  PrintFrames("while a photo loads", loadingFrames);
  PrintFrames("with nothing loading (reference)", idleFrames);
  printf("  loading / reference: median %.2f, p95 %.2f (target: p95 < 20 ms; 1.00 = loading costs no frame time)\n",
         Ratio(Percentile(loadingFrames, 0.5), Percentile(idleFrames, 0.5)),
         Ratio(Percentile(loadingFrames, 0.95), Percentile(idleFrames, 0.95)));
  OleUninitialize();
  return ready.empty() ? 1 : 0;
}
