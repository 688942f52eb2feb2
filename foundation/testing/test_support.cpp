#include "foundation/testing/test_support.h"

#include <algorithm>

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
    if (CreateDirectoryW(path_.c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

TempDir::~TempDir() { DeleteFolder(path_); }

std::wstring TempDir::operator/(const std::wstring& name) const { return JoinPath(path_, name); }

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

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
  std::sort(names.begin(), names.end());
  return names;
}

MessageRecorder::MessageRecorder(int answer) {
  SetMessageBoxHook([this, answer](HWND, const std::wstring& text, const std::wstring&, UINT type) {
    messages_.push_back({text, type});
    return answer;
  });
}

MessageRecorder::MessageRecorder(int yesNo, int okCancel) {
  SetMessageBoxHook([this, yesNo, okCancel](HWND, const std::wstring& text, const std::wstring&, UINT type) {
    messages_.push_back({text, type});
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
  std::wstring dir = (n > 0 && n < MAX_PATH) ? std::wstring(buf) : std::wstring(L"" BW_SCREENSHOT_DIR_DEFAULT);
  // A Unix path from the build system is reached through drive Z:.
  if (!dir.empty() && dir[0] == L'/') {
    dir = L"Z:" + dir;
    std::replace(dir.begin(), dir.end(), L'/', L'\\');
  }
  CreateFolderPath(dir);
  return dir;
}

bool SaveWindowScreenshot(HWND hwnd, const std::wstring& name) {
  RECT r;
  return GetWindowRect(hwnd, &r) && SaveScreenPng(r, JoinPath(ScreenshotDir(), name + L".png"));
}

std::wstring Utf8ToWide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::wstring BinFile(const wchar_t* name) {
  std::wstring folder;
  GetModuleFolder(folder);
  return folder + name;
}

DriverRun RunDriver(const std::wstring& steps, DWORD timeoutMilliseconds) {
  DriverRun run;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return run;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring commandLine = L"\"" + BinFile(L"bwdriver.exe") + L"\" " + steps;
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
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
      if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) {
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
    run.output = Utf8ToWide(bytes);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(read);
  return run;
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace bwtest
