// Not a test: the photo slideshow on 24-megapixel camera-like JPEG photos.
// Two parts in one run:
//   patient  for each switch to a new photo, the time until the following
//            photo is decoded and until its texture is uploaded (both while
//            the shown photo fades in), and the frame times from the switch
//            until that upload is done; then, as the reference measured in
//            the same run, the frame times of as many frames with nothing
//            loading before Next is pressed on a photo loaded ahead;
//   impatient  Next pressed on the very frame a photo switches in (before
//            the following one is loaded), timed from the click to the
//            following photo fully on screen (faded in), with that photo's
//            decode and upload.
// Prints median, p95 and maximum of each and the ratio of loading to
// reference: on a software renderer the absolute frame time says little, the
// ratio says whether a load costs any. The show's start is left out and
// printed on its own: the device, the first photo, the change to full screen
// that photo asks for and the load of the second photo that runs meanwhile.
//
//   tools/wine-run.sh build/win64/bin/editor_slideshow_bench.exe [switches]
// Targets: the next photo ready in 300 ms or less; p95 frame time while
// loading 1.1x the reference's or less.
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
#include "foundation/bench/bench_common.h"
#include "foundation/img.h"
#include "foundation/paths.h"

namespace {

constexpr int kReferenceFrames = 30;  // frames with nothing loading, per photo

double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int switches = argc > 1 ? std::max(1, _wtoi(argv[1])) : 12;
  OleInitialize(nullptr);
  std::vector<std::wstring> photos;
  const std::wstring folder = bench::TempPhotoFolder(L"slideshow_bench.tmp", L"p", 3, photos);
  if (folder.empty()) return 1;
  CBookWnd book;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  book.ApplyLayoutToBook();
  for (const std::wstring& photo : photos) book.AddImage(photo);
  SetTheBookWnd(&book);
  printf("photo slideshow: three photos of %s\n", bench::DescribePhoto(photos[0]).c_str());
  bench::PrintLoad("at the start");

  std::vector<double> decoded, ready, loadingFrames, idleFrames, startFrames;
  std::vector<double> impatient, impatientDecoded, impatientReady, impatientFrames;
  double lastFrame = 0, switchedAt = 0, clickedAt = 0, firstPhoto = 0;
  const double started = bench::NowMs() / 1000;
  int lastSwitches = 0, idle = 0;
  bool decodeSeen = false, shownSeen = false;
  enum {
    kStart, kAwaitSwitch, kDecoding, kUploading, kIdle,             // patient
    kPrepare, kAwaitPrepared, kClickAtSwitch, kAwaitFull            // impatient
  } phase = kStart;
  // The photo waiting is shown at once, which starts the next decode. The
  // Next button sits two buttons left of Close.
  auto clickNext = [&](const SlideshowFrameInfo& info) {
    const RECT close = info.closeButton;
    const POINT next = {close.left - 165 + 62, (close.top + close.bottom) / 2};
    PostMessageW(info.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(next.x, next.y));
    PostMessageW(info.window, WM_LBUTTONUP, 0, MAKELPARAM(next.x, next.y));
  };
  SetSlideshowFrameHookForTesting([&](const SlideshowFrameInfo& info) {
    const double now = bench::NowMs() / 1000;
    const double frame = (now - lastFrame) * 1000;
    lastFrame = now;
    const bool switched = info.switches != lastSwitches;
    lastSwitches = info.switches;
    switch (phase) {
      case kStart:
        if (info.switches == 0) return;
        if (!firstPhoto) firstPhoto = now;
        else startFrames.push_back(frame);
        // The measured part starts with the switch to the second photo.
        if (info.loadedAhead && info.alpha == 255) phase = kAwaitSwitch, clickNext(info);
        return;
      case kAwaitSwitch:
        if (!switched) return;
        // The switch frame shows the photo loaded ahead and starts the next
        // decode: it is counted with the load.
        loadingFrames.push_back(frame);
        switchedAt = now;
        phase = kDecoding;
        return;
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
        return;
      case kIdle:
        if (idle < kReferenceFrames) {
          idleFrames.push_back(frame);
          ++idle;
        } else if (info.loadedAhead && info.alpha == 255) {
          phase = int(ready.size()) >= switches ? kPrepare : kAwaitSwitch;
          if (phase == kAwaitSwitch) clickNext(info);
        }
        return;
      case kPrepare:
        // A photo loaded ahead, switched in by a patient Next...
        if (int(impatient.size()) >= switches) {
          PostMessageW(info.window, WM_CLOSE, 0, 0);
          phase = kAwaitPrepared;
          return;
        }
        if (info.loadedAhead && info.alpha == 255) phase = kClickAtSwitch, clickNext(info);
        return;
      case kClickAtSwitch:
        // ... and Next again on the frame it switches in.
        if (!switched) return;
        clickedAt = now;
        clickNext(info);
        phase = kAwaitFull;
        decodeSeen = shownSeen = false;
        return;
      case kAwaitFull:
        impatientFrames.push_back(frame);
        if (!decodeSeen && info.nextDecoded) impatientDecoded.push_back((now - clickedAt) * 1000), decodeSeen = true;
        // The click empties the screen; the photo switches in once loaded.
        if (switched && info.hasPhoto && !shownSeen) impatientReady.push_back((now - clickedAt) * 1000), shownSeen = true;
        if (shownSeen && info.hasPhoto && info.alpha == 255) {
          impatient.push_back((now - clickedAt) * 1000);
          phase = kPrepare;
        }
        return;
      default:
        return;
    }
  }, false);
  RunImageSlideshow(0);
  SetSlideshowFrameHookForTesting(nullptr);
  SetTheBookWnd(nullptr);
  DeleteFolder(folder);
  printf("%zu patient and %zu impatient switches measured in %.1f s\n", ready.size(), impatient.size(),
         bench::NowMs() / 1000 - started);
  printf("  start (left out): first photo shown after %.0f ms; then, while it goes full screen and the second loads, "
         "frames %s\n",
         firstPhoto ? (firstPhoto - started) * 1000 : 0.0, bench::Format(startFrames).c_str());
  printf("patient (Next once the following photo is ready and 30 frames have passed):\n");
  printf("  switch to next photo decoded: %s\n", bench::Format(decoded).c_str());
  printf("  switch to next photo ready (uploaded; target 300 ms): %s\n", bench::Format(ready).c_str());
  printf("  frame time while a photo loads: %s\n", bench::Format(loadingFrames).c_str());
  printf("  frame time with nothing loading (reference): %s\n", bench::Format(idleFrames).c_str());
  printf("  loading / reference: median %.2f, p95 %.2f (target p95 1.10 or less)\n",
         Ratio(bench::Percentile(loadingFrames, 0.5), bench::Percentile(idleFrames, 0.5)),
         Ratio(bench::Percentile(loadingFrames, 0.95), bench::Percentile(idleFrames, 0.95)));
  printf("impatient (Next on the frame a photo switches in):\n");
  printf("  click to the following photo fully on screen: %s\n", bench::Format(impatient).c_str());
  // Its decode is seen only when a frame passes between the decode and the
  // switch: with nothing on screen the upload follows in the same frame.
  printf("    of which click to its switch (shown, fading in) %s; decode done seen %zu times: %s\n",
         bench::Format(impatientReady).c_str(), impatientDecoded.size(), bench::Format(impatientDecoded).c_str());
  printf("  frame time meanwhile: %s\n", bench::Format(impatientFrames).c_str());
  bench::PrintLoad("at the end");
  OleUninitialize();
  return ready.empty() ? 1 : 0;
}
