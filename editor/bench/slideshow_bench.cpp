// Not a test: the photo slideshow on 24-megapixel JPEG photos. For each
// switch to a new photo it takes the time until the following photo is
// decoded and waits (the decode runs on a worker while the shown photo fades
// in), and the frame times while that decode runs; prints the medians, the
// 95th percentile of the frame time and, as the reference measured in the
// same run, the frame time while nothing loads.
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int switches = argc > 1 ? _wtoi(argv[1]) : 6;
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

  std::vector<double> ready, loadingFrames, idleFrames;
  double lastFrame = 0, switchedAt = 0;
  int lastSwitches = 0;
  bool waiting = false;
  SetSlideshowFrameHookForTesting([&](const SlideshowFrameInfo& info) {
    const double now = Seconds();
    const double frame = lastFrame ? (now - lastFrame) * 1000 : 0;
    lastFrame = now;
    if (info.switches != lastSwitches) {
      lastSwitches = info.switches;
      switchedAt = now;
      waiting = true;
      return;  // the switch frame itself uploads the texture
    }
    if (waiting) {
      loadingFrames.push_back(frame);
      if (info.nextDecoded || info.loadedAhead) {
        ready.push_back((now - switchedAt) * 1000);
        waiting = false;
      }
    } else if (frame > 0 && info.hasPhoto && info.alpha == 255) {
      idleFrames.push_back(frame);
    }
    // Next: the photo waiting is shown at once, which starts the next decode.
    if (!waiting && info.loadedAhead && info.hasPhoto && info.alpha == 255) {
      if (int(ready.size()) >= switches) {
        PostMessageW(info.window, WM_CLOSE, 0, 0);
      } else {
        RECT close = info.closeButton;
        // The Next button sits two buttons left of Close.
        POINT next = {close.left - 165 + 62, (close.top + close.bottom) / 2};
        PostMessageW(info.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(next.x, next.y));
        PostMessageW(info.window, WM_LBUTTONUP, 0, MAKELPARAM(next.x, next.y));
      }
    }
  }, false);
  const double started = Seconds();
  RunImageSlideshow(0);
  SetSlideshowFrameHookForTesting(nullptr);
  SetTheBookWnd(nullptr);
  DeleteFolder(folder);
  printf("photo slideshow, 24-megapixel JPEG photos, %zu switches in %.1f s\n", ready.size(), Seconds() - started);
  printf("  switch to next photo decoded: median %.0f ms, max %.0f ms (target < 300 ms)\n", Percentile(ready, 0.5),
         Percentile(ready, 1.0));
  printf("  frame time while a photo loads: median %.1f ms, p95 %.1f ms (target < 20 ms)\n",
         Percentile(loadingFrames, 0.5), Percentile(loadingFrames, 0.95));
  printf("  frame time with nothing loading (reference): median %.1f ms, p95 %.1f ms; ratio of p95 %.2f\n",
         Percentile(idleFrames, 0.5), Percentile(idleFrames, 0.95),
         Percentile(idleFrames, 0.95) > 0 ? Percentile(loadingFrames, 0.95) / Percentile(idleFrames, 0.95) : 0.0);
  OleUninitialize();
  return ready.empty() ? 1 : 0;
}
