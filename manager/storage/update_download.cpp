/*
 * Checks the update service for a newer version and downloads its setup package into the program
 * folder. RunOnlineUpdate leads the way: network check, version query, the user's consent,
 * download, then a close message to the frame. The query and the download build their addresses on
 * UpdateServiceUrl and report failure as -1. Nothing here starts the package. The service address
 * and the pause are globals that tests can replace.
 */
#include "manager/storage/update_download.h"

#include <cstdlib>
#include <memory>

#include "foundation/http.h"
#include "foundation/internet.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/storage_env.h"
#include "manager/storage/portable/update_rules.h"
#include "resources/update_ids.h"

namespace {

constexpr int kRequestTimeoutSeconds = 20;
constexpr DWORD kAfterDownloadMs = 5000;
constexpr DWORD kWaitCursorMs = 3000;

std::wstring g_serviceUrl;
UpdatePause g_pause = nullptr;

// Both waits of a download go through here, so a test's pause spares it the real 3000 and 5000 ms.
void Pause(DWORD ms) {
  if (g_pause) {
    g_pause(ms);
  } else {
    Sleep(ms);
  }
}

// Each format must hold its %s before its %d, the order in which the arguments are passed.
std::wstring RequestUrl(const wchar_t* format, const std::wstring& product, int hddmode) {
  return UpdateServiceUrl() + FormatText(format, product.c_str(), hddmode);
}

// The reply of a plain request of the service, only from a 200 answer.
bool Ask(const std::wstring& url, std::string& reply) {
  unsigned char* data = nullptr;
  size_t size = 0;
  DWORD status = 0;
  if (!PostFormRequestRetry(url, data, size, kRequestTimeoutSeconds, nullptr, &status)) return false;
  // A 200 answer with no body counts as a failure too, and `reply` is then left as it was.
  const bool ok = status == HTTP_STATUS_OK && data && size > 0;
  if (ok) reply.assign(reinterpret_cast<const char*>(data), size);
  free(data);
  return ok;
}

void Notice(HWND owner, UINT japaneseId, UINT englishId) {
  ShowMessageBox(owner, LoadStringPair(japaneseId, englishId), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

// RequestUrl appends the script's name directly, so an address set for testing must end in a slash
// as well.
std::wstring UpdateServiceUrl() { return g_serviceUrl.empty() ? L"https://" + MakerWebHost() + L"/" : g_serviceUrl; }
void SetUpdateServiceUrlForTesting(const std::wstring& url) { g_serviceUrl = url; }
void SetUpdatePauseForTesting(UpdatePause pause) { g_pause = pause; }

// Returns 1 when the service offers a newer version, 0 when it does not, and -1 when either
// version cannot be learned. The installed file is read first, so a missing one costs no request.
int QueryLatestVersion(const std::wstring& programFile, const std::wstring& product, int hddmode) {
  DWORD ms = 0, ls = 0;
  if (PathExists(programFile) != kPathFile || !GetFileVersion(programFile, &ms, &ls)) return -1;
  std::string reply;
  if (!Ask(RequestUrl(L"versioninfo.php?product=%s&action=getversion&hddmode=%d", product, hddmode), reply))
    return -1;
  ProgramVersion offered;
  if (!ParseVersionReply(reply, offered)) return -1;
  // Each DWORD packs two parts, the higher one first: ms 0x00040002 gives 4 and 2.
  const ProgramVersion installed{HIWORD(ms), LOWORD(ms), HIWORD(ls), LOWORD(ls)};
  return IsNewerVersion(offered, installed) ? 1 : 0;
}

// The length is asked for first, because the download needs it to tell a complete reply from a cut
// one.
int DownloadLatestSetup(const std::wstring& product, const std::wstring& destination, int hddmode) {
  std::string lengthReply;
  uint64_t length = 0;
  if (!Ask(RequestUrl(L"versioninfo.php?product=%s&hddmode=%d&action=getfilelen", product, hddmode),
           lengthReply) ||
      !ParseLengthReply(lengthReply, length))
    return -1;
  // Progress in kilobytes; the window counts a total below 1 as 1.
  std::unique_ptr<StorageProgress> progress = OpenProgress(int(length / 1024), false);
  HttpProgress onProgress = [&](int kilobytes) {
    if (progress) progress->SetPos(kilobytes);
    return true;
  };
  unsigned char* data = nullptr;
  size_t size = 0;
  int result = -1;
  // Only a complete reply is written, and WriteFileData writes beside the
  // target before it replaces it: Rozizu never finds half a package.
  if (PostFormDownload(RequestUrl(L"versioninfo.php?product=%s&hddmode=%d&action=getfile", product, hddmode), data,
                       size, kRequestTimeoutSeconds, onProgress, length)) {
    result = WriteFileData(destination, data, size) ? 1 : -1;
  }
  // Runs after a failed download too; `data` starts as null, which free accepts.
  free(data);
  // The wait cursor covers only the pause after the transfer, whether or not that succeeded.
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  Pause(kWaitCursorMs);
  SetCursor(previous);
  return result;
}

UpdateOutcome RunOnlineUpdate(HWND frame, const std::wstring& programFolder, const std::wstring& webFolder,
                              int edition, bool portable) {
  if (!NetworkAlive()) {
    Notice(frame, IDS_UPDATE_NO_NETWORK_JA, IDS_UPDATE_NO_NETWORK_EN);
    return UpdateOutcome::kNoNetwork;
  }
  const int hddmode = portable ? 1 : 0;
  switch (QueryLatestVersion(JoinPath(programFolder, L"shelfwright.bin"), webFolder, hddmode)) {
    case -1:
      Notice(frame, IDS_UPDATE_FAILED_JA, IDS_UPDATE_FAILED_EN);
      return UpdateOutcome::kFailed;
    case 0:
      Notice(frame, IDS_UPDATE_UP_TO_DATE_JA, IDS_UPDATE_UP_TO_DATE_EN);
      return UpdateOutcome::kUpToDate;
    default:
      break;
  }
  // Cancel is the default button, so pressing Enter at once downloads nothing.
  if (ShowMessageBox(frame, LoadStringPair(IDS_UPDATE_CONFIRM_JA, IDS_UPDATE_CONFIRM_EN),
                     MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDOK)
    return UpdateOutcome::kDeclined;

  const std::u16string name = UpdatePackageName(edition, IsJapaneseSystem(), portable);
  const std::wstring package = JoinPath(programFolder, std::wstring(name.begin(), name.end()));
  // A package already there is neither fetched again nor overwritten, and the frame closes as
  // after a download.
  if (PathExists(package) != kPathMissing) {
    Notice(frame, IDS_UPDATE_ALREADY_THERE_JA, IDS_UPDATE_ALREADY_THERE_EN);
    if (frame) PostMessageW(frame, WM_CLOSE, 0, 0);
    return UpdateOutcome::kAlreadyThere;
  }
  const int result = DownloadLatestSetup(webFolder, package, hddmode);
  // Waits after a failure as well: with the pause inside the download, 8000 ms pass before either
  // notice.
  Pause(kAfterDownloadMs);
  if (result != 1) {
    Notice(frame, IDS_UPDATE_FAILED_JA, IDS_UPDATE_FAILED_EN);
    return UpdateOutcome::kFailed;
  }
  Notice(frame, IDS_UPDATE_DOWNLOADED_JA, IDS_UPDATE_DOWNLOADED_EN);
  // Posted, not sent, so the outcome is returned without waiting for the frame to close.
  if (frame) PostMessageW(frame, WM_CLOSE, 0, 0);
  return UpdateOutcome::kDownloaded;
}
