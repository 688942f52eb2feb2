// Not a test: the editor on a book of many small photos with a warm cache,
// started as a user starts it (Pagewright.bin beside this program) and
// watched from outside, for ROUNDS rounds. Per round: the start to the
// frame's first paint (shown and answering messages) and to the book shown
// (its list holding every photo), a save (the session's end asks for one),
// and Close to the process's end, with the time until the frame left the
// screen; the editor's peak memory. Prints median, p95 and maximum of each,
// the machine's load and the inputs, and the editor's own steps (its
// NoteStep lines) timed from the start and from the Close.
//
//   tools/wine-run.sh build/win64/bin/editor_scale_bench.exe [photos] [rounds]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "editor/bench/bench_support.h"
#include "foundation/bench/bench_common.h"
#include "foundation/bench/program_watch.h"
#include "foundation/paths.h"

namespace {

bool MakeBook(const std::wstring& folder, int count, size_t* photoBytes) {
  const std::vector<uint8_t> photo = bench::CameraPhotoJpeg(0, 800, 600), thumb = bench::CameraPhotoJpeg(1, 512, 384);
  *photoBytes = photo.size();
  const std::wstring cache = JoinPath(folder, L"cache");
  if (photo.empty() || thumb.empty() || !CreateFolderPath(cache)) return false;
  std::vector<std::wstring> photos;
  for (int i = 0; i < count; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"photo%05d.jpg", i);
    photos.push_back(JoinPath(folder, name));
    if (!WriteFileData(photos.back(), photo.data(), photo.size(), false) ||
        !WriteFileData(JoinPath(cache, name), thumb.data(), thumb.size(), false))
      return false;
  }
  return WriteBookDataFile(folder, photos);
}

struct Round {
  double firstPaint = -1, bookShown = -1, save = -1, close = -1, frameGone = -1, peakMb = 0;
};

using bench::AnswersWithin;
using bench::PeakMb;

bench::StepTable g_startSteps, g_closeSteps;

bool RunOnce(const std::wstring& folder, int photos, bench::StepTimes& steps, Round& r) {
  PROCESS_INFORMATION pi = {};
  steps.Take();
  const double start = bench::NowMs();
  if (!StartEditor(folder, pi)) return false;
  HWND frame = nullptr, list = nullptr;
  while (bench::NowMs() - start < 120000 && r.bookShown < 0) {
    if (!frame) frame = FindWindowW(L"PagewrightFrame", nullptr);
    // Shown and answering: its first paint (UpdateWindow at the show) is done.
    if (frame && r.firstPaint < 0 && IsWindowVisible(frame) && AnswersWithin(frame, 60000)) r.firstPaint = bench::NowMs() - start;
    if (frame && !list)
      if (HWND view = GetDlgItem(frame, 0xE900)) list = GetDlgItem(view, 300);
    // Its list full and its start-up done (the list fills before the folder
    // is tidied and the view laid out).
    if (list && SendMessageW(list, LB_GETCOUNT, 0, 0) == photos && steps.Has("book shown") &&
        AnswersWithin(frame, 60000))
      r.bookShown = bench::NowMs() - start;
    r.peakMb = std::max(r.peakMb, PeakMb(pi.hProcess));
    // Each look is a message the editor takes between its own steps: not too often.
    Sleep(10);
  }
  bool ok = r.bookShown >= 0;
  double closed = 0;
  if (ok) {
    Sleep(500);  // as a user looks before acting
    double t = bench::NowMs();
    DWORD_PTR result = 0;
    SendMessageTimeoutW(frame, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 120000, &result);
    r.save = bench::NowMs() - t;
    r.peakMb = std::max(r.peakMb, PeakMb(pi.hProcess));
    t = closed = bench::NowMs();
    PostMessageW(frame, WM_CLOSE, 0, 0);
    while (WaitForSingleObject(pi.hProcess, 2) == WAIT_TIMEOUT && bench::NowMs() - t < 120000) {
      if (r.frameGone < 0 && (!IsWindow(frame) || !IsWindowVisible(frame))) r.frameGone = bench::NowMs() - t;
      r.peakMb = std::max(r.peakMb, PeakMb(pi.hProcess));
    }
    r.close = bench::NowMs() - t;
    if (r.frameGone < 0) r.frameGone = r.close;
  }
  if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1), ok = false;
  if (ok) {
    const auto noted = steps.Take();
    g_startSteps.AddSince(noted, start, closed);
    g_startSteps.Add("(first paint seen)", r.firstPaint);
    g_startSteps.Add("(book shown seen)", r.bookShown);
    g_closeSteps.AddSince(noted, closed);
    g_closeSteps.Add("(frame gone seen)", r.frameGone);
    g_closeSteps.Add("(process ended)", r.close);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ok;
}

std::string Stats(const std::vector<double>& v) {
  if (v.empty()) return "none";
  char text[128];
  snprintf(text, sizeof text, "median %.0f, p95 %.0f, max %.0f", bench::Percentile(v, 0.5), bench::Percentile(v, 0.95),
           bench::Percentile(v, 1.0));
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int photos = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5000;
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
  std::wstring folder;
  MakeTempFileName(folder, L".scale");
  size_t bytes = 0;
  if (!CreateFolderPath(folder) || !MakeBook(folder, photos, &bytes)) return 1;
  printf("inputs: %d photos of 800 x 600 pixels, %zu bytes each, cache warm (512 x 384); load %s\n", photos, bytes,
         bench::Load().c_str());
  std::vector<double> paint, shown, save, close, gone, peak;
  bench::StepTimes steps;
  for (int i = 0; i < rounds; ++i) {
    Round r;
    const bool ok = RunOnce(folder, photos, steps, r);
    printf("round %d%s: first paint %.0f ms, book shown %.0f ms, save %.0f ms, close %.0f ms (frame gone after %.0f ms), "
           "peak %.0f MB; load %s\n",
           i + 1, ok ? "" : " (failed)", r.firstPaint, r.bookShown, r.save, r.close, r.frameGone, r.peakMb,
           bench::Load().c_str());
    if (!ok) continue;
    paint.push_back(r.firstPaint), shown.push_back(r.bookShown), save.push_back(r.save), close.push_back(r.close);
    gone.push_back(r.frameGone), peak.push_back(r.peakMb);
  }
  printf("start to first paint ms: %s (target 3000)\n", Stats(paint).c_str());
  printf("start to book shown ms: %s\n", Stats(shown).c_str());
  printf("save ms: %s\n", Stats(save).c_str());
  printf("close to process end ms: %s (target 2000); frame off the screen ms: %s\n", Stats(close).c_str(),
         Stats(gone).c_str());
  printf("peak memory MB: %s (target 400)\n", Stats(peak).c_str());
  g_startSteps.Print("the editor's steps from its start:");
  g_closeSteps.Print("the editor's steps from the Close:");
  DeleteFolder(folder);
  return 0;
}
