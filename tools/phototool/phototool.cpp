// phototool: the foundation's photo functions from the command line, for
// people and for scripts.
//
//   phototool exif FILE                 every row: kind<TAB>label<TAB>value
//   phototool date FILE                 the sortable shooting date
//   phototool scale IN OUT SIDE         a JPEG fitted into SIDE x SIDE
//   phototool rotate IN OUT 90|180|270  a lossless quarter or half turn
//   phototool run COMMANDLINE           runs a program, prints its exit code
//
// Output is UTF-8 in the system language; errors go to standard error with
// exit code 1 (2 for a wrong command line).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "foundation/exif_info.h"
#include "foundation/img.h"
#include "foundation/portable/jpeg_codec.h"
#include "foundation/processes.h"

namespace {

void Write(FILE* stream, const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), n, nullptr, nullptr);
  fwrite(utf8.data(), 1, utf8.size(), stream);
  fflush(stream);
}

int Fail(const std::wstring& why) {
  Write(stderr, L"phototool: " + why + L"\n");
  return 1;
}

int Usage() {
  Write(stderr,
        L"usage: phototool exif FILE | date FILE | scale IN OUT SIDE | rotate IN OUT 90|180|270 | run COMMANDLINE\n");
  return 2;
}

int Exif(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return Fail(L"cannot read " + path);
  std::vector<_EXIFINFO*> rows;
  ReadExifInfo(path, rows);
  std::wstring out;
  for (const _EXIFINFO* row : rows)
    out += std::to_wstring(row->kind) + L"\t" + row->label + L"\t" + row->value + L"\n";
  FreeExifInfo(rows);
  Write(stdout, out);
  return 0;
}

int Date(const std::wstring& path) {
  std::wstring date;
  if (!GetShootingDate(path, date)) return Fail(L"no date for " + path);
  Write(stdout, date + L"\n");
  return 0;
}

int Scale(const std::wstring& in, const std::wstring& out, const std::wstring& sideText) {
  int side = _wtoi(sideText.c_str());
  if (side <= 0 || side > 65535) return Usage();
  CImg img;
  SIZE want = {side, side};
  if (!img.LoadScaled(in, &want, true, 0, nullptr)) return Fail(L"cannot load " + in);
  if (!img.SaveAsJpeg(out)) return Fail(L"cannot write " + out);
  Write(stdout, std::to_wstring(img.GetWidth()) + L" x " + std::to_wstring(img.GetHeight()) + L"\n");
  return 0;
}

int Rotate(const std::wstring& in, const std::wstring& out, const std::wstring& degrees) {
  int transform = degrees == L"90" ? kJpegRotateRight : degrees == L"180" ? static_cast<int>(JpegTransform::kRotate180) : degrees == L"270" ? kJpegRotateLeft : 0;
  if (!transform) return Usage();
  if (!RotateJpegLossless(in, out, transform)) return Fail(L"cannot rotate " + in);
  return 0;
}

int Run(const std::wstring& commandLine) {
  bool started = false;
  int code = ExecuteAndWaitEx(commandLine, started);
  if (!started) return Fail(L"cannot start " + commandLine);
  Write(stdout, std::to_wstring(code) + L"\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == L"exif") return Exif(a[1]);
  if (a.size() == 2 && a[0] == L"date") return Date(a[1]);
  if (a.size() == 4 && a[0] == L"scale") return Scale(a[1], a[2], a[3]);
  if (a.size() == 4 && a[0] == L"rotate") return Rotate(a[1], a[2], a[3]);
  if (a.size() == 2 && a[0] == L"run") return Run(a[1]);
  return Usage();
}
