/*
 * Starts other programs and waits for them, and answers questions about files from their
 * extensions, bytes or version data. ViewFile brings much of this together: it sorts a path by
 * extension, then runs either the program the registry associates with it or the system's picture
 * viewer, in both cases through ExecuteAndWait, which blocks its caller until the program ends.
 * The functions share no state of their own. Failure shows as false, 0 or a null pointer, or as an
 * output left as it was.
 */
#include "foundation/processes.h"

#include <shlwapi.h>

#include <algorithm>
#include <cwctype>

#include "foundation/http.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/user_files.h"

namespace {

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

std::wstring ExtensionOf(const std::wstring& path) {
  std::wstring ext;
  GetPathExt(path, ext);
  return ext;
}

// `list` holds extensions with their leading dot, the form ExtensionOf gives. Case is ignored, so
// "A.PDF" matches L".pdf".
bool ExtensionIn(const std::wstring& path, std::initializer_list<const wchar_t*> list) {
  std::wstring ext = ExtensionOf(path);
  return std::any_of(list.begin(), list.end(), [&](const wchar_t* e) { return EqualsNoCase(ext, e); });
}

// Reads the unnamed value of a key. `out` changes only on success, so callers can test the result
// alone.
bool ReadRegistryDefault(HKEY root, const std::wstring& subKey, std::wstring& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  wchar_t buf[257] = {};  // 512 bytes of value and room for a terminator it may lack
  // The size is in bytes: 512 bytes are 256 units, and the zeroed 257th unit ends a value stored
  // without a terminator. A longer value makes the query fail instead of being cut.
  DWORD type = 0, size = 512;
  LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  out = buf;
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[1024] = {};
    DWORD n = ExpandEnvironmentStringsW(buf, expanded, 1024);
    // n counts the terminator, and a value above 1024 means the result did not fit; the unexpanded
    // string is then kept.
    if (n > 0 && n <= 1024) out = expanded;
  }
  return true;
}

// CreateProcess finds the program's name by parsing the command line, so a path with blanks must
// be in quotes to stay one argument.
std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

}  // namespace

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit belongs to the main loop: taken here, the program would
    // never end.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int ExecuteAndWaitEx(const std::wstring& commandLine, bool& started) {
  started = false;
  std::wstring line = commandLine;  // CreateProcess may write into it
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION pi = {};
  // With no application name given, the program is the first token of the line. `started` stays
  // false here, which tells this 0 from an exit code of 0.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
  started = true;
  CloseHandle(pi.hThread);
  // Gives a windowed program up to ten seconds to finish its start-up; one without a message queue
  // does not hold this up.
  WaitForInputIdle(pi.hProcess, 10000);
  PumpMessages();
  // Wait on the process itself: an exit code of 259 (STILL_ACTIVE) must not
  // look like a child that still runs.
  for (;;) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
      SendMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // The 20 ms timeout paces the loop: each pass handles at most one paint message, then sleeps
    // until the process ends or the time is up. Any result but a timeout ends the loop, a failed
    // wait included.
    if (WaitForSingleObject(pi.hProcess, 20) != WAIT_TIMEOUT) break;
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return int(code);
}

int ExecuteAndWait(const std::wstring& commandLine) {
  bool started = false;
  return ExecuteAndWaitEx(commandLine, started);
}

namespace {
// GetVersionEx is deprecated in the headers but still what the product asks.
DWORD WindowsMajorVersion() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // A failed query gives 0, which matches neither of the two tests below.
  if (!GetVersionExW(&info)) return 0;
#pragma GCC diagnostic pop
  return info.dwMajorVersion;
}
}  // namespace

bool IsWindowsMajor6() { return WindowsMajorVersion() == 6; }
bool IsWindowsMajor7() { return WindowsMajorVersion() == 7; }

bool GetFileVersion(const std::wstring& path, DWORD* ms, DWORD* ls) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // `info` points into `block`, so the numbers are copied out before the vector goes.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return false;
  if (ms) *ms = info->dwFileVersionMS;
  if (ls) *ls = info->dwFileVersionLS;
  return true;
}

// Centres in the primary monitor's work area, which leaves out the taskbar. With an area from 0 to
// 1920 and a width of 800, left is 560 and right 1360. A size larger than the area hangs over
// equally on both sides: 1000 against 1200 gives left -100.
void CenterInWorkArea(RECT& rect, SIZE size) {
  RECT wa = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
  rect.left = wa.left + (wa.right - wa.left - size.cx) / 2;
  rect.top = wa.top + (wa.bottom - wa.top - size.cy) / 2;
  rect.right = rect.left + size.cx;
  rect.bottom = rect.top + size.cy;
}

// The source length is passed explicitly, so the conversion counts and writes no terminator; the
// one extra byte is for it. An empty text skips the conversion and gives an empty string, and null
// comes back when the allocation fails.
char* WideToMultiByte(const std::wstring& text) {
  int bytes = text.empty() ? 0
                           : WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  char* out = static_cast<char*>(MallocZero(size_t(bytes) + 1));
  if (out && bytes > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out, bytes, nullptr, nullptr);
  return out;
}

// The code is the single byte at offset 256, which is why a file needs at least 257 bytes. A file
// that is too short or cannot be read gives 0, the same as a stored byte of 0.
int ReadEditionCode(const std::wstring& path) {
  uint64_t length = 0;
  if (!GetFileLength(length, path) || length < 257) return 0;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  unsigned char byte = 0;
  DWORD got = 0;
  LARGE_INTEGER at;
  at.QuadPart = 256;
  bool ok = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, &byte, 1, &got, nullptr) && got == 1;
  CloseHandle(file);
  return ok ? byte : 0;
}

