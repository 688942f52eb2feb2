/*
 * Unpacks a cabinet by giving FDI callbacks for memory, file access and notifications.
 * ExtractCabinet opens the file once to test that it is a cabinet, then FDICopy opens it again by
 * name through CabOpen. For a file to be extracted, CabNotify has OpenTarget check the name and
 * return a handle; FDI writes to it through CabWrite, and CloseTarget closes it. One Extraction,
 * passed as FDI's user pointer, carries the target path from OpenTarget to CloseTarget.
 */
#include "rozizu/cabinet.h"

#include <windows.h>
// fdi.h after windows.h: it needs its types.
#include <fcntl.h>
#include <fdi.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdlib>

#include "foundation/paths.h"
#include "rozizu/portable/cabinet_names.h"

namespace {

// The interface passes paths as 8-bit strings and hands them back to our own
// file callbacks: they travel as UTF-8, so no folder name is lost to the ANSI
// code page.
std::string ToUtf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The length -1 makes the count include the terminator: "a.txt" gives n = 6, and the resize drops
// it to 5. A failed conversion (0) and an empty text (1) both return an empty string.
std::wstring ToWide(const char* text, UINT codePage) {
  int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(codePage, 0, text, -1, out.data(), n);
  out.resize(size_t(n - 1));
  return out;
}

struct Extraction {
  std::wstring folder;
  std::wstring current;  // the file being written
};

void* DIAMONDAPI CabAlloc(ULONG size) { return malloc(size); }
void DIAMONDAPI CabFree(void* block) { free(block); }

INT_PTR DIAMONDAPI CabOpen(char* path, int flags, int mode) {
  return _wopen(ToWide(path, CP_UTF8).c_str(), flags, mode);
}
// A failed _read gives -1, which the cast keeps as the all-ones value FDI takes for an error;
// CabWrite works alike.
UINT DIAMONDAPI CabRead(INT_PTR file, void* buffer, UINT size) { return UINT(_read(int(file), buffer, size)); }
UINT DIAMONDAPI CabWrite(INT_PTR file, void* buffer, UINT size) { return UINT(_write(int(file), buffer, size)); }
int DIAMONDAPI CabClose(INT_PTR file) { return _close(int(file)); }
long DIAMONDAPI CabSeek(INT_PTR file, long distance, int origin) { return _lseek(int(file), distance, origin); }

INT_PTR OpenTarget(Extraction& x, const FDINOTIFICATION& n) {
  // Names are in the ANSI code page unless the cabinet marks them as UTF-8.
  const std::wstring name = ToWide(n.psz1, (n.attribs & _A_NAME_IS_UTF) ? CP_UTF8 : CP_ACP);
  if (!IsSafeCabinetEntryName(std::u16string(name.begin(), name.end()))) return -1;  // stops the extraction
  x.current = x.folder + L"\\" + name;
  std::wstring parent;
  GetPathFolder(x.current, parent);
  // _wopen creates no folders, so a name such as "sub\b.txt" needs "sub" made first.
  if (PathExists(parent) != kPathFolder && !CreateFolderPath(parent)) return -1;
  return _wopen(x.current.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_SEQUENTIAL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

INT_PTR CloseTarget(Extraction& x, const FDINOTIFICATION& n) {
  _close(int(n.hf));
  FILETIME local, utc;
  if (DosDateTimeToFileTime(n.date, n.time, &local) && LocalFileTimeToFileTime(&local, &utc))
    SetFileTimes(x.current, &utc, nullptr, &utc);
  // The mask drops bits that belong to the cabinet, such as _A_NAME_IS_UTF, before Windows sees
  // them.
  const DWORD attributes = n.attribs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                        FILE_ATTRIBUTE_ARCHIVE);
  SetFileAttributesW(x.current.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
  // FALSE here would make FDI abort the extraction.
  return TRUE;
}

INT_PTR DIAMONDAPI CabNotify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION n) {
  Extraction& x = *static_cast<Extraction*>(n->pv);
  switch (type) {
    case fdintCOPY_FILE: return OpenTarget(x, *n);
    case fdintCLOSE_FILE_INFO: return CloseTarget(x, *n);
    default: return 0;
  }
}

}  // namespace

bool ExtractCabinet(const std::wstring& cabinet, const std::wstring& folder) {
  Extraction x;
  x.folder = folder;
  while (!x.folder.empty() && x.folder.back() == L'\\') x.folder.pop_back();
  const size_t slash = cabinet.find_last_of(L'\\');
  if (slash == std::wstring::npos) return false;
  // FDI joins the two strings itself, so the folder part keeps its trailing backslash.
  std::string cabinetFolder = ToUtf8(cabinet.substr(0, slash + 1));
  std::string cabinetName = ToUtf8(cabinet.substr(slash + 1));

  ERF error = {};
  HFDI fdi = FDICreate(CabAlloc, CabFree, CabOpen, CabRead, CabWrite, CabClose, CabSeek, cpu80386, &error);
  if (!fdi) return false;
  bool ok = false;
  int file = _wopen(cabinet.c_str(), _O_BINARY | _O_SEQUENTIAL | _O_RDONLY);
  if (file != -1) {
    FDICABINETINFO info = {};
    const bool isCabinet = FDIIsCabinet(fdi, file, &info);
    _close(file);
    // On failure, files already extracted stay in the folder; clearing them is up to the caller.
    if (isCabinet) ok = FDICopy(fdi, cabinetName.data(), cabinetFolder.data(), 0, CabNotify, nullptr, &x) != FALSE;
  }
  FDIDestroy(fdi);
  return ok;
}
