// The main of every Wine test program: OLE for the window and drag tests, no
// message box may ever wait for a click that will not come, and a temporary
// folder of its own, since test programs run side by side in one prefix and
// some tests look at what the temporary folder holds.
#include <gtest/gtest.h>
#include <ole2.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "framework/testing/gui_support.h"

namespace {

// The test running now, for the crash report (plain characters: read by a
// handler that may run while anything else is broken).
char g_currentTest[512] = "(none)";

// A crash ends the program at once with the test's name and the fault,
// instead of leaving a bare exit code or a debugger waiting for someone.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
  HMODULE module = nullptr;
  wchar_t moduleName[MAX_PATH] = L"?";
  const void* address = record ? record->ExceptionAddress : nullptr;
  if (address &&
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(address), &module))
    GetModuleFileNameW(module, moduleName, MAX_PATH);
  std::fprintf(stderr, "\n%s crashed: exception %08lx at %p (%ls + %#llx)\n", g_currentTest,
               record ? static_cast<unsigned long>(record->ExceptionCode) : 0ul, address, moduleName,
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module)));
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A test that hangs (a window waiting for input that never comes) would
// otherwise run into the time-out of the whole program and leave no trace of
// which test it was. The watchdog names the test, lists the windows on the
// display, saves a screenshot and ends the program with a failure.
class HangWatchdog : public testing::EmptyTestEventListener {
 public:
  explicit HangWatchdog(DWORD limitSeconds) : limit_(limitSeconds * 1000) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~HangWatchdog() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void OnTestStart(const testing::TestInfo& info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    snprintf(g_currentTest, sizeof g_currentTest, "%s.%s", info.test_suite_name(), info.name());
    started_ = GetTickCount();
    running_ = true;
  }
  void OnTestEnd(const testing::TestInfo&) override { running_ = false; }

 private:
  static BOOL CALLBACK ListWindow(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t cls[128] = {}, title[256] = {};
    GetClassNameW(window, cls, 128);
    // Never GetWindowText: it sends a message to the window's thread, which
    // may be the hung one.
    InternalGetWindowText(window, title, 256);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    std::fprintf(stderr, "  window class \"%ls\" title \"%ls\" process %lu\n", cls, title,
                 static_cast<unsigned long>(process));
    return TRUE;
  }

  void Watch() {
    while (!stop_) {
      Sleep(500);
      std::string name;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_ || GetTickCount() - started_ < limit_) continue;
        name = g_currentTest;
      }
      std::fprintf(stderr, "\n%s has run for over %lu s: ended as hung. Visible windows:\n",
                   name.c_str(), static_cast<unsigned long>(limit_ / 1000));
      EnumWindows(ListWindow, 0);
      wchar_t dir[MAX_PATH] = {};
      if (GetEnvironmentVariableW(L"BW_SCREENSHOT_DIR", dir, MAX_PATH)) {
        std::wstring file(name.begin(), name.end());
        for (wchar_t& c : file)
          if (c == L'/') c = L'_';
        std::wstring path = std::wstring(dir) + L"\\hung-" + file + L".png";
        RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        bwtest::SaveScreenPng(screen, path);
      }
      std::fflush(stdout);
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }

  const DWORD limit_;
  std::mutex mutex_;  // over g_currentTest and started_
  DWORD started_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::wstring MakeOwnTempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH + 1, temp)) return L"";
  std::wstring own = std::wstring(temp) + L"bwtest-" + std::to_wstring(GetCurrentProcessId());
  if (!CreateDirectoryW(own.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return L"";
  SetEnvironmentVariableW(L"TMP", own.c_str());
  SetEnvironmentVariableW(L"TEMP", own.c_str());
  return own;
}

// Empties and removes the folder; links inside are removed, never followed.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring item = folder + L"\\" + name;
      SetFileAttributesW(item.c_str(), found.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileW(item.c_str());
      else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        RemoveDirectoryW(item.c_str());
      else
        RemoveTree(item);
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

// Wine's server kills a process whose Unix side has not exited a second
// after its last thread ended; on a busy machine the libraries' own exit
// work can take longer, and a run whose tests all passed would end as
// "Killed". The runner (tools/wine-run.sh) names a file in
// BW_TEST_STATUS_FILE; the status written there once the tests end is the
// run's. Programs this one starts do not inherit the name.
std::wstring TakeStatusFileName() {
  wchar_t name[MAX_PATH] = L"";
  const DWORD length = GetEnvironmentVariableW(L"BW_TEST_STATUS_FILE", name, MAX_PATH);
  SetEnvironmentVariableW(L"BW_TEST_STATUS_FILE", nullptr);
  return length > 0 && length < MAX_PATH ? std::wstring(name) : std::wstring();
}

void WriteStatusFile(const std::wstring& name, int status) {
  if (name.empty()) return;
  if (FILE* file = _wfopen(name.c_str(), L"w")) {
    std::fprintf(file, "%d\n", status);
    std::fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::wstring statusFile = TakeStatusFileName();
  testing::InitGoogleTest(&argc, argv);
  const std::wstring temp = MakeOwnTempFolder();
  OleInitialize(nullptr);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrash);
  // No single test takes minutes; BW_TEST_HANG_SECONDS overrides the limit.
  const char* limit = std::getenv("BW_TEST_HANG_SECONDS");
  const int seconds = limit ? std::atoi(limit) : 240;
  auto& listeners = testing::UnitTest::GetInstance()->listeners();
  HangWatchdog* watchdog = seconds > 0 ? new HangWatchdog(seconds) : nullptr;
  if (watchdog) listeners.Append(watchdog);
  int result = RUN_ALL_TESTS();
  if (watchdog) delete listeners.Release(watchdog);
  // The tests' verdict is known here; what follows is the process's own exit
  // work, which Wine can end as it ends the process (seen once, after every
  // test of a run had passed). A crash in it still fails the run.
  WriteStatusFile(statusFile, result);
  OleUninitialize();
  if (!temp.empty()) RemoveTree(temp);
  return result;
}