int GetMediaKind(const std::wstring& path) {
  if (ExtensionIn(path, {L".pdf"})) return kMediaPdf;
  if (ExtensionIn(path, {L".url"})) return kMediaUrl;
  if (ExtensionIn(path, {L".swf"})) return kMediaFlash;
  if (ExtensionIn(path, {L".avi", L".wmv", L".mpg", L".mpeg"})) return kMediaWindowsVideo;
  if (ExtensionIn(path, {L".mov", L".mp4", L".3gp", L".3g2", L".amc"})) return kMediaQuickTime;
  return kMediaNone;
}

// The same extensions GetMediaKind recognises, appended to what `list` already holds. An extension
// added to one of the two functions has to be added to the other.
void GetMediaExtensions(std::vector<std::wstring>& list) {
  for (const wchar_t* ext : {L".pdf", L".url", L".swf", L".avi", L".wmv", L".mpg", L".mpeg", L".mov", L".mp4", L".3gp",
                             L".3g2", L".amc"})
    list.push_back(ext);
}

bool IsSoundFile(const std::wstring& path) {
  return ExtensionIn(path, {L".wav", L".mp3", L".mid", L".midi", L".rmi", L".wma"});
}

void GetTextFileExt(int edition, std::wstring& out) {
  if (edition == 2 || edition == 9)
    out = L".ki";
  else if (edition == 7)
    out = L".inf";
  else
    out = L".rtf";
}

// Compares unit by unit and case-sensitively, so "B" sorts before "a". The result is reduced to
// exactly -1, 0 or 1.
int ComparePathNames(const std::wstring& a, const std::wstring& b) {
  int c = a.compare(b);  // wchar_t is an unsigned 16-bit unit here
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// `ext` comes without its dot. The lookup takes two steps: the default value of ".ext" names a
// file type, and that type's open command names the program. `out` is set only on success.
bool GetAssociatedProgram(const std::wstring& ext, std::wstring& out) {
  std::wstring type, command;
  if (ext.size() > 255 || !ReadRegistryDefault(HKEY_CLASSES_ROOT, L"." + ext, type) || type.empty()) return false;
  if (!ReadRegistryDefault(HKEY_CLASSES_ROOT, type + L"\\shell\\open\\command", command)) return false;
  size_t start = command.find_first_not_of(L" \t\"");
  if (start == std::wstring::npos) return false;
  // The program ends at the next quote or at a placeholder. `"C:\A\b.exe" "%1"` starts at index 1,
  // stops at the closing quote and gives C:\A\b.exe; `b.exe %1` stops at the percent sign and
  // leaves "b.exe " to be trimmed.
  size_t end = command.find_first_of(L"\"%", start);
  std::wstring program = command.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  // An unquoted command leaves the blank before its first argument.
  while (!program.empty() && iswspace(program.back())) program.pop_back();
  if (program.empty()) return false;
  out = program;
  return true;
}

// The result has two meanings. For a media file it repeats `openMedia`, whether or not a program
// was found; for other files it tells whether the content changed while the viewer was open.
bool ViewFile(const std::wstring& path, bool openMedia) {
  if (GetMediaKind(path) != kMediaNone) {
    if (!openMedia) return false;
    // Drops the dot, which GetAssociatedProgram adds itself. A media kind other than none
    // guarantees an extension, so substr(1) cannot throw.
    std::wstring ext = ExtensionOf(path).substr(1), program;
    if (GetAssociatedProgram(ext, program)) ExecuteAndWait(Quoted(program) + L" " + Quoted(path));
    return true;
  }
  wchar_t shortPath[256] = {};
  // When the buffer is too small the call returns the size it needs, hence the upper bound on n as
  // well.
  DWORD n = GetShortPathNameW(path.c_str(), shortPath, 256);
  // Without 8.3 names the long path goes in quotes.
  std::wstring argument = (n > 0 && n < 256) ? std::wstring(shortPath) : Quoted(path);
  // Must be taken before the viewer starts, since the comparison after it closes is what reveals
  // an edit.
  uint32_t before = FileChecksum(path);
  ExecuteAndWait(L"rundll32 shimgvw.dll,ImageView_Fullscreen " + argument);
  return FileChecksum(path) != before;
}

// `url` stays untouched when the download or the local copy fails, but becomes empty when the file
// has no URL entry.
void ReadUrlShortcut(const std::wstring& pathOrUrl, std::wstring& url) {
  std::wstring path = pathOrUrl;
  std::wstring temporary;
  if (pathOrUrl.compare(0, 4, L"http") == 0) {
    // The shortcut file lies on a web server: read it from a local copy.
    unsigned char* data = nullptr;
    size_t size = 0;
    if (!HttpGetToMemory(pathOrUrl, data, size) || size == 0) {
      free(data);
      return;
    }
    MakeTempFileName(temporary, L".tmp");
    bool written = WriteFileData(temporary, data, size);
    free(data);
    if (!written) return;
    path = temporary;
  }
  wchar_t buf[256] = {};
  // Takes at most 255 characters; a longer address is cut.
  GetPrivateProfileStringW(L"InternetShortcut", L"URL", L"", buf, 256, path.c_str());
  url = buf;
  if (!temporary.empty()) DeleteFileForce(temporary);  // our own copy in the temporary folder
}

// Ownership moves only after the post succeeds. On an early return the unique_ptr still holds the
// list and deletes it.
bool PostFileList(HWND receiver, std::unique_ptr<FileList> list) {
  if (!list || !receiver || !PostMessageW(receiver, WM_ADD_FILES, 0, reinterpret_cast<LPARAM>(list.get())))
    return false;
  list.release();  // the receiver's now
  return true;
}
