/*
 * Gives tests their surroundings: temporary folders, a small disk, a network share, file contents,
 * recorded message boxes, screenshots and runs of other programs. HostPath and RunHostShell are
 * the bridge from Wine to the host system; SmallDisk and NetworkShare build on them and undo their
 * work in their destructors. Both report a failure through `error_` and leave `path_` unset. A
 * MessageRecorder works through the message box hook, which the whole process shares.
 */
#include "foundation/testing/test_support.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/messages.h"
#include "framework/testing/gui_support.h"
#include "foundation/paths.h"

namespace bwtest {

TempDir::TempDir() {
  // Test programs run side by side: a free name can be taken by another
  // process before this one creates it, so only a folder this call created
  // counts.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    MakeTempFileName(path_, L".dir");
    // An error other than a taken name ends the search at once, since another name would not cure
    // it.
    if (CreateDirectoryW(path_.c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

TempDir::~TempDir() { DeleteFolder(path_); }

std::wstring TempDir::operator/(const std::wstring& name) const { return JoinPath(path_, name); }

std::string HostPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  // This export exists only in Wine's kernel32; without it the result is an empty string, which
  // callers treat as failure.
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* host = toUnix ? toUnix(path.c_str()) : nullptr;
  if (!host) return "";
  std::string text = host;
  // Wine allocates the name on the process heap and leaves it to the caller to free.
  HeapFree(GetProcessHeap(), 0, host);
  return text;
}

// Returns the command's exit code, or -1 when it could not be started or did not end in time.
// `output` receives stdout and stderr together, or the reason why nothing was started. A timeout
// does not stop the host command.
int RunHostShell(const std::string& command, std::string& output, DWORD timeoutMilliseconds) {
  output.clear();
  TempDir dir;
  // The code is first written to "exit.part" and then renamed, so once "exit" can be seen it is
  // complete.
  const std::wstring log = dir / L"output", done = dir / L"exit";
  const std::string hostLog = HostPath(log), hostDone = HostPath(done);
  if (hostLog.empty()) {
    output = "no host path for " + std::string(log.begin(), log.end());
    return -1;
  }
  // Wine starts a host program without a handle to wait on: the shell leaves
  // its exit code in a file of its own when it is through.
  const std::string line = "PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH; (" + command + ") >'" + hostLog +
                           "' 2>&1; echo $? >'" + hostDone + ".part'; mv '" + hostDone + ".part' '" + hostDone + "'";
  // The whole line stands in double quotes, so a command must do its own quoting with single ones.
  std::wstring commandLine = L"/bin/sh -c \"" + Utf8ToWide(line) + L"\"";
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    output = "the host shell could not be started (" + std::to_string(GetLastError()) + ")";
    return -1;
  }
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  // The unsigned difference of tick counts stays right when the counter wraps.
  const DWORD start = GetTickCount();
  while (PathExists(done) != kPathFile && GetTickCount() - start < timeoutMilliseconds) Sleep(20);
  output = ReadBytes(log);
  const std::string code = ReadBytes(done);
  // The file holds text such as "127" and a newline, which atoi turns into 127; no file means the
  // time ran out.
  return code.empty() ? -1 : atoi(code.c_str());
}

SmallDisk::SmallDisk(unsigned kilobytes) {
  const std::wstring mountPoint = base_ / L"disk";
  if (!CreateDirectoryW(mountPoint.c_str(), nullptr)) {
    error_ = "no folder for the small disk";
    return;
  }
  hostPath_ = HostPath(mountPoint);
  std::string output;
  const int code = hostPath_.empty() ? -1
                                     : RunHostShell("mount -t tmpfs -o size=" + std::to_string(kilobytes) +
                                                        "k,mode=0777 bwtest-small-disk '" + hostPath_ + "'",
                                                    output);
  if (code != 0) {
    error_ = "a small disk (tmpfs) could not be mounted at " + hostPath_ +
             "; mounting needs root (the suite runs as root): " + output;
    // An empty host path tells the destructor that there is nothing to unmount.
    hostPath_.clear();
    return;
  }
  path_ = mountPoint;
}

SmallDisk::~SmallDisk() {
  // The unmounting happens in the destructor's body, thus before the member `base_` is destroyed.
  if (hostPath_.empty()) return;
  std::string output;
  // A handle left open in it would keep it busy: then it goes when it is free.
  RunHostShell("umount '" + hostPath_ + "' || umount -l '" + hostPath_ + "'", output);
}

std::wstring SmallDisk::operator/(const std::wstring& name) const { return JoinPath(path_, name); }

// Wine looks up \\server\share as "unc/server/share" below the prefix's dosdevices folder, so a
// symbolic link placed there turns a plain folder into a share.
NetworkShare::NetworkShare() {
  // Drive C: is "<prefix>/dosdevices/c:/" to the host.
  std::string dosdevices = HostPath(L"C:\\");
  // Cuts "/p/dosdevices/c:/" down to "/p/dosdevices".
  const size_t cut = dosdevices.rfind("/c:");
  const std::string target = HostPath(folder_.path());
  if (cut == std::string::npos || target.empty()) {
    error_ = "no host path of the prefix (" + dosdevices + ") or of the share's folder";
    return;
  }
  dosdevices.resize(cut);
  // Process id and tick count keep the names of test programs running side by side apart.
  const std::string server = "bwtest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
  const std::string unc = dosdevices + "/unc", serverFolder = unc + "/" + server;
  // Only what this call makes goes again: the server's folder, and the
  // "unc" folder when it was not there before.
  cleanup_ = "rm -f '" + serverFolder + "/share'; rmdir '" + serverFolder + "'";
  std::string output;
  // Must be asked before the mkdir below creates the folder. As rmdir removes only empty folders,
  // "unc" survives while another test still has a server in it.
  if (RunHostShell("test -d '" + unc + "'", output) != 0) cleanup_ += "; rmdir '" + unc + "'";
  if (RunHostShell("mkdir -p '" + unc + "' && mkdir '" + serverFolder + "' && ln -s '" + target + "' '" + serverFolder +
                       "/share'",
                   output) != 0) {
    error_ = "the share's link could not be made in " + unc + ": " + output;
    return;
  }
  path_ = L"\\\\" + Utf8ToWide(server) + L"\\share";
}

NetworkShare::~NetworkShare() {
  std::string output;
  if (!cleanup_.empty()) RunHostShell(cleanup_, output);
}

std::wstring NetworkShare::operator/(const std::wstring& name) const { return JoinPath(path_, name); }

// Replaces an existing file; a partial write counts as failure.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

// A file that cannot be read and an empty file both give an empty string.
std::string ReadBytes(const std::wstring& path) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!LoadFileData(path, data, size)) return {};
  std::string bytes(reinterpret_cast<char*>(data), size);
  free(data);
  return bytes;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(JoinPath(folder, L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) names.push_back(fd.cFileName);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  // The order in which the system lists files depends on the file system; sorting makes results
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// `below` is the path from `folder` down to the level being read, so the keys are relative and
// trees in different places can be compared. Folders get no entry of their own, so an empty one
// leaves no trace.
void ReadTree(const std::wstring& folder, const std::wstring& below, std::map<std::wstring, std::string>& out) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(JoinPath(JoinPath(folder, below), L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = below.empty() ? name : JoinPath(below, name);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ReadTree(folder, path, out);
    else
      out[path] = ReadBytes(JoinPath(folder, path));
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

}  // namespace

std::map<std::wstring, std::string> FolderTree(const std::wstring& folder) {
  std::map<std::wstring, std::string> out;
  ReadTree(folder, L"", out);
  return out;
}

// The hook keeps `this`, so the recorder must stay alive and in place until its destructor clears
// the hook. Clearing does not bring back an earlier hook, so recorders cannot be nested.
MessageRecorder::MessageRecorder(int answer) {
  SetMessageBoxHook([this, answer](HWND, const std::wstring& text, const std::wstring&, UINT type) {
    messages_.push_back({text, type});
    return answer;
  });
}

MessageRecorder::MessageRecorder(int yesNo, int okCancel) {
  SetMessageBoxHook([this, yesNo, okCancel](HWND, const std::wstring& text, const std::wstring&, UINT type) {
    messages_.push_back({text, type});
    // The mask strips icon and default button flags: MB_YESNO | MB_ICONQUESTION is 0x24 and leaves
    // 4, which is MB_YESNO.
    if ((type & MB_TYPEMASK) == MB_YESNO) return yesNo;
    return (type & MB_TYPEMASK) == MB_OKCANCEL ? okCancel : IDOK;
  });
}

MessageRecorder::~MessageRecorder() { SetMessageBoxHook(nullptr); }

std::vector<std::wstring> MessageRecorder::texts() const {
  std::vector<std::wstring> out;
  for (const Message& m : messages_) out.push_back(m.text);
  return out;
}

std::wstring ScreenshotDir() {
  wchar_t buf[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(L"BW_SCREENSHOT_DIR", buf, MAX_PATH);
  // An unset or overlong variable falls back to the folder set at build time; the empty wide
  // literal in front makes the joined literal wide.
  std::wstring dir = (n > 0 && n < MAX_PATH) ? std::wstring(buf) : std::wstring(L"" BW_SCREENSHOT_DIR_DEFAULT);
  // A Unix path from the build system is reached through drive Z:.
  if (!dir.empty() && dir[0] == L'/') {
    // "/work/shots" becomes "Z:\work\shots".
    dir = L"Z:" + dir;
    std::replace(dir.begin(), dir.end(), L'/', L'\\');
  }
  CreateFolderPath(dir);
  return dir;
}

// The pixels come from the screen, not from the window, so anything that covers the window is in
// the picture.
bool SaveWindowScreenshot(HWND hwnd, const std::wstring& name) {
  RECT r;
  return GetWindowRect(hwnd, &r) && SaveScreenPng(r, JoinPath(ScreenshotDir(), name + L".png"));
}

std::wstring Utf8ToWide(const std::string& s) {
  // With an explicit length no terminator is counted, and zero characters inside the text are
  // kept.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::wstring BinFile(const wchar_t* name) {
  std::wstring folder;
  GetModuleFolder(folder);
  // No separator is added between folder and name.
  return folder + name;
}

// If the pipe or the process cannot be created, the result keeps its default values.
DriverRun RunDriver(const std::wstring& steps, DWORD timeoutMilliseconds) {
  DriverRun run;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return run;
  // The driver must inherit the write end only; the read end stays private to this process.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // CreateProcessW may write into the command line, so it needs a buffer of its own.
  std::wstring commandLine = L"\"" + BinFile(L"bwdriver.exe") + L"\" " + steps;
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // While this process held its copy of the write end, the pipe would never count as broken, and
  // the read loop relies on that as one of its ends.
  CloseHandle(write);
  if (started) {
    // Read until the driver has ended and its output is drained: a program
    // it started may hold the pipe open for longer.
    std::string bytes;
    char buf[4096];
    DWORD start = GetTickCount();
    for (;;) {
      DWORD available = 0, n = 0;
      if (!PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr)) break;
      if (available > 0) {
        if (!ReadFile(read, buf, available < sizeof buf ? available : sizeof buf, &n, nullptr)) break;
        bytes.append(buf, n);
        continue;
      }
      // This wait also paces the loop while no output comes.
      if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) {
        // The driver may have written something between the first look at the pipe and its end, so
        // the pipe is checked once more.
        if (PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && available > 0) continue;
        break;
      }
      if (GetTickCount() - start > timeoutMilliseconds) {
        TerminateProcess(pi.hProcess, 98);
        break;
      }
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    run.exitCode = int(code);
    // Converted in one piece, because a read can end in the middle of a UTF-8 sequence.
    run.output = Utf8ToWide(bytes);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(read);
  return run;
}

// Quotes inside the text are not escaped.
std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace bwtest
