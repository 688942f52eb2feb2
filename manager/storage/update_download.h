// The manager's online update: asks the maker's web service whether a newer
// manager exists and downloads its installation package into the program
// folder, where Rozizu applies it when it next starts the manager. No window
// of its own: messages go through ShowMessageBox and the download's progress
// through the storage's progress seam.
#pragma once

#include <windows.h>

#include <string>

// The service address every request is relative to (ends in "/"): the
// maker's host over https (form requests fall back to http).
std::wstring UpdateServiceUrl();
void SetUpdateServiceUrlForTesting(const std::wstring& url);  // empty restores the maker's

// The pauses of the command (after the download, before the progress closes).
using UpdatePause = void (*)(DWORD milliseconds);
void SetUpdatePauseForTesting(UpdatePause pause);  // nullptr restores Sleep

// 1 when the service offers a newer version than the program file's, 0 when
// not, -1 on any failure (no file version, no reply, a reply that is not a
// version).
int QueryLatestVersion(const std::wstring& programFile, const std::wstring& product, int hddmode);

// 1 when the whole package (status 200, exactly the announced length) was
// written to `destination`, -1 otherwise; a failed download leaves no file.
int DownloadLatestSetup(const std::wstring& product, const std::wstring& destination, int hddmode);

enum class UpdateOutcome : int {
  kNoNetwork,        // the no-connection message was shown
  kFailed,           // the error message was shown
  kUpToDate,         // no newer program
  kDeclined,         // the user did not confirm
  kAlreadyThere,     // a package was already waiting; the frame was asked to close
  kDownloaded,       // the package is in the program folder; the frame was asked to close
};

// The manager's update command (205). `programFolder` holds "shelfwright.bin"
// and receives the package; `webFolder` is the edition's folder on the
// service; `portable` is the reg.ini mode. Messages are owned by `frame`, and
// WM_CLOSE is posted to it when the manager must end for the update.
UpdateOutcome RunOnlineUpdate(HWND frame, const std::wstring& programFolder, const std::wstring& webFolder,
                              int edition, bool portable);
