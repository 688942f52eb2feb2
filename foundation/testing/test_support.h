// Helpers for the Wine tests of every library.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace bwtest {

// A fresh folder under the system's temporary folder, deleted with everything
// in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// A disk of its own that fills up after `kilobytes`: a tmpfs the host mounts
// on a fresh folder (this needs root, as the suite runs). Unmounted and
// removed when the object goes. When it cannot be had, path() is empty and
// error() says why: a test asserts on it and never passes without its disk.
class SmallDisk {
 public:
  explicit SmallDisk(unsigned kilobytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::wstring& path() const { return path_; }
  const std::string& error() const { return error_; }
  std::wstring operator/(const std::wstring& name) const;

 private:
  TempDir base_;
  std::wstring path_;
  std::string hostPath_, error_;
};

// A network share "\\<server>\share" of this process alone, over a fresh
// folder: Wine reaches "\\server\share" through the link
// "dosdevices/unc/server/share" of its prefix, made here and removed when the
// object goes (with the folders made for it, never one that was there). When
// it cannot be had, path() is empty and error() says why.
class NetworkShare {
 public:
  NetworkShare();
  ~NetworkShare();
  NetworkShare(const NetworkShare&) = delete;
  NetworkShare& operator=(const NetworkShare&) = delete;
  const std::wstring& path() const { return path_; }  // "\\<server>\share"
  const std::string& error() const { return error_; }
  std::wstring operator/(const std::wstring& name) const;
  // The same files by their local path.
  const TempDir& folder() const { return folder_; }

 private:
  TempDir folder_;
  std::wstring path_;
  std::string cleanup_, error_;
};

// The host's path of a Windows path (Wine's own export); empty when unknown.
std::string HostPath(const std::wstring& path);

// Runs a command line of the host's shell and waits for its end (`timeout`);
// its exit code (-1 when it could not start or did not end) and what it
// printed.
int RunHostShell(const std::string& command, std::string& output, DWORD timeoutMilliseconds = 20000);

bool WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);  // empty when missing
std::vector<std::wstring> FilesIn(const std::wstring& folder);  // names, sorted
// Every file below `folder`, by its path relative to it, with its bytes.
std::map<std::wstring, std::string> FolderTree(const std::wstring& folder);

// Every message box shown while it lives is recorded and answered with `answer`.
class MessageRecorder {
 public:
  struct Message {
    std::wstring text;
    UINT type;
  };
  explicit MessageRecorder(int answer = IDOK);
  // Answers by kind: `yesNo` to Yes/No boxes, `okCancel` to OK/Cancel ones,
  // OK to the rest.
  MessageRecorder(int yesNo, int okCancel);
  ~MessageRecorder();
  const std::vector<Message>& messages() const { return messages_; }
  std::vector<std::wstring> texts() const;

 private:
  std::vector<Message> messages_;
};

// The folder where window tests save screenshots (BW_SCREENSHOT_DIR).
std::wstring ScreenshotDir();

// Saves the screen area of the window as `name`.png in ScreenshotDir().
bool SaveWindowScreenshot(HWND hwnd, const std::wstring& name);

std::wstring Utf8ToWide(const std::string& s);

// A program built beside the test program.
std::wstring BinFile(const wchar_t* name);
std::wstring Quoted(const std::wstring& text);  // in double quotes

// Runs the driver program (bwdriver.exe, beside the test program) with the
// given steps and collects its exit code and everything it printed.
struct DriverRun {
  int exitCode = -1;
  std::wstring output;
};
DriverRun RunDriver(const std::wstring& steps, DWORD timeoutMilliseconds = 30000);

}  // namespace bwtest
