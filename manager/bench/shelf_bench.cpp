// Not a test: the manager started as a user starts it (shelfwright.bin beside
// this program) on a data root with one shelf of many books, watched from
// outside, for ROUNDS rounds. Per round: the start to the frame's first paint
// (shown and answering messages) and to the shelf shown (its book list
// holding every book, the covers on show drawn), and Close to the process's
// end; the manager's peak memory. Each book has a cover picture, PHOTOS
// photos with their thumbnails and a data file. Prints median, p95 and
// maximum of each, the machine's load and the inputs, and the manager's own
// steps (its NoteStep lines) timed from the start. The program's settings
// key is kept aside and given back.
//
//   tools/wine-run.sh build/win64/bin/manager_shelf_bench.exe [books=200] [rounds=5] [photos=24]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/bench/program_watch.h"
#include "foundation/paths.h"
#include "foundation/portable/jpeg_codec.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "framework/testing/registry_aside.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/storage/book_entry.h"
#include "manager/storage/data_root.h"
#include "manager/storage/shelf.h"

namespace {

constexpr int kBookListId = 1040;
constexpr wchar_t kBackupKey[] = L"Software\\BrambleworxShelfBenchBackup";

// A picture with grain over gradients, as a camera's, at quality 90.
std::vector<uint8_t> Picture(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * 3 * size_t(height)), jpeg;
  uint32_t noise = 2024;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
      const int n = int(noise >> 27);
      p[0] = uint8_t(x / 4 + n), p[1] = uint8_t(y / 3 + n), p[2] = uint8_t((x + y) / 6 + n);
    }
  if (!EncodeJpeg(BgrPixels{pixels.data(), width * 3, width, height}, 90, jpeg)) jpeg.clear();
  return jpeg;
}

// The same bytes under many names cost the disk one file.
bool Link(const std::wstring& original, const std::wstring& name) {
  return CreateHardLinkW(name.c_str(), original.c_str(), nullptr) || CopyFileW(original.c_str(), name.c_str(), FALSE);
}

bool MakeShelf(const std::wstring& root, int books, int photos) {
  const std::wstring shelf = NumberedPath(root, 0), originals = JoinPath(root, L"originals");
  if (!CreateFolderPath(shelf) || !CreateFolderPath(originals)) return false;
  CBks profile;
  profile.Load(shelf);
  profile.SetTitle(L"A shelf of many books");
  if (!profile.Save(shelf)) return false;
  const std::vector<uint8_t> photo = Picture(800, 600), thumb = Picture(512, 384), cover = Picture(1024, 768);
  const std::wstring photoFile = JoinPath(originals, L"photo.jpg"), thumbFile = JoinPath(originals, L"thumb.jpg"),
                     coverFile = JoinPath(originals, L"cover.jpg");
  if (photo.empty() || !WriteFileData(photoFile, photo.data(), photo.size(), false) ||
      !WriteFileData(thumbFile, thumb.data(), thumb.size(), false) ||
      !WriteFileData(coverFile, cover.data(), cover.size(), false))
    return false;
  for (int b = 0; b < books; ++b) {
    const std::wstring folder = NumberedPath(shelf, b), cache = JoinPath(folder, L"cache");
    if (!CreateFolderPath(cache) || !CreateFolderPath(JoinPath(folder, L"add")) ||
        !Link(coverFile, JoinPath(folder, L"frontcover.jpg")))
      return false;
    CBook book;
    book.m_bOwnFolder = 1;
    book.m_strBookDir = folder;
    book.m_profile.SetLayoutChoice(5, 0);
    book.m_profile.SetOldLayoutCode(255);
    const std::wstring number = std::to_wstring(b + 1);
    book.m_profile.SetTitle(u"Book " + std::u16string(number.begin(), number.end()));
    EnsureBookId(book);
    book.ApplyLayoutToBook();
    for (int i = 0; i < photos; ++i) {
      wchar_t name[32];
      swprintf(name, 32, L"photo%03d.jpg", i);
      if (!Link(photoFile, JoinPath(folder, name)) || !Link(thumbFile, JoinPath(cache, name))) return false;
      book.AddImage(JoinPath(folder, name));
    }
    if (!SaveBookData(folder, &book)) return false;
  }
  return true;
}

// The program's settings key (named by its edition's title), kept aside for
// the benchmark's runs and given back after them.
class SettingsAside {
 public:
  SettingsAside(const std::wstring& title, const std::wstring& root)
      : aside_(L"Software\\Brambleworx\\" + title, kBackupKey) {
    SetProfileRegistryKey(L"Brambleworx", title);
    WriteAppProfileString(L"app", L"datadir", root.c_str());
    WriteProfileIntEx(L"app", L"smpl", 0, false);
    WriteProfileIntEx(L"app", L"notfirst", 1, false);
  }

 private:
  RegistryKeyAside aside_;
};

struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK VisitChild(HWND h, LPARAM data) noexcept {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  if (GetDlgCtrlID(h) != search->id) return TRUE;
  search->found = h;
  return FALSE;
}

HWND FindChildById(HWND parent, int id) {
  ChildSearch search = {id, nullptr};
  EnumChildWindows(parent, VisitChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct Round {
  double firstPaint = -1, shelfShown = -1, close = -1, peakMb = 0;
};

bench::StepTable g_steps;

bool RunOnce(int books, bench::StepTimes& steps, Round& r) {
  std::wstring program;
  GetModuleFolder(program);
  program += L"shelfwright.bin";
  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  steps.Take();
  const double start = bench::NowMs();
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  HWND frame = nullptr, list = nullptr;
  while (bench::NowMs() - start < 120000 && r.shelfShown < 0 &&
         WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
    if (!frame) {
      // The frame of the program started here, not of another one.
      for (HWND h = FindWindowW(L"ShelfwrightFrame", nullptr); h && !frame;
           h = FindWindowExW(nullptr, h, L"ShelfwrightFrame", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == pi.dwProcessId) frame = h;
      }
    }
    if (frame && r.firstPaint < 0 && IsWindowVisible(frame) && bench::AnswersWithin(frame, 60000))
      r.firstPaint = bench::NowMs() - start;
    if (frame && !list) list = FindChildById(frame, kBookListId);
    if (list && r.firstPaint >= 0 && SendMessageW(list, LB_GETCOUNT, 0, 0) == books && steps.Has("shelves shown") &&
        bench::AnswersWithin(frame, 60000))
      r.shelfShown = bench::NowMs() - start;
    r.peakMb = std::max(r.peakMb, bench::PeakMb(pi.hProcess));
    Sleep(10);
  }
  bool ok = r.shelfShown >= 0;
  double closed = 0;
  if (ok) {
    Sleep(500);  // as a user looks before acting
    r.peakMb = std::max(r.peakMb, bench::PeakMb(pi.hProcess));
    closed = bench::NowMs();
    PostMessageW(frame, WM_CLOSE, 0, 0);
    while (WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT && bench::NowMs() - closed < 120000)
      r.peakMb = std::max(r.peakMb, bench::PeakMb(pi.hProcess));
    r.close = bench::NowMs() - closed;
  }
  if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1), ok = false;
  if (ok) {
    const auto noted = steps.Take();
    g_steps.AddSince(noted, start, closed);
    g_steps.Add("(first paint seen)", r.firstPaint);
    g_steps.Add("(shelf shown seen)", r.shelfShown);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int books = argc > 1 ? std::max(1, _wtoi(argv[1])) : 200;
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
  const int photos = argc > 3 ? std::max(0, _wtoi(argv[3])) : 24;
  std::wstring folder;
  MakeTempFileName(folder, L".shelf");
  const std::wstring root = JoinPath(folder, L"root");
  if (!CreateFolderPath(root) || !MakeShelf(root, books, photos)) {
    printf("could not make the shelf in %ls\n", folder.c_str());
    DeleteFolder(folder);
    return 1;
  }
  std::wstring programFolder;
  GetModuleFolder(programFolder);
  const int code = ReadEditionCode(programFolder + L"q7data");
  const int edition = code == 1 || code == 2 || code == 3 || code == 7 || code == 9 ? code : 4;
  printf("inputs: one shelf of %d books, each with a 1024 x 768 cover picture and %d photos of 800 x 600 with "
         "thumbnails; edition %d; load %s\n",
         books, photos, edition, bench::Load().c_str());
  std::vector<double> paint, shown, close, peak;
  {
    SettingsAside settings(ManagerTitleOf(edition, IsJapaneseSystem()), root);
    bench::StepTimes steps;
    for (int i = 0; i < rounds; ++i) {
      Round r;
      const bool ok = RunOnce(books, steps, r);
      printf("round %d%s: first paint %.0f ms, shelf shown %.0f ms, close %.0f ms, peak %.0f MB; load %s\n", i + 1,
             ok ? "" : " (failed)", r.firstPaint, r.shelfShown, r.close, r.peakMb, bench::Load().c_str());
      if (!ok) continue;
      paint.push_back(r.firstPaint), shown.push_back(r.shelfShown), close.push_back(r.close);
      peak.push_back(r.peakMb);
    }
  }
  printf("start to first paint ms: %s (target 2000)\n", bench::Whole(paint).c_str());
  printf("start to shelf shown ms: %s\n", bench::Whole(shown).c_str());
  printf("close to process end ms: %s\n", bench::Whole(close).c_str());
  printf("peak memory MB: %s\n", bench::Whole(peak).c_str());
  g_steps.Print("the manager's steps from its start:");
  DeleteFolder(folder);
  return paint.empty() ? 1 : 0;
}
